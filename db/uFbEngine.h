#pragma once
// The embedded engine is one per process and outlives every connection: where it
// keeps its lock files, who answers the stop signals, and an ordered end (detach,
// then the engine) on every way out, never waiting for ever.

#include <QString>
#include <functional>

class TFbDatabase;

namespace FbEngine {

// Points the engine at a lock folder of the account's own (the engine's shared one
// becomes unusable for everybody else once root or a stuck process holds it).
// An explicit FIREBIRD_LOCK is kept. Must run before the engine is first used.
void useAccountLockFolder();

// SIGTERM, SIGINT and SIGHUP are recorded and make stopSignalFd() readable; the
// engine never gets to act on them by itself (it would shut down under a live program).
void catchStopSignals();
int stopSignalFd();      // -1 until catchStopSignals()
bool stopRequested();
void requestStop();      // as if a stop signal came

// Ends the process (_exit) when it still runs ms after this call. The earliest
// deadline wins; used on every way out.
void armWatchdog(int ms);

// Rolls back what is unfinished, detaches every open connection, then shuts the engine down. Only
// the first call does anything.
void shutdown();

// Runs at the end of shutdown() when every connection was detached cleanly.
void setCleanEndAction(std::function<void()> action);

// Kept up to date by TFbDatabase.
void connectionOpened(TFbDatabase *db);
void connectionClosed(TFbDatabase *db);

} // namespace FbEngine
