/*
 * Checks, counts and copies SQLite database files through the C interface. The helpers pass
 * SQLite's result codes upward as plain ints; the check and the copy turn them into French text
 * with engineReason, while the row count of one table gives an empty optional instead. A copy
 * counts the source, writes its pages to a work file, closes it, puts it through the same check
 * used for other files, compares the counts, flushes it, and then gives it the final name. That
 * order matters: the name `to` is not touched until the work file has passed.
 */
#include "database_copy.h"

#include "common/file_seam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace tivolan::store {

namespace {

QString engineReason(int code)
{
    // Extended codes keep the primary code in their low byte: 266, a read error, gives 10, which
    // is SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return fileErrorReason(ENOSPC);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("la base de données est en cours d'utilisation par un autre programme");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return fileErrorReason(EACCES);
    case SQLITE_CANTOPEN:
        return QStringLiteral("le fichier ne peut pas être ouvert");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return QStringLiteral("le fichier n'est pas une base de données intacte");
    case SQLITE_IOERR:
        return fileErrorReason(EIO);
    default:
        return QStringLiteral("erreur de la base de données n°%1").arg(code);
    }
}

// A connection closed with its owner.
struct Handle {
    // Null until opened, and null again once copyDatabaseFile has closed the connection itself;
    // closing null does nothing.
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

int open(const QString &path, int flags, Handle &h)
{
    const QByteArray name = QFile::encodeName(QDir::toNativeSeparators(path));
    const int rc = sqlite3_open_v2(name.constData(), &h.db, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    // A statement that meets a lock retries for up to two seconds before it gives SQLITE_BUSY.
    if (rc == SQLITE_OK)
        sqlite3_busy_timeout(h.db, 2000);
    return rc;
}

int execute(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

QString quotedName(const QString &name)
{
    // A table name cannot be bound as a value, so it is written as a quoted identifier with inner
    // quotes doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Counts the rows of every table; SQLite's result code.
int countTables(sqlite3 *db, TableCounts &counts)
{
    counts.clear();
    sqlite3_stmt *list = nullptr;
    // The underscore is a wildcard of LIKE, hence the escape: SQLite's own sqlite_ tables are left
    // out, but a table called sqlitedata would be counted. The fixed order lets two lists be
    // compared entry by entry.
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                                -1, &list, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    QStringList names;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    if (rc != SQLITE_DONE)
        return rc;
    for (const QString &name : names) {
        sqlite3_stmt *count = nullptr;
        const QByteArray sql = (QStringLiteral("SELECT count(*) FROM ") + quotedName(name)).toUtf8();
        rc = sqlite3_prepare_v2(db, sql.constData(), -1, &count, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        rc = sqlite3_step(count);
        if (rc == SQLITE_ROW)
            counts << qMakePair(name, qint64(sqlite3_column_int64(count, 0)));
        sqlite3_finalize(count);
        if (rc != SQLITE_ROW)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace

FileFailure checkDatabaseFile(const QString &path, TableCounts *counts)
{
    // Tested first so that a missing file or a directory gets its own reason.
    if (!QFileInfo(path).isFile())
        return fileErrorReason(ENOENT);
    Handle h;
    int rc = open(path, SQLITE_OPEN_READONLY, h);
    if (rc != SQLITE_OK)
        return engineReason(rc);
    sqlite3_stmt *check = nullptr;
    rc = sqlite3_prepare_v2(h.db, "PRAGMA quick_check", -1, &check, nullptr);
    // SQLite reads the file lazily, so one that is not a database usually opens well and fails
    // from here on.
    if (rc != SQLITE_OK)
        return engineReason(rc);
    rc = sqlite3_step(check);
    // A sound file gives the single row "ok"; otherwise the first row already describes a problem,
    // so one step is enough.
    const bool sound = rc == SQLITE_ROW
                       && QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return engineReason(rc);
    if (!sound)
        return engineReason(SQLITE_CORRUPT);
    TableCounts found;
    rc = countTables(h.db, found);
    if (rc != SQLITE_OK)
        return engineReason(rc);
    // Written last: on failure the caller's counts stay as they were.
    if (counts)
        *counts = found;
    return std::nullopt;
}

std::optional<qint64> countRowsOf(const QString &path, const QString &table)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    Handle h;
    if (open(path, SQLITE_OPEN_READONLY, h) != SQLITE_OK)
        return std::nullopt;
    sqlite3_stmt *count = nullptr;
    const QByteArray sql = (QStringLiteral("SELECT count(*) FROM ") + quotedName(table)).toUtf8();
    // An unknown table already fails here, and gives nothing rather than 0.
    if (sqlite3_prepare_v2(h.db, sql.constData(), -1, &count, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::optional<qint64> n;
    if (sqlite3_step(count) == SQLITE_ROW)
        n = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    return n;
}

FileFailure copyDatabaseFile(const QString &from, const QString &to, bool replace)
{
    if (!QFileInfo(from).isFile())
        return fileErrorReason(ENOENT);
    // isFile looks through a link to its target, so a link to a database gets this far and is
    // refused here.
    if (isSymLink(from))
        return fileErrorReason(ELOOP);
    if (!replace && nameTaken(to))
        return fileErrorReason(EEXIST);
    const QString work = workFileFor(to);
    removeFile(work); // left by an interrupted copy
    // For failures once the work file may exist; the returns before that have nothing to remove.
    const auto failed = [&](const QString &reason) -> FileFailure {
        removeFile(work);
        return reason;
    };

    TableCounts expected;
    {
        Handle source;
        int rc = open(from, SQLITE_OPEN_READONLY, source);
        if (rc != SQLITE_OK)
            return engineReason(rc);
        // One read transaction: the counts and the copy see the same rows.
        rc = execute(source.db, "BEGIN");
        // BEGIN alone takes no snapshot; the first read, made by this count, fixes what the
        // transaction sees.
        if (rc == SQLITE_OK)
            rc = countTables(source.db, expected);
        if (rc != SQLITE_OK)
            return engineReason(rc);

        seam::point("database copy: create work file");
        Handle target;
        rc = open(work, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, target);
        if (rc != SQLITE_OK)
            return failed(engineReason(rc));
        sqlite3_backup *backup = sqlite3_backup_init(target.db, "main", source.db, "main");
        if (!backup)
            return failed(engineReason(sqlite3_errcode(target.db)));
        rc = sqlite3_backup_step(backup, -1);
        // Called even when the step failed, because it releases the backup; the step's own code is
        // looked at afterwards.
        const int finish = sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            return failed(engineReason(rc));
        if (finish != SQLITE_OK)
            return failed(engineReason(finish));
        execute(source.db, "COMMIT");
        seam::point("database copy: pages written");
        // Unlike sqlite3_close_v2, this close reports a connection still in use, so a copy not
        // fully closed counts as a failure.
        if (sqlite3_close(target.db) != SQLITE_OK)
            return failed(engineReason(sqlite3_errcode(target.db)));
        target.db = nullptr;
    }

    TableCounts copied;
    if (FileFailure f = checkDatabaseFile(work, &copied))
        return failed(*f);
    // Compares names, order and counts: 12 rows in the source against 11 in the copy is a failure.
    if (copied != expected)
        return failed(QStringLiteral("la copie ne contient pas toutes les données de la base"));
    // Flushed before the renaming, so that a power cut cannot leave the final name on contents
    // that never reached the disk.
    if (FileFailure f = syncFile(work))
        return failed(*f);
    if (FileFailure f = replace ? replaceFile(work, to) : placeNewFile(work, to))
        return failed(*f);
    return std::nullopt;
}

} // namespace tivolan::store
