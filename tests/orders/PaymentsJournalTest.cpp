// The payments journal: every linked payment with its order's number, the
// filter by number and order, and deleting with the question.

#include "MoneyTest.h"

#include "orders/uPaymentFM.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

namespace {
// Fixture with two orders, each holding one 400 service and paid twice at 100. The payments
// journal window is shown only after all four payments exist.
class PaymentsJournalTest : public MoneyTest {
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        const int s = addService("Шиномонтаж R15", 400, 0);
        orderA = newOrder({{s}});
        orderB = newOrder({{s}});
        // The payment numbers are chosen so the text filter "Платеж 1" matches 1, 10 and 11 but
        // not 2. In text order "Платеж 10" and "Платеж 11" also sort before "Платеж 2", because
        // '1' comes before '2' at the first differing character.
        for (auto [order, number] : {std::pair{orderA, "Платеж 1"}, std::pair{orderA, "Платеж 10"},
                                     std::pair{orderB, "Платеж 11"}, std::pair{orderB, "Платеж 2"}})
        {
            // Both maps use the payment number as key, so a row read back from the grid can be
            // traced to its payment ID and its order.
            ids[number] = pay(order, 100, QString::fromUtf8(number));
            orderOf[number] = order;
        }
        w = std::make_unique<TPaymentsFM>();
        w->show();
        // Lets the shown window handle its pending events before any test reads the grid.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        w.reset();
        MoneyTest::TearDown();
    }
    // The PAYNUM column as the frame's shown rows give it. Every list check below compares against
    // this.
    QStringList numbers() { return shown(w->frmPayments, "PAYNUM"); }
    QString orderNumber(int id) { return scalar("SELECT ORDER_NUM FROM ORDERS WHERE ID = ?", {id}).toString(); }

    int orderA = 0, orderB = 0;
    std::map<std::string, int> ids, orderOf;   // by payment number
    std::unique_ptr<TPaymentsFM> w;
};
} // namespace

TEST_F(PaymentsJournalTest, ListsEveryPaymentWithItsOrderAndFiltersByNumberAndOrder)
{
    // The expected list is in text order, not creation order: "Платеж 10" and "Платеж 11" come
    // before "Платеж 2".
    EXPECT_EQ(numbers(), QStringList({"Платеж 1", "Платеж 10", "Платеж 11", "Платеж 2"}));
    // Taken and deleted elsewhere, never here.
    EXPECT_FALSE(w->frmPayments->actAdd->isVisible());
    EXPECT_FALSE(w->frmPayments->actEdit->isVisible());
    EXPECT_TRUE(w->frmPayments->actDel->isVisible());
    // Without this guard, an empty order number compared with an empty displayed text would let
    // the loop below pass without checking anything.
    ASSERT_FALSE(orderNumber(orderA).isEmpty());
    TDatasetModel *m = w->frmPayments->GridView->datasetModel();
    const int orderCol = w->frmPayments->columnOf("ID_ORD_LKP_ORDERS_F_ORDER_NUM");
    TListDataset *ds = w->frmPayments->dataset();
    // For each grid row, the payment number leads back to its order. The lookup column must then
    // display that order's ORDER_NUM, and PAYDATE must display as day.month.year hours:minutes.
    for (int r = 0; r < ds->rowCount(); ++r) {
        const int order = orderOf.at(ds->value(r, "PAYNUM").toString().toStdString());
        EXPECT_EQ(m->displayText(orderCol, ds->value(r, "ID_ORD_LKP_ORDERS_F_ORDER_NUM")), orderNumber(order));
        const QDateTime paid = ds->value(r, "PAYDATE").toDateTime();
        EXPECT_EQ(m->displayText(w->frmPayments->columnOf("PAYDATE"), paid), paid.toString("dd.MM.yyyy hh:mm"));
    }

    // Typing a number starts the filter timer, and settle waits for it. "Платеж 1" keeps 1, 10 and
    // 11 and drops 2.
    w->PAYNUM->setText("Платеж 1");
    settle(w->tmrFilter);
    EXPECT_EQ(numbers(), QStringList({"Платеж 1", "Платеж 10", "Платеж 11"}));
    w->resize(900, 300);
    picture(w.get(), "PaymentsFM");
    // The order condition adds to the number condition: only order A's payments that also match
    // "Платеж 1" remain.
    w->ORDERNUM->setCurrentIndex(w->ORDERNUM->findText(orderNumber(orderA)));
    settle(w->tmrFilter);
    EXPECT_EQ(numbers(), QStringList({"Платеж 1", "Платеж 10"}));
    // With the number text cleared, the order condition alone still keeps order A's two payments.
    w->PAYNUM->clear();
    settle(w->tmrFilter);
    EXPECT_EQ(numbers(), QStringList({"Платеж 1", "Платеж 10"}));
    // Clearing the order's text drops its condition.
    w->ORDERNUM->setEditText(QString());
    settle(w->tmrFilter);
    EXPECT_EQ(numbers().size(), 4);
    // The joined message texts are printed only when an unexpected message box appeared.
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}

TEST_F(PaymentsJournalTest, DeletesThePaymentAndItsLinkOnlyWhenConfirmed)
{
    const int id = ids["Платеж 10"];
    ASSERT_TRUE(w->frmPayments->dataset()->locate("ID", id));
    // The queued Cancel refuses the delete question, so the PAY row must still be there
    // afterwards.
    answers = {QMessageBox::Cancel};
    w->frmPayments->actDel->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Подтверждение");
    EXPECT_EQ(messages[0].text, "Вы уверены, что хотите удалить выбранный платёж?");
    EXPECT_EQ(count(QString("PAY WHERE ID = %1").arg(id)), 1);

    // The payment is located again so that it is the current row when the delete action runs a
    // second time.
    ASSERT_TRUE(w->frmPayments->dataset()->locate("ID", id));
    // No Cancel is queued this time, and the test expects both the PAY row and its ORDPAY link to
    // be gone.
    w->frmPayments->actDel->trigger();
    EXPECT_EQ(count(QString("PAY WHERE ID = %1").arg(id)), 0);
    EXPECT_EQ(count(QString("ORDPAY WHERE ID_PAY = %1").arg(id)), 0);
    EXPECT_EQ(numbers(), QStringList({"Платеж 1", "Платеж 11", "Платеж 2"}));
}
