/*
 * Paints the same tile at 24, 32 and 48 pixels into one icon, so Qt can pick the size closest to
 * the one a tool bar asks for.
 */
#include "ui/uTileIcon.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon tileIcon(const QString &sign, const QColor &colour)
{
    QIcon icon;
    for (int size : {24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The corner radius is a sixth of the side: 4 px at 24, 8 px at 48.
        path.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
        QLinearGradient g(0, 0, 0, size);
        g.setColorAt(0, colour.lighter(130));
        g.setColorAt(1, colour.darker(115));
        p.fillPath(path, g);
        p.setPen(QPen(colour.darker(150), 1));
        p.drawPath(path);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        // Signs longer than one character get a smaller font: at 24 px, 9 px instead of 14.
        f.setPixelSize(sign.size() > 1 ? size * 9 / 24 : size * 14 / 24);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, sign);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
