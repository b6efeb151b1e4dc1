/*
 * Builds a list frame. A tree view sits over a chain of models: dataset model, then filter proxy,
 * then group proxy. Below it a footer sums columns, and above it a tool bar holds the actions and
 * a search field. setup() checks a TFrameSetup, then wires in the dataset, the master link, the
 * card factory and the window's handlers. The dataset's current row and the view's current index
 * follow each other both ways, with FSyncing stopping the echo. Add, Edit and Delete use
 * procedures named ProcName plus a suffix, make a card for each run and free it afterwards, and
 * re-read through actRefresh so that a window's own Refresh handler runs too.
 */
#include "ui/uGridFrame.h"
#include "ui/uBaseForm.h"
#include "ui/uBaseSingleForm.h"
#include "ui/uCaptionFile.h"
#include "ui/uCsvExport.h"
#include "ui/uCustomDictFM.h"
#include "ui/uMessages.h"
#include "ui/uShippedCaptions.h"
#include "ui/uThemeIcon.h"


#include "db/uDataDM.h"
#include "db/uNewRows.h"
#include "db/uMasterLink.h"
#include "db/uProcCatalog.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

// The longest wait in Add for the new row to appear in the list before the card opens; static, so
// it is shared by every frame.
int TGridFrame::AddWaitMs = 1000;

// ---------------------------------------------------------------- TGridView

TGridView::TGridView(QWidget *parent) : QTreeView(parent)
{
    // The view shows the group proxy; sourceRow and viewIndexOfRow map through both proxies to
    // dataset rows.
    FModel = new TDatasetModel(this);
    FFilter = new TGridFilterProxy(this);
    FFilter->setSourceModel(FModel);
    FGroup = new TGridGroupProxy(this);
    FGroup->setSourceModel(FFilter);
    setModel(FGroup);

    // No editing in cells: changes go through cards and procedures.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setAlternatingRowColors(true);
    setAllColumnsShowFocus(true);
    setItemsExpandable(true);
    header()->setSectionsMovable(true);
    header()->setStretchLastSection(false);
    // Starts unsorted, so rows keep the dataset's order until the user clicks a header.
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSortingEnabled(true);
    // Quick column customisation: the header's menu shows and hides the list's columns.
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu offers each column except those marked hiddenInList. Toggling one refits, so the
    // width it frees or takes is shared out again.
    connect(header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        for (int c = 0; c < FModel->columnCount(); ++c) {
            if (FModel->columns()[c].desc.hiddenInList)
                continue;
            QAction *a = menu.addAction(FModel->columns()[c].caption);
            a->setCheckable(true);
            a->setChecked(!isColumnHidden(c));
            connect(a, &QAction::toggled, this, [this, c](bool on) {
                setColumnHidden(c, !on);
                fitColumns();
            });
        }
        menu.exec(header()->mapToGlobal(pos));
    });
    // Only a drag of the header is the user's: the program's own sizing runs fitting.
    connect(header(), &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        // Only taken as a user width when a mouse button is held, so sizes set by layout or
        // restore with no button down are never stored as the user's.
        if (!FFitting && newSize > 0 && QGuiApplication::mouseButtons() != Qt::NoButton)
            setUserWidth(logical, newSize);
    });
    connect(header(), &QHeaderView::sectionMoved, this, [this] {
        if (!FFitting)
            FUserChanged = true;
    });
}

// Returns -1 for group rows, which have no source in the group proxy, and for invalid indexes; the
// double-click handler relies on this.
int TGridView::sourceRow(const QModelIndex &viewIndex) const
{
    const QModelIndex f = FGroup->mapToSource(viewIndex);
    if (!f.isValid())
        return -1;
    const QModelIndex s = FFilter->mapToSource(f);
    return s.isValid() ? s.row() : -1;
}

// Returns an invalid index for a row out of range, a grid with no columns, or a row the filter
// hides; keepCursorVisible uses that to detect a hidden cursor.
QModelIndex TGridView::viewIndexOfRow(int sourceRow, int column) const
{
    if (sourceRow < 0 || sourceRow >= FModel->rowCount() || FModel->columnCount() == 0)
        return {};
    const QModelIndex f = FFilter->mapFromSource(FModel->index(sourceRow, column));
    return f.isValid() ? FGroup->mapFromSource(f) : QModelIndex();
}

// Base widths are proportional shares for fitColumns, not final pixel widths.
void TGridView::setBaseWidth(int column, int width)
{
    if (FBaseWidth.size() <= column)
        FBaseWidth.resize(column + 1);
    FBaseWidth[column] = width;
}

void TGridView::resizeEvent(QResizeEvent *e)
{
    QTreeView::resizeEvent(e);
    fitColumns();
}

void TGridView::paintEvent(QPaintEvent *e)
{
    QTreeView::paintEvent(e);
    // An empty list shows emptyText near the top of the viewport.
    if (model() && model()->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, emptyText);
    }
}

void TGridView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A group row is drawn as one band: a branch indicator at the tree column, shifted by its
    // depth, then bold text taken from column 0 of that row.
    if (!index.data(IsGroupRole).toBool()) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // A group row: its text across the whole row, whatever columns are hidden or moved.
    painter->save();
    const QRect r = option.rect;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->fillRect(r, selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button));
    int depth = 0;
    for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
        ++depth;
    const int x = columnViewportPosition(treePosition() < 0 ? 0 : treePosition()) + depth * indentation();
    QStyleOption branch;
    branch.initFrom(this);
    branch.rect = QRect(x, r.top(), indentation(), r.height());
    branch.state = QStyle::State_Item | QStyle::State_Children | (isExpanded(index) ? QStyle::State_Open : QStyle::State_None);
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, this);
    QFont f = font();
    f.setBold(true);
    painter->setFont(f);
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
    const QString text = model()->index(index.row(), 0, index.parent()).data().toString();
    painter->drawText(QRect(x + indentation() + 2, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

// ---------------------------------------------------------------- TFooterBar

TFooterBar::TFooterBar(TGridView *view, QWidget *parent) : QWidget(parent), FView(view)
{
    // Hidden until the first sum is added.
    setVisible(false);
    auto upd = [this] { update(); };
    // The sums are drawn under their columns, so any resize, move or horizontal scroll repaints
    // them; any change to the filter model recounts them.
    connect(view->header(), &QHeaderView::sectionResized, this, upd);
    connect(view->header(), &QHeaderView::sectionMoved, this, upd);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, upd);
    auto re = [this] { recalc(); };
    QAbstractItemModel *f = view->filterModel();
    connect(f, &QAbstractItemModel::modelReset, this, re);
    connect(f, &QAbstractItemModel::layoutChanged, this, re);
    connect(f, &QAbstractItemModel::rowsInserted, this, re);
    connect(f, &QAbstractItemModel::rowsRemoved, this, re);
    connect(f, &QAbstractItemModel::dataChanged, this, re);
}

// One entry per column: a second call for the same column replaces only its format.
void TFooterBar::setSum(int column, std::function<QString(double)> format)
{
    for (Sum &s : FSums)
        if (s.column == column) {
            s.format = std::move(format);
            recalc();
            return;
        }
    FSums.append({column, std::move(format), 0});
    setVisible(true);
    recalc();
}

// Sums the dataset value of every row that passes the filter. Rows in collapsed groups still
// count, since the group proxy is not used here.
void TFooterBar::recalc()
{
    if (FSums.isEmpty())
        return;
    TGridFilterProxy *f = FView->filterModel();
    TDatasetModel *m = FView->datasetModel();
    TListDataset *ds = m->dataset();
    for (Sum &s : FSums) {
        s.value = 0;
        const int field = m->fieldOf(s.column);
        if (!ds || field < 0)
            continue;
        // Summed in kopecks, so a footer is exactly the sum of the cells above it.
        TMoney total;
        const int n = f->rowCount();
        try {
            for (int r = 0; r < n; ++r)
                total += TMoney::fromVariant(ds->value(f->mapToSource(f->index(r, 0)).row(), field));
            s.value = total.toDouble();
        } catch (const std::overflow_error &) {
            for (int r = 0; r < n; ++r)
                s.value += ds->value(f->mapToSource(f->index(r, 0)).row(), field).toDouble();
        }
    }
    update();
}

double TFooterBar::sum(int column) const
{
    for (const Sum &s : FSums)
        if (s.column == column)
            return s.value;
    return 0;
}

QString TFooterBar::text(int column) const
{
    for (const Sum &s : FSums)
        if (s.column == column)
            return s.format ? s.format(s.value) : formatMoney(s.value);
    return {};
}

QSize TFooterBar::sizeHint() const { return {100, fontMetrics().height() + 8}; }

void TFooterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    p.setPen(palette().color(QPalette::ButtonText));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    QWidget *win = window();
    // The viewport's left edge relative to the footer. Both are mapped to the window so the text
    // lines up with the columns past frame borders; sectionViewportPosition already includes the
    // horizontal scroll.
    const int x0 = FView->viewport()->mapTo(win, QPoint(0, 0)).x() - mapTo(win, QPoint(0, 0)).x();
    for (const Sum &s : FSums) {
        if (FView->header()->isSectionHidden(s.column))
            continue;
        const int x = x0 + FView->header()->sectionViewportPosition(s.column);
        const int w = FView->header()->sectionSize(s.column);
        // Right-aligned inside the column's width, with a little padding on each side.
        p.drawText(QRect(x + 2, 0, w - 6, height()), Qt::AlignRight | Qt::AlignVCenter, text(s.column));
    }
}

// ---------------------------------------------------------------- TGridFrame

namespace {
QString themeIconOf(const QString &action)
{
    // Theme icon names by action object name; an action not listed gets an empty name.
    static const QHash<QString, QString> names = {
        {QStringLiteral("actAdd"), QStringLiteral("list-add")},
        {QStringLiteral("actEdit"), QStringLiteral("accessories-text-editor")},
        {QStringLiteral("actDel"), QStringLiteral("edit-delete")},
        {QStringLiteral("actRefresh"), QStringLiteral("view-refresh")},
        {QStringLiteral("actDblClick"), QStringLiteral("go-jump")},
        {QStringLiteral("actExportCsv"), QStringLiteral("document-save-as")},
    };
    return names.value(action);
}
} // namespace

TGridFrame::TGridFrame(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    gbGrid = new QGroupBox(this);
    gbGrid->setObjectName(QStringLiteral("gbGrid"));
    lay->addWidget(gbGrid);
    auto *inner = new QVBoxLayout(gbGrid);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->setSpacing(0);

    auto makeAction = [this](const QString &caption, const QString &name, QStyle::StandardPixmap icon) {
        auto *a = new QAction(themeIcon(themeIconOf(name), style()->standardIcon(icon)), caption, this);
        a->setObjectName(name);
        a->setToolTip(caption);
        return a;
    };
    actAdd = makeAction(QStringLiteral("Добавить"), QStringLiteral("actAdd"), QStyle::SP_FileDialogNewFolder);
    actEdit = makeAction(QStringLiteral("Изменить"), QStringLiteral("actEdit"), QStyle::SP_FileDialogDetailedView);
    actDel = makeAction(QStringLiteral("Удалить"), QStringLiteral("actDel"), QStyle::SP_TrashIcon);
    actRefresh = makeAction(QStringLiteral("Обновить"), QStringLiteral("actRefresh"), QStyle::SP_BrowserReload);
    actDblClick = makeAction(QStringLiteral("Выбрать"), QStringLiteral("actDblClick"), QStyle::SP_DialogOkButton);

    sToolBar1 = new QToolBar(gbGrid);
    sToolBar1->setObjectName(QStringLiteral("sToolBar1"));
    sToolBar1->setFixedHeight(42);
    sToolBar1->setIconSize(QSize(24, 24));
    // Fixed 40×40 buttons in the 42-px-high bar give every button the same size whatever the
    // style.
    for (QAction *a : {actRefresh, actAdd, actEdit, actDel}) {
        sToolBar1->addAction(a);
        if (auto *b = qobject_cast<QToolButton *>(sToolBar1->widgetForAction(a)))
            b->setFixedSize(40, 40);
    }
    actExportCsv = makeAction(QStringLiteral("Экспорт в CSV…"), QStringLiteral("actExportCsv"), QStyle::SP_DialogSaveButton);
    sToolBar1->addSeparator();
    sToolBar1->addAction(actExportCsv);
    if (auto *b = qobject_cast<QToolButton *>(sToolBar1->widgetForAction(actExportCsv)))
        b->setFixedSize(40, 40);
    inner->addWidget(sToolBar1);

    GridView = new TGridView(gbGrid);
    GridView->setObjectName(QStringLiteral("GridView"));
    inner->addWidget(GridView, 1);
    Footer = new TFooterBar(GridView, gbGrid);
    inner->addWidget(Footer);

    // Each button runs the window's handler when setup registered one (replace or extend),
    // otherwise the frame's own step. actDblClick is not wired here; setup connects it directly.
    connect(actRefresh, &QAction::triggered, this, [this] { FHandlers.contains(actRefresh) ? FHandlers[actRefresh]() : Refresh(); });
    connect(actAdd, &QAction::triggered, this, [this] { FHandlers.contains(actAdd) ? FHandlers[actAdd]() : Add(); });
    connect(actEdit, &QAction::triggered, this, [this] { FHandlers.contains(actEdit) ? FHandlers[actEdit]() : Edit(); });
    connect(actDel, &QAction::triggered, this, [this] { FHandlers.contains(actDel) ? FHandlers[actDel]() : Delete(); });
    GridView->addAction(actExportCsv);
    GridView->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(actExportCsv, &QAction::triggered, this, [this] {
        // The first non-empty window title found walking up the parents.
        QString title;   // the list window's caption names the file
        for (QWidget *w = this; w && title.isEmpty(); w = w->parentWidget())
            title = w->windowTitle();
        CsvExport::exportGrid(this, GridView, title);
    });
    // A double-click on a group row does nothing, since it maps to no dataset row.
    connect(GridView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (GridView->sourceRow(i) >= 0)
            DblClick();
    });
    // The view's current index drives the dataset; a model reset goes the other way.
    connect(GridView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur) { syncDatasetToView(cur); });
    // A model reset (refresh, new filter) leaves no current index: put the cursor back.
    connect(GridView->groupModel(), &QAbstractItemModel::modelReset, this, [this] { syncViewToDataset(); });
    setupKeys();
}

// The keys of every list: the same actions as the tool bar, with their keys in the
// tool tips and in the grid's context menu.
void TGridFrame::setupKeys()
{
    // Sets the shortcuts and appends their native key names to the tool tip.
    const auto keys = [](QAction *a, const QList<QKeySequence> &seq, Qt::ShortcutContext context) {
        a->setShortcuts(seq);
        a->setShortcutContext(context);
        QStringList names;
        for (const QKeySequence &k : seq)
            names << k.toString(QKeySequence::NativeText);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(a->text(), names.join(QStringLiteral(", "))));
    };
    // Insert, F2 and Delete only on the grid: in the search field they edit its text.
    keys(actAdd, {QKeySequence(Qt::Key_Insert)}, Qt::WidgetShortcut);
    keys(actEdit, {QKeySequence(Qt::Key_F2)}, Qt::WidgetShortcut);
    // Enter is listed too because eventFilter turns Enter on the grid into Edit.
    actEdit->setToolTip(QStringLiteral("%1 (Enter, F2)").arg(actEdit->text()));
    keys(actDel, {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut);
    // F5 and Find work anywhere inside the frame, the search field included.
    keys(actRefresh, {QKeySequence(Qt::Key_F5)}, Qt::WidgetWithChildrenShortcut);
    actSearch = new QAction(QStringLiteral("Поиск"), this);
    actSearch->setObjectName(QStringLiteral("actSearch"));
    keys(actSearch, {QKeySequence(QKeySequence::Find)}, Qt::WidgetWithChildrenShortcut);
    // Added to the frame itself so their shortcuts are live; actSearch has no button.
    addAction(actRefresh);
    addAction(actSearch);

    edSearch = new QLineEdit(sToolBar1);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setAccessibleName(QStringLiteral("Поиск"));
    edSearch->setPlaceholderText(QStringLiteral("Поиск (Ctrl+F)"));
    edSearch->setToolTip(QStringLiteral("Строки, где в каком-либо столбце есть этот текст (Esc — очистить)"));
    edSearch->setClearButtonEnabled(true);
    edSearch->setMinimumWidth(120);
    edSearch->setMaximumWidth(260);
    auto *gap = new QWidget(sToolBar1);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sToolBar1->addWidget(gap);
    sToolBar1->addWidget(edSearch);
    // Filtered for Esc and Down; see eventFilter.
    edSearch->installEventFilter(this);
    connect(edSearch, &QLineEdit::textChanged, this, &TGridFrame::applySearch);
    connect(actSearch, &QAction::triggered, this, [this] {
        edSearch->setFocus(Qt::ShortcutFocusReason);
        edSearch->selectAll();
    });

    // Menu and keys act on the grid: the actions live on it too.
    GridView->insertActions(actExportCsv, {actAdd, actEdit, actDel, actRefresh});
    auto *sep = new QAction(GridView);
    sep->setSeparator(true);
    GridView->insertAction(actExportCsv, sep);
    GridView->installEventFilter(this);
    // The tool bar's buttons are reached with Tab too.
    for (QToolButton *b : sToolBar1->findChildren<QToolButton *>())
        b->setFocusPolicy(Qt::TabFocus);
}

// Watches the current top-level window on each show and drops the filter from an earlier one, so
// Ctrl+F reaches the right window if the frame is moved.
void TGridFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (window() != FWatchedWindow) {
        if (FWatchedWindow)
            FWatchedWindow->removeEventFilter(this);
        FWatchedWindow = window();
        FWatchedWindow->installEventFilter(this);
    }
}

bool TGridFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    // When Ctrl+F reaches the window unhandled, only the first visible frame of the focused form
    // searches and the others let it pass. With two lists in one dialog, that is the first in
    // findChildren order.
    if (watched == FWatchedWindow && k->matches(QKeySequence::Find)) {
        // Nothing on the way took it (a filter field, say): the first list of the
        // window the user is in searches (a list window of the main window, a dialog).
        QWidget *form = FWatchedWindow;
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (qobject_cast<TfmBase *>(w) || qobject_cast<TfmDialog *>(w)) {
                form = w;
                break;
            }
        for (TGridFrame *f : form->findChildren<TGridFrame *>())
            if (f->isVisible()) {
                if (f == this) {
                    actSearch->trigger();
                    return true;
                }
                break;
            }
        return QWidget::eventFilter(watched, event);
    }
    // Keys with Shift, Ctrl or Alt pass untouched; the keypad's Enter still counts as plain.
    const bool plain = k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier;
    if (watched == edSearch && plain) {
        // Esc empties the search (a second Esc goes on to the window), Down goes to the rows.
        if (k->key() == Qt::Key_Escape && !edSearch->text().isEmpty()) {
            edSearch->clear();
            return true;
        }
        if (k->key() == Qt::Key_Down) {
            GridView->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    if (watched == GridView && plain && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
        // Enter edits; where the list cannot edit, a dialog's default button takes it (a
        // picker chooses), elsewhere the list's own double-click step.
        const bool edit = actEdit->isEnabled() && actEdit->isVisible();
        const auto *dialog = qobject_cast<const TfmDialog *>(window());
        // Choosing needs a window handler for DblClick and is left to the dialog when its OK
        // button is the default.
        const bool choose = !(dialog && dialog->okDefault()) && actDblClick->isEnabled() && actDblClick->isVisible() &&
                            FSetup.handlers().contains(TFrameAction::DblClick);
        // Enter does nothing with no current row.
        if ((edit || choose) && dataset() && dataset()->currentRow() >= 0) {
            (edit ? actEdit : actDblClick)->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TGridFrame::search(const QString &text)
{
    // setText emits textChanged, which runs applySearch. When the text is unchanged the search is
    // applied again, for example after the data changed.
    if (edSearch->text() != text)
        edSearch->setText(text);   // its textChanged searches
    else
        applySearch();
}

void TGridFrame::applySearch()
{
    TGridFilterProxy *f = GridView->filterModel();
    QVector<int> shown;
    // Only columns shown now are searched; a column hidden later is still searched until the next
    // search.
    for (int c = 0; c < GridView->columnCount(); ++c)
        if (!GridView->isColumnHidden(c))
            shown << c;
    f->setSearchColumns(shown);
    f->setSearchText(edSearch->text());
    // A search that found nothing left no current row: the next one that finds rows gives one.
    if (TListDataset *ds = dataset(); ds && ds->currentRow() < 0 && !ds->modified() && f->rowCount() > 0)
        ds->setCurrentRow(f->mapToSource(f->index(0, 0)).row());
    keepCursorVisible();
    syncViewToDataset();
    // A grouped view is expanded so that matches inside collapsed groups are seen.
    if (!GridView->groupModel()->groupColumns().isEmpty())
        GridView->expandAll();
}

TGridFrame::~TGridFrame()
{
    // Runs before the base destructor deletes the children, so GridView still exists to read the
    // layout from.
    saveColumnsLayout();
    delete DictFM;
}

QString TGridFrame::setupMessage(const QString &what) const
{
    // The window is named by formName, or by its class when it has no name.
    QString form = formName();
    if (form.isEmpty() && window())
        form = QString::fromLatin1(window()->metaObject()->className());
    return QStringLiteral("Окно «%1», список «%2»: %3").arg(form, objectName(), what);
}

void TGridFrame::setupFailed(const QString &what) const { throw EFrameSetupError(setupMessage(what)); }

// Checks run in order: data module, dataset, a procedure set if any frame step of Add, Edit or
// Delete is used, a card if Add or Edit uses the frame's step, then every required procedure. All
// missing procedures are reported in one message. The dataset found is returned through ds.
void TGridFrame::checkSetup(const TFrameSetup &s, TListDataset *&ds) const
{
    if (!DataDM)
        setupFailed(QStringLiteral("нет модуля данных"));
    ds = DataDM->dataset(s.dataset);
    if (!ds)
        setupFailed(QStringLiteral("нет набора данных «%1»").arg(s.dataset));
    const bool steps = s.usesFrameStep(TFrameAction::Add) || s.usesFrameStep(TFrameAction::Edit) ||
                       s.usesFrameStep(TFrameAction::Del);
    if (s.procName.isEmpty() && steps)
        setupFailed(QStringLiteral("не указан набор процедур для добавления, изменения и удаления"));
    // A list whose Add and Edit are both replaced or switched off needs no card.
    if (!s.card && (s.usesFrameStep(TFrameAction::Add) || s.usesFrameStep(TFrameAction::Edit)))
        setupFailed(QStringLiteral("не задана карточка для добавления и изменения"));
    QStringList missing;
    for (const QString &p : s.requiredProcedures())
        if (!procedureExists(DataDM->db(), p))
            missing << QStringLiteral("«%1»").arg(p);
    if (!missing.isEmpty())
        setupFailed((missing.size() == 1 ? QStringLiteral("в базе данных нет процедуры ")
                                         : QStringLiteral("в базе данных нет процедур ")) +
                    missing.join(QStringLiteral(", ")));
}

void TGridFrame::setup(const TFrameSetup &s)
{
    TListDataset *ds = nullptr;
    // Every check, the master lookup and the link creation come before any member changes, so a
    // failed setup throws EFrameSetupError and leaves the frame as it was.
    checkSetup(s, ds);

    TListDataset *master = nullptr;
    if (s.master.isSet()) {
        // A master frame must have been set up earlier, or it has no dataset yet.
        if (s.master.masterFrame) {
            master = s.master.masterFrame->dataset();
            if (!master)
                setupFailed(QStringLiteral("ведущий список «%1» ещё не настроен").arg(s.master.masterFrame->objectName()));
        } else {
            master = DataDM->dataset(s.master.masterDataset);
            if (!master)
                setupFailed(QStringLiteral("нет ведущего набора данных «%1»").arg(s.master.masterDataset));
        }
        if (master == ds)
            setupFailed(QStringLiteral("список не может следовать за самим собой"));
        if (master->isOpen() && master->fieldIndex(s.master.keyColumn) < 0)
            setupFailed(QStringLiteral("в наборе данных «%1» нет столбца «%2»").arg(master->name(), s.master.keyColumn));
    }
    TMasterLink *link = nullptr;
    if (master) {
        try {
            link = new TMasterLink(master, s.master.keyColumn, ds, s.master.param, this);
        } catch (const EMasterLinkError &e) {
            setupFailed(e.message());
        }
    }

    FSetup = s;
    // A repeated setup replaces the earlier link.
    delete FMasterLink;
    FMasterLink = link;
    if (link) {
        // A master row change re-reads through actRefresh, so a window's own Refresh handler runs.
        // When Refresh is switched off, the frame's own Refresh runs.
        link->setReread([this] { actRefresh->isEnabled() ? actRefresh->trigger() : Refresh(); });
        connect(link, &TMasterLink::failed, this, [this](const QString &m) { showErrorText(this, setupMessage(m)); });
    }
    setDataset(ds);
    ProcName = s.procName;
    AddCaption = s.addCaption;
    EditCaption = s.editCaption;
    DelCaption = s.delCaption;
    InitValues = s.initValues;
    if (!s.groupCaption.isEmpty())
        gbGrid->setTitle(s.groupCaption);
    if (s.card) {
        const TFrameSetup::CardFactory factory = s.card;
        const QString editProc = s.editProcedure();
        // The card is made on demand in Add and Edit, owned through DictFM, and freed after each
        // run.
        CreateDictFM = [this, factory, editProc] { DictFM = factory(GridView, editProc); };
    } else {
        CreateDictFM = nullptr;
    }
    const std::pair<TFrameAction, QAction *> actions[] = {{TFrameAction::Refresh, actRefresh},
                                                          {TFrameAction::Add, actAdd},
                                                          {TFrameAction::Edit, actEdit},
                                                          {TFrameAction::Del, actDel},
                                                          {TFrameAction::DblClick, actDblClick}};
    for (const auto &[kind, action] : actions) {
        // A switched-off action is hidden and disabled. An empty handler removes an earlier one,
        // so a repeated setup resets the handlers.
        if (s.isOff(kind))
            switchOff(action);
        if (kind == TFrameAction::DblClick) {
            // actDblClick has no step of its own: its old connection is dropped, and without a
            // window handler triggering it does nothing.
            disconnect(actDblClick, &QAction::triggered, this, nullptr);
            if (s.handlers().contains(kind))
                connect(actDblClick, &QAction::triggered, this, s.handlers().value(kind));
        } else {
            setActionHandler(action, s.handlers().value(kind));
        }
    }
}

// If setup throws, the half-made frame is deleted before the exception goes on, so it never stays
// in the parent.
TGridFrame *TGridFrame::make(QWidget *parent, const QString &name, const TFrameSetup &setup)
{
    auto *f = new TGridFrame(parent);
    f->setObjectName(name);
    try {
        f->setup(setup);
    } catch (...) {
        delete f;
        throw;
    }
    return f;
}

void TGridFrame::setDataset(TListDataset *ds)
{
    // The old dataset's cursor signal is dropped first, so only the current dataset drives the
    // view.
    disconnect(FCurrentConn);
    GridView->datasetModel()->setDataset(ds);
    if (ds)
        FCurrentConn = connect(ds, &TListDataset::currentRowChanged, this, [this] { syncViewToDataset(); });
}

void TGridFrame::setActionHandler(QAction *action, std::function<void()> handler)
{
    if (handler)
        FHandlers[action] = std::move(handler);
    else
        FHandlers.remove(action);
}

void TGridFrame::switchOff(QAction *action)
{
    // runAction and the Enter check both skip an action switched off this way.
    action->setEnabled(false);
    action->setVisible(false);
}

void TGridFrame::runAction(QAction *action)
{
    // Skips disabled actions: Add, Edit and Delete then refresh nothing when Refresh is switched
    // off.
    if (action->isEnabled())
        action->trigger();
}

// FSyncing breaks the loop: setCurrentIndex emits currentChanged, whose syncDatasetToView returns
// at once, and setCurrentRow in syncDatasetToView re-enters here the same way.
void TGridFrame::syncViewToDataset()
{
    TListDataset *ds = dataset();
    if (FSyncing || !ds)
        return;
    FSyncing = true;
    const QModelIndex idx = GridView->viewIndexOfRow(ds->currentRow());
    if (idx.isValid()) {
        GridView->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        // A current row the filter hides leaves nothing selected.
        GridView->selectionModel()->clearSelection();
    }
    FSyncing = false;
}

// The cursor never rests on a row the filter hides: the edit and delete steps act on
// the current row, which must be the one the user sees chosen.
void TGridFrame::keepCursorVisible()
{
    TListDataset *ds = dataset();
    // A modified row stays current, because a card is editing it.
    if (!ds || ds->modified() || ds->currentRow() < 0 || GridView->columnCount() == 0)
        return;
    if (GridView->viewIndexOfRow(ds->currentRow()).isValid())
        return;
    TGridFilterProxy *f = GridView->filterModel();
    const QModelIndex first = f->index(0, 0);
    // For example, a filter hiding current row 7 whose first shown row is source row 3 moves the
    // cursor to 3; with no row shown it becomes -1.
    ds->setCurrentRow(first.isValid() ? f->mapToSource(first).row() : -1);
}

void TGridFrame::syncDatasetToView(const QModelIndex &current)
{
    TListDataset *ds = dataset();
    // An edited row is never left from the grid: moving would drop the card's input.
    if (FSyncing || !ds || ds->modified())
        return;
    const int row = GridView->sourceRow(current);
    // A group row leaves the dataset's cursor where it was.
    if (row < 0)
        return;
    FSyncing = true;
    ds->setCurrentRow(row);
    FSyncing = false;
}

int TGridFrame::columnOf(const QString &fieldName) const { return GridView->datasetModel()->columnOfField(fieldName); }

QString TGridFrame::columnCaption(const QString &fieldName) const
{
    const int c = columnOf(fieldName);
    return c < 0 ? QString() : GridView->columns()[c].caption;
}

// Used to name the row in Delete's error message: the first visible Text column, in on-screen
// order, with a non-empty trimmed value.
QString TGridFrame::recordTitle() const
{
    TListDataset *ds = dataset();
    if (!ds || ds->currentRow() < 0)
        return {};
    // The first text the user sees in the row names it (a plate, a name, a number).
    const QHeaderView *h = GridView->header();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (GridView->isColumnHidden(c) || GridView->columns()[c].desc.kind != TColumnKind::Text)
            continue;
        const int f = GridView->datasetModel()->fieldOf(c);
        const QString t = f >= 0 ? ds->value(ds->currentRow(), f).toString().trimmed() : QString();
        if (!t.isEmpty())
            return t;
    }
    return {};
}

int TGridFrame::visibleRowCount() const { return GridView->filterModel()->rowCount(); }

// Returning false leaves the field out of the grid. That happens with no valid description, a
// lookup source that is missing, or one lacking the lookup field or ID. The lookup source is
// opened here. The widths set are base shares for fitColumns.
bool TGridFrame::createColumn(const TFieldInfo &field, TGridColumn &col)
{
    col.fieldName = field.name;
    col.desc = describeColumn(field.name, field.isFloating());
    if (!col.desc.valid)
        return false;
    col.caption = col.desc.caption;
    switch (col.desc.kind) {
    case TColumnKind::Lookup: {
        TListDataset *lk = DataDM ? DataDM->lookupSource(col.desc.lookupName) : nullptr;
        if (!lk)
            return false;
        lk->open();
        if (lk->fieldIndex(col.desc.lookupField) < 0 || lk->fieldIndex(QStringLiteral("ID")) < 0)
            return false;
        col.lookup = lk;
        col.width = 150;
        break;
    }
    case TColumnKind::Check:
        col.width = 80;
        break;
    case TColumnKind::Money:
        col.width = 250;
        break;
    default:
        col.width = 150;
    }
    return true;
}

void TGridFrame::createColumns()
{
    TListDataset *ds = dataset();
    QVector<TGridColumn> made;
    // Only fields without a column yet are added; existing columns and their settings stay, so a
    // refresh after fields were added appends the new ones.
    for (const TFieldInfo &f : ds->fields()) {
        const int existing = columnOf(f.name);
        if (existing >= 0 && GridView->columns()[existing].fieldName == f.name)
            continue;
        TGridColumn col;
        if (createColumn(f, col))
            made << col;
    }
    if (made.isEmpty())
        return;
    // All at once: the view lays out its rows once, not once per column.
    TDatasetModel *m = GridView->datasetModel();
    const int first = m->columnCount();
    m->appendColumns(made);
    for (int i = 0; i < made.size(); ++i) {
        // New columns get their base share and their hidden flag before a single refit.
        GridView->setBaseWidth(first + i, made[i].width);
        GridView->setColumnHidden(first + i, made[i].desc.hiddenInList);
    }
    GridView->fitColumns();
}

QString TGridFrame::captionFile()
{
    // The user's ini folder plus the executable's base name plus .ini; with no data module the
    // path is relative.
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return (DataDM ? DataDM->UserIniFolder : QString()) + base + QStringLiteral(".ini");
}

// Empty when the frame has no parent.
QString TGridFrame::formName() const
{
    // The nearest list window, dialog or card.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<TfmBase *>(w) || qobject_cast<TfmBaseSingleForm *>(w) || w->isWindow())
            return w->objectName();
    return {};
}

// Names the frame's entries, as window.frame, in both the caption file and the column layout
// settings.
QString TGridFrame::captionSection() const { return formName() + QLatin1Char('.') + objectName(); }

void TGridFrame::readWriteCaptions()
{
    using namespace ShippedCaptions;
    TDatasetModel *m = GridView->datasetModel();
    if (m->columnCount() == 0)
        return;
    TCaptionFile ini(captionFile());
    const QString section = captionSection();
    for (int c = 0; c < m->columnCount(); ++c) {
        const TGridColumn &col = m->columns()[c];
        Source from = Source::None;
        // resolve also reports where the caption came from. A column's caption changes only when
        // it differs, and the file is saved on each call.
        const QString v = resolve(ini, section, col.fieldName, col.desc.caption, &from);
        if (v != col.caption)
            m->setCaption(c, v);
        // The file gets what it lacks: a shipped caption where it came from, and a
        // column with no caption anywhere gets an entry the user may rename.
        if (from == Source::ShippedAllLists)
            ini.setValue(kAllLists, col.fieldName, v);
        else if (from == Source::ShippedSection || from == Source::None)
            ini.setValue(section, col.fieldName, v);
    }
    ini.save();
}

void TGridFrame::Refresh()
{
    TListDataset *ds = dataset();
    // The top visible row and the current row are remembered by position, not by ID. If the list
    // shrinks from 13 rows to 10 while row 12 was current, row 9 becomes current.
    const QModelIndex top = GridView->indexAt(QPoint(1, 1));
    const int topRow = top.isValid() && !GridView->groupModel()->isGroup(top) ? GridView->sourceRow(top) : -1;
    const int current = ds ? ds->currentRow() : -1;
    if (ds) {
        try {
            ds->close();
            ds->open();
            createColumns();
        } catch (const std::exception &e) {
            showMessage(this, QStringLiteral("Ошибка обновления"),
                        QStringLiteral("Не удалось обновить таблицу\r\nПричина: ") + exceptionText(e),
                        QMessageBox::Critical);
        }
    }
    readWriteCaptions();
    // After captions and before measuring; it has effect only on the first refresh with columns.
    restoreColumnsLayout();
    GridView->measureColumns();
    if (ds && ds->rowCount() > 0) {
        ds->setCurrentRow(std::clamp(current, 0, ds->rowCount() - 1));
        keepCursorVisible();
        syncViewToDataset();
        if (topRow >= 0) {
            const QModelIndex t = GridView->viewIndexOfRow(std::min(topRow, ds->rowCount() - 1));
            if (t.isValid())
                GridView->scrollTo(t, QAbstractItemView::PositionAtTop);
        }
    }
    // Emitted even when reopening failed.
    emit refreshed();
}

void TGridFrame::freeCard()
{
    delete DictFM;
    DictFM = nullptr;
}

void TGridFrame::Add()
{
    // The settling wait lets events through: a second add, an edit or a delete arriving
    // then would free or replace the card this run is about to show.
    if (FInProtocol)
        return;
    FInProtocol = true;
    const auto done = qScopeGuard([this] { FInProtocol = false; });
    if (!DictFM && CreateDictFM)
        CreateDictFM();
    if (!DictFM)
        return;
    // The card calls the procedures of this set.
    DictFM->SetName = ProcName;   // its save also clears the new row's note
    DictFM->setWindowTitle(AddCaption);
    DictFM->SetEditMode(false);
    // The new row matches no search: it would be hidden behind one.
    if (edSearch)
        edSearch->clear();
    try {
        // Noted as this workstation's: should it end with the card open, a later
        // start removes the row again.
        NewID = NewRows::begin(DataDM->db(), DataDM->Query(), ProcName);
    } catch (const std::exception &e) {
        freeCard();
        showErrorText(this, exceptionText(e));
        return;
    }
    bool accepted = false;
    try {
        runAction(actRefresh);
        if (InitValues)
            InitValues(nullptr);
        // The card opens once the new row is in the list and current; a window that
        // re-reads its list later (a timer, a master list) gets at most AddWaitMs.
        QElapsedTimer t;
        t.start();
        // User input is excluded, so only timers and queued work such as a window's delayed
        // re-read run meanwhile. The list is polled about every 20 ms until locate finds NewID or
        // AddWaitMs passes.
        while (!(dataset() && dataset()->locate(QStringLiteral("ID"), NewID)) && t.elapsed() < AddWaitMs)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        // Without the new row the card would edit whatever row is current and write
        // over another record: the addition is abandoned instead.
        if (!dataset() || !dataset()->locate(QStringLiteral("ID"), NewID))
            throw std::runtime_error("Новая запись не найдена в списке.");
        accepted = DictFM->Execute();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionClassName(e) + QStringLiteral(": ") + exceptionText(e));
        accepted = false;
    }
    // NewRows::accepted failing is only logged: the row was saved.
    if (accepted) {
        // Normally gone with the card's save already; a card saving its own way leaves it.
        try {
            NewRows::accepted(DataDM->Query(), ProcName, NewID);
        } catch (const std::exception &e) {
            qWarning("%s", qPrintable(exceptionText(e)));
        }
    } else {
        // On cancel or error, pending changes are undone and the new row is dropped. If that
        // fails, the error is shown and no refresh follows.
        try {
            if (TListDataset *ds = dataset())
                ds->cancel();
            NewRows::drop(DataDM->db(), DataDM->Query(), ProcName, NewID);
        } catch (const std::exception &e) {
            freeCard();
            showErrorText(this, exceptionText(e));
            return;
        }
    }
    runAction(actRefresh);
    freeCard();
}

void TGridFrame::Edit()
{
    if (FInProtocol)
        return;
    FInProtocol = true;
    const auto done = qScopeGuard([this] { FInProtocol = false; });
    if (!DictFM && CreateDictFM)
        CreateDictFM();
    if (!DictFM)
        return;
    // A card made here is freed again when there is no row to edit.
    if (!dataset() || dataset()->currentRow() < 0) {
        freeCard();   // an empty list has no row to edit
        return;
    }
    DictFM->SetName = ProcName;
    DictFM->setWindowTitle(EditCaption);
    DictFM->SetEditMode(true);
    const bool ok = DictFM->Execute();
    if (!ok) {
        if (TListDataset *ds = dataset())
            ds->cancel();   // nothing half-applied stays in the list
    }
    // Only a saved edit re-reads the list.
    if (ok)
        runAction(actRefresh);
    freeCard();
}

void TGridFrame::Delete()
{
    TListDataset *ds = dataset();
    // Refused while Add or Edit is running, and on an empty list.
    if (FInProtocol || !ds || ds->currentRow() < 0)
        return;
    const QString question = DelCaption.trimmed().isEmpty()
                                 ? QStringLiteral("Вы уверены, что хотите удалить выбранную строку?")
                                 : DelCaption;
    if (!askOkCancel(this, QStringLiteral("Подтверждение"), question))
        return;
    try {
        // Runs the set's Del procedure with the current row's ID. A database error is shown with
        // the procedure set and the row's title.
        DataDM->Query().execProc(ProcName + QStringLiteral("Del"), {ds->fieldValue(QStringLiteral("ID"))});
    } catch (const EDatabaseError &e) {
        showError(this, e, ProcName, recordTitle(), true);
        return;
    } catch (const std::exception &e) {
        showErrorText(this, QStringLiteral("Ошибка при удалении.\r\nТекст ошибки:\r\n") + exceptionClassName(e) +
                                QLatin1Char(' ') + exceptionText(e));
        return;
    }
    runAction(actRefresh);
}

void TGridFrame::DblClick()
{
    // Edit wins when available; otherwise the window's handler connected in setup runs.
    if (actEdit->isEnabled() && actEdit->isVisible())
        Edit();
    else if (actDblClick->isEnabled() && actDblClick->isVisible())
        actDblClick->trigger();
}

void TGridFrame::setFilter(TGridFilterProxy::Predicate predicate)
{
    // After the filter changes, the cursor leaves any row now hidden and the view selects it
    // again.
    GridView->filterModel()->setPredicate(std::move(predicate));
    keepCursorVisible();
    syncViewToDataset();
}

void TGridFrame::setFilter(const TFilterCriteria &criteria)
{
    GridView->filterModel()->setCriteria(criteria);
    keepCursorVisible();
    syncViewToDataset();
}

void TGridFrame::setGroupColumns(const QStringList &fieldNames)
{
    QVector<int> cols;
    // Unknown field names are skipped; an empty list ungroups and removes branch decoration.
    for (const QString &n : fieldNames)
        if (int c = columnOf(n); c >= 0)
            cols << c;
    GridView->setRootIsDecorated(!cols.isEmpty());
    // The tree's branches go into the first column the user sees (the key column is hidden).
    int first = 0;
    // The first visible column in on-screen order carries the branches.
    for (int v = 0; v < GridView->header()->count(); ++v)
        if (!GridView->header()->isSectionHidden(GridView->header()->logicalIndex(v))) {
            first = GridView->header()->logicalIndex(v);
            break;
        }
    GridView->setTreePosition(first);
    GridView->groupModel()->setGroupColumns(cols);
    syncViewToDataset();
}

void TGridFrame::expandAll()
{
    GridView->expandAll();
}

void TGridFrame::addFooterSum(const QString &fieldName, std::function<QString(double)> format)
{
    // An unknown field is ignored; with no format the sum is shown as money.
    const int c = columnOf(fieldName);
    if (c >= 0)
        Footer->setSum(c, std::move(format));
}
