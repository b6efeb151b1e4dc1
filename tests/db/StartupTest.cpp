/*
 * Tests how TDataDM starts up. It creates or opens the embedded database in the data folder,
 * applies upgrade files from the program's scripts folder, and reports problems through the
 * reportError and reportStartupFailure callbacks. StartupTest makes fresh folders for each test
 * and writes marker upgrade files that insert a RAN row into CONFIG. ran() then shows which files
 * executed and in what order, and left() shows which files were kept. ProcessTest hands the
 * fixture's database to a helper process to cover a killed writer, a file held open, separate lock
 * folders and a full disk. In these tests a failed start ends in one E1001 text, and a failed
 * first build leaves no database file behind.
 */
#include "tests/common/TestDb.h"
#include "db/uValidate.h"

#include "db/uScriptRunner.h"
#include "db/uUnitOfWork.h"

#include <QRegularExpression>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A program folder with hand-made upgrade files and a data folder, both fresh.
class StartupTest : public ::testing::Test {
protected:
    // QTemporaryDir deletes its folder on destruction, taking the database and the scripts with
    // it.
    QTemporaryDir dir;
    // Every text the TDataDM under test passes to reportError, in call order; tests clear it
    // before each new start they check.
    QStringList reported;

    // Data folder, with a trailing slash; the database is expected under db/ inside it.
    QString app() const { return dir.path() + QStringLiteral("/app/"); }
    QString scripts() const { return dir.path() + QStringLiteral("/prog/scripts/"); }
    // The path where a started TDataDM must leave its database; a build in progress uses the same
    // name with .new appended.
    QString dbFile() const { return app() + QStringLiteral("db/database.fdb"); }

    // Only the program side is created; the data folder is left for TDataDM to make, which the
    // first-start tests rely on.
    void SetUp() override { QDir().mkpath(scripts()); }

    // Writes the text as UTF-8 into the scripts folder and truncates any earlier file of that
    // name, so a broken file is mended by writing it again. A name starting with ../ lands in the
    // program folder instead.
    void file(const QString &name, const QString &text)
    {
        QFile f(scripts() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // An upgrade file that leaves a trace of having run. Procedure files bring the
    // configuration procedure the upgrade records their version with.
    void marker(const QString &name)
    {
        // The inserted PVALUE is the file name, which ran() reads back.
        QString text = QStringLiteral("INSERT INTO CONFIG (PNAME, PVALUE) VALUES ('RAN', '%1');\n").arg(name);
        // CREATE OR ALTER lets every proc file define the same procedure again without failing on
        // the second one.
        if (name.startsWith(QLatin1String("script_proc")))
            text += QStringLiteral(
                "SET TERM ^ ;\nCREATE OR ALTER PROCEDURE spConfigEdit (OLD_ID INTEGER, PNAME VARCHAR(32), PVALUE VARCHAR(1024))\n"
                "RETURNS (ID INTEGER) AS BEGIN UPDATE OR INSERT INTO CONFIG (ID, PNAME, PVALUE) VALUES (:OLD_ID, :PNAME, :PVALUE)\n"
                "MATCHING (ID) RETURNING ID INTO :ID; END^\nSET TERM ; ^\n");
        file(name, text);
    }

    // Options aimed at the fixture's folders, with developer setting developerMode. The error
    // callback captures this, so a TDataDM built from these options must not outlive the fixture.
    TDataDM::Options options(bool developer = false)
    {
        TDataDM::Options o;
        o.appDataFolder = app();
        o.programFolder = dir.path() + QStringLiteral("/prog/");
        o.developerMode = developer;
        o.reportError = [this](const QString &t) { reported << t; };
        return o;
    }
    // RAN values in CONFIG.ID order, which gives the order the upgrade files executed in.
    static QStringList ran(TDataDM &dm)
    {
        QStringList out;
        for (const auto &r : dm.db().select(QStringLiteral("select PVALUE from CONFIG where PNAME = 'RAN' order by ID")))
            out << r.at(0).toString();
        return out;
    }
    // Files still in the scripts folder, sorted by name, showing what the upgrade deleted or kept.
    QStringList left() const { return QDir(scripts()).entryList(QDir::Files, QDir::Name); }
};

} // namespace

// With no upgrade files only the built-in configuration exists: three CONFIG rows, no VERSION_INFO
// and no ROLES table. iRetry being 1 shows that the first connection attempt succeeded.
TEST_F(StartupTest, FirstStartWithoutUpgradeFilesHasOnlyTheConfiguration)
{
    TDataDM dm(options());
    ASSERT_FALSE(dm.initFailed());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_TRUE(QFile::exists(dbFile()));
    EXPECT_EQ(dm.iRetry, 1);
    const auto rows = dm.db().select(QStringLiteral("select ID, PNAME, PVALUE from spConfigOpen order by ID"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QVariantList{1, QStringLiteral("REPORTSNUM"), QStringLiteral("1-")}));
    EXPECT_EQ(rows[1], (QVariantList{2, QStringLiteral("ORDERSNUM"), QStringLiteral("A-")}));
    EXPECT_EQ(rows[2], (QVariantList{3, QStringLiteral("ORDERSPOSTFIX"), QStringLiteral("001")}));
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("VERSION_INFO")), QString());
    EXPECT_EQ(dm.db().select(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'ROLES'")).size(), 0);
}

TEST_F(StartupTest, UpgradeFilesRunInPhaseAndNameOrderAndAreDeleted)
{
    // Files are written out of name order to show the run sorts them: every tab file runs before
    // any proc file, and each phase runs in name order.
    marker(QStringLiteral("script_proc002.sql"));
    marker(QStringLiteral("script_proc001.sql"));
    marker(QStringLiteral("script_tab900.sql"));
    marker(QStringLiteral("script_proc.sql"));   // empty version never runs
    marker(QStringLiteral("notes.sql"));         // not an upgrade file
    {
        TDataDM dm(options());
        ASSERT_FALSE(dm.initFailed());
        // Only files with a non-empty version part run, and VERSION_INFO takes the last proc
        // version run, 002.
        EXPECT_EQ(ran(dm), (QStringList{"script_tab900.sql", "script_proc001.sql", "script_proc002.sql"}));
        EXPECT_EQ(dm.GetConfigString(QStringLiteral("VERSION_INFO")), QStringLiteral("002"));
    }
    // Each upgrade file is deleted once handled, and notes.sql stays.
    EXPECT_EQ(left(), QStringList{"notes.sql"});

    // An equal or older version is skipped and still removed; a newer one runs.
    marker(QStringLiteral("script_proc002.sql"));
    marker(QStringLiteral("script_proc003.sql"));
    marker(QStringLiteral("script_tab002.sql"));   // not greater than VERSION_INFO: skipped
    TDataDM dm(options());
    // mid(3) skips the three RAN rows of the first start, so proc003 is the only file that ran
    // this time. proc002 equals VERSION_INFO and tab002 is not greater, so both were skipped, yet
    // left() shows they were removed.
    EXPECT_EQ(ran(dm).mid(3), QStringList{"script_proc003.sql"});
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("VERSION_INFO")), QStringLiteral("003"));
    EXPECT_EQ(left(), QStringList{"notes.sql"});
}

TEST_F(StartupTest, NewDatabaseIsBuiltAsideAndAnInterruptedBuildStartsAfresh)
{
    // what a first start killed half-way leaves: a part-built file and its upgrade files
    QDir().mkpath(app() + QStringLiteral("db"));
    {
        // An 8192-byte junk file at the .new name, which the start must discard rather than open.
        QFile f(dbFile() + QStringLiteral(".new"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    }
    marker(QStringLiteral("script_tab001.sql"));
    marker(QStringLiteral("script_proc001.sql"));
    TDataDM dm(options());
    ASSERT_FALSE(dm.initFailed());
    EXPECT_TRUE(reported.isEmpty());
    // The build runs both files into a fresh file and then moves it to database.fdb, so no .new
    // remains and both upgrade files are gone.
    EXPECT_EQ(ran(dm), (QStringList{"script_tab001.sql", "script_proc001.sql"}));
    EXPECT_TRUE(QFile::exists(dbFile()));
    EXPECT_FALSE(QFile::exists(dbFile() + QStringLiteral(".new")));
    EXPECT_TRUE(left().isEmpty());
    dm.SetConfigString(QStringLiteral("AFTER"), QStringLiteral("ok"));   // working on the file in place
    EXPECT_EQ(dm.db().select(QStringLiteral("select count(*) from CONFIG where PNAME = 'AFTER'")).value(0).value(0).toInt(), 1);
}

TEST_F(StartupTest, VersionsCompareAsText)
{
    // Versions compare as text, so "10" sorts before "9": proc10 runs first and VERSION_INFO ends
    // at "9".
    marker(QStringLiteral("script_proc9.sql"));
    marker(QStringLiteral("script_proc10.sql"));
    {
        TDataDM dm(options());
        EXPECT_EQ(ran(dm), (QStringList{"script_proc10.sql", "script_proc9.sql"}));
        EXPECT_EQ(dm.GetConfigString(QStringLiteral("VERSION_INFO")), QStringLiteral("9"));
    }
    // Written again, proc10 is not greater than "9" as text, so it is skipped yet deleted: there
    // are still two RAN rows and the folder is empty.
    marker(QStringLiteral("script_proc10.sql"));
    TDataDM dm(options());
    EXPECT_EQ(ran(dm).size(), 2);
    EXPECT_TRUE(left().isEmpty());
}

TEST_F(StartupTest, DeveloperModeRebuildsTheSameDatabaseAndKeepsTheFiles)
{
    // In developer mode each start rebuilds the database from the upgrade files. The second start
    // therefore shows the same two RAN rows and has lost LOCAL_ONLY, and both files stay in the
    // folder.
    marker(QStringLiteral("script_tab001.sql"));
    marker(QStringLiteral("script_proc001.sql"));
    QStringList first;
    {
        TDataDM dm(options(true));
        first = ran(dm);
        dm.SetConfigString(QStringLiteral("LOCAL_ONLY"), QStringLiteral("x"));
    }
    TDataDM dm(options(true));
    EXPECT_EQ(ran(dm), first);
    EXPECT_EQ(first.size(), 2);
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("LOCAL_ONLY")), QString());
    EXPECT_EQ(left().size(), 2);
}

// The shop's own database given DEBUG: rebuilt as always, the old file kept aside whole.
TEST_F(StartupTest, DeveloperModeKeepsTheReplacedDatabaseAsideWithATimeStamp)
{
    marker(QStringLiteral("script_tab001.sql"));
    marker(QStringLiteral("script_proc001.sql"));
    {
        TDataDM dm(options(true));
        TUnitOfWork work(dm.db());
        // The block inserts 5000 CONFIG rows, WORK0 to WORK4999, in one committed unit of work.
        // This makes the replaced database easy to tell apart from the rebuilt one.
        dm.db().execute(QStringLiteral("execute block as declare i integer = 0; begin while (i < 5000) do begin "
                                       "insert into CONFIG (PNAME, PVALUE) values ('WORK' || :i, 'данные ' || :i); "
                                       "i = i + 1; end end"));
        work.commit();
    }
    TDataDM dm(options(true));
    ASSERT_FALSE(dm.initFailed());
    // The rebuilt database has none of the WORK rows.
    EXPECT_EQ(dm.db().select(QStringLiteral("select count(*) from CONFIG where PNAME starting with 'WORK'")).value(0).value(0).toInt(), 0);
    const QStringList aside = QDir(app() + QStringLiteral("db")).entryList({QStringLiteral("database.fdb.*.debug")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The kept copy is named database.fdb.<8 digits>-<6 digits>.debug, and only one such file
    // exists.
    EXPECT_TRUE(aside.first().contains(QRegularExpression(QStringLiteral("^database\\.fdb\\.\\d{8}-\\d{6}\\.debug$"))));
    TFbDatabase old;
    old.connect({app() + QStringLiteral("db/") + aside.first(), {}, {}});
    // max(PVALUE) compares text, so 'данные 999' beats 'данные 4999' because '9' sorts after '4'.
    // Together with the count of 5000, this shows the copy was kept whole.
    EXPECT_EQ(old.select(QStringLiteral("select count(*), max(PVALUE) from CONFIG where PNAME starting with 'WORK'")).value(0),
              QVariantList({5000, QStringLiteral("данные 999")}));
}

// Upgrade files already used (an installed program): DEBUG would leave a shell; it refuses instead.
TEST_F(StartupTest, DeveloperModeWithoutUpgradeFilesRefusesAndTouchesNothing)
{
    marker(QStringLiteral("script_tab001.sql"));
    marker(QStringLiteral("script_proc001.sql"));
    {
        TDataDM dm(options());
        // A normal start uses up both files and stores SHOP, leaving an installed database with an
        // empty scripts folder.
        dm.SetConfigString(QStringLiteral("SHOP"), QStringLiteral("данные"));
    }
    ASSERT_TRUE(left().isEmpty());
    // Lists each db-folder file as name, size and modification time to the millisecond, so any
    // rewrite, removal or new file changes the list.
    auto files = [this] {
        QStringList out;
        for (const QFileInfo &fi : QDir(app() + QStringLiteral("db")).entryInfoList(QDir::Files, QDir::Name))
            out << fi.fileName() + QLatin1Char(':') + QString::number(fi.size()) + QLatin1Char(':') +
                       fi.lastModified().toString(Qt::ISODateWithMs);
        return out;
    };
    const QStringList before = files();
    {
        TDataDM dm(options(true));
        // The refusal is one message, and the connection stays closed.
        EXPECT_TRUE(dm.initFailed());
        ASSERT_EQ(reported.size(), 1) << reported.join('|').toStdString();
        EXPECT_TRUE(reported[0].startsWith(QStringLiteral("Режим разработчика пересоздаёт базу данных из файлов "
                                                          "обновления, а их нет в папке")))
            << reported[0].toStdString();
        EXPECT_FALSE(dm.db().connected());
    }
    // The db folder is byte-for-byte untouched as far as name, size and time show, and a normal
    // start still finds SHOP.
    EXPECT_EQ(files(), before);
    TDataDM dm(options());
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("SHOP")), QStringLiteral("данные"));
}

TEST_F(StartupTest, BrokenUpgradeFileIsReportedLoggedKeptAndStopsTheRun)
{
    { TDataDM first(options()); }   // an installed database that later files upgrade
    marker(QStringLiteral("script_proc001.sql"));
    file(QStringLiteral("script_proc002.sql"),
         QStringLiteral("INSERT INTO CONFIG (PNAME, PVALUE) VALUES ('RAN', 'half');\n\nINSERT INTO NOWHERE VALUES (1);\n"
                        "INSERT INTO CONFIG (PNAME, PVALUE) VALUES ('RAN', 'never');\n"));
    marker(QStringLiteral("script_proc003.sql"));
    {
        TDataDM dm(options());
        ASSERT_FALSE(dm.initFailed());
        // There is exactly one report, naming file and line. initFailed stays false because the
        // installed database is still usable.
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported[0].contains(QStringLiteral("script_proc002.sql, строка 3"))) << reported[0].toStdString();
        EXPECT_TRUE(reported[0].contains(QStringLiteral("NOWHERE"))) << reported[0].toStdString();
        // VERSION_INFO stays at 001, yet the 'half' row inserted before the failing statement is
        // kept, because earlier statements are committed as they run.
        EXPECT_EQ(dm.GetConfigString(QStringLiteral("VERSION_INFO")), QStringLiteral("001"));
        EXPECT_EQ(ran(dm), (QStringList{"script_proc001.sql", "half"}));
        QFile log(dm.upgradeLogFile());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // The upgrade log holds the same file-and-line text as the report.
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("script_proc002.sql, строка 3")));
    }
    // The failing file and every file after it stay for the next start.
    EXPECT_EQ(left(), (QStringList{"script_proc002.sql", "script_proc003.sql"}));

    // Mended, the file runs at the next start and the rest follows.
    marker(QStringLiteral("script_proc002.sql"));
    reported.clear();
    // With proc002 written again as a marker, the next start runs 002 and then 003 with no report.
    TDataDM dm(options());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("VERSION_INFO")), QStringLiteral("003"));
    EXPECT_TRUE(left().isEmpty());
}

TEST_F(StartupTest, UnusableDatabaseEndsWithOneE1001AndNoHalfMadeFile)
{
    const QString e1001 = QString::fromUtf8(E1001Text);
    // The expected text fixes both the wording and the CRLF line breaks of E1001.
    EXPECT_EQ(e1001, QStringLiteral("E1001: Невозможно подключиться к файлу БД!\r\nРабота не возможна!\r\nОбратитесь к системному администратору."));

    // a corrupt file: five attempts, one message, the file left for the administrator
    QDir().mkpath(app() + QStringLiteral("db"));
    {
        QFile f(dbFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 16 KB of 'x' that the engine cannot attach as a database.
        f.write(QByteArray(16384, 'x'));
    }
    {
        TDataDM dm(options());
        EXPECT_TRUE(dm.initFailed());
        // All five attempts are used, a single E1001 is the only report, and the file is left in
        // place.
        EXPECT_EQ(dm.iRetry, 5);
        EXPECT_EQ(reported, QStringList{e1001});
        EXPECT_TRUE(QFile::exists(dbFile()));
    }

    // the data folder cannot be made: the reason, then E1001
    QDir(app()).removeRecursively();
    QDir().mkpath(app());
    {
        // A plain file named db makes creating the db folder fail.
        QFile f(app() + QStringLiteral("db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    reported.clear();
    {
        TDataDM dm(options());
        EXPECT_TRUE(dm.initFailed());
        ASSERT_EQ(reported.size(), 2);
        EXPECT_TRUE(reported[0].contains(QStringLiteral("Не удалось создать папку")));
        EXPECT_EQ(reported[1], e1001);
    }

    // the configuration script fails: the new file is removed so the next start can try again
    QDir(app()).removeRecursively();
    // file() writes under scripts/, so ../ puts this file in prog/, where configScriptFile points.
    // Its second statement is broken.
    file(QStringLiteral("../bad_config.sql"), QStringLiteral("CREATE TABLE CONFIG (ID INTEGER NOT NULL PRIMARY KEY);\nCREATE TABLE BROKEN (;\n"));
    reported.clear();
    auto o = options();
    o.configScriptFile = dir.path() + QStringLiteral("/prog/bad_config.sql");
    {
        TDataDM dm(o);
        EXPECT_TRUE(dm.initFailed());
        ASSERT_EQ(reported.size(), 2);
        EXPECT_TRUE(reported[0].contains(QStringLiteral("bad_config.sql, строка 2"))) << reported[0].toStdString();
        EXPECT_EQ(reported[1], e1001);
    }
    // The failed new file was removed, so the next start, using the default configuration script,
    // builds a database with no report.
    EXPECT_FALSE(QFile::exists(dbFile()));
    reported.clear();
    TDataDM dm(options());
    EXPECT_FALSE(dm.initFailed());
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(StartupTest, FailedFirstBuildIsDiscardedAndTheNextStartBuildsAfresh)
{
    marker(QStringLiteral("script_tab001.sql"));
    file(QStringLiteral("script_proc001.sql"),
         QStringLiteral("INSERT INTO CONFIG (PNAME, PVALUE) VALUES ('RAN', 'half');\nCREATE TABLE BROKEN (;\n"));
    {
        TDataDM dm(options());
        EXPECT_TRUE(dm.initFailed());
        ASSERT_EQ(reported.size(), 2) << reported.join('|').toStdString();
        EXPECT_TRUE(reported[0].contains(QStringLiteral("script_proc001.sql, строка 2"))) << reported[0].toStdString();
        EXPECT_EQ(reported[1], QString::fromUtf8(E1001Text));
        // initErrorDetails names the database path in native separators.
        EXPECT_TRUE(dm.initErrorDetails().contains(QDir::toNativeSeparators(dbFile())));
        QFile log(dm.upgradeLogFile());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("script_proc001.sql, строка 2")));
    }
    // Unlike a failing upgrade of an installed database, a failed first build keeps neither
    // database.fdb nor .new. Both upgrade files stay so the next start can build again.
    EXPECT_FALSE(QFile::exists(dbFile()));
    EXPECT_FALSE(QFile::exists(dbFile() + QStringLiteral(".new")));
    EXPECT_EQ(left(), (QStringList{"script_proc001.sql", "script_tab001.sql"}));

    marker(QStringLiteral("script_proc001.sql"));   // mended
    reported.clear();
    TDataDM dm(options());
    EXPECT_FALSE(dm.initFailed());
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(ran(dm), (QStringList{"script_tab001.sql", "script_proc001.sql"}));
    EXPECT_TRUE(left().isEmpty());
}

namespace {
// How another OS account looks to the engine: its login name on the attach.
struct TAccount {
    // Sets ISC_USER for the engine's next attach and unsets it when the scope ends, so later
    // starts attach without it.
    explicit TAccount(const char *name) { qputenv("ISC_USER", name); }
    ~TAccount() { qunsetenv("ISC_USER"); }
};
} // namespace

TEST_F(StartupTest, DatabaseMadeUnderAnotherAccountIsUsable)
{
    // made by the program under one account (the whole delivered schema), then
    // opened under another
    QDir from(TestDb::scriptsFolder());
    // Copies the full delivered schema into this test's scripts folder.
    for (const QString &f : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(from.filePath(f), scripts() + f));
    {
        TAccount a("KASSA1");
        TDataDM dm(options());
        ASSERT_FALSE(dm.initFailed()) << reported.join('|').toStdString();
        // KASSA1 builds the database; KASSA2 below must read CONFIG, select from
        // spUsersActiveSelect and run spRolesEdit on it.
        dm.SetConfigString(QStringLiteral("MADE_BY"), QStringLiteral("KASSA1"));
    }
    {
        TAccount a("KASSA2");
        TDataDM dm(options());
        ASSERT_FALSE(dm.initFailed()) << reported.join('|').toStdString();
        EXPECT_EQ(dm.GetConfigString(QStringLiteral("MADE_BY")), QStringLiteral("KASSA1"));
        EXPECT_EQ(dm.db().select(QStringLiteral("select USER_NAME from spUsersActiveSelect")).size(), 1);
        dm.Query().execProc(QStringLiteral("spRolesEdit"), {QVariant(), QStringLiteral("Кассир"), QVariant()});
    }

    // a file whose objects an earlier version left owned by the account that made it
    QDir(app()).removeRecursively();
    QDir().mkpath(app() + QStringLiteral("db"));
    {
        // Builds a database directly as owner KASSA1, without TDataDM, and runs the built-in
        // configuration script from the Qt resource into it.
        const TConnectionParams old{dbFile(), QStringLiteral("KASSA1"), {}};
        TFbDatabase::createDatabase(old);
        TFbDatabase db;
        db.connect(old);
        QFile cfg(QStringLiteral(":/db/config.sql"));
        ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
        TScriptRunner(&db).run(QString::fromUtf8(cfg.readAll()));
        // trim removes the padding of the system owner name before it is compared with KASSA1.
        ASSERT_EQ(db.select(QStringLiteral("select trim(RDB$OWNER_NAME) from RDB$RELATIONS where RDB$RELATION_NAME = 'CONFIG'"))
                      .value(0).value(0).toString(), QStringLiteral("KASSA1"));
    }
    // Empties scripts so that this start only opens the existing file.
    for (const QString &f : QDir(scripts()).entryList(QDir::Files))
        QFile::remove(scripts() + f);
    TAccount a("KASSA2");
    reported.clear();
    TDataDM dm(options());
    EXPECT_FALSE(dm.initFailed()) << reported.join('|').toStdString();
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("A-"));
    // The update as KASSA2 must not throw on a CONFIG table owned by KASSA1.
    dm.db().execute(QStringLiteral("update CONFIG set PVALUE = 'Б-' where PNAME = 'ORDERSNUM'"));
}

// A start reads the whole file only after a run that did not end cleanly (a
// killed program, a power cut): then damage is found before any window shows it.
// After a clean end the start does not read it through; the administrator's check
// finds the damage.
TEST_F(StartupTest, DamagedDatabaseAfterAnUncleanEndEndsWithE1001NamingTheCauseAndTheFile)
{
    // Runs twice. A helper killed mid-write leaves an unclean end, while a TDataDM started and
    // destroyed normally leaves a clean one.
    for (bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed run" : "clean end");
        QDir(app()).removeRecursively();
        QDir().mkpath(app() + QStringLiteral("db"));
        ASSERT_TRUE(QFile::copy(TestDb::templateFile(), dbFile()));
        QFile::setPermissions(dbFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (killed) {
            QProcess p;
            p.start(QStringLiteral(VELMORA_TEST_BIN "/tst_dbprocess"), {QStringLiteral("write"), app()});
            ASSERT_TRUE(p.waitForFinished(60000));
            ASSERT_EQ(p.exitStatus(), QProcess::CrashExit);
        } else {
            TDataDM dm(options());
            ASSERT_FALSE(dm.initFailed());
        }
        {
            // pages past the configuration's, overwritten as a failing disk leaves them
            QFile f(dbFile());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Pages are taken as 8192 bytes. A quarter of them, starting two thirds in, is
            // overwritten: with 300 pages, 75 pages are written from page 200 onward.
            const qint64 pages = f.size() / 8192;
            // A fixed seed gives the same damage on every run.
            QRandomGenerator gen(12);
            QByteArray junk(int(8192 * (pages / 4)), Qt::Uninitialized);
            for (char &c : junk)
                c = char(gen.bounded(256));
            f.seek(8192 * (pages * 2 / 3));
            f.write(junk);
        }
        // The start is expected to detect the damage only after the killed run.
        if (killed) {
            QStringList failures;
            auto o = options();
            o.reportStartupFailure = [&](const QString &text, const QString &details) { failures << text << details; };
            reported.clear();
            TDataDM dm(o);
            EXPECT_TRUE(dm.initFailed());
            EXPECT_TRUE(reported.isEmpty()) << reported.join('|').toStdString();   // no raw engine text on its own
            ASSERT_EQ(failures.size(), 2);
            EXPECT_EQ(failures[0], QString::fromUtf8(E1001Text));
            // The details carry the cause and the file path under Russian labels.
            EXPECT_TRUE(failures[1].contains(QStringLiteral("Причина: "))) << failures[1].toStdString();
            EXPECT_TRUE(failures[1].contains(QStringLiteral("Файл: ") + QDir::toNativeSeparators(dbFile())))
                << failures[1].toStdString();
        }
        // In both cases the engine's validation finds the damage and begins its report in Russian.
        const Validation::TReport check = Validation::validate({dbFile(), {}, {}});
        EXPECT_FALSE(check.ok);
        EXPECT_TRUE(check.text().startsWith(QStringLiteral("База данных повреждена"))) << check.text().toStdString();
    }
}

TEST_F(StartupTest, TheEnginesCheckOfASoundDatabaseSaysSoInRussian)
{
    QDir().mkpath(app() + QStringLiteral("db"));
    ASSERT_TRUE(QFile::copy(TestDb::templateFile(), dbFile()));
    QFile::setPermissions(dbFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TDataDM dm(options());   // the check runs beside a working program
    ASSERT_FALSE(dm.initFailed());
    // Validation runs on the live program's connection parameters while dm keeps the database
    // open.
    const Validation::TReport check = Validation::validate(dm.connectionParams());
    EXPECT_TRUE(check.ok) << check.damaged.join('\n').toStdString();
    // More than ten tables were checked, so the whole schema was walked.
    EXPECT_GT(check.tables, 10);
    EXPECT_TRUE(check.text().startsWith(QStringLiteral("База данных проверена: повреждений не найдено")))
        << check.text().toStdString();
}

TEST(DeveloperMode, OnlyTheFirstArgumentDebugInAnyCase)
{
    const struct {
        QStringList args;
        bool developer;
    } cases[] = {
        {{"velmora"}, false},
        {{"velmora", "DEBUG"}, true},
        {{"velmora", "debug"}, true},
        {{"velmora", "DeBuG"}, true},
        {{"velmora", "DEBUG2"}, false},
        {{"velmora", "-DEBUG"}, false},
        {{"velmora", "x", "DEBUG"}, false},
    };
    // Only args[1] counts; it is compared without case and must be exactly DEBUG. A prefix, a
    // suffix or a later position gives false.
    for (const auto &c : cases)
        EXPECT_EQ(TDataDM::isDeveloperModeArgument(c.args), c.developer) << c.args.join(' ').toStdString();
}

// Another process on the same embedded file: one that dies mid-run, one that holds it.
class ProcessTest : public DbTest {
protected:
    // The helper program built beside the tests; its first argument selects the mode: write, hold
    // or start.
    static QString helper() { return QStringLiteral(VELMORA_TEST_BIN "/tst_dbprocess"); }
    // Hands the test's database to another process that keeps it open (with the
    // engine's lock files in lockFolder when given).
    void handOver(QProcess &holder, const QString &lockFolder = {})
    {
        // The fixture disconnects first, so the helper can take the embedded file.
        FDb->dm().db().disconnect();
        if (!lockFolder.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // FIREBIRD_LOCK moves the lock files for the helper's engine only.
            env.insert(QStringLiteral("FIREBIRD_LOCK"), lockFolder);
            holder.setProcessEnvironment(env);
        }
        holder.start(helper(), {QStringLiteral("hold"), FDb->folder()});
        // The helper's first output is taken as the sign that it holds the file.
        ASSERT_TRUE(holder.waitForReadyRead(60000));
    }
};

TEST_F(ProcessTest, WritesSurviveAKilledProgram)
{
    const QString folder = FDb->folder();
    // Destroying the fixture's database releases the file for the helper.
    FDb.reset();   // hand the file over
    // keep the folder: TestDb owned it, so copy the template afresh
    QDir().mkpath(folder + QStringLiteral("db"));
    QFile::remove(folder + QStringLiteral("db/database.fdb"));
    // A fresh template copy with owner-only permissions replaces whatever the fixture left.
    ASSERT_TRUE(QFile::copy(TestDb::templateFile(), folder + QStringLiteral("db/database.fdb")));
    QFile::setPermissions(folder + QStringLiteral("db/database.fdb"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QProcess p;
    p.start(helper(), {QStringLiteral("write"), folder});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The helper must crash after writing, not exit normally.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

    TDataDM::Options o;
    o.appDataFolder = folder;
    o.programFolder = folder + QStringLiteral("prog/");
    TDataDM dm(o);
    ASSERT_FALSE(dm.initFailed());
    // Both values written before the crash are found by a fresh start.
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("CRASH_TEST")), QStringLiteral("пережил"));
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("CRASH_TEST2")), QStringLiteral("да"));
    // The folder is removed here because FDb was reset above.
    QDir(folder).removeRecursively();
}

TEST_F(ProcessTest, LockedDatabaseGivesE1001AfterFiveAttempts)
{
    auto o = FDb->options();
    QProcess holder;
    // The helper holds the file, so each of the five attempts fails.
    handOver(holder);
    QStringList reported;
    o.reportError = [&](const QString &t) { reported << t; };
    {
        TDataDM dm(o);
        EXPECT_TRUE(dm.initFailed());
        EXPECT_EQ(dm.iRetry, 5);
        EXPECT_EQ(reported, QStringList{QString::fromUtf8(E1001Text)});
    }
    holder.kill();
    holder.waitForFinished();
}

TEST_F(ProcessTest, DeveloperModeKeepsADatabaseAnotherProgramHasOpen)
{
    // A value that must survive the refused rebuild.
    dm().SetConfigString(QStringLiteral("KEEP"), QStringLiteral("да"));
    auto o = FDb->options();
    QProcess holder;
    handOver(holder);
    QStringList reported;
    o.reportError = [&](const QString &t) { reported << t; };
    o.developerMode = true;
    QDir().mkpath(o.programFolder + QStringLiteral("scripts"));   // something to rebuild from
    for (const QString &f : QDir(TestDb::scriptsFolder()).entryList({QStringLiteral("*.sql")}, QDir::Files))
        QFile::copy(TestDb::scriptsFolder() + f, o.programFolder + QStringLiteral("scripts/") + f);
    {
        TDataDM dm(o);
        EXPECT_TRUE(dm.initFailed());
        // First comes one message saying the database was not rebuilt, naming its path, and then
        // E1001.
        ASSERT_EQ(reported.size(), 2) << reported.join('|').toStdString();
        EXPECT_TRUE(reported[0].contains(QStringLiteral("не пересоздана"))) << reported[0].toStdString();
        EXPECT_TRUE(reported[0].contains(QDir::toNativeSeparators(o.appDataFolder + QStringLiteral("db/database.fdb"))));
        EXPECT_EQ(reported[1], QString::fromUtf8(E1001Text));
    }
    holder.kill();
    holder.waitForFinished();
    o.developerMode = false;
    // Once the holder is gone, a normal start opens the same file and KEEP is still there.
    TDataDM dm(o);
    ASSERT_FALSE(dm.initFailed());
    EXPECT_EQ(dm.GetConfigString(QStringLiteral("KEEP")), QStringLiteral("да"));
}

TEST_F(ProcessTest, EnginesWithDifferentLockFoldersNeverShareAFile)
{
    auto o = FDb->options();
    QTemporaryDir otherLocks;
    QProcess holder;
    handOver(holder, otherLocks.path());   // as another account's program
    QStringList failures;
    // With different lock folders the two engines cannot see each other's locks. The start must
    // therefore fail with E1001 and name database.fdb in the details instead of opening the file.
    o.reportStartupFailure = [&](const QString &text, const QString &details) { failures << text << details; };
    {
        TDataDM dm(o);
        EXPECT_TRUE(dm.initFailed());
        ASSERT_EQ(failures.size(), 2);
        EXPECT_EQ(failures[0], QString::fromUtf8(E1001Text));
        EXPECT_TRUE(failures[1].contains(QStringLiteral("database.fdb"))) << failures[1].toStdString();
    }
    holder.kill();
    holder.waitForFinished();
}

TEST_F(ProcessTest, FullDiskDuringTheFirstStartKeepsNothingHalfMade)
{
    const QString folder = FDb->folder() + QStringLiteral("full/");
    QDir().mkpath(folder + QStringLiteral("prog/scripts"));
    // Copies the delivered schema into the full/ program folder. It runs before each attempt, and
    // QFile::copy does not overwrite files already there.
    const auto deliver = [&] {
        QDir from(TestDb::scriptsFolder());
        for (const QString &f : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
            QFile::copy(from.filePath(f), folder + QStringLiteral("prog/scripts/") + f);
    };
    // the disk fills while the configuration, the tables and the procedures go in
    for (const char *limit : {"1500000", "2600000", "3000000"}) {
        SCOPED_TRACE(limit);
        deliver();
        QProcess p;
        // The third argument is a file-size limit in bytes. The values rise so that the disk fills
        // at successive stages of the build.
        p.start(helper(), {QStringLiteral("start"), folder, QString::fromLatin1(limit)});
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);   // no abort
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // The cause, in the engine's words. A write cut short by the limit comes back
        // short rather than failed, so the engine names whatever errno it finds then.
        EXPECT_TRUE(out.contains(QStringLiteral("File too large")) || out.contains(QStringLiteral("I/O error during")))
            << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(E1001Text))) << out.toStdString();
        // The helper's output must end with its failed=1 line.
        EXPECT_TRUE(out.endsWith(QStringLiteral("failed=1\n"))) << out.toStdString();
        // No database or .new file is left, and every upgrade file is still present.
        EXPECT_TRUE(QDir(folder + QStringLiteral("db")).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(QDir(folder + QStringLiteral("prog/scripts")).entryList(QDir::Files),
                  QDir(TestDb::scriptsFolder()).entryList({QStringLiteral("*.sql")}, QDir::Files));
    }
    // with room again the next start builds the database
    TDataDM::Options o;
    o.appDataFolder = folder;
    o.programFolder = folder + QStringLiteral("prog/");
    QStringList reported;
    o.reportError = [&](const QString &t) { reported << t; };
    TDataDM dm(o);
    EXPECT_FALSE(dm.initFailed());
    EXPECT_TRUE(reported.isEmpty()) << reported.join('|').toStdString();
    // A complete build has exactly one USERS row.
    EXPECT_EQ(dm.db().select(QStringLiteral("select count(*) from USERS")).value(0).value(0).toInt(), 1);
}
