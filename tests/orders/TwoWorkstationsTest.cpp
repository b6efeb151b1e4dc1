// Two workstations on one server database edit the same customer and the same
// order through their own cards. The save that comes second finds the row changed
// since its card read it and asks; the first workstation's change stays.
#include "tests/common/TestServer.h"
#include "tests/ui/UiTest.h"

#include "books/uCustCardFM.h"
#include "orders/uOrderCardFM.h"

#include <QAction>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One workstation: its own connection and its own lists, as a second program would have.
struct Station {
    std::unique_ptr<TDataDM> dm;
    std::unique_ptr<QWidget> host;
    TGridFrame *customers = nullptr;
    TGridFrame *orders = nullptr;
};

class ServerTargetCards : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (!TestServer::available())
            return;
        file = TestServer::newDatabase(QStringLiteral("cards"));
        for (int i = 0; i < 2; ++i) {
            TDataDM::Options o;
            o.appDataFolder = dir.path() + QStringLiteral("/ws%1/").arg(i);
            o.programFolder = o.appDataFolder + QStringLiteral("prog/");
            o.connection = TestServer::params(file);
            Station &s = stations[i];
            s.dm = std::make_unique<TDataDM>(o);
            ASSERT_FALSE(s.dm->initFailed());
            at(i);
            s.host = std::make_unique<QWidget>();
            s.host->setObjectName(QStringLiteral("TwoWorkstations"));
            s.customers = TGridFrame::make(s.host.get(), "frmCust",
                                           TFrameSetup()
                                               .list("spCustOpen", "spCust")
                                               .captions("Новый клиент", "Редактировать клиента", "Удалить?")
                                               .withCard(TFrameSetup::cardOf<TCustCardFM>(), QStringLiteral("spCustEdit")));
            s.orders = TGridFrame::make(s.host.get(), "frmOrders",
                                        TFrameSetup()
                                            .list("spOrdersOpen", "spOrders")
                                            .captions("Новый заказ", "Редактировать заказ", "Удалить заказ?")
                                            .withCard(TFrameSetup::cardOf<TOrderCardFM>(), QStringLiteral("spOrdersEdit")));
            s.host->show();
        }
    }
    void TearDown() override
    {
        at(-1);
        for (Station &s : stations) {
            s.host.reset();
            s.dm.reset();
        }
        if (!file.isEmpty())
            QFile::remove(file);
        UiTest::TearDown();
    }
    // The workstation the next steps happen on (-1: back to the fixture's own database).
    void at(int i) { DataDM = i < 0 ? &dm() : stations[i].dm.get(); }

    QVariant stored(const char *sql, const QVariant &id)
    {
        return stations[0].dm->db().select(QString::fromUtf8(sql), {id}).value(0).value(0);
    }
    static void retypeField(TCustomDictFM *card, const char *field, const QString &text)
    {
        retype(card->editorOf(QString::fromLatin1(field)), text);
    }
    // Opens the row's card from the frame's (possibly stale) list and runs step in it.
    void edit(TGridFrame *f, int id, std::function<void(TCustomDictFM *)> step)
    {
        ASSERT_TRUE(f->dataset()->locate("ID", id));
        onNextDialog(std::move(step));
        f->actEdit->trigger();
    }
    QStringList conflictTexts() const
    {
        QStringList out;
        for (const TUiMessage &m : messages)
            if (m.text.startsWith(TCustomDictFM::RowChangedText))
                out << m.text;
        return out;
    }

    QTemporaryDir dir;
    QString file;
    Station stations[2];
};

} // namespace

// The first changes the phone, the second (its list read before that) the comment.
// The second is told and shown the stored phone; it reads the row again, types its
// comment once more and saves: both changes are kept.
TEST_F(ServerTargetCards, SameCustomerSecondSaveIsAskedAndBothChangesStay)
{
    SKIP_WITHOUT_SERVER();
    at(0);
    DataDM->Query().execProc("spCustEdit", {QVariant(), "ООО «Ромашка»", QVariant(), QVariant(), "Тверь", "111", QVariant(),
                                            QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                            QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    const int id = DataDM->Query().firstOutput().toInt();
    for (int i : {1, 0}) {
        at(i);
        stations[i].customers->actRefresh->trigger();
    }

    at(0);
    edit(stations[0].customers, id, [](TCustomDictFM *card) {
        retypeField(card, "PHONES", "222");
        card->AdvGlowButton1->click();
    });
    ASSERT_EQ(stored("select PHONES from CUST where ID = ?", id).toString(), QStringLiteral("222"));

    at(1);
    answers = {QMessageBox::Reset};
    edit(stations[1].customers, id, [&](TCustomDictFM *card) {
        retypeField(card, "COMMENT", "постоянный");
        card->AdvGlowButton1->click();
        ASSERT_TRUE(card->isVisible());   // not saved, still open
        EXPECT_EQ(qobject_cast<QLineEdit *>(card->editorOf("PHONES"))->text(), QStringLiteral("222"));
        EXPECT_EQ(qobject_cast<QLineEdit *>(card->editorOf("COMMENT"))->text(), QString());
        retypeField(card, "COMMENT", "постоянный");
        card->AdvGlowButton1->click();
        EXPECT_FALSE(card->isVisible());
    });
    const QStringList asked = conflictTexts();
    ASSERT_EQ(asked.size(), 1) << texts().join('\n').toStdString();
    EXPECT_TRUE(asked[0].contains(QStringLiteral("222"))) << asked[0].toStdString();
    EXPECT_EQ(stored("select PHONES from CUST where ID = ?", id).toString(), QStringLiteral("222"));
    EXPECT_EQ(stored("select COMMENT from CUST where ID = ?", id).toString(), QStringLiteral("постоянный"));
}

// The same order: the second save is asked; given up, the first's comment stays;
// overwritten on purpose, the second's values are stored.
TEST_F(ServerTargetCards, SameOrderSecondSaveIsAskedAndOverwritesOnlyOnPurpose)
{
    SKIP_WITHOUT_SERVER();
    const struct {
        QMessageBox::StandardButton answer;
        const char *comment;
    } cases[] = {{QMessageBox::Cancel, "первый"}, {QMessageBox::Save, "второй"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comment);
        messages.clear();
        at(0);
        DataDM->Query().execProc("spOrdersEmpty");
        const int id = DataDM->Query().firstOutput().toInt();
        const QVariantList row = DataDM->db().select("select ORDER_NUM, SYS_CREATE_DATE from ORDERS where ID = ?", {id}).value(0);
        DataDM->Query().execProc("spOrdersEdit", {id, row.value(0), row.value(1), 2, 1, QDateTime::currentDateTime(), QVariant(),
                                                  QVariant(), QVariant(), "А001АА59", "Лада", "белый", QString(), QString(),
                                                  QVariant(), QVariant(), "Клиент", "Тверь", "111", QString(), 0});
        for (int i : {1, 0}) {
            at(i);
            stations[i].orders->actRefresh->trigger();
        }

        at(0);
        edit(stations[0].orders, id, [](TCustomDictFM *card) {
            retypeField(card, "COMMENT", "первый");
            card->AdvGlowButton1->click();
        });
        ASSERT_EQ(stored("select COMMENT from ORDERS where ID = ?", id).toString(), QStringLiteral("первый"));

        at(1);
        answers = {c.answer};
        edit(stations[1].orders, id, [](TCustomDictFM *card) {
            retypeField(card, "COMMENT", "второй");
            card->AdvGlowButton1->click();
        });
        const QStringList asked = conflictTexts();
        ASSERT_EQ(asked.size(), 1) << texts().join('\n').toStdString();
        EXPECT_TRUE(asked[0].contains(QStringLiteral("первый"))) << asked[0].toStdString();
        EXPECT_EQ(stored("select COMMENT from ORDERS where ID = ?", id).toString(), QString::fromUtf8(c.comment));
    }
}
