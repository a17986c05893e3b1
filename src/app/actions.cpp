#include "actions.h"

namespace tivolan::app {

// One line an action; keep them in the order the help lists them.
const QList<Action> &actions()
{
    static const QList<Action> table = {
    };
    return table;
}

const Action *findAction(const QString &name)
{
    for (const Action &action : actions())
        if (QLatin1String(action.name) == name)
            return &action;
    return nullptr;
}

} // namespace tivolan::app
