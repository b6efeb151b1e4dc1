#include "db/uUnitOfWork.h"
#include "tests/common/TestDb.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

// How the program's writes become durable: a unit of work commits at its end or
// leaves nothing, whatever way it ends; reads hold nothing open.
class TransactionTest : public DbTest {
protected:
    TConnectionParams sameFile() { return {dm().FullDBFileName, {}, {}}; }
    // Seen from a second attachment: only what is committed.
    int committed(const QString &key)
    {
        TFbDatabase other;
        other.connect(sameFile());
        return other.select(QStringLiteral("select count(*) from CONFIG where PNAME = ?"), {key}).value(0).value(0).toInt();
    }
    void write(const QString &key)
    {
        dm().Query().execProc(QStringLiteral("spConfigEdit"), {QVariant(), key, QStringLiteral("1")});
    }
    void TearDown() override
    {
        TUnitOfWork::setConflictPrompt({});
        DbTest::TearDown();
    }
};

// The commit itself fails (a check at commit time refuses it): the unit is rolled
// back then and there, and the next, unrelated write does not carry it in.
TEST_F(TransactionTest, AFailingCommitLeavesNothingOfItsUnit)
{
    db().execute(QStringLiteral("CREATE EXCEPTION E_NO_COMMIT 'commit refused'"));
    db().execute(QStringLiteral(
        "CREATE TRIGGER T_NO_COMMIT ON TRANSACTION COMMIT AS BEGIN "
        "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE') = '1') THEN EXCEPTION E_NO_COMMIT; END"));
    db().commit();
    TListDataset *cfg = dm().tConfig();
    cfg->refresh();
    const int rows = cfg->rowCount();

    EXPECT_DB_ERROR(TUnitOfWork::run(db(), [&] {
                        write(QStringLiteral("FAILED_A"));
                        write(QStringLiteral("FAILED_B"));
                        cfg->refresh();
                        db().execute(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE', '1') "
                                                    "FROM RDB$DATABASE"));
                    }),
                    "commit refused");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(cfg->rowCount(), rows);   // the list as before the unit
    write(QStringLiteral("LATER"));
    EXPECT_EQ(committed(QStringLiteral("LATER")), 1);
    EXPECT_EQ(committed(QStringLiteral("FAILED_A")), 0);
    EXPECT_EQ(committed(QStringLiteral("FAILED_B")), 0);
}

// Reads between writes run in a read-only transaction: nothing stays open for
// another workstation to wait on or for old versions to pile up behind.
TEST_F(TransactionTest, NoWriteTransactionStaysOpenBetweenSteps)
{
    dm().dataset(QStringLiteral("spRolesOpen"))->refresh();
    EXPECT_FALSE(db().inTransaction());
    write(QStringLiteral("ONE"));
    EXPECT_FALSE(db().inTransaction());
    TUnitOfWork::run(db(), [&] { write(QStringLiteral("TWO")); });
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(committed(QStringLiteral("TWO")), 1);
    // the program's own ending of its transactions, typed as statements
    struct Case {
        const char *typed;
        int kept;
    } cases[] = {{"COMMIT", 1}, {"COMMIT WORK", 1}, {"ROLLBACK", 0}, {"ROLLBACK WORK", 0}};
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.typed).replace(QLatin1Char(' '), QLatin1Char('_'));
        db().execute(QStringLiteral("INSERT INTO CONFIG (PNAME, PVALUE) VALUES (?, 'x')"), {key});
        db().execute(QString::fromLatin1(c.typed));
        EXPECT_EQ(committed(key), c.kept) << c.typed;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from CONFIG where PNAME = ?"), {key}).toInt(), c.kept) << c.typed;
    }
    EXPECT_DB_ERROR(db().execute(QStringLiteral("SET TRANSACTION READ ONLY")), "SET TRANSACTION не выполняется");
    write(QStringLiteral("AFTER"));
    EXPECT_EQ(committed(QStringLiteral("AFTER")), 1);
}

// Another workstation holds the row: after a short wait the user is asked, and the
// step is tried again or given up with nothing of it written.
TEST_F(TransactionTest, AWriteMeetingAnotherWorkstationsAsksAndKeepsTheStoredRow)
{
    TFbDatabase other;
    other.connect(sameFile());
    other.execute(QStringLiteral("UPDATE ROLES SET ROLE_NAME = 'Чужая правка' WHERE ID = 2"));   // not committed
    const struct {
        bool retry;
        const char *stored;
    } cases[] = {{false, "Оператор"}, {true, "Моя правка"}};
    for (const auto &c : cases) {
        int asked = 0;
        TUnitOfWork::setConflictPrompt([&] {
            ++asked;
            if (c.retry)
                other.rollback();   // the other workstation gave up meanwhile
            return c.retry;
        });
        QElapsedTimer t;
        t.start();
        try {
            TUnitOfWork::run(db(), [&] {
                write(QStringLiteral("MINE"));
                db().execute(QStringLiteral("UPDATE ROLES SET ROLE_NAME = 'Моя правка' WHERE ID = 2"));
            });
            EXPECT_TRUE(c.retry);
        } catch (const EWriteConflict &e) {
            EXPECT_FALSE(c.retry);
            EXPECT_TRUE(e.answered());
            EXPECT_EQ(e.message(), QStringLiteral("Запись изменена на другом рабочем месте. Повторить?"));
        }
        RecordProperty(c.retry ? "ms_until_retried" : "ms_until_asked", int(t.elapsed()));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(committed(QStringLiteral("MINE")), c.retry ? 1 : 0);
        TFbDatabase third;
        third.connect(sameFile());
        EXPECT_EQ(third.select(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).value(0).value(0).toString(),
                  QString::fromUtf8(c.stored));
    }
}

// The payment dialog's way of showing what storing gives: the row read, the write undone.
TEST_F(TransactionTest, RunAndUndoKeepsWhatWasReadAndWritesNothing)
{
    TListDataset *cfg = dm().tConfig();
    cfg->refresh();
    const int rows = cfg->rowCount();
    db().runAndUndo([&] {
        write(QStringLiteral("SHOWN"));
        cfg->refresh();
    });
    EXPECT_EQ(cfg->rowCount(), rows + 1);
    EXPECT_EQ(committed(QStringLiteral("SHOWN")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CONFIG where PNAME = 'SHOWN'")).toInt(), 0);
    EXPECT_FALSE(db().inTransaction());
}
