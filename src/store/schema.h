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
// as a plain integer), then the date of removal and the class left, then the
// destination, what the certificate showed on the day (class abbreviation,
// school name, head of school and his or her sex) and the trace of the
// corrections made to the record since.
const TableDef &archiveTable();

// How many fields the register had when it was first made: a register of
// that shape, or of any shape between it and today's, is brought up to date
// when the file is opened.
int archiveFirstFieldCount();

// The promotions done: the school year each ended and the day it was done.
const TableDef &promotionsTable();

// The tables beside the nine, each optional in a file (files made before it
// existed have none): the register of removed pupils, the promotions.
const QList<TableDef> &addedTables();

// The table of that name (exact spelling), one of the nine or the register of
// removed pupils; throws std::out_of_range if unknown.
const TableDef &tableDef(const QString &name);

// SQL that creates one table (identifier INTEGER PRIMARY KEY AUTOINCREMENT,
// text sizes enforced by CHECK constraints, no collation named).
QString createTableSql(const TableDef &table);
// The definition of one field, as CREATE TABLE and ALTER TABLE ... ADD COLUMN write it.
QString columnSql(const FieldDef &field);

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
inline const QString Passages = QStringLiteral("Passages");
} // namespace t

} // namespace tivolan::store
