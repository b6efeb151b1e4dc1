/*
 * Keeps window geometry and list column layouts in an INI file whose path comes from the caption
 * file's path. Each read and write opens its own QSettings on file(), with groups "columns/<list>"
 * and "windows/<objectName>". Windows that share an objectName therefore share one stored
 * geometry.
 */
#include "ui/uViewSettings.h"
#include "ui/uGridFrame.h"

#include <QEvent>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace ViewSettings {

QString file()
{
    // For example "captions.ini" becomes "captions-view.ini"; a path not ending in .ini just gets
    // "-view.ini" appended.
    QString path = TGridFrame::captionFile();
    if (path.endsWith(QLatin1String(".ini")))
        path.chop(4);
    return path + QStringLiteral("-view.ini");
}

namespace {
// List sections hold dots ("CustFM.frmCust"), which the settings file keeps as they are.
QString group(const QString &list) { return QStringLiteral("columns/") + list; }
} // namespace

TColumnsLayout columns(const QString &list)
{
    QSettings s(file(), QSettings::IniFormat);
    s.beginGroup(group(list));
    TColumnsLayout out;
    out.order = s.value(QStringLiteral("order")).toStringList();
    const QStringList widths = s.value(QStringLiteral("widths")).toStringList();
    for (const QString &w : widths) {
        // Each entry is "column:width". Splitting at the last colon lets a column name hold
        // colons. Entries with an empty name, a non-number or a width of zero or less are dropped.
        const int colon = w.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int px = colon > 0 ? w.mid(colon + 1).toInt(&ok) : 0;
        if (ok && px > 0)
            out.widths.insert(w.left(colon), px);
    }
    return out;
}

void setColumns(const QString &list, const TColumnsLayout &layout)
{
    QSettings s(file(), QSettings::IniFormat);
    s.beginGroup(group(list));
    QStringList widths;
    for (auto it = layout.widths.cbegin(); it != layout.widths.cend(); ++it)
        widths << it.key() + QLatin1Char(':') + QString::number(it.value());
    // Sorting makes the stored list independent of the hash's order, so an unchanged layout writes
    // the same value.
    widths.sort();
    s.setValue(QStringLiteral("order"), layout.order);
    s.setValue(QStringLiteral("widths"), widths);
}

namespace {
class TGeometryKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Close)
            if (auto *w = qobject_cast<QWidget *>(watched)) {
                QSettings s(file(), QSettings::IniFormat);
                s.beginGroup(QStringLiteral("windows/") + w->objectName());
                s.setValue(QStringLiteral("geometry"), w->saveGeometry());
                s.setValue(QStringLiteral("maximized"), w->isMaximized());
            }
        // Returning false lets the close event go on to the window.
        return false;
    }
};
} // namespace

void showAsLeft(QWidget *window)
{
    // The keeper is parented to the window, so it is deleted with it.
    window->installEventFilter(new TGeometryKeeper(window));
    QSettings s(file(), QSettings::IniFormat);
    s.beginGroup(QStringLiteral("windows/") + window->objectName());
    const QByteArray geometry = s.value(QStringLiteral("geometry")).toByteArray();
    // The window is maximized when nothing is stored, the stored geometry is rejected, or the
    // maximized flag is true or absent. Only a window with usable stored geometry that was not
    // maximized is shown at its saved place.
    if (geometry.isEmpty() || !window->restoreGeometry(geometry) || s.value(QStringLiteral("maximized"), true).toBool()) {
        // Without a window manager maximizing does nothing: the screen's room is taken as well.
        if (geometry.isEmpty())
            if (const QScreen *screen = window->screen())
                window->setGeometry(screen->availableGeometry());
        window->showMaximized();
    }
    else
        window->show();
}

} // namespace ViewSettings
