#include "db/uFbEngine.h"

#include "db/uFbDatabase.h"
#include "db/uPlatform.h"

#include <ibase.h>

#include <QFile>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

namespace {

// A stop must end the program within seconds; the ordered way takes well under one.
constexpr int kStopBudgetMs = 8000;
constexpr int kExitBudgetMs = 8000;
constexpr int kEngineShutdownMs = 3000;
constexpr int kWatchdogExitCode = 70;

std::atomic<int> gStopSignal{0};
Platform::TWakePipe gStopPipe;
Platform::TWakePipe gWatchPipe;
std::atomic<long long> gDeadline{0};   // monotonic ms, 0: not armed
std::atomic<bool> gWatchdogRunning{false};
std::atomic<bool> gShutDown{false};

std::mutex gMutex;
std::set<TFbDatabase *> gOpen;
bool gEngineUsed = false;
std::function<void()> gCleanEnd;

long long nowMs() { return Platform::monotonicMs(); }   // async-signal-safe

void setDeadline(int ms)   // async-signal-safe
{
    const long long want = nowMs() + ms;
    long long cur = gDeadline.load();
    while ((cur == 0 || want < cur) && !gDeadline.compare_exchange_weak(cur, want)) {
    }
    Platform::wake(gWatchPipe);
}

void watchdogLoop()
{
    for (;;) {
        const long long dl = gDeadline.load();
        int timeout = -1;
        if (dl) {
            const long long left = dl - nowMs();
            if (left <= 0)
                Platform::exitNow(kWatchdogExitCode, "velmora: the end took too long, stopped\n");
            timeout = int(left);
        }
        Platform::waitForWake(gWatchPipe, timeout);
    }
}

void startWatchdog()
{
    bool expected = false;
    if (!gWatchdogRunning.compare_exchange_strong(expected, true))
        return;
    if (!Platform::openWakePipe(gWatchPipe)) {
        gWatchdogRunning = false;
        return;
    }
    std::thread(watchdogLoop).detach();
}

void onStopSignal(int sig)
{
    if (gStopSignal.exchange(sig) == 0 && gWatchdogRunning)
        setDeadline(kStopBudgetMs);
    Platform::wake(gStopPipe);
}

void installHandlers() { Platform::catchStopSignals(onStopSignal); }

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
    const QString folder = Platform::engineLockFolder();
    if (!folder.isEmpty())
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

void catchStopSignals()
{
    startWatchdog();
    if (gStopPipe.readFd < 0 && !Platform::openWakePipe(gStopPipe))
        gStopPipe = {};
    installHandlers();
}

int stopSignalFd() { return gStopPipe.readFd; }
bool stopRequested() { return gStopSignal.load() != 0; }

void requestStop() { onStopSignal(Platform::stopSignalNumber()); }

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
    if (gStopPipe.readFd >= 0)
        installHandlers();
}

void connectionClosed(TFbDatabase *db)
{
    std::lock_guard lock(gMutex);
    gOpen.erase(db);
}

} // namespace FbEngine
