#pragma once
// The one description of the database file: its tables and their fields, in
// creation order. Creation, compaction, import and the table editor derive
// their work from it.

#include <QList>
#include <QString>

namespace tivolan::store {

enum class FieldType { Id, Text, Date, Real, Integer };

struct FieldDef {
    QString name;
    FieldType type;
    int size = 0; // characters, for text fields
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;
};

// The nine tables, in creation order.
const QList<TableDef> &schema();

// The register of removed pupils, a table beside the nine: its own key
// `Rad_Id`, then the fields of Elèves in their order (the record number `ID`
// as a plain integer), then the date of removal and the class left.
const TableDef &archiveTable();

// The table of that name (exact spelling), one of the nine or the register of
// removed pupils; throws std::out_of_range if unknown.
const TableDef &tableDef(const QString &name);

// SQL that creates one table (identifier INTEGER PRIMARY KEY AUTOINCREMENT,
// text sizes enforced by CHECK constraints, no collation named).
QString createTableSql(const TableDef &table);

// Quotes an identifier for SQL ("Elèves" -> "\"Elèves\"").
QString quoted(const QString &identifier);

// Table names.
namespace t {
inline const QString Eleves = QStringLiteral("Elèves");
inline const QString Classes = QStringLiteral("Classes");
inline const QString Nations = QStringLiteral("Nations");
inline const QString Villes = QStringLiteral("Villes");
inline const QString Resto = QStringLiteral("Resto");
inline const QString Ecole = QStringLiteral("Ecole");
inline const QString Etudesurv = QStringLiteral("Etudesurv");
inline const QString ActiviteA = QStringLiteral("ActiviteA");
inline const QString ActiviteB = QStringLiteral("ActiviteB");
inline const QString Radies = QStringLiteral("Radiés");
} // namespace t

} // namespace tivolan::store
