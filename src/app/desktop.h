#pragma once
// The program on the user's desktop: Qt's own texts in French, the light or
// dark preference of the desktop, and colours that stay readable in either.

#include <QColor>
#include <QPalette>

class QApplication;
class QCoreApplication;

namespace tivolan::app {

// Qt's own texts (context menus of the text fields, the print, file and
// message dialogs, tool tips) in French, from Qt's translations folder, and
// numbers written the French way ("3,2"). False when Qt's French
// translations could not be read (the texts then stay in English).
bool useFrench(QCoreApplication &app);

enum class ColourScheme { Unknown, Light, Dark };

// The desktop's preference: Qt's colour scheme hint where it exists, else the
// palette of the platform theme, else the GTK theme's name.
ColourScheme desktopColourScheme();

// The palette the program uses when the desktop prefers dark colours and its
// theme gives none.
QPalette darkPalette();

// Follows the desktop's preference at start-up: with a dark preference and a
// light palette, the Fusion style with darkPalette().
void followDesktopColourScheme(QApplication &app);

// WCAG contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// From now on, every window shown has its colours paired: where a widget's
// background colour is fixed and its text colour comes from the theme (or the
// reverse), the other colour is fixed too, so that no text is drawn light on
// light or dark on dark.
void pairFixedColours(QApplication &app);

// From now on, every dialog and every modal window shown is at least as wide
// as its title needs (common/fit.h makeRoomForTitle), whoever made it.
void makeRoomForTitles(QApplication &app);

} // namespace tivolan::app
