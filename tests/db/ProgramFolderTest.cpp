// An installed program folder is only read: its upgrade files serve every account.
#include "tests/common/TestDb.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProgramFolderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QStringList reported;

    QString prog() const { return dir.path() + QStringLiteral("/prog/"); }
    QString scripts() const { return prog() + QStringLiteral("scripts/"); }

    void SetUp() override
    {
        QDir().mkpath(scripts());
        QFile f(prog() + TDataDM::programFolderMarker());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // An upgrade file that leaves a trace; procedure files bring the procedure the
    // upgrade records their version with.
    void marker(const QString &name)
    {
        QString text = QStringLiteral("INSERT INTO CONFIG (PNAME, PVALUE) VALUES ('RAN', '%1');\n").arg(name);
        if (name.startsWith(QLatin1String("script_proc")))
            text += QStringLiteral(
                "SET TERM ^ ;\nCREATE OR ALTER PROCEDURE spConfigEdit (OLD_ID INTEGER, PNAME VARCHAR(32), PVALUE VARCHAR(1024))\n"
                "RETURNS (ID INTEGER) AS BEGIN UPDATE OR INSERT INTO CONFIG (ID, PNAME, PVALUE) VALUES (:OLD_ID, :PNAME, :PVALUE)\n"
                "MATCHING (ID) RETURNING ID INTO :ID; END^\nSET TERM ; ^\n");
        QFile f(scripts() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // Another account starting the program: a data folder of its own.
    TDataDM::Options options(const QString &account)
    {
        TDataDM::Options o;
        o.appDataFolder = dir.path() + QStringLiteral("/") + account + QStringLiteral("/");
        o.programFolder = prog();
        o.reportError = [this](const QString &t) { reported << t; };
        return o;
    }
    static QStringList ran(TDataDM &dm)
    {
        QStringList out;
        for (const auto &r : dm.db().select(QStringLiteral("select PVALUE from CONFIG where PNAME = 'RAN' order by ID")))
            out << r.at(0).toString();
        return out;
    }
    QMap<QString, QByteArray> contents() const
    {
        QMap<QString, QByteArray> out;
        for (const QString &name : QDir(prog()).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(prog() + name);
            out.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
        }
        for (const QString &name : QDir(scripts()).entryList(QDir::Files | QDir::Hidden)) {
            QFile f(scripts() + name);
            out.insert(QStringLiteral("scripts/") + name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
        }
        return out;
    }
};

} // namespace

TEST_F(ProgramFolderTest, UpgradeFilesStayAndEachDatabaseRunsThemOnce)
{
    marker(QStringLiteral("script_tab001.sql"));
    marker(QStringLiteral("script_proc001.sql"));
    marker(QStringLiteral("script_proc002.sql"));
    const auto installed = contents();
    const QStringList all{"script_tab001.sql", "script_proc001.sql", "script_proc002.sql"};
    {
        TDataDM dm(options(QStringLiteral("kassa1")));
        ASSERT_FALSE(dm.initFailed()) << reported.join('|').toStdString();
        EXPECT_TRUE(dm.programFolderReadOnly());
        EXPECT_EQ(ran(dm), all);
        EXPECT_EQ(dm.GetConfigString(QStringLiteral("VERSION_INFO")), QStringLiteral("002"));
    }
    EXPECT_EQ(contents(), installed);

    // The same account again: the files are there, its database skips them.
    {
        TDataDM dm(options(QStringLiteral("kassa1")));
        ASSERT_FALSE(dm.initFailed());
        EXPECT_EQ(ran(dm), all);
    }
    // Another account gets the whole schema from the same files.
    {
        TDataDM dm(options(QStringLiteral("kassa2")));
        ASSERT_FALSE(dm.initFailed());
        EXPECT_EQ(ran(dm), all);
    }
    EXPECT_EQ(contents(), installed);

    // A newer package brings one more file: each database runs that one at its next start.
    marker(QStringLiteral("script_tab003.sql"));
    marker(QStringLiteral("script_proc003.sql"));
    const auto upgraded = contents();
    for (const char *account : {"kassa1", "kassa2"}) {
        TDataDM dm(options(QString::fromLatin1(account)));
        ASSERT_FALSE(dm.initFailed()) << account;
        EXPECT_EQ(ran(dm), all + QStringList({"script_tab003.sql", "script_proc003.sql"})) << account;
        EXPECT_EQ(dm.GetConfigString(QStringLiteral("VERSION_INFO")), QStringLiteral("003")) << account;
    }
    EXPECT_EQ(contents(), upgraded);
    EXPECT_TRUE(reported.isEmpty()) << reported.join('|').toStdString();
}

TEST_F(ProgramFolderTest, ReadOnlyFolderWhenMarkedOrNotWritable)
{
    TDataDM dm(options(QStringLiteral("kassa1")));
    ASSERT_FALSE(dm.initFailed());
    EXPECT_TRUE(dm.programFolderReadOnly());
    EXPECT_EQ(dm.documentFolder(), dm.UserIniFolder + QStringLiteral("doc/"));

    ASSERT_TRUE(QFile::remove(prog() + TDataDM::programFolderMarker()));
    EXPECT_FALSE(dm.programFolderReadOnly());   // a build tree or a copy on a stick
    EXPECT_EQ(dm.documentFolder(), prog() + QStringLiteral("doc/"));

    // A folder that is not there cannot be written either.
    TDataDM::Options o = options(QStringLiteral("kassa2"));
    o.programFolder = dir.path() + QStringLiteral("/nowhere/");
    TDataDM gone(o);
    ASSERT_FALSE(gone.initFailed());
    EXPECT_TRUE(gone.programFolderReadOnly());
}
