/*
 * Works out which folder the program uses, fills it with what is missing and closes it to the
 * other accounts. installedDataFolder and chooseProgramFolder look at the disk but change nothing;
 * prepareProgramFolder works on a target and a source folder of that kind, and ends with
 * makeProgramFolderPrivate. Failures are gathered as French sentences in FolderPreparation, which
 * preparationMessage joins into one text. Preparing can be repeated: what is already present is
 * kept, so a second run adds only what is still missing.
 */
#include "program_folder.h"

#include "common/dialogs.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/safe_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

#ifndef TIVOLAN_DATA_FROM_BIN
#define TIVOLAN_DATA_FROM_BIN "../share/tivolan"
#endif

namespace tivolan::app {

namespace {

// Something is there, be it a file, a folder or a link (even a broken one).
bool present(const QString &path)
{
    // exists() follows a link and is false when its target is gone, hence the separate link test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Copies `source` to `target` through a work file in the target's folder,
// written, flushed and synced, then renamed into place. The rename never
// replaces a file that appeared meanwhile.
bool copyComplete(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QFileInfo targetInfo(target);
    // The work file must be in the target's own folder, since a rename is atomic only within one
    // file system. Until the rename succeeds, each early return lets the destructor delete it, so
    // no partial copy remains.
    QTemporaryFile work(targetInfo.dir().filePath(QStringLiteral(".") + targetInfo.fileName() + QStringLiteral(".XXXXXX")));
    if (!work.open())
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        // An empty chunk alone is not a failure; only the error state tells a failed read from the
        // end of the file.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (work.write(chunk) != chunk.size())
            return false;
    }
    // flush() only hands Qt's buffer to the system; fsync() then waits for the disk. Both come
    // before the rename, so that the final name does not point to data still unwritten after a
    // power cut.
    if (in.error() != QFileDevice::NoError || !work.flush() || ::fsync(work.handle()) != 0)
        return false;
    // Set before the rename, so the file is already limited to its owner when it appears under its
    // final name.
    work.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!work.rename(target))
        return false;
    // After the rename the object follows the new name, so its destructor would delete the
    // finished copy if this were left on.
    work.setAutoRemove(false);
    return true;
}

} // namespace

QString installedDataFolder(const QString &executableFolder)
{
    const QDir bin(executableFolder);
    // With the default value, /opt/ecole/bin gives /opt/ecole/bin/../share/tivolan, which
    // cleanPath shortens to /opt/ecole/share/tivolan.
    const QString installed = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(TIVOLAN_DATA_FROM_BIN)));
    // Run from its build tree, the program takes the files built beside it.
    const QString built = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(TIVOLAN_DATA_IN_BUILD)));
    // The example database serves as the marker of a data folder. When neither place has it, the
    // installed path is returned, so later messages name that one.
    if (!QFileInfo(QDir(installed).filePath(exampleFileName())).isFile()
        && QFileInfo(QDir(built).filePath(exampleFileName())).isFile())
        return built;
    return installed;
}

QString chooseProgramFolder(const QString &given, const QString &fromEnvironment, const QString &currentFolder,
                            const QString &home)
{
    const QDir current(currentFolder);
    // absoluteFilePath leaves an absolute path as it is: from /home/a, "ecole" gives /home/a/ecole
    // while /srv/ecole stays /srv/ecole.
    if (!given.isEmpty())
        return QDir::cleanPath(current.absoluteFilePath(given));
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(current.absoluteFilePath(fromEnvironment));
    if (QFileInfo(current.filePath(databaseFileName())).isFile())
        return QDir::cleanPath(current.absolutePath());
    return QDir::cleanPath(QDir(home).absoluteFilePath(QStringLiteral("TIVOLAN")));
}

FolderPreparation prepareProgramFolder(const QString &folder, const QString &dataFolder)
{
    FolderPreparation out;
    const QDir dir(folder);

    // Returns true when the folder is usable, whether found or made; only a folder made here goes
    // into `created`. isDir() follows links, so a link to a folder is accepted, while a file or a
    // broken link is reported.
    const auto makeFolder = [&out](const QString &path) {
        const QFileInfo info(path);
        if (info.isDir())
            return true;
        if (present(path)) {
            out.problems << QStringLiteral("« %1 » existe déjà mais n'est pas un dossier.").arg(native(path));
            return false;
        }
        if (!QDir().mkpath(path)) {
            out.problems << QStringLiteral("Le dossier « %1 » n'a pas pu être créé.").arg(native(path));
            return false;
        }
        out.created << path;
        return true;
    };

    if (!makeFolder(dir.absolutePath()))
        return out;
    // From here on the folder counts as usable: a sub-folder or file that fails only adds a
    // problem.
    out.usable = true;
    for (const char *sub : {"Database", "PHOTOS", "DOCUMENTS"})
        makeFolder(dir.filePath(QString::fromLatin1(sub)));

    struct Piece {
        QString source;
        QString target;
    };
    QList<Piece> pieces;
    // The example database beside Mabase.mdb's place serves the first-run
    // choice; once a Mabase.mdb is there it is not needed.
    if (!present(dir.filePath(databaseFileName())))
        pieces.append({exampleFileName(), exampleFileName()});
    pieces.append({exampleFileName(), QStringLiteral("Database/") + exampleFileName()});
    pieces.append({QStringLiteral("GARCON.bmp"), QStringLiteral("GARCON.bmp")});
    pieces.append({QStringLiteral("FILLE.bmp"), QStringLiteral("FILLE.bmp")});

    const QDir data(dataFolder);
    for (const Piece &piece : pieces) {
        const QString target = dir.filePath(piece.target);
        // A missing parent means that its sub-folder could not be made, which has already been
        // reported, so the piece is skipped without a second sentence.
        if (present(target) || !QFileInfo(target).dir().exists())
            continue;
        const QString source = data.filePath(piece.source);
        if (!QFileInfo(source).isFile()) {
            out.problems << QStringLiteral("Le fichier « %1 », livré avec le logiciel, est introuvable.").arg(native(source));
            continue;
        }
        if (copyComplete(source, target))
            out.copied << target;
        else if (!present(target))
            out.problems << QStringLiteral("Le fichier « %1 » n'a pas pu être copié dans « %2 ».")
                                .arg(native(source), native(target));
    }
    // Done after the copies so that the new files are covered too.
    out.tightened = makeProgramFolderPrivate(dir.absolutePath(), &out.problems);
    // The example database can be listed twice; if its source is missing, both entries give the
    // same sentence.
    out.problems.removeDuplicates();
    return out;
}

QStringList makeProgramFolderPrivate(const QString &folder, QStringList *problems)
{
    QStringList changed;
    // makePrivate returns zero or an error code, and sets `done` when it changed something; a path
    // that was already private is therefore not listed.
    const auto tighten = [&](const QString &path) {
        bool done = false;
        if (const int error = platform::makePrivate(QFile::encodeName(path).toStdString(), &done)) {
            if (problems)
                *problems << QStringLiteral("« %1 » n'a pas pu être réservé à votre compte : %2.")
                                 .arg(native(path), fileErrorReason(error));
        } else if (done) {
            changed << path;
        }
    };
    const QDir dir(folder);
    if (!QFileInfo(folder).isDir())
        return changed;
    tighten(dir.absolutePath());
    // The program's own files beside Mabase.mdb; the folder may be one the
    // user also keeps other things in.
    const QStringList own{QStringLiteral("*.mdb"),  QStringLiteral("*.MDB"),      QStringLiteral("*.bak"),
                          QStringLiteral("*.BAK"),  QStringLiteral("*-journal"), QStringLiteral("*.cal"),
                          QStringLiteral("*.bmp"),  QStringLiteral("*.en-cours"), QStringLiteral("*.lock")};
    for (const QFileInfo &info : dir.entryInfoList(own, QDir::Files | QDir::Hidden | QDir::System))
        if (!info.isSymLink())
            tighten(info.absoluteFilePath());
    for (const char *sub : {"Database", "PHOTOS", "DOCUMENTS"}) {
        const QString path = dir.filePath(QString::fromLatin1(sub));
        const QFileInfo info(path);
        // A sub-folder that is itself a link is skipped whole, so nothing is changed in the place
        // it leads to.
        if (info.isSymLink() || !info.isDir())
            continue;
        tighten(path);
        // Sub-folders are walked, links are not followed.
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            tighten(it.next());
    }
    return changed;
}

QString preparationMessage(const QString &folder, const FolderPreparation &preparation)
{
    if (preparation.problems.isEmpty())
        return {};
    QStringList lines{QStringLiteral("Le dossier du programme « %1 »").arg(native(folder)),
                      preparation.usable ? QStringLiteral("n'a pas pu être entièrement préparé :")
                                         : QStringLiteral("n'a pas pu être préparé :"),
                      QString()};
    for (const QString &problem : preparation.problems)
        lines << QStringLiteral("- ") + problem;
    // Another folder is suggested only when this one cannot be used at all; with a partial failure
    // the program folder still stands.
    if (!preparation.usable) {
        lines << QString() << QStringLiteral("Indiquez un autre dossier avec l'option --dossier")
              << QStringLiteral("ou la variable TIVOLAN_DOSSIER.");
    }
    return joinLines(lines);
}

} // namespace tivolan::app
