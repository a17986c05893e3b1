#pragma once
// Reading rows of the database into plain records. Every value that comes
// from the user or from a record is a bound parameter.

#include "connection.h"
#include "common/index_iterator.h"
#include "records.h"

#include <QSqlRecord>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <string_view>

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

// Pupils in a given order, kept compactly: a value that repeats from pupil to
// pupil (a surname, a class, a town, a date) once for all of them, the others
// as the database's UTF-8 bytes. A pupil's record is made each time it is
// asked for, so a list of a whole school never holds a full record per pupil.
// Read-only; copies share the rows.
class PupilRows {
public:
    struct Data;

    PupilRows() = default;
    PupilRows(QList<Pupil> records); // records already made, in order
    PupilRows(std::initializer_list<Pupil> records);
    explicit PupilRows(std::shared_ptr<const Data> data);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    Pupil at(qsizetype i) const;
    // The pupil's fields written over those of `p` (a record reused from
    // pupil to pupil): the fields read are set, missing ones emptied, the
    // others left as they are.
    void fill(qsizetype i, Pupil &p) const;
    Pupil operator[](qsizetype i) const { return at(i); }
    Pupil first() const { return at(0); }
    Pupil last() const { return at(size() - 1); }
    QList<Pupil> toList() const;
    operator QList<Pupil>() const { return toList(); }

    using const_iterator = IndexIterator<PupilRows, Pupil>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    QList<Pupil> records_;
    std::shared_ptr<const Data> data_;
};

// Every pupil in alphabetical order of surname (equal surnames by record number).
PupilRows readPupilsByName(const Connection &c, const PupilFields &fields = {});

// Pupils meeting a condition (an SQL expression on the fields of Elèves with
// its values bound), in alphabetical order of surname.
PupilRows readPupilsSorted(const Connection &c, const QString &condition, const QVariantList &values = {},
                           const PupilFields &fields = {});

// Pupils whose field (a field name of Elèves) equals the value under the
// collation, in alphabetical order of surname.
PupilRows readPupilsWhere(const Connection &c, const QString &field, const QString &value,
                          const PupilFields &fields = {});

// Pupils whose field differs from the value, in alphabetical order of surname.
QList<Pupil> readPupilsWhereNot(const Connection &c, const QString &field, const QString &value);

// Pupils whose surname and first names equal the two values (case and
// trailing blanks not significant).
QList<Pupil> findPupilsByName(const Connection &c, const QString &noms, const QString &prenoms);

// Pupils born in the given year, in alphabetical order of surname.
PupilRows readPupilsBornIn(const Connection &c, int year, const PupilFields &fields = {});

// One pupil by record number.
std::optional<Pupil> readPupil(const Connection &c, int id);

// A pupil record from a row holding the fields of Elèves in order.
Pupil pupilFromRecord(const QSqlRecord &r);

// Dates are stored as ISO text.
QDate dateFromStored(const QVariant &v);
// The same from the engine's bytes: the usual AAAA-MM-JJ read at once,
// anything else as dateFromStored.
QDate dateOfBytes(std::string_view bytes);
QVariant dateToStored(const QDate &d);

// A date typed as JJ/MM/AAAA (one-digit day or month, "." or "-" between
// them also accepted) or as AAAA-MM-JJ; nothing when it is not a real date.
std::optional<QDate> parseTypedDate(const QString &typed);
// A stored date as the windows show it: JJ/MM/AAAA, or the stored text
// itself when it cannot be read as a date.
QString displayDate(const QVariant &stored);

} // namespace tivolan::store
