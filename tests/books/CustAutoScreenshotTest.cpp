// Pictures of the customer and car windows, the requisites and the car card for a
// person to look at; written only when VELMORA_SCREENSHOTS names a folder.
#include "CustAutoFixture.h"

#include "books/uAutoCardFM.h"
#include "books/uAutoFM.h"
#include "books/uCustCardFM.h"
#include "books/uCustFM.h"
#include "books/uRequisitsFM.h"

#include <QDir>
#include <QPushButton>

TEST_F(CustAutoTest, CustomerAndCarScreenshots)
{
    // With the variable unset the test is skipped, so ordinary runs write no files.
    const QString out = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "VELMORA_SCREENSHOTS not set";
    // mkpath creates any missing parent folders and succeeds if the folder already exists.
    QDir().mkpath(out);
    const int c1 = addCust(QStringLiteral("ООО «Шинторг-Пермь»"), QStringLiteral("614000, г. Пермь, ул. Ленина, д. 50, офис 12"),
                           QStringLiteral("+7 (342) 200-10-20"));
    const int c2 = addCust(QStringLiteral("Иванов Иван Иванович"), QStringLiteral("г. Пермь, ул. Мира, 5–17"),
                           QStringLiteral("+7 912 345-67-89"));
    const int a1 = addCar(QStringLiteral("А123ВС159"), QStringLiteral("Лада Веста"), QStringLiteral("Белый"),
                          QStringLiteral("XTA21129012345678"), QStringLiteral("Передний"));
    const int a2 = addCar(QStringLiteral("Е777КХ59"), QStringLiteral("Киа Рио"), QStringLiteral("Серебристый металлик"),
                          QStringLiteral("Z94CB41AAER123456"), QStringLiteral("Передний"));
    own(a1, c1);
    own(a2, c1);
    // The second car gets two owners, so both customers show it.
    own(a2, c2);
    const int o = addOrder(a1, c1);
    addPayment(o, QStringLiteral("ПКО-15"));
    // The comment is written by SQL because addCar passes null for it.
    db().execute(QStringLiteral("UPDATE AUTO SET COMMENT = 'Шипованная резина в хранении' WHERE ID = ?"), {a2});

    TCustFM cust;
    cust.setWindowTitle(QStringLiteral("Справочник клиентов"));
    cust.resize(1000, 360);
    cust.show();
    // Events are run so the window has laid out and drawn its rows before grab().
    QApplication::processEvents();
    EXPECT_TRUE(cust.grab().save(out + QStringLiteral("/cust.png")));
    // The first customer becomes the current row, so actEdit below opens its card.
    ASSERT_TRUE(pick(cust.frmCust, c1));
    // The handler is set before the trigger below opens the card; it saves a picture of tab 2 and
    // leaves by the second button, the one the picker test treats as Cancel.
    onNextDialog([&](TCustomDictFM *card) {
        QApplication::processEvents();
        static_cast<TCustCardFM *>(card)->PageControl->setCurrentIndex(2);
        QApplication::processEvents();
        EXPECT_TRUE(card->grab().save(out + QStringLiteral("/cust_card.png")));
        card->AdvGlowButton2->click();
    });
    cust.frmCust->actEdit->trigger();

    TAutoFM autos;
    autos.setWindowTitle(QStringLiteral("Справочник автомобилей"));
    autos.resize(1000, 360);
    autos.show();
    QApplication::processEvents();
    EXPECT_TRUE(autos.grab().save(out + QStringLiteral("/auto.png")));
    // The car with two owners and a comment is the one whose card is pictured.
    ASSERT_TRUE(pick(autos.frmAuto, a2));
    onNextDialog([&](TCustomDictFM *card) {
        QApplication::processEvents();
        EXPECT_TRUE(card->grab().save(out + QStringLiteral("/auto_card.png")));
        card->AdvGlowButton2->click();
    });
    autos.frmAuto->actEdit->trigger();

    // UPDATE OR INSERT with MATCHING (ID) writes row 1 whether or not it exists, so the requisites
    // card has filled fields to picture.
    db().execute(QStringLiteral("UPDATE OR INSERT INTO CUST (ID, CUST_NAME, FULL_NAME, JUR_ADDR, PHONES, INNKPP, BANK, BIK, "
                                "PAY_ACC, CORR_ACC, GEN_DIR) VALUES (1, 'Шиномонтаж «Колесо»', "
                                "'Индивидуальный предприниматель Петров Пётр Петрович', 'г. Пермь, ш. Космонавтов, 100', "
                                "'+7 (342) 210-00-00', '590000000000 / 590001001', 'ПАО «Сбербанк»', '045773603', "
                                "'40802810049770012345', '30101810900000000603', 'Петров П. П.') MATCHING (ID)"));
    onNextDialog([&](TCustomDictFM *card) {
        QApplication::processEvents();
        EXPECT_TRUE(card->grab().save(out + QStringLiteral("/requisits.png")));
        card->AdvGlowButton2->click();
    });
    // The requisites card opens inside this call and is handled by the handler set just above.
    TRequisitsFM::ShowRequisits();
}
