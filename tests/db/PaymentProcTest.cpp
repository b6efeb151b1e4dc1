// Payments against orders: the dialog's debt, numbering, the two lists and
// the two ways a payment is deleted.

#include "tests/db/OrderFixture.h"

#include <QSet>

class PaymentProcTest : public OrderFixture {
protected:
    QSet<int> paymentsOf(int orderId)
    {
        QSet<int> ids;
        for (const QVariantList &r : db().select("SELECT ID FROM spOrdPayOpen(?)", {orderId}))
            ids.insert(r[0].toInt());
        return ids;
    }
};

TEST_F(PaymentProcTest, DialogOffersTheOrdersCurrentDebt)
{
    const int s118 = addService("Сто восемнадцать", 100, 18);
    const int s500 = addService("Пятьсот", 500, 0);
    const int s33 = addService("Треть", 33.33, 0);
    struct Line {
        int service;
        QVariant cnt;
    };
    struct Case {
        const char *what;
        QVector<Line> lines;
        QVector<QVariant> earlier;   // amounts of earlier payments
        float debt;
    };
    const Case cases[] = {
        {"no lines", {}, {}, 0.0f},
        {"one line, CNT 2, paid 100", {{s118, 2}}, {100}, 136.0f},
        {"services 500, paid 200", {{s500, 1}}, {200}, 300.0f},
        {"only payments", {}, {50, 25.5}, -75.5f},
        {"overpaid", {{s118, 1}}, {200}, -82.0f},
        {"empty amount counts as nothing", {{s500, 1}}, {QVariant(), 100}, 400.0f},
        {"line without quantity counts as nothing", {{s500, QVariant()}, {s118, 3}}, {}, 354.0f},
        {"zero and negative quantities as given", {{s500, 0}, {s118, -1}}, {}, -118.0f},
        {"fractions", {{s33, 3}, {s118, 1}}, {0.99}, 217.0f},
        {"expense subtracts like income", {{s500, 1}}, {100, -1}, 300.0f},   // -1: an expense of 100
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int id = call("spOrdersEmpty").toInt();
        for (const Line &l : c.lines) {
            // distinct services: spOrdServAdd would merge a repeated one
            addLine(id, l.service, l.cnt);
        }
        for (const QVariant &amount : c.earlier) {
            if (amount == QVariant(-1))
                takePayment(id, 100, 2);   // "Расход"
            else
                takePayment(id, amount);
        }
        const Taken t = takePayment(id, 1);
        EXPECT_NEAR(t.debt, c.debt, 0.01);
        // the dialog's row is new and empty apart from the debt
        const auto row = db().select("SELECT * FROM spPaymentsDialog(?)", {id});
        ASSERT_EQ(row.size(), 1);
        for (int col : {1, 2, 3, 4, 6, 7, 8})
            EXPECT_TRUE(row[0][col].isNull()) << col;
        EXPECT_NEAR(row[0][5].toDouble(), c.debt - 1, 0.01);
    }
}

TEST_F(PaymentProcTest, AcceptedPaymentKeepsTheDialogsValues)
{
    const int serv = addService("Работа", 500, 0);
    const int id = call("spOrdersEmpty").toInt();
    addLine(id, serv);
    takePayment(id, 200);

    const auto rows = db().select("SELECT * FROM spPaymentsDialog(?)", {id});
    ASSERT_EQ(rows.size(), 1);
    QVariantList row = rows[0];
    const int payId = row[0].toInt();
    EXPECT_FLOAT_EQ(row[5].toFloat(), 300.0f);
    const QDateTime when(QDate(2026, 3, 14), QTime(15, 9, 26));
    row[1] = "Платеж 77";
    row[2] = when;
    row[3] = 1;
    row[4] = "ПКО №5";
    row[6] = 120.0;
    row[7] = 180.0;
    row[8] = "наличными";
    EXPECT_EQ(call("spPaymentsEdit", row).toInt(), payId);

    const auto stored = db().select(
        "SELECT PAYNUM, PAYDATE, ID_TYPE, DOCUMENT, DEBT, PAYMENT, DEBTBALANCE, COMMENT, ID_ORD FROM PAY WHERE ID = ?",
        {payId});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), "Платеж 77");
    EXPECT_EQ(stored[0][1].toDateTime(), when);
    EXPECT_EQ(stored[0][2].toInt(), 1);
    EXPECT_EQ(stored[0][3].toString(), "ПКО №5");
    EXPECT_FLOAT_EQ(stored[0][4].toFloat(), 300.0f);
    EXPECT_FLOAT_EQ(stored[0][5].toFloat(), 120.0f);
    EXPECT_FLOAT_EQ(stored[0][6].toFloat(), 180.0f);
    EXPECT_EQ(stored[0][7].toString(), "наличными");
    EXPECT_TRUE(stored[0][8].isNull());   // the order is known through the link only
    EXPECT_EQ(paymentsOf(id).size(), 2);

    // The journal lists it once, under its order.
    const auto listed = db().select("SELECT ID_ORD_LKP_ORDERS_F_ORDER_NUM, PAYMENT FROM spPaymentsOpen WHERE ID = ?",
                                    {payId});
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0][0].toInt(), id);
    EXPECT_FLOAT_EQ(listed[0][1].toFloat(), 120.0f);

    // An unknown type is refused and the payment keeps what it had.
    row[3] = 9;
    EXPECT_DB_ERROR(call("spPaymentsEdit", row), "FOREIGN KEY");
    EXPECT_EQ(scalar("SELECT ID_TYPE FROM PAY WHERE ID = ?", {payId}).toInt(), 1);
}

TEST_F(PaymentProcTest, DefaultNumberFollowsTheHighestPaymentKey)
{
    const int id = call("spOrdersEmpty").toInt();
    EXPECT_EQ(dm().GetCountNumPayments(), "Платеж 1");   // no payment at all yet

    // The dialog creates its payment first, so the first proposal is 2.
    db().select("SELECT ID FROM spPaymentsDialog(?)", {id});
    EXPECT_EQ(dm().GetCountNumPayments(), "Платеж 2");
    EXPECT_EQ(call("spGetCountNumPayments", {"что угодно"}).toInt(), 1);

    db().execute("INSERT INTO PAY (ID) VALUES (41)");
    EXPECT_EQ(dm().GetCountNumPayments(), "Платеж 42");

    // Deleting the highest payment lowers the number again; numbers are keys, not counts.
    call("spPaymentsDel", {41});
    EXPECT_EQ(dm().GetCountNumPayments(), "Платеж 2");
    call("spPaymentsEmpty");
    call("spPaymentsEmpty");
    EXPECT_EQ(dm().GetCountNumPayments(), "Платеж 4");
}

TEST_F(PaymentProcTest, ListsShowLinkedPaymentsOnly)
{
    const int a = call("spOrdersEmpty").toInt();
    const int b = call("spOrdersEmpty").toInt();
    const Taken a1 = takePayment(a, 10);
    const Taken a2 = takePayment(a, 20);
    const Taken b1 = takePayment(b, 30);
    const int loose = call("spPaymentsEmpty").toInt();

    EXPECT_EQ(paymentsOf(a), (QSet<int>{a1.id, a2.id}));
    EXPECT_EQ(paymentsOf(b), (QSet<int>{b1.id}));
    EXPECT_TRUE(paymentsOf(4242).isEmpty());

    QMap<int, int> orderOf;
    for (const QVariantList &r : db().select("SELECT ID, ID_ORD_LKP_ORDERS_F_ORDER_NUM FROM spPaymentsOpen"))
        orderOf[r[0].toInt()] = r[1].toInt();
    EXPECT_EQ(orderOf, (QMap<int, int>{{a1.id, a}, {a2.id, a}, {b1.id, b}}));
    EXPECT_FALSE(orderOf.contains(loose));

    // Removing a link hides the payment from the journal.
    db().execute("DELETE FROM ORDPAY WHERE ID_PAY = ?", {a2.id});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM spPaymentsOpen WHERE ID = ?", {a2.id}).toInt(), 0);

    // Linking the same pair twice gives the same link.
    const int link = call("spOrdPayAdd", {b, loose}).toInt();
    EXPECT_EQ(call("spOrdPayAdd", {b, loose}).toInt(), link);
    EXPECT_EQ(count(QString("ORDPAY WHERE ID_PAY = %1").arg(loose)), 1);
    EXPECT_EQ(paymentsOf(b), (QSet<int>{b1.id, loose}));
}

TEST_F(PaymentProcTest, DeletingTakesThePaymentAndItsLinks)
{
    struct Case {
        const char *proc;
    };
    for (const Case c : {Case{"spPaymentsDel"}, Case{"spOrdPayDel"}}) {
        SCOPED_TRACE(c.proc);
        const int id = call("spOrdersEmpty").toInt();
        const Taken keep = takePayment(id, 5);
        const Taken gone = takePayment(id, 7);
        call(c.proc, {gone.id});
        EXPECT_EQ(count(QString("PAY WHERE ID = %1").arg(gone.id)), 0);
        EXPECT_EQ(count(QString("ORDPAY WHERE ID_PAY = %1").arg(gone.id)), 0);
        EXPECT_EQ(paymentsOf(id), (QSet<int>{keep.id}));
        // unknown and empty keys change nothing
        const int before = count("PAY") + count("ORDPAY");
        call(c.proc, {4242});
        call(c.proc, {QVariant()});
        EXPECT_EQ(count("PAY") + count("ORDPAY"), before);
    }
}

// A dialog opened for an order that is not there leaves no payment behind.
TEST_F(PaymentProcTest, DialogForUnknownOrderFailsWithoutAPayment)
{
    EXPECT_DB_ERROR(db().select("SELECT * FROM spPaymentsDialog(?)", {4242}), "FOREIGN KEY");
    EXPECT_EQ(count("PAY"), 0);
    EXPECT_EQ(count("ORDPAY"), 0);
}

// The order card's payment list is read only: posting its row must not move
// a link (a payment's key is no link key).
TEST_F(PaymentProcTest, PostingTheOrderCardsPaymentRowChangesNoLink)
{
    const int a = call("spOrdersEmpty").toInt();
    const int b = call("spOrdersEmpty").toInt();
    takePayment(a, 1);                   // payment 1, link 1
    call("spPaymentsEmpty");             // payment 2: payment and link keys part ways
    const Taken pb = takePayment(b, 2);  // payment 3, link 2
    takePayment(a, 3);                   // payment 4, link 3: a's link under b's payment key
    ASSERT_EQ(pb.id, 3);
    const auto linksBefore = db().select("SELECT ID, ID_ORD, ID_PAY FROM ORDPAY ORDER BY ID");

    TListDataset *ds = dm().dataset("spOrdPayOpen");
    ASSERT_NE(ds, nullptr);
    EXPECT_TRUE(ds->updateSql().isEmpty());
    ds->setParam("ID_ORD", b);
    ds->refresh();
    ASSERT_EQ(ds->rowCount(), 1);
    for (int r = 0; r < ds->rowCount(); ++r) {
        ds->setCurrentRow(r);
        ds->setFieldValue("COMMENT", "в карточке");
        ds->post();
    }
    EXPECT_EQ(db().select("SELECT ID, ID_ORD, ID_PAY FROM ORDPAY ORDER BY ID"), linksBefore);
    EXPECT_EQ(paymentsOf(b), (QSet<int>{pb.id}));
    EXPECT_TRUE(scalar("SELECT COUNT(*) FROM PAY WHERE COMMENT IS NOT NULL").toInt() == 0);
}
