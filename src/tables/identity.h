#pragma once
// The school's identity, typed in a chain of input boxes.

#include "common/dialogs.h"

#include <QString>

namespace tivolan::tables {

// Asks the ten questions of the school's identity, each proposing the stored
// value (or a default), and stores the answers in the school record. Returns
// true when they were stored (the dashboard then loads again). A database
// without school record gets one.
bool identifySchool(Dialogs &dialogs, const QString &folder);

} // namespace tivolan::tables
