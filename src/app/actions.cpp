#include "actions.h"
#include "action_import_pupils.h"

namespace tivolan::app {

// One line an action; keep them in the order the help lists them.
const QList<Action> &actions()
{
    static const QList<Action> table = {
        {"importer-eleves", "FICHIER", "Importe les élèves d'une extraction ONDE (élèves ou responsables), d'un export\ndu registre de TIVOLAN (CSV, .xlsx ou .ods). Ajoute les nouveaux élèves seulement ;\nrefuse tout le fichier si une ligne est refusée.", 1, 1, {}, runImportPupils},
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
