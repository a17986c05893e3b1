/*
 * Holds the table of actions that run without a window, and finds one by name. The command line
 * declares its options from this table, checks the number of arguments against it and prints its
 * help texts, so a new action needs only its function and an entry here.
 */
#include "actions.h"
#include "action_backup.h"

#include "action_export.h"
#include "action_convert_access.h"
#include "action_import_pupils.h"

namespace tivolan::app {

// One line an action; keep them in the order the help lists them.
const QList<Action> &actions()
{
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid. The help is read as UTF-8 but names and synopses as Latin-1, so accents belong
    // in the help only.
    static const QList<Action> table = {
        {"exporter", "DOCUMENT FICHIER | --liste",
         "Écrit un document (liste, tableau, statistiques, document d'un élève) dans\n"
         "FICHIER, au format que donne son extension : .pdf, .csv, .xlsx ou .txt.\n"
         "--liste affiche les noms des documents, un par ligne ; « :ID » est le\n"
         "numéro de fiche d'un élève, « :CLASSE » le sigle d'une classe\n"
         "(ex. : tivolan --exporter classe:CP liste.pdf).",
         0, 2, {QStringLiteral("liste")}, &runExporter},
        {"sauvegarder", "[FICHIER]", "Fait une copie vérifiée de la base (dans FICHIER, ou sous un nouveau nom\ndaté dans Database) sans jamais écraser un fichier, et affiche son chemin.", 0, 1, {}, &runBackupAction},
        {"recuperer", "COPIE", "Remet en service la copie COPIE (un chemin, ou un nom de Database) ;\nla base en service est d'abord sauvegardée sous un nouveau nom, affiché.", 1, 1, {}, &runRestoreAction},
        {"convertir-access", "ANCIEN NOUVEAU", "Convertit le registre Access ANCIEN de l'ancien logiciel Windows\n(Mabase.mdb, Jet 3 ou Jet 4) en un nouveau registre NOUVEAU, qui ne doit\npas exister ; affiche le compte rendu (une ligne par table).", 2, 2, {QStringLiteral("progression")}, &runConvertAccess},
        {"importer-eleves", "FICHIER", "Importe les élèves d'une extraction ONDE (élèves ou responsables), d'un export\ndu registre de TIVOLAN (CSV, .xlsx ou .ods). Ajoute les nouveaux élèves seulement ;\nrefuse tout le fichier si une ligne est refusée.", 1, 1, {}, runImportPupils},
    };
    return table;
}

// The name comes without dashes and must match exactly, case included; null when no action has it.
const Action *findAction(const QString &name)
{
    for (const Action &action : actions())
        if (QLatin1String(action.name) == name)
            return &action;
    return nullptr;
}

} // namespace tivolan::app
