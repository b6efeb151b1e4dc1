#include "app/uApplication.h"
#include "app/uBackupActions.h"
#include "app/uLoginFM.h"
#include "app/uMainFM.h"
#include "db/uDataDM.h"
#include "ui/uGridFrame.h"
#include "ui/uShippedCaptions.h"
#include "ui/uViewSettings.h"

#include <QMessageBox>
#include <memory>

int main(int argc, char *argv[])
{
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
    auto dm = std::make_unique<TDataDM>(options);
    if (dm->initFailed())
        return 1;
    DataDM = dm.get();
    // The user's caption file gets the captions this version ships and keeps their own.
    ShippedCaptions::merge(TGridFrame::captionFile());

    int rc = 0;
    {
        TLoginFM login;
        if (!login.Execute()) {
            DataDM = nullptr;
            return 0;   // the module commits as it goes
        }
        TMainFM main(&login, dm->developerMode());
        MainFM = &main;
        ViewSettings::showAsLeft(&main);
        rc = app.exec();
        if (rc == 0)
            BackupActions::backupAtExit();   // a normal end: the day's backup
        // Child windows go with the main window, before the data module.
    }
    DataDM = nullptr;
    dm.reset();
    return rc;
}
