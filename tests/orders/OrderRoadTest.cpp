// One order from the journal's Add to the salary paid for it, walked through the
// windows as the shop's cashier walks it, with the sums worked out by hand; and the
// two ways out midway that must leave nothing behind.

#include "MoneyTest.h"

#include "orders/uOrderFM.h"
#include "orders/uPaymentDialogFM.h"
#include "orders/uSalaryCardFM.h"
#include "orders/uSalaryFM.h"
#include "ui/uDatasetModel.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
class OrderRoadTest : public MoneyTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first because call, rowArray, scalar and the other helpers
        // used below come from it.
        MoneyTest::SetUp();
        // The books as their cards store them.
        ivanov = employee("Иванов");
        // ivanov and petrov keep the keys returned by employee(); they bind the services below and
        // are the keys emplDebt reads after each step.
        petrov = employee("Петров");
        // Worked through service(): 1 000 at 20 % VAT is stored with a price with VAT of 1 000 ×
        // 1.2 = 1 200, and 500 at 0 % stays 500, the two figures the card's SUMM footer adds up.
        wheel = service("Шиномонтаж", 1000, 20, "% зарплаты", 10);   // 1 200,00 with VAT; 10 % of 1 000 per unit
        balance = service("Балансировка", 500, 0, "Фикс. сумма", 300);  // 500,00; 300 per line
        // Binds Шиномонтаж to Иванов and Балансировка to Петров; these are the pairs
        // chooseEmployee picks in the card and the pairs whose earnings the road test checks.
        call("spServEmplAdd", {wheel, ivanov});
        call("spServEmplAdd", {balance, petrov});
        // The journal is made, sized and shown before any test touches it; processEvents lets the
        // show go through, and settle waits out the filter timer so the first query has run before
        // any action is triggered.
        journal = std::make_unique<TOrdersFM>();
        journal->resize(1200, 500);
        journal->show();
        QApplication::processEvents();
        settle(journal->tmrFilter);
    }
    void TearDown() override
    {
        // The journal is destroyed before the base tear-down runs, so the window goes away before
        // the base fixture undoes what it set up.
        journal.reset();
        MoneyTest::TearDown();
    }
    // The service is first created empty by spServEmpty and then filled by spServEdit, with the
    // price with VAT worked out here as price × (1 + nds / 100).
    int service(const QString &name, double price, double nds, const QString &payout, double payvalue)
    {
        const int id = call("spServEmpty").toInt();
        call("spServEdit", {id, QVariant(), name, price, nds, price * (1 + nds / 100), payout, payvalue, 30, QVariant()});
        return id;
    }
    int employee(const QString &name)
    {
        const int id = call("spEmplsEmpty").toInt();
        // The new row is read back from spEmplsOpen and only EMPL_NAME is changed, so spEmplsEdit
        // gets every other column as the list stores it.
        call("spEmplsEdit", rowArray("SELECT * FROM spEmplsOpen", {}, id, {{"EMPL_NAME", name}}));
        return id;
    }
    // DEBT as the employee list shows it; the road test reads 0 for both before the work is
    // closed, then 200 and 300, then 0 for Иванов once his salary is paid.
    double emplDebt(int id) { return scalar("SELECT DEBT FROM spEmplsOpen WHERE ID = ?", {id}).toDouble(); }
    QVariantList money()
    {
        // Row counts of the four tables an order and its payments touch; the cancel tests compare
        // this list before and after, and index 2 is the PAY count.
        return {count("ORDERS"), count("ORDSERV"), count("PAY"), count("ORDPAY")};
    }
    // A payment typed into the dialog an action opens, accepted or not; the debt it
    // offered comes back.
    QString pay(QAction *action, const QString &sum, bool accept)
    {
        QString debt;
        // The handler is registered before the trigger because the dialog is modal: trigger()
        // returns only after the handler has read the offered debt, typed the sum and pressed OK
        // (AdvGlowButton1) or Отмена (AdvGlowButton2).
        onNextModal([&debt, sum, accept](QDialog *d) {
            auto *dlg = qobject_cast<TPaymentDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            debt = dlg->ceDEBT->text();
            typeText(dlg->cePAYMENT, sum);
            (accept ? dlg->AdvGlowButton1 : dlg->AdvGlowButton2)->click();
        });
        action->trigger();
        return debt;
    }
    void addFromJournal(std::function<void(TOrderCardFM *)> step)
    {
        // Same pattern for the order card the journal's Add opens: the step runs while the card is
        // on screen, so everything it checks happens before actAdd->trigger() returns.
        onNextDialog([step](TCustomDictFM *c) {
            auto *card = qobject_cast<TOrderCardFM *>(c);
            ASSERT_NE(card, nullptr);
            step(card);
        });
        journal->frmOrders->actAdd->trigger();
    }

    // Keys of the services and employees SetUp creates; they stay 0 until SetUp has run.
    int wheel = 0, balance = 0, ivanov = 0, petrov = 0;
    std::unique_ptr<TOrdersFM> journal;
};
} // namespace

TEST_F(OrderRoadTest, AnOrderFromTheJournalToTheSalaryPaidForIt)
{
    int id = 0;
    addFromJournal([&](TOrderCardFM *card) {
        // NewID is read while the card is open; it is the key of the order being made, checked
        // once the card is gone.
        id = journal->frmOrders->NewID;
        EXPECT_EQ(card->windowTitle(), "Новый заказ");
        // The status editor is looked up by its list column name and set by its text rather than
        // by an index.
        auto *stat = qobject_cast<QComboBox *>(card->editorOf("ID_STAT_LKP_STATUS_F_STAT_NAME"));
        ASSERT_NE(stat, nullptr);
        stat->setCurrentIndex(stat->findText("Заявлен"));
        typeInto(card, "DLG_GOSNUM", "О555ОО69");
        typeInto(card, "MOD_NAME", "Киа Рио");
        typeInto(card, "COL_NAME", "Серый");
        typeInto(card, "DLG_CUST_NAME", "Сидоров С. С.");
        typeInto(card, "PHONES", "222-33-44");

        pickServices(card, {"Шиномонтаж", "Балансировка"});
        ASSERT_EQ(card->frmServices->dataset()->rowCount(), 2);
        EXPECT_EQ(footer(card->frmServices, "SUMM"), "1 700,00 р.");   // 1 200 + 500
        chooseEmployee(card, wheel, "Иванов");
        // setQuantity reports success; quantities 2 and 3 give the 3 900 checked just below.
        EXPECT_TRUE(card->setQuantity("2"));
        chooseEmployee(card, balance, "Петров");
        EXPECT_TRUE(card->setQuantity("3"));
        EXPECT_EQ(footer(card->frmServices, "SUMM"), "3 900,00 р.");   // 2 × 1 200 + 3 × 500

        // The dialog opened from the card offers the whole 3 900 as the debt; 1 000 of it is taken
        // now.
        EXPECT_EQ(pay(card->frmPayment->actAdd, "1000", true), formatMoney(3900));
        EXPECT_EQ(card->frmPayment->dataset()->rowCount(), 1);
        EXPECT_EQ(footer(card->frmPayment, "PAYMENT"), "1 000,00 р.");
        // OK on the card stores the order, its lines and its payment, and hides the card.
        card->AdvGlowButton1->click();
        EXPECT_FALSE(card->isVisible());
    });
    ASSERT_GT(id, 0);
    // Not one message box was shown on the way; on failure their texts are printed.
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
    const QString num = scalar("SELECT ORDER_NUM FROM ORDERS WHERE ID = ?", {id}).toString();
    EXPECT_EQ(shown(journal->frmOrders, "ORDER_NUM"), QStringList{num});
    // The typed plate, model and colour must reach AUTO, MODAUTO and COLAUTO through the order's
    // ID_AUTO.
    const auto car = db().select("SELECT A.GOSNUM, M.MOD_NAME, C.COL_NAME FROM ORDERS O JOIN AUTO A ON A.ID = O.ID_AUTO "
                                 "JOIN MODAUTO M ON M.ID = A.ID_MODEL JOIN COLAUTO C ON C.ID = A.ID_COLOR WHERE O.ID = ?",
                                 {id});
    EXPECT_EQ(car.value(0), (QVariantList{"О555ОО69", "Киа Рио", "Серый"}));
    // The customer is created from the typed name and linked by ID_CUST.
    const QVariant cust = scalar("SELECT ID_CUST FROM ORDERS WHERE ID = ?", {id});
    EXPECT_EQ(scalar("SELECT CUST_NAME FROM CUST WHERE ID = ?", {cust}).toString(), "Сидоров С. С.");
    // Nothing is earned before the work is done.
    EXPECT_DOUBLE_EQ(emplDebt(ivanov), 0);
    EXPECT_DOUBLE_EQ(emplDebt(petrov), 0);

    ASSERT_TRUE(journal->frmOrders->dataset()->locate("ID", id));
    // Starting the work sets the list's mode to 2 and stamps ACTIV_DATE; closing it stores mode 3
    // and CLOSE_DATE. Each mark first asks the question recorded in texts().
    journal->actSetActiveTime->trigger();
    EXPECT_EQ(journal->frmOrders->dataset()->fieldValue("MODE_LKP_MODE_F_NAME").toInt(), 2);
    EXPECT_FALSE(journal->frmOrders->dataset()->fieldValue("ACTIV_DATE").isNull());
    journal->actSetCloseTime->trigger();
    EXPECT_EQ(texts(), QStringList({"Отметить начало работ по заказу " + num + "  Киа Рио гос.номер О555ОО69 ?",
                                    "Отметить исполнение работ по заказу " + num + "  Киа Рио гос.номер О555ОО69 ?"}));
    EXPECT_FALSE(scalar("SELECT CLOSE_DATE FROM ORDERS WHERE ID = ?", {id}).isNull());
    EXPECT_EQ(scalar("SELECT MODE FROM ORDERS WHERE ID = ?", {id}).toInt(), 3);

    // The customer's card lists: the order closed, its one payment, still owing 2 900.
    const auto custOrders = db().select("SELECT ID, MODE FROM spCustOrdersOpen(?)", {cust});
    EXPECT_EQ(custOrders, (QList<QVariantList>{{id, 3}}));
    EXPECT_EQ(db().select("SELECT ID FROM spCustPaymentsOpen(?)", {cust}).size(), 1);
    // The rest paid from the journal: 3 900 − 1 000 owed, nothing after.
    EXPECT_EQ(pay(journal->actAddPayment, "2900", true), formatMoney(2900));
    // With 3 900 already paid the dialog offers a debt of 0; it is cancelled, so the customer
    // keeps two payments.
    EXPECT_EQ(pay(journal->actAddPayment, "0", false), formatMoney(0));
    EXPECT_EQ(db().select("SELECT ID FROM spCustPaymentsOpen(?)", {cust}).size(), 2);
    // The payments linked to the order through ORDPAY add up to the order's 3 900.
    EXPECT_DOUBLE_EQ(scalar("SELECT SUM(P.PAYMENT) FROM PAY P JOIN ORDPAY O ON O.ID_PAY = P.ID WHERE O.ID_ORD = ?", {id})
                         .toDouble(),
                     3900);
    // Earned: Иванов 10 % × 1 000 × 2 = 200, Петров 300 for his line whatever its quantity.
    EXPECT_DOUBLE_EQ(emplDebt(ivanov), 200);
    EXPECT_DOUBLE_EQ(emplDebt(petrov), 300);

    // The salary window is shown and its filter timer settled the same way as the journal's.
    TSalaryFM salary;
    salary.show();
    QApplication::processEvents();
    settle(salary.tmrFilter);
    // Earlier questions are dropped so the check after the salary step sees only what that step
    // showed.
    messages.clear();
    onNextDialog([&](TCustomDictFM *c) {
        auto *s = qobject_cast<TSalaryCardFM *>(c);
        ASSERT_NE(s, nullptr);
        // The employee dialog is modal, so its handler goes in before the button that opens it is
        // clicked; it picks Иванов's row.
        onNextModal([](QDialog *d) { pickRow(d, qobject_cast<TEmplDialogFM *>(d)->frmEmpl, "EMPL_NAME", "Иванов"); });
        s->DLG_EMPL_Control->button()->click();
        EXPECT_EQ(s->DEBT_Control->text(), "200,00");
        EXPECT_EQ(s->SUMM_Control->text(), "200,00");
        s->AdvGlowButton1->click();
    });
    // Add on the salary list opens the salary card and runs the handler above; its OK stores one
    // salary row.
    salary.frmSalary->actAdd->trigger();
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
    EXPECT_EQ(salary.frmSalary->dataset()->rowCount(), 1);
    // Paying Иванов's 200 clears his debt only; Петров still has 300 owing, and spGetEmployeeDebt
    // agrees with the list.
    EXPECT_DOUBLE_EQ(emplDebt(ivanov), 0);
    EXPECT_DOUBLE_EQ(emplDebt(petrov), 300);
    EXPECT_DOUBLE_EQ(scalar("SELECT DEBT FROM spGetEmployeeDebt WHERE ID = ?", {ivanov}).toDouble(), 0);
}

TEST_F(OrderRoadTest, CancelledMidwayLeavesNoOrderLineOrPayment)
{
    // Counts taken before anything is made; they must be the same once the card is gone.
    const QVariantList before = money();
    // A payment dialog cancelled in the card of a new order, then the card itself.
    addFromJournal([&](TOrderCardFM *card) {
        typeInto(card, "DLG_GOSNUM", "Х999ХХ69");
        pickServices(card, {"Шиномонтаж"});
        EXPECT_EQ(card->frmServices->dataset()->rowCount(), 1);
        // The first dialog offers the order's 1 200 and is cancelled, so no PAY row appears.
        EXPECT_EQ(pay(card->frmPayment->actAdd, "500", false), formatMoney(1200));
        EXPECT_EQ(card->frmPayment->dataset()->rowCount(), 0);
        EXPECT_EQ(count("PAY"), before[2].toInt());
        // The second payment of 500 is accepted and already sits in PAY while the card is still
        // open.
        pay(card->frmPayment->actAdd, "500", true);
        EXPECT_EQ(card->frmPayment->dataset()->rowCount(), 1);
        // The answer to the question the card asks on cancel is queued before the click; Yes
        // deletes the order together with its payments.
        answers = {QMessageBox::Yes};   // the payments go with the order
        card->AdvGlowButton2->click();
        EXPECT_FALSE(card->isVisible());
    });
    // The last message is that question, naming the 500 taken.
    EXPECT_EQ(texts().value(texts().size() - 1), "В заказе приняты платежи на 500,00 р. Удалить заказ вместе с ними?");
    // All four counts are back, the 500 payment included.
    EXPECT_EQ(money(), before) << texts().join('\n').toStdString();
    EXPECT_TRUE(shown(journal->frmOrders, "ORDER_NUM").isEmpty());
}

// Giving up a new order that has taken money asks first, naming the sum; "Нет"
// keeps the card and everything in it.
TEST_F(OrderRoadTest, CancellingANewOrderWithPaymentsAsksAndNoKeepsEverything)
{
    const QVariantList before = money();
    int order = 0;
    QVector<QVariantList> kept;
    addFromJournal([&](TOrderCardFM *card) {
        // The key of the new order comes from the card's own dataset while it is being edited.
        order = card->Dataset->fieldValue("ID").toInt();
        typeInto(card, "DLG_GOSNUM", "Х998ХХ69");
        pickServices(card, {"Шиномонтаж"});
        // Two payments, 400 and 600, make the 1 000,00 named in the question.
        pay(card->frmPayment->actAdd, "400", true);
        pay(card->frmPayment->actAdd, "600", true);
        kept = db().select("SELECT P.ID, P.PAYMENT FROM PAY P JOIN ORDPAY OP ON OP.ID_PAY = P.ID WHERE OP.ID_ORD = ?",
                           {order});
        ASSERT_EQ(kept.size(), 2);
        messages.clear();
        // No: the card stays open and keeps both payments and its one service line, in the card
        // and in the tables alike.
        answers = {QMessageBox::No};
        card->AdvGlowButton2->click();
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(texts(), QStringList{"В заказе приняты платежи на 1 000,00 р. Удалить заказ вместе с ними?"});
        ASSERT_EQ(messages.size(), 1u);
        // The question offers only Yes and No.
        EXPECT_EQ(messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(card->frmPayment->dataset()->rowCount(), 2);
        EXPECT_EQ(card->frmServices->dataset()->rowCount(), 1);
        EXPECT_EQ(db().select("SELECT P.ID, P.PAYMENT FROM PAY P JOIN ORDPAY OP ON OP.ID_PAY = P.ID WHERE OP.ID_ORD = ?",
                              {order}),
                  kept);
        EXPECT_EQ(count(QString("ORDSERV WHERE ID_ORD = %1").arg(order)), 1);
        // Answered Yes the second time, the order, its line and its payments are all removed.
        answers = {QMessageBox::Yes};
        card->AdvGlowButton2->click();
        EXPECT_FALSE(card->isVisible());
    });
    EXPECT_EQ(money(), before) << texts().join('\n').toStdString();
    // No ORDERS row is left under the key the card had.
    EXPECT_EQ(count(QString("ORDERS WHERE ID = %1").arg(order)), 0);
}
