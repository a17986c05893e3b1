/*
 * Wraps SQLite's default file layer in one that forwards each call to it, passing a seam point
 * first on writes, truncations, syncs and deletions. installSqliteSeam() keeps the default layer
 * in `real` and registers the wrapper in its place. Each opened file is then a SeamFile followed
 * in memory by SQLite's own file object, to which the seam functions delegate. Deletions are also
 * logged until takeEngineDeletions() collects them.
 */
#include "sqlite_seam.h"

#include "common/file_seam.h"

#include <cstring>
#include <sqlite3.h>

namespace tivolan::testing {

namespace {

// Null until the layer is installed, so it also serves as the "already done" flag.
sqlite3_vfs *real = nullptr;
// Static because SQLite keeps the pointer it is given at registration.
sqlite3_vfs seamVfs;

struct SeamFile {
    // Must stay the first member: SQLite passes a sqlite3_file pointer, and the functions below
    // cast it to SeamFile.
    sqlite3_file base;
    sqlite3_file *inner; // SQLite's own file, allocated right after this struct
};

sqlite3_file *inner(sqlite3_file *f) { return reinterpret_cast<SeamFile *>(f)->inner; }

int seamClose(sqlite3_file *f)
{
    sqlite3_file *in = inner(f);
    return in->pMethods ? in->pMethods->xClose(in) : SQLITE_OK;
}
int seamRead(sqlite3_file *f, void *buf, int amount, sqlite3_int64 offset)
{
    return inner(f)->pMethods->xRead(inner(f), buf, amount, offset);
}
int seamWrite(sqlite3_file *f, const void *buf, int amount, sqlite3_int64 offset)
{
    seam::point("sqlite: write");
    // The seam point has already been passed when the budget is consulted. A refused write
    // forwards nothing, so none of its bytes reach the file.
    if (!seam::mayWrite(amount))
        return SQLITE_FULL;
    return inner(f)->pMethods->xWrite(inner(f), buf, amount, offset);
}
int seamTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    seam::point("sqlite: truncate");
    return inner(f)->pMethods->xTruncate(inner(f), size);
}
int seamSync(sqlite3_file *f, int flags)
{
    seam::point("sqlite: sync");
    return inner(f)->pMethods->xSync(inner(f), flags);
}
int seamFileSize(sqlite3_file *f, sqlite3_int64 *size) { return inner(f)->pMethods->xFileSize(inner(f), size); }
int seamLock(sqlite3_file *f, int level) { return inner(f)->pMethods->xLock(inner(f), level); }
int seamUnlock(sqlite3_file *f, int level) { return inner(f)->pMethods->xUnlock(inner(f), level); }
int seamCheckReservedLock(sqlite3_file *f, int *out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); }
int seamFileControl(sqlite3_file *f, int op, void *arg) { return inner(f)->pMethods->xFileControl(inner(f), op, arg); }
int seamSectorSize(sqlite3_file *f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int seamDeviceCharacteristics(sqlite3_file *f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }

// Version 1: no shared memory and no memory mapping, so that every page
// goes through xWrite (the program's databases use a rollback journal).
const sqlite3_io_methods seamMethods = {
    1,           seamClose,          seamRead,      seamWrite,         seamTruncate,
    seamSync,    seamFileSize,       seamLock,      seamUnlock,        seamCheckReservedLock,
    seamFileControl, seamSectorSize, seamDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int seamOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *sf = reinterpret_cast<SeamFile *>(f);
    sf->inner = reinterpret_cast<sqlite3_file *>(sf + 1);
    // Clears the inner file so that its pMethods is null, not leftover memory, if the real open
    // fails before setting it.
    std::memset(sf->inner, 0, size_t(real->szOsFile));
    const int rc = real->xOpen(real, name, sf->inner, flags, outFlags);
    // SQLite calls xClose only on a file whose pMethods is set, so a failed open leaves it null.
    f->pMethods = rc == SQLITE_OK ? &seamMethods : nullptr;
    return rc;
}

std::vector<EngineDeletion> deletions;

int seamDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    // Logged before the seam point and the real deletion, so the entry stays even if the deletion
    // then fails.
    deletions.push_back({name ? name : "", syncDir != 0});
    seam::point("sqlite: delete");
    return real->xDelete(real, name, syncDir);
}
int seamAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return real->xAccess(real, name, flags, out); }
int seamFullPathname(sqlite3_vfs *, const char *name, int n, char *out) { return real->xFullPathname(real, name, n, out); }
void *seamDlOpen(sqlite3_vfs *, const char *name) { return real->xDlOpen(real, name); }
void seamDlError(sqlite3_vfs *, int n, char *msg) { real->xDlError(real, n, msg); }
void (*seamDlSym(sqlite3_vfs *, void *h, const char *sym))(void) { return real->xDlSym(real, h, sym); }
void seamDlClose(sqlite3_vfs *, void *h) { real->xDlClose(real, h); }
int seamRandomness(sqlite3_vfs *, int n, char *out) { return real->xRandomness(real, n, out); }
int seamSleep(sqlite3_vfs *, int us) { return real->xSleep(real, us); }
int seamCurrentTime(sqlite3_vfs *, double *t) { return real->xCurrentTime(real, t); }
int seamGetLastError(sqlite3_vfs *, int n, char *out) { return real->xGetLastError ? real->xGetLastError(real, n, out) : 0; }
int seamCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *t) { return real->xCurrentTimeInt64(real, t); }

} // namespace

std::vector<EngineDeletion> takeEngineDeletions()
{
    std::vector<EngineDeletion> out;
    // The swap hands over the log and empties it in one step, so the next call reports only later
    // deletions.
    out.swap(deletions);
    return out;
}

void installSqliteSeam()
{
    if (real)
        return;
    sqlite3_initialize();
    // Must run before the registration below: afterwards the default would be this layer, and it
    // would forward to itself. Initializing first makes sure a default exists.
    real = sqlite3_vfs_find(nullptr);
    std::memset(&seamVfs, 0, sizeof seamVfs);
    // Version 2 is the one that adds xCurrentTimeInt64, set below.
    seamVfs.iVersion = 2;
    // SQLite allocates this many bytes per file: the wrapper plus room for the inner file that
    // seamOpen places right behind it.
    seamVfs.szOsFile = int(sizeof(SeamFile)) + real->szOsFile;
    seamVfs.mxPathname = real->mxPathname;
    seamVfs.zName = "tivolan-seam";
    seamVfs.xOpen = seamOpen;
    seamVfs.xDelete = seamDelete;
    seamVfs.xAccess = seamAccess;
    seamVfs.xFullPathname = seamFullPathname;
    seamVfs.xDlOpen = seamDlOpen;
    seamVfs.xDlError = seamDlError;
    seamVfs.xDlSym = seamDlSym;
    seamVfs.xDlClose = seamDlClose;
    seamVfs.xRandomness = seamRandomness;
    seamVfs.xSleep = seamSleep;
    seamVfs.xCurrentTime = seamCurrentTime;
    seamVfs.xGetLastError = seamGetLastError;
    seamVfs.xCurrentTimeInt64 = seamCurrentTimeInt64;
    // The 1 makes it the default, so connections opened from now on without naming a layer use it;
    // those already open keep theirs.
    sqlite3_vfs_register(&seamVfs, 1);
}

} // namespace tivolan::testing
