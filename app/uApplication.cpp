#include "app/uApplication.h"

#include "ui/uMessages.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

TVelmoraApp::TVelmoraApp(int &argc, char **argv) : QApplication(argc, argv)
{
    // Tahoma where it exists; elsewhere a face that carries Cyrillic.
    QFont f = font();
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    setFont(f);
    installQtTranslation();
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
