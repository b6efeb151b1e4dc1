// The real program under its own X server, ended the ways a shop's computer ends
// it: a stop signal (logout, shutdown, Ctrl+C, a closed terminal) and a lost
// display. Each time the process must be gone within seconds and the database free
// for the next program at once.
#include "tests/common/TestDb.h"

#include "db/uBackup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// True while an engine (of any process) has the file open: it holds a flock on it.
bool engineHas(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
}

bool waitFor(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class TXServer {
public:
    TXServer()
    {
        // The server picks a free display itself and says which; a lock left by a
        // killed one is taken over, and two tests starting at once never share one.
        FProc.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1280x1024x24")});
        if (!FProc.waitForStarted(5000))
            return;
        QElapsedTimer t;
        t.start();
        while (!FProc.canReadLine() && FProc.state() == QProcess::Running && t.elapsed() < 15000)
            FProc.waitForReadyRead(50);
        const QByteArray n = FProc.readLine().trimmed();
        if (!n.isEmpty() && FProc.state() == QProcess::Running)
            FDisplay = QStringLiteral(":") + QString::fromLatin1(n);
    }
    ~TXServer() { kill(); }
    QString display() const { return FDisplay; }
    // The display goes away as when the X server ends: its clients lose the connection.
    void kill()
    {
        if (FProc.state() != QProcess::NotRunning) {
            FProc.terminate();
            if (!FProc.waitForFinished(5000)) {
                FProc.kill();
                FProc.waitForFinished();
            }
        }
    }

private:
    QProcess FProc;
    QString FDisplay;
};

// One installation: the program and its upgrade files in a folder of their own
// (normal mode deletes handled files), an account's home, data and runtime folders.
class ProgramEndTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TXServer x;
    QProcess program;

    QString prog() const { return dir.path() + QStringLiteral("/prog/"); }
    QString data() const { return dir.path() + QStringLiteral("/data/Velmora/"); }
    QString dbFile() const { return data() + QStringLiteral("db/database.fdb"); }
    QString runtime() const { return dir.path() + QStringLiteral("/run"); }
    QString snapshots() const { return dir.path() + QStringLiteral("/snap/"); }
    QString hold;   // a step the program is left in (see the start-up hooks)
    int payments()
    {
        TFbDatabase db;
        db.connect({dbFile(), {}, {}});
        return db.select(QStringLiteral("select (select count(*) from PAY) + (select count(*) from ORDPAY) from RDB$DATABASE"))
            .value(0).value(0).toInt();
    }

    void SetUp() override
    {
        ASSERT_FALSE(x.display().isEmpty()) << "no X server";
        QDir().mkpath(prog() + QStringLiteral("scripts"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora"), prog() + QStringLiteral("velmora")));
        // the same program with the tests' start-up switches, to get past the login
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMORA_PROGRAM_DIR "/velmora_hooked"),
                                prog() + QStringLiteral("velmora_hooked")));
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
    // An installed database (the tests' template), so the program starts in a moment.
    void installDatabase()
    {
        QDir().mkpath(data() + QStringLiteral("db"));
        ASSERT_TRUE(QFile::copy(TestDb::templateFile(), dbFile()));
        QFile::setPermissions(dbFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void deliverScripts()
    {
        QDir from(TestDb::scriptsFolder());
        for (const QString &f : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
            QFile::copy(from.filePath(f), prog() + QStringLiteral("scripts/") + f);
    }
    void start(bool snapshotRun = false, const QString &display = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("DISPLAY"), display.isEmpty() ? x.display() : display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("FIREBIRD_LOCK"));   // the program picks the account's own
        env.remove(QStringLiteral("VELMORA_SNAPSHOT_DIR"));
        env.remove(QStringLiteral("VELMORA_HOLD"));
        if (snapshotRun)
            env.insert(QStringLiteral("VELMORA_SNAPSHOT_DIR"), snapshots());
        if (!hold.isEmpty())
            env.insert(QStringLiteral("VELMORA_HOLD"), hold);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(hold.isEmpty() ? QProcess::ForwardedErrorChannel : QProcess::SeparateChannels);
        program.start(prog() + QLatin1String(snapshotRun ? "velmora_hooked" : "velmora"), {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }
    // Milliseconds from now until the process is gone; -1 when it outlives 5 s.
    qint64 msToEnd()
    {
        QElapsedTimer t;
        t.start();
        if (!program.waitForFinished(5000))
            return -1;
        return t.elapsed();
    }
    // Another program attaches the same file at once.
    void expectFileFree()
    {
        TFbDatabase other;
        ASSERT_NO_THROW(other.connect({dbFile(), {}, {}}));
        EXPECT_EQ(other.select(QStringLiteral("select count(*) from USERS")).value(0).value(0).toInt(), 1);
    }
    void reportTime(const char *what, qint64 ms)
    {
        RecordProperty(what, int(ms));
        std::printf("%s: %lld ms\n", what, (long long)ms);
    }
};

} // namespace

TEST_F(ProgramEndTest, StopSignalAtTheLoginEndsTheProgramAndFreesTheDatabase)
{
    const struct {
        int sig;
        const char *name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    installDatabase();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ASSERT_TRUE(waitFor([&] { return engineHas(dbFile()); }, 30000));
        QThread::msleep(1500);   // the login window is up and waits for a person
        ASSERT_EQ(program.state(), QProcess::Running);
        ::kill(pid_t(program.processId()), c.sig);
        const qint64 ms = msToEnd();
        ASSERT_GE(ms, 0) << "still running 5 s after the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        reportTime((std::string(c.name) + " at login").c_str(), ms);
        expectFileFree();
    }
    // The engine kept its lock files in the account's own folder, not the machine's shared one.
    EXPECT_TRUE(QFile::exists(runtime() + QStringLiteral("/velmora-firebird/fb_init")));
}

TEST_F(ProgramEndTest, StopSignalInTheMainWindowEndsTheProgram)
{
    installDatabase();
    start(true);   // the login goes through, the main window opens its windows one by one
    ASSERT_TRUE(waitFor([&] { return QFile::exists(snapshots() + QStringLiteral("main.png")); }, 30000));
    ::kill(pid_t(program.processId()), SIGTERM);
    const qint64 ms = msToEnd();
    ASSERT_GE(ms, 0) << "still running 5 s after the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    reportTime("SIGTERM in the main window", ms);
    expectFileFree();
}

TEST_F(ProgramEndTest, StopSignalDuringTheFirstStartLeavesNothingHalfMade)
{
    deliverScripts();
    start();
    ASSERT_TRUE(waitFor([&] { return engineHas(dbFile() + QStringLiteral(".new")); }, 30000));
    ::kill(pid_t(program.processId()), SIGTERM);
    const qint64 ms = msToEnd();
    ASSERT_GE(ms, 0) << "still running 5 s after the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    reportTime("SIGTERM during the first start", ms);
    EXPECT_FALSE(QFile::exists(dbFile() + QStringLiteral(".new")));
    EXPECT_FALSE(QFile::exists(dbFile()));
    // kept for the next start
    EXPECT_EQ(QDir(prog() + QStringLiteral("scripts")).entryList(QDir::Files),
              QDir(TestDb::scriptsFolder()).entryList({QStringLiteral("*.sql")}, QDir::Files));
}

TEST_F(ProgramEndTest, LostDisplayEndsTheProgramAndFreesTheDatabase)
{
    for (bool mainWindow : {false, true}) {
        SCOPED_TRACE(mainWindow ? "main window" : "login");
        QFile::remove(dbFile());
        QDir(snapshots()).removeRecursively();
        installDatabase();
        TXServer own;   // each run loses its own display
        ASSERT_FALSE(own.display().isEmpty());
        start(mainWindow, own.display());
        if (mainWindow)
            ASSERT_TRUE(waitFor([&] { return QFile::exists(snapshots() + QStringLiteral("main.png")); }, 30000));
        else {
            ASSERT_TRUE(waitFor([&] { return engineHas(dbFile()); }, 30000));
            QThread::msleep(1500);
        }
        ASSERT_EQ(program.state(), QProcess::Running);
        own.kill();
        const qint64 ms = msToEnd();
        ASSERT_GE(ms, 0) << "still running 5 s after the display went";
        reportTime(mainWindow ? "lost display in the main window" : "lost display at login", ms);
        expectFileFree();
    }
}

// Ended while a step is half-way: nothing of it is committed. The payment dialog
// writes nothing before OK; a long console statement is cancelled and the program
// still ends the ordered way.
TEST_F(ProgramEndTest, EndingInTheMiddleOfAStepCommitsNothingOfIt)
{
    const struct {
        const char *hold;
        bool lostDisplay;
    } cases[] = {{"payment", false}, {"payment", true}, {"console", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.hold) + (c.lostDisplay ? ", lost display" : ", SIGTERM"));
        QFile::remove(dbFile());
        QDir(snapshots()).removeRecursively();
        installDatabase();
        const int before = payments();
        hold = QString::fromLatin1(c.hold);
        TXServer own;
        ASSERT_FALSE(own.display().isEmpty());
        start(true, own.display());
        ASSERT_TRUE(waitFor([&] { return QFile::exists(snapshots() + QStringLiteral("held")); }, 60000))
            << program.readAllStandardError().toStdString();
        QThread::msleep(300);
        ASSERT_EQ(program.state(), QProcess::Running);
        if (c.lostDisplay)
            own.kill();   // Qt ends the program with exit(1)
        else
            ::kill(pid_t(program.processId()), SIGTERM);
        const qint64 ms = msToEnd();
        ASSERT_GE(ms, 0) << "still running 5 s later";
        reportTime(c.hold, ms);
        const QByteArray errors = program.readAllStandardError();
        EXPECT_FALSE(errors.contains("took too long")) << errors.toStdString();
        if (!c.lostDisplay) {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
        }
        EXPECT_EQ(payments(), before);
        expectFileFree();
    }
    hold.clear();
}

// The day's backup of a database whose backup takes longer than the end of the
// program may: made at the end all the same, whole, with nothing half-written left
// and for the owner's eyes only.
TEST_F(ProgramEndTest, TheDailyBackupOfAGrownDatabaseIsWholeAtTheEnd)
{
    installDatabase();
    constexpr int kRows = 500000;
    {
        TFbDatabase db;
        db.connect({dbFile(), {}, {}});
        db.execute(QStringLiteral("CREATE TABLE GROWN (ID INTEGER, S VARCHAR(1000), N DOUBLE PRECISION)"));
        db.commit();
        db.execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                  "INSERT INTO GROWN VALUES (:I, LPAD(:I, 300, 'x'), :I * 1.5); I = I + 1; END END")
                       .arg(kRows));
        db.commit();
    }
    // How long its backup takes by itself: more than the end's time limit (10 s).
    QElapsedTimer t;
    t.start();
    Backup::backup({dbFile(), {}, {}}, dir.filePath(QStringLiteral("timing.fbk")));
    reportTime("backup of the grown database alone", t.elapsed());
    QFile::remove(dir.filePath(QStringLiteral("timing.fbk")));

    const QString backups = data() + QStringLiteral("backup/");
    QDir().mkpath(backups);
    QFile(backups + QStringLiteral("velmora-20260101-120000.fbk.part")).open(QIODevice::WriteOnly);   // a cut-off run's
    start(true);   // the snapshot run closes the main window as a person would
    t.start();
    ASSERT_TRUE(program.waitForFinished(240000)) << "still running after 4 minutes";
    reportTime("from start to the end of the program", t.elapsed());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << "cut off by the end's time limit";
    const QStringList made = QDir(backups).entryList({QStringLiteral("velmora-*")}, QDir::Files);
    ASSERT_EQ(made.size(), 1) << made.join(' ').toStdString();
    EXPECT_TRUE(made.first().endsWith(QStringLiteral(".fbk")));
    EXPECT_FALSE(QFile::exists(backups + QStringLiteral("daily-backup.skipped")));
    EXPECT_EQ(QFile::permissions(backups) & 0x7077, QFileDevice::Permissions(0x7000)) << "rwx------";
    EXPECT_EQ(QFile::permissions(backups + made.first()) & 0x7077, QFileDevice::Permissions(0x6000)) << "rw-------";

    // Whole: it restores, every row there.
    const QString back = dir.filePath(QStringLiteral("back.fdb"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("gbak"), {QStringLiteral("-c"), backups + made.first(), back}), 0);
    TFbDatabase restored;
    restored.connect({back, {}, {}});
    EXPECT_EQ(restored.select(QStringLiteral("select count(*), max(ID) from GROWN")).value(0), QVariantList({kRows, kRows - 1}));
}
