/*
 * Tests the order card on a bare grid frame named like the orders journal: a whole order built
 * through the card's pickers, refused saves, bad quantities, line edits, a service refused by the
 * database, cancelled pickers, the locks on a paid order, and the tab order. SetUp seeds two
 * services, each with its own single employee. The tests make orders through stored procedures or
 * direct updates, then open the card with editOrder. Each dialog the card opens is answered by an
 * onNextModal handler, registered before the action that opens it. Outcomes are read back from the
 * database and from the messages the base fixture collects.
 */
#include "MoneyTest.h"

#include "books/uAutoDialogFM.h"
#include "books/uCustDialogFM.h"
#include "books/uEmplDialogFM.h"
#include "orders/uOrderCardFM.h"
#include "orders/uPaymentDialogFM.h"
#include "orders/uServiceDialogFM.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

class OrderCardTest : public MoneyTest {
protected:
    // The frame lists spOrdersOpen and opens a TOrderCardFM through withCard. Its captions are the
    // card titles that the first test checks.
    void SetUp() override
    {
        MoneyTest::SetUp();
        host = std::make_unique<QWidget>();
        host->setObjectName("OrdersFM");
        orders = TGridFrame::make(host.get(), "frmOrders",
                                  TFrameSetup()
                                      .list("spOrdersOpen", "spOrders")
                                      .captions("Новый заказ", "Редактировать заказ", "Удалить заказ?")
                                      .withCard([](TGridView *v, const QString &proc) { return new TOrderCardFM(v, proc); }));
        host->show();
        wheel = addService("Шиномонтаж", 1000, 20);   // 1 200,00 with VAT
        balance = addService("Балансировка", 500, 0);  // 500,00
        ivanov = addEmployee("Иванов");
        petrov = addEmployee("Петров");
        // Each service is linked to exactly one employee, which chooseEmployee relies on when it
        // expects a one-row picker.
        call("spServEmplAdd", {wheel, ivanov});
        call("spServEmplAdd", {balance, petrov});
    }
    // The frame is a child of host and is destroyed with it, so the raw pointer is cleared first
    // to leave nothing dangling.
    void TearDown() override
    {
        orders = nullptr;
        host.reset();
        MoneyTest::TearDown();
    }

    // An order as the journal makes it: empty, then its date, type and stage.
    int journalOrder()
    {
        // The header is set by a direct update rather than spOrdersEdit, so the tests start from
        // an order without a customer.
        const int id = call("spOrdersEmpty").toInt();
        db().execute("UPDATE ORDERS SET PERF_DATE = CURRENT_TIMESTAMP, ID_STAT = 1, MODE = 2 WHERE ID = ?", {id});
        return id;
    }
    int addCar(const QString &plate)
    {
        // Each call adds a fresh model and colour and links the car to them through lastId, so two
        // calls make two models.
        db().execute("INSERT INTO MODAUTO (MOD_NAME) VALUES ('Лада')");
        db().execute("INSERT INTO COLAUTO (COL_NAME) VALUES ('Белый')");
        db().execute("INSERT INTO AUTO (GOSNUM, ID_MODEL, ID_COLOR, VIN, DRIVE) VALUES (?, ?, ?, 'XTA210', 'передний')",
                     {plate, lastId("MODAUTO"), lastId("COLAUTO")});
        return lastId("AUTO");
    }
    int addCustomer(const QString &name)
    {
        db().execute("INSERT INTO CUST (CUST_NAME, FACT_ADDR, PHONES) VALUES (?, 'Тверь', '111')", {name});
        return lastId("CUST");
    }
    // Opens the card of an order through the journal-like frame and runs step inside it.
    void editOrder(int id, std::function<void(TOrderCardFM *)> step)
    {
        // Refresh first so that orders made after SetUp are in the dataset; locate then makes the
        // order current, and that is the one actEdit opens.
        orders->actRefresh->trigger();
        ASSERT_TRUE(orders->dataset()->locate("ID", id));
        // Registered before the trigger because the card runs modally. An ASSERT inside step
        // leaves only the lambda, not the test.
        onNextDialog([step](TCustomDictFM *c) {
            auto *card = qobject_cast<TOrderCardFM *>(c);
            ASSERT_NE(card, nullptr);
            step(card);
        });
        orders->actEdit->trigger();
    }
    // Yields an empty list when no line has this ID, because value(0) on an empty result gives a
    // default value.
    QVariantList line(int id) { return db().select("SELECT ID_ORD, ID_SERV, CNT, ID_EMPL FROM ORDSERV WHERE ID = ?", {id}).value(0); }

    std::unique_ptr<QWidget> host;
    TGridFrame *orders = nullptr;
    int wheel = 0, balance = 0, ivanov = 0, petrov = 0;
};

} // namespace

TEST_F(OrderCardTest, AnOrderIsWrittenWithCarNewCustomerServicesEmployeesQuantitiesAndPayment)
{
    const int car = addCar("А123ВС69");
    const int order = journalOrder();
    editOrder(order, [&](TOrderCardFM *card) {
        EXPECT_EQ(card->windowTitle(), "Редактировать заказ");
        EXPECT_TRUE(card->editorOf("DLG_GOSNUM")->isEnabled());
        // The car from its picker.
        onNextModal([](QDialog *d) { pickRow(d, qobject_cast<TAutoDialogFM *>(d)->frmAuto, "GOSNUM", "А123ВС69"); });
        // The car picker's handler locates the plate and accepts, and the card then fills the
        // car's own fields from that record.
        buttonEdit(card, "DLG_GOSNUM")->button()->click();
        EXPECT_EQ(buttonEdit(card, "DLG_GOSNUM")->text(), "А123ВС69");
        EXPECT_EQ(qobject_cast<QLineEdit *>(card->editorOf("MOD_NAME"))->text(), "Лада");
        // A customer no book knows yet, typed.
        buttonEdit(card, "DLG_CUST_NAME")->lineEdit()->setFocus();
        // The customer is typed rather than picked; the count further down shows that saving
        // creates this customer exactly once.
        typeText(buttonEdit(card, "DLG_CUST_NAME")->lineEdit(), "Сидоров");
        typeText(qobject_cast<QLineEdit *>(card->editorOf("PHONES")), "222-33-44");

        pickServices(card, {"Шиномонтаж", "Балансировка"});
        ASSERT_EQ(card->frmServices->dataset()->rowCount(), 2);
        // 1 200,00 for the service with VAT plus 500,00.
        EXPECT_EQ(footer(card->frmServices, "SUMM"), "1 700,00 р.");

        chooseEmployee(card, wheel, "Иванов");
        // The quantity typed into its own little dialog.
        onNextModal([](QDialog *d) {
            auto *in = qobject_cast<QInputDialog *>(d);
            ASSERT_NE(in, nullptr);
            in->setTextValue("2");
            in->accept();
        });
        // The input dialog changes the current line, which chooseEmployee has just left on the
        // wheel service.
        card->actCount->trigger();
        chooseEmployee(card, balance, "Петров");
        // Now the current line is the balancing one, because the second chooseEmployee located it.
        EXPECT_TRUE(card->setQuantity("3"));
        // 2 × 1 200 + 3 × 500
        EXPECT_EQ(footer(card->frmServices, "SUMM"), "3 900,00 р.");

        onNextModal([](QDialog *d) {
            auto *dlg = qobject_cast<TPaymentDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            typeText(dlg->cePAYMENT, "1000");
            dlg->AdvGlowButton1->click();
        });
        card->frmPayment->actAdd->trigger();
        EXPECT_EQ(card->frmPayment->dataset()->rowCount(), 1);
        EXPECT_EQ(footer(card->frmPayment, "PAYMENT"), "1 000,00 р.");
        picture(card, "OrderCardFM");
        card->AdvGlowButton1->click();
        EXPECT_FALSE(card->isVisible());
    });
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();

    const auto stored = db().select("SELECT O.ID_AUTO, C.CUST_NAME, C.PHONES FROM ORDERS O JOIN CUST C ON C.ID = O.ID_CUST "
                                    "WHERE O.ID = ?", {order});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toInt(), car);
    EXPECT_EQ(stored[0][1].toString(), "Сидоров");
    EXPECT_EQ(stored[0][2].toString(), "222-33-44");
    EXPECT_EQ(count("CUST WHERE CUST_NAME = 'Сидоров'"), 1);
    const auto lines = db().select("SELECT ID_SERV, CNT, ID_EMPL FROM ORDSERV WHERE ID_ORD = ? ORDER BY ID_SERV", {order});
    ASSERT_EQ(lines.size(), 2);
    // Rows come ORDER BY ID_SERV; wheel was added before balance, so it has the lower ID.
    EXPECT_EQ(lines[0], (QVariantList{wheel, 2, ivanov}));
    EXPECT_EQ(lines[1], (QVariantList{balance, 3, petrov}));
    EXPECT_EQ(count(QString("ORDPAY WHERE ID_ORD = %1").arg(order)), 1);
}

TEST_F(OrderCardTest, EachMissingRequiredValueIsNamedAndNothingIsStored)
{
    const int cust = addCustomer("Козлов");
    struct Case {
        const char *column;    // emptied in the stored order
        const char *message;
    };
    const Case cases[] = {
        {"ORDER_NUM", "Не указан номер заказа!"},
        {"SYS_CREATE_DATE", "Не указана дата создания заказа!"},
        {"PERF_DATE", "Не указана дата заказа!"},
        {"ID_STAT", "Не указан тип заказа!"},
        {"MODE", "Не указан статус заказа!"},
        {"ID_CUST", "Не указан клиент заказа!"},
    };
    // Each case starts from a fresh order that has a customer and a comment, then empties just one
    // required column.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        messages.clear();
        const int order = journalOrder();
        db().execute("UPDATE ORDERS SET ID_CUST = ?, COMMENT = 'было' WHERE ID = ?", {cust, order});
        db().execute(QString("UPDATE ORDERS SET %1 = NULL WHERE ID = ?").arg(c.column), {order});
        // The whole row is kept so that the retyped comment can be shown not to have been written
        // when the save is refused.
        const auto before = db().select("SELECT * FROM ORDERS WHERE ID = ?", {order});
        editOrder(order, [&](TOrderCardFM *card) {
            retype(card->editorOf("COMMENT"), "стало");
            card->AdvGlowButton1->click();
            EXPECT_TRUE(card->isVisible());
        });
        // One message per refused save: the card's error caption with a text naming the missing
        // value.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, TOrderCardFM::SaveErrorCaption);
        EXPECT_EQ(messages[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(db().select("SELECT * FROM ORDERS WHERE ID = ?", {order}), before);
    }
}

TEST_F(OrderCardTest, AQuantityThatIsNotAWholeNumberAboveZeroIsRefused)
{
    // Quantity 2 of the service at 1 200,00 with VAT gives the 2 400,00 footer that must survive
    // each refusal.
    const int order = newOrder({{wheel, 2}});
    const int lineId = lastId("ORDSERV");
    // Zero, a negative, a word and an empty string.
    for (const char *typed : {"0", "-1", "два", ""}) {
        SCOPED_TRACE(typed);
        messages.clear();
        editOrder(order, [&](TOrderCardFM *card) {
            EXPECT_FALSE(card->setQuantity(QString::fromUtf8(typed)));
            EXPECT_EQ(footer(card->frmServices, "SUMM"), "2 400,00 р.");
        });
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, TOrderCardFM::QuantityText.arg(QString::fromUtf8(typed)));
        // The stored line keeps its order, service and quantity 2, with no employee.
        EXPECT_EQ(line(lineId), (QVariantList{order, wheel, 2, QVariant()}));
    }
}

TEST_F(OrderCardTest, EditingALineKeepsItInItsOrderAndLeavesOtherLinesAlone)
{
    // A line in another order for the same service, with its own quantity and employee, must come
    // through the edit untouched.
    const int other = newOrder({{wheel, 5, ivanov}});
    const int otherLine = lastId("ORDSERV");
    const int order = newOrder({{wheel}, {balance}});
    editOrder(order, [&](TOrderCardFM *card) {
        ASSERT_TRUE(card->frmServices->dataset()->locate("SYS_ID_SERV", balance));
        EXPECT_TRUE(card->setQuantity("4"));
        chooseEmployee(card, balance, "Петров");
        card->AdvGlowButton2->click();
    });
    const auto lines = db().select("SELECT ID_ORD, ID_SERV, CNT, ID_EMPL FROM ORDSERV WHERE ID_ORD = ? ORDER BY ID_SERV", {order});
    ASSERT_EQ(lines.size(), 2);
    // The wheel line keeps the defaults newOrder gave it: quantity 1 and no employee.
    EXPECT_EQ(lines[0], (QVariantList{order, wheel, 1, QVariant()}));
    // Stored at once: a cancelled card keeps it.
    EXPECT_EQ(lines[1], (QVariantList{order, balance, 4, petrov}));
    EXPECT_EQ(line(otherLine), (QVariantList{other, wheel, 5, ivanov}));
}

TEST_F(OrderCardTest, ServicesAreAddedOnceEachAndOneRefusedDoesNotKeepTheOthersOut)
{
    const int order = newOrder({{wheel, 3}});
    // The shop's database refuses one service (a rule of its own, here a trigger).
    const int banned = addService("Снята с продажи", 100, 0);
    db().execute("CREATE EXCEPTION E_TEST_SERV 'Услуга снята с продажи'");
    // The trigger raises only for the banned service's ID, so inserts of other services still
    // succeed.
    db().execute(QString("CREATE TRIGGER T_TEST_SERV FOR ORDSERV BEFORE INSERT AS BEGIN "
                         "IF (NEW.ID_SERV = %1) THEN EXCEPTION E_TEST_SERV; END").arg(banned));
    editOrder(order, [&](TOrderCardFM *card) {
        onNextModal([&](QDialog *d) {
            auto *dlg = qobject_cast<TServiceDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            TListDataset *ds = dlg->frmService->dataset();
            // The order's service comes in ticked.
            ASSERT_TRUE(ds->locate("ID", wheel));
            EXPECT_TRUE(dlg->isChecked(ds->currentRow()));
            // The line the order already has stays even though its tick is cleared; the final
            // query still finds quantity 3.
            dlg->setChecked(ds->currentRow(), false);   // clearing it removes nothing
            for (int id : {banned, balance}) {
                ASSERT_TRUE(ds->locate("ID", id));
                dlg->toggleCurrent();
            }
            dlg->AdvGlowButton1->click();
        });
        card->frmServices->actAdd->trigger();
        // The wheel line kept plus balance added; the banned service is refused.
        EXPECT_EQ(card->frmServices->dataset()->rowCount(), 2);
    });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith(TOrderCardFM::NotAddedText.arg(QString())));
    // The one message names the refused service and carries the exception's own text.
    EXPECT_TRUE(messages[0].text.contains("«Снята с продажи»")) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains("Услуга снята с продажи")) << messages[0].text.toStdString();
    const auto lines = db().select("SELECT ID_SERV, CNT FROM ORDSERV WHERE ID_ORD = ? ORDER BY ID_SERV", {order});
    // Balance arrives with quantity 1, and wheel keeps 3.
    EXPECT_EQ(lines, (QList<QVariantList>{{wheel, 3}, {balance, 1}}));
}

TEST_F(OrderCardTest, CancelledPickersChangeNothingAndAPaidOrderKeepsItsCarAndCustomer)
{
    addCar("В777ОР69");
    const int cust = addCustomer("Козлов");
    const int order = journalOrder();
    editOrder(order, [&](TOrderCardFM *card) {
        // Cancelling either picker leaves its editor empty.
        for (const char *field : {"DLG_GOSNUM", "DLG_CUST_NAME"}) {
            onNextModal([](QDialog *d) { qobject_cast<TfmDialog *>(d)->AdvGlowButton2->click(); });
            buttonEdit(card, field)->button()->click();
            EXPECT_TRUE(buttonEdit(card, field)->text().isEmpty());
        }
        onNextModal([](QDialog *d) { qobject_cast<TfmDialog *>(d)->AdvGlowButton2->click(); });
        card->frmServices->actAdd->trigger();
        EXPECT_EQ(card->frmServices->dataset()->rowCount(), 0);
        // The customer from the picker.
        onNextModal([](QDialog *d) { pickRow(d, qobject_cast<TCustDialogFM *>(d)->frmCust, "CUST_NAME", "Козлов"); });
        buttonEdit(card, "DLG_CUST_NAME")->button()->click();
        // Picking a customer also fills the address from that customer's record.
        EXPECT_EQ(qobject_cast<QLineEdit *>(card->editorOf("FACT_ADDR"))->text(), "Тверь");
        card->AdvGlowButton1->click();
    });
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT ID_CUST FROM ORDERS WHERE ID = ?", {order}).toInt(), cust);
    // No car was ever picked, so ID_AUTO stays NULL.
    EXPECT_EQ(scalar("SELECT ID_AUTO FROM ORDERS WHERE ID = ?", {order}), QVariant());
    EXPECT_EQ(count(QString("ORDSERV WHERE ID_ORD = %1").arg(order)), 0);

    // Once the order has a payment, the card disables car, customer and phones, while the comment
    // stays editable.
    pay(order, 100, "Платеж 1");
    editOrder(order, [&](TOrderCardFM *card) {
        for (const char *field : {"DLG_GOSNUM", "DLG_CUST_NAME", "PHONES"})
            EXPECT_FALSE(card->editorOf(field)->isEnabled()) << field;
        EXPECT_TRUE(card->editorOf("COMMENT")->isEnabled());
    });
}

TEST_F(OrderCardTest, TabGoesThroughTheHeaderInItsRowsThenTheLists)
{
    const int order = journalOrder();
    editOrder(order, [&](TOrderCardFM *card) {
        // Where each stop first comes in the focus chain from the number onwards.
        QList<QWidget *> chain;
        // The focus chain is circular, so the walk is capped at 400 widgets to stop it going round
        // for ever.
        for (QWidget *w = card->editorOf("ORDER_NUM"); w && chain.size() < 400; w = w->nextInFocusChain())
            chain << w;
        // Gives the first position of the widget or of any of its children, or -1 when neither is
        // in the chain.
        auto at = [&](QWidget *target) {
            for (int i = 0; i < chain.size(); ++i)
                if (chain[i] == target || target->isAncestorOf(chain[i]))
                    return i;
            return -1;
        };
        const QList<QWidget *> stops = {card->editorOf("PERF_DATE"), card->editorOf("COMMENT"), card->editorOf("DLG_GOSNUM"),
                                        card->editorOf("DLG_CUST_NAME"), card->frmServices->GridView,
                                        card->frmPayment->GridView, card->AdvGlowButton1};
        // Each stop must come strictly after the one before it.
        for (int i = 1; i < stops.size(); ++i)
            EXPECT_LT(at(stops[i - 1]), at(stops[i])) << i;
        // Each editor is named by its box's caption.
        auto *box = card->findChild<QGroupBox *>("DLG_CUST_NAME");
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->title().isEmpty());
        EXPECT_EQ(card->editorOf("DLG_CUST_NAME")->accessibleName(), box->title());
    });
}
