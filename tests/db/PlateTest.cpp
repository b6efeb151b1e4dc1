// Car plates are stored one way whatever keyboard layout typed them, and an older
// database's plates are brought to that form at its next start.
#include "tests/common/TestDb.h"

#include "db/uDataDM.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

class PlateTest : public DbTest {
protected:
    QVariant storeCar(const QString &plate)
    {
        dm().Query().execProc(QStringLiteral("spAutoEdit"),
                              {QVariant(), plate, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        return dm().Query().firstOutput();
    }
};

TEST_F(PlateTest, APlateIsStoredUpperCaseInCyrillicWhateverTheLayout)
{
    const struct {
        const char *typed;
        const char *stored;
    } cases[] = {
        {"a123bc77", "А123ВС77"},     // Latin, lower case
        {"A124BC77", "А124ВС77"},     // Latin, upper case
        {"а125вс77", "А125ВС77"},     // Cyrillic, lower case
        {"Е126кХ59", "Е126КХ59"},     // mixed
        {" m127op59 ", "М127ОР59"},   // spaces round it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QVariant id = storeCar(QString::fromUtf8(c.typed));
        EXPECT_EQ(scalar(QStringLiteral("SELECT GOSNUM FROM AUTO WHERE ID = ?"), {id}).toString(),
                  QString::fromUtf8(c.stored));
    }
}

TEST_F(PlateTest, TheSameCarCannotBeStoredTwiceUnderTheOtherLayout)
{
    storeCar(QStringLiteral("А123ВС77"));
    // Written straight into the table: the plate check is the table's own.
    EXPECT_DB_ERROR(db().execute(QStringLiteral("INSERT INTO AUTO (GOSNUM) VALUES ('A123BC77')")), "PLATE_TAKEN");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AUTO WHERE GOSNUM = 'А123ВС77'")).toInt(), 1);
    // A new car of an empty row (the card's first step) and a car renamed to a free plate still go.
    const QVariant empty = db().execute(QStringLiteral("INSERT INTO AUTO (ID) VALUES (NULL) RETURNING ID")).value(0);
    EXPECT_NO_THROW(db().execute(QStringLiteral("UPDATE AUTO SET GOSNUM = 'b001bb59' WHERE ID = ?"), {empty}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT GOSNUM FROM AUTO WHERE ID = ?"), {empty}).toString(), QStringLiteral("В001ВВ59"));
}

// A shop's database made before plates were kept one way takes them at its next start.
TEST(PlateUpgrade, StoredPlatesAreConvertedAndTwoCarsThatWouldBecomeOneAreKeptAndLogged)
{
    QTemporaryDir dir;
    const QString scripts = dir.path() + "/prog/scripts/";
    QDir().mkpath(scripts);
    QDir delivered(TestDb::scriptsFolder());
    static const QRegularExpression number(QStringLiteral("(\\d+)\\.sql$"));
    QStringList later;
    for (const QString &f : delivered.entryList({"*.sql"}, QDir::Files)) {
        const auto m = number.match(f);
        if (m.hasMatch() && m.captured(1).toInt() >= 6)
            later << f;
        else
            ASSERT_TRUE(QFile::copy(delivered.filePath(f), scripts + f)) << f.toStdString();
    }
    ASSERT_TRUE(later.contains(QStringLiteral("script_tab006.sql")));

    TDataDM::Options o;
    o.appDataFolder = dir.path() + "/app/";
    o.programFolder = dir.path() + "/prog/";
    QStringList reported;
    o.reportError = [&](const QString &t) { reported << t; };
    {
        TDataDM dm(o);
        ASSERT_FALSE(dm.initFailed());
        for (const char *p : {"a111aa59", "B222BB59", "А333АА59", "A333AA59", "Т444ТТ59"})
            dm.db().execute(QStringLiteral("INSERT INTO AUTO (GOSNUM) VALUES (?)"), {QString::fromUtf8(p)});
        dm.db().commit();
    }
    for (const QString &f : later)
        ASSERT_TRUE(QFile::copy(delivered.filePath(f), scripts + f));

    TDataDM dm(o);
    ASSERT_FALSE(dm.initFailed());
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
    QStringList plates;
    for (const QVariantList &r : dm.db().select(QStringLiteral("SELECT GOSNUM FROM AUTO ORDER BY ID")))
        plates << r.value(0).toString();
    // The Latin "A333AA59" would be the Cyrillic car's plate: both stay, as they were.
    EXPECT_EQ(plates, (QStringList{QStringLiteral("А111АА59"), QStringLiteral("В222ВВ59"), QStringLiteral("А333АА59"),
                                   QStringLiteral("A333AA59"), QStringLiteral("Т444ТТ59")}));
    QFile log(dm.upgradeLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("«A333AA59»"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Оба автомобиля сохранены")), 1) << text.toStdString();
    // The notes are moved, not copied again at the next start.
    EXPECT_EQ(dm.db().select(QStringLiteral("SELECT COUNT(*) FROM UPGRADE_NOTES")).value(0).value(0).toInt(), 0);
}

} // namespace
