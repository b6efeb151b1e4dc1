/*
 * Tests TFilterCriteria conditions and the TFrameFilter editor bindings against a six-row query
 * shown in a grid frame. Host builds the form and frame and reports which IDs the frame's filter
 * proxy lets through. The first test runs a table of single, combined and empty criteria. The
 * second binds editors and checks that each change filters at once and that the row in NewID stays
 * visible. The third checks that with a timer, a burst of edits leads to a single applied signal.
 */
#include "UiTest.h"
#include "ui/uBaseForm.h"
#include "ui/uFilterCriteria.h"

#include "db/uDataDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLayout>
#include <QLineEdit>
#include <QSet>
#include <QTimer>

namespace {

// Texts that a LIKE or a pattern would misread, dates around a day's edges, flags.
const char *kRowsSql =
    "select 1 as ID, '100% хлопок' as NAME, cast('2024-03-05 10:00' as timestamp) as MADE_DATE, 1 as PAID_BIT, "
    "7 as ID_KIND_LKP_ROLES_F_ROLE_NAME from RDB$DATABASE "
    "union all select 2, '100 Хлопок', cast('2024-03-04 23:59:59' as timestamp), 0, 1 from RDB$DATABASE "
    "union all select 3, 'O''Brien \"Q\"', cast('2024-03-06 00:00' as timestamp), null, 2 from RDB$DATABASE "
    "union all select 4, 'a_b\\c', cast('2024-03-05 00:00' as timestamp), 1, 1 from RDB$DATABASE "
    "union all select 5, 'axbxc', null, 0, null from RDB$DATABASE "
    "union all select 6, null, cast('2024-03-01 12:00' as timestamp), 1, 2 from RDB$DATABASE";

struct Host {
    explicit Host(TListDataset *ds)
    {
        form.setObjectName(QStringLiteral("FilterFM"));
        frame = new TGridFrame(form.pnlMain);
        frame->setObjectName(QStringLiteral("frmRows"));
        form.pnlMain->layout()->addWidget(frame);
        frame->setDataset(ds);
        frame->Refresh();
    }
    // Each proxy row is mapped back to its dataset row, and the ID is read from the dataset by
    // name. Column 0 of the proxy index is used only for that mapping.
    QSet<int> visibleIds() const
    {
        QSet<int> ids;
        TGridFilterProxy *f = frame->GridView->filterModel();
        for (int r = 0; r < f->rowCount(); ++r)
            ids.insert(frame->dataset()->value(f->mapToSource(f->index(r, 0)).row(), QStringLiteral("ID")).toInt());
        return ids;
    }
    TfmBase form;
    TGridFrame *frame;
};

using C = TFilterCriteria;
// Builds one condition from a Latin-1 field name. u() makes the Cyrillic literals UTF-8.
C cond(const char *field, TFilterOp op, const QVariant &v) { return C::condition(QString::fromLatin1(field), op, v); }
QString u(const char *s) { return QString::fromUtf8(s); }

} // namespace

TEST_F(UiTest, FilterCriteriaOnATableOfCases)
{
    Host h(dm().addDataset(QStringLiteral("spRowsOpen"), QString::fromUtf8(kRowsSql)));
    // Before any filter, all six rows are visible.
    ASSERT_EQ(h.visibleIds().size(), 6);
    const QDate day(2024, 3, 5);
    struct Case {
        const char *name;
        C criteria;
        QSet<int> ids;
    };
    // Worked cases. DateTo 03-05 takes the whole day, giving rows 1 (10:00), 4 and 2 and 6 from
    // earlier, but not 3 (03-06 00:00) or 5 (null). LessOrEqual with a bare date compares against
    // 00:00, so row 1 at 10:00 drops out while row 4, at exactly 00:00, stays. BeginsWith ""
    // leaves out only row 6 with its null name. Flag false counts row 3's null as clear.
    const Case cases[] = {
        {"percent is a percent sign", cond("NAME", TFilterOp::Contains, u("%")), {1}},
        {"percent inside a text", cond("NAME", TFilterOp::Contains, u("0% х")), {1}},
        {"underscore is an underscore", cond("NAME", TFilterOp::Contains, u("a_b")), {4}},
        {"backslash", cond("NAME", TFilterOp::Contains, u("\\c")), {4}},
        {"single quote", cond("NAME", TFilterOp::Contains, u("o'b")), {3}},
        {"double quotes, any case", cond("NAME", TFilterOp::Contains, u("\"q\"")), {3}},
        {"contains ignores the letter case", cond("NAME", TFilterOp::Contains, u("ХЛОПОК")), {1, 2}},
        {"begins with a percent sign", cond("NAME", TFilterOp::BeginsWith, u("100%")), {1}},
        {"begins with nothing: every row that has a name", cond("NAME", TFilterOp::BeginsWith, u("")), {1, 2, 3, 4, 5}},
        {"equal text", cond("NAME", TFilterOp::Equal, u("100 Хлопок")), {2}},
        {"equal key of a lookup column", cond("ID_KIND_LKP_ROLES_F_ROLE_NAME", TFilterOp::Equal, 2), {3, 6}},
        {"equal key given as text", cond("ID_KIND_LKP_ROLES_F_ROLE_NAME", TFilterOp::Equal, u("2")), {3, 6}},
        {"from the day's start", cond("MADE_DATE", TFilterOp::DateFrom, day), {1, 3, 4}},
        {"to the day, the whole day", cond("MADE_DATE", TFilterOp::DateTo, day), {1, 2, 4, 6}},
        {"to a date and time still means the whole day", cond("MADE_DATE", TFilterOp::DateTo, QDateTime(day, QTime(9, 0))),
         {1, 2, 4, 6}},
        {"one day", C::allOf({cond("MADE_DATE", TFilterOp::DateFrom, day), cond("MADE_DATE", TFilterOp::DateTo, day)}),
         {1, 4}},
        {"at most the day's 00:00", cond("MADE_DATE", TFilterOp::LessOrEqual, day), {2, 4, 6}},
        {"at least a number", cond("ID", TFilterOp::GreaterOrEqual, 5), {5, 6}},
        {"flag set", cond("PAID_BIT", TFilterOp::Flag, true), {1, 4, 6}},
        {"flag clear (null counts as clear)", cond("PAID_BIT", TFilterOp::Flag, false), {2, 3, 5}},
        {"the row just added, or all of the set conditions",
         C::anyOf({cond("ID", TFilterOp::Equal, 5),
                   C::allOf({cond("NAME", TFilterOp::Contains, u("хлопок")), cond("PAID_BIT", TFilterOp::Flag, true)})}),
         {1, 5}},
        {"no condition set", C::allOf(), {1, 2, 3, 4, 5, 6}},
        {"an empty or", C::anyOf(), {}},
        {"a column the list lacks", cond("NO_SUCH", TFilterOp::Equal, 1), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the filter left by the one before.
        h.frame->setFilter(c.criteria);
        EXPECT_EQ(h.visibleIds(), c.ids) << c.criteria.toString().toStdString();
    }
    h.frame->clearFilter();
    EXPECT_EQ(h.visibleIds().size(), 6);
    // clearFilter removes the criteria altogether rather than setting an empty condition.
    EXPECT_FALSE(h.frame->GridView->filterModel()->criteria().has_value());
}

TEST_F(UiTest, FilterEditorsSetConditionsAndTheNewRowStays)
{
    Host h(dm().addDataset(QStringLiteral("spRowsOpen"), QString::fromUtf8(kRowsSql)));
    QLineEdit name;
    QDateEdit from, to;
    for (QDateEdit *d : {&from, &to}) {
        // The minimum date, shown as a blank through the special value text, is how these editors
        // mean "no date", so both start empty.
        d->setMinimumDate(QDate(1900, 1, 1));
        d->setSpecialValueText(QStringLiteral(" "));   // the minimum stands for "no date"
        d->setDate(d->minimumDate());
    }
    QCheckBox paid;
    paid.setTristate(true);
    paid.setCheckState(Qt::PartiallyChecked);
    QComboBox kind;
    kind.setEditable(true);
    kind.addItem(u("Администратор"), 1);
    kind.addItem(u("Оператор"), 2);
    kind.setCurrentIndex(-1);

    // Without a timer, each editor change filters at once.
    TFrameFilter filter(h.frame);   // no timer: every change filters at once
    filter.contains(QStringLiteral("NAME"), &name)
        .dateFrom(QStringLiteral("MADE_DATE"), &from)
        .dateTo(QStringLiteral("MADE_DATE"), &to)
        .flag(QStringLiteral("PAID_BIT"), &paid)
        .equals(QStringLiteral("ID_KIND_LKP_ROLES_F_ROLE_NAME"), &kind)
        .equals(QStringLiteral("NOT_IN_THIS_LIST"), &name);   // left out: the grid has no such column

    // Empty editors set nothing: no filter at all.
    filter.apply();
    // All editors are empty and the condition for the missing column is left out, so no criteria
    // exist.
    EXPECT_TRUE(filter.criteria().isEmpty());
    EXPECT_EQ(h.visibleIds().size(), 6);

    // The "%" is taken literally and matches only row 1.
    name.setText(u("%"));
    EXPECT_EQ(h.visibleIds(), (QSet<int>{1}));
    name.clear();
    from.setDate(QDate(2024, 3, 5));
    to.setDate(QDate(2024, 3, 5));
    EXPECT_EQ(h.visibleIds(), (QSet<int>{1, 4}));
    // Rows 1 and 4 are both paid, so asking for unpaid rows within that day leaves nothing.
    paid.setCheckState(Qt::Unchecked);
    EXPECT_EQ(h.visibleIds(), (QSet<int>{}));
    paid.setCheckState(Qt::PartiallyChecked);
    // Item 0 carries key 1, which matches rows 2 and 4. Together with the day range, that leaves
    // {4}.
    kind.setCurrentIndex(0);
    EXPECT_EQ(h.visibleIds(), (QSet<int>{4}));

    // The row just added stays whatever the filter says.
    h.frame->NewID = 5;
    filter.apply();
    EXPECT_EQ(h.visibleIds(), (QSet<int>{4, 5}));
    // Clearing a drop-down's text clears its condition.
    kind.setEditText(QString());
    EXPECT_EQ(h.visibleIds(), (QSet<int>{1, 4, 5}));
    for (QDateEdit *d : {&from, &to})
        d->setDate(d->minimumDate());
    EXPECT_EQ(h.visibleIds().size(), 6);
    EXPECT_TRUE(filter.conditions().isEmpty());

    // A condition the window always sets: an empty text still asks for a name.
    TFrameFilter always(h.frame);
    QLineEdit num;
    // Always makes even an empty text a BeginsWith "" condition. That hides row 6 until NewID
    // names it.
    always.beginsWith(QStringLiteral("NAME"), &num, TFrameFilter::TWhen::Always);
    always.apply();
    EXPECT_EQ(h.visibleIds(), (QSet<int>{1, 2, 3, 4, 5}));
    h.frame->NewID = 6;
    always.apply();
    EXPECT_EQ(h.visibleIds().size(), 6);
    // No messages are expected, not even for the editor bound to a column the grid lacks.
    EXPECT_TRUE(messages.empty());
}

TEST_F(UiTest, ABurstOfFilterChangesFiltersOnce)
{
    Host h(dm().addDataset(QStringLiteral("spRowsOpen"), QString::fromUtf8(kRowsSql)));
    QLineEdit name;
    // The form's tmrFilter delays filtering until edits stop.
    TFrameFilter filter(h.frame, h.form.tmrFilter);
    filter.contains(QStringLiteral("NAME"), &name);
    int applied = 0;
    QObject::connect(&filter, &TFrameFilter::applied, [&] { ++applied; });
    // Three quick changes only restart the timer. Nothing is applied until the event loop runs.
    for (const char *t : {"х", "хл", "хло"})
        name.setText(u(t));
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(h.form.tmrFilter->isActive());
    QElapsedTimer t;
    t.start();
    // Events are processed for up to 2 s, until the single apply arrives.
    while (applied == 0 && t.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(h.form.tmrFilter->isActive());
    // The last text, "хло", matches both spellings of the word regardless of case.
    EXPECT_EQ(h.visibleIds(), (QSet<int>{1, 2}));
}
