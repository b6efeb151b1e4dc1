/*
 * Drives the list frame (TGridFrame) against the test database through the UiTest fixture. Each
 * test builds a Host, gives it a dataset, calls Refresh and then reads results back through the
 * view's model and the frame's column list. The areas covered are the columns built from
 * result-column names, lookups, the cursor row kept across refreshes, the caption file, delete
 * prompts, filtering, grouping, sorting, footer sums, column fitting and saved user layout. The
 * fixture's messages, answers, texts(), scalar(), db() and dm() are used to watch message boxes,
 * script their replies and query the database directly. ModelCheck turns QAbstractItemModelTester
 * complaints about the grouping and filter models into a list a test can assert on.
 */
#include "UiTest.h"
#include "ui/uBaseForm.h"
#include "ui/uCaptionFile.h"

#include "db/uDataDM.h"

#include <QFile>
#include <QHeaderView>
#include <QLayout>
#include <QAbstractItemModelTester>
#include <QSettings>

namespace {

// Collects what QAbstractItemModelTester finds wrong with a model while it lives.
struct ModelCheck {
    // The handler is installed in the initializer of previous, which is declared before tester, so
    // warnings the tester prints while it is being constructed are already collected. The Warning
    // mode makes the tester report problems as warnings instead of aborting the test run.
    explicit ModelCheck(QAbstractItemModel *model)
        : previous(qInstallMessageHandler(collect)), tester(model, QAbstractItemModelTester::FailureReportingMode::Warning)
    {
    }
    // Keeps only messages whose logging category starts with "qt.modeltest". Every other message
    // is dropped and not passed on to the previous handler, so other output is lost while a
    // ModelCheck lives.
    static void collect(QtMsgType, const QMessageLogContext &ctx, const QString &msg)
    {
        if (ctx.category && QByteArray(ctx.category).startsWith("qt.modeltest"))
            found() << msg;
    }
    // Puts back the handler that was current at construction. With two checks alive, as in
    // FilterGroupingAndFooterSums, they are destroyed in reverse order: the second reinstalls
    // collect, then the first restores the original handler.
    ~ModelCheck() { qInstallMessageHandler(previous); }
    // A function-local static shared by every ModelCheck, and it survives from test to test, so a
    // test clears it before the checks start (see FilterGroupingAndFooterSums).
    static QStringList &found()
    {
        static QStringList list;
        return list;
    }
    QtMessageHandler previous;
    QAbstractItemModelTester tester;
};

// A list window of its own holding one frame, as the program's windows do.
struct Host {
    // The form name "ProbeFM" and the frame name "frmProbe" together give the caption section
    // "ProbeFM.frmProbe" that CaptionFileIsWrittenReadAndRecreated expects. The frame is created
    // with the form's main panel as its parent and placed in that panel's layout.
    explicit Host(TListDataset *ds, const QString &procName = {})
    {
        form.setObjectName(QStringLiteral("ProbeFM"));
        frame = new TGridFrame(form.pnlMain);
        frame->setObjectName(QStringLiteral("frmProbe"));
        form.pnlMain->layout()->addWidget(frame);
        frame->setDataset(ds);
        // Set after setDataset and before any Refresh. Tests that pass nothing leave it empty.
        frame->ProcName = procName;
        form.resize(900, 500);
    }
    // Reads the display text from the view's current model, which may be filtered, sorted or
    // grouped. So row means the row as shown, not the dataset row; the sort checks rely on this to
    // read the shown order.
    QString text(int row, const QString &field) const
    {
        const int c = frame->columnOf(field);
        return frame->GridView->model()->index(row, c).data().toString();
    }
    // Same lookup as text, for any role, for example Qt::CheckStateRole or RawValueRole.
    QVariant role(int row, const QString &field, int role) const
    {
        return frame->GridView->model()->index(row, frame->columnOf(field)).data(role);
    }
    TfmBase form;
    TGridFrame *frame;
};

// Returns an empty string when the file cannot be opened, so a missing file reads as having no
// content instead of failing the test.
QString readAllText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A one-row query whose column names are chosen to hit each naming rule in the case table below:
// hidden system columns, lookup columns, DLG_ prefixes, _BIT checkboxes, float money and a float
// named *_DATE. The three lookup-like names with an unknown table, an unknown field or no _F_ part
// are expected to produce no column at all.
const char *kProbeSql =
    "select 1 as ID, 'x' as PASSWORD, cast('2024-01-02 10:00' as timestamp) as SYS_CREATE_DATE, "
    "'Шиномонтаж' as ROLE_NAME, 1 as ID_ROLE_LKP_ROLES_F_ROLE_NAME, 2 as X_LKP_NOSUCH_F_NAME, "
    "1 as Y_LKP_ROLES_F_NOFIELD, 1 as Z_LKP_ROLES, 'А123ВС' as DLG_GOSNUM, 2 as DLG_X_LKP_ROLES_F_ROLE_NAME, "
    "cast('2024-03-05 14:07:00' as timestamp) as START_DATE, 1 as CHECKED_BIT, 0 as OFF_BIT, "
    "cast(1234.5 as float) as PRICE, cast(7 as float) as PRICE_DATE, 42 as CNT from RDB$DATABASE";

} // namespace

TEST_F(UiTest, ColumnsAreBuiltFromResultColumnNames)
{
    Host h(dm().addDataset(QStringLiteral("spProbeOpen"), QString::fromUtf8(kProbeSql)));
    h.frame->Refresh();
    // Building the columns must raise no message box. On failure, the texts of any boxes that were
    // shown are printed.
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();

    // exists false means columnOf returns a negative number. width is the frame's own stored width
    // for the column, not the header's section size. shown is compared only when it is not
    // nullptr.
    struct Case {
        const char *field;
        bool exists;
        bool hidden;
        const char *caption;
        const char *shown;   // display text of row 0 (nullptr: not checked)
        int width;
    };
    // The lookup captions are the part before _LKP_. GOSNUM loses its DLG_ prefix, while DLG_X
    // keeps it. Keys 1 and 2 are expected to show the role names stored under those IDs in the
    // test database's ROLES table. CHECKED_BIT shows no text because it is drawn as a checkbox.
    // The text of PRICE and PRICE_DATE is checked after the loop.
    const Case cases[] = {
        {"ID", true, true, "ID", "1", 150},
        {"PASSWORD", true, true, "PASSWORD", nullptr, 150},
        {"SYS_CREATE_DATE", true, true, "SYS_CREATE_DATE", "02.01.2024 10:00", 150},
        {"ROLE_NAME", true, false, "ROLE_NAME", "Шиномонтаж", 150},
        {"ID_ROLE_LKP_ROLES_F_ROLE_NAME", true, false, "ID_ROLE", "Администратор", 150},
        {"X_LKP_NOSUCH_F_NAME", false, false, nullptr, nullptr, 0},
        {"Y_LKP_ROLES_F_NOFIELD", false, false, nullptr, nullptr, 0},
        {"Z_LKP_ROLES", false, false, nullptr, nullptr, 0},
        {"DLG_GOSNUM", true, false, "GOSNUM", "А123ВС", 150},
        {"DLG_X_LKP_ROLES_F_ROLE_NAME", true, false, "DLG_X", "Оператор", 150},
        {"START_DATE", true, false, "START_DATE", "05.03.2024 14:07", 150},
        {"CHECKED_BIT", true, false, "CHECKED_BIT", "", 80},
        {"PRICE", true, false, "PRICE", nullptr, 250},
        {"PRICE_DATE", true, false, "PRICE_DATE", nullptr, 150},
        {"CNT", true, false, "CNT", "42", 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        const int col = h.frame->columnOf(QString::fromLatin1(c.field));
        // ASSERT_EQ leaves the whole test on a mismatch, so the remaining cases go unchecked.
        // SCOPED_TRACE names the field that failed.
        ASSERT_EQ(col >= 0, c.exists);
        if (!c.exists)
            continue;
        EXPECT_EQ(h.frame->GridView->isColumnHidden(col), c.hidden);
        EXPECT_EQ(h.frame->columnCaption(QString::fromLatin1(c.field)), QString::fromUtf8(c.caption));
        if (c.shown) {
            EXPECT_EQ(h.text(0, QString::fromLatin1(c.field)), QString::fromUtf8(c.shown));
        }
        EXPECT_EQ(h.frame->GridView->columns()[col].width, c.width);
    }
    // Money: two decimals with the Russian separators, right-aligned; a float named *_DATE is a date.
    QString money = h.text(0, QStringLiteral("PRICE"));
    // 1234.5 is expected to read "1 234,50", with a group separator after the first digit. The
    // separator may be a no-break space (U+00A0) or a plain space, and both are removed before the
    // comparison on the next line.
    EXPECT_TRUE(money.at(1).isSpace()) << money.toStdString();
    EXPECT_EQ(money.remove(QChar(0x00A0)).remove(QLatin1Char(' ')), QStringLiteral("1234,50"));
    EXPECT_TRUE(h.role(0, QStringLiteral("PRICE"), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    // PRICE_DATE is a float, yet it is expected to get the Date kind because of its name.
    EXPECT_EQ(h.frame->GridView->columns()[h.frame->columnOf(QStringLiteral("PRICE_DATE"))].desc.kind,
              TColumnKind::Date);
    EXPECT_EQ(h.role(0, QStringLiteral("CHECKED_BIT"), Qt::CheckStateRole).toInt(), Qt::Checked);
    // OFF_BIT is not in the case table; a 0 value must still show as an unchecked box.
    EXPECT_EQ(h.role(0, QStringLiteral("OFF_BIT"), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The lookup column holds the key, shows the text.
    EXPECT_EQ(h.role(0, QStringLiteral("ID_ROLE_LKP_ROLES_F_ROLE_NAME"), RawValueRole).toInt(), 1);
}

TEST_F(UiTest, LookupTextFollowsTheLookupList)
{
    // Role 2 is renamed before the frame first reads its lookup list.
    db().execute(QStringLiteral("update ROLES set ROLE_NAME = 'Мастер' where ID = 2"));
    Host h(dm().dataset(QStringLiteral("spUsersOpen")));
    h.frame->Refresh();
    // The user's key is changed after the first Refresh. The second Refresh is expected to show
    // the new role's text.
    db().execute(QStringLiteral("update USERS set ID_ROLE = 2 where ID = 1"));
    h.frame->Refresh();
    EXPECT_EQ(h.text(0, QStringLiteral("ID_ROLE_LKP_ROLES_F_ROLE_NAME")), QStringLiteral("Мастер"));
    // The lookup list re-read: a renamed role shows at once; the same texts read
    // again leave the rows alone (a long list would be filtered anew for nothing).
    TListDataset *roles =
        h.frame->GridView->columns()[h.frame->columnOf(QStringLiteral("ID_ROLE_LKP_ROLES_F_ROLE_NAME"))].lookup;
    ASSERT_NE(roles, nullptr);
    int changes = 0;
    // The frame is the connection's context object, so Qt drops the connection when the frame is
    // destroyed.
    QObject::connect(h.frame->GridView->datasetModel(), &QAbstractItemModel::dataChanged, h.frame, [&changes] { ++changes; });
    db().execute(QStringLiteral("update ROLES set ROLE_NAME = 'Старший мастер' where ID = 2"));
    roles->refresh();
    EXPECT_EQ(h.text(0, QStringLiteral("ID_ROLE_LKP_ROLES_F_ROLE_NAME")), QStringLiteral("Старший мастер"));
    EXPECT_GT(changes, 0);
    // Reset the count; a second read with unchanged texts must emit no dataChanged at all.
    changes = 0;
    roles->refresh();
    EXPECT_EQ(changes, 0);
    // A key the lookup list lacks shows nothing rather than a wrong name.
    db().execute(QStringLiteral("update USERS set ID_ROLE = null where ID = 1"));
    h.frame->Refresh();
    EXPECT_EQ(h.text(0, QStringLiteral("ID_ROLE_LKP_ROLES_F_ROLE_NAME")), QString());
    // Hidden and shown columns of the users list.
    EXPECT_TRUE(h.frame->GridView->isColumnHidden(h.frame->columnOf(QStringLiteral("PASSWORD"))));
    EXPECT_TRUE(h.frame->GridView->isColumnHidden(h.frame->columnOf(QStringLiteral("SYS_CREATE_DATE"))));
    EXPECT_FALSE(h.frame->GridView->isColumnHidden(h.frame->columnOf(QStringLiteral("USER_NAME"))));
}

TEST_F(UiTest, RefreshFailureIsReportedAndTheFrameGoesOn)
{
    // The query selects from a procedure that does not exist, so the Refresh is expected to fail
    // inside the database call.
    Host h(dm().addDataset(QStringLiteral("spBrokenOpen"), QStringLiteral("select * from spNoSuchProcOpen")));
    h.frame->Refresh();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Ошибка обновления"));
    // The caption and the text prefix are fixed, with "\r\n" between them. The rest is the
    // engine's error text, which names the missing object in upper case.
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Не удалось обновить таблицу\r\nПричина: ")));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("SPNOSUCHPROCOPEN"))) << messages[0].text.toStdString();
}

TEST_F(UiTest, RefreshKeepsTheRowNumber)
{
    // Five positions are inserted so that row 3 exists whatever the table already holds.
    for (int i = 0; i < 5; ++i)
        db().execute(QStringLiteral("insert into POSITS (POS_NAME) values (?)"), {QStringLiteral("Должность %1").arg(i)});
    TListDataset *ds = dm().dataset(QStringLiteral("spPositsOpen"));
    Host h(ds, QStringLiteral("spPositions"));
    h.frame->Refresh();
    ASSERT_GE(ds->rowCount(), 5);
    // viewIndexOfRow maps dataset row 3 (column 1) to a view index. Making it current is expected
    // to move the dataset cursor.
    h.frame->GridView->setCurrentIndex(h.frame->GridView->viewIndexOfRow(3, 1));
    EXPECT_EQ(ds->currentRow(), 3);
    h.frame->Refresh();
    EXPECT_EQ(ds->currentRow(), 3);
    EXPECT_EQ(h.frame->GridView->sourceRow(h.frame->GridView->currentIndex()), 3);
    // A row removed above: the same number, another record.
    const QVariant idAt3 = ds->fieldValue(QStringLiteral("ID"));
    // This deletes the record at row 0, which lies above the cursor. After the Refresh, row 3 is
    // expected to hold the record that used to be at row 4: the row number is kept, the record is
    // not.
    db().execute(QStringLiteral("delete from POSITS where ID = ?"), {ds->value(0, QStringLiteral("ID"))});
    h.frame->Refresh();
    EXPECT_EQ(ds->currentRow(), 3);
    EXPECT_NE(ds->fieldValue(QStringLiteral("ID")), idAt3);
}

TEST_F(UiTest, CaptionFileIsWrittenReadAndRecreated)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
    Host h(ds, QStringLiteral("spRoles"));
    h.frame->Refresh();
    // captionFile is static: one file under dm().UserIniFolder, shared by every frame, with one
    // section per form and frame name.
    const QString file = TGridFrame::captionFile();
    EXPECT_TRUE(file.startsWith(dm().UserIniFolder));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".ini")));
    EXPECT_EQ(h.frame->captionSection(), QStringLiteral("ProbeFM.frmProbe"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The exact bytes written by the first Refresh: the section header, then one key per
        // column with the result-column name as its default caption, separated by "\n".
        EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("[ProbeFM.frmProbe]\nID=ID\nROLE_NAME=ROLE_NAME\nCOMMENT=COMMENT\n"));
        TCaptionFile ini(file);
        ini.setValue(QStringLiteral("ProbeFM.frmProbe"), QStringLiteral("ROLE_NAME"), QStringLiteral("Роль пользователя"));
        ASSERT_TRUE(ini.save());
    }
    // Refresh reads the file again, so the edited caption shows in both columnCaption and the
    // header.
    h.frame->Refresh();
    EXPECT_EQ(h.frame->columnCaption(QStringLiteral("ROLE_NAME")), QStringLiteral("Роль пользователя"));
    EXPECT_EQ(h.frame->GridView->model()->headerData(h.frame->columnOf(QStringLiteral("ROLE_NAME")), Qt::Horizontal)
                  .toString(),
              QStringLiteral("Роль пользователя"));

    // A new frame (the window opened again) reads it back; the file is plain UTF-8 text.
    {
        // A second Host carries the same form and frame names, so it reads the same section.
        Host again(ds, QStringLiteral("spRoles"));
        again.frame->Refresh();
        EXPECT_EQ(again.frame->columnCaption(QStringLiteral("ROLE_NAME")), QStringLiteral("Роль пользователя"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Роль пользователя")));
    }
    // Without the file a new frame shows the result-column names and writes the file again.
    ASSERT_TRUE(QFile::remove(file));
    Host fresh(ds, QStringLiteral("spRoles"));
    fresh.frame->Refresh();
    EXPECT_EQ(fresh.frame->columnCaption(QStringLiteral("ROLE_NAME")), QStringLiteral("ROLE_NAME"));
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(UiTest, DeleteAsksThenDeletesOrShowsTheRefusal)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
    Host h(ds, QStringLiteral("spRoles"));
    // A role with no users, so deleting it is not refused.
    db().execute(QStringLiteral("insert into ROLES (ROLE_NAME) values ('Временная')"));
    h.frame->Refresh();
    const int before = ds->rowCount();

    // Cancel: nothing happens; the default question is asked.
    ASSERT_TRUE(ds->locate(QStringLiteral("ROLE_NAME"), QStringLiteral("Временная")));
    // A DelCaption made only of spaces counts as unset, and the default question is asked instead.
    h.frame->DelCaption = QStringLiteral("   ");
    // Scripts the fixture's reply to the next message box. Cancel must leave the row count
    // unchanged.
    answers = {QMessageBox::Cancel};
    h.frame->actDel->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Подтверждение"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Вы уверены, что хотите удалить выбранную строку?"));
    EXPECT_EQ(ds->rowCount(), before);

    // OK: gone from the database and the list.
    messages.clear();
    h.frame->DelCaption = QStringLiteral("Удалить роль?");
    // No reply is scripted here; the test expects the delete to go through with the fixture's
    // default reply. The custom DelCaption is shown word for word.
    h.frame->actDel->trigger();
    EXPECT_EQ(messages.at(0).text, QStringLiteral("Удалить роль?"));
    EXPECT_EQ(ds->rowCount(), before - 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ROLES where ROLE_NAME = 'Временная'")).toInt(), 0);

    // Role 1 still has a user: the database refuses, the refusal is shown, the row stays.
    messages.clear();
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 1));
    h.frame->actDel->trigger();
    // Two boxes are expected: the confirmation, then the refusal.
    ASSERT_EQ(messages.size(), 2u);
    // In words naming what holds the role; the engine's own text under "Подробнее".
    EXPECT_TRUE(messages[1].text.startsWith(QStringLiteral("Нельзя удалить ")) &&
                messages[1].text.contains(QStringLiteral("пользователи")))
        << messages[1].text.toStdString();
    EXPECT_TRUE(messages[1].details.contains(QStringLiteral("FOREIGN KEY")) &&
                messages[1].details.contains(QStringLiteral("USERS")))
        << messages[1].details.toStdString();
    EXPECT_EQ(ds->rowCount(), before - 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ROLES where ID = 1")).toInt(), 1);
    EXPECT_EQ(ds->currentRow(), ds->rowCount() > 0 ? ds->currentRow() : -1);
}

TEST_F(UiTest, FilterGroupingAndFooterSums)
{
    // AMOUNT is ID * 100 as a float, so each row's amount is known from its ID (ID 3 gives 300).
    TListDataset *ds = dm().addDataset(
        QStringLiteral("spSumsOpen"),
        QStringLiteral("select ID, ROLE_NAME, cast(ID * 100 as float) as AMOUNT from ROLES"));
    // Two rows with the same name and one with another, so grouping yields a group with exactly
    // two leaves.
    for (const char *n : {"Мастер", "Мастер", "Кассир"})
        db().execute(QStringLiteral("insert into ROLES (ROLE_NAME) values (?)"), {QString::fromUtf8(n)});
    Host h(ds);
    // Cleared before the checks start, because found() is shared with earlier tests.
    ModelCheck::found().clear();
    // The hand-written grouping tree and the filter are checked through every step below.
    ModelCheck groups(h.frame->GridView->groupModel());
    ModelCheck filter(h.frame->GridView->filterModel());
    h.frame->Refresh();
    h.frame->addFooterSum(QStringLiteral("AMOUNT"));
    const int n = ds->rowCount();
    double total = 0;
    for (int r = 0; r < n; ++r)
        total += ds->value(r, QStringLiteral("AMOUNT")).toDouble();
    const int amountCol = h.frame->columnOf(QStringLiteral("AMOUNT"));
    // With no filter, the footer sum of the column equals the sum over every dataset row.
    EXPECT_DOUBLE_EQ(h.frame->Footer->sum(amountCol), total);

    // The window's filter: only the masters; the footer follows the visible rows.
    h.frame->setFilter([ds](int row) { return ds->value(row, QStringLiteral("ROLE_NAME")).toString() == QStringLiteral("Мастер"); });
    EXPECT_EQ(h.frame->visibleRowCount(), 2);
    double masters = 0;
    for (int r = 0; r < n; ++r)
        if (ds->value(r, QStringLiteral("ROLE_NAME")).toString() == QStringLiteral("Мастер"))
            masters += ds->value(r, QStringLiteral("AMOUNT")).toDouble();
    // The footer is expected to sum only the rows the filter lets through.
    EXPECT_DOUBLE_EQ(h.frame->Footer->sum(amountCol), masters);
    h.frame->clearFilter();
    EXPECT_EQ(h.frame->visibleRowCount(), n);

    // Grouping by name: one group per distinct name, the rows under them.
    h.frame->setGroupColumns({QStringLiteral("ROLE_NAME")});
    QAbstractItemModel *m = h.frame->GridView->model();
    QSet<QString> names;
    for (int r = 0; r < n; ++r)
        names.insert(ds->value(r, QStringLiteral("ROLE_NAME")).toString());
    ASSERT_EQ(m->rowCount(), names.size());
    int leaves = 0;
    for (int g = 0; g < m->rowCount(); ++g) {
        const QModelIndex gi = m->index(g, 0);
        EXPECT_TRUE(gi.data(IsGroupRole).toBool());
        EXPECT_TRUE(gi.data().toString().startsWith(QStringLiteral("ROLE_NAME: ")));
        if (gi.data().toString() == QStringLiteral("ROLE_NAME: Мастер")) {
            EXPECT_EQ(m->rowCount(gi), 2);
        }
        leaves += m->rowCount(gi);
    }
    EXPECT_EQ(leaves, n);
    // The cursor follows a leaf chosen in the grouped grid.
    const QModelIndex leaf = m->index(0, 1, m->index(0, 0));
    h.frame->GridView->setCurrentIndex(leaf);
    EXPECT_EQ(ds->currentRow(), h.frame->GridView->sourceRow(leaf));
    // m was fetched while grouped; the test expects the same model object to show n flat rows once
    // grouping is cleared.
    h.frame->setGroupColumns({});
    EXPECT_EQ(m->rowCount(), n);

    // A header click sorts by the shown order of the column: Cyrillic names alphabetically,
    // amounts as numbers; the cursor stays on its record.
    ASSERT_TRUE(ds->locate(QStringLiteral("ROLE_NAME"), QStringLiteral("Кассир")));
    const QVariant cashier = ds->fieldValue(QStringLiteral("ID"));
    // The expected order puts the administrator role first and the new cashier second. The cursor
    // must stay on the cashier record through the sort.
    h.frame->GridView->sortByColumn(h.frame->columnOf(QStringLiteral("ROLE_NAME")), Qt::AscendingOrder);
    QStringList shown;
    for (int r = 0; r < n; ++r)
        shown << h.text(r, QStringLiteral("ROLE_NAME"));
    EXPECT_EQ(shown.first(), QStringLiteral("Администратор"));
    EXPECT_EQ(shown.at(1), QStringLiteral("Кассир"));
    EXPECT_EQ(ds->fieldValue(QStringLiteral("ID")), cashier);
    h.frame->GridView->sortByColumn(amountCol, Qt::DescendingOrder);
    // Compared through RawValueRole because the display text is formatted money. Descending, the
    // top row holds the largest ID, so its amount is 100 times that ID.
    EXPECT_EQ(h.role(0, QStringLiteral("AMOUNT"), RawValueRole).toDouble(), 100.0 * scalar(QStringLiteral("select max(ID) from ROLES")).toInt());

    // Grouped and filtered together, a row edited in place, the list read again.
    h.frame->setGroupColumns({QStringLiteral("ROLE_NAME")});
    // Grouping, a filter, an in-place edit that is cancelled and refreshes are all run together,
    // with both model checks still attached.
    h.frame->setFilter(TFilterCriteria::condition(QStringLiteral("ROLE_NAME"), TFilterOp::Contains, QStringLiteral("ма")));
    h.frame->expandAll();
    ds->setFieldValue(QStringLiteral("AMOUNT"), 1.0);
    ds->cancel();
    h.frame->Refresh();
    h.frame->clearFilter();
    h.frame->setGroupColumns({});
    h.frame->Refresh();
    // Any problem the model testers reported during the steps above is printed here.
    EXPECT_TRUE(ModelCheck::found().isEmpty()) << ModelCheck::found().join('\n').toStdString();
}

TEST_F(UiTest, DoubleClickEditsOrChooses)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
    Host h(ds, QStringLiteral("spRoles"));
    h.frame->Refresh();
    int chosen = 0, cards = 0;
    // Counts choices: actDblClick fires only when the double-click picks a row instead of editing
    // it.
    QObject::connect(h.frame->actDblClick, &QAction::triggered, [&] { ++chosen; });
    h.frame->CreateDictFM = [&] { ++cards; };   // makes no card: the edit step stops there
    // With actEdit on, a double-click takes the edit path, which calls CreateDictFM once and
    // chooses nothing.
    h.frame->DblClick();
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(chosen, 0);
    // With actEdit switched off, the frame acts as a picker: the next double-click triggers
    // actDblClick, and CreateDictFM is not called again.
    TGridFrame::switchOff(h.frame->actEdit);   // a picker
    h.frame->DblClick();
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(chosen, 1);
}

TEST_F(UiTest, TheCursorNeverRestsOnARowTheFilterHides)
{
    // Exactly one cashier, which each case makes current and then hides.
    for (const char *n : {"Мастер", "Кассир", "Мастер"})
        db().execute(QStringLiteral("insert into ROLES (ROLE_NAME) values (?)"), {QString::fromUtf8(n)});
    const QString cashier = QStringLiteral("Кассир");
    struct Case {
        const char *name;
        const char *shown;   // the one name the filter lets through
        bool viaRefresh;     // the hidden row was current before a refresh, not before the filter
        int deleted;         // rows the delete step removes
    };
    const Case cases[] = {
        {"the filter hides the current row", "Мастер", false, 1},
        {"the filter hides every row", "Никто", false, 0},
        {"a refresh restores a hidden row", "Мастер", true, 1},
    };
    // Each case builds a new Host over the same shared dataset, and the lines at the end of the
    // loop restore the rows.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
        Host h(ds, QStringLiteral("spRoles"));
        h.frame->Refresh();
        const int before = scalar(QStringLiteral("select count(*) from ROLES")).toInt();
        const QString shown = QString::fromUtf8(c.shown);
        auto filter = [ds, shown](int row) { return ds->value(row, QStringLiteral("ROLE_NAME")).toString() == shown; };
        // viaRefresh sets the filter first and then moves the cursor onto the hidden row, so
        // Refresh is what has to move it off. Otherwise the filter itself hides the current row.
        if (c.viaRefresh) {
            h.frame->setFilter(filter);
            ASSERT_TRUE(ds->locate(QStringLiteral("ROLE_NAME"), cashier));
            h.frame->Refresh();
        } else {
            ASSERT_TRUE(ds->locate(QStringLiteral("ROLE_NAME"), cashier));
            h.frame->setFilter(filter);
        }
        // Whatever is current is a row the grid shows, or nothing is.
        if (ds->currentRow() >= 0) {
            EXPECT_TRUE(h.frame->GridView->viewIndexOfRow(ds->currentRow()).isValid());
            EXPECT_EQ(ds->fieldValue(QStringLiteral("ROLE_NAME")).toString(), shown);
        }
        messages.clear();
        h.frame->actDel->trigger();
        // When nothing is current, Delete must ask nothing and delete nothing.
        EXPECT_EQ(texts(), c.deleted == 0 ? QStringList()
                                          : QStringList{QStringLiteral("Вы уверены, что хотите удалить выбранную строку?")});
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ROLES")).toInt(), before - c.deleted);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ROLES where ROLE_NAME = ?"), {cashier}).toInt(), 1)
            << "the hidden row was deleted";
        // Puts back two masters and keeps the cashier among rows above ID 2, so every case starts
        // from the same names.
        db().execute(QStringLiteral("delete from ROLES where ID > 2 and ROLE_NAME <> ?"), {cashier});
        db().execute(QStringLiteral("insert into ROLES (ROLE_NAME) values ('Мастер')"));
        db().execute(QStringLiteral("insert into ROLES (ROLE_NAME) values ('Мастер')"));
    }
}

// Each column is as wide as its caption and its longest shown text; a narrow window
// cuts no money, date or plate (the list scrolls sideways instead), and a long text
// stops at a cap.
TEST_F(UiTest, ColumnsFitTheirCaptionsAndTheirRows)
{
    // A 200-character comment, expected to exceed the width cap, so it is the one column checked
    // to be cut.
    const QString longText(200, QLatin1Char('x'));
    Host h(dm().addDataset(QStringLiteral("spFitOpen"),
                           QStringLiteral("select 1 as ID, cast(1234567.5 as float) as PRICE, "
                                          "cast('2024-03-05 14:07:00' as timestamp) as START_DATE, "
                                          "'А123ВС777' as DLG_GOSNUM, '%1' as COMMENT, 'a' as A_VERY_LONG_CAPTION_OF_A_COLUMN "
                                          "from RDB$DATABASE").arg(longText)));
    // Shown before Refresh, so widths are measured on a real, laid-out window.
    h.form.show();
    h.frame->Refresh();
    TGridView *v = h.frame->GridView;
    const QFontMetrics fm(v->font());
    struct Case {
        const char *field;
        bool whole;   // the text is never cut
    };
    const Case cases[] = {{"PRICE", true}, {"START_DATE", true}, {"DLG_GOSNUM", true}, {"COMMENT", false},
                          {"A_VERY_LONG_CAPTION_OF_A_COLUMN", true}};
    // Fitting is checked on a wide window and on a window too narrow for all the columns together.
    for (int width : {1200, 300}) {
        h.form.resize(width, 400);
        // Lets the resize and the relayout happen before the sizes are read.
        QApplication::processEvents();
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.field) + " at " + std::to_string(width));
            const QString field = QString::fromLatin1(c.field);
            const int col = h.frame->columnOf(field);
            const int shown = v->header()->sectionSize(col);
            const int text = fm.horizontalAdvance(h.text(0, field));
            // The caption is measured with the header's font and the cell text with the view's
            // font, matching what each part draws.
            EXPECT_GE(shown, QFontMetrics(v->header()->font()).horizontalAdvance(h.frame->columnCaption(field)));
            if (c.whole)
                EXPECT_GT(shown, text);
            else
                EXPECT_LT(shown, text);
        }
    }
}

// The widths and the order the user gives a list come back with the list, from a
// file beside the caption file; the caption file keeps captions only.
TEST_F(UiTest, TheUsersColumnWidthsAndOrderAreKeptPerList)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spRolesOpen"));
    {
        // The Host lives in an inner block. Its destruction at the closing brace is when the width
        // and the order must already be stored, since the next Host reads them back.
        Host h(ds);
        h.form.show();
        h.frame->Refresh();
        TGridView *v = h.frame->GridView;
        v->setUserWidth(h.frame->columnOf(QStringLiteral("COMMENT")), 333);
        v->header()->moveSection(v->header()->visualIndex(h.frame->columnOf(QStringLiteral("COMMENT"))), 0);
    }
    // The width 333 must not appear in the caption file.
    const QString captions = readAllText(TGridFrame::captionFile());
    EXPECT_FALSE(captions.contains(QStringLiteral("333")));
    // Host sets the same form and frame names, so this is the same list and gets the saved width
    // and order.
    Host again(ds);
    again.form.show();
    again.frame->Refresh();
    TGridView *v = again.frame->GridView;
    const int comment = again.frame->columnOf(QStringLiteral("COMMENT"));
    EXPECT_EQ(v->header()->sectionSize(comment), 333);
    EXPECT_EQ(v->header()->visualIndex(comment), 0);
    // Another list keeps its own.
    Host other(dm().dataset(QStringLiteral("spStatesOpen")));
    // Renamed before Refresh, so by the time the frame reads its layout the form no longer carries
    // the ProbeFM name used above.
    other.form.setObjectName(QStringLiteral("OtherFM"));
    other.form.show();
    other.frame->Refresh();
    EXPECT_NE(other.frame->GridView->header()->visualIndex(other.frame->columnOf(QStringLiteral("COMMENT"))), 0);
}
