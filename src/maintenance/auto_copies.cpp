/*
 * Keeps dated copies of the database in a folder of their own and judges their age by their file
 * names. Daily copies and copies made before an operation go through the same helper, which makes
 * the folder when needed; the database can also be moved there by renaming. No index is kept, so
 * the day is parsed back out of each name when old copies are removed, which makeDailyCopy
 * triggers. Functions returning a FileFailure give nothing on success.
 */
#include "auto_copies.h"

#include "common/paths.h"
#include "database_files.h"
#include "safety_copies.h"
#include "store/database_copy.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace tivolan::maintenance {

namespace {

// automaticCopyDay spells this prefix out again in its pattern: change both together, or new
// copies are no longer recognised and so never removed.
const QString kPrefix = QStringLiteral("Copie automatique ");
const QString kKeptDaysFile = QStringLiteral("conservation.txt");

QString dayName(const QDate &day) { return kPrefix + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".mdb"); }

// Makes the folder of the automatic copies when it is missing.
FileFailure ensureFolder(const QString &folder)
{
    const QString dir = automaticCopiesFolder(folder);
    // A link does not count as the folder, even when it leads to one. Anything else found under
    // this name is reported as an error, not replaced.
    if (QFileInfo(dir).isDir() && !isSymLink(dir))
        return std::nullopt;
    if (nameTaken(dir))
        return fileErrorReason(EEXIST);
    if (!QDir().mkpath(dir))
        return fileErrorReason(EACCES);
    return std::nullopt;
}

FileFailure copyInto(const QString &folder, const QString &name)
{
    if (FileFailure f = ensureFolder(folder))
        return f;
    return store::copyDatabaseFile(databasePath(folder), QDir(automaticCopiesFolder(folder)).filePath(name), false);
}

} // namespace

QString automaticCopiesFolder(const QString &folder)
{
    return QDir::toNativeSeparators(QDir(copiesFolder(folder)).filePath(QStringLiteral("Copies automatiques")));
}

int keptDays(const QString &folder)
{
    QFile f(QDir(automaticCopiesFolder(folder)).filePath(kKeptDaysFile));
    if (isSymLink(f.fileName()) || !f.open(QIODevice::ReadOnly))
        return kDefaultKeptDays;
    bool ok = false;
    // Trimming drops the line end that setKeptDays writes: "45" and a line end give 45. "0",
    // "3651" or a word give the default.
    const int days = QString::fromLatin1(f.read(32)).trimmed().toInt(&ok);
    return ok && days >= 1 && days <= 3650 ? days : kDefaultKeptDays;
}

FileFailure setKeptDays(const QString &folder, int days)
{
    if (FileFailure f = ensureFolder(folder))
        return f;
    return writeFileSafely(QDir(automaticCopiesFolder(folder)).filePath(kKeptDaysFile), QByteArray::number(days) + '\n');
}

QDate automaticCopyDay(const QString &fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^Copie automatique (\\d{4}-\\d{2}-\\d{2})( \\d{2}h\\d{2}m\\d{2})?( \\(\\d+\\))?\\.mdb$"));
    // Accepts the names made by dayName and timedName, with or without " (2)". The pattern checks
    // digits only: 2026-13-45 matches, but fromString then gives an invalid date, which rotation
    // skips.
    const auto m = pattern.match(fileName);
    return m.hasMatch() ? QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")) : QDate();
}

std::optional<QString> makeDailyCopy(const QString &folder, const QDateTime &now, FileFailure *failure)
{
    const QDir dir(automaticCopiesFolder(folder));
    const QString name = dayName(now.date());
    // Only the plain day name counts; a timed copy made earlier the same day does not stand in for
    // the daily one. Old copies are still removed on this path, so a shorter keeping time takes
    // effect without waiting for tomorrow.
    if (QFileInfo(dir.filePath(name)).isFile()) {
        rotateAutomaticCopies(folder, now.date(), keptDays(folder));
        return std::nullopt;
    }
    // On failure nothing is removed: older copies are not given up while no new one could be made.
    if (FileFailure f = copyInto(folder, name)) {
        if (failure)
            *failure = f;
        return std::nullopt;
    }
    rotateAutomaticCopies(folder, now.date(), keptDays(folder));
    return QDir::toNativeSeparators(dir.filePath(name));
}

namespace {

// "Copie automatique 2026-12-15 10h00m00.mdb", or " (2)"... when taken.
QString timedName(const QString &folder, const QDateTime &now)
{
    const QDir dir(automaticCopiesFolder(folder));
    const QString stem = kPrefix + now.toString(QStringLiteral("yyyy-MM-dd HH'h'mm'm'ss"));
    QString name = stem + QStringLiteral(".mdb");
    // The journal's name must be free too: moveIntoAutomaticCopies may put one there, and a
    // journal left by another file could be played back into this copy. With the plain name and "
    // (2)" taken, the result ends in " (3).mdb".
    for (int n = 2; nameTaken(dir.filePath(name)) || nameTaken(dir.filePath(name + QStringLiteral("-journal"))); ++n)
        name = stem + QStringLiteral(" (%1).mdb").arg(n);
    return name;
}

} // namespace

FileFailure makeCopyBeforeOperation(const QString &folder, const QDateTime &now)
{
    if (!QFileInfo::exists(databasePath(folder)))
        return std::nullopt; // nothing to keep
    return copyInto(folder, timedName(folder, now));
}

FileFailure moveIntoAutomaticCopies(const QString &folder, const QDateTime &now)
{
    const QString inService = databasePath(folder);
    if (!nameTaken(inService))
        return std::nullopt;
    if (FileFailure f = ensureFolder(folder))
        return f;
    // Worked out once, so that database and journal land under matching names; SQLite finds a
    // journal only by its database's name.
    const QString target = QDir(automaticCopiesFolder(folder)).filePath(timedName(folder, now));
    // Its journal goes with it: left beside a new database of the same name,
    // it would be played back into that one.
    const QString journal = inService + QStringLiteral("-journal");
    if (nameTaken(journal) && !QFile::rename(journal, target + QStringLiteral("-journal")))
        return fileErrorReason(EACCES);
    if (!QFile::rename(inService, target))
        return fileErrorReason(EACCES);
    return std::nullopt;
}

QStringList rotateAutomaticCopies(const QString &folder, const QDate &today, int days)
{
    const QDir dir(automaticCopiesFolder(folder));
    struct Copy {
        QString path;
        QDate day;
        QString name;
    };
    QList<Copy> copies;
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.mdb")}, QDir::Files)) {
        const QDate day = automaticCopyDay(info.fileName());
        // Other .mdb files placed in this folder, and links, never enter the list and so are never
        // removed.
        if (day.isValid() && !info.isSymLink())
            copies.append({info.absoluteFilePath(), day, info.fileName()});
    }
    // Newest first: by day, then by the time in the name.
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        // The time is zero-padded, so comparing names as text puts 10h00m00 ahead of 09h30m00.
        return a.day != b.day ? a.day > b.day : a.name > b.name;
    });
    QString keep;
    // checkDatabaseFile returns a failure or nothing, so the negation means sound. The search
    // stops at the first sound copy; if none passes, keep stays empty and age alone decides.
    for (const Copy &c : copies)
        if (!store::checkDatabaseFile(c.path)) {
            keep = c.path;
            break;
        }
    // With today 2027-01-15 and 30 days the limit is 2026-12-16: that day's copy stays, the one of
    // 2026-12-15 goes.
    const QDate limit = today.addDays(-days);
    QStringList removed;
    // removeFile stands last because it acts: it runs only once age and keep have allowed it. A
    // copy that cannot be removed is left out of the result, its journal untouched, and comes up
    // again at the next rotation.
    for (const Copy &c : copies)
        if (c.day < limit && c.path != keep && !removeFile(c.path)) {
            removed << QDir::toNativeSeparators(c.path);
            if (nameTaken(c.path + QStringLiteral("-journal")))
                removeFile(c.path + QStringLiteral("-journal"));
        }
    return removed;
}

QList<ListedCopy> listCopies(const QString &folder)
{
    QList<ListedCopy> out;
    // Each folder is read without its subfolders, so the automatic copies need their own call and
    // are not listed twice.
    const auto collect = [&](const QString &dir, const QString &prefix) {
        for (const QFileInfo &info : QDir(dir).entryInfoList({QStringLiteral("*.mdb")}, QDir::Files)) {
            if (info.isSymLink() || info.fileName() == exampleFileName())
                continue;
            const CopyFacts facts = copyFacts(info.absoluteFilePath());
            if (!facts.pupils)
                continue;
            out.append({prefix + info.fileName(), QDir::toNativeSeparators(info.absoluteFilePath()), facts.written, facts.pupils});
        }
    };
    collect(copiesFolder(folder), QString());
    collect(automaticCopiesFolder(folder), QStringLiteral("Copies automatiques/"));
    // Stable, so copies with the same time keep the order of the two calls above.
    std::stable_sort(out.begin(), out.end(), [](const ListedCopy &a, const ListedCopy &b) { return a.written > b.written; });
    return out;
}

} // namespace tivolan::maintenance
