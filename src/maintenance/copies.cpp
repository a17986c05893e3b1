// The example database, backup copies and their restoring: whole files are
// copied and renamed, the database itself is only opened to make sure that a
// file about to be put in service is one of ours.
#include "database_files.h"
#include "safety_copies.h"
#include "auto_copies.h"

#include "common/paths.h"
#include "store/connection.h"
#include "store/database_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tivolan::maintenance {

namespace {

const QString kDatabaseFolder = QStringLiteral("Database");

QString inDatabaseFolder(const QString &folder, const QString &name)
{
    return inFolder(folder, kDatabaseFolder + QLatin1Char('/') + name);
}

// A name typed by the user may only name a file of the Database folder (or
// of its folder of automatic copies, "Copies automatiques/...").
bool namesAFileOfTheFolder(const QString &folder, const QString &typed)
{
    const QString automatic = QStringLiteral("Copies automatiques/");
    const bool inAutomatic = typed.startsWith(automatic);
    const QString name = inAutomatic ? typed.mid(automatic.size()) : typed;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    if (inAutomatic)
        return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const QString inside = QDir(folder).absoluteFilePath(kDatabaseFolder);
    return QFileInfo(QDir(inside).absoluteFilePath(name)).absolutePath() == QDir::cleanPath(inside);
}

// True when the file opens as a database of this program.
bool isOurDatabase(const QString &path)
{
    try {
        store::Connection probe(path);
        return true;
    } catch (const store::StoreError &) {
        return false;
    }
}

// The lines that tell why a copy failed and that nothing was changed.
QStringList failureLines(const QString &reason, const QString &unchanged)
{
    return {QString(), QStringLiteral("Cause: ") + reason + QLatin1Char('.'), unchanged};
}

} // namespace

QString copiesFolder(const QString &folder) { return inFolder(folder, kDatabaseFolder); }

RestoreResult putCopyInService(const QString &folder, const QString &copy, const QDateTime &now, bool keepAsIs)
{
    RestoreResult result;
    const QString inService = databasePath(folder);
    const QFileInfo chosen(copy);
    if (chosen.exists() && chosen.canonicalFilePath() == QFileInfo(inService).canonicalFilePath()) {
        result.failure = QStringLiteral("la copie indiquée est la base en service elle-même");
        return result;
    }
    // The database in service is first saved in Database under a name that
    // no file has, then the chosen copy replaces it in one step: at every
    // instant there is a whole Mabase.mdb, the former or the restored one,
    // and no copy is ever written over.
    if (nameTaken(inService)) {
        for (int attempt = 0;; ++attempt) {
            result.saved = QDir::toNativeSeparators(
                QDir(copiesFolder(folder)).filePath(freshCopyName(copiesFolder(folder), QStringLiteral("Basedu"), now)));
            result.failure = keepAsIs ? keepSafetyCopy(inService, result.saved)
                                      : store::copyDatabaseFile(inService, result.saved, false);
            // A name taken meanwhile: the next free one.
            if (!result.failure || !nameTaken(result.saved) || attempt == 3)
                break;
        }
        if (result.failure) {
            result.savingFailed = true;
            return result;
        }
    }
    result.failure = store::copyDatabaseFile(copy, inService);
    // A failed restore leaves nothing behind: the database in service is
    // unchanged, so its copy of a moment ago is not needed.
    if (result.failure && !result.saved.isEmpty()) {
        removeFile(result.saved);
        result.saved.clear();
    }
    return result;
}

QString dateStampedName(const QString &prefix, const QDate &today)
{
    // Day, month and the year's last two digits of the short form JJ/MM/AAAA.
    const QString shortForm = today.toString(QStringLiteral("dd/MM/yyyy"));
    return prefix + shortForm.left(2) + QLatin1Char('-') + shortForm.mid(3, 2) + QLatin1Char('-') + shortForm.right(2)
           + QStringLiteral(".mdb");
}

FileOutcome installExampleDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    FileOutcome outcome;
    const Answer go = dialogs.ask(
        QStringLiteral("Construction d'une nouvelle base"),
        joinLines({QStringLiteral("Cliquez sur \"OUI\" pour mettre en place une base"),
                   QStringLiteral("de données servant d'exemple afin de démarrer"),
                   QStringLiteral("votre TIVOLAN, sur \"NON\" pour annuler"), QStringLiteral("cette opération..."),
                   QString(), QStringLiteral("Attention, la base de données en service va être"),
                   QStringLiteral("détruite et remplacée par la base-exemple !")}),
        Buttons::YesNo);
    if (go != Answer::Yes)
        return outcome;

    const QString inService = databasePath(folder);
    const QString example = inDatabaseFolder(folder, exampleFileName());
    // The example is checked before anything is touched, and it replaces the
    // database in service in one step: the program is never left without a
    // database because the example was missing or could not be copied.
    // Each copy is checked before it replaces anything.
    FileFailure failure;
    if (!isOurDatabase(example))
        failure = QString();
    // The database kept from an earlier start with the example is never
    // written over (twice the example would lose the school's register): it
    // moves aside under a name of its own first.
    const QString kept = inDatabaseFolder(folder, databaseFileName());
    QString aside;
    if (!failure && nameTaken(kept)) {
        const QString databaseDir = inFolder(folder, kDatabaseFolder);
        aside = QDir(databaseDir).filePath(freshCopyName(databaseDir, QStringLiteral("Mabase du "), clock.now()));
        if (!QFile::rename(kept, aside))
            failure = QStringLiteral("Le fichier « %1 » n'a pas pu être mis de côté.").arg(QDir::toNativeSeparators(kept));
    }
    if (!failure)
        failure = store::copyDatabaseFile(inService, kept);
    if (!failure)
        failure = store::copyDatabaseFile(example, inService);
    if (failure && !aside.isEmpty() && !nameTaken(kept))
        QFile::rename(aside, kept); // nothing changed: the kept database gets its name back
    if (failure) {
        QStringList lines{QStringLiteral("L'opération n'a pas été possible,la base"),
                          QStringLiteral("servant d'exemple \"Defbase.mdb\" située"),
                          QStringLiteral("dans le sous-répertoire \"Database\" a du être"),
                          QStringLiteral("supprimée, renommée ou déplacée...")};
        if (!failure->isEmpty())
            lines << failureLines(*failure, QStringLiteral("La base en service n'a pas été modifiée."));
        dialogs.inform(QStringLiteral("Opération impossible !"), joinLines(lines), Icon::Critical);
        return outcome;
    }
    outcome.reload = true;
    return outcome;
}

FileOutcome backupDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    FileOutcome outcome;
    const QString title = QStringLiteral("Copie de la base");
    const Answer go = dialogs.ask(title,
                                  joinLines({QStringLiteral("Cliquez sur \"OUI\" pour effectuer"),
                                             QStringLiteral("une copie de votre base de"),
                                             QStringLiteral("données ou sur \"NON\" pour annuler"),
                                             QStringLiteral("cette opération...")}),
                                  Buttons::YesNo);
    if (go != Answer::Yes)
        return outcome;

    const std::optional<QString> typed =
        dialogs.input(QStringLiteral("Sauvegarde de la base de données"),
                      joinLines({QStringLiteral("Tapez le nom que vous voulez donner"),
                                 QStringLiteral("à la copie de sauvegarde de la base:")}),
                      dateStampedName(QStringLiteral("Copiedu"), clock.today()));
    // Blanks around the name are not part of it; a name of blanks only is no name.
    const QString name = typed.value_or(QString()).trimmed();
    outcome.nombase = name;
    if (name.isEmpty())
        return outcome;

    if (!namesAFileOfTheFolder(folder, name)) {
        dialogs.inform(title,
                       joinLines({QStringLiteral("L'opération de copie a été impossible,"),
                                  QStringLiteral("le nom donné doit être un simple nom de fichier,"),
                                  QStringLiteral("sans \"/\", \"\\\" ni \"..\", la copie étant toujours"),
                                  QStringLiteral("placée dans le sous-répertoire \"Database\"...")}),
                       Icon::Critical);
        return outcome;
    }

    const QString target = inDatabaseFolder(folder, name);
    const QString inService = databasePath(folder);
    // A copy of that name is replaced only when the user says so, knowing
    // what each of the two holds.
    bool replace = false;
    if (QFileInfo(target).isFile() && !isSymLink(target) && QFileInfo::exists(inService)) {
        const Answer overwrite = dialogs.ask(
            title,
            joinLines({QStringLiteral("Une copie de ce nom existe déjà:"), QStringLiteral("   ") + target, QString(),
                       QStringLiteral("   copie existante: ") + describeCopy(copyFacts(target)),
                       QStringLiteral("   base en service: ") + describeCopy(copyFacts(inService)), QString(),
                       QStringLiteral("Cliquez sur \"OUI\" pour remplacer la copie existante"),
                       QStringLiteral("par la base en service, ou sur \"NON\" pour la garder"),
                       QStringLiteral("et annuler cette opération...")}),
            Buttons::YesNo, Icon::Question);
        if (overwrite != Answer::Yes)
            return outcome;
        replace = true;
    }
    if (const FileFailure failure = store::copyDatabaseFile(inService, target, replace)) {
        QStringList lines{QStringLiteral("L'opération de copie a été impossible.")};
        lines << failureLines(*failure, QStringLiteral("Aucune copie n'a été faite; les fichiers existants n'ont pas été modifiés."));
        dialogs.inform(title, joinLines(lines), Icon::Critical);
        return outcome;
    }
    dialogs.inform(title, joinLines({QStringLiteral("La base de données a été sauvegardée"), QStringLiteral(" sous ") + target}));
    return outcome;
}

FileOutcome restoreDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    FileOutcome outcome;
    const QString title = QStringLiteral("Récupération d'une base");
    const Answer go = dialogs.ask(
        title,
        joinLines({QStringLiteral("Cliquez sur \"OUI\" pour récupérer"), QStringLiteral("une copie existante de votre base de"),
                   QStringLiteral("données ou sur \"NON\" pour annuler"), QStringLiteral("cette opération..."), QString(),
                   QStringLiteral("Notez que vous pouvez effectuer cette"),
                   QStringLiteral("opération à l'aide du gestionnaire de fichiers"),
                   QStringLiteral("de Windows en déplaçant et/ou en renommant"),
                   QStringLiteral("une base de données antérieure...")}),
        Buttons::YesNo);
    if (go != Answer::Yes)
        return outcome;

    const QDate today = clock.today();
    QStringList prompt{QStringLiteral("Tapez le nom de la copie que vous voulez réutiliser"),
                       QStringLiteral("en lieu et place de la base utilisée actuellement:")};
    // The copies there are, with what tells them apart, the newest first.
    const QList<ListedCopy> copies = listCopies(folder);
    if (!copies.isEmpty()) {
        prompt << QString() << QStringLiteral("Copies disponibles, les plus récentes d'abord:");
        for (const ListedCopy &c : copies)
            prompt << QStringLiteral("   ") + c.name + QStringLiteral("  (") + describeCopy({c.written, c.pupils})
                          + QLatin1Char(')');
    }
    const std::optional<QString> typed = dialogs.input(QStringLiteral("Récupération d'une base de données"),
                                                       joinLines(prompt), dateStampedName(QStringLiteral("Copiedu"), today));
    const QString name = typed.value_or(QString()).trimmed();
    outcome.nombase = name;
    if (name.isEmpty())
        return outcome;

    const QString impossible = QStringLiteral("Opération impossible");
    const QString unchanged = QStringLiteral("La base en service n'a pas été modifiée.");
    if (!namesAFileOfTheFolder(folder, name)) {
        dialogs.inform(impossible,
                       joinLines({QStringLiteral("L'opération a été impossible,"),
                                  QStringLiteral("le nom indiqué doit être celui d'une copie"),
                                  QStringLiteral("du sous-répertoire \"Database\", sans \"/\","),
                                  QStringLiteral("\"\\\" ni \"..\"..."), QString(), unchanged}),
                       Icon::Critical);
        return outcome;
    }
    const QString copy = inDatabaseFolder(folder, name);
    if (!QFileInfo(copy).isFile()) {
        dialogs.inform(impossible,
                       joinLines({QStringLiteral("L'opération a été impossible,"), QStringLiteral("la base indiquée n'existe pas"),
                                  QStringLiteral("ou a été déplacée ou supprimée..."),
                                  QStringLiteral("Essayez d'effectuer cette opération"),
                                  QStringLiteral("à l'aide du gestionnaire de Windows...")}),
                       Icon::Critical);
        return outcome;
    }
    if (!isOurDatabase(copy)) {
        dialogs.inform(impossible,
                       joinLines({QStringLiteral("L'opération a été impossible,"),
                                  QStringLiteral("le fichier indiqué n'est pas une base de"),
                                  QStringLiteral("données de TIVOLAN, ou il est endommagé..."), QString(), unchanged}),
                       Icon::Critical);
        return outcome;
    }

    const RestoreResult done = putCopyInService(folder, copy, clock.now());
    if (done.failure) {
        QStringList lines{QStringLiteral("L'opération a été impossible,")};
        if (done.savingFailed)
            lines << QStringLiteral("la base en service n'a pas pu être sauvegardée sous") << done.saved + QStringLiteral(" ...");
        else
            lines << QStringLiteral("la copie indiquée n'a pas pu être mise en service...");
        dialogs.inform(impossible, joinLines(lines << failureLines(*done.failure, unchanged)), Icon::Critical);
        return outcome;
    }
    outcome.reload = true;

    QStringList report{QStringLiteral("La base de données a été récupérée")};
    if (!done.saved.isEmpty())
        report << QStringLiteral("L'ancienne base a été sauvegardée sous") << done.saved + QStringLiteral(" ...");
    const Icon icon = Icon::Information;
    dialogs.inform(title, joinLines(report), icon);
    return outcome;
}

} // namespace tivolan::maintenance
