#include "UiTest.h"
#include "ui/uBaseForm.h"
#include "ui/uCaptionFile.h"
#include "ui/uDictForm.h"
#include "ui/uShippedCaptions.h"

#include "db/uDataDM.h"

#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Captions as a user types them into the file: each must come back exactly.
const QStringList kCaptions = {
    QStringLiteral("Название, роль"),
    QStringLiteral("Роль; основная"),
    QStringLiteral("Роль \"A\""),
    QStringLiteral("C:\\x"),
    QStringLiteral("\"в кавычках\""),
    QStringLiteral("  с отступами "),
    QStringLiteral("a=b, c"),
    QStringLiteral("@Variant(x)"),
    QStringLiteral("# не комментарий"),
    QStringLiteral("[не раздел]"),
    QStringLiteral("Цена & скидка"),
    QStringLiteral("<b>не разметка</b>"),
    QString(),
};

QString readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeAll(const QString &file, const QString &text)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// A list window with the roles, its cards generated ones.
struct RolesWindow {
    RolesWindow()
    {
        form.setObjectName(QStringLiteral("ProbeFM"));
        frame = new TGridFrame(form.pnlMain);
        frame->setObjectName(QStringLiteral("frmProbe"));
        form.pnlMain->layout()->addWidget(frame);
        frame->setDataset(DataDM->dataset(QStringLiteral("spRolesOpen")));
        frame->ProcName = QStringLiteral("spRoles");
        frame->CreateDictFM = [this] { frame->DictFM = new TDictFM(frame->GridView, QStringLiteral("spRolesEdit")); };
    }
    TfmBase form;
    TGridFrame *frame;
};

} // namespace

TEST(CaptionFile, EveryCaptionRoundTrips)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.ini"));
    {
        TCaptionFile ini(path);
        for (int i = 0; i < kCaptions.size(); ++i)
            ini.setValue(QStringLiteral("CustFM.frmCust"), QStringLiteral("COL%1").arg(i), kCaptions[i]);
        ASSERT_TRUE(ini.save());
    }
    const TCaptionFile again(path);
    for (int i = 0; i < kCaptions.size(); ++i)
        EXPECT_EQ(again.value(QStringLiteral("CustFM.frmCust"), QStringLiteral("COL%1").arg(i), QStringLiteral("?")),
                  kCaptions[i])
            << kCaptions[i].toStdString();
    // Plain text a person can read: the ordinary captions stand as typed.
    const QString text = readAll(path);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[CustFM.frmCust]\nCOL0=Название, роль\nCOL1=Роль; основная\n"
                                               "COL2=Роль \"A\"\nCOL3=C:\\x\n")))
        << text.toStdString();
}

TEST(CaptionFile, ReadsWhatPeopleAndOlderVersionsWrote)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.ini"));
    // A byte-order mark, Windows line ends, blanks around "=", a comment, a quoted
    // value as the older writer left one, and a section this program knows nothing of.
    writeAll(path, QStringLiteral("\uFEFF; мои подписи\r\n[UsersFM.frmUser]\r\nUSER_NAME = Имя\r\n"
                                  "ROLE=\"Название, роль\"\r\n\r\n[Other]\r\nKEY=value\r\n"));
    TCaptionFile ini(path);
    EXPECT_EQ(ini.value(QStringLiteral("UsersFM.frmUser"), QStringLiteral("USER_NAME")), QStringLiteral("Имя"));
    EXPECT_EQ(ini.value(QStringLiteral("UsersFM.frmUser"), QStringLiteral("ROLE")), QStringLiteral("Название, роль"));
    EXPECT_EQ(ini.value(QStringLiteral("UsersFM.frmUser"), QStringLiteral("KEY"), QStringLiteral("нет")),
              QStringLiteral("нет"));
    EXPECT_EQ(ini.value(QStringLiteral("Other"), QStringLiteral("KEY")), QStringLiteral("value"));

    // Setting what is already there changes nothing; a new key joins its section.
    ini.setValue(QStringLiteral("UsersFM.frmUser"), QStringLiteral("USER_NAME"), QStringLiteral("Имя"));
    ini.setValue(QStringLiteral("UsersFM.frmUser"), QStringLiteral("COMMENT"), QStringLiteral("Примечание"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readAll(path), QStringLiteral("; мои подписи\n[UsersFM.frmUser]\nUSER_NAME = Имя\n"
                                            "ROLE=\"Название, роль\"\nCOMMENT=Примечание\n\n[Other]\nKEY=value\n"));
}

// The fault as a user meets it: captions typed into the file with commas, semicolons,
// quotes or backslashes are shown whole, and the file keeps them.
TEST_F(UiTest, GridShowsTypedCaptionsWholeAndKeepsThem)
{
    RolesWindow w;
    TGridFrame *frame = w.frame;
    const QString typed = QStringLiteral("[ProbeFM.frmProbe]\nID=C:\\x\nROLE_NAME=Название, роль\n"
                                         "COMMENT=Роль \"A\"; основная\n");
    writeAll(TGridFrame::captionFile(), typed);
    frame->Refresh();
    EXPECT_EQ(frame->columnCaption(QStringLiteral("ID")), QStringLiteral("C:\\x"));
    EXPECT_EQ(frame->columnCaption(QStringLiteral("ROLE_NAME")), QStringLiteral("Название, роль"));
    EXPECT_EQ(frame->columnCaption(QStringLiteral("COMMENT")), QStringLiteral("Роль \"A\"; основная"));
    EXPECT_EQ(readAll(TGridFrame::captionFile()), typed);
    frame->Refresh();
    EXPECT_EQ(frame->columnCaption(QStringLiteral("ROLE_NAME")), QStringLiteral("Название, роль"));
    EXPECT_EQ(readAll(TGridFrame::captionFile()), typed);
}

TEST_F(UiTest, CardLabelsShowTypedCaptionsWholeAndKeepThem)
{
    RolesWindow w;
    TGridFrame *frame = w.frame;
    TListDataset *ds = frame->dataset();
    frame->Refresh();
    const QString grid = readAll(TGridFrame::captionFile());
    const QString labels = QStringLiteral("[DictFM]\nID_LBL=C:\\x\nROLE_NAME_LBL=Название, роль\n"
                                          "COMMENT_LBL=Цена & \"скидка\"; прочее\n");
    writeAll(TGridFrame::captionFile(), grid + QLatin1Char('\n') + labels);
    ASSERT_TRUE(ds->locate(QStringLiteral("ID"), 2));
    QStringList shown, named;
    onNextDialog([&](TCustomDictFM *card) {
        for (const char *n : {"ID", "ROLE_NAME", "COMMENT"}) {
            auto *l = card->findChild<QLabel *>(QString::fromLatin1(n) + QStringLiteral("_LBL"));
            shown << TCustomDictFM::labelCaption(l);
            named << card->editorOf(QString::fromLatin1(n))->accessibleName();
        }
        card->AdvGlowButton2->click();
    });
    frame->actEdit->trigger();
    const QStringList expected = {QStringLiteral("C:\\x"), QStringLiteral("Название, роль"),
                                  QStringLiteral("Цена & \"скидка\"; прочее")};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(named, expected);
    EXPECT_EQ(readAll(TGridFrame::captionFile()), grid + QLatin1Char('\n') + labels);
}

// The captions the program ships meet the user's file at start-up: what the file
// lacks is added, the user's own captions stay, and the bare column names older
// versions wrote unasked give way to the shipped captions.
TEST(CaptionFile, ShippedCaptionsMergeIntoTheUsersFile)
{
    using namespace ShippedCaptions;
    const TCaptionFile &shipped = file();
    ASSERT_TRUE(shipped.contains(kAllLists, QStringLiteral("CUST_NAME")));
    const QString shippedCust = shipped.value(kAllLists, QStringLiteral("CUST_NAME"));
    const QString shippedPhones = shipped.value(kAllLists, QStringLiteral("PHONES"));
    struct Case {
        const char *name;
        const char *before;   // null: no file
        const char *section, *key;
        QString shown;        // caption the list shows afterwards
        QString inAllLists;   // the file's "[*]" entry for the key afterwards
    };
    const Case cases[] = {
        {"no file", nullptr, "CustFM.frmCust", "CUST_NAME", shippedCust, shippedCust},
        {"user renamed one column", "[CustFM.frmCust]\nCUST_NAME=Заказчик\n", "CustFM.frmCust", "CUST_NAME",
         QStringLiteral("Заказчик"), shippedCust},
        {"the rename is that list's alone", "[CustFM.frmCust]\nCUST_NAME=Заказчик\n", "AutoCardFM.frmAutoOwner",
         "CUST_NAME", shippedCust, shippedCust},
        {"old file missing new keys", "[*]\nCUST_NAME=Покупатель\n", "AutoFM.frmAuto", "PHONES", shippedPhones,
         shippedPhones},
        {"a caption the defaults would change", "[*]\nPHONES=Тел.\n", "CustFM.frmCust", "PHONES",
         QStringLiteral("Тел."), QStringLiteral("Тел.")},
        {"bare names older versions wrote", "[CustFM.frmCust]\nCUST_NAME=CUST_NAME\n[*]\nPHONES=PHONES\n",
         "CustFM.frmCust", "PHONES", shippedPhones, shippedPhones},
        {"a bare card label", "[DictFM]\nCUST_NAME_LBL=CUST_NAME\n", "DictFM", "CUST_NAME_LBL", shippedCust,
         shippedCust},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("velmora.ini"));
        if (c.before)
            writeAll(path, QString::fromUtf8(c.before));
        ASSERT_TRUE(merge(path));
        const TCaptionFile user(path);
        const QString section = QString::fromLatin1(c.section), key = QString::fromLatin1(c.key);
        EXPECT_EQ(resolve(user, section, key, key), c.shown);
        QString column = key;
        column.remove(QStringLiteral("_LBL"));
        EXPECT_EQ(user.value(kAllLists, column), c.inAllLists);
        // Every shipped caption is in the file, and no entry is a bare column name.
        for (const QString &k : shipped.keys(kAllLists))
            EXPECT_TRUE(user.contains(kAllLists, k)) << k.toStdString();
        for (const QString &s : user.sections())
            for (const QString &k : user.keys(s))
                EXPECT_FALSE(isBare(k, user.value(s, k))) << s.toStdString() << " " << k.toStdString();
        // A second start changes nothing.
        const QString once = readAll(path);
        ASSERT_TRUE(merge(path));
        EXPECT_EQ(readAll(path), once);
    }
}
