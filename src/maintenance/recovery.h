#pragma once
// A database put back after an interrupted operation: when Mabase.mdb is
// missing at start-up but a whole database of this program was left in the
// program folder under a transient name (Mabase.bak, Mabase.BAK, the
// compaction's Basedu<date>.mdb), the user is told and offered to put it back.

#include "common/dialogs.h"

#include <QString>
#include <QStringList>

namespace tivolan::maintenance {

// Sound databases of this program left under a transient name, the most
// recently modified first.
QStringList interruptedCopies(const QString &folder);

// When Mabase.mdb is missing and such a file is there: asks, and on Yes
// copies it to Mabase.mdb (the file left stays). True when Mabase.mdb is
// there again.
bool offerRecovery(Dialogs &dialogs, const QString &folder);

} // namespace tivolan::maintenance
