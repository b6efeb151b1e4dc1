// The payment dialog as the journal and the card use it: the order's debt, the
// proposed number, the remaining debt as the amount is typed, and the payment
// stored on OK or gone again on every other way out.

#include "MoneyTest.h"

#include "orders/uPaymentDialogFM.h"
#include "ui/uDatasetModel.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>

namespace {
class PaymentDialogTest : public MoneyTest {
protected:
    // Services worth 500 and a payment of 200 already taken: the debt is 300.
    int orderOwing300()
    {
        const int order = newOrder({{addService("Балансировка " + QString::number(++FServices), 250, 0), 2}});
        pay(order, 200, "Платеж аванс");
        return order;
    }
    int FServices = 0;
};
} // namespace

TEST_F(PaymentDialogTest, ShowsTheDebtAndStoresThePaymentAsTyped)
{
    struct Case {
        const char *typed;
        double rest;       // "Остаток долга" shown and stored
        QVariant stored;   // PAYMENT stored
    };
    const Case cases[] = {
        {"120", 180, 120.0},
        {"1000", -700, 1000.0},   // more than owed: the customer is in credit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const int order = orderOwing300();
        int payment = 0;
        QString number;
        const int pays = count("PAY");
        onNextModal([&](QDialog *d) {
            auto *dlg = qobject_cast<TPaymentDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), "PaymentDialogFM");
            // Nothing is written while the dialog is shown; the payment gets its key when stored.
            EXPECT_TRUE(dlg->edID->text().isEmpty());
            EXPECT_EQ(count("PAY"), pays);
            EXPECT_EQ(dlg->ceDEBT->text(), formatMoney(300));
            EXPECT_EQ(dlg->ceDEBTBALANCE->text(), formatMoney(300));
            number = dlg->PAYNUM->text();
            EXPECT_TRUE(number.startsWith("Платеж ")) << number.toStdString();
            EXPECT_EQ(dlg->ID_TYPE->currentText(), "Приход");
            EXPECT_LE(dlg->PAYDATE->dateTime().secsTo(QDateTime::currentDateTime()), 60);
            typeText(dlg->cePAYMENT, QString::fromUtf8(c.typed));
            EXPECT_EQ(dlg->ceDEBTBALANCE->text(), formatMoney(c.rest));
            dlg->DOCUMENT->setText("Чек 15");
            if (c.typed == cases[0].typed)
                picture(dlg, "PaymentDialogFM");
            dlg->AdvGlowButton1->click();
            payment = dlg->paymentId().toInt();
        });
        EXPECT_TRUE(TakePayment(order));
        ASSERT_GT(payment, 0);
        const auto rows = db().select("SELECT PAYNUM, ID_TYPE, DOCUMENT, DEBT, PAYMENT, DEBTBALANCE FROM PAY WHERE ID = ?",
                                      {payment});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0][0].toString(), number);
        EXPECT_EQ(rows[0][1].toInt(), 1);
        EXPECT_EQ(rows[0][2].toString(), "Чек 15");
        EXPECT_DOUBLE_EQ(rows[0][3].toDouble(), 300);
        EXPECT_EQ(rows[0][4].isNull(), c.stored.isNull());
        EXPECT_DOUBLE_EQ(rows[0][4].toDouble(), c.stored.toDouble());
        EXPECT_DOUBLE_EQ(rows[0][5].toDouble(), c.rest);
        EXPECT_EQ(count(QString("ORDPAY WHERE ID_ORD = %1 AND ID_PAY = %2").arg(order).arg(payment)), 1);
    }
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}

TEST_F(PaymentDialogTest, EveryWayOutButOkLeavesNoPaymentBehind)
{
    struct Case {
        const char *how;
        std::function<void(TPaymentDialogFM *)> leave;
    };
    const Case cases[] = {
        {"Отмена", [](TPaymentDialogFM *d) { d->AdvGlowButton2->click(); }},
        {"Escape", [](TPaymentDialogFM *d) { pressKey(d, Qt::Key_Escape); }},
        {"close box", [](TPaymentDialogFM *d) { d->close(); }},
    };
    const int order = orderOwing300();
    const int pays = count("PAY"), links = count("ORDPAY");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        onNextModal([&](QDialog *d) {
            auto *dlg = qobject_cast<TPaymentDialogFM *>(d);
            EXPECT_EQ(count("PAY"), pays);   // nothing made on opening
            EXPECT_EQ(count("ORDPAY"), links);
            typeText(dlg->cePAYMENT, "50");
            c.leave(dlg);
        });
        EXPECT_FALSE(TakePayment(order));
        EXPECT_EQ(count("PAY"), pays);
        EXPECT_EQ(count("ORDPAY"), links);
    }
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}

TEST_F(PaymentDialogTest, AnOrderThatIsGoneGetsNoPayment)
{
    const int pays = count("PAY");
    onNextModal([&](QDialog *d) {
        auto *dlg = qobject_cast<TPaymentDialogFM *>(d);
        EXPECT_FALSE(dlg->actOK->isEnabled());
        EXPECT_TRUE(dlg->edID->text().isEmpty());
        dlg->AdvGlowButton1->click();   // does nothing
        EXPECT_TRUE(dlg->isVisible());
        dlg->AdvGlowButton2->click();
    });
    EXPECT_FALSE(TakePayment(987654));
    ASSERT_EQ(messages.size(), 1u);   // the database's refusal, shown once
    EXPECT_EQ(count("PAY"), pays);
}

// An empty or zero amount is refused in words and the dialog stays; given up
// then, the tables are as they were.
TEST_F(PaymentDialogTest, AnEmptyOrZeroAmountIsRefusedAndNothingIsWritten)
{
    const int order = orderOwing300();
    const auto snapshot = [this] {
        return db().select("SELECT ID, PAYNUM, DEBT, PAYMENT, DEBTBALANCE FROM PAY ORDER BY ID") +
               db().select("SELECT ID, ID_ORD, ID_PAY, 0, 0 FROM ORDPAY ORDER BY ID");
    };
    const auto before = snapshot();
    for (const char *typed : {"", "0", "0,00", " 0.0"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        onNextModal([&](QDialog *d) {
            auto *dlg = qobject_cast<TPaymentDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            typeText(dlg->cePAYMENT, QString::fromUtf8(typed));
            dlg->AdvGlowButton1->click();
            EXPECT_TRUE(dlg->isVisible());
            dlg->AdvGlowButton2->click();
        });
        EXPECT_FALSE(TakePayment(order));
        ASSERT_EQ(texts(), QStringList{"Укажите сумму платежа: пустая или нулевая сумма не принимается."});
        EXPECT_EQ(snapshot(), before);
    }
}
