/*
 * Puts the program folder in order at start-up, warns of what could endanger the database and
 * tells the caller whether to go on. The order matters: leftovers are cleared, the folder and its
 * file system are looked at, and the journal of an interrupted operation is copied aside before
 * the database is checked. SQLite undoes such an operation when it next reads the database, so a
 * later copy would no longer show the files as they were found. Only a refusal at the network
 * question gives false; the other findings are told and the start goes on.
 */
#include "startup_checks.h"

#include "auto_copies.h"
#include "common/paths.h"
#include "database_files.h"
#include "safety_copies.h"
#include "store/database_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tivolan::maintenance {

namespace {

// SQLite adds the suffix to the whole file name: "Mabase.mdb" has "Mabase.mdb-journal".
QString journalOf(const QString &path) { return path + QStringLiteral("-journal"); }

// The same file under two names.
bool sameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    // lstat does not follow symbolic links, so a link to the database is not taken for the
    // database. Two hard links to one file share device and inode; a file that cannot be examined
    // gives false.
    struct stat sa {}, sb {};
    return ::lstat(QFile::encodeName(a).constData(), &sa) == 0 && ::lstat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#else
    Q_UNUSED(a);
    Q_UNUSED(b);
    // Without a way to compare, the answer is no, and removeWorkFiles then keeps the file.
    return false;
#endif
}

// Copies a file byte for byte under a name nothing has.
FileFailure copyBytes(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return fileErrorReason(EACCES);
    // readAll() returns what it could read without telling of a failure, so the error has to be
    // asked for afterwards; otherwise a shortened copy would pass for a whole one.
    const QByteArray bytes = in.readAll();
    if (in.error() != QFile::NoError)
        return fileErrorReason(EIO);
    // The bytes go to a work name first and get the final name once complete, so a stop in the
    // middle does not leave a partial file under `to`.
    const QString work = workFileFor(to);
    if (FileFailure f = writeFileSafely(work, bytes))
        return f;
    if (FileFailure f = placeNewFile(work, to)) {
        // The work file is of no use once it could not be placed.
        removeFile(work);
        return f;
    }
    return std::nullopt;
}

// "cifs", "nfs4"... as a mount table names the types of network shares.
bool isNetworkType(const QString &type)
{
    // Names are compared exactly. A type that is not in this list is treated as a local disk, so a
    // new kind of share has to be added here.
    static const QStringList network{QStringLiteral("cifs"), QStringLiteral("smb3"), QStringLiteral("smbfs"),
                                     QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("ncpfs"),
                                     QStringLiteral("9p"), QStringLiteral("afs"), QStringLiteral("ceph"),
                                     QStringLiteral("glusterfs"), QStringLiteral("davfs"), QStringLiteral("fuse.gvfsd-fuse"),
                                     QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.rclone"), QStringLiteral("fuse.davfs2")};
    return network.contains(type);
}

// A mount point as the table writes it: blanks and backslashes in octal.
QString unescapeMountPoint(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The three digits must all be within the field; a backslash too near the end is copied as
        // it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            // Read in base 8: "\040" gives 32, a blank, so "/mnt/mon\040disque" becomes "/mnt/mon
            // disque". Digits that are not octal leave ok false, and the backslash is kept.
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(c);
                // Passes the three digits; the loop's own step then moves to the next character.
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    // Decoded once the bytes are all together, since an accented letter can take several of them.
    return QString::fromLocal8Bit(out);
}

// The newest copy in Database (its own copies and the automatic ones) that
// passes the check; empty when there is none.
QString lastGoodCopy(const QString &folder)
{
    QFileInfoList found;
    // Symbolic links and the example database are left out, so neither can be offered as the
    // user's last copy.
    for (const QString &dir : {copiesFolder(folder), automaticCopiesFolder(folder)})
        for (const QFileInfo &info : QDir(dir).entryInfoList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Time))
            if (!info.isSymLink() && info.fileName() != exampleFileName())
                found << info;
    // Each listing is in order by itself, but the two folders are joined one after the other and
    // need a common order.
    std::stable_sort(found.begin(), found.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    // The files are checked from the newest on, and the search stops at the first that passes.
    for (const QFileInfo &info : found)
        if (!store::checkDatabaseFile(info.absoluteFilePath()))
            return QDir::toNativeSeparators(info.absoluteFilePath());
    return {};
}

// runStartupChecks compares this text with the reason given by checkDatabaseFile, so the two must
// stay identical to the letter; with any difference, damage would pass without a message.
const QString kDamaged = QStringLiteral("le fichier n'est pas une base de données intacte");

} // namespace

QStringList removeWorkFiles(const QString &folder)
{
    QStringList removed;
    const QString inService = databasePath(folder);
    // Files matching these names are removed only when empty; one with content may be a copy worth
    // keeping.
    const QStringList emptyLeftovers{QStringLiteral("Basedu*.mdb"), QStringLiteral("Copiedu*.mdb"),
                                     QStringLiteral("Reprisedu*.mdb"), QStringLiteral("Avant passage*.mdb"),
                                     QStringLiteral("Mabase.bak"), QStringLiteral("Mabase.BAK"),
                                     // An empty journal holds nothing to put back.
                                     QStringLiteral("*.mdb-journal")};
    for (const QString &dir : {folder, copiesFolder(folder), automaticCopiesFolder(folder)}) {
        const QDir d(dir);
        // Hidden and system files are asked for as well, so that leftovers with such attributes
        // are seen.
        const QFileInfoList all = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &info : all) {
            if (info.isSymLink() || !info.isFile())
                continue;
            const QString name = info.fileName();
            const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
            // The database in service is skipped before any test, so no rule below can remove it,
            // even when it is empty.
            if (QDir::toNativeSeparators(path) == inService)
                continue;
            // The work suffixes are enough by themselves: such a file goes whatever its size.
            bool leftover = name.endsWith(QLatin1String(".en-cours")) || name.endsWith(QLatin1String(".en-cours-journal"));
            if (!leftover && info.size() == 0)
                leftover = QDir::match(emptyLeftovers, name);
            // A second name of the database in service, left by a compaction stopped at its end.
            if (!leftover && dir == folder && (name == QLatin1String("Mabase.bak") || name == QLatin1String("Mabase.BAK")))
                leftover = sameFile(path, inService);
            // removeFile returns a reason on failure, so the list holds just the files that are
            // really gone.
            if (leftover && !removeFile(path))
                removed << path;
        }
    }
    return removed;
}

bool hasHotJournal(const QString &folder)
{
    QFile journal(journalOf(databasePath(folder)));
    // A link is not followed, and a journal that is missing or cannot be opened counts as none.
    if (isSymLink(journal.fileName()) || !journal.open(QIODevice::ReadOnly))
        return false;
    // A journal that holds pages to put back starts with the engine's mark.
    static const QByteArray mark = QByteArray::fromHex("d9d505f920a163d7");
    // An empty or too short file yields fewer bytes and so compares unequal.
    return journal.read(mark.size()) == mark;
}

JournalKept keepJournalAside(const QString &folder, const QDateTime &now)
{
    JournalKept kept;
    const QString dir = copiesFolder(folder);
    QString name = freshCopyName(dir, QStringLiteral("Reprisedu"), now);
    while (nameTaken(QDir(dir).filePath(journalOf(name))))
        name = freshCopyName(dir, QStringLiteral("Reprisedu"), now.addSecs(1));
    // Filled in before the copying, so it may name a file that does not exist; look at `failure`
    // before using it.
    kept.copy = QDir::toNativeSeparators(QDir(dir).filePath(name));
    // The journal first: a database copy never stands without the journal it needs.
    kept.failure = copyBytes(journalOf(databasePath(folder)), journalOf(kept.copy));
    if (!kept.failure) {
        kept.failure = copyBytes(databasePath(folder), kept.copy);
        // If the database cannot be copied, the journal copied just before is taken away again, so
        // that it does not stay behind without its database.
        if (kept.failure)
            removeFile(journalOf(kept.copy));
    }
    return kept;
}

QString networkFileSystem(const QString &path, const QByteArray &mountTable)
{
    // Resolves symbolic links, so that a local link to a folder on a share is judged by the share.
    // The result is empty for a path that does not exist, hence the fallback.
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString bestPoint, bestType;
    for (const QByteArray &line : mountTable.split('\n')) {
        // Splitting at blanks is possible because those inside a mount point are still escaped
        // here. The fields used are the second, the mount point, and the third, the type.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        const QString point = unescapeMountPoint(fields[1]);
        // The slash added to the mount point prevents "/mnt/data" from claiming "/mnt/database".
        const bool inside = canonical == point || point == QLatin1String("/")
                            || canonical.startsWith(point.endsWith(QLatin1Char('/')) ? point : point + QLatin1Char('/'));
        // The longest mount point containing the path wins: for "/home/ecole/base", a share on
        // "/home/ecole" beats the local "/". With >=, the later of two lines for the same point
        // wins, as a later mount covers the earlier one.
        if (inside && point.size() >= bestPoint.size()) {
            bestPoint = point;
            bestType = QString::fromLatin1(fields[2]);
        }
    }
    // Empty stands for a local disk as well as for a type that is not known.
    return isNetworkType(bestType) ? bestType : QString();
}

QString networkFileSystem(const QString &path)
{
    // Linux provides this table; where it cannot be opened, the answer is the same as for a local
    // disk.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    // The table is a few kilobytes; a limit keeps a strange system from stalling the start.
    return networkFileSystem(path, mounts.read(4 << 20));
}

bool folderWritable(const QString &folder)
{
#ifdef Q_OS_UNIX
    // Creating or removing files in a folder takes both the right to write to it and the right to
    // pass through it.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
#else
    return QFileInfo(folder).isWritable();
#endif
}

bool runStartupChecks(Dialogs &dialogs, const Clock &clock, const QString &folder)
{
    const QString inService = databasePath(folder);
    // Found out once and used by the later steps: without write access there is no cleaning, no
    // copy of the journal, no offer to restore and no daily copy.
    const bool writable = folderWritable(folder);
    if (writable)
        removeWorkFiles(folder);

    if (!writable) {
        dialogs.inform(QStringLiteral("Dossier protégé en écriture"),
                       joinLines({QStringLiteral("Le dossier du programme est protégé en écriture:"),
                                  QStringLiteral("   ") + QDir::toNativeSeparators(folder), QString(),
                                  QStringLiteral("La base de données peut être consultée, mais aucune"),
                                  QStringLiteral("modification, aucune copie ni aucun document"),
                                  QStringLiteral("ne pourra y être enregistré."), QString(),
                                  QStringLiteral("Demandez les droits d'écriture sur ce dossier, ou copiez-le"),
                                  QStringLiteral("ailleurs et lancez TIVOLAN avec l'option --dossier.")}),
                       Icon::Exclamation);
    }

    // A folder on a share that holds no database yet raises no question.
    const QString share = networkFileSystem(folder);
    if (!share.isEmpty() && QFileInfo::exists(inService)) {
        const Answer a = dialogs.ask(
            QStringLiteral("Base de données sur un partage réseau"),
            joinLines({QStringLiteral("La base de données se trouve sur un partage réseau (") + share + QStringLiteral("):"),
                       QStringLiteral("   ") + inService, QString(),
                       QStringLiteral("Sur un partage réseau, deux ordinateurs peuvent écrire en même"),
                       QStringLiteral("temps dans la base sans se voir, et l'endommager."),
                       QStringLiteral("La base de données doit se trouver sur le disque de cet ordinateur;"),
                       QStringLiteral("le partage peut recevoir les copies de sauvegarde."), QString(),
                       QStringLiteral("Cliquez sur \"OUI\" si vous êtes sûr(e) qu'aucun autre ordinateur"),
                       QStringLiteral("n'utilise cette base, pour continuer, ou sur \"NON\" pour"),
                       QStringLiteral("fermer TIVOLAN...")}),
            Buttons::YesNo, Icon::Exclamation);
        // Any answer other than Yes ends the start, before the database has been opened here.
        if (a != Answer::Yes)
            return false;
    }

    if (writable && QFileInfo(inService).isFile() && !isSymLink(inService) && hasHotJournal(folder)) {
        // Has to happen before checkDatabaseFile or anything else reads the database, while the
        // file and its journal are still as the interruption left them.
        const JournalKept kept = keepJournalAside(folder, clock.now());
        QStringList lines{QStringLiteral("La dernière opération sur la base de données a été interrompue"),
                          QStringLiteral("(arrêt brutal du programme ou de l'ordinateur, coupure de courant...)."),
                          QStringLiteral("Elle va être annulée: la base revient à son état d'avant cette opération."),
                          QString()};
        // A failed copy does not stop the start; its cause takes the place of the two paths in the
        // message.
        if (!kept.failure)
            lines << QStringLiteral("Par précaution, la base et son journal, tels qu'ils ont été trouvés,")
                  << QStringLiteral("ont été copiés sous:") << QStringLiteral("   ") + kept.copy
                  << QStringLiteral("   ") + journalOf(kept.copy);
        else
            lines << QStringLiteral("La base et son journal n'ont pas pu être copiés à part:")
                  << QStringLiteral("Cause: ") + *kept.failure + QLatin1Char('.');
        lines << QString() << QStringLiteral("Ne remplacez jamais le fichier \"Mabase.mdb\" à la main tant qu'un")
              << QStringLiteral("fichier \"Mabase.mdb-journal\" se trouve à côté de lui: passez par")
              << QStringLiteral("le menu \"Base de données\", \"Récupérer une base de données existante\".");
        dialogs.inform(QStringLiteral("Opération interrompue"), joinLines(lines), Icon::Exclamation);
    }

    // A damaged database is told at once, with the last sound copy to put back.
    if (QFileInfo(inService).isFile() && !isSymLink(inService) && !hasHotJournal(folder)) {
        // Reached only without a hot journal. With one, the file alone may hold half an operation,
        // and would be judged on a state that SQLite is about to undo.
        const FileFailure check = store::checkDatabaseFile(inService);
        // Other reasons for failure, such as a file that cannot be read, bring no message here,
        // but they do prevent the daily copy below.
        if (check && *check == kDamaged) {
            const QString copy = lastGoodCopy(folder);
            QStringList lines{QStringLiteral("La base de données est endommagée: la vérification"),
                              QStringLiteral("de son contenu a échoué."), QStringLiteral("   ") + inService};
            if (copy.isEmpty() || !writable) {
                lines << QString() << QStringLiteral("Aucune copie en bon état n'a été trouvée dans \"Database\".");
                dialogs.inform(QStringLiteral("Base de données endommagée"), joinLines(lines), Icon::Critical);
            } else {
                lines << QString() << QStringLiteral("La dernière copie en bon état est:") << QStringLiteral("   ") + copy
                      << QStringLiteral("   ") + describeCopy(copyFacts(copy)) << QString()
                      << QStringLiteral("Cliquez sur \"OUI\" pour la remettre en service (la base endommagée")
                      << QStringLiteral("sera gardée dans \"Database\"), ou sur \"NON\" pour continuer");
                lines << QStringLiteral("avec la base endommagée...");
                if (dialogs.ask(QStringLiteral("Base de données endommagée"), joinLines(lines), Buttons::YesNo,
                                Icon::Critical)
                    == Answer::Yes) {
                    // The copy was found sound by lastGoodCopy just before. A failure here is
                    // reported and the start goes on.
                    const RestoreResult done = putCopyInService(folder, copy, clock.now(), true);
                    if (done.failure)
                        dialogs.inform(QStringLiteral("Base de données endommagée"),
                                       joinLines({QStringLiteral("La copie n'a pas pu être remise en service."),
                                                  QStringLiteral("Cause: ") + *done.failure + QLatin1Char('.')}),
                                       Icon::Critical);
                    else
                        dialogs.inform(QStringLiteral("Base de données endommagée"),
                                       joinLines({QStringLiteral("La copie a été remise en service."),
                                                  QStringLiteral("La base endommagée a été gardée sous"),
                                                  done.saved + QStringLiteral(" ...")}));
                }
            }
        } else if (!check && writable && QFileInfo(copiesFolder(folder)).isDir()) {
            // Made only of a database that has just passed the check, so that damage is not
            // carried into the copies, and only when the Database folder already exists.
            makeDailyCopy(folder, clock.now());
        }
    }
    // Also returned when a damaged database was left in service, by the user's choice or for want
    // of a copy.
    return true;
}

} // namespace tivolan::maintenance
