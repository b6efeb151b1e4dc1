#include "ui/uThemeIcon.h"

QIcon themeIcon(const QString &name, const QIcon &fallback)
{
    static const bool themed = [] {
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        // Without a desktop (a bare X session) there is no theme of its own.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(themed);
    return QIcon::fromTheme(name, fallback);
}
