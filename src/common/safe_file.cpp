/*
 * Carries out the file operations that must leave either the old file or the whole new one. On
 * Unix a write goes to a work file, is flushed, and then passes through replaceFile; elsewhere
 * QSaveFile plays that part. Each operation returns nothing when done, or the French reason of its
 * first failure. Operations that change a name on Unix end by flushing the folder, since a flushed
 * file whose name is not recorded could still vanish in a power cut.
 */
#include "safe_file.h"

#include "file_seam.h"
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace tivolan {

namespace {

// The path in the encoding Qt uses for file names, for system calls and std::filesystem;
// platformPath gives UTF-8 instead, which platform.h requires.
QByteArray local(const QString &path) { return QFile::encodeName(QDir::toNativeSeparators(path)); }

std::string platformPath(const QString &path) { return QDir::toNativeSeparators(path).toUtf8().toStdString(); }

#ifdef Q_OS_UNIX
// Makes a rename or a removal in the folder of `path` durable.
FileFailure syncFolderOf(const QString &path)
{
    // absolutePath() is the folder holding `path`, and that folder is where the changed name is
    // recorded.
    if (const int error = platform::syncFolder(platformPath(QFileInfo(path).absolutePath())))
        return fileErrorReason(error);
    return std::nullopt;
}

// write() may take fewer bytes than it is offered, so the loop moves on by what was taken until
// nothing is left. Empty content succeeds without any write.
FileFailure writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        // Pieces of at most 1,048,576 bytes: 2,500,000 bytes go out as two full pieces and one of
        // 402,848 when each is taken whole.
        const qint64 chunk = std::min<qint64>(size, 1 << 20);
        if (!seam::mayWrite(chunk))
            return fileErrorReason(ENOSPC);
        const ssize_t n = ::write(fd, data, size_t(chunk));
        if (n < 0) {
            // A signal came before any byte was written: the same piece is tried again.
            if (errno == EINTR)
                continue;
            return fileErrorReason(errno);
        }
        // No progress and no error would loop for ever, so it counts as a full disk.
        if (n == 0)
            return fileErrorReason(ENOSPC);
        data += n;
        size -= n;
    }
    return std::nullopt;
}
#endif

} // namespace

QString fileErrorReason(int error)
{
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return QStringLiteral("le disque est plein (espace insuffisant)");
    case EACCES:
    case EPERM:
        return QStringLiteral("l'accès est refusé (droits insuffisants sur le fichier ou le dossier)");
    case EROFS:
        return QStringLiteral("le disque est protégé en écriture");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("le fichier ou le dossier est introuvable");
    case EEXIST:
        return QStringLiteral("un fichier de ce nom existe déjà");
#ifdef ELOOP
    // On Linux, opening a link with O_NOFOLLOW gives this error.
    case ELOOP:
        return QStringLiteral("le nom désigne un lien symbolique");
#endif
    case EIO:
        return QStringLiteral("erreur de lecture ou d'écriture sur le disque");
    case EBUSY:
        return QStringLiteral("le fichier est en cours d'utilisation");
    default:
        return QStringLiteral("erreur du système n°%1").arg(error);
    }
}

// The suffix goes after the full path, so the work file lies in the target's folder and on its
// file system, which a one-step rename needs.
QString workFileFor(const QString &target) { return target + QStringLiteral(".en-cours"); }

bool isSymLink(const QString &path)
{
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::path(local(path).toStdString()), ec);
}

bool nameTaken(const QString &path)
{
    std::error_code ec;
    // symlink_status() looks at the link itself, so a dangling link counts as taken. An error
    // answers false.
    const auto s = std::filesystem::symlink_status(std::filesystem::path(local(path).toStdString()), ec);
    return !ec && s.type() != std::filesystem::file_type::not_found;
}

FileFailure writeFileSafely(const QString &target, const QByteArray &bytes)
{
    const QString work = workFileFor(target);
#ifdef Q_OS_UNIX
    const QByteArray w = local(work);
    ::unlink(w.constData()); // a work file left by an interrupted run
    seam::point("write: create work file");
    // O_EXCL insists on a file created by this very call, even if something took the name since
    // the removal. Mode 0600 goes with the file when it is renamed to the target.
    const int fd = ::open(w.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fileErrorReason(errno);
    FileFailure failure = writeAll(fd, bytes.constData(), bytes.size());
    seam::point("write: bytes written");
    // The bytes must reach the disk before the rename: the other way round, a power cut could
    // leave the target's name on an incomplete file.
    if (!failure && ::fsync(fd) != 0)
        failure = fileErrorReason(errno);
    // The descriptor is closed even after a failure, but its own error counts only when there was
    // none before, so the first reason is the one told.
    if (::close(fd) != 0 && !failure)
        failure = fileErrorReason(errno);
    seam::point("write: work file flushed");
    if (!failure)
        failure = replaceFile(work, target);
    if (failure)
        ::unlink(w.constData());
    return failure;
#else
    QFile::remove(work);
    QSaveFile out(target);
    // Without this, QSaveFile could write straight into the target where it cannot create its
    // temporary file.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return fileErrorReason(EACCES);
    if (!seam::mayWrite(bytes.size()) || out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return fileErrorReason(ENOSPC);
    }
    if (!out.commit())
        return fileErrorReason(EIO);
    return std::nullopt;
#endif
}

FileFailure overwriteFileInPlace(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    // Neither O_CREAT nor O_TRUNC: a missing file is an error, and the old bytes are not cut away
    // before the new ones are written.
    const int fd = ::open(local(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fileErrorReason(errno);
    struct stat st {};
    FileFailure failure;
    // The type is read from the open descriptor rather than the name, so the file checked is the
    // file written.
    if (::fstat(fd, &st) != 0)
        failure = fileErrorReason(errno);
    else if (!S_ISREG(st.st_mode))
        failure = fileErrorReason(EACCES);
    if (!failure)
        failure = writeAll(fd, bytes.constData(), bytes.size());
    // The cut comes after the write: 100 bytes written over a file of 250 leave 150 old ones at
    // its end until then.
    if (!failure && (::ftruncate(fd, bytes.size()) != 0 || ::fsync(fd) != 0))
        failure = fileErrorReason(errno);
    if (::close(fd) != 0 && !failure)
        failure = fileErrorReason(errno);
    return failure;
#else
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fileErrorReason(EACCES);
    if (!seam::mayWrite(bytes.size()) || out.write(bytes) != bytes.size() || !out.flush())
        return fileErrorReason(ENOSPC);
    return std::nullopt;
#endif
}

FileFailure syncFile(const QString &path)
{
    if (const int error = platform::syncFile(platformPath(path)))
        return fileErrorReason(error);
    return std::nullopt;
}

FileFailure replaceFile(const QString &from, const QString &to)
{
    seam::point("replace: before rename");
    if (const int error = platform::replaceFile(platformPath(from), platformPath(to)))
        return fileErrorReason(error);
    seam::point("replace: renamed");
    return std::nullopt;
}

FileFailure placeNewFile(const QString &from, const QString &to)
{
    seam::point("place: before");
#ifdef Q_OS_UNIX
    const QByteArray f = local(from), t = local(to);
    int rc = -1;
    // Stands for "no such call" when the block below is not compiled, so that the link() way is
    // taken. An existing target gives EEXIST, which skips that way and is reported at once.
    int error = ENOSYS;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    rc = ::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE);
    error = errno;
#endif
    if (rc != 0 && (error == ENOSYS || error == EINVAL)) {
        // No rename that refuses an existing target here: a second name,
        // which link() refuses to give over an existing one, then the work
        // name removed.
        rc = ::link(f.constData(), t.constData());
        error = errno;
        if (rc == 0) {
            ::unlink(f.constData());
        } else if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EXDEV) {
            // No hard links either (FAT keys): checked, then renamed.
            if (nameTaken(to))
                return fileErrorReason(EEXIST);
            rc = ::rename(f.constData(), t.constData());
            error = errno;
        }
    }
    if (rc != 0)
        return fileErrorReason(error);
    seam::point("place: renamed");
    return syncFolderOf(to);
#else
    if (nameTaken(to))
        return fileErrorReason(EEXIST);
    if (!QFile::rename(from, to))
        return fileErrorReason(EACCES);
    return std::nullopt;
#endif
}

FileFailure keepSafetyCopy(const QString &existing, const QString &copy)
{
    if (nameTaken(copy))
        return fileErrorReason(EEXIST);
    seam::point("safety copy: before");
    std::error_code ec;
    // Both names share one content. The copy keeps the old bytes when `existing` is later replaced
    // by a rename, but would change with it under overwriteFileInPlace.
    std::filesystem::create_hard_link(std::filesystem::path(local(existing).toStdString()),
                                      std::filesystem::path(local(copy).toStdString()), ec);
    if (ec) {
        // No hard links here: a complete byte copy instead.
        QFile in(existing);
        if (!in.open(QIODevice::ReadOnly))
            return fileErrorReason(EACCES);
        const QByteArray bytes = in.readAll();
        // readAll() returns whatever it managed to read, so only this test keeps a half-read file
        // from passing for a complete copy.
        if (in.error() != QFile::NoError)
            return fileErrorReason(EIO);
        if (FileFailure f = writeFileSafely(copy, bytes))
            return f;
    }
    seam::point("safety copy: made");
#ifdef Q_OS_UNIX
    return syncFolderOf(copy);
#else
    return std::nullopt;
#endif
}

FileFailure removeFile(const QString &path)
{
    seam::point("remove: before");
    std::error_code ec;
    // A name that does not exist is no error here, so removing a file already gone succeeds.
    std::filesystem::remove(std::filesystem::path(local(path).toStdString()), ec);
    if (ec)
        return fileErrorReason(ec.value());
    seam::point("remove: removed");
#ifdef Q_OS_UNIX
    return syncFolderOf(path);
#else
    return std::nullopt;
#endif
}

} // namespace tivolan
