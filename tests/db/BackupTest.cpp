/*
 * Exercises backup and restore of the test's own database. This covers making a copy, restoring
 * it, refusing bad copies, daily automatic backups with rotation, backups from a server, and
 * mending a restore that was cut off. Each test starts from a fresh database copy. newOrder shows
 * through an order number both the ORDERSNUM prefix and the order counter. tableRows and digest
 * show that a restore changed everything or nothing.
 */
#include "tests/common/TestDb.h"
#include "tests/common/TestServer.h"

#include "db/uBackup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <functional>

class BackupTest : public DbTest {
protected:
    // Path of the file the module has open; restore replaces this file.
    QString live() const { return dm().FullDBFileName; }
    // A const overload, so the const live() can reach the module.
    TDataDM &dm() const { return FDb->dm(); }
    // Rows of every table of the program: "everything else is there".
    QMap<QString, int> tableRows()
    {
        // Counts rows in each non-system table, where the system flag is 0 or null. Equal maps
        // before and after a restore mean every table came back.
        QMap<QString, int> rows;
        for (const auto &t : db().select(QStringLiteral(
                 "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
            rows.insert(t.first().toString(), scalar(QStringLiteral("select count(*) from ") + t.first().toString()).toInt());
        return rows;
    }
    // Hashes the whole file, so any byte changed by a refused restore shows up.
    static QByteArray digest(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    QString newOrder()
    {
        // Each call makes a new order and reads its number through the key returned as the first
        // output. The number is the ORDERSNUM prefix followed by a counter, for example "A-001".
        dm().Query().execProc(QStringLiteral("spOrdersEmpty"));
        return scalar(QStringLiteral("select ORDER_NUM from ORDERS where ID = ?"), {dm().Query().firstOutput()}).toString();
    }
};

TEST_F(BackupTest, RestoreBringsBackTheDataOfTheBackupAndKeepsTheOldFile)
{
    // A fresh database gives the first order number.
    EXPECT_EQ(newOrder(), QStringLiteral("A-001"));
    const QMap<QString, int> before = tableRows();
    QStringList steps;
    const QString file = Backup::makeBackup(dm(), [&](const QString &s, double) { steps << s; });
    EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression(QStringLiteral("^velmora-\\d{8}-\\d{6}\\.fbk$"))));
    EXPECT_EQ(QFileInfo(file).absolutePath() + QLatin1Char('/'), dm().UserIniFolder + QStringLiteral("backup/"));
    EXPECT_FALSE(steps.isEmpty());

    dm().SetConfigString(QStringLiteral("ORDERSNUM"), QStringLiteral("Б-"));
    // The prefix changed but the counter went on, so this is the second number.
    EXPECT_EQ(newOrder(), QStringLiteral("Б-002"));

    Backup::restore(dm(), file);
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("A-"));
    EXPECT_EQ(tableRows(), before);
    // The counter was restored to its value at backup time, so the number after it is handed out
    // again, under the old prefix.
    EXPECT_EQ(newOrder(), QStringLiteral("A-002"));   // the counter came back too

    // The replaced database is kept, change and all.
    TFbDatabase old;
    // Exactly one replaced file is kept, named after the live file plus a time stamp.
    const QStringList kept = Backup::beforeRestoreFiles(live());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(QFileInfo(kept.first()).fileName().contains(
        QRegularExpression(QStringLiteral("^database\\.fdb\\.\\d{8}-\\d{6}\\.before-restore$"))));
    // The kept file opens as a database in its own right and still holds the change made after the
    // backup.
    old.connect({kept.first(), {}, {}});
    EXPECT_EQ(old.select(QStringLiteral("select PVALUE from CONFIG where PNAME = 'ORDERSNUM'")).value(0).value(0).toString(),
              QStringLiteral("Б-"));
    // The temporary file the restore works in is gone once it succeeds.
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
    // An empty content means the file under that name is used as made above. The exception is
    // empty.fbk, which is written with zero bytes. Each message is matched as a fragment of the
    // error text.
    const Case cases[] = {
        {"truncated.fbk", whole.left(whole.size() / 2), "повреждён, неполон"},
        {"garbage.fbk", QByteArray(4096, 'x'), "повреждён, неполон"},
        {"foreign.fbk", {}, "не является резервной копией базы данных этой программы"},
        {"empty.fbk", QByteArray(), "не найден или пуст"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QString::fromLatin1(c.name);
        // Only foreign.fbk is left untouched here, because it already exists.
        if (!c.content.isEmpty() || QString::fromLatin1(c.name) == QStringLiteral("empty.fbk")) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        // Each refusal must leave the live file byte-identical, leave no working or replaced
        // files, and keep the connection usable.
        const QByteArray liveBefore = digest(live());
        EXPECT_DB_ERROR(Backup::restore(dm(), path), QString::fromUtf8(c.message));
        EXPECT_EQ(digest(live()), liveBefore);
        EXPECT_FALSE(QFile::exists(live() + QStringLiteral(".restoring")));
        EXPECT_TRUE(Backup::beforeRestoreFiles(live()).isEmpty());
        EXPECT_EQ(newOrder().left(2), QStringLiteral("A-"));   // still connected and working
    }
}

TEST_F(BackupTest, TheAutomaticBackupRunsOnceADayAndKeepsTheNewestTen)
{
    const QString dir = Backup::folder(dm());
    QDir().mkpath(dir);
    QStringList old;
    // Twelve earlier backups, named so that sorting by name sorts them by time stamp.
    for (int d = 1; d <= 12; ++d) {
        old << QStringLiteral("velmora-202601%1-120000.fbk").arg(d, 2, 10, QLatin1Char('0'));
        QFile(dir + old.last()).open(QIODevice::WriteOnly);
    }
    // Files outside the backup naming pattern must survive the rotation.
    for (const char *other : {"notes.txt", "velmora-copy.fbk"})
        QFile(dir + QString::fromLatin1(other)).open(QIODevice::WriteOnly);

    const QString made = Backup::autoBackup(dm());
    ASSERT_FALSE(made.isEmpty());
    QStringList left = QDir(dir).entryList(QDir::Files, QDir::Name);
    // Twelve old files plus the new one make 13. Keeping ten drops the three earliest, so
    // old.mid(3) plus the new file remain, next to the two foreign files.
    QStringList want = old.mid(3);
    want << QFileInfo(made).fileName() << QStringLiteral("notes.txt") << QStringLiteral("velmora-copy.fbk");
    want.sort();
    EXPECT_EQ(left, want);

    // A second run on the same day makes nothing and deletes nothing.
    EXPECT_TRUE(Backup::autoBackup(dm()).isEmpty());   // one a day
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), want);
    // Passing tomorrow's date lets a new backup through.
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
        // Changes the prefix on the server copy, so the restored value proves that copy's data
        // arrived.
        server.execute(QStringLiteral("UPDATE CONFIG SET PVALUE = 'С-' WHERE PNAME = 'ORDERSNUM'"));
        server.commit();
    }
    const QString local = FDb->folder() + QStringLiteral("server.fbk");
    Backup::backup(TestServer::params(file), local);
    // Deleting the server file shows the local backup is self-contained.
    QFile::remove(file);
    Backup::restore(dm(), local);
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("С-"));
}

// Two restores in a row: each keeps the file it replaced, under its own time stamp.
TEST_F(BackupTest, TwoRestoresInARowKeepBothReplacedFiles)
{
    const QString file = Backup::makeBackup(dm());
    dm().SetConfigString(QStringLiteral("ORDERSNUM"), QStringLiteral("Б-"));
    // Each restore keeps the file it replaced under its own time stamp.
    Backup::restore(dm(), file);
    dm().SetConfigString(QStringLiteral("ORDERSNUM"), QStringLiteral("В-"));   // the work done in between
    Backup::restore(dm(), file);
    const QStringList kept = Backup::beforeRestoreFiles(live());
    ASSERT_EQ(kept.size(), 2);
    QStringList values;
    for (const QString &k : kept) {
        TFbDatabase old;
        old.connect({k, {}, {}});
        values << old.select(QStringLiteral("select PVALUE from CONFIG where PNAME = 'ORDERSNUM'")).value(0).value(0).toString();
    }
    // Kept files come back oldest first: the value before the first restore, then the work done
    // between the two restores.
    EXPECT_EQ(values, QStringList({QStringLiteral("Б-"), QStringLiteral("В-")}));
}

TEST_F(BackupTest, OnlyTheNewestTenReplacedFilesAreKept)
{
    QStringList old;
    for (int d = 1; d <= 12; ++d) {
        // Twelve made-up replaced files, again sorting by time stamp.
        old << live() + QStringLiteral(".202601%1-120000.before-restore").arg(d, 2, 10, QLatin1Char('0'));
        QFile(old.last()).open(QIODevice::WriteOnly);
    }
    Backup::restore(dm(), Backup::makeBackup(dm()));
    const QStringList kept = Backup::beforeRestoreFiles(live());
    ASSERT_EQ(kept.size(), Backup::kKeep);
    // The restore adds one file, giving 13. Keeping kKeep leaves old.mid(3) first and the new file
    // last.
    EXPECT_EQ(kept.mid(0, 9), old.mid(3));
}

// Each state a restore can be cut off in, made by hand; the next start keeps a
// whole database and says what it did.
TEST_F(BackupTest, AStartAfterACutOffRestoreFinishesOrRollsItBack)
{
    // The setup makes two database files. The backup holds "A-"; after the restore, the live file
    // holds "A-" and the replaced file holds "Б-". Both files are then moved aside, so that each
    // case can put together a cut-off state from them.
    const QString file = Backup::makeBackup(dm());
    dm().SetConfigString(QStringLiteral("ORDERSNUM"), QStringLiteral("Б-"));   // the live database differs from the copy
    // A whole restored file, as a restore makes it before the swap.
    Backup::restore(dm(), file);
    const QString restored = FDb->folder() + QStringLiteral("restored.fdb");
    const QString liveCopy = FDb->folder() + QStringLiteral("live.fdb");
    // Datasets and connection are closed so the live file can be copied and removed.
    dm().closeDatasets();
    dm().db().disconnect();
    ASSERT_TRUE(QFile::copy(live(), restored));
    const QString before = Backup::beforeRestoreFiles(live()).last();
    ASSERT_TRUE(QFile::rename(before, liveCopy));
    QFile::remove(live());

    const QString restoring = live() + QStringLiteral(".restoring");
    const QString stamped = live() + QStringLiteral(".20260101-120000.before-restore");
    struct Case {
        const char *name;
        std::function<void()> make;
        const char *told;      // the start of what the user is told
        const char *ordersNum; // the prefix of the database afterwards
    };
    // The put and garbage helpers place a whole database or 64 KiB of filler under a name.
    auto put = [](const QString &from, const QString &to) { ASSERT_TRUE(QFile::copy(from, to)); };
    auto garbage = [](const QString &to) {
        QFile f(to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64 * 1024, 'x'));
    };
    // Case outcomes: a whole .restoring file next to a replaced file finishes the swap ("A-"); a
    // broken one rolls back to the replaced file ("Б-"); a replaced file alone is rolled back; the
    // unstamped replaced name is also recognised; and a live file beside a broken .restoring file
    // means nothing was swapped.
    const Case cases[] = {
        {"between the two renames", [&] { put(restored, restoring); put(liveCopy, stamped); },
         "Восстановление из копии было прервано при замене базы данных и теперь завершено", "A-"},
        {"after the first rename, the new file broken", [&] { garbage(restoring); put(liveCopy, stamped); },
         "Восстановление из копии было прервано при замене базы данных и отменено", "Б-"},
        {"only the replaced file left", [&] { put(liveCopy, stamped); },
         "Восстановление из копии было прервано при замене базы данных и отменено", "Б-"},
        {"the old unstamped name", [&] { put(restored, restoring); put(liveCopy, live() + QStringLiteral(".before-restore")); },
         "Восстановление из копии было прервано при замене базы данных и теперь завершено", "A-"},
        {"before the swap", [&] { put(liveCopy, live()); garbage(restoring); },
         "Восстановление из копии было прервано до замены базы данных. База данных не изменена", "Б-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the database folder so no case sees another case's files.
        for (const QString &f : QDir(FDb->folder() + QStringLiteral("db")).entryList(QDir::Files))
            QFile::remove(FDb->folder() + QStringLiteral("db/") + f);
        c.make();
        const QString told = Backup::recoverInterruptedRestore({live(), {}, {}});
        EXPECT_TRUE(told.startsWith(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_FALSE(QFile::exists(restoring));
        TFbDatabase now;
        ASSERT_NO_THROW(now.connect({live(), {}, {}}));
        EXPECT_EQ(now.select(QStringLiteral("select PVALUE from CONFIG where PNAME = 'ORDERSNUM'")).value(0).value(0).toString(),
                  QString::fromUtf8(c.ordersNum));
        now.disconnect();
        // A second recovery finds nothing, so recovery run at each start has no further effect.
        EXPECT_TRUE(Backup::recoverInterruptedRestore({live(), {}, {}}).isEmpty()) << "nothing left to mend";
    }
    // The same through the start-up, told as the program tells its user.
    for (const QString &f : QDir(FDb->folder() + QStringLiteral("db")).entryList(QDir::Files))
        QFile::remove(FDb->folder() + QStringLiteral("db/") + f);
    put(restored, restoring);
    put(liveCopy, stamped);
    // The same "finished" state, now met by a module starting on this folder, must be reported to
    // the user exactly once.
    TDataDM::Options o = FDb->options();
    QStringList reported;
    o.reportError = [&](const QString &t) { reported << t; };
    TDataDM started(o);
    ASSERT_FALSE(started.initFailed());
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("завершено"))) << reported[0].toStdString();
    EXPECT_EQ(started.GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("A-"));
}

// The backup folder and its files are the owner's alone; nothing half-written stays.
TEST_F(BackupTest, BackupsAreForTheOwnerOnlyAndLeaveNoPartFiles)
{
    const QString dir = Backup::folder(dm());
    QDir().mkpath(dir);
    // Starts with a folder readable by everyone, to see the backup tighten it.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                   QFileDevice::ExeOther);
    // A .part file left by a killed run must be cleared.
    const QString cutOff = dir + QStringLiteral("velmora-20260101-120000.fbk.part");   // a run that was killed
    QFile(cutOff).open(QIODevice::WriteOnly);
    // Marks a backup as skipped, so the flag can be seen to reset after a successful one.
    Backup::setSkippedBackup(dm(), true);
    const QString made = Backup::autoBackup(dm());
    ASSERT_FALSE(made.isEmpty());
    // The mask 0x7077 keeps the owner, group and other permission bits. 0x7000 is
    // read/write/execute for the owner only; 0x6000 is read/write for the owner only.
    EXPECT_EQ(QFile::permissions(dir) & 0x7077, QFileDevice::Permissions(0x7000)) << "rwx------";
    EXPECT_EQ(QFile::permissions(made) & 0x7077, QFileDevice::Permissions(0x6000)) << "rw-------";
    EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
    EXPECT_FALSE(Backup::skippedBackup(dm()));
}
