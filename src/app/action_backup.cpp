/*
 * Copies the database in service to a file, or puts a copy back in its place, without a window.
 * Each action first checks what it was given, then takes the folder's lock and holds it until it
 * returns, so that the files do not change hands meanwhile. A refusal goes through one helper that
 * writes the reason and gives the failure code. On success only a path is written to the output,
 * which a script can read. The clock and the starting folder are parameters, supplied at the end
 * by two thin wrappers.
 */
#include "action_backup.h"

#include "common/paths.h"
#include "common/safe_file.h"
#include "instance_lock.h"
#include "maintenance/database_files.h"
#include "maintenance/safety_copies.h"
#include "store/connection.h"
#include "store/database_copy.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <memory>

namespace tivolan::app {

namespace {

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Holds the folder's lock for the time of the action, so that the program
// cannot open the database meanwhile. Empty (with the reason) when the
// program, or another action, has the folder.
std::unique_ptr<QLockFile> lockFolder(const QString &folder, QString &why)
{
    // This is the file name the program's own instance lock uses, which is what makes the two
    // exclude each other.
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(InstanceLock::fileName()));
    // Zero means that a lock is never judged stale by its age. With Qt's default of 30 seconds, a
    // program open for longer could lose its lock to this action.
    lock->setStaleLockTime(0);
    // A wait of zero answers at once instead of blocking a nightly task.
    if (lock->tryLock(0))
        return lock;
    if (lock->error() == QLockFile::LockFailedError) {
        why = QStringLiteral("TIVOLAN est ouvert sur ce dossier et tient la base de données.\n"
                             "Fermez-le, puis recommencez.");
        return nullptr;
    }
    // A folder where no lock can be made (read-only) cannot be written by the program either.
    why.clear();
    // The callers test only the pointer: null is a refusal, while this object, never locked, lets
    // the action go on. A backup from a read-only folder to another place thus remains possible.
    return std::make_unique<QLockFile>(QString());
}

// The database in service, checked before anything is done; empty when it
// is usable, otherwise why not.
QString databaseProblem(const QString &folder)
{
    // The link is tested first because isFile follows links: a link to a good file would pass the
    // second test.
    const QString inService = databasePath(folder);
    if (isSymLink(inService))
        return QStringLiteral("« %1 » est un lien symbolique; TIVOLAN ne travaille que sur le fichier lui-même.").arg(inService);
    if (!QFileInfo(inService).isFile())
        return QStringLiteral("Il n'y a pas de base de données « %1 ».").arg(inService);
    return {};
}

int fail(const ActionOutput &output, const QString &action, const QString &why)
{
    output.err(QStringLiteral("tivolan --%1 : ").arg(action) + why + QStringLiteral("\nRien n'a été modifié.\n"));
    return kActionFailed;
}

} // namespace

int backupAction(const ActionRequest &request, const ActionOutput &output, const Clock &clock, const QString &currentFolder)
{
    const QString action = QStringLiteral("sauvegarder");
    const QString folder = request.folder;
    if (const QString problem = databaseProblem(folder); !problem.isEmpty())
        return fail(output, action, problem);
    QString why;
    // The lock lasts as long as this variable, so it must stay in the function's scope until the
    // copy is finished.
    const auto lock = lockFolder(folder, why);
    if (!lock)
        return fail(output, action, why);

    // To FICHIER (into it when it is a folder), or under a new name of the day in Database.
    QString target;
    if (request.arguments.isEmpty()) {
        const QString dir = maintenance::copiesFolder(folder);
        if (!QFileInfo(dir).isDir())
            return fail(output, action, QStringLiteral("le dossier « %1 » est introuvable.").arg(dir));
        target = QDir(dir).filePath(maintenance::freshCopyName(dir, QStringLiteral("Copiedu"), clock.now()));
    } else {
        // A relative FICHIER starts from the given folder; an absolute one is kept as it is.
        target = QDir(currentFolder).absoluteFilePath(request.arguments.first());
        // A link to a folder is not entered: it goes to the next test as a plain file name.
        if (QFileInfo(target).isDir() && !isSymLink(target))
            target = QDir(target).filePath(maintenance::freshCopyName(target, QStringLiteral("Copiedu"), clock.now()));
        else if (nameTaken(target))
            return fail(output, action,
                        QStringLiteral("« %1 » existe déjà; une copie n'écrase jamais un fichier existant.").arg(native(target)));
    }
    // A FileFailure that tests true holds the reason, which completes the message.
    if (const FileFailure failure = store::copyDatabaseFile(databasePath(folder), target, false))
        return fail(output, action, QStringLiteral("la copie « %1 » n'a pas pu être faite : %2.").arg(native(target), *failure));
    output.out(native(QFileInfo(target).absoluteFilePath()) + QLatin1Char('\n'));
    return kActionDone;
}

int restoreAction(const ActionRequest &request, const ActionOutput &output, const Clock &clock, const QString &currentFolder)
{
    const QString action = QStringLiteral("recuperer");
    const QString folder = request.folder;
    // A missing argument gives an empty text, refused below along with a copy that is not a file.
    const QString given = request.arguments.value(0);
    // A bare name is a copy of Database; anything with a folder in it is a path.
    const bool bare = !given.contains(QLatin1Char('/')) && !given.contains(QLatin1Char('\\'));
    // So "Copie.mdb" is looked for in the copies folder, and "./Copie.mdb" in the current one.
    const QString copy = bare ? QDir(maintenance::copiesFolder(folder)).filePath(given) : QDir(currentFolder).absoluteFilePath(given);
    if (given.isEmpty() || !QFileInfo(copy).isFile())
        return fail(output, action, QStringLiteral("la copie « %1 » est introuvable.").arg(native(copy)));
    // Only a link is refused here. Unlike the backup, a restore may go on when there is no
    // database in service, which is when it is needed most.
    if (isSymLink(databasePath(folder)))
        return fail(output, action, databaseProblem(folder));
    if (const FileFailure f = store::checkDatabaseFile(copy))
        return fail(output, action, QStringLiteral("« %1 » ne peut pas être remise en service : %2.").arg(native(copy), *f));
    // Opening the copy tells whether it belongs to this program. Only those two kinds of error
    // refuse it. The probe is closed at the end of the block, before the copy is put in service.
    try {
        store::Connection probe(copy);
    } catch (const store::StoreError &e) {
        if (e.kind == store::StoreError::Foreign || e.kind == store::StoreError::Linked)
            return fail(output, action, QStringLiteral("« %1 » n'est pas une base de données de TIVOLAN.").arg(native(copy)));
        // Read-only media: the check above has read it whole.
    }
    QString why;
    const auto lock = lockFolder(folder, why);
    if (!lock)
        return fail(output, action, why);
    // Required even when COPIE comes from another folder.
    if (!QFileInfo(maintenance::copiesFolder(folder)).isDir())
        return fail(output, action, QStringLiteral("le dossier « %1 » est introuvable.").arg(maintenance::copiesFolder(folder)));

    // One call saves the database in service and then replaces it; savingFailed tells which of the
    // two steps stopped.
    const maintenance::RestoreResult done = maintenance::putCopyInService(folder, copy, clock.now());
    if (done.failure) {
        const QString step = done.savingFailed ? QStringLiteral("la base en service n'a pas pu être sauvegardée")
                                               : QStringLiteral("la copie n'a pas pu être mise en service");
        return fail(output, action, step + QStringLiteral(" : ") + *done.failure + QLatin1Char('.'));
    }
    // Nothing is printed when there was no database to save.
    if (!done.saved.isEmpty())
        output.out(done.saved + QLatin1Char('\n'));
    return kActionDone;
}

int runBackupAction(const ActionRequest &request, const ActionOutput &output)
{
    const SystemClock clock;
    return backupAction(request, output, clock, QDir::currentPath());
}

int runRestoreAction(const ActionRequest &request, const ActionOutput &output)
{
    const SystemClock clock;
    return restoreAction(request, output, clock, QDir::currentPath());
}

} // namespace tivolan::app
