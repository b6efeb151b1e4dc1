/*
 * A layout that places each visible item at its size hint from left to right and starts a new line
 * when the next item would pass the right edge. doLayout both places the items and measures the
 * height, so heightForWidth and setGeometry share the same arithmetic. The layout owns its items
 * and deletes them in its destructor.
 */
#include "ui/uFlowLayout.h"

#include <QWidget>
#include <algorithm>

TFlowLayout::TFlowLayout(QWidget *parent, int spacing) : QLayout(parent), FSpacing(spacing) {}

TFlowLayout::~TFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TFlowLayout::addItem(QLayoutItem *item) { FItems.append(item); }

QLayoutItem *TFlowLayout::takeAt(int index)
{
    return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

// The largest single minimum plus the margins, because any item may end up alone on a line.
QSize TFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : FItems)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const
{
    // One line when there is room for it.
    int w = 0, h = 0;
    for (const QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        w += item->sizeHint().width() + (w > 0 ? FSpacing : 0);
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void TFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int TFlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x(), y = area.y(), lineHeight = 0;
    for (QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // A new line starts only when the current line already holds an item, so an item wider
        // than the area still gets a line of its own. Example: with the area spanning x 0 to 99,
        // an item 50 wide at x 60 ends at 110, which passes 100, so it wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + FSpacing;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + FSpacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // The height from the rect's top down to the bottom of the last line, plus the bottom margin.
    return y + lineHeight - rect.y() + m.bottom();
}
