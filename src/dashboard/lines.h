#pragma once
// The lines of the dashboard's two lists. Each line keeps the identifier of
// the row it shows, so that a double-click acts on that row.

#include "common/text.h"
#include "documents/list_kinds.h"
#include "store/readers.h"
#include "store/records.h"

#include <QList>
#include <QString>
#include <optional>

namespace tivolan::dashboard {

struct ListLine {
    QString text;
    std::optional<int> rowId; // none for heading and rule lines
    QString name;             // what typed letters find: the surname, or the criterion's name
    QString firstNames;       // pupils only
};

// A name as it is looked for: accents, case and outer blanks dropped.
QString searchFold(const QString &text);
// True when each word typed (folded) begins a word of the surname or of the
// first names: "mar" finds MARTIN and Marie, "dur lu" Lucie DURAND.
bool matchesPupil(const QString &typed, const QString &noms, const QString &prenoms);
// The same test in two steps, for a list searched at each typed letter: the
// words of a name (surname or first names) are folded once, the typed words
// once per search.
QStringList nameSearchWords(const QString &name);
QStringList typedSearchWords(const QString &typed);
// A name as the list's type-to-find compares it: folded, apostrophes dropped
// (N'D finds NDIAYE and N'DIAYE alike).
QString typeAheadFold(const QString &text);
bool matchesWords(const QStringList &wanted, const QStringList &surnameWords, const QStringList &firstNameWords);

// Kinds of criteria list (the value of seliste), shared with the lists they produce.
namespace kind = documents::kind;

// The identifier, a blank after a single digit, "- " and the code.
QString criteriaPrefix(int id, const QString &code);


// Price per meal with a decimal comma and no trailing zeros; empty when missing.
using tivolan::tariffNumber;

QList<ListLine> listeclasses(const QList<store::ClassRow> &rows);
QList<ListLine> listenations(const QList<store::NationRow> &rows);
QList<ListLine> listetarifs(const QList<store::TariffRow> &rows);
QList<ListLine> listevilles(const QList<store::TownRow> &rows);
// Study choices and the two activities share one layout.
QList<ListLine> Listetude(const QList<store::ChoiceRow> &rows);
inline QList<ListLine> ListactA(const QList<store::ChoiceRow> &rows) { return Listetude(rows); }
inline QList<ListLine> ListactB(const QList<store::ChoiceRow> &rows) { return Listetude(rows); }

// Shown in place of the towns when there is none or they cannot be read.
QList<ListLine> noTownLines();

// One line of the pupil list; n counts from 1. The number is padded with
// blanks to `numberWidth` columns: 3, or the digits of the largest number
// when the school has 1,000 pupils or more, so that every line of the list
// keeps its names and date in the same columns.
QString pupilLine(int n, const store::Pupil &p, int numberWidth = 3);
QList<ListLine> listeleves(const store::PupilRows &pupils);

} // namespace tivolan::dashboard
