#include "app/uApplication.h"
#include "app/uBackupActions.h"
#include "app/uCommandLine.h"
#include "app/uLoginFM.h"
#include "app/uMainFM.h"
#include "app/uStartChecks.h"
#include "db/uDataDM.h"
#include "db/uFbEngine.h"
#include "ui/uGridFrame.h"
#include "ui/uShippedCaptions.h"
#include "ui/uViewSettings.h"

#include <QMessageBox>
#include <QTimer>
#include <memory>

int main(int argc, char *argv[])
{
    // Before the application object: these need no display.
    if (const int rc = answerCommandLine(argc, argv); rc >= 0)
        return rc;
    TVelmoraApp app(argc, argv);
    // The name error boxes are captioned with. Not the display name: the platform
    // would append that to every window title, and the captions must read as set.
    app.setApplicationName(QStringLiteral("Шиномонтаж"));

    // The data module comes first and goes last; its start-up reports its own failures.
    TDataDM::Options options = TDataDM::optionsFromArguments(app.arguments());
    options.reportError = [](const QString &text) {
        QMessageBox::critical(nullptr, QStringLiteral("Шиномонтаж"), text, QMessageBox::Close);
    };
    options.reportStartupFailure = [](const QString &text, const QString &details) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Шиномонтаж"), text, QMessageBox::Close);
        box.setDetailedText(details);
        box.exec();
    };
    options.reportNotice = [](const QString &text) {
        QMessageBox::information(nullptr, QStringLiteral("Шиномонтаж"), text);
    };
    auto dm = std::make_unique<TDataDM>(options);
    if (dm->initFailed())
        return 1;
    DataDM = dm.get();
    StartChecks::connectionSettings(nullptr);
    // The user's caption file gets the captions this version ships and keeps their own.
    ShippedCaptions::merge(TGridFrame::captionFile());

    int rc = 0;
    {
        TLoginFM login;
        if (!login.Execute()) {
            DataDM = nullptr;
            return 0;   // every completed step is committed already
        }
        TMainFM main(&login, dm->developerMode());
        MainFM = &main;
        ViewSettings::showAsLeft(&main);
        QTimer::singleShot(0, &main, [&main] { BackupActions::offerSkippedBackup(&main); });
        // The day's backup runs when the main window has closed, while the program
        // still runs: the time limit of the end starts only after it, so a grown
        // database's backup is never cut off half-way.
        app.setQuitOnLastWindowClosed(false);
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&app] {
            static bool done = false;
            if (done)
                return;
            done = true;
            BackupActions::backupAtExit();
            app.quit();
        });
        rc = app.exec();
        // Child windows go with the main window, before the data module.
    }
    DataDM = nullptr;
    dm.reset();
    return rc;
}
