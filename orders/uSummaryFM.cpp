/*
 * Builds the summary window: a period bar with date edits and quick-period buttons, a line of
 * today's storage figures, and four tabbed panels of bar charts with a table tab each. Typed dates
 * go through the base form's filterChanged, and the reading happens when tmrFilterTimer calls
 * RefreshPanels; quick buttons set both dates with signals blocked and read at once. RefreshPanels
 * clears every panel, fills the storage line, and for a valid period reads four lists with
 * DATE_FROM and DATE_TO, handing each to its show method. Each show method fills its table. If
 * rows came, it draws bars through setBars and flips the chart stack from the no-data label to the
 * chart. The tables copy rows as tab-separated text and export to CSV. Service and debtor rows and
 * bars emit the record's key.
 */
#include "orders/uSummaryFM.h"

#include "db/uDataDM.h"
#include "ui/uCsvExport.h"
#include "ui/uDatasetModel.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QRegularExpression>
#include <QTableWidget>
#include <QValueAxis>
#include <functional>

namespace {

const QString kNoData = QStringLiteral("Нет данных");
// Longer periods are charted by month: a bar a day would be a hair.
constexpr int kDaysChartedByDay = 62;

// Cells are selectable but not editable. An optional key goes into Qt::UserRole; the activation
// handlers and bar clicks read it from column 0.
QTableWidgetItem *textItem(const QString &text, const QVariant &key = {})
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (key.isValid())
        item->setData(Qt::UserRole, key);
    return item;
}

// Right alignment also marks the cell as a figure for tableCells, which strips its grouping
// spaces.
QTableWidgetItem *numberItem(const QString &text)
{
    QTableWidgetItem *item = textItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Tables are sized before they are filled: a row inserted at a time is slow
// for the thousands of debtors a busy year has.
void setRow(QTableWidget *t, int row, const QList<QTableWidgetItem *> &items)
{
    // Items go in from column 0 into a row that must already exist, since the show methods set
    // rowCount first. The table takes ownership of each item.
    for (int c = 0; c < items.size(); ++c)
        t->setItem(row, c, items[c]);
}

// Bar heights in whole roubles on the axis; the tables carry the kopecks.
QValueAxis *valueAxis(double max, const QFont &font)
{
    auto *axis = new QValueAxis;
    // Leaves 10% room above the highest bar: a maximum of 4500 gives 4950 before applyNiceNumbers
    // rounds the range to even steps. A maximum of 0 or below gives 0 to 1, so an all-zero chart
    // still has an axis.
    axis->setRange(0, max > 0 ? max * 1.1 : 1);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setLabelsFont(font);
    axis->applyNiceNumbers();
    return axis;
}

} // namespace

// The header line comes first. It is followed by the selected rows, or by every row when nothing
// is selected, and the text ends with a newline. With rows 0 and 2 of five selected, the result is
// three lines: header, row 0, row 2.
QString tableText(QTableWidget *t)
{
    QSet<int> chosen;
    // Because of SelectRows, every selected cell marks its whole row; the set removes duplicates.
    for (const QModelIndex &i : t->selectionModel()->selectedRows())
        chosen.insert(i.row());
    QStringList lines;
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c)
        cells << t->horizontalHeaderItem(c)->text();
    lines << cells.join(QLatin1Char('\t'));
    for (int r = 0; r < t->rowCount(); ++r) {
        if (!chosen.isEmpty() && !chosen.contains(r))
            continue;
        cells.clear();
        for (int c = 0; c < t->columnCount(); ++c)
            cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Every row for the spreadsheet; figures without their digit grouping.
static QVector<QStringList> tableCells(QTableWidget *t)
{
    QVector<QStringList> out;
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c)
        cells << t->horizontalHeaderItem(c)->text();
    out << cells;
    for (int r = 0; r < t->rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < t->columnCount(); ++c) {
            const QTableWidgetItem *it = t->item(r, c);
            QString text = it ? it->text() : QString();
            // Only right-aligned cells lose every space, no-break space and narrow no-break space,
            // so "1 234,50" becomes "1234,50". Text cells keep their spaces.
            if (it && (it->textAlignment() & Qt::AlignRight))
                text.remove(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}]")));
            cells << text;
        }
        out << cells;
    }
    return out;
}

TSummaryFM::TSummaryFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("SummaryFM"));
    setWindowTitle(QStringLiteral("Сводка"));
    // Assumes the base form's pnlMain is laid out by a QVBoxLayout.
    auto *main = static_cast<QVBoxLayout *>(pnlMain->layout());

    // The period.
    auto *gbPeriod = new QGroupBox(QStringLiteral("Период"), pnlMain);
    gbPeriod->setObjectName(QStringLiteral("gbPeriod"));
    auto *pl = new QHBoxLayout(gbPeriod);
    // Captures the layout and group box by reference; it is used only inside the constructor.
    auto makeDate = [&](const QString &name, const QString &caption) {
        auto *label = new QLabel(caption, gbPeriod);
        auto *ed = new QDateEdit(gbPeriod);
        ed->setObjectName(name);
        ed->setCalendarPopup(true);
        ed->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        label->setBuddy(ed);
        pl->addWidget(label);
        pl->addWidget(ed);
        return ed;
    };
    // The ampersand gives a keyboard mnemonic that moves focus to the buddy date edit.
    deBegin = makeDate(QStringLiteral("deBegin"), QStringLiteral("&С:"));
    deEnd = makeDate(QStringLiteral("deEnd"), QStringLiteral("&по:"));
    pl->addSpacing(12);
    // Makes an action and a button that triggers it; the button's name swaps the "act" prefix for
    // "btn", so actWeek gives btnWeek. The current date is taken when the action fires, not when
    // it is built.
    auto quick = [&](const QString &caption, const QString &name, TQuickPeriod kind) {
        QAction *a = newAction(caption, name);
        connect(a, &QAction::triggered, this, [this, kind] {
            const auto p = quickPeriod(kind, QDate::currentDate());
            setPeriod(p.first, p.second);
        });
        auto *b = new QPushButton(caption, gbPeriod);
        b->setObjectName(QStringLiteral("btn") + name.mid(3));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        pl->addWidget(b);
        return a;
    };
    actToday = quick(QStringLiteral("Сегодня"), QStringLiteral("actToday"), TQuickPeriod::Today);
    actWeek = quick(QStringLiteral("Неделя"), QStringLiteral("actWeek"), TQuickPeriod::Week);
    actMonth = quick(QStringLiteral("Месяц"), QStringLiteral("actMonth"), TQuickPeriod::Month);
    actYear = quick(QStringLiteral("Год"), QStringLiteral("actYear"), TQuickPeriod::Year);
    pl->addSpacing(12);
    lblMessage = new QLabel(gbPeriod);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setStyleSheet(QStringLiteral("color: #a00000;"));
    pl->addWidget(lblMessage, 1);
    main->addWidget(gbPeriod);

    auto *gbStorage = new QGroupBox(QStringLiteral("Хранение шин на сегодня"), pnlMain);
    gbStorage->setObjectName(QStringLiteral("gbStorage"));
    auto *sl = new QHBoxLayout(gbStorage);
    sl->setContentsMargins(6, 2, 6, 4);
    lblStorage = new QLabel(gbStorage);
    lblStorage->setObjectName(QStringLiteral("lblStorage"));
    lblStorage->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblStorage->setAccessibleName(QStringLiteral("Хранение шин на сегодня"));
    sl->addWidget(lblStorage, 1);
    main->addWidget(gbStorage);

    // The four panels.
    auto *grid = new QGridLayout;
    main->addLayout(grid, 1);

    // Built without a parent; the stack is reparented when makePanel adds it as a tab.
    FRevenueChart = makeChartPage(nullptr, QStringLiteral("Выручка по дням"));
    tblRevenue = makeTable(QStringLiteral("tblRevenue"), {QStringLiteral("Дата"), QStringLiteral("Приход"),
                                                         QStringLiteral("Расход")});
    pcRevenue = makePanel(QStringLiteral("pcRevenue"), {{QStringLiteral("Выручка"), FRevenueChart.stack}}, tblRevenue);
    grid->addWidget(pcRevenue, 0, 0);

    FStatusChart = makeChartPage(nullptr, QStringLiteral("Тип заказа"));
    FModeChart = makeChartPage(nullptr, QStringLiteral("Статус заказа"));
    tblOrders = makeTable(QStringLiteral("tblOrders"),
                          {QStringLiteral("Группа"), QStringLiteral("Значение"), QStringLiteral("Заказов")});
    pcOrders = makePanel(QStringLiteral("pcOrders"),
                         {{QStringLiteral("Заказы по типу"), FStatusChart.stack},
                          {QStringLiteral("Заказы по статусу"), FModeChart.stack}},
                         tblOrders);
    grid->addWidget(pcOrders, 0, 1);

    FServicesChart = makeChartPage(nullptr, QStringLiteral("Десять лучших услуг"));
    tblServices = makeTable(QStringLiteral("tblServices"),
                            {QStringLiteral("Услуга"), QStringLiteral("Выполнено"), QStringLiteral("Сумма")});
    pcServices = makePanel(QStringLiteral("pcServices"), {{QStringLiteral("Лучшие услуги"), FServicesChart.stack}},
                           tblServices);
    grid->addWidget(pcServices, 1, 0);

    FEarningsChart = makeChartPage(nullptr, QStringLiteral("Заработок сотрудников"));
    FDebtsChart = makeChartPage(nullptr, QStringLiteral("Долги клиентов"));
    // Both people tables sit side by side as the single table tab of that panel.
    auto *pplTables = new QWidget;
    auto *ptLay = new QHBoxLayout(pplTables);
    ptLay->setContentsMargins(0, 0, 0, 0);
    tblEarnings = makeTable(QStringLiteral("tblEarnings"), {QStringLiteral("Сотрудник"), QStringLiteral("Заработок")});
    tblDebts = makeTable(QStringLiteral("tblDebts"), {QStringLiteral("Клиент"), QStringLiteral("Долг")});
    ptLay->addWidget(tblEarnings);
    ptLay->addWidget(tblDebts);
    pcPeople = makePanel(QStringLiteral("pcPeople"),
                         {{QStringLiteral("Заработок"), FEarningsChart.stack}, {QStringLiteral("Долги"), FDebtsChart.stack}},
                         pplTables);
    grid->addWidget(pcPeople, 1, 1);

    // double-click or Enter on a row
    connect(tblServices, &QTableWidget::itemActivated, this, [this](QTableWidgetItem *it) {
        if (QTableWidgetItem *first = tblServices->item(it->row(), 0))
            emit serviceRequested(first->data(Qt::UserRole).toInt());
    });
    connect(tblDebts, &QTableWidget::itemActivated, this, [this](QTableWidgetItem *it) {
        if (QTableWidgetItem *first = tblDebts->item(it->row(), 0))
            emit customerRequested(first->data(Qt::UserRole).toInt());
    });
    tblRevenue->setAccessibleName(QStringLiteral("Выручка по дням"));
    tblOrders->setAccessibleName(QStringLiteral("Заказы по типу и статусу"));
    tblServices->setAccessibleName(QStringLiteral("Десять лучших услуг"));
    tblEarnings->setAccessibleName(QStringLiteral("Заработок сотрудников"));
    tblDebts->setAccessibleName(QStringLiteral("Долги клиентов"));

    setTabOrder(deBegin, deEnd);
    // The first period is the current month. The dates are set before dateChanged is connected, so
    // this does not go through filterChanged.
    const auto month = quickPeriod(TQuickPeriod::Month, QDate::currentDate());
    deBegin->setDate(month.first);
    deEnd->setDate(month.second);
    connect(deBegin, &QDateEdit::dateChanged, this, [this] { filterChanged(); });
    connect(deEnd, &QDateEdit::dateChanged, this, [this] { filterChanged(); });
    // read once the window is on screen and laid out
    filterChanged();
}

// Monday is the first day of the week here. For a Wednesday (dayOfWeek 3), the week steps back 2
// days to Monday and ends 6 days later on Sunday. The month runs from the first day to the day
// before the next month's first, so it fits months of 28 to 31 days. The final return covers any
// kind not listed.
QPair<QDate, QDate> TSummaryFM::quickPeriod(TQuickPeriod kind, const QDate &today)
{
    switch (kind) {
    case TQuickPeriod::Today:
        return {today, today};
    case TQuickPeriod::Week: {
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    case TQuickPeriod::Month: {
        const QDate first(today.year(), today.month(), 1);
        return {first, first.addMonths(1).addDays(-1)};
    }
    case TQuickPeriod::Year:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    }
    return {today, today};
}

void TSummaryFM::setPeriod(const QDate &from, const QDate &to)
{
    // With signals blocked, the two setDate calls do not each start filterChanged. Any pending
    // timer run is stopped, and the panels are read once here.
    const QSignalBlocker b1(deBegin), b2(deEnd);
    deBegin->setDate(from);
    deEnd->setDate(to);
    tmrFilter->stop();
    RefreshPanels();
}

void TSummaryFM::tmrFilterTimer()
{
    TfmBase::tmrFilterTimer();
    RefreshPanels();
}

// Stack page 0 is the chart view, page 1 the no-data label; the stack starts on the label. The
// chart made here supplies the margins, title font and title that setBars copies into each fresh
// chart.
TSummaryFM::TChartPage TSummaryFM::makeChartPage(QWidget *parent, const QString &accessibleName)
{
    TChartPage page;
    page.stack = new QStackedWidget(parent);
    page.stack->setObjectName(QStringLiteral("stkChart"));
    page.view = new QChartView(page.stack);
    page.view->setAccessibleName(accessibleName);
    page.view->setRenderHint(QPainter::Antialiasing);
    page.view->setMinimumSize(200, 150);
    auto *chart = new QChart;
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    QFont title = font();
    title.setBold(true);
    chart->setTitleFont(title);
    chart->setTitle(accessibleName);
    page.view->setChart(chart);
    auto *empty = new QLabel(kNoData, page.stack);
    empty->setAlignment(Qt::AlignCenter);
    empty->setAccessibleName(accessibleName + QStringLiteral(": ") + kNoData);
    page.stack->addWidget(page.view);
    page.stack->addWidget(empty);
    page.stack->setCurrentIndex(1);
    return page;
}

// Created under pnlMain; addTab reparents the chart stacks and the table widget into the tabs.
QTabWidget *TSummaryFM::makePanel(const QString &name, const QList<QPair<QString, QWidget *>> &charts,
                                  QWidget *tables)
{
    // each chart gets the whole panel; its figures are the last tab
    auto *tabs = new QTabWidget(pnlMain);
    tabs->setObjectName(name);
    for (const auto &c : charts)
        tabs->addTab(c.second, c.first);
    tabs->addTab(tables, QStringLiteral("Таблица"));
    return tabs;
}

QTableWidget *TSummaryFM::makeTable(const QString &name, const QStringList &headers)
{
    auto *t = new QTableWidget(0, headers.size());
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setAlternatingRowColors(true);
    t->verticalHeader()->hide();
    // The first column takes the spare width; the figure columns fit their contents.
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < headers.size(); ++c)
        t->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Ctrl+C or the context menu: the chosen rows (all when none is) with the
    // headers, tab-separated, as a spreadsheet takes them
    auto *copy = new QAction(QStringLiteral("Копировать"), t);
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C works only in the focused table, so the five tables' copy actions never compete for
    // the shortcut.
    copy->setShortcutContext(Qt::WidgetShortcut);
    t->addAction(copy);
    t->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(copy, &QAction::triggered, t, [t] { QGuiApplication::clipboard()->setText(tableText(t)); });
    auto *csv = new QAction(QStringLiteral("Экспорт в CSV…"), t);
    t->addAction(csv);
    // The table's accessible name is read when the export runs; the constructor sets it after this
    // connection.
    connect(csv, &QAction::triggered, t, [this, t] { CsvExport::exportCells(this, tableCells(t), t->accessibleName()); });
    return t;
}

// Throws EDatabaseError when DataDM or the named list is missing. Both dates are passed as
// midnight of the chosen day before the list is re-read.
TListDataset *TSummaryFM::readList(const QString &name)
{
    TListDataset *ds = DataDM ? DataDM->dataset(name) : nullptr;
    if (!ds)
        throw EDatabaseError(QStringLiteral("Нет списка %1").arg(name));
    ds->setParam(QStringLiteral("DATE_FROM"), QDateTime(deBegin->date(), QTime(0, 0)));
    ds->setParam(QStringLiteral("DATE_TO"), QDateTime(deEnd->date(), QTime(0, 0)));
    ds->refresh();
    return ds;
}

// Tables lose all rows and their items, and each chart stack flips back to the no-data label. The
// charts keep their old bars until setBars replaces them.
void TSummaryFM::clearPanels()
{
    for (QTableWidget *t : {tblRevenue, tblOrders, tblServices, tblEarnings, tblDebts})
        t->setRowCount(0);
    for (TChartPage *p : {&FRevenueChart, &FStatusChart, &FModeChart, &FServicesChart, &FEarningsChart, &FDebtsChart})
        p->stack->setCurrentIndex(1);
}

// The storage line is filled first, whatever the period. A start after the end stops here with a
// message, leaving every panel empty and no list read.
void TSummaryFM::RefreshPanels()
{
    clearPanels();
    showStorage();   // today's, whatever the period
    if (deBegin->date() > deEnd->date()) {
        lblMessage->setText(QStringLiteral("Начало периода позже его конца"));
        return;
    }
    lblMessage->clear();
    // The lists are read one after another. If one fails, the catch clears everything, so no panel
    // shows figures from a partial reading. Only EDatabaseError is caught here.
    try {
        showRevenue(readList(QStringLiteral("spSummaryRevenueOpen")));
        showOrders(readList(QStringLiteral("spSummaryOrdersOpen")));
        showServices(readList(QStringLiteral("spSummaryServicesOpen")));
        showPeople(readList(QStringLiteral("spSummaryPeopleOpen")));
    } catch (const EDatabaseError &e) {
        // a database without the summary lists still opens the window
        clearPanels();
        lblMessage->setText(QStringLiteral("Сводка недоступна: ") + e.message());
    }
}

void TSummaryFM::showStorage()
{
    // Any std::exception is caught below, including the two thrown here for a missing list or an
    // empty result. Either way the label shows why instead of figures.
    TListDataset *ds = DataDM ? DataDM->dataset(QStringLiteral("spSummaryStorageOpen")) : nullptr;
    try {
        if (!ds)
            throw EDatabaseError(QStringLiteral("нет списка"));
        ds->refresh();
        if (ds->rowCount() == 0)
            throw EDatabaseError(QStringLiteral("нет данных"));
        // Only the first row is read. Each figure is shown as a whole number, and a null becomes
        // 0.
        auto n = [ds](const char *f) { return QString::number(ds->value(0, QString::fromLatin1(f)).toInt()); };
        lblStorage->setText(QStringLiteral("На хранении: %1 компл.   Места: занято %2, свободно %3 (свободных ячеек %4)"
                                           "   К выдаче в этом месяце: %5   Просрочено: %6")
                                .arg(n("SETS_STORED"), n("PLACES_BUSY"), n("PLACES_EMPTY"), n("SLOTS_FREE"),
                                     n("DUE_MONTH"), n("OVERDUE")));
    } catch (const std::exception &e) {
        lblStorage->setText(QStringLiteral("Сведения о хранении недоступны: ") + errorMessage(e));
    }
}

namespace {

// One set of bars, left to right or top to bottom in list order.
void setBars(QChartView *view, bool horizontal, const QStringList &names, const QList<QList<double>> &values,
             const QStringList &setNames, const std::function<void(int)> &onClick = {})
{
    // a fresh chart each time, so no axis of the last reading lingers
    QChart *old = view->chart();
    // values holds one list per bar set, each as long as names, and setNames labels the sets.
    // onClick, when given, gets the row index in the caller's order.
    auto *chart = new QChart;
    chart->setMargins(old->margins());
    chart->setBackgroundRoundness(0);
    chart->setTitleFont(old->titleFont());
    chart->setTitle(old->title());
    view->setChart(chart);   // the view lets go of the old chart without freeing it
    // Deleting the old chart also deletes the series and axes it held.
    delete old;
    QAbstractBarSeries *series = horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries *>(new QBarSeries);
    // horizontal bars run bottom to top: turn the list so its first row is on top
    QStringList cats = names;
    double max = 0;
    // Sets alternate between two colours by index; a third set would reuse the first.
    static const QColor colours[] = {QColor(60, 140, 90), QColor(190, 80, 60)};
    for (int s = 0; s < values.size(); ++s) {
        auto *set = new QBarSet(setNames.value(s));
        set->setColor(colours[s % 2]);
        QList<double> v = values[s];
        // Each set is reversed together with the categories further down, so every bar keeps its
        // own name.
        if (horizontal)
            std::reverse(v.begin(), v.end());
        for (double x : v) {
            *set << x;
            max = std::max(max, x);
        }
        if (onClick) {
            const int n = int(v.size());
            // Maps a bar index back to list order: with n = 4, the bottom bar (i = 0) reports row
            // 3 and the top bar (i = 3) reports row 0.
            QObject::connect(set, &QBarSet::clicked, view,
                             [onClick, horizontal, n](int i) { onClick(horizontal ? n - 1 - i : i); });
        }
        series->append(set);
    }
    if (horizontal) {
        std::reverse(cats.begin(), cats.end());
        // a few long names take two lines; with more rows each keeps one line, cut
        // by us to a width a quarter of the screen holds, rather than to nothing by the axis
        const bool wrap = cats.size() <= 5;
        const QFontMetrics fm(view->font());
        // The room is the width of a sample service name in the view's font, but at least 120
        // pixels.
        const int room = std::max(fm.horizontalAdvance(QStringLiteral("Балансировка колеса R13")), 120);
        for (QString &c : cats) {
            // For names over 18 characters, the search looks back from index size/2 + 4 for a
            // space. A 30-character name searches from 19; a space at 14 gives lines of 14 and 15
            // characters. No space, or a space at 0, elides instead.
            const int space = wrap && c.size() > 18 ? c.lastIndexOf(QLatin1Char(' '), c.size() / 2 + 4) : -1;
            if (space > 0)
                c = c.left(space).toHtmlEscaped() + QStringLiteral("<br>") + c.mid(space + 1).toHtmlEscaped();
            else
                c = fm.elidedText(c, Qt::ElideRight, room).toHtmlEscaped();
        }
    }
    chart->addSeries(series);
    auto *cat = new QBarCategoryAxis;
    cat->append(cats);
    cat->setLabelsFont(view->font());
    // Labels are already wrapped or cut here, so the axis is told not to truncate them again.
    cat->setTruncateLabels(false);
    // dates of a longer period stand upright so that each keeps its whole text
    if (!horizontal && cats.size() > 7 && cats.first().size() > 2)
        cat->setLabelsAngle(-90);
    QValueAxis *val = valueAxis(max, view->font());
    // For horizontal bars the names go on the left and the amounts along the bottom; for vertical
    // bars it is the other way round.
    chart->addAxis(cat, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(val, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(cat);
    series->attachAxis(val);
    // A legend appears only for more than one set, as with income and expense.
    chart->legend()->setVisible(values.size() > 1);
    chart->legend()->setFont(view->font());
    chart->legend()->setAlignment(Qt::AlignBottom);
}

} // namespace

void TSummaryFM::showRevenue(TListDataset *ds)
{
    const QDate from = deBegin->date(), to = deEnd->date();
    // A gap of 62 days or more charts by month: a period with daysTo of 62 spans 63 days. Shorter
    // periods chart by day.
    const bool byMonth = from.daysTo(to) >= kDaysChartedByDay;
    // within one month a day's number says enough; the month is in the title
    const bool oneMonth = from.year() == to.year() && from.month() == to.month();
    QStringList cats;
    QList<double> income, expense;
    const QLocale ru(QLocale::Russian);
    // The table gets one row per list row, while the chart merges rows that share a label.
    tblRevenue->setRowCount(ds->rowCount());
    for (int r = 0; r < ds->rowCount(); ++r) {
        const QDate d = ds->value(r, QStringLiteral("PAY_DATE")).toDateTime().date();
        const double in = ds->value(r, QStringLiteral("INCOME")).toDouble();
        const double out = ds->value(r, QStringLiteral("EXPENSE")).toDouble();
        setRow(tblRevenue, r, {textItem(d.toString(QStringLiteral("dd.MM.yyyy"))), numberItem(formatMoney(in)),
                             numberItem(formatMoney(out))});
        // Month periods use short month name and year. Periods inside one month use the day
        // number; other periods use "dd.MM".
        const QString cat = byMonth ? ru.standaloneMonthName(d.month(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                          QString::number(d.year())
                            : oneMonth ? QString::number(d.day())
                                       : d.toString(QStringLiteral("dd.MM"));
        // A new bar starts only when the label differs from the previous row's, so only adjacent
        // rows with the same label are summed.
        if (cats.isEmpty() || cats.last() != cat) {
            cats << cat;
            income << 0;
            expense << 0;
        }
        income.last() += in;
        expense.last() += out;
    }
    // With no rows, the chart stays on the no-data label from clearPanels.
    if (cats.isEmpty())
        return;
    setBars(FRevenueChart.view, false, cats, {income, expense}, {QStringLiteral("Приход"), QStringLiteral("Расход")});
    // The title set here replaces the one setBars copied from the previous chart.
    FRevenueChart.view->chart()->setTitle(
        byMonth    ? QStringLiteral("Выручка по месяцам")
        : oneMonth ? QStringLiteral("Выручка по дням, %1 %2").arg(ru.standaloneMonthName(from.month()), QString::number(from.year()))
                   : QStringLiteral("Выручка по дням"));
    FRevenueChart.stack->setCurrentIndex(0);
}

void TSummaryFM::showOrders(TListDataset *ds)
{
    QStringList names[2];
    QList<double> counts[2];
    const QString groups[2] = {QStringLiteral("Тип заказа"), QStringLiteral("Статус заказа")};
    tblOrders->setRowCount(ds->rowCount());
    for (int r = 0; r < ds->rowCount(); ++r) {
        // SYS_KIND 2 goes to the second group; every other kind goes to the first. Table rows keep
        // list order and are labelled with their group.
        const int kind = ds->value(r, QStringLiteral("SYS_KIND")).toInt() == 2 ? 1 : 0;
        const QString name = ds->value(r, QStringLiteral("NAME")).toString();
        const int cnt = ds->value(r, QStringLiteral("CNT")).toInt();
        setRow(tblOrders, r, {textItem(groups[kind]), textItem(name), numberItem(QString::number(cnt))});
        names[kind] << name;
        counts[kind] << cnt;
    }
    TChartPage *pages[2] = {&FStatusChart, &FModeChart};
    // Each group is charted only when it has rows, so the other can stay on its no-data label.
    for (int k = 0; k < 2; ++k) {
        if (names[k].isEmpty())
            continue;
        setBars(pages[k]->view, true, names[k], {counts[k]}, {QStringLiteral("Заказов")});
        pages[k]->view->chart()->setTitle(groups[k]);
        pages[k]->stack->setCurrentIndex(0);
    }
}

void TSummaryFM::showServices(TListDataset *ds)
{
    QStringList names;
    QList<double> sums;
    QList<int> keys;
    tblServices->setRowCount(ds->rowCount());
    for (int r = 0; r < ds->rowCount(); ++r) {
        const QString name = ds->value(r, QStringLiteral("SERV_NAME")).toString();
        const double summ = ds->value(r, QStringLiteral("SUMM")).toDouble();
        // The ID is stored in the name cell for activation and kept in keys for bar clicks.
        // keys.value gives 0 for an index out of range.
        const QVariant key = ds->value(r, QStringLiteral("ID"));
        setRow(tblServices, r, {textItem(name, key), numberItem(ds->value(r, QStringLiteral("CNT")).toString()),
                              numberItem(formatMoney(summ))});
        names << name;
        sums << summ;
        keys << key.toInt();
    }
    if (names.isEmpty())
        return;
    setBars(FServicesChart.view, true, names, {sums}, {QStringLiteral("Сумма")},
            [this, keys](int i) { emit serviceRequested(keys.value(i)); });
    FServicesChart.stack->setCurrentIndex(0);
}

void TSummaryFM::showPeople(TListDataset *ds)
{
    // The charts show the ten largest; the tables list everyone.
    constexpr int kCharted = 10;
    QStringList names[2];
    QList<double> sums[2];
    QList<int> keys;
    // the list gives the employees first, then the customers
    int earners = 0;
    // earners counts the leading rows up to the first SYS_KIND 2. Every row from there on is
    // listed as a debtor: kinds 1, 1, 2, 2, 2 give 2 earnings rows and 3 debt rows.
    while (earners < ds->rowCount() && ds->value(earners, QStringLiteral("SYS_KIND")).toInt() != 2)
        ++earners;
    tblEarnings->setRowCount(earners);
    tblDebts->setRowCount(ds->rowCount() - earners);
    for (int r = 0; r < ds->rowCount(); ++r) {
        const int kind = r < earners ? 0 : 1;
        const QString name = ds->value(r, QStringLiteral("NAME")).toString();
        const double summ = ds->value(r, QStringLiteral("SUMM")).toDouble();
        const QVariant key = ds->value(r, QStringLiteral("SYS_REF_ID"));
        setRow(kind ? tblDebts : tblEarnings, kind ? r - earners : r, {textItem(name, key), numberItem(formatMoney(summ))});
        // Only the first ten rows of each kind, in list order, are charted; both tables still get
        // every row.
        if (names[kind].size() < kCharted) {
            names[kind] << name;
            sums[kind] << summ;
            // Keys are kept only for debtors, whose chart is the clickable one, so keys stays
            // aligned with the debt bars.
            if (kind)
                keys << key.toInt();
        }
    }
    if (!names[0].isEmpty()) {
        setBars(FEarningsChart.view, true, names[0], {sums[0]}, {QStringLiteral("Заработок")});
        FEarningsChart.stack->setCurrentIndex(0);
    }
    if (!names[1].isEmpty()) {
        setBars(FDebtsChart.view, true, names[1], {sums[1]}, {QStringLiteral("Долг")},
                [this, keys](int i) { emit customerRequested(keys.value(i)); });
        // The title mentions ten only when the debt table holds more than ten rows.
        FDebtsChart.view->chart()->setTitle(tblDebts->rowCount() > kCharted ? QStringLiteral("Долги клиентов (10 наибольших)")
                                                                            : QStringLiteral("Долги клиентов"));
        FDebtsChart.stack->setCurrentIndex(0);
    }
}
