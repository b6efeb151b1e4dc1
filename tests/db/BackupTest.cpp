#include "tests/common/TestDb.h"
#include "tests/common/TestServer.h"

#include "db/uBackup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

class BackupTest : public DbTest {
protected:
    QString live() const { return dm().FullDBFileName; }
    TDataDM &dm() const { return FDb->dm(); }
    // Rows of every table of the program: "everything else is there".
    QMap<QString, int> tableRows()
    {
        QMap<QString, int> rows;
        for (const auto &t : db().select(QStringLiteral(
                 "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
            rows.insert(t.first().toString(), scalar(QStringLiteral("select count(*) from ") + t.first().toString()).toInt());
        return rows;
    }
    static QByteArray digest(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    QString newOrder()
    {
        dm().Query().execProc(QStringLiteral("spOrdersEmpty"));
        return scalar(QStringLiteral("select ORDER_NUM from ORDERS where ID = ?"), {dm().Query().firstOutput()}).toString();
    }
};

TEST_F(BackupTest, RestoreBringsBackTheDataOfTheBackupAndKeepsTheOldFile)
{
    EXPECT_EQ(newOrder(), QStringLiteral("A-001"));
    const QMap<QString, int> before = tableRows();
    QStringList steps;
    const QString file = Backup::makeBackup(dm(), [&](const QString &s, double) { steps << s; });
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression(QStringLiteral("^velmora-\\d{8}-\\d{6}\\.fbk$"))));
    EXPECT_EQ(QFileInfo(file).absolutePath() + QLatin1Char('/'), dm().UserIniFolder + QStringLiteral("backup/"));
    EXPECT_FALSE(steps.isEmpty());

    dm().SetConfigString(QStringLiteral("ORDERSNUM"), QStringLiteral("Б-"));
    EXPECT_EQ(newOrder(), QStringLiteral("Б-002"));

    Backup::restore(dm(), file);
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("A-"));
    EXPECT_EQ(tableRows(), before);
    EXPECT_EQ(newOrder(), QStringLiteral("A-002"));   // the counter came back too

    // The replaced database is kept, change and all.
    TFbDatabase old;
    old.connect({live() + QStringLiteral(".before-restore"), {}, {}});
    EXPECT_EQ(old.select(QStringLiteral("select PVALUE from CONFIG where PNAME = 'ORDERSNUM'")).value(0).value(0).toString(),
              QStringLiteral("Б-"));
    EXPECT_FALSE(QFile::exists(live() + QStringLiteral(".restoring")));
}

TEST_F(BackupTest, ABrokenOrForeignBackupIsRefusedAndTheLiveFileStaysAsItWas)
{
    const QString good = Backup::makeBackup(dm());
    const QString dir = FDb->folder();
    // A Firebird database that is not this program's.
    const QString other = dir + QStringLiteral("other.fdb");
    TFbDatabase::createDatabase({other, {}, {}});
    {
        TFbDatabase o;
        o.connect({other, {}, {}});
        o.execute(QStringLiteral("CREATE TABLE T (X INTEGER)"));
        o.commit();
    }
    Backup::backup({other, {}, {}}, dir + QStringLiteral("foreign.fbk"));

    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray whole = g.readAll();
    struct Case {
        const char *name;
        QByteArray content;   // empty: the file of that name as made above
        const char *message;
    };
    const Case cases[] = {
        {"truncated.fbk", whole.left(whole.size() / 2), "повреждён, неполон"},
        {"garbage.fbk", QByteArray(4096, 'x'), "повреждён, неполон"},
        {"foreign.fbk", {}, "не является резервной копией базы данных этой программы"},
        {"empty.fbk", QByteArray(), "не найден или пуст"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QString::fromLatin1(c.name);
        if (!c.content.isEmpty() || QString::fromLatin1(c.name) == QStringLiteral("empty.fbk")) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const QByteArray liveBefore = digest(live());
        EXPECT_DB_ERROR(Backup::restore(dm(), path), QString::fromUtf8(c.message));
        EXPECT_EQ(digest(live()), liveBefore);
        EXPECT_FALSE(QFile::exists(live() + QStringLiteral(".restoring")));
        EXPECT_FALSE(QFile::exists(live() + QStringLiteral(".before-restore")));
        EXPECT_EQ(newOrder().left(2), QStringLiteral("A-"));   // still connected and working
    }
}

TEST_F(BackupTest, TheAutomaticBackupRunsOnceADayAndKeepsTheNewestTen)
{
    const QString dir = Backup::folder(dm());
    QDir().mkpath(dir);
    QStringList old;
    for (int d = 1; d <= 12; ++d) {
        old << QStringLiteral("velmora-202601%1-120000.fbk").arg(d, 2, 10, QLatin1Char('0'));
        QFile(dir + old.last()).open(QIODevice::WriteOnly);
    }
    for (const char *other : {"notes.txt", "velmora-copy.fbk"})
        QFile(dir + QString::fromLatin1(other)).open(QIODevice::WriteOnly);

    const QString made = Backup::autoBackup(dm());
    ASSERT_FALSE(made.isEmpty());
    QStringList left = QDir(dir).entryList(QDir::Files, QDir::Name);
    QStringList want = old.mid(3);
    want << QFileInfo(made).fileName() << QStringLiteral("notes.txt") << QStringLiteral("velmora-copy.fbk");
    want.sort();
    EXPECT_EQ(left, want);

    EXPECT_TRUE(Backup::autoBackup(dm()).isEmpty());   // one a day
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), want);
    EXPECT_FALSE(Backup::autoBackup(dm(), QDate::currentDate().addDays(1)).isEmpty());
}

// A server database's backup is sent to the workstation and restores like any other.
TEST_F(BackupTest, AServerDatabaseIsBackedUpToThisComputer)
{
    SKIP_WITHOUT_SERVER();
    const QString file = TestServer::newDatabase(QStringLiteral("backup"));
    {
        TFbDatabase server;
        server.connect(TestServer::params(file));
        server.execute(QStringLiteral("UPDATE CONFIG SET PVALUE = 'С-' WHERE PNAME = 'ORDERSNUM'"));
        server.commit();
    }
    const QString local = FDb->folder() + QStringLiteral("server.fbk");
    Backup::backup(TestServer::params(file), local);
    QFile::remove(file);
    Backup::restore(dm(), local);
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("С-"));
}
