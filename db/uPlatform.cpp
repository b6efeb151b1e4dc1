/*
 * Puts the POSIX calls the program needs behind plain functions: a self-pipe that a signal handler
 * writes and an event loop watches, signal setup, a monotonic clock, an immediate exit, and file
 * helpers built on flock, access and descriptor duplication. holdRunMarker and detachConsoleInput
 * return descriptors that releaseRunMarker and restoreConsoleInput respectively close.
 */
#include "db/uPlatform.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

bool openWakePipe(TWakePipe &p)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    p.readFd = fds[0];
    p.writeFd = fds[1];
    return true;
}

void wake(const TWakePipe &p)
{
    if (p.writeFd < 0)
        return;
    const char c = 1;
    // errno is put back because the handler may interrupt code about to read it; a full pipe makes
    // the non-blocking write fail, which is harmless since a wake-up is already pending.
    const int saved = errno;
    [[maybe_unused]] ssize_t n = write(p.writeFd, &c, 1);
    errno = saved;
}

void drain(int readFd)
{
    char buf[64];
    // The read end is non-blocking, so the loop stops at the first read that finds nothing instead
    // of waiting.
    while (readFd >= 0 && read(readFd, buf, sizeof buf) > 0) {
    }
}

void waitForWake(const TWakePipe &p, int ms)
{
    pollfd pfd{p.readFd, POLLIN, 0};
    if (poll(&pfd, 1, ms) > 0)
        drain(p.readFd);
}

void catchStopSignals(void (*handler)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = handler;
    // SA_RESTART makes system calls the signal interrupts resume rather than fail with EINTR.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &sa, nullptr);
}

int stopSignalNumber() { return SIGTERM; }

long long monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // E.g. 5 s and 250000000 ns give 5250 ms.
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void exitNow(int code, const char *message)
{
    size_t len = 0;
    while (message[len])
        ++len;
    [[maybe_unused]] ssize_t n = write(2, message, len);
    // _exit skips atexit handlers and static destructors, so no code that is not async-signal-safe
    // runs.
    _exit(code);
}

bool folderWritable(const QString &path)
{
    // access() answers for this account and sees a read-only mount, which the
    // permission bits alone do not tell.
    return ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

bool moveAsideUnlessOpen(const QString &path, const QString &newPath)
{
    // Taking the flock ourselves both tells whether another program has the file
    // and keeps it from opening it while the file goes.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;   // nothing to put aside
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free)
        free = ::rename(name.constData(), QFile::encodeName(newPath).constData()) == 0;
    ::close(fd);
    return free;
}

int holdRunMarker(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // The lock lasts while the descriptor stays open; a second run fails here and closes its own
    // descriptor.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // The file is emptied first so a shorter process number leaves no digits of an older one
    // behind.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, pid.constData(), size_t(pid.size()));
    }
    return fd;
}

void releaseRunMarker(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

int detachConsoleInput()
{
    if (!::isatty(STDIN_FILENO))
        return -1;
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0)
        return -1;
    // The saved copy keeps the console open for restoreConsoleInput; dup2 then points standard
    // input at /dev/null.
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(null, STDIN_FILENO);
    ::close(null);
    return saved;
}

void restoreConsoleInput(int saved)
{
    if (saved < 0)
        return;
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
}

QString engineLockFolder()
{
    // The runtime folder is the account's own (Qt makes and checks one when the
    // session has none).
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/velmora-firebird");
    if (!QDir().mkpath(folder))
        return {};
    // Owner-only read, write and search, so other accounts cannot reach the lock files.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

} // namespace Platform
