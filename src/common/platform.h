#pragma once
// The few calls into the operating system that differ between Linux and
// Windows: durable files, private files, setting the clock. Plain C++ with
// no Qt, so that the Windows branch can be compiled anywhere a cross
// compiler is (see scripts/commun.sh).
//
// Paths are UTF-8. Every function returns 0 when it succeeded, otherwise an
// errno value (ENOSPC, EACCES, ENOENT, EIO...), Windows errors mapped to the
// nearest one, so that one table turns them into French words.

#include <string>

namespace tivolan::platform {

// Flushes a complete file's bytes to the disk.
int syncFile(const std::string &path);

// Makes a rename, creation or removal in `folder` durable (nothing to do
// where the file system records it by itself).
int syncFolder(const std::string &folder);

// Puts the file `from` in the place of `to` in one step, replacing a file
// already there, and makes the change durable.
int replaceFile(const std::string &from, const std::string &to);

// From now on, files and folders this process creates are readable by its
// user only (0600 / 0700). On Windows the user's own folders already are.
void makeNewFilesPrivate();

// Takes away from `path` every right of the group and of the others (a
// symbolic link is left alone). `changed` tells whether anything was taken.
int makePrivate(const std::string &path, bool *changed = nullptr);

// A local date and time to give the computer's clock.
struct LocalDateTime {
    int year, month, day, hour, minute, second;
};

// Sets the computer's local date and time. On Linux this runs `program`
// (timedatectl, or a stand-in in tests) as `program set-time "YYYY-MM-DD
// HH:MM:SS"`, without a shell, and waits at most `timeoutMs`; 0 when it
// ended with status 0.
int setLocalDateTime(const LocalDateTime &moment, const std::string &program = "timedatectl",
                     int timeoutMs = 60000);

} // namespace tivolan::platform
