#include "actions.h"

#include "action_export.h"

namespace tivolan::app {

// One line an action; keep them in the order the help lists them.
const QList<Action> &actions()
{
    static const QList<Action> table = {
        {"exporter", "DOCUMENT FICHIER | --liste",
         "Écrit un document (liste, tableau, statistiques, document d'un élève) dans\n"
         "FICHIER, au format que donne son extension : .pdf, .csv, .xlsx ou .txt.\n"
         "--liste affiche les noms des documents, un par ligne ; « :ID » est le\n"
         "numéro de fiche d'un élève, « :CLASSE » le sigle d'une classe\n"
         "(ex. : tivolan --exporter classe:CP liste.pdf).",
         0, 2, {QStringLiteral("liste")}, &runExporter},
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
