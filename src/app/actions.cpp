#include "actions.h"
#include "action_backup.h"

namespace tivolan::app {

// One line an action; keep them in the order the help lists them.
const QList<Action> &actions()
{
    static const QList<Action> table = {
        {"sauvegarder", "[FICHIER]", "Fait une copie vérifiée de la base (dans FICHIER, ou sous un nouveau nom\ndaté dans Database) sans jamais écraser un fichier, et affiche son chemin.", 0, 1, {}, &runBackupAction},
        {"recuperer", "COPIE", "Remet en service la copie COPIE (un chemin, ou un nom de Database) ;\nla base en service est d'abord sauvegardée sous un nouveau nom, affiché.", 1, 1, {}, &runRestoreAction},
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
