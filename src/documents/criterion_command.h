#pragma once
// The double-click on a line of the criteria list: confirm, read the pupils
// of the chosen entry, compose their list and hand it to the document window.

#include "criterion_list.h"
#include "sink.h"
#include "store/connection.h"

#include <optional>

namespace tivolan::documents {

// The line the user chose in the criteria list.
struct CriterionPick {
    std::optional<int> rowId; // identifier of the reference row the line shows; none for heading and rule lines
    QString lineText;         // the line as shown
};

struct CriterionResult {
    std::optional<QString> genreliste; // set once the selection was confirmed; the dashboard keeps it
    bool shown = false;                // a document was handed to the document window
};

// The entry of a reference table that a pick designates.
struct CriterionEntry {
    QString code;     // its one-character code
    QString label;    // criterion label for the kind
    QString value;    // the value pupils are compared with; empty when no row matched
    QString townName; // kind 8 only
    bool found = false;
};

// Reads the pick's row of the kind's table by its identifier (and, for the
// activity kinds, the activity's name from the school record). Without an
// identifier, or when the row is gone, the code is the line's 5th character
// and the value is empty.
CriterionEntry readCriterionEntry(const store::Connection &conn, int seliste, const CriterionPick &pick);

// Steps after the confirmation, minus the windows: header pieces, the one
// query for the pupils, the reference tables read once, the composition.
// Returns nothing when no pupil matches. `rows`, when given, receives what
// makes the rows the list was composed from.
std::optional<QString> buildCriterionDocument(const store::Connection &conn, const CriterionSelection &selection,
                                              const QString &anneeScolaire, const QDate &today,
                                              const PupilProgress &progress = {}, RowsMaker *rows = nullptr);

// The Elèves field compared with the value for a kind.
QString pupilFieldOf(int seliste);

// The whole command. Kinds outside 5..13 do nothing.
CriterionResult runCriterionList(CommandContext &ctx, int seliste, const CriterionPick &pick);

// Message texts.
QString criterionConfirmationText(const QString &code, const QString &label, const QString &value);
QString noResultText();
inline const QString kConfirmTitle = QStringLiteral("Définition des critères de tri");
inline const QString kNoResultTitle = QStringLiteral("Recherche infructueuse");

} // namespace tivolan::documents
