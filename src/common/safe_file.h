#pragma once
// Files written so that they are whole or not there at all.
//
// A file is prepared under a work name in the folder of its target, every
// byte checked on its way out, flushed to the disk, and only then renamed
// over the target in one step. A symbolic link standing at the target's name
// is replaced by the new file, never written through. Each operation passes
// a seam point (file_seam.h) so that tests can stop or starve it.

#include <QByteArray>
#include <QString>
#include <optional>

namespace tivolan {

// Empty when the operation was done; otherwise why not, in French, for a
// message ("le disque est plein").
using FileFailure = std::optional<QString>;

// French reason for a system error number.
QString fileErrorReason(int error);

// The work name under which a file is prepared before it replaces `target`.
QString workFileFor(const QString &target);

// Writes `bytes` as the file `target` (see above).
FileFailure writeFileSafely(const QString &target, const QByteArray &bytes);

// Writes `bytes` into the existing regular file `path` itself (never through
// a link), every write checked, cut to their size and flushed. Only for a
// folder that refuses the work file of writeFileSafely while letting its own
// files be written: a failure midway leaves the file partly written.
FileFailure overwriteFileInPlace(const QString &path, const QByteArray &bytes);

// Flushes a complete file to the disk.
FileFailure syncFile(const QString &path);

// Puts the file `from` in the place of `to` in one step (a file or a link at
// `to` is replaced) and makes the change durable.
FileFailure replaceFile(const QString &from, const QString &to);

// Puts the file `from` at the name `to` only when nothing has that name: a
// file, a folder or a link already there is never replaced (EEXIST, and
// `from` stays). The change is made durable.
FileFailure placeNewFile(const QString &from, const QString &to);

// Gives the file `existing` a second name `copy` (a hard link, or a byte
// copy flushed to disk where the file system has none). `copy` must not exist.
FileFailure keepSafetyCopy(const QString &existing, const QString &copy);

// Removes a file (a link itself, never its target) and makes it durable.
FileFailure removeFile(const QString &path);

// True when `path` names a symbolic link (whether or not its target exists).
bool isSymLink(const QString &path);

// True when something (a file, a folder or a link, even a dangling one) has that name.
bool nameTaken(const QString &path);

} // namespace tivolan
