/*
 * Tests of the script console window TScriptFM, each run on a fresh window whose Path points into
 * a temporary folder, so the texts it saves land there. SetUp builds the window after AppTest's
 * own setup, and TearDown destroys it before AppTest's teardown. The tests type SQL into Memo1,
 * call runScript(), read results from the pScript model and the grScript view, and read failures
 * from the messages AppTest collects. Some cases open a second database attachment to check that
 * what the console wrote is visible outside it.
 */
#include "AppTest.h"

#include "app/uScriptFM.h"

#include <QProgressDialog>
#include <QTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

class ScriptConsoleTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        fm = std::make_unique<TScriptFM>();
        // Path ends in a slash because file names are joined straight onto it, as in Path +
        // "script_tab.txt".
        fm->Path = dir.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        // The window goes first, while everything AppTest set up still exists.
        fm.reset();
        AppTest::TearDown();
    }
    static QString read(const QString &file)
    {
        QFile f(file);
        // A missing or unreadable file reads as an empty string, so a failed save shows up as a
        // failed comparison rather than a crash.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList headers() const
    {
        QStringList out;
        // Collects the horizontal header texts of pScript, which runScript() fills with the
        // result's column names.
        for (int c = 0; c < fm->pScript->columnCount(); ++c)
            out << fm->pScript->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    QTemporaryDir dir;
    std::unique_ptr<TScriptFM> fm;
};

TEST_F(ScriptConsoleTest, TextsAreSavedAndLoadedBesideTheProgram)
{
    fm->loadTexts();   // no files yet: empty editors
    EXPECT_TRUE(fm->mTables->toPlainText().isEmpty());
    fm->mTables->setPlainText(QStringLiteral("CREATE TABLE T1 (ID INTEGER); -- таблица"));
    fm->mProcedures->setPlainText(QStringLiteral("SET TERM ^ ;\nпроцедура\n"));
    EXPECT_TRUE(fm->saveTables());
    EXPECT_TRUE(fm->saveProcedures());
    EXPECT_EQ(read(fm->Path + "script_tab.txt"), QStringLiteral("CREATE TABLE T1 (ID INTEGER); -- таблица"));

    // A second window reading from the same Path must show exactly what the first one saved,
    // Cyrillic included; the check on script_tab.txt above already read it back as UTF-8.
    TScriptFM again;
    again.Path = fm->Path;
    again.loadTexts();
    EXPECT_EQ(again.mTables->toPlainText(), fm->mTables->toPlainText());
    EXPECT_EQ(again.mProcedures->toPlainText(), fm->mProcedures->toPlainText());
}

TEST_F(ScriptConsoleTest, UnwritableFolderIsReportedAndNothingIsLost)
{
    // A plain file is created here, and Path then treats it as a folder, so writing any name under
    // Path has to fail.
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fm->Path = blocker.fileName() + QStringLiteral("/");   // a file where a folder should be
    fm->mTables->setPlainText(QStringLiteral("текст"));
    EXPECT_FALSE(fm->saveTables());
    // Exactly one message is reported, and the editor keeps its text so nothing typed is lost.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Не удалось сохранить файл")));
    EXPECT_EQ(fm->mTables->toPlainText(), QStringLiteral("текст"));
}

TEST_F(ScriptConsoleTest, QueryFillsTheGridInEqualColumns)
{
    fm->resize(1000, 600);
    fm->show();
    // With the grid fixed at 600 pixels and three result columns, each column should get 600 / 3 =
    // 200, which the loop below checks.
    fm->grScript->setFixedWidth(600);   // the window lays out while the query runs
    fm->Memo1->setPlainText(QStringLiteral("select ID, USER_NAME, STATE from USERS;"));
    ASSERT_TRUE(fm->runScript());
    EXPECT_EQ(headers(), (QStringList{"ID", "USER_NAME", "STATE"}));
    // USERS holds a single row here, the administrator, whose name is in column 1.
    ASSERT_EQ(fm->pScript->rowCount(), 1);
    EXPECT_EQ(fm->pScript->item(0, 1)->text(), QStringLiteral("Администратор"));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(fm->grScript->columnWidth(c), 200);
}

TEST_F(ScriptConsoleTest, FailingQueryIsShownAndTheGridStays)
{
    fm->Memo1->setPlainText(QStringLiteral("select ID, USER_NAME from USERS"));
    // A good query first fills the grid, so each failure below can be checked against headers that
    // must stay ID and USER_NAME.
    ASSERT_TRUE(fm->runScript());
    struct Case {
        const char *sql;
        const char *fragment;
    } cases[] = {
        {"select * from NO_SUCH_TABLE", "NO_SUCH_TABLE"},
        {"selec 1 from RDB$DATABASE", "Token unknown"},
        {"insert into USERS (ID, USER_NAME) values (1, 'dup')", "PRIMARY"},
    };
    // Three different failures: an unknown table, a syntax error, and a duplicate of USERS row 1;
    // each must return false, give one message naming the fault, and leave the previous grid in
    // place.
    for (const Case &c : cases) {
        messages.clear();
        fm->Memo1->setPlainText(QString::fromLatin1(c.sql));
        EXPECT_FALSE(fm->runScript());
        ASSERT_EQ(messages.size(), 1u) << c.sql;
        EXPECT_TRUE(messages[0].text.contains(QString::fromLatin1(c.fragment), Qt::CaseInsensitive))
            << messages[0].text.toStdString();
        EXPECT_EQ(headers(), (QStringList{"ID", "USER_NAME"})) << c.sql;
    }
    // The program goes on: the next query runs in the same transaction.
    fm->Memo1->setPlainText(QStringLiteral("update USERS set USER_FULL_NAME = 'Главный' where ID = 1"));
    // The update succeeds after the three failures and its value can be read back.
    EXPECT_TRUE(fm->runScript());
    EXPECT_EQ(scalar(QStringLiteral("SELECT USER_FULL_NAME FROM USERS WHERE ID = 1")).toString(),
              QStringLiteral("Главный"));
}

TEST_F(ScriptConsoleTest, EnterInTheQueryRunsIt)
{
    fm->show();
    fm->Memo1->setPlainText(QStringLiteral("select PNAME from CONFIG where PNAME = 'ORDERSNUM'"));
    fm->Memo1->setFocus();
    // Return in Memo1 runs the query instead of adding a line break, so the text keeps zero
    // newlines and the grid shows the one CONFIG row.
    pressKey(fm->Memo1, Qt::Key_Return);
    EXPECT_EQ(fm->Memo1->toPlainText().count(QLatin1Char('\n')), 0);
    EXPECT_EQ(headers(), QStringList{"PNAME"});
    EXPECT_EQ(fm->pScript->rowCount(), 1);
}

TEST_F(ScriptConsoleTest, TypedWritesAreDurableAtOnce)
{
    fm->Memo1->setPlainText(QStringLiteral("update ROLES set COMMENT = 'из консоли' where ID = 2"));
    ASSERT_TRUE(fm->runScript());
    // another attachment sees it without waiting for the end of the run
    TFbDatabase other;
    // A separate TFbDatabase attachment to the same file; reading the row through it shows the
    // update is already committed, not held in the console's own transaction.
    other.connect({dm().FullDBFileName, {}, {}});
    EXPECT_EQ(other.select(QStringLiteral("select COMMENT from ROLES where ID = 2")).value(0).value(0).toString(),
              QStringLiteral("из консоли"));
}

TEST_F(ScriptConsoleTest, StatementNestedThousandsDeepCannotTakeTheProgramDown)
{
    // an OR chain of 40 000 terms (about 280 KB) overflows an ordinary thread's stack in the engine
    QStringList terms;
    for (int i = 0; i < 40000; ++i)
        terms << QStringLiteral("ID = %1").arg(i);
    fm->Memo1->setPlainText(QStringLiteral("select count(*) from USERS where ") + terms.join(QStringLiteral(" or ")));
    // Either outcome is accepted: the engine may count the single matching USERS row, or refuse
    // the statement with one message; what matters is that the process survives and the next query
    // works.
    if (fm->runScript())
        EXPECT_EQ(fm->pScript->item(0, 0)->text(), QStringLiteral("1"));
    else
        EXPECT_EQ(messages.size(), 1u);
    fm->Memo1->setPlainText(QStringLiteral("select USER_NAME from USERS"));
    ASSERT_TRUE(fm->runScript());
    EXPECT_EQ(fm->pScript->item(0, 0)->text(), QStringLiteral("Администратор"));
}

TEST_F(ScriptConsoleTest, LongStatementKeepsTheWindowAliveAndCanBeCancelled)
{
    fm->show();
    // millions of rows to count: seconds of engine work
    fm->Memo1->setPlainText(QStringLiteral("select count(*) from RDB$TYPES a, RDB$TYPES b, RDB$TYPES c"));
    bool ticked = false;
    // fm.get() as the context ties the timer to the window, so it is dropped if the window is
    // gone; the lambda finds the modal progress dialog and presses its only button.
    QTimer::singleShot(300, fm.get(), [&] {
        ticked = true;   // the window's event loop goes on meanwhile
        auto *wait = fm->findChild<QProgressDialog *>();
        ASSERT_NE(wait, nullptr);
        EXPECT_TRUE(wait->isModal());
        wait->findChild<QPushButton *>()->click();   // "Отмена"
    });
    // A cancelled run returns false and reports one message containing "cancelled", and the
    // following query still runs.
    EXPECT_FALSE(fm->runScript());
    EXPECT_TRUE(ticked);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("cancelled"))) << messages[0].text.toStdString();
    fm->Memo1->setPlainText(QStringLiteral("select USER_NAME from USERS"));
    EXPECT_TRUE(fm->runScript());
}

// COMMIT and ROLLBACK typed in the console are the program's own; SET TRANSACTION
// is refused in words. Ordinary statements go on after each, with the data as
// committed.
TEST_F(ScriptConsoleTest, TransactionStatementsTypedInTheConsoleLeaveItWorking)
{
    // ok is the expected result of runScript() for the typed text; fragment, when set, must appear
    // in the single message it gives.
    const struct {
        const char *typed;
        bool ok;
        const char *fragment;
    } cases[] = {
        {"COMMIT", true, nullptr},
        {"ROLLBACK", true, nullptr},
        {"commit work;", true, nullptr},
        {"SET TRANSACTION READ ONLY", false, "SET TRANSACTION не выполняется"},
        {"rollback", true, nullptr},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        // Each round writes its own comment, "правка 1", "правка 2" and so on, before the
        // transaction statement is typed, so the read-back shows the update survived even a typed
        // ROLLBACK.
        fm->Memo1->setPlainText(QStringLiteral("update ROLES set COMMENT = 'правка %1' where ID = 2").arg(++n));
        ASSERT_TRUE(fm->runScript());
        fm->Memo1->setPlainText(QString::fromUtf8(c.typed));
        EXPECT_EQ(fm->runScript(), c.ok);
        if (c.fragment) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].text.contains(QString::fromUtf8(c.fragment))) << messages[0].text.toStdString();
        }
        // the next statements run, and what was typed before stays written
        fm->Memo1->setPlainText(QStringLiteral("select COMMENT from ROLES where ID = 2"));
        ASSERT_TRUE(fm->runScript());
        EXPECT_EQ(fm->pScript->item(0, 0)->text(), QStringLiteral("правка %1").arg(n));
        fm->Memo1->setPlainText(QStringLiteral("select count(*) from USERS"));
        ASSERT_TRUE(fm->runScript());
    }
    // After all rounds a separate attachment must see the last round's comment, "правка 5", since
    // n counts the five cases.
    TFbDatabase other;
    other.connect({dm().FullDBFileName, {}, {}});
    EXPECT_EQ(other.select(QStringLiteral("select COMMENT from ROLES where ID = 2")).value(0).value(0).toString(),
              QStringLiteral("правка %1").arg(n));
}
