#include "actions.h"
#include "action_convert_access.h"

namespace tivolan::app {

// One line an action; keep them in the order the help lists them.
const QList<Action> &actions()
{
    static const QList<Action> table = {
        {"convertir-access", "ANCIEN NOUVEAU", "Convertit le registre Access ANCIEN de l'ancien logiciel Windows\n(Mabase.mdb, Jet 3 ou Jet 4) en un nouveau registre NOUVEAU, qui ne doit\npas exister ; affiche le compte rendu (une ligne par table).", 2, 2, {QStringLiteral("progression")}, &runConvertAccess},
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
