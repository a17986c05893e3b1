#pragma once
// The program's help: one window with the contents and the index on the
// left and the page on the right. The pages are built into the program.

#include "common/dialogs.h"

#include <QString>

class QWidget;

namespace tivolan::dashboard {

// Opens (or brings forward) the one help window, on a topic page when given
// ("" = contents). A topic is a page title or an entry of the index, such as
// "Orientation des élèves"; an unknown topic shows the contents.
void openHelp(const QString &topic = {});

// The help window if it has been opened.
QWidget *helpWindow();

// gestionhelp: how to reach the help from any window, then the help itself.
void showHelpNotice(Dialogs &dialogs);

} // namespace tivolan::dashboard
