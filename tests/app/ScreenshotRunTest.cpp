// The program built with the tests' start-up switches, run as a person would start
// it: it logs in, opens its windows, grabs each to a picture and ends by itself.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ScreenshotRun, TheProgramPicturesItsWindowsAndEnds)
{
    // A private copy beside its scripts: the program works in its own folder and the
    // user's data folder, both kept apart from the build.
    QTemporaryDir work;
    const QString bin = QDir(QStringLiteral(VELMORA_TEST_SCRIPTS "/..")).absolutePath() + QLatin1Char('/');
    const QString prog = work.filePath(QStringLiteral("prog/velmora"));
    ASSERT_TRUE(QDir().mkpath(work.filePath(QStringLiteral("prog/scripts"))));
    ASSERT_TRUE(QFile::copy(bin + QStringLiteral("velmora_hooked"), prog));
    const QDir scripts(QStringLiteral(VELMORA_TEST_SCRIPTS));
    for (const QString &f : scripts.entryList({QStringLiteral("*.sql")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(scripts.filePath(f), work.filePath(QStringLiteral("prog/scripts/")) + f));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("VELMORA_SNAPSHOT_DIR"), work.filePath(QStringLiteral("shots")));
    env.remove(QStringLiteral("VELMORA_DB_TARGET"));
    env.remove(QStringLiteral("VELMORA_EXIT_AT_LOGIN"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(prog, {QStringLiteral("DEBUG")});   // developer mode: the console too
    const bool ended = p.waitForFinished(120000);
    if (!ended)
        p.kill();
    ASSERT_TRUE(ended) << "the program did not end by itself";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    for (const char *name : {"login", "main", "users", "usercard", "script", "options", "about", "orders",
                             "ordercard", "custcard", "autocard"}) {
        SCOPED_TRACE(name);
        const QImage shot(work.filePath(QStringLiteral("shots/%1.png").arg(QString::fromLatin1(name))));
        ASSERT_FALSE(shot.isNull());
        EXPECT_GE(shot.width(), 300);
        EXPECT_GE(shot.height(), 200);
    }
}
