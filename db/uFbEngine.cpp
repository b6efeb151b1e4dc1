#include "db/uFbEngine.h"

#include "db/uFbDatabase.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
// A stop must end the program within seconds; the ordered way takes well under one.
constexpr int kStopBudgetMs = 8000;
constexpr int kExitBudgetMs = 8000;
constexpr int kEngineShutdownMs = 3000;
constexpr int kWatchdogExitCode = 70;

std::atomic<int> gStopSignal{0};
int gStopPipe[2] = {-1, -1};
int gWatchPipe[2] = {-1, -1};
std::atomic<long long> gDeadline{0};   // monotonic ms, 0: not armed
std::atomic<bool> gWatchdogRunning{false};
std::atomic<bool> gShutDown{false};

std::mutex gMutex;
std::set<TFbDatabase *> gOpen;
bool gEngineUsed = false;
std::function<void()> gCleanEnd;

long long nowMs()   // async-signal-safe
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void wake(int fd)   // async-signal-safe
{
    if (fd < 0)
        return;
    const char c = 1;
    const int saved = errno;
    [[maybe_unused]] ssize_t n = write(fd, &c, 1);
    errno = saved;
}

void setDeadline(int ms)   // async-signal-safe
{
    const long long want = nowMs() + ms;
    long long cur = gDeadline.load();
    while ((cur == 0 || want < cur) && !gDeadline.compare_exchange_weak(cur, want)) {
    }
    wake(gWatchPipe[1]);
}

void watchdogLoop()
{
    for (;;) {
        const long long dl = gDeadline.load();
        int timeout = -1;
        if (dl) {
            const long long left = dl - nowMs();
            if (left <= 0) {
                static const char msg[] = "velmora: the end took too long, stopped\n";
                [[maybe_unused]] ssize_t n = write(2, msg, sizeof msg - 1);
                _exit(kWatchdogExitCode);
            }
            timeout = int(left);
        }
        pollfd p{gWatchPipe[0], POLLIN, 0};
        if (poll(&p, 1, timeout) > 0) {
            char buf[64];
            while (read(gWatchPipe[0], buf, sizeof buf) > 0) {
            }
        }
    }
}

void startWatchdog()
{
    bool expected = false;
    if (!gWatchdogRunning.compare_exchange_strong(expected, true))
        return;
    if (pipe2(gWatchPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gWatchdogRunning = false;
        return;
    }
    std::thread(watchdogLoop).detach();
}

void onStopSignal(int sig)
{
    if (gStopSignal.exchange(sig) == 0 && gWatchdogRunning)
        setDeadline(kStopBudgetMs);
    wake(gStopPipe[1]);
}

void installHandlers()
{
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int s : kStopSignals)
        sigaction(s, &sa, nullptr);
}

// The engine's own answer to SIGINT/SIGTERM is to shut itself down and leave the
// program running on a dead connection. Should its handler still get a signal
// (before ours are back in place), the shutdown is refused and the program stops
// the ordinary way instead.
int refuseSignalShutdown(const int reason, const int, void *)
{
    if (reason != fb_shutrsn_signal)
        return 0;
    FbEngine::requestStop();
    return 1;
}

void atExit()
{
    // Runs before the engine's own exit handlers (they were registered earlier,
    // when it loaded), so nothing else shuts it down half-way.
    FbEngine::armWatchdog(kExitBudgetMs);
    FbEngine::shutdown();
}

void engineUsed()
{
    {
        std::lock_guard lock(gMutex);
        if (gEngineUsed)
            return;
        gEngineUsed = true;
    }
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
    std::atexit(atExit);
}

} // namespace

namespace FbEngine {

void useAccountLockFolder()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    // The runtime folder is the account's own (Qt makes and checks one when the
    // session has none).
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        return;
    const QString folder = base + QStringLiteral("/velmora-firebird");
    if (!QDir().mkpath(folder))
        return;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

void catchStopSignals()
{
    startWatchdog();
    if (gStopPipe[0] < 0 && pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gStopPipe[0] = gStopPipe[1] = -1;
    installHandlers();
}

int stopSignalFd() { return gStopPipe[0]; }
bool stopRequested() { return gStopSignal.load() != 0; }

void requestStop() { onStopSignal(SIGTERM); }

void armWatchdog(int ms)
{
    startWatchdog();
    if (gWatchdogRunning)
        setDeadline(ms);
}

void shutdown()
{
    if (gShutDown.exchange(true))
        return;
    std::set<TFbDatabase *> open;
    {
        std::lock_guard lock(gMutex);
        open.swap(gOpen);
        if (!gEngineUsed)
            return;
    }
    bool clean = true;
    for (TFbDatabase *db : open) {
        try {
            db->disconnect();   // rolls back whatever step was not finished
        } catch (...) {
            clean = false;
        }
    }
    fb_shutdown(kEngineShutdownMs, fb_shutrsn_app_stopped);
    std::function<void()> cleanEnd;
    {
        std::lock_guard lock(gMutex);
        cleanEnd.swap(gCleanEnd);
    }
    if (clean && cleanEnd)
        cleanEnd();
}

void setCleanEndAction(std::function<void()> action)
{
    std::lock_guard lock(gMutex);
    gCleanEnd = std::move(action);
}

void connectionOpened(TFbDatabase *db)
{
    engineUsed();
    {
        std::lock_guard lock(gMutex);
        if (db)
            gOpen.insert(db);
    }
    // The engine puts its own handlers in when it starts; ours go back on top.
    if (gStopPipe[0] >= 0)
        installHandlers();
}

void connectionClosed(TFbDatabase *db)
{
    std::lock_guard lock(gMutex);
    gOpen.erase(db);
}

} // namespace FbEngine
