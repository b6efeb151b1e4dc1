#include "app/uApplication.h"

#include "db/uFbEngine.h"
#include "db/uPlatform.h"
#include "db/uScriptRunner.h"
#include "ui/uMessages.h"

#include <QDialog>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QSocketNotifier>
#include <QTimer>

namespace {
// Closing takes well under a second; this bounds a close that hangs.
constexpr int kEndBudgetMs = 10000;
}

TVelmoraApp::TVelmoraApp(int &argc, char **argv) : QApplication(argc, argv)
{
    // Tahoma where it exists; elsewhere a face that carries Cyrillic.
    QFont f = font();
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    setFont(f);
    installQtTranslation();

    // Both before the engine is first used.
    FbEngine::useAccountLockFolder();
    FbEngine::catchStopSignals();
    if (FbEngine::stopSignalFd() >= 0) {
        auto *n = new QSocketNotifier(FbEngine::stopSignalFd(), QSocketNotifier::Read, this);
        connect(n, &QSocketNotifier::activated, this, &TVelmoraApp::stopRun);
    }
    connect(this, &QCoreApplication::aboutToQuit, this, [] { FbEngine::armWatchdog(kEndBudgetMs); });
}

bool TVelmoraApp::installQtTranslation()
{
    // Qt's own texts (standard buttons, file and other stock dialogs) in Russian;
    // without the translation files they stay English and nothing else changes.
    auto *tr = new QTranslator(qApp);
    if (!tr->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete tr;
        return false;
    }
    return QCoreApplication::installTranslator(tr);
}

QString TVelmoraApp::errorText(const std::exception &e)
{
    return exceptionText(e);
}

bool TVelmoraApp::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showErrorText(activeWindow(), errorText(e));
    } catch (...) {
        showErrorText(activeWindow(), QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}

void TVelmoraApp::stopRun()
{
    Platform::drain(FbEngine::stopSignalFd());
    if (FStopping)
        return;
    FStopping = true;
    // Every open dialog is cancelled (a card cancelled as by its Cancel button),
    // and so is any that its caller puts up on the way out.
    installEventFilter(this);
    for (QWidget *w : topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            d->reject();
    for (QWidget *w : topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QDialog *>(w))
            w->close();
    quit();
}

bool TVelmoraApp::eventFilter(QObject *watched, QEvent *event)
{
    if (FStopping && event->type() == QEvent::Show)
        if (auto *d = qobject_cast<QDialog *>(watched))
            QTimer::singleShot(0, d, &QDialog::reject);
    return QApplication::eventFilter(watched, event);
}
