#pragma once
// The program's command line: its options, its actions without a window, and
// their French help. No widgets here.

#include <QString>
#include <QStringList>

namespace tivolan::app {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool prepareOnly = false; // prepare the program folder, then stop without a window
    QString folder;           // given with --dossier, empty otherwise
    QString action;           // an action's option name without its dashes ("sauvegarder"), empty for the windows
    QStringList arguments;    // the action's own arguments, in order
    QStringList flags;        // the action's own switches given (names without dashes, e.g. "liste")
    QString error;            // French, empty when the line is understood
};

struct Action;

// `arguments` without the program's name; `table` the actions understood.
CommandLine parseCommandLine(const QStringList &arguments);
CommandLine parseCommandLine(const QStringList &arguments, const QList<Action> &table);

QString helpText();
QString helpText(const QList<Action> &table);
QString versionText();

} // namespace tivolan::app
