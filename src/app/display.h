#pragma once
// Whether the program can open its windows, and what it says when it
// cannot: a French message with the way to start it in a virtual screen,
// never Qt's own abort.

#include <QString>

namespace tivolan::app {

// The French message for a program started with no display, naming the
// display that did not answer when there was one; `program` is how the
// program was called.
QString noDisplayMessage(const QString &program, const QString &display = {});

// Empty when a window can be tried: a Qt platform chosen explicitly
// (QT_QPA_PLATFORM), or a display named by DISPLAY or WAYLAND_DISPLAY (on
// Windows and macOS, always). Otherwise the message above.
QString missingDisplay(const QString &program, const QString &qpaPlatform, const QString &display,
                       const QString &waylandDisplay);

// Between these two calls (around the construction of QApplication), a
// window system that cannot start prints noDisplayMessage on the error
// output and ends the process with status 1; Qt's own messages of that
// moment are kept back and passed on once it has started.
void guardWindowSystemStart(const QString &program);
void windowSystemStarted();

} // namespace tivolan::app
