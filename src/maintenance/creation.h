#pragma once
// Creating a new, empty database in the program folder.

#include "common/clock.h"
#include "common/dialogs.h"

#include <QString>
#include <functional>
#include <optional>

namespace tivolan::maintenance {

struct CreationOutcome {
    bool created = false;
    std::optional<QString> nombase; // new text of the dashboard's database label
    bool importRequested = false;   // the user asked to import the former files
};

// Asks the three questions, clears the way (the database in service goes
// among the automatic copies), creates the nine empty tables.
// `importFormerFiles` runs when the user answers Yes to the last question;
// when it is empty the user is told that the import is not available.
CreationOutcome createNewDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder,
                                  const std::function<void()> &importFormerFiles = {});

} // namespace tivolan::maintenance
