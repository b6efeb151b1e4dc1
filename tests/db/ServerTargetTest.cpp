#include "tests/common/TestDb.h"
#include "tests/common/TestServer.h"
#include "db/uUnitOfWork.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <iostream>

namespace {

TDataDM::Options serverOptions(const QString &folder, const QString &file)
{
    TDataDM::Options o;
    o.appDataFolder = folder + QStringLiteral("/app/");
    o.programFolder = folder + QStringLiteral("/prog/");
    o.connection = TestServer::params(file);
    return o;
}

} // namespace

// The same code reaches a Firebird server when the target is host:path.
TEST(ServerTarget, StartUpConfigurationAndReadableErrorsOverTheServer)
{
    SKIP_WITHOUT_SERVER();
    QTemporaryDir dir;
    const QString file = TestServer::newDatabase(QStringLiteral("target"));
    TDataDM::Options o = serverOptions(dir.path(), file);
    QStringList reported;
    o.reportError = [&](const QString &t) { reported << t; };
    {
        TDataDM dm(o);
        ASSERT_FALSE(dm.initFailed()) << reported.join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(dm.FullDBFileName));   // no embedded file was made beside it
        dm.SetConfigString(QStringLiteral("ORDERSNUM"), QStringLiteral("С-"));
        EXPECT_DB_ERROR(dm.db().execute(QStringLiteral("EXECUTE BLOCK AS BEGIN EXCEPTION AUTO_HAS_OWNERS; END")),
                        "Автомобиль имеет владельцев. Удаление запрещено");
    }
    {
        TDataDM dm(o);
        EXPECT_EQ(dm.GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("С-"));
    }
    QFile::remove(file);
}

// Two workstations make orders on one server database at the same moment, each
// order committed as it is made. Every order is kept, every number is distinct and
// in the counter's sequence, and no user is shown a conflict.
TEST(ServerTarget, TwoWorkstationsMakeOrdersAtOnce)
{
    SKIP_WITHOUT_SERVER();
    constexpr int kEach = 200;
    QTemporaryDir dir;
    const QString file = TestServer::newDatabase(QStringLiteral("workstations"));
    const TConnectionParams p = TestServer::params(file);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_DB_TARGET"), p.target);
    env.insert(QStringLiteral("VELMORA_DB_USER"), p.user);
    env.insert(QStringLiteral("VELMORA_DB_PASSWORD"), p.password);

    QProcess stations[2];
    const char *marks[2] = {"А", "Б"};
    for (int i = 0; i < 2; ++i) {
        stations[i].setProcessEnvironment(env);
        stations[i].start(QStringLiteral(VELMORA_TEST_BIN "/tst_workstation"),
                          {QStringLiteral("orders"), dir.path() + QStringLiteral("/ws%1/").arg(i),
                           QString::number(kEach), QString::fromUtf8(marks[i])});
    }
    for (QProcess &s : stations) {
        ASSERT_TRUE(s.waitForReadyRead(60000)) << s.readAllStandardError().toStdString();
        ASSERT_EQ(s.readLine().trimmed(), "ready");
    }
    for (QProcess &s : stations) {
        s.write("go\n");
        s.waitForBytesWritten(5000);   // both start now, not the second after the first
    }
    int made = 0, conflicts = 0;
    for (QProcess &s : stations) {
        ASSERT_TRUE(s.waitForFinished(240000));
        ASSERT_EQ(s.exitCode(), 0) << s.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(s.readAllStandardOutput());
        EXPECT_FALSE(out.contains(QStringLiteral("error:"))) << out.toStdString();
        const auto m = QRegularExpression(QStringLiteral("made (\\d+) conflicts (\\d+)")).match(out);
        ASSERT_TRUE(m.hasMatch()) << out.toStdString();
        made += m.captured(1).toInt();
        conflicts += m.captured(2).toInt();
    }

    TDataDM::Options o = serverOptions(dir.path(), file);
    TDataDM dm(o);
    ASSERT_FALSE(dm.initFailed());
    const auto rows = dm.db().select(QStringLiteral("select ORDER_NUM from ORDERS"));
    QSet<QString> numbers, expected;
    for (const auto &r : rows)
        numbers.insert(r.at(0).toString());
    for (int n = 1; n <= 2 * kEach; ++n)
        expected.insert(QStringLiteral("A-%1").arg(n, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(made, 2 * kEach);
    EXPECT_EQ(rows.size(), 2 * kEach);
    auto listed = [](const QSet<QString> &set) {
        QStringList l(set.begin(), set.end());
        l.sort();
        return l.join(' ').toStdString();
    };
    EXPECT_EQ(numbers.size(), rows.size());
    EXPECT_TRUE(numbers == expected) << "missing: " << listed(expected - numbers) << "; unexpected: "
                                     << listed(numbers - expected);
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("ORDERSPOSTFIX")), QStringLiteral("%1").arg(2 * kEach + 1, 3, 10, QLatin1Char('0')));
    // The model and colour both workstations named are stored once.
    EXPECT_EQ(dm.db().select(QStringLiteral("select count(*) from MODAUTO where MOD_NAME = 'Лада'")).value(0).value(0).toInt(), 1);
    EXPECT_EQ(dm.db().select(QStringLiteral("select count(*) from COLAUTO where COL_NAME = 'белый'")).value(0).value(0).toInt(), 1);
    std::cout << "[ figures  ] orders made " << made << ", rows " << rows.size() << ", distinct numbers "
              << numbers.size() << ", conflicts met and run again " << conflicts << std::endl;
    QFile::remove(file);
}

// Two workstations open on one server database, one of them editing the same row
// again and again: every edit is its own short transaction, and the oldest snapshot
// the server must keep follows the newest transaction instead of staying where the
// workstations started, so old record versions can be collected.
TEST(ServerTarget, EditsThroughUnitsOfWorkLetOldVersionsGo)
{
    SKIP_WITHOUT_SERVER();
    constexpr int kEdits = 1000;
    QTemporaryDir dir;
    const QString file = TestServer::newDatabase(QStringLiteral("snapshot"));
    TDataDM editing(serverOptions(dir.path() + QStringLiteral("/a"), file));
    TDataDM watching(serverOptions(dir.path() + QStringLiteral("/b"), file));
    ASSERT_FALSE(editing.initFailed());
    ASSERT_FALSE(watching.initFailed());
    // the other workstation has its lists open, as a shop's would all day
    for (const char *list : {"spRolesOpen", "spUsersOpen", "tConfig"})
        watching.dataset(QString::fromLatin1(list))->open();
    editing.dataset(QStringLiteral("spRolesOpen"))->open();
    for (int i = 0; i < kEdits; ++i) {
        TUnitOfWork::run(editing.db(), [&] { editing.SetConfigString(QStringLiteral("EDITED"), QString::number(i)); });
        if (i % 100 == 0) {
            editing.dataset(QStringLiteral("spRolesOpen"))->refresh();
            watching.dataset(QStringLiteral("tConfig"))->refresh();
        }
    }
    TFbDatabase monitor;
    monitor.connect(TestServer::params(file));
    const QVariantList mon = monitor.select(QStringLiteral(
        "select MON$OLDEST_SNAPSHOT, MON$OLDEST_ACTIVE, MON$NEXT_TRANSACTION from MON$DATABASE")).value(0);
    const qint64 oldestSnapshot = mon.value(0).toLongLong(), next = mon.value(2).toLongLong();
    std::cout << "oldest snapshot " << oldestSnapshot << ", oldest active " << mon.value(1).toLongLong()
              << ", next transaction " << next << std::endl;
    EXPECT_GT(next, kEdits);
    EXPECT_LE(next - oldestSnapshot, 10);
    watching.tConfig()->refresh();
    EXPECT_EQ(watching.GetConfigString(QStringLiteral("EDITED")), QString::number(kEdits - 1));
    monitor.disconnect();
}

// The server restarted under a running program: the next refresh connects again
// and reads; a write meeting the dead connection is reported and leaves nothing.
TEST(ServerTarget, TheNextRefreshAfterAServerRestartWorks)
{
    SKIP_WITHOUT_SERVER();
    if (!qEnvironmentVariableIntValue("VELMORA_TEST_SERVER_RESTART"))
        GTEST_SKIP() << "restarts the shared server: set VELMORA_TEST_SERVER_RESTART=1";
    QTemporaryDir dir;
    const QString file = TestServer::newDatabase(QStringLiteral("restart"));
    TDataDM dm(serverOptions(dir.path(), file));
    ASSERT_FALSE(dm.initFailed());
    TListDataset *roles = dm.dataset(QStringLiteral("spRolesOpen"));
    roles->open();
    const int rows = roles->rowCount();
    auto service = [](const char *action) {
        return QProcess::execute(QStringLiteral("service"), {QStringLiteral("firebird3.0"), QString::fromLatin1(action)});
    };
    ASSERT_EQ(service("stop"), 0);
    // whatever happens below, the server runs again at the end
    struct Restart {
        std::function<int(const char *)> service;
        ~Restart() { service("start"); }
    } restart{service};
    try {
        TUnitOfWork::run(dm.db(), [&] {
            dm.Query().execProc(QStringLiteral("spConfigEdit"), {QVariant(), QStringLiteral("DOWN_A"), QStringLiteral("1")});
            dm.Query().execProc(QStringLiteral("spConfigEdit"), {QVariant(), QStringLiteral("DOWN_B"), QStringLiteral("1")});
        });
        ADD_FAILURE() << "a write reached a stopped server";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.connectionLost()) << e.message().toStdString();
    }
    ASSERT_EQ(service("start"), 0);
    ASSERT_NO_THROW(roles->refresh());
    EXPECT_EQ(roles->rowCount(), rows);
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("DOWN_A")), QString());
    dm.SetConfigString(QStringLiteral("UP"), QStringLiteral("1"));   // writes again, and reads back
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("UP")), QStringLiteral("1"));
}
