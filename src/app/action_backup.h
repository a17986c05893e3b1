#pragma once
// `tivolan --sauvegarder [FICHIER]` and `tivolan --recuperer COPIE`: copies
// of the database made and put back without a window (a nightly task, a USB
// key), through the same functions as the menu items.

#include "actions.h"
#include "common/clock.h"

namespace tivolan::app {

// The actions as the table runs them (today's clock, the shell's folder).
int runBackupAction(const ActionRequest &request, const ActionOutput &output);
int runRestoreAction(const ActionRequest &request, const ActionOutput &output);

// The same with their clock and the folder relative paths start from.
int backupAction(const ActionRequest &request, const ActionOutput &output, const Clock &clock, const QString &currentFolder);
int restoreAction(const ActionRequest &request, const ActionOutput &output, const Clock &clock, const QString &currentFolder);

} // namespace tivolan::app
