#pragma once
// Commands that replace, copy or rebuild the database file as a whole: the
// example database, backup copies and their restoring, the compaction with
// alphabetical renumbering and the anonymisation.
//
// The caller makes sure that no connection of the program holds Mabase.mdb
// while one of these runs; each command opens and closes its own connections
// before it renames, copies or deletes a file.

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/safe_file.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace tivolan::maintenance {

struct FileOutcome {
    std::optional<QString> nombase; // new text of the dashboard's database label
    bool reload = false;            // the dashboard must run ReloadDashboard
};

// Menu basedepart: puts Database/Defbase.mdb in service, keeping the former
// database as Database/Mabase.mdb (a Database/Mabase.mdb already there is
// first kept as "Mabase du JJ-MM-AA.mdb", never written over).
FileOutcome installExampleDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder);

// Menu sauvegarder: copies Mabase.mdb into Database under a name the user types.
FileOutcome backupDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder);

// Menu recuperer: puts a copy from Database in service, keeping the former
// database in Database under the "Basedu" name of the day.
FileOutcome restoreDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder);

// Menu compact: rebuilds Mabase.mdb, every table renumbered from 1, the
// pupils in alphabetical order.
FileOutcome compactDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder);

// Menu anonyme: the same rebuilding, with fictitious family data written
// into every pupil row.
FileOutcome anonymiseDatabase(Dialogs &dialogs, const Clock &clock, const QString &folder);

// The folder of the copies: Database in the program folder.
QString copiesFolder(const QString &folder);

// Puts the database file `copy` in service as Mabase.mdb. The database in
// service is first saved in Database under a name no file has (see
// freshCopyName), so that no earlier copy, and never `copy` itself, is
// replaced; `saved` tells that name (empty when there was no database in
// service). On failure nothing was changed and `savingFailed` tells which
// step failed.
struct RestoreResult {
    FileFailure failure;
    bool savingFailed = false;
    QString saved;
};
// With `keepAsIs` the database in service is kept byte for byte (a second
// name, not a checked copy): for a damaged database that no copy would pass.
RestoreResult putCopyInService(const QString &folder, const QString &copy, const QDateTime &now, bool keepAsIs = false);

// prefix + dd-MM-yy + ".mdb": "Copiedu15-12-26.mdb" on 15 December 2026.
QString dateStampedName(const QString &prefix, const QDate &today);

// Mail domain written into the pupils' e-mail by the anonymisation; a
// domain reserved for examples, so that no real mailbox can be reached.
inline const QString kFictitiousMailDomain = QStringLiteral("example.org");

} // namespace tivolan::maintenance
