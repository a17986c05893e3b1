#pragma once
// Reading rows of the database into plain records. Every value that comes
// from the user or from a record is a bound parameter.

#include "connection.h"
#include "records.h"

#include <QSqlRecord>
#include <QStringList>

namespace tivolan::store {

// Number of rows of a table of the schema.
int countRows(const Connection &c, const QString &table);

// The first row of Ecole, or nothing when the table is empty.
std::optional<School> readSchool(const Connection &c);

QList<ClassRow> readClasses(const Connection &c);   // ascending identifier
QList<NationRow> readNations(const Connection &c);  // stored order
QList<TownRow> readTowns(const Connection &c);      // stored order
QList<TariffRow> readTariffs(const Connection &c);  // stored order
// Etudesurv, ActiviteA or ActiviteB, ascending identifier.
QList<ChoiceRow> readChoices(const Connection &c, const QString &table);

// The fields of Elèves a reading fills (names as in the schema); the record
// number and the surname are always read, the other fields stay empty. None
// named: every field.
using PupilFields = QStringList;

// Every pupil in alphabetical order of surname (equal surnames by record number).
QList<Pupil> readPupilsByName(const Connection &c, const PupilFields &fields = {});

// Pupils meeting a condition (an SQL expression on the fields of Elèves with
// its values bound), in alphabetical order of surname.
QList<Pupil> readPupilsSorted(const Connection &c, const QString &condition, const QVariantList &values = {},
                              const PupilFields &fields = {});

// Pupils whose field (a field name of Elèves) equals the value under the
// collation, in alphabetical order of surname.
QList<Pupil> readPupilsWhere(const Connection &c, const QString &field, const QString &value,
                             const PupilFields &fields = {});

// Pupils whose field differs from the value, in alphabetical order of surname.
QList<Pupil> readPupilsWhereNot(const Connection &c, const QString &field, const QString &value);

// Pupils whose surname and first names equal the two values (case and
// trailing blanks not significant).
QList<Pupil> findPupilsByName(const Connection &c, const QString &noms, const QString &prenoms);

// Pupils born in the given year, in alphabetical order of surname.
QList<Pupil> readPupilsBornIn(const Connection &c, int year);

// One pupil by record number.
std::optional<Pupil> readPupil(const Connection &c, int id);

// A pupil record from a row holding the fields of Elèves in order.
Pupil pupilFromRecord(const QSqlRecord &r);

// Dates are stored as ISO text.
QDate dateFromStored(const QVariant &v);
QVariant dateToStored(const QDate &d);

// A date typed as JJ/MM/AAAA (one-digit day or month, "." or "-" between
// them also accepted) or as AAAA-MM-JJ; nothing when it is not a real date.
std::optional<QDate> parseTypedDate(const QString &typed);
// A stored date as the windows show it: JJ/MM/AAAA, or the stored text
// itself when it cannot be read as a date.
QString displayDate(const QVariant &stored);

} // namespace tivolan::store
