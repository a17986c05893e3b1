#pragma once
// What the program looks at in its folder when it starts, before anything
// opens the database: work files left by an interrupted operation, a journal
// left beside the database, a folder it cannot write to, a database that is
// a link, that is damaged, or that lies on a network share. The decisions
// are here; the questions go through the dialogs port.

#include "common/clock.h"
#include "common/dialogs.h"
#include "common/safe_file.h"

#include <QString>
#include <QStringList>

namespace tivolan::maintenance {

// Removes the work files the program's operations leave when they are
// stopped halfway: "*.en-cours" and "*.en-cours-journal", and empty copies
// ("Basedu*.mdb", "Copiedu*.mdb", "Mabase.bak"...) and empty journals in the program folder, in
// Database and in its folder of automatic copies. Mabase.mdb is never
// touched, nor any link, nor a file with something in it, except a second
// name Mabase.bak / Mabase.BAK of Mabase.mdb itself. Returns the paths removed.
QStringList removeWorkFiles(const QString &folder);

// True when Mabase.mdb has a journal beside it that the engine would play
// back at the next opening (an interrupted write, or a journal left beside
// a database put back by hand).
bool hasHotJournal(const QString &folder);

// Copies Mabase.mdb and its journal, byte for byte, into Database under a
// new name ("Reprisedu15-12-26.mdb" and "Reprisedu15-12-26.mdb-journal"),
// before anything opens them. Returns the path of the copied database, or
// the failure.
struct JournalKept {
    FileFailure failure;
    QString copy;
};
JournalKept keepJournalAside(const QString &folder, const QDateTime &now);

// The file system type of the network share holding `path` ("cifs",
// "nfs4", "fuse.gvfsd-fuse"...), read from a mount table in the format of
// /proc/self/mounts; empty when it is on a local disk.
QString networkFileSystem(const QString &path, const QByteArray &mountTable);

// The same, from this computer's mount table.
QString networkFileSystem(const QString &path);

// True when the program can create files in the folder.
bool folderWritable(const QString &folder);

// The start-up checks, in order, each telling the user what it found. False
// when the program must not go on (the user refused to work on a database
// on a network share).
bool runStartupChecks(Dialogs &dialogs, const Clock &clock, const QString &folder);

} // namespace tivolan::maintenance
