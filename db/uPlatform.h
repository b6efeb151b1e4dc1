#pragma once
// What differs between operating systems lives here and nowhere else. Only the
// POSIX side is written; a Windows build replaces uPlatform.cpp and leaves the
// callers as they are. Each function says what its Windows side would be.

#include <QString>

namespace Platform {

// ---- the stop signals and the end watchdog ----

// A wake-up channel a signal handler may write to and an event loop may watch.
// Windows: an auto-reset event (SetEvent / WaitForSingleObject), watched by a
// QWinEventNotifier instead of a QSocketNotifier.
struct TWakePipe {
    int readFd = -1;
    int writeFd = -1;
};
bool openWakePipe(TWakePipe &pipe);   // non-blocking, not inherited by children
void wake(const TWakePipe &pipe);     // async-signal-safe; errno is kept
void drain(int readFd);               // takes every pending wake-up
// Waits for a wake-up at most ms (-1: without limit).
void waitForWake(const TWakePipe &pipe, int ms);

// Hands logout, shutdown and Ctrl+C (SIGTERM, SIGHUP, SIGINT) to handler.
// Windows: SetConsoleCtrlHandler and WM_QUERYENDSESSION / WM_ENDSESSION.
void catchStopSignals(void (*handler)(int));
int stopSignalNumber();   // what a stop asked for by the program itself stands for

long long monotonicMs();   // async-signal-safe; Windows: GetTickCount64
// Ends the process at once with the message on stderr; async-signal-safe.
// Windows: WriteFile to the standard error handle, then TerminateProcess.
[[noreturn]] void exitNow(int code, const char *message);

// ---- files ----

// Whether this account may create and remove files in the folder; a read-only
// mount counts as not writable. Windows: GetFileAttributes plus a trial file.
bool folderWritable(const QString &path);

// Renames a database file to newPath unless an engine has it open (the engine holds
// a flock on it for as long as it does); false when it is in use or cannot be moved,
// true also when there is no file. Windows: the engine opens its files without
// FILE_SHARE_DELETE, so MoveFileEx itself answers.
bool moveAsideUnlessOpen(const QString &path, const QString &newPath);

// Opens and locks the marker a running program keeps, writing its process number;
// -1 when another run holds it or it cannot be made. Windows: CreateFile with no
// sharing, which fails while another run has it.
int holdRunMarker(const QString &path);
void releaseRunMarker(int handle);

// Points standard input at nothing while the engine's tools run, so one that asks
// on a console fails at once instead of waiting; returns what restore needs (-1:
// nothing to restore). Windows: nothing to do, a window program has no console.
int detachConsoleInput();
void restoreConsoleInput(int saved);

// The account's own folder for the embedded engine's lock files, made and closed
// to others; empty when there is none. Windows: empty, the engine locks through
// named kernel objects and needs no folder.
QString engineLockFolder();

} // namespace Platform
