// What the program checks once as it starts: a connection file others can read,
// and a daily backup the last end did not make.
#include "AppTest.h"
#include "app/uBackupActions.h"
#include "app/uStartChecks.h"
#include "db/uBackup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class StartChecksTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The old XDG_DATA_HOME is kept so TearDown can restore it; connection.ini is then looked
        // for under FHome/Velmora, as ini() spells out.
        FSavedHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(FHome.path()));
        QDir().mkpath(FHome.path() + QStringLiteral("/Velmora"));
    }
    void TearDown() override
    {
        // A null saved value means the variable was unset before, so it is removed again rather
        // than set to empty.
        if (FSavedHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FSavedHome);
        AppTest::TearDown();
    }
    QString ini() const { return FHome.path() + QStringLiteral("/Velmora/connection.ini"); }
    QTemporaryDir FHome;
    QByteArray FSavedHome;
};

TEST_F(StartChecksTest, ConnectionSettingsOthersCanReadAreLoggedShownOnceAndPutRightOnRequest)
{
    // Owner read and write plus group and other read: a file others can read.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const struct {
        QMessageBox::StandardButton answer;
        bool privateAfter;
    } cases[] = {{QMessageBox::Cancel, false}, {QMessageBox::Ok, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.privateAfter);
        QFile::remove(ini());
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Database]\nTarget=server:/srv/velmora.fdb\nUser=SHOP\nPassword=secret\n");
        f.close();
        ASSERT_TRUE(QFile::setPermissions(ini(), open));
        QFile::remove(dm().upgradeLogFile());
        messages.clear();
        // The queued answer decides the dialog: Cancel leaves the file open to others and
        // connectionSettings returns false, Ok makes it private and returns true.
        answers = {c.answer};
        EXPECT_EQ(StartChecks::connectionSettings(nullptr), c.privateAfter);
        ASSERT_EQ(messages.size(), 1u);
        // The one message names the file with the platform's own separators.
        EXPECT_TRUE(messages[0].text.contains(QDir::toNativeSeparators(ini()))) << messages[0].text.toStdString();
        // The mask 0x7077 keeps the owner, group and other bits and drops Qt's user bits, which
        // depend on who runs the test; 0x6000 is ReadOwner and WriteOwner only.
        EXPECT_EQ(QFile::permissions(ini()) & 0x7077, c.privateAfter ? QFileDevice::Permissions(0x6000) : open & 0x7077);
        QFile log(dm().upgradeLogFile());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // Both answers log the finding, and the log was removed beforehand, so the text must come
        // from this round.
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("доступен другим пользователям")));
    }
    messages.clear();
    EXPECT_TRUE(StartChecks::connectionSettings(nullptr));   // private now: not a word
    EXPECT_TRUE(messages.empty());
}

// A day's backup cut off at the end (the mark stays) is offered at the next start,
// and what the cut-off run left is gone.
TEST_F(StartChecksTest, ASkippedDailyBackupIsOfferedAtTheNextStart)
{
    const QString dir = Backup::folder(dm());
    QDir().mkpath(dir);
    // A leftover .part file stands for the cut-off run; after the offer it must be gone and
    // exactly one finished velmora-*.fbk remain.
    QFile(dir + QStringLiteral("velmora-20260101-120000.fbk.part")).open(QIODevice::WriteOnly);
    Backup::setSkippedBackup(dm(), true);
    // Ok accepts the offer: a backup is made and reported in a second message, and the skipped
    // mark is cleared.
    answers = {QMessageBox::Ok};
    BackupActions::offerSkippedBackup(nullptr);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Ежедневная резервная копия при прошлом завершении работы не была сделана")));
    EXPECT_TRUE(messages[1].text.startsWith(QStringLiteral("Резервная копия сохранена:"))) << messages[1].text.toStdString();
    EXPECT_EQ(QDir(dir).entryList({QStringLiteral("velmora-*.fbk")}, QDir::Files).size(), 1);
    EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
    EXPECT_FALSE(Backup::skippedBackup(dm()));
    messages.clear();
    BackupActions::offerSkippedBackup(nullptr);   // made: not offered again
    EXPECT_TRUE(messages.empty());
}
