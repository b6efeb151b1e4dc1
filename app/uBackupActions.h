#pragma once
// "Резервная копия…" and "Восстановить из копии…" of the main window, and the
// automatic backup at a normal end: the questions, the progress window and the
// messages around db/uBackup.

#include <QString>
#include <functional>

class QWidget;
class TMainFM;

namespace BackupActions {

// Makes a backup with progress shown; tells where it went. False on failure (shown).
bool backupNow(QWidget *parent);
// Asks for the backup file and whether to go on, closes every list window, restores.
// True when the database was replaced.
bool restoreNow(TMainFM *main);
// At a normal end, before the end's time limit: at most one a day, the newest ten
// kept, progress shown. Failures are shown; one cut off is offered at the next start.
void backupAtExit();
// At start-up: removes what a cut-off backup left and offers the skipped one.
void offerSkippedBackup(QWidget *parent);

// Answers the file dialog in place of a person (tests): the path, or empty to cancel.
using TFileChooser = std::function<QString(QWidget *parent, const QString &folder)>;
void setFileChooser(TFileChooser chooser);

} // namespace BackupActions
