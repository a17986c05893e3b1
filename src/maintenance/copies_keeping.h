#pragma once
// The menu item that sets how long the automatic copies are kept.

#include "common/clock.h"
#include "common/dialogs.h"

#include <QString>

namespace tivolan::maintenance {

// Asks the number of days (1 to 3650), proposing the present one; a wrong
// answer is told and asked again, Cancel changes nothing. Once set, the
// copies past their new keeping time are removed (never the newest sound one).
void askKeptDays(Dialogs &dialogs, const Clock &clock, const QString &folder);

} // namespace tivolan::maintenance
