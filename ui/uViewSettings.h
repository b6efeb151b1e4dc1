#pragma once
// How the user left the windows and lists: the main window's place and size, each
// list's column widths and order. Kept in a settings file beside the caption file,
// which keeps captions only.

#include <QString>
#include <QStringList>
#include <QHash>

class QWidget;

namespace ViewSettings {

QString file();

// A list's remembered columns: widths by result column, and the order shown.
struct TColumnsLayout {
    QHash<QString, int> widths;
    QStringList order;
    bool isEmpty() const { return widths.isEmpty() && order.isEmpty(); }
};
TColumnsLayout columns(const QString &list);
void setColumns(const QString &list, const TColumnsLayout &layout);

// Shows a top window as the user left it; maximized the first time. Its place is
// remembered when it closes.
void showAsLeft(QWidget *window);

} // namespace ViewSettings
