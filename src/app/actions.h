#pragma once
// The actions the program carries out without a window (`tivolan --sauvegarder`, ...).
// Each is one function that calls the same code as the windows; the table in
// actions.cpp gives its option, its arguments and its French help.

#include <QString>
#include <QStringList>

#include <functional>

namespace tivolan::app {

struct ActionRequest {
    QString folder;        // the program folder, chosen as for the windows (not prepared)
    QStringList arguments; // the action's arguments, in order
    QStringList flags;     // the action's switches given, names without dashes
    bool has(const QString &flag) const { return flags.contains(flag); }
};

// Where an action writes: `out` for what it produced, `err` for French messages.
// Each call is one or more whole lines, ending with a line feed.
struct ActionOutput {
    std::function<void(const QString &)> out;
    std::function<void(const QString &)> err;
};

// Exit codes shared by the actions.
inline constexpr int kActionDone = 0;
inline constexpr int kActionFailed = 1;
inline constexpr int kActionMisused = 2;

using ActionRun = int (*)(const ActionRequest &, const ActionOutput &);

struct Action {
    const char *name;          // the option without its dashes
    const char *synopsis;      // what follows the option in the help, e.g. "[FICHIER]"
    const char *help;          // French description, lines separated by \n, no indent
    int minArguments;
    int maxArguments;          // -1: no limit
    QStringList switches;      // options only this action takes (names without dashes)
    ActionRun run;
};

const QList<Action> &actions();
const Action *findAction(const QString &name);

} // namespace tivolan::app
