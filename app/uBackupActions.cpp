/*
 * Wraps the database backup and restore routines with what the user sees: confirmation questions,
 * a progress window fed by a callback, and result messages. Making a backup and restoring are menu
 * commands. The exit backup runs after the main window has closed. When a stop signal has ended
 * the run, a due backup is not made but recorded as skipped, and offerSkippedBackup reads that
 * record at the next start. A replaceable file chooser lets tests answer the open-file dialog.
 */
#include "app/uBackupActions.h"
#include "app/uMainFM.h"

#include "db/uBackup.h"
#include "db/uDataDM.h"
#include "db/uFbEngine.h"
#include "ui/uMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMdiArea>
#include <QProgressDialog>

namespace BackupActions {

namespace {

// The chooser is a function-local static, so there is one for the run. It stays empty until
// setFileChooser installs one, and while it is empty restoreNow uses the real file dialog.
TFileChooser &chooser()
{
    static TFileChooser c;
    return c;
}

// A progress window that shows itself only when the work takes a while.
class TProgress {
public:
    TProgress(QWidget *parent, const QString &title) : FDialog(title, QString(), 0, 100, parent)
    {
        FDialog.setWindowTitle(title);
        FDialog.setWindowModality(Qt::ApplicationModal);
        FDialog.setCancelButton(nullptr);   // the engine's run cannot be stopped half-way
        // The dialog appears only if the work is still running after half a second, so a quick
        // backup flashes no window.
        FDialog.setMinimumDuration(500);
        FDialog.setMinimumWidth(420);
        FDialog.setValue(0);
    }
    Backup::Progress callback()
    {
        // done is a fraction: 0.42 shows 42%, and a negative value switches the bar to the busy
        // indicator. Events are pumped without user input, so the window repaints during the long
        // call but no clicks reach other windows.
        return [this](const QString &step, double done) {
            FDialog.setLabelText(step);
            if (done < 0)
                FDialog.setRange(0, 0);
            else
                FDialog.setValue(int(done * 100));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }

private:
    QProgressDialog FDialog;
};

} // namespace

bool backupNow(QWidget *parent)
{
    QString file;
    try {
        TProgress progress(parent, QStringLiteral("Резервная копия"));
        file = Backup::makeBackup(*DataDM, progress.callback());
    } catch (const std::exception &e) {
        showMessage(parent, QStringLiteral("Резервная копия"),
                    QStringLiteral("Не удалось сделать резервную копию.\n\n") + exceptionText(e), QMessageBox::Critical);
        return false;
    }
    showMessage(parent, QStringLiteral("Резервная копия"),
                QStringLiteral("Резервная копия сохранена:\n") + QDir::toNativeSeparators(file));
    return true;
}

bool restoreNow(TMainFM *main)
{
    if (!Backup::canRestore(*DataDM)) {
        showMessage(main, QStringLiteral("Восстановление"),
                    QStringLiteral("База данных на сервере восстанавливается на самом сервере (gbak)."),
                    QMessageBox::Warning);
        return false;
    }
    const QString folder = Backup::folder(*DataDM);
    // A test chooser, when set, stands in for the dialog; an empty answer from either one cancels.
    const QString file = chooser() ? chooser()(main, folder)
                                   : QFileDialog::getOpenFileName(main, QStringLiteral("Восстановить из копии"), folder,
                                                                  QStringLiteral("Резервные копии (*.fbk)"));
    if (file.isEmpty())
        return false;
    if (!askOkCancel(main, QStringLiteral("Подтверждение"),
                     QStringLiteral("Восстановить базу данных из копии\n%1?\n\nВсе данные, внесённые после этой копии, "
                                    "будут заменены её содержимым (нынешняя база сохранится рядом с ней, с датой и временем в имени). "
                                    "Все открытые окна будут закрыты.")
                         .arg(QDir::toNativeSeparators(file))))
        return false;
    // Open list windows are closed first. One that refuses to close stops the restore, so no data
    // is replaced under a window that is still open.
    main->mdiArea->closeAllSubWindows();
    // Lets pending close events finish before the list of subwindows is checked.
    QApplication::processEvents();
    if (!main->mdiArea->subWindowList().isEmpty()) {
        showMessage(main, QStringLiteral("Восстановление"),
                    QStringLiteral("Не все окна закрыты. Закройте их и повторите восстановление."), QMessageBox::Warning);
        return false;
    }
    try {
        TProgress progress(main, QStringLiteral("Восстановление из копии"));
        Backup::restore(*DataDM, file, progress.callback());
    } catch (const std::exception &e) {
        showMessage(main, QStringLiteral("Восстановление"), exceptionText(e), QMessageBox::Critical);
        return false;
    }
    // The config table is reopened from the restored database, and setCaption reapplies the
    // caption and the user's rights.
    DataDM->tConfig()->open();
    main->setCaption();
    showMessage(main, QStringLiteral("Восстановление"),
                QStringLiteral("База данных восстановлена из копии\n") + QDir::toNativeSeparators(file));
    return true;
}

void backupAtExit()
{
    // Nothing is backed up once the data module is gone or never started.
    if (!DataDM)
        return;
    if (FbEngine::stopRequested()) {
        // No time for it now (logout, shutdown): offered at the next start.
        if (Backup::dailyBackupDue(*DataDM))
            Backup::setSkippedBackup(*DataDM, true);
        return;
    }
    try {
        TProgress progress(nullptr, QStringLiteral("Резервная копия"));
        Backup::autoBackup(*DataDM, QDate::currentDate(), progress.callback());
    } catch (const std::exception &e) {
        showMessage(nullptr, QStringLiteral("Резервная копия"),
                    QStringLiteral("Не удалось сделать ежедневную резервную копию.\n\n") + exceptionText(e),
                    QMessageBox::Warning);
    }
}

void offerSkippedBackup(QWidget *parent)
{
    if (!DataDM)
        return;
    try {
        Backup::prepareFolder(Backup::folder(*DataDM));   // what a cut-off run left goes
    } catch (const std::exception &) {
        // the backup itself says why, when it is made
    }
    // The question comes only when an earlier exit recorded a skipped backup. backupNow's result
    // is ignored because it shows its own failure.
    if (!Backup::skippedBackup(*DataDM))
        return;
    if (askOkCancel(parent, QStringLiteral("Резервная копия"),
                    QStringLiteral("Ежедневная резервная копия при прошлом завершении работы не была сделана.\n\n"
                                   "Сделать её сейчас?")))
        backupNow(parent);
}

void setFileChooser(TFileChooser c) { chooser() = std::move(c); }

} // namespace BackupActions
