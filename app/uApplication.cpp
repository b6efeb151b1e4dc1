#include "app/uApplication.h"

#include "ui/uMessages.h"

#include <QFont>

TVelmoraApp::TVelmoraApp(int &argc, char **argv) : QApplication(argc, argv)
{
    // Tahoma where it exists; elsewhere a face that carries Cyrillic.
    QFont f = font();
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    setFont(f);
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
