// New rows a workstation began and never accepted or gave up: the next start
// removes those of workstations that have ended, and keeps (and names) an order
// that has payments.
#include "tests/common/TestDb.h"
#include "tests/common/TestServer.h"

#include "db/uNewRows.h"
#include "db/uUnitOfWork.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

class LeftBehindTest : public DbTest {
protected:
    int count(const QString &sql, const QVariantList &params = {}) { return scalar(sql, params).toInt(); }
};

} // namespace

// Notes made by hand for each kind of row; then the start-up step runs.
TEST_F(LeftBehindTest, EndedWorkstationsRowsGoAndAnOrderWithPaymentsIsKeptAndNamed)
{
    const int paidOrder = NewRows::begin(db(), dm().Query(), QStringLiteral("spOrders"));
    const QString paidNum = scalar("select ORDER_NUM from ORDERS where ID = ?", {paidOrder}).toString();
    TUnitOfWork::run(db(), [&] {
        auto row = db().select("select * from spPaymentsDialog(?)", {paidOrder}).value(0);
        row[6] = 100;
        dm().Query().execProc("spPaymentsEdit", row);
    });
    const struct {
        const char *set;
        int id;
        bool ended;     // the workstation that began it has ended
        bool sameUser;  // begun under this database user
        bool blank;     // nothing keeps it once judged
    } cases[] = {
        {"spOrders", NewRows::begin(db(), dm().Query(), "spOrders"), true, true, true},
        {"spCust", NewRows::begin(db(), dm().Query(), "spCust"), true, true, true},
        {"spOrders", paidOrder, true, true, false},
        {"spOrders", NewRows::begin(db(), dm().Query(), "spOrders"), false, true, true},
        {"spOrders", NewRows::begin(db(), dm().Query(), "spOrders"), true, false, true},
    };
    const QString user = scalar("select CURRENT_USER from RDB$DATABASE").toString();
    for (const auto &c : cases)
        db().execute("update NEW_ROWS set ATT_ID = IIF(? = 1, 2000000000, ATT_ID), ATT_USER = ? where SET_NAME = ? and ROW_ID = ?",
                     {c.ended ? 1 : 0, c.sameUser ? user : QStringLiteral("ANOTHER"), c.set, c.id});
    db().commit();

    // SYSDBA (the embedded user here) sees every workstation and so judges every row.
    const bool seesAll = user.trimmed() == QLatin1String("SYSDBA");
    const QStringList told = NewRows::clearLeftBehind(db());

    const QString tables[] = {"ORDERS", "CUST"};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + std::to_string(c.id));
        const QString table = QString::fromLatin1(c.set) == "spCust" ? tables[1] : tables[0];
        const bool judged = c.ended && (c.sameUser || seesAll);
        EXPECT_EQ(count("select count(*) from " + table + " where ID = ?", {c.id}), judged && c.blank ? 0 : 1);
        // a row judged is forgotten either way; one of a workstation still running is not
        EXPECT_EQ(count("select count(*) from NEW_ROWS where SET_NAME = ? and ROW_ID = ?", {c.set, c.id}), judged ? 0 : 1);
    }
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told[0].contains(paidNum)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("платежи"))) << told[0].toStdString();
}

// Accepted from the card or given up with "Отмена": no note is left to act on later.
TEST_F(LeftBehindTest, AcceptedAndGivenUpRowsLeaveNoNote)
{
    const int kept = NewRows::begin(db(), dm().Query(), "spCust");
    TUnitOfWork::run(db(), [&] { NewRows::accepted(dm().Query(), "spCust", kept); });
    const int dropped = NewRows::begin(db(), dm().Query(), "spCust");
    NewRows::drop(db(), dm().Query(), "spCust", dropped);
    EXPECT_EQ(count("select count(*) from NEW_ROWS"), 0);
    EXPECT_EQ(count("select count(*) from CUST where ID = ?", {kept}), 1);
    EXPECT_EQ(count("select count(*) from CUST where ID = ?", {dropped}), 0);
}

// Workstations on a server begin new orders; two are killed with their cards open,
// one is still running. The next start removes the killed one's blank order with its
// line, keeps the one with a payment and says so, and leaves the running one alone.
TEST(ServerTarget, KilledWorkstationsNewOrderIsGoneAtTheNextStartAndAPaidOneKept)
{
    SKIP_WITHOUT_SERVER();
    QTemporaryDir dir;
    const QString file = TestServer::newDatabase(QStringLiteral("leftbehind"));
    const TConnectionParams p = TestServer::params(file);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DB_TARGET"), p.target);
    env.insert(QStringLiteral("VELMORA_DB_USER"), p.user);
    env.insert(QStringLiteral("VELMORA_DB_PASSWORD"), p.password);

    enum { Blank, Paid, Running };
    QProcess stations[3];
    int orders[3] = {};
    for (int i = 0; i < 3; ++i) {
        stations[i].setProcessEnvironment(env);
        stations[i].start(QStringLiteral(VELMORA_TEST_BIN "/tst_workstation"),
                          {QStringLiteral("neworder"), dir.path() + QStringLiteral("/ws%1/").arg(i), i == Paid ? "1" : "0"});
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(stations[i].waitForReadyRead(60000)) << stations[i].readAllStandardError().toStdString();
        const QByteArray line = stations[i].readLine().trimmed();
        ASSERT_TRUE(line.startsWith("ready ")) << line.toStdString();
        orders[i] = line.mid(6).toInt();
    }
    for (int i : {Blank, Paid}) {
        stations[i].kill();
        ASSERT_TRUE(stations[i].waitForFinished(10000));
    }

    // The server drops a dead client's attachment when it notices the closed socket.
    {
        TFbDatabase watch;
        watch.connect(p);
        QElapsedTimer t;
        t.start();
        int alive = 0;
        do {
            alive = watch.select("select count(*) from NEW_ROWS R join MON$ATTACHMENTS A on A.MON$ATTACHMENT_ID = R.ATT_ID")
                        .value(0)
                        .value(0)
                        .toInt();
            watch.commit();   // the monitoring tables are read once per transaction
            if (alive > 1)
                QThread::msleep(100);
        } while (alive > 1 && t.elapsed() < 30000);
        ASSERT_EQ(alive, 1);
    }

    TDataDM::Options o;
    o.appDataFolder = dir.path() + QStringLiteral("/next/");
    o.programFolder = o.appDataFolder + QStringLiteral("prog/");
    o.connection = p;
    QStringList told;
    o.reportNotice = [&](const QString &t) { told << t; };
    {
        TDataDM dm(o);
        ASSERT_FALSE(dm.initFailed());
        auto count = [&](const char *sql, int id) { return dm.db().select(sql, {id}).value(0).value(0).toInt(); };
        EXPECT_EQ(count("select count(*) from ORDERS where ID = ?", orders[Blank]), 0);
        EXPECT_EQ(count("select count(*) from ORDSERV where ID_ORD = ?", orders[Blank]), 0);
        EXPECT_EQ(count("select count(*) from ORDERS where ID = ?", orders[Paid]), 1);
        EXPECT_EQ(count("select count(*) from ORDPAY where ID_ORD = ?", orders[Paid]), 1);
        EXPECT_EQ(count("select count(*) from ORDERS where ID = ?", orders[Running]), 1);
        EXPECT_EQ(count("select count(*) from NEW_ROWS where ROW_ID = ?", orders[Running]), 1);
        const QString paidNum =
            dm.db().select("select ORDER_NUM from ORDERS where ID = ?", {orders[Paid]}).value(0).value(0).toString();
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(paidNum)) << told[0].toStdString();
    }
    stations[Running].write("done\n");
    EXPECT_TRUE(stations[Running].waitForFinished(10000));
    QFile::remove(file);
}
