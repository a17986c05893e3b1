#pragma once
// The About window of the help menu: a picture and the contact details.

class QWidget;

namespace tivolan::dashboard {

// Shows the About window above parent (brings it forward when it is already
// open). It has no command of its own; its close box closes it.
void showAbout(QWidget *parent);

} // namespace tivolan::dashboard
