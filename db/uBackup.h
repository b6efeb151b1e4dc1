#pragma once
// Backups in the engine's own format (what gbak reads and writes), made through
// its services interface, for an embedded file and a server database alike.
// UI-free: progress goes to a callback, failures are EDatabaseError with a Russian text.

#include "db/uFbDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class TDataDM;

namespace Backup {

// A step of the work as the engine reports it ("writing data for table ORDERS"),
// with the share done so far (0..1, or -1 when unknown).
using Progress = std::function<void(const QString &step, double done)>;

constexpr int kKeep = 10;   // automatic backups kept

// <application data folder>/backup/
QString folder(const TDataDM &dm);
// velmora-YYYYMMDD-HHMMSS.fbk
QString fileName(const QDateTime &when);

// Writes a backup of the database to a local file (for a server database the
// engine sends it over the connection). The file appears only when complete.
void backup(const TConnectionParams &database, const QString &file, const Progress &progress = {});
// A backup into the folder under a new name; returns its path.
QString makeBackup(TDataDM &dm, const Progress &progress = {});
// At a normal end: a backup unless one was made today, then the newest kKeep kept.
// Returns the new file, or empty when none was due.
QString autoBackup(TDataDM &dm, const QDate &today = QDate::currentDate(), const Progress &progress = {});
// No backup of that day in the folder yet.
bool dailyBackupDue(const TDataDM &dm, const QDate &today = QDate::currentDate());
// Deletes all but the newest count backups of the folder (by the time in their names).
void keepNewest(const QString &folder, int count);
// Makes the folder if needed, readable by its owner alone, and removes the
// .part files of runs that were cut off.
void prepareFolder(const QString &folder);

// The day's backup was due at an end but not made (cut off, refused, failed):
// the mark is set before it starts and cleared once it is whole.
bool skippedBackup(const TDataDM &dm);
void setSkippedBackup(const TDataDM &dm, bool skipped);

// Whether restoring is possible here: only an embedded database's file can be swapped.
bool canRestore(const TDataDM &dm);
// Restores the backup into a new file beside the live database, checks that it is
// this program's database, and only then puts it in place, the old file kept as
// database.fdb.YYYYMMDD-HHMMSS.before-restore (the newest kKeep of them stay).
// Every dataset of the module is closed on the way. On any failure the live
// database is untouched and stays connected.
void restore(TDataDM &dm, const QString &file, const Progress &progress = {});
// The files a restore kept aside, oldest first.
QStringList beforeRestoreFiles(const QString &liveFile);

// At start-up, before the database is opened: a restore cut off half-way is
// finished when its new file is whole, else rolled back to the file it replaced.
// Returns what was done, for the user; empty when there was nothing to do.
QString recoverInterruptedRestore(const TConnectionParams &live);

} // namespace Backup
