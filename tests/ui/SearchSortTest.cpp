// The search field of every list, the keys of a list, sorting by a header click and
// the date fields that empty, on a real database and real widgets.
#include "UiTest.h"
#include "ui/uBaseForm.h"
#include "ui/uDateKeys.h"

#include "db/uDataDM.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

struct Window {
    explicit Window(TListDataset *ds)
    {
        form.setObjectName(QStringLiteral("SearchProbeFM"));
        frame = new TGridFrame(form.pnlMain);
        frame->setObjectName(QStringLiteral("frmProbe"));
        form.pnlMain->layout()->addWidget(frame);
        frame->setDataset(ds);
        form.resize(900, 500);
        form.show();
        // Making the form the active window lets setFocus take effect, so the focus checks and key
        // clicks in the tests reach their widgets.
        QApplication::setActiveWindow(&form);
        frame->Refresh();
    }
    // The values of a column in the rows the grid shows, top to bottom (leaves only).
    QStringList shown(const QString &field) const
    {
        QStringList out;
        const QAbstractItemModel *m = frame->GridView->model();
        const int c = frame->columnOf(field);
        // Held in std::function so the lambda can call itself for nested groups. A group row is
        // descended into; a leaf contributes column c of its own row under the same parent.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < m->rowCount(parent); ++r) {
                const QModelIndex i = m->index(r, 0, parent);
                if (i.data(IsGroupRole).toBool())
                    walk(i);
                else
                    out << m->index(r, c, parent).data().toString().trimmed();
            }
        };
        walk({});
        return out;
    }
    TfmBase form;
    TGridFrame *frame;
};

// Four rows joined with union all. The casts fix the column types of the whole result. The texts
// carry a guillemet, a percent sign, a doubled quote in SQL (read back as O'Brien), double quotes
// and "ё". SYS_CODE is expected to be a hidden column.
const char *kPeople =
    "select cast(1 as integer) as ID, cast('А123ВС77' as varchar(20)) as GOSNUM, "
    "cast('Иванов Пётр' as varchar(40)) as CUST_NAME, cast('обычный' as varchar(40)) as NOTE, "
    "cast('скрыто' as varchar(20)) as SYS_CODE from RDB$DATABASE union all "
    "select 2, 'A777AA77', 'ООО «Ромашка»', 'скидка 10%', 'x' from RDB$DATABASE union all "
    "select 3, 'Е001КХ59', 'O''Brien', 'кавычки \"двойные\"', 'x' from RDB$DATABASE union all "
    "select 4, 'В555ОР59', 'Петров', '10 процентов', 'x' from RDB$DATABASE";

} // namespace

TEST_F(UiTest, SearchKeepsTheRowsWithTheTextInAShownColumn)
{
    Window w(dm().addDataset(QStringLiteral("spSearchProbe"), QString::fromUtf8(kPeople)));
    ASSERT_NE(w.frame->edSearch, nullptr);
    EXPECT_EQ(w.frame->edSearch->accessibleName(), QStringLiteral("Поиск"));
    const struct {
        const char *typed;
        QStringList ids;
    } cases[] = {
        {"a123bc", {"1"}},               // Latin layout finds the Cyrillic plate
        {"А123ВС", {"1"}},
        {"а777", {"2"}},                 // and a Cyrillic one the Latin plate stored long ago
        {"A777AA", {"2"}},
        {"ромашка", {"2"}},              // any letter case
        {"«Ром", {"2"}},
        {"%", {"2"}},                    // no pattern characters: '%' is a percent sign
        {"10", {"2", "4"}},
        {"o'b", {"3"}},                  // a quote is a quote
        {"\"двойные\"", {"3"}},
        {"  пЕтРоВ ", {"4"}},
        {"пётр", {"1", "4"}},            // "ё" as "е": Пётр and Петров
        {"скрыто", {}},                  // a hidden column is not searched
        {"нет такого", {}},
        {"", {"1", "2", "3", "4"}},
    };
    const int id = w.frame->columnOf(QStringLiteral("ID"));
    // Each search replaces the last one, and the empty text at the end of the table must bring
    // back all four rows.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        w.frame->search(QString::fromUtf8(c.typed));
        QStringList ids;
        for (int r = 0; r < w.frame->visibleRowCount(); ++r)
            ids << w.frame->GridView->filterModel()->index(r, id).data().toString();
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(UiTest, SearchGoesTogetherWithTheWindowsFilterAndFollowsTheRows)
{
    Window w(dm().addDataset(QStringLiteral("spSearchProbe"), QString::fromUtf8(kPeople)));
    // The filter keeps the two notes containing "10", IDs 2 and 4. The searches below must then
    // narrow inside that pair.
    w.frame->setFilter(TFilterCriteria::condition(QStringLiteral("NOTE"), TFilterOp::Contains, QStringLiteral("10")));
    w.frame->search(QStringLiteral("петров"));
    EXPECT_EQ(w.shown(QStringLiteral("ID")), QStringList{QStringLiteral("4")});
    w.frame->search(QStringLiteral("ромашка"));
    EXPECT_EQ(w.shown(QStringLiteral("ID")), QStringList{QStringLiteral("2")});
    w.frame->search(QStringLiteral("иванов"));   // kept out by the window's filter
    EXPECT_TRUE(w.shown(QStringLiteral("ID")).isEmpty());
    // The cursor stays on a row the user sees.
    w.frame->search(QStringLiteral("ромашка"));
    EXPECT_EQ(w.frame->dataset()->fieldValue(QStringLiteral("ID")).toInt(), 2);
    w.frame->clearFilter();
    w.frame->search(QString());
    EXPECT_EQ(w.frame->visibleRowCount(), 4);
}

TEST_F(UiTest, CtrlFGoesToTheSearchAndEscEmptiesIt)
{
    Window w(dm().addDataset(QStringLiteral("spSearchProbe"), QString::fromUtf8(kPeople)));
    w.frame->GridView->setFocus();
    // Ctrl+F is sent to the grid, and the focus is expected to move to the search field.
    QTest::keyClick(w.frame->GridView, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(w.frame->edSearch->hasFocus());
    // Latin letters typed for a Cyrillic plate; only ID 4 is expected to match.
    QTest::keyClicks(w.frame->edSearch, QStringLiteral("b555op"));
    EXPECT_EQ(w.shown(QStringLiteral("ID")), QStringList{QStringLiteral("4")});
    QTest::keyClick(w.frame->edSearch, Qt::Key_Escape);
    EXPECT_TRUE(w.frame->edSearch->text().isEmpty());
    EXPECT_EQ(w.frame->visibleRowCount(), 4);
}

TEST_F(UiTest, TheListsKeysAndItsContextMenuOfferTheSameActions)
{
    Window w(dm().dataset(QStringLiteral("spUsersOpen")));
    TGridFrame *f = w.frame;
    int adds = 0, edits = 0, dels = 0, refreshes = 0;
    // The handlers are replaced by counters, so a key press runs no real add, edit, delete or
    // refresh.
    f->setActionHandler(f->actAdd, [&] { ++adds; });
    f->setActionHandler(f->actEdit, [&] { ++edits; });
    f->setActionHandler(f->actDel, [&] { ++dels; });
    f->setActionHandler(f->actRefresh, [&] { ++refreshes; });
    f->GridView->setFocus();
    const struct {
        Qt::Key key;
        int *counter;
    } keys[] = {{Qt::Key_Insert, &adds}, {Qt::Key_F2, &edits}, {Qt::Key_Return, &edits},
                {Qt::Key_Delete, &dels}, {Qt::Key_F5, &refreshes}};
    // Each key sent to the grid must fire its own action exactly once; F2 and Return both count as
    // edits.
    for (const auto &k : keys) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        const int before = *k.counter;
        QTest::keyClick(f->GridView, k.key);
        EXPECT_EQ(*k.counter, before + 1);
    }
    // In the search field the editing keys edit its text.
    f->edSearch->setFocus();
    // "ab", then Backspace leaves "a", and Home with Delete removes it. Delete must act on the
    // text, so dels stays at the 1 counted in the grid loop.
    QTest::keyClicks(f->edSearch, QStringLiteral("ab"));
    QTest::keyClick(f->edSearch, Qt::Key_Backspace);
    QTest::keyClick(f->edSearch, Qt::Key_Home);
    QTest::keyClick(f->edSearch, Qt::Key_Delete);
    EXPECT_EQ(dels, 1);
    EXPECT_TRUE(f->edSearch->text().isEmpty());
    // The grid's menu: the same actions, with their keys; the tool tips name the keys.
    QStringList menu;
    // The grid's actions in order, separators skipped, each as "text<TAB>shortcut", to compare
    // with the menu entries.
    for (QAction *a : f->GridView->actions())
        if (!a->isSeparator())
            menu << a->text() + QLatin1Char('\t') + a->shortcut().toString();
    EXPECT_EQ(menu.mid(0, 4), (QStringList{QStringLiteral("Добавить\tIns"), QStringLiteral("Изменить\tF2"),
                                           QStringLiteral("Удалить\tDel"), QStringLiteral("Обновить\tF5")}));
    EXPECT_TRUE(f->actAdd->toolTip().contains(QStringLiteral("Ins")));
    EXPECT_TRUE(f->actEdit->toolTip().contains(QStringLiteral("Enter")));
    // Each toolbar button must be reachable with Tab.
    for (QToolButton *b : f->sToolBar1->findChildren<QToolButton *>())
        EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus) << b->text().toStdString();
}

TEST_F(UiTest, AHeaderClickSortsByValueAndASecondClickReverses)
{
    Window w(dm().addDataset(
        QStringLiteral("spSortProbe"),
        QStringLiteral("select cast(1 as integer) as ID, cast('жук' as varchar(20)) as NAME, cast(10 as integer) as CNT, "
                       "cast(2.5 as double precision) as PRICE, cast('2024-03-01' as timestamp) as DOC_DATE, "
                       "cast('Б' as varchar(5)) as GRP from RDB$DATABASE union all "
                       "select 2, 'Яблоко', 2, 100, cast('2023-12-31' as timestamp), 'А' from RDB$DATABASE union all "
                       "select 3, 'арбуз', 33, 11.25, cast('2024-01-15' as timestamp), 'Б' from RDB$DATABASE union all "
                       "select 4, 'Ель', 1, 9, cast('2024-02-10' as timestamp), 'А' from RDB$DATABASE")));
    QHeaderView *h = w.frame->GridView->header();
    // Clicks 5 pixels right of the column's left edge in the header viewport, at half the header's
    // height.
    auto click = [&](const char *field) {
        const int c = w.frame->columnOf(QString::fromLatin1(field));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(c) + 5, h->height() / 2));
    };
    const struct {
        const char *field;
        QStringList ascending;   // ids after the first click
    } cases[] = {
        {"NAME", {"3", "4", "1", "2"}},       // арбуз, Ель, жук, Яблоко: Russian order, case aside
        {"CNT", {"4", "2", "1", "3"}},        // 1, 2, 10, 33: numbers, not texts
        {"PRICE", {"1", "4", "3", "2"}},      // 2,50 < 9,00 < 11,25 < 100,00
        {"DOC_DATE", {"2", "3", "4", "1"}},   // by the date, not by "dd.mm.yyyy"
    };
    // Each column is clicked twice: the first click must sort ascending, even right after a
    // different column, and the second must reverse it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        click(c.field);
        EXPECT_EQ(w.shown(QStringLiteral("ID")), c.ascending);
        click(c.field);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(w.shown(QStringLiteral("ID")), descending);
    }
    // Grouped: the rows sort within their groups.
    w.frame->setGroupColumns({QStringLiteral("GRP")});
    w.frame->expandAll();
    click("CNT");
    // A second click is made only when the first left CNT descending, so the check below always
    // sees ascending order.
    if (h->sortIndicatorOrder() != Qt::AscendingOrder)
        click("CNT");
    QStringList byGroup;
    const QAbstractItemModel *m = w.frame->GridView->model();
    for (int g = 0; g < m->rowCount(); ++g) {
        const QModelIndex gi = m->index(g, 0);
        QStringList ids;
        for (int r = 0; r < m->rowCount(gi); ++r)
            ids << m->index(r, w.frame->columnOf(QStringLiteral("ID")), gi).data().toString();
        byGroup << ids.join(',');
    }
    // Sorted so the group order does not matter. Group А holds CNT 2 (ID 2) and 1 (ID 4), giving
    // "4,2"; group Б holds 10 (ID 1) and 33 (ID 3), giving "1,3".
    byGroup.sort();
    EXPECT_EQ(byGroup, (QStringList{QStringLiteral("1,3"), QStringLiteral("4,2")}));
}

TEST_F(UiTest, DeleteOrBackspaceEmptiesADateAndAnEmptyDatesCalendarOpensAtToday)
{
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        SCOPED_TRACE(int(key));
        QDateTimeEdit edit;
        edit.setCalendarPopup(true);
        // The minimum serves as the empty value, and the special text " " is what the field shows
        // at the minimum.
        edit.setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        edit.setSpecialValueText(QStringLiteral(" "));
        makeDateClearable(&edit);
        edit.setDateTime(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        edit.show();
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
        // The key is sent with the field focused, and the value must drop to the minimum.
        QTest::keyClick(&edit, key);
        EXPECT_EQ(edit.dateTime(), edit.minimumDateTime());
        // Leaving the field does not bring the date back.
        edit.clearFocus();
        EXPECT_EQ(edit.dateTime(), edit.minimumDateTime());
        // Trimmed because the special text is a single space.
        EXPECT_EQ(edit.text().trimmed(), QString());
        // The calendar of the empty field shows this month.
        QCalendarWidget *cal = edit.calendarWidget();
        ASSERT_NE(cal, nullptr);
        // Shown directly, as the field's button would open it. The month on view is what matters,
        // not how the popup is opened.
        cal->window()->show();   // the popup, as the field's button opens it
        EXPECT_EQ(cal->yearShown(), QDate::currentDate().year());
        EXPECT_EQ(cal->monthShown(), QDate::currentDate().month());
        cal->window()->hide();
    }
}
