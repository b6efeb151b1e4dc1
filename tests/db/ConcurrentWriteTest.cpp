#include "tests/common/TestDb.h"

#include <chrono>
#include <thread>

// Two connections on one database (two workstations on a server behave alike):
// writes to the same row wait for each other instead of failing, and the order
// counter never gives one number twice.
class ConcurrentWrite : public DbTest {
protected:
    TConnectionParams sameFile() const { return {FDb->folder() + QStringLiteral("db/database.fdb"), {}, {}}; }
    QString orderNumber(const QVariant &id)
    {
        return scalar(QStringLiteral("select ORDER_NUM from ORDERS where ID = ?"), {id}).toString();
    }
    QString postfix() { return scalar(QStringLiteral("select PVALUE from CONFIG where PNAME = 'ORDERSPOSTFIX'")).toString(); }
    static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }
    // The other workstation runs a statement and commits, on a thread of its own.
    static std::thread runIn(TFbDatabase &other, const QString &sql, QVariant &id, QString &error)
    {
        return std::thread([&other, sql, &id, &error] {
            try {
                id = other.execute(sql).value(0);
                other.commit();
            } catch (const EDatabaseError &e) {
                error = e.message();
            }
        });
    }
};

TEST_F(ConcurrentWrite, AnOrderMadeWhileAnotherIsUncommittedWaitsAndTakesTheNextNumber)
{
    TFbDatabase other;
    other.connect(sameFile());
    // This workstation has made its order but not yet committed it.
    const QVariant first = db().execute(QStringLiteral("EXECUTE PROCEDURE spOrdersEmpty")).value(0);
    QVariant second;
    QString error;
    std::thread t = runIn(other, QStringLiteral("EXECUTE PROCEDURE spOrdersEmpty"), second, error);
    pause();
    db().commit();
    t.join();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(orderNumber(first), QStringLiteral("A-001"));
    EXPECT_EQ(orderNumber(second), QStringLiteral("A-002"));
    EXPECT_EQ(postfix(), QStringLiteral("003"));
    // It met this workstation's write and ran again; with each write its own
    // transaction the retry may meet the counter's row once more before it wins.
    EXPECT_GE(other.conflictsResolved(), 1);
}

// The narrow case: the other workstation commits after this one has read the counter
// but before it advances it. A gate (a row a third connection holds, only for the
// second workstation's insert) stops the insert right there.
TEST_F(ConcurrentWrite, TheCounterIsNotReadBeforeItIsHeld)
{
    db().execute(QStringLiteral("CREATE TABLE T_GATE (ID INTEGER)"));
    db().commit();
    db().execute(QStringLiteral("INSERT INTO T_GATE VALUES (1)"));
    db().execute(QStringLiteral(
        "CREATE TRIGGER T_GATE_ORDERS FOR ORDERS ACTIVE BEFORE INSERT POSITION 10 AS BEGIN "
        "IF (RDB$GET_CONTEXT('USER_SESSION', 'GATE') = '1') THEN UPDATE T_GATE SET ID = ID; END"));
    db().commit();

    TFbDatabase gate, other;
    gate.connect(sameFile());
    other.connect(sameFile());
    other.execute(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'GATE', '1') FROM RDB$DATABASE"));
    gate.execute(QStringLiteral("UPDATE T_GATE SET ID = 2"));
    const QVariant first = db().execute(QStringLiteral("EXECUTE PROCEDURE spOrdersEmpty")).value(0);
    QVariant second;
    QString error;
    std::thread t = runIn(other, QStringLiteral("EXECUTE PROCEDURE spOrdersEmpty"), second, error);
    pause();
    db().commit();
    pause();
    gate.rollback();
    t.join();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(orderNumber(first), QStringLiteral("A-001"));
    EXPECT_EQ(orderNumber(second), QStringLiteral("A-002"));
    EXPECT_EQ(postfix(), QStringLiteral("003"));
}

// Two workstations booking a car of a model neither has stored yet: the model is
// stored once, and both orders are saved.
TEST_F(ConcurrentWrite, ANewModelNamedOnTwoWorkstationsAtOnceIsStoredOnce)
{
    TFbDatabase other;
    other.connect(sameFile());
    const QString add = QStringLiteral("EXECUTE PROCEDURE spMODAutoEdit(NULL, 'Нива')");
    const QVariant mine = db().execute(add).value(0);   // not committed yet
    QVariant theirs;
    QString error;
    std::thread t = runIn(other, add, theirs, error);
    pause();
    db().commit();
    t.join();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(theirs, mine);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MODAUTO where MOD_NAME = 'Нива'")).toInt(), 1);
}
