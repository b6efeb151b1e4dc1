// The orders journal: its filter over a table of orders, the two work marks with
// every refusal, payment and delete from the tool bar, and new orders (normal and
// preliminary) with the card accepted or cancelled.

#include "MoneyTest.h"

#include "orders/uOrderFM.h"
#include "orders/uPaymentDialogFM.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace {
// A fixed day that the filter and date cases are built around, so their ranges do not depend on
// today.
const QDate kDay(2026, 3, 10);

class OrdersJournalTest : public MoneyTest {
protected:
    void TearDown() override
    {
        // The journal goes before the base tear-down, as in the road test.
        w.reset();
        MoneyTest::TearDown();
    }
    // An order stored the way the card stores it; changes by list column name.
    int order(const QVariantMap &changes)
    {
        // spOrdersEmpty gives the key; the row read back from spOrdersOpen is edited by list
        // column name and stored with spOrdersEdit.
        const int id = call("spOrdersEmpty").toInt();
        call("spOrdersEdit", rowArray("SELECT * FROM spOrdersOpen", {}, id, changes));
        return id;
    }
    int carOrder(const QString &plate, const QVariant &mode, const QVariantMap &more = {})
    {
        // Each plate gets its own customer name and VIN, so every order has a customer of its own;
        // the model is the same for all, and status 1 is the default.
        QVariantMap values({{"DLG_GOSNUM", plate},
                     {"MOD_NAME", "Лада Веста"},
                     {"DLG_CUST_NAME", "Клиент " + plate},
                     {"VIN", "VIN-" + plate},
                     {"MODE_LKP_MODE_F_NAME", mode},
                     {"ID_STAT_LKP_STATUS_F_STAT_NAME", 1}});
        // Entries in more replace the defaults with the same key, e.g. status 2 for notReady or a
        // null ORDER_NUM for noNumber.
        values.insert(more);
        return order(values);
    }
    void open()
    {
        // Opening waits out the filter timer so the list has been read before the test looks at
        // it.
        w = std::make_unique<TOrdersFM>();
        w->resize(1200, 500);
        w->show();
        QApplication::processEvents();
        settle(w->tmrFilter);
    }
    QString num(int id) { return scalar("SELECT ORDER_NUM FROM ORDERS WHERE ID = ?", {id}).toString(); }
    QStringList visible() { return shown(w->frmOrders, "ORDER_NUM"); }
    QStringList nums(const QList<int> &ids)
    {
        // Turns keys into order numbers, sorted so the expected list does not depend on the order
        // in which the keys were given.
        QStringList out;
        for (int id : ids)
            out << num(id);
        out.sort();
        return out;
    }
    // The whole ORDERS row, taken before and after an action to show that the action changed
    // nothing.
    QVariantList ordersRow(int id) { return db().select("SELECT * FROM ORDERS WHERE ID = ?", {id}).value(0); }
    void pick(int id) { ASSERT_TRUE(w->frmOrders->dataset()->locate("ID", id)); }

    std::unique_ptr<TOrdersFM> w;
};
} // namespace

TEST_F(OrdersJournalTest, FiltersAsTheControlsSayAndAlwaysShowsTheNewOrder)
{
    // at(day, hour) is a moment counted in days from kDay, e.g. at(-5, 18) is 18:00 five days
    // earlier.
    const auto at = [](int day, int hour) { return QDateTime(kDay.addDays(day), QTime(hour, 0)); };
    // Orders dated around kDay with each status; noStatus has a null status and noNumber no
    // number.
    const int declared = carOrder("А001АА", 2, {{"SYS_CREATE_DATE", at(0, 10)}});
    const int notReady = carOrder("В002ВВ", 2, {{"SYS_CREATE_DATE", at(2, 9)}, {"ID_STAT_LKP_STATUS_F_STAT_NAME", 2}});
    const int unpaid = carOrder("Е003ЕЕ", 2, {{"SYS_CREATE_DATE", at(-5, 18)}, {"ID_STAT_LKP_STATUS_F_STAT_NAME", 3}});
    const int closed = carOrder("К004КК", 3, {{"SYS_CREATE_DATE", at(0, 8)}, {"ID_STAT_LKP_STATUS_F_STAT_NAME", 4}});
    const int noStatus = carOrder("М005ММ", 2, {{"SYS_CREATE_DATE", at(0, 9)}, {"ID_STAT_LKP_STATUS_F_STAT_NAME", {}}});
    // noNumber is in none of the expected lists below: without a number it is left out under every
    // filter, until it is the new order at the end.
    const int noNumber = carOrder("Н006НН", 2, {{"SYS_CREATE_DATE", at(0, 9)}, {"ORDER_NUM", {}}});
    open();
    EXPECT_EQ(w->gbFilter->title(), "Фильтр заказов");
    // The journal opens on index 1, the active orders.
    EXPECT_EQ(w->cbMode->currentText(), "Активные (заявленные+не готовые+неоплаченные)");
    QStringList items;
    for (int i = 0; i < w->cbMode->count(); ++i)
        items << w->cbMode->itemText(i);
    EXPECT_EQ(items, QStringList({"Все", "Активные (заявленные+не готовые+неоплаченные)", "Заявлен", "Не готов",
                                  "Не оплачен", "Закрыт"}));

    struct Case {
        const char *what;
        int mode;            // cbMode index
        QString number;      // edOrderNum
        QDate begin, end;    // null: empty
        int customerOf;      // lcbCustomer: the customer of this order, 0 none
        QList<int> expected;
    };
    // Active holds the three open statuses and leaves out the closed order and the one with no
    // status; Все adds those two. The kDay..kDay range takes all three orders of that day, at 8, 9
    // and 10 o'clock, and kDay+1..kDay+8 takes only the one from day 2.
    const Case cases[] = {
        {"default: active only", 1, {}, {}, {}, 0, {declared, notReady, unpaid}},
        {"all", 0, {}, {}, {}, 0, {declared, notReady, unpaid, closed, noStatus}},
        {"declared", 2, {}, {}, {}, 0, {declared}},
        {"not ready", 3, {}, {}, {}, 0, {notReady}},
        {"unpaid", 4, {}, {}, {}, 0, {unpaid}},
        {"closed", 5, {}, {}, {}, 0, {closed}},
        {"by number", 0, num(notReady), {}, {}, 0, {notReady}},
        {"whole end day", 0, {}, kDay, kDay, 0, {declared, closed, noStatus}},
        {"from a day on", 0, {}, kDay.addDays(1), kDay.addDays(8), 0, {notReady}},
        {"by customer", 0, {}, {}, {}, unpaid, {unpaid}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w->cbMode->setCurrentIndex(c.mode);
        w->edOrderNum->setText(c.number);
        // The end date is emptied first so that setting the begin date is not weighed against the
        // previous case's end, the two dates being kept a week apart.
        w->deEnd->setDate(w->deEnd->minimumDate());
        w->deBegin->setDate(c.begin.isNull() ? w->deBegin->minimumDate() : c.begin);
        w->deEnd->setDate(c.end.isNull() ? w->deEnd->minimumDate() : c.end);
        if (c.customerOf) {
            const QVariant cust = scalar("SELECT ID_CUST FROM ORDERS WHERE ID = ?", {c.customerOf});
            // The customer is found by its key in the combo's item data.
            w->lcbCustomer->setCurrentIndex(w->lcbCustomer->findData(cust));
        } else {
            // No customer: its text is cleared.
            w->lcbCustomer->setEditText(QString());
        }
        // The timer is settled before the list is read; on failure the filter's criteria are
        // printed.
        settle(w->tmrFilter);
        EXPECT_EQ(visible(), nums(c.expected)) << w->FFilter->criteria().toString().toStdString();
        // Both sides point into the same array, so this holds only for cases[1], the all-orders
        // case, which is the one pictured.
        if (c.what == cases[1].what)
            picture(w.get(), "OrdersFM");
    }

    // The order just created is in sight whatever the filter, even without a number.
    w->cbMode->setCurrentIndex(5);
    w->lcbCustomer->setEditText(QString());
    // Marking noNumber as the new order and applying the filter directly shows it beside the one
    // closed order, though its mode is not closed and it has no number.
    w->frmOrders->NewID = noNumber;
    w->FFilter->apply();
    EXPECT_EQ(visible(), QStringList({QString(), num(closed)}));
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}

TEST_F(OrdersJournalTest, DatesKeepAWeekApart)
{
    open();
    // The minimum date is what these editors hold when empty, as the filter test uses it too.
    const QDate none = w->deBegin->minimumDate();
    w->deBegin->setDate(kDay);   // "по:" empty
    // Begin set with end empty: end becomes begin + 7 days.
    EXPECT_EQ(w->deEnd->date(), kDay.addDays(7));
    w->deBegin->setDate(kDay.addDays(10));   // after "по:"
    // Begin moved past the end (kDay + 7): end follows to kDay + 10 + 7.
    EXPECT_EQ(w->deEnd->date(), kDay.addDays(17));
    w->deEnd->setDate(kDay.addDays(5));   // before "Дата с:"
    // End set before the begin (kDay + 10): begin moves to kDay + 5 − 7 = kDay − 2.
    EXPECT_EQ(w->deBegin->date(), kDay.addDays(-2));
    w->deEnd->setDate(none);
    // Emptying the end moves nothing.
    EXPECT_EQ(w->deBegin->date(), kDay.addDays(-2));
    w->deBegin->setDate(none);
    EXPECT_EQ(w->deEnd->date(), none);
}

TEST_F(OrdersJournalTest, MarksRefuseWithTheirMessagesAndChangeNothing)
{
    // closed has mode 3, preliminary mode 1, noModel no model, and noNumber a null number.
    const int closed = carOrder("А101АА", 3);
    const int preliminary = carOrder("В102ВВ", 1);
    const int noModel = order({{"DLG_GOSNUM", "Е103ЕЕ"}, {"MODE_LKP_MODE_F_NAME", 2}});
    const int noNumber = carOrder("К104КК", 2, {{"ORDER_NUM", {}}});
    open();
    // Все, so every order above is in the list to be picked.
    w->cbMode->setCurrentIndex(0);
    settle(w->tmrFilter);

    struct Case {
        int order;
        // A pointer to the journal's action member lets one table drive both marks.
        QAction *TOrdersFM::*action;
        QString message;
    };
    const Case cases[] = {
        {closed, &TOrdersFM::actSetActiveTime, "Заказ уже закрыт"},
        {closed, &TOrdersFM::actSetCloseTime, "Заказ уже закрыт"},
        {preliminary, &TOrdersFM::actSetCloseTime, "Не отмечено начало работ"},
        {noModel, &TOrdersFM::actSetActiveTime, "Необходимо указать марку автомобиля"},
        {noNumber, &TOrdersFM::actSetActiveTime, "Необходимо указать номер заказа"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const QVariantList before = ordersRow(c.order);
        pick(c.order);
        messages.clear();
        (w.get()->*c.action)->trigger();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(ordersRow(c.order), before);
    }

    // Cancelled at the question.
    const QVariantList before = ordersRow(preliminary);
    pick(preliminary);
    messages.clear();
    // The confirmation answered Cancel: one message, captioned Подтверждение, and the row
    // unchanged.
    answers = {QMessageBox::Cancel};
    w->actSetActiveTime->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Подтверждение");
    EXPECT_EQ(ordersRow(preliminary), before);

    // An empty list.
    w->edOrderNum->setText("нет такого");
    // A number that matches nothing, and no current row; the start mark then asks for an order
    // number and the close mark says the work was not started.
    settle(w->tmrFilter);
    w->frmOrders->dataset()->setCurrentRow(-1);
    messages.clear();
    w->actSetActiveTime->trigger();
    w->actSetCloseTime->trigger();
    EXPECT_EQ(texts(), QStringList({"Необходимо указать номер заказа", "Не отмечено начало работ"}));
}

TEST_F(OrdersJournalTest, MarksChangeOnlyTheStageAndItsDate)
{
    // A mode 1 order, so both marks can be run on it in turn.
    const int id = carOrder("С201СС", 1);
    const QVariant car = scalar("SELECT ID_AUTO FROM ORDERS WHERE ID = ?", {id});
    open();
    // The car is edited elsewhere after the journal read its row.
    db().execute("UPDATE AUTO SET VIN = 'VIN-NEW', DRIVE = 'полный' WHERE ID = ?", {car});
    const QVariantList before = ordersRow(id);
    const QVariantList carBefore = db().select("SELECT * FROM AUTO WHERE ID = ?", {car}).value(0);
    const int customers = count("CUST");

    pick(id);
    // The mark dates must lie within 60 seconds of this moment.
    const QDateTime started = QDateTime::currentDateTime();
    w->actSetActiveTime->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Подтверждение");
    EXPECT_EQ(messages[0].text, "Отметить начало работ по заказу " + num(id) + "  Лада Веста гос.номер С201СС ?");
    // Shown at once, and after a refresh.
    EXPECT_EQ(w->frmOrders->dataset()->fieldValue("ID").toInt(), id);
    EXPECT_EQ(w->frmOrders->dataset()->fieldValue("MODE_LKP_MODE_F_NAME").toInt(), 2);
    EXPECT_LE(qAbs(w->frmOrders->dataset()->fieldValue("ACTIV_DATE").toDateTime().secsTo(started)), 60);

    messages.clear();
    w->actSetCloseTime->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Отметить исполнение работ по заказу " + num(id) + "  Лада Веста гос.номер С201СС ?");
    EXPECT_EQ(w->frmOrders->dataset()->fieldValue("MODE_LKP_MODE_F_NAME").toInt(), 3);

    QVector<TFieldInfo> fields;
    // Column names come with the row, so every column can be checked on its own.
    const QVariantList after = db().select("SELECT * FROM ORDERS WHERE ID = ?", {id}, &fields).value(0);
    // Only MODE and the two mark dates may differ from the row before; the dates are compared with
    // the start moment instead.
    for (int i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].name.toStdString());
        if (fields[i].name == "MODE")
            EXPECT_EQ(after[i].toInt(), 3);
        else if (fields[i].name == "ACTIV_DATE" || fields[i].name == "CLOSE_DATE")
            EXPECT_LE(qAbs(after[i].toDateTime().secsTo(started)), 60);
        else
            EXPECT_EQ(after[i], before[i]);
    }
    EXPECT_EQ(db().select("SELECT * FROM AUTO WHERE ID = ?", {car}).value(0), carBefore);
    // No customer was created by the marks.
    EXPECT_EQ(count("CUST"), customers);

    messages.clear();
    // Once closed, the order refuses a new start.
    w->actSetActiveTime->trigger();
    EXPECT_EQ(texts(), QStringList({"Заказ уже закрыт"}));
}

TEST_F(OrdersJournalTest, PaymentFromTheJournalThenDeleteRefused)
{
    // An order with one service of 600; its status is then set to 1 through the same edit the card
    // uses.
    const int id = newOrder({{addService("Шиномонтаж R16", 600, 0)}});
    call("spOrdersEdit", rowArray("SELECT * FROM spOrdersOpen", {}, id, {{"ID_STAT_LKP_STATUS_F_STAT_NAME", 1}}));
    open();
    pick(id);
    // The journal's payment dialog: 250 typed and OK.
    onNextModal([](QDialog *d) {
        auto *dlg = qobject_cast<TPaymentDialogFM *>(d);
        ASSERT_NE(dlg, nullptr);
        typeText(dlg->cePAYMENT, "250");
        dlg->AdvGlowButton1->click();
    });
    w->actAddPayment->trigger();
    EXPECT_EQ(count(QString("ORDPAY WHERE ID_ORD = %1").arg(id)), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT P.PAYMENT FROM PAY P JOIN ORDPAY O ON O.ID_PAY = P.ID WHERE O.ID_ORD = ?", {id})
                         .toDouble(),
                     250);
    // After the payment the journal is still on the same order.
    EXPECT_EQ(w->frmOrders->dataset()->fieldValue("ID").toInt(), id);

    messages.clear();
    // Delete asks first and is then refused, so two messages in all, and the order is still
    // stored.
    w->frmOrders->actDel->trigger();
    ASSERT_EQ(messages.size(), 2u) << texts().join('\n').toStdString();
    EXPECT_EQ(messages[0].text, "Вы уверены, что хотите удалить выбранный заказ?");
    EXPECT_EQ(count(QString("ORDERS WHERE ID = %1").arg(id)), 1);
    // In words naming what holds the order; the engine's own text under "Подробнее".
    EXPECT_TRUE(messages[1].text.startsWith("Нельзя удалить заказ") && messages[1].text.endsWith(": по нему есть платежи."))
        << messages[1].text.toStdString();
    // The database's own refusal text is kept in the details of the second message.
    EXPECT_TRUE(messages[1].details.contains("По заказу имеются платежи. Удаление запрещено")) << messages[1].details.toStdString();
}

TEST_F(OrdersJournalTest, NewOrdersCancelledAreGoneAgain)
{
    const int existing = carOrder("Т301ТТ", 2);
    open();
    // Two rounds: the preliminary button, giving mode 1, and the list's own Add, named by a null
    // member pointer and giving mode 2.
    for (auto [action, mode] : {std::pair{&TOrdersFM::actPrev, 1}, std::pair{(QAction * TOrdersFM::*)nullptr, 2}}) {
        SCOPED_TRACE(mode);
        int seenId = 0;
        onNextDialog([&](TCustomDictFM *card) {
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->windowTitle(), "Новый заказ");
            TListDataset *ds = w->frmOrders->dataset();
            // While the card is open the new row is the journal's current row, under NewID, with
            // PERF_DATE about now and a number already given.
            seenId = ds->fieldValue("ID").toInt();
            EXPECT_EQ(seenId, w->frmOrders->NewID);
            EXPECT_EQ(ds->fieldValue("MODE_LKP_MODE_F_NAME").toInt(), mode);
            EXPECT_LE(qAbs(ds->fieldValue("PERF_DATE").toDateTime().secsTo(QDateTime::currentDateTime())), 60);
            EXPECT_FALSE(ds->fieldValue("ORDER_NUM").toString().isEmpty());
            card->reject();
        });
        if (action)
            (w.get()->*action)->trigger();
        else
            w->frmOrders->actAdd->trigger();
        // The new key is above the existing order's, and once the card is rejected no ORDERS row
        // is left under it.
        EXPECT_GT(seenId, existing);
        EXPECT_EQ(count(QString("ORDERS WHERE ID = %1").arg(seenId)), 0);
    }
    // After both rounds only the existing order remains.
    EXPECT_EQ(count("ORDERS"), 1);
}

TEST_F(OrdersJournalTest, NewOrderAcceptedInTheCardIsStoredWithItsCarAndCustomer)
{
    open();
    // Accepting the card must add exactly one customer, the one typed.
    const int customers = count("CUST");
    int id = 0;
    onNextDialog([&](TCustomDictFM *card) {
        ASSERT_NE(card, nullptr);
        id = w->frmOrders->NewID;
        auto *stat = qobject_cast<QComboBox *>(card->editorOf("ID_STAT_LKP_STATUS_F_STAT_NAME"));
        ASSERT_NE(stat, nullptr);
        stat->setCurrentIndex(stat->findText("Заявлен"));
        for (const auto &[name, text] : {std::pair{"DLG_GOSNUM", "Р401РР"}, std::pair{"MOD_NAME", "Шкода Октавия"},
                                         std::pair{"DLG_CUST_NAME", "Петров П. П."}})
            typeInto(card, name, QString::fromUtf8(text));
        card->AdvGlowButton1->click();
    });
    w->frmOrders->actAdd->trigger();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
    // LEFT JOINs keep the row even without a car or customer, so five columns always come back and
    // the two checks at the end show what is missing.
    const QVariantList row =
        db().select("SELECT O.MODE, O.ID_STAT, O.PERF_DATE, A.GOSNUM, C.CUST_NAME FROM ORDERS O "
                    "LEFT JOIN AUTO A ON A.ID = O.ID_AUTO LEFT JOIN CUST C ON C.ID = O.ID_CUST WHERE O.ID = ?",
                    {id})
            .value(0);
    ASSERT_EQ(row.size(), 5);
    // The list's Add stores mode 2 and the chosen status 1.
    EXPECT_EQ(row[0].toInt(), 2);
    EXPECT_EQ(row[1].toInt(), 1);
    EXPECT_LE(qAbs(row[2].toDateTime().secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(row[3].toString(), "Р401РР");
    EXPECT_EQ(row[4].toString(), "Петров П. П.");
    EXPECT_EQ(count("CUST"), customers + 1);
    // In the journal, under its customer.
    EXPECT_EQ(visible(), QStringList({num(id)}));
    picture(w.get(), "OrdersFM-new");
}

// Printing asks which documents only when there is an order to print them for.
TEST_F(OrdersJournalTest, PrintingWithNoCurrentOrderSaysSo)
{
    open();
    // A freshly opened journal with no orders has no current row.
    ASSERT_EQ(w->frmOrders->dataset()->currentRow(), -1);
    w->actPrint->trigger();
    // Printing then shows this one message instead of asking which documents to print.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Необходимо выбрать заказ")});
}
