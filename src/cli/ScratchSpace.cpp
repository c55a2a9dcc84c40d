/*
 * Gives the process a private temporary folder, named after its pid, under the system temp path,
 * and points TMPDIR at it. The folder is removed when the ScratchSpace is destroyed, or on SIGINT,
 * SIGTERM, SIGHUP or SIGQUIT. The constructor first removes such folders left by processes that
 * are no longer running. The path is also kept in the fixed buffer scratchPath, so the signal
 * handler can remove the folder with plain system calls.
 */
#include "cli/ScratchSpace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvam::cli {

namespace {

constexpr char prefix[] = "kvam-cli.";

// The folder's path for the signal handler, fixed once it is made.
char scratchPath[4096] = {};

// kill with signal 0 only probes. Any result other than "no such process", including a refused
// permission, counts as running, so a live process of another user keeps its folder.
bool isRunning(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH); }

// Removes what the folder fd holds, depth first, with system calls only:
// a signal handler may call it. Passes go on while they remove something.
void clearFolder(int fd, int depth)
{
    // Recursion stops below 32 levels, and anything deeper stays in place.
    if (depth > 32)
        return;
    // Entry mirrors the record that getdents64 fills; name runs past its declared single byte up
    // to reclen.
    struct Entry {
        ino64_t ino;
        off64_t off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
    };
    alignas(8) char buffer[4096];
    for (int pass = 0; pass < 8; ++pass) {
        bool removed = false;
        // Each pass re-reads the folder from the start. Passes continue while one removes
        // something, and at most eight run.
        lseek(fd, 0, SEEK_SET);
        long n;
        while ((n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
            for (long offset = 0; offset < n;) {
                const auto *entry = reinterpret_cast<const Entry *>(buffer + offset);
                offset += entry->reclen;
                const char *name = entry->name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                // If unlinking as a file fails, the entry is tried as a directory. It is opened
                // with O_NOFOLLOW, so the recursion never follows a link out of the folder.
                if (unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                const int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0) {
                    clearFolder(child, depth + 1);
                    close(child);
                }
                // removed stays true once any entry of this pass has been removed.
                removed = unlinkat(fd, name, AT_REMOVEDIR) == 0 || removed;
            }
        }
        if (!removed)
            return;
    }
}

void removeFolder(const char *path)
{
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        clearFolder(fd, 0);
        close(fd);
    }
    rmdir(path);
}

// Folders of processes that were killed outright.
void removeAbandoned(const QString &root)
{
    const QDir dir(root);
    for (const QString &name : dir.entryList({QLatin1String(prefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden)) {
        bool ok = false;
        // The pid is the text after the prefix. Names with a non-numeric suffix are left alone,
        // and so is this process's own folder.
        const long pid = name.mid(static_cast<qsizetype>(std::strlen(prefix))).toLong(&ok);
        if (ok && pid != QCoreApplication::applicationPid() && !isRunning(pid))
            removeFolder(QFile::encodeName(dir.filePath(name)).constData());
    }
}

} // namespace

ScratchSpace::ScratchSpace()
{
    const QString root = QDir::tempPath();
    removeAbandoned(root);
    const QString path =
        root + QLatin1Char('/') + QLatin1String(prefix) + QString::number(QCoreApplication::applicationPid());
    const QByteArray encoded = QFile::encodeName(path);
    // If the path and its terminating zero do not fit in scratchPath, nothing is made: m_path
    // stays empty, TMPDIR is unchanged and no handlers are installed.
    if (static_cast<size_t>(encoded.size()) >= sizeof scratchPath)
        return;
    // A folder with this pid left by an earlier process is cleared first, so mkdir starts from an
    // empty folder.
    removeFolder(encoded.constData());
    if (mkdir(encoded.constData(), 0700) != 0)
        return;
    m_path = path;
    // The copy includes the terminating zero, which the handler relies on.
    std::memcpy(scratchPath, encoded.constData(), static_cast<size_t>(encoded.size()) + 1);
    qputenv("TMPDIR", encoded);

    struct sigaction action = {};
    action.sa_handler = endOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &action, nullptr);
}

ScratchSpace::~ScratchSpace()
{
    // There is nothing to remove when construction stopped early.
    if (m_path.isEmpty())
        return;
    removeFolder(scratchPath);
    // Emptying the buffer stops a later signal from removing the folder again.
    scratchPath[0] = '\0';
}

extern "C" void endOnSignal(int signal)
{
    if (scratchPath[0] != '\0')
        removeFolder(scratchPath);
    // The handler restores the signal's default action and raises the signal again, so the process
    // ends as that signal would have ended it, with the folder already gone.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

} // namespace kvam::cli
