/*
 * Leads the user through replacing the database in service with a newly created one. Three
 * questions follow each other: what to do with the present file, whether to create the structure,
 * and whether to import earlier data. The path stays the same throughout, so the old file has to
 * leave it before the creation step. Leaving early or failing returns an outcome whose created
 * flag is still false; the caller learns the result from that outcome, while errors are told to
 * the user here.
 */
#include "creation.h"

#include "auto_copies.h"
#include "common/paths.h"
#include "store/connection.h"

#include <QFile>

namespace tivolan::maintenance {

CreationOutcome createNewDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder,
                                  const std::function<void()> &importFormerFiles)
{
    CreationOutcome outcome;
    const QString path = databasePath(folder);

    const Answer first = dialogs.ask(
        QStringLiteral("Créer une nouvelle structure de base de données"),
        joinLines({QStringLiteral("Vous ne pouvez utiliser cette fonction si la base de données en"),
                   QStringLiteral("service: \"Mabase.mdb\" existe encore et si elle est en cours"),
                   QStringLiteral("d'utilisation, il faut soit la détruire, soit la renommer, soit"),
                   QStringLiteral("la déplacer dans un autre sous-répertoire (Database, par exemple)."),
                   QStringLiteral("Vous pouvez également effectuer cette opération avec le gestionnaire"),
                   QStringLiteral("de fichiers de Windows..."), QString(),
                   QStringLiteral("Cliquez sur \"OUI\" pour la détruire et poursuivre cette opération,"),
                   QStringLiteral("sur \"NON\" si cela est déjà fait et poursuivre cette opération ou"),
                   QStringLiteral("sur \"Annuler\" pour quitter ce menu...")}),
        Buttons::YesNoCancel);
    // Cancel leaves before any file is touched. No goes on without moving anything, for a user who
    // has already cleared the place; whether that is so shows only when the creation is tried.
    if (first == Answer::Cancel)
        return outcome;
    // "Destroyed" for the user, the database is in fact kept among the
    // automatic copies (and removed with them after their keeping time): a
    // wrong click never loses a school's register.
    if (first == Answer::Yes) {
        // An engaged failure means the move did not succeed, even when its text is empty, hence
        // the fallback wording. Stopping here keeps the creation from being tried while the old
        // database may still be in place.
        if (const FileFailure failure = moveIntoAutomaticCopies(folder, clock.now())) {
            dialogs.inform(QStringLiteral("Opération impossible"),
                           joinLines({QStringLiteral("La base de données en service n'a pas pu être mise de côté :"),
                                      failure->isEmpty() ? QStringLiteral("erreur inconnue.") : *failure,
                                      QString(), QStringLiteral("Rien n'a été modifié.")}),
                           Icon::Critical);
            return outcome;
        }
    }

    const Answer second = dialogs.ask(QStringLiteral("Créer une base de données"),
                                      joinLines({QStringLiteral("Cette opération va créer la structure"),
                                                 QStringLiteral("de votre nouvelle base de données !")}),
                                      Buttons::OkCancel);
    // Any answer but OK ends here with nothing created; a database moved aside after the first
    // question stays among the automatic copies.
    if (second != Answer::Ok)
        return outcome;

    try {
        // Failure comes as a StoreError, not as a return value. After a No to the first question
        // with Mabase.mdb still there, the AlreadyExists kind selects the message that tells the
        // user to remove the file; other kinds get the general one.
        store::Connection::create(path);
    } catch (const store::StoreError &e) {
        const QString text =
            e.kind == store::StoreError::AlreadyExists
                ? joinLines({QStringLiteral("Impossible de recréer la base de données !"),
                             QStringLiteral("car soit vous avez déjà créé sa structure,"),
                             QStringLiteral("soit une base de même nom existe déjà ..."), QString(),
                             QStringLiteral("Solution: Fermer ce logiciel, détruisez"),
                             QStringLiteral("le fichier \"Mabase.mdb\" puis recommencez...")})
                : joinLines({QStringLiteral("Impossible de créer la base de données !"),
                             QStringLiteral("Soit elle existe déjà, soit une erreur"),
                             QStringLiteral("a bloqué le processus de création ...")});
        dialogs.inform(QStringLiteral("Opération impossible"), text, Icon::Critical);
        return outcome;
    }
    // Set only once the creation has returned without throwing, and before the last question: No
    // or Cancel there declines the import but leaves the new database reported as created.
    outcome.created = true;
    outcome.nombase = QStringLiteral("Base de données: ") + path;

    const Answer last = dialogs.ask(
        QStringLiteral("Création de la base de données"),
        joinLines({QStringLiteral("La structure de la base de données a été créée avec succès !"),
                   QStringLiteral("Si vous désirez importer des données antérieures"),
                   QStringLiteral("dans la nouvelle base de données ainsi créée,"), QString(),
                   QStringLiteral("vous devez cliquer sur \"OUI\" pour continuer...")}),
        Buttons::YesNoCancel);
    if (last == Answer::Yes) {
        // Records the user's wish, not a finished import: it is set even when no import function
        // was given.
        outcome.importRequested = true;
        // An empty std::function tests false, and calling it would throw std::bad_function_call;
        // callers that omit the argument take the branch with the message.
        if (importFormerFiles)
            importFormerFiles();
        else
            dialogs.inform(QStringLiteral("Importation des données antérieures"),
                           joinLines({QStringLiteral("L'importation des fichiers de l'ancien logiciel"),
                                      QStringLiteral("n'est pas encore disponible dans cette version."),
                                      QString(),
                                      QStringLiteral("La nouvelle base de données est prête, vide.")}));
    }
    return outcome;
}

} // namespace tivolan::maintenance
