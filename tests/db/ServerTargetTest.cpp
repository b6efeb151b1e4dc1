#include "tests/common/TestDb.h"
#include "tests/common/TestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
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
