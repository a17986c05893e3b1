#pragma once
// Captions that fit their place. The fonts the program asks for are drawn
// with metric-compatible or substitute fonts, some wider than the original
// ones: a caption that would overflow its label or button is drawn in a
// smaller size of the same font rather than cut.

#include <QFont>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace tivolan {

// The width, in pixels, that a label or a button gives its text.
int textRoom(const QWidget *widget);

// True when every line of `text` fits the widget drawn in `font` (and, for a
// label, all the lines fit its height).
bool textFits(const QWidget *widget, const QString &text, const QFont &font);

// Sets the caption in the widget's own font (the one it had when first set
// through here), shrunk by quarter points down to 6 points until it fits.
// A text that does not fit even then is shown elided in the middle, and
// whole in the tooltip.
void setFittedText(QLabel *label, const QString &text);
void setFittedText(QAbstractButton *button, const QString &text);

// The width a window needs for its whole title in the title bar the window
// manager draws: the title in a bold version of the title font (most title
// bars are bold), with room for the window's icon and its three buttons.
int titleBarWidth(const QWidget *window);

// Widens a dialog that is narrower than its title (its minimum width, within
// the screen), so that the window manager need not cut the title. A window
// whose width is fixed narrower by its design is left as it is.
void makeRoomForTitle(QWidget *window);

} // namespace tivolan
