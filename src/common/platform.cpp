/*
 * Wraps the file and clock operations that differ between Windows and POSIX systems. Those that
 * can fail return 0 or an errno value, which on Windows comes from fromWindows, so callers need
 * one kind of error handling. replaceFile flushes the folder entry on POSIX but not the contents
 * of the new file: call syncFile on that file first if its data must survive a power cut.
 */
#include "platform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;
#endif

namespace tivolan::platform {

namespace {

#ifndef _WIN32
// The folder to sync after a rename: "a.mdb" gives ".", "/a.mdb" gives "/", and "/x/a.mdb" gives
// "/x".
std::string folderOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return path.substr(0, 1);
    return path.substr(0, slash);
}
#else
std::wstring wide(const std::string &utf8)
{
    if (utf8.empty())
        return {};
    // The first call only measures. With an explicit length no terminating null is counted, and a
    // length of zero would be an error, hence the early return.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

// The errno value nearest to a Windows error.
int fromWindows(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    default:
        return EIO;
    }
}
#endif

} // namespace

int syncFile(const std::string &path)
{
#ifdef _WIN32
    // FlushFileBuffers needs a handle with write access, although nothing is written here.
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fromWindows(GetLastError());
    const bool ok = FlushFileBuffers(h) != 0;
    // Read before CloseHandle, which may change the last error.
    const DWORD error = GetLastError();
    CloseHandle(h);
    return ok ? 0 : fromWindows(error);
#else
    // O_NOFOLLOW makes the open fail if the path itself is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // errno is saved at once, because close may overwrite it.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
#endif
}

int syncFolder(const std::string &folder)
{
#ifdef _WIN32
    // NTFS records renames in its journal; MoveFileExW's write-through waits for it.
    (void)folder;
    return 0;
#else
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (error == EINVAL) // some file systems cannot sync a folder
        error = 0;
    ::close(fd);
    return error;
#endif
}

int replaceFile(const std::string &from, const std::string &to)
{
#ifdef _WIN32
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fromWindows(GetLastError());
    return 0;
#else
    if (::rename(from.c_str(), to.c_str()) != 0)
        return errno;
    // The rename has already taken effect here, so an error from this step does not mean that the
    // old file is still in place.
    return syncFolder(folderOf(to));
#endif
}

// The mask holds for the whole process and for files created afterwards: a requested mode of 0666
// becomes 0600.
void makeNewFilesPrivate()
{
#ifndef _WIN32
    ::umask(077);
#endif
}

int makePrivate(const std::string &path, bool *changed)
{
    if (changed)
        *changed = false;
#ifdef _WIN32
    // A user's profile is closed to the other accounts by its access lists.
    (void)path;
    return 0;
#else
    struct stat st {};
    // lstat looks at a link itself, so that the test below can leave links alone; chmod would
    // change their target.
    if (::lstat(path.c_str(), &st) != 0)
        return errno;
    if (S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0)
        return 0;
    // Keeps the owner's bits and clears the rest: 0644 becomes 0600, 0755 becomes 0700.
    if (::chmod(path.c_str(), st.st_mode & 0700) != 0)
        return errno;
    if (changed)
        *changed = true;
    return 0;
#endif
}

int setLocalDateTime(const LocalDateTime &m, const std::string &program, int timeoutMs)
{
#ifdef _WIN32
    (void)program;
    (void)timeoutMs;
    SYSTEMTIME st{};
    st.wYear = WORD(m.year);
    st.wMonth = WORD(m.month);
    st.wDay = WORD(m.day);
    st.wHour = WORD(m.hour);
    st.wMinute = WORD(m.minute);
    st.wSecond = WORD(m.second);
    if (!SetLocalTime(&st))
        return fromWindows(GetLastError());
    return 0;
#else
    char when[64];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute,
                  m.second);
    std::string name = program;
    std::string verb = "set-time";
    std::string moment = when;
    // argv takes non-const pointers, so the strings are local copies that must outlive the spawn
    // call.
    char *argv[] = {name.data(), verb.data(), moment.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output and error streams are discarded; only its exit status is used.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, name.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and need not set errno.
    if (spawned != 0)
        return spawned;

    // A graphical password request may come up: the user has time to answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs, so the loop can watch the deadline, pausing 10
        // ms between looks.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return errno;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // The killed child is still waited for, or it would remain as a zombie; the loop
            // repeats the wait when a signal interrupts it.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return ETIMEDOUT;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Success is a normal exit with status 0. Death by a signal, or a status other than 0 and 127,
    // is reported as EPERM.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return 0;
    // posix_spawnp reports a missing program as exit status 127 of the child.
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? ENOENT : EPERM;
#endif
}

} // namespace tivolan::platform
