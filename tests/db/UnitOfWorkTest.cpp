/*
 * Checks that a unit of work ends in exactly one of two ways: it commits, or it leaves the
 * database and the open lists as they were. A unit can end without a commit in three ways: an
 * exception through run(), an exception out of a scope, or a scope left early. The fixture takes
 * snapshots of the CONFIG table and of a list's rows. It counts committed keys through a separate
 * attachment, so a write that is still open cannot be mistaken for a durable one.
 */
#include "db/uUnitOfWork.h"
#include "tests/common/TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

class UnitOfWorkTest : public DbTest {
protected:
    // What a test compares: the table and a list's rows with its current row.
    QVector<QVariantList> configTable() { return db().select(QStringLiteral("select * from CONFIG order by ID")); }
    static QVector<QVariantList> rowsOf(const TListDataset *ds)
    {
        QVector<QVariantList> rows;
        for (int r = 0; r < ds->rowCount(); ++r)
            rows << ds->row(r);
        return rows;
    }
    // Writes through the stored procedure, with a null first argument, so the test goes the same
    // way as the program's own edits.
    void write(const QString &key, const QString &value)
    {
        dm().Query().execProc(QStringLiteral("spConfigEdit"), {QVariant(), key, value});
    }
    // The second write gets a value long enough to fail with the truncation error the tests
    // expect.
    static QString tooLong() { return QString(1025, QLatin1Char('z')); }
    // Seen from a second attachment: only what is committed.
    int committedCount(const QString &key)
    {
        // A fresh attachment sees only committed rows, never the pending writes of the fixture's
        // own transaction.
        TFbDatabase other;
        other.connect({dm().FullDBFileName, {}, {}});
        return other.select(QStringLiteral("select count(*) from CONFIG where PNAME = ?"), {key}).value(0).value(0).toInt();
    }
};

TEST_F(UnitOfWorkTest, SecondCallFailingLeavesDatabaseAndListsAsBefore)
{
    TListDataset *cfg = dm().tConfig();
    TListDataset *roles = dm().dataset(QStringLiteral("spRolesOpen"));
    cfg->refresh();
    // Current rows are set before the unit so the tests can check that they come back afterwards.
    cfg->setCurrentRow(2);
    roles->open();
    roles->setCurrentRow(1);
    const auto table = configTable();
    const auto cfgRows = rowsOf(cfg);
    const auto roleRows = rowsOf(roles);

    // Each way a unit ends without commit: an exception through run(), one through a
    // scope, and a scope left early.
    const std::function<void(const std::function<void()> &)> ways[] = {
        [this](const std::function<void()> &step) { TUnitOfWork::run(db(), step); },
        [this](const std::function<void()> &step) {
            // The commit is reached only if the step returns; an exception leaves through the
            // destructor with no commit.
            TUnitOfWork work(db());
            step();
            work.commit();
        },
    };
    for (const auto &way : ways) {
        try {
            way([&] {
                write(QStringLiteral("FIRST"), QStringLiteral("записано"));
                cfg->refresh();
                ASSERT_TRUE(cfg->locate(QStringLiteral("PNAME"), QStringLiteral("FIRST")));
                roles->setFieldValue(QStringLiteral("ROLE_NAME"), QStringLiteral("Кассир"));
                roles->post();   // the list's own update statement is a write too
                // Moves the current row inside the unit, so the check that it is restored to 1
                // means something.
                roles->setCurrentRow(0);
                write(QStringLiteral("SECOND"), tooLong());
            });
            // Reached only if the write of the too-long value did not throw.
            ADD_FAILURE() << "the second call did not fail";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("truncation"))) << e.message().toStdString();
        }
        EXPECT_EQ(configTable(), table);
        EXPECT_EQ(scalar(QStringLiteral("select ROLE_NAME from ROLES where ID = 2")).toString(), QStringLiteral("Оператор"));
        EXPECT_EQ(rowsOf(cfg), cfgRows);
        EXPECT_EQ(cfg->currentRow(), 2);
        EXPECT_EQ(rowsOf(roles), roleRows);
        EXPECT_EQ(roles->currentRow(), 1);
        // The list keeps no pending edit after the rollback, even though a field was set and
        // posted inside the unit.
        EXPECT_FALSE(roles->modified());
    }
    {
        TUnitOfWork work(db());
        write(QStringLiteral("FIRST"), QStringLiteral("записано"));
        cfg->refresh();
    }   // no commit: rolled back as well
    EXPECT_EQ(configTable(), table);
    EXPECT_EQ(rowsOf(cfg), cfgRows);

    // The transaction goes on: a write after the failure is made and is durable at once.
    write(QStringLiteral("AFTER"), QStringLiteral("да"));
    EXPECT_EQ(committedCount(QStringLiteral("AFTER")), 1);
}

TEST_F(UnitOfWorkTest, CommitsOnceAtTheOutermostEndAndInnerFailuresUndoOnlyThemselves)
{
    TListDataset *cfg = dm().tConfig();
    cfg->refresh();
    // The outer unit stays open for the whole test, so every inner commit only hands its work up
    // to it.
    TUnitOfWork outer(db());
    write(QStringLiteral("OUTER"), QStringLiteral("1"));
    cfg->refresh();
    const auto afterOuterWrite = rowsOf(cfg);
    try {
        TUnitOfWork inner(db());
        write(QStringLiteral("INNER"), QStringLiteral("2"));
        cfg->refresh();
        write(QStringLiteral("INNER2"), tooLong());
        inner.commit();
    } catch (const EDatabaseError &) {
    }
    // Only the failed inner unit's write and refresh are undone; the outer write is still shown.
    EXPECT_EQ(rowsOf(cfg), afterOuterWrite);
    {
        TUnitOfWork inner(db());
        write(QStringLiteral("NESTED"), QStringLiteral("3"));
        inner.commit();
    }
    // nothing is durable before the outermost end
    EXPECT_EQ(committedCount(QStringLiteral("OUTER")), 0);
    EXPECT_EQ(committedCount(QStringLiteral("NESTED")), 0);
    // Only here do OUTER and NESTED become durable; INNER stays absent.
    outer.commit();
    EXPECT_EQ(committedCount(QStringLiteral("OUTER")), 1);
    EXPECT_EQ(committedCount(QStringLiteral("NESTED")), 1);
    EXPECT_EQ(committedCount(QStringLiteral("INNER")), 0);
    // Depth back to zero shows that every unit, including the failed one, was unwound.
    EXPECT_EQ(db().workDepth(), 0);
}

TEST_F(UnitOfWorkTest, CommittedUnitSurvivesAKilledProgramAndAnOpenOneLeavesNothing)
{
    const QString folder = FDb->folder();
    // Releases the fixture's attachment so the helper process can work on a fresh copy of the
    // template.
    FDb.reset();   // hand the file over to the helper
    QDir().mkpath(folder + QStringLiteral("db"));
    QFile::remove(folder + QStringLiteral("db/database.fdb"));
    ASSERT_TRUE(QFile::copy(TestDb::templateFile(), folder + QStringLiteral("db/database.fdb")));
    QFile::setPermissions(folder + QStringLiteral("db/database.fdb"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QProcess p;
    p.start(QStringLiteral(VELMORA_TEST_BIN "/tst_dbprocess"), {QStringLiteral("unit"), folder});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The helper is expected to die by crash, with one unit committed and one still open.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

    TDataDM::Options o;
    o.appDataFolder = folder;
    o.programFolder = folder + QStringLiteral("prog/");
    {
        TDataDM dm(o);
        ASSERT_FALSE(dm.initFailed());
        EXPECT_EQ(dm.GetConfigString(QStringLiteral("UNIT_A")), QStringLiteral("первая"));
        EXPECT_EQ(dm.GetConfigString(QStringLiteral("UNIT_B")), QStringLiteral("вторая"));
        // A missing key reads back as an empty string, so this shows that the open unit's write
        // was lost.
        EXPECT_EQ(dm.GetConfigString(QStringLiteral("UNIT_OPEN")), QString());
    }
    QDir(folder).removeRecursively();
}
