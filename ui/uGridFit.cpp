// Column widths: measured on captions and the rows shown, spread over the width the
// grid has, and the user's own widths and order kept per list.
#include "ui/uGridFrame.h"
#include "ui/uViewSettings.h"

#include <QHeaderView>
#include <QStyle>
#include <algorithm>

namespace {
// Rows looked at when measuring: enough for the first screens of a list.
constexpr int kMeasuredRows = 200;
// The widest a text column grows on its own; longer texts are cut on screen.
constexpr int kTextCap = 320;
// The least width any column gets, both as its measured minimum and when fitColumns shares out the
// room.
constexpr int kNarrowest = 24;

// Money and date columns, and columns whose field name contains GOSNUM in any case, keep their
// full measured width instead of being capped at kTextCap.
bool neverCut(const TGridColumn &c)
{
    return c.desc.kind == TColumnKind::Money || c.desc.kind == TColumnKind::Date ||
           c.fieldName.contains(QLatin1String("GOSNUM"), Qt::CaseInsensitive);
}
} // namespace

// Records a width as the user's own for this column, so fitColumns keeps it fixed and
// saveColumnsLayout writes it. The header is resized under FFitting, so the resulting
// sectionResized is not taken for a second user drag. While fitting is already running the header
// is left alone.
void TGridView::setUserWidth(int column, int width)
{
    if (FUserWidth.size() <= column)
        FUserWidth.resize(column + 1);
    FUserWidth[column] = width;
    FUserChanged = true;
    if (!FFitting) {
        FFitting = true;
        header()->resizeSection(column, width);
        FFitting = false;
    }
}

// A column's minimum is the largest of three widths: its widest text among the first rows that
// pass the filter plus cell margins, its caption plus header margin and sort arrow, and
// kNarrowest.
void TGridView::measureColumns()
{
    const int n = FModel->columnCount();
    FMinWidth.resize(n);
    const QFontMetrics cellFm(font());
    const QFontMetrics headFm(header()->font());
    const int headMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
    // Room for the sort arrow beside the caption.
    const int arrow = style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header()) + 4;
    const int cellMargin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 10;
    // Rows are read from the filter proxy, so hidden rows do not widen a column and group rows are
    // not measured.
    const int rows = std::min(FFilter->rowCount(), kMeasuredRows);
    for (int c = 0; c < n; ++c) {
        const TGridColumn &col = FModel->columns()[c];
        int content = 0;
        for (int r = 0; r < rows; ++r)
            content = std::max(content, cellFm.horizontalAdvance(FFilter->index(r, c).data().toString()));
        content += cellMargin;
        if (c == treePosition() && rootIsDecorated())
            content += indentation();
        // For example, a 500-px text in a plain column is capped at 320, while a money column
        // keeps 500.
        if (!neverCut(col))
            content = std::min(content, kTextCap);
        const int caption = headFm.horizontalAdvance(col.caption) + headMargin + arrow;
        // A width once measured does not shrink while the list is open: columns stay put.
        FMinWidth[c] = std::max({FMinWidth[c], content, caption, kNarrowest});
    }
    fitColumns();
}

// Widths the user set stay fixed. Every other visible column gets a share of the remaining
// viewport width in proportion to its base width. A column whose share would fall below its
// minimum gets the minimum and leaves the pool, and the shares are worked out again.
void TGridView::fitColumns()
{
    const int avail = viewport()->width();
    QVector<int> flex;
    int fixed = 0;
    QVector<int> width(header()->count(), 0);
    auto at = [](const QVector<int> &v, int c) { return c < v.size() ? v[c] : 0; };
    for (int c = 0; c < header()->count(); ++c) {
        if (header()->isSectionHidden(c))
            continue;
        if (const int u = at(FUserWidth, c); u > 0) {
            width[c] = u;
            fixed += u;
        } else {
            flex << c;
        }
    }
    // Nothing to do before the viewport has a width or while no column is shown.
    if (avail <= 0 || (flex.isEmpty() && fixed == 0))
        return;
    // Shares scale to the room left; a column its share would cut gets its measure.
    int room = avail - fixed;
    QVector<int> open = flex;
    bool again = true;
    // Worked example: 600 px, no user widths, base widths 150 and 250, minima 100 and 400. The
    // shares come to 225 and 375; 375 is under 400, so the second column gets 400, leaving 200,
    // and the first then gets all 200.
    while (again && !open.isEmpty()) {
        again = false;
        long long shares = 0;
        for (int c : open)
            shares += std::max(1, at(FBaseWidth, c));
        for (int i = 0; i < open.size(); ++i) {
            const int c = open[i];
            const int min = std::max(kNarrowest, at(FMinWidth, c));
            // Once fixed widths fill the viewport (room ≤ 0), each remaining column gets just its
            // minimum and the grid scrolls sideways. max(1, …) keeps a column with no base width
            // from having a zero share.
            if (room <= 0 || std::max(1, at(FBaseWidth, c)) * (long long)room / shares < min) {
                width[c] = min;
                room -= min;
                open.removeAt(i);
                again = true;
                break;
            }
        }
        if (!again) {
            int used = 0;
            for (int c : open) {
                width[c] = int(std::max(1, at(FBaseWidth, c)) * (long long)room / shares);
                used += width[c];
            }
            // Integer division loses pixels; giving the remainder to the last column makes the
            // widths add up to exactly the room.
            width[open.last()] += room - used;   // the rounding goes to the last
        }
    }
    // Set so that the sectionResized handler ignores these programmatic resizes.
    FFitting = true;
    for (int c = 0; c < header()->count(); ++c)
        if (!header()->isSectionHidden(c) && width[c] > 0 && header()->sectionSize(c) != width[c])
            header()->resizeSection(c, width[c]);
    FFitting = false;
}

// Keyed by field name, so a saved width finds its column even if the dataset's column order
// changes.
QHash<QString, int> TGridView::userWidths() const
{
    QHash<QString, int> out;
    for (int c = 0; c < FUserWidth.size() && c < FModel->columnCount(); ++c)
        if (FUserWidth[c] > 0)
            out.insert(FModel->columns()[c].fieldName, FUserWidth[c]);
    return out;
}

// Field names in the order the user sees them, hidden columns included.
QStringList TGridView::shownOrder() const
{
    QStringList out;
    for (int v = 0; v < header()->count(); ++v) {
        const int c = header()->logicalIndex(v);
        if (c >= 0 && c < FModel->columnCount())
            out << FModel->columns()[c].fieldName;
    }
    return out;
}

// Each named column is moved to the next visual position from 0 on; unknown names are skipped and
// unnamed columns end up after them. This runs under FFitting, so the sectionMoved handler does
// not count these moves as the user's.
void TGridView::applyUserLayout(const QHash<QString, int> &widths, const QStringList &order)
{
    FFitting = true;
    int target = 0;
    for (const QString &name : order) {
        const int c = FModel->columnOfField(name);
        if (c < 0)
            continue;
        const int from = header()->visualIndex(c);
        if (from != target)
            header()->moveSection(from, target);
        ++target;
    }
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        if (const int c = FModel->columnOfField(it.key()); c >= 0) {
            if (FUserWidth.size() <= c)
                FUserWidth.resize(c + 1);
            FUserWidth[c] = it.value();
        }
    FFitting = false;
    fitColumns();
}

// Runs once per frame, and only after columns exist: setting FLayoutSection ends later calls and
// also makes saving possible.
void TGridFrame::restoreColumnsLayout()
{
    if (!FLayoutSection.isEmpty() || GridView->columnCount() == 0)
        return;
    FLayoutSection = captionSection();
    const ViewSettings::TColumnsLayout l = ViewSettings::columns(FLayoutSection);
    if (!l.isEmpty())
        GridView->applyUserLayout(l.widths, l.order);
}

// Nothing is written before a layout was restored or while the user has changed nothing.
void TGridFrame::saveColumnsLayout()
{
    if (FLayoutSection.isEmpty() || !GridView->userChangedLayout())
        return;
    ViewSettings::TColumnsLayout l;
    l.widths = GridView->userWidths();
    l.order = GridView->shownOrder();
    ViewSettings::setColumns(FLayoutSection, l);
}
