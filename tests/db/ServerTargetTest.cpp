#include "tests/common/TestDb.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// The same code reaches a Firebird server when the target is host:path. Runs only
// where a server is at hand: VELMORA_TEST_SERVER=host (with VELMORA_TEST_SERVER_USER
// and VELMORA_TEST_SERVER_PASSWORD), the database file being local to that host.
TEST(ServerTarget, StartUpConfigurationAndReadableErrorsOverTheServer)
{
    const QString host = qEnvironmentVariable("VELMORA_TEST_SERVER");
    if (host.isEmpty())
        GTEST_SKIP() << "no Firebird server named in VELMORA_TEST_SERVER";
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString file = dir.path() + QStringLiteral("/server.fdb");
    ASSERT_TRUE(QFile::copy(TestDb::templateFile(), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                    QFileDevice::WriteOther);

    TDataDM::Options o;
    o.appDataFolder = dir.path() + QStringLiteral("/app/");
    o.programFolder = dir.path() + QStringLiteral("/prog/");
    o.connection.target = host + QLatin1Char(':') + file;
    o.connection.user = qEnvironmentVariable("VELMORA_TEST_SERVER_USER");
    o.connection.password = qEnvironmentVariable("VELMORA_TEST_SERVER_PASSWORD");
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
    TDataDM dm(o);
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("С-"));
}
