// A whole order written from the keyboard alone, and the journal's search and
// filter lists as a clerk types into them.
#include "MoneyTest.h"

#include "books/uCustDialogFM.h"
#include "books/uEmplDialogFM.h"
#include "orders/uOrderCardFM.h"
#include "orders/uOrderControls.h"
#include "orders/uOrderFM.h"
#include "orders/uPaymentDialogFM.h"
#include "orders/uServiceDialogFM.h"

#include <QComboBox>
#include <QDateEdit>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>

namespace {

class KeyboardOrderTest : public MoneyTest {
protected:
    void TearDown() override
    {
        w.reset();
        MoneyTest::TearDown();
    }
    void open()
    {
        w = std::make_unique<TOrdersFM>();
        w->resize(1200, 600);
        w->show();
        activate(w.get());
        QApplication::processEvents();
        settle(w->tmrFilter);
    }
    static void activate(QWidget *window)
    {
        // A dialog opened from a dialog is not made active by the offscreen platform on its own.
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 2000));
    }
    // A key to whatever has the focus, as the keyboard sends it.
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f, Qt::Key(k), mods);
    }
    // Typed letter by letter (QTest knows Latin keys only; others go as their text).
    static void type(const QString &text)
    {
        for (const QChar ch : text) {
            QWidget *f = QApplication::focusWidget();
            ASSERT_NE(f, nullptr);
            if (ch.unicode() < 128) {
                QTest::keyClick(f, char(ch.unicode()));
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(f, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(f, &release);
        }
    }
    // The clerk moves to a field (Tab, or the field's mnemonic); the tab order is not what is tried here.
    static void tabTo(QWidget *target)
    {
        target->setFocus(Qt::TabFocusReason);
        QWidget *f = QApplication::focusWidget();
        ASSERT_TRUE(f && (f == target || target->isAncestorOf(f))) << target->objectName().toStdString();
    }
    std::unique_ptr<TOrdersFM> w;
};

} // namespace

TEST_F(KeyboardOrderTest, AClerkWritesAWholeOrderWithoutTheMouse)
{
    db().execute("INSERT INTO CUST (CUST_NAME, FACT_ADDR, PHONES) VALUES ('Петров Пётр', 'Тверь', '111')");
    db().execute("INSERT INTO CUST (CUST_NAME, FACT_ADDR, PHONES) VALUES ('Сидоров', 'Тверь', '222')");
    const int wheel = addService("Шиномонтаж", 1000, 20);
    const int balance = addService("Балансировка", 500, 0);
    const int ivanov = addEmployee("Иванов");
    call("spServEmplAdd", {wheel, ivanov});
    call("spServEmplAdd", {balance, ivanov});
    open();
    int id = 0;
    onNextDialog([&](TCustomDictFM *c) {
        auto *card = qobject_cast<TOrderCardFM *>(c);
        ASSERT_NE(card, nullptr);
        activate(card);
        id = w->frmOrders->NewID;
        // The type of order, chosen by its first letters.
        tabTo(card->editorOf("ID_STAT_LKP_STATUS_F_STAT_NAME"));
        type("Заяв");
        // A car no book knows yet, its plate typed in the Latin layout.
        tabTo(card->editorOf("DLG_GOSNUM"));
        type("k321mp69");
        EXPECT_EQ(buttonEdit(card, "DLG_GOSNUM")->text(), "К321МР69");
        // The customer from the picker: F4, search, Enter.
        tabTo(card->editorOf("DLG_CUST_NAME"));
        onNextModal([](QDialog *d) {
            auto *picker = qobject_cast<TCustDialogFM *>(d);
            ASSERT_NE(picker, nullptr);
            activate(picker);
            key(Qt::Key_F, Qt::ControlModifier);
            EXPECT_EQ(QApplication::focusWidget(), picker->frmCust->edSearch);
            type("петров");
            key(Qt::Key_Down);
            key(Qt::Key_Return);
        });
        key(Qt::Key_F4);
        EXPECT_EQ(buttonEdit(card, "DLG_CUST_NAME")->text(), "Петров Пётр");
        // Two services: Insert, Space on each, Enter.
        activate(card);
        tabTo(card->frmServices->GridView);
        onNextModal([](QDialog *d) {
            auto *dlg = qobject_cast<TServiceDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            activate(dlg);
            key(Qt::Key_Space);
            key(Qt::Key_Down);
            key(Qt::Key_Space);
            key(Qt::Key_Return);
        });
        key(Qt::Key_Insert);
        ASSERT_EQ(card->frmServices->dataset()->rowCount(), 2);
        // A quantity (F2) and an employee (F4) for the line under the cursor.
        activate(card);
        card->frmServices->GridView->setFocus();
        onNextModal([](QDialog *d) {
            ASSERT_NE(qobject_cast<QInputDialog *>(d), nullptr);
            activate(d);
            key(Qt::Key_A, Qt::ControlModifier);
            type("2");
            key(Qt::Key_Return);
        });
        key(Qt::Key_F2);
        activate(card);
        card->frmServices->GridView->setFocus();
        onNextModal([](QDialog *d) {
            ASSERT_NE(qobject_cast<TEmplDialogFM *>(d), nullptr);
            activate(d);
            key(Qt::Key_Return);
        });
        key(Qt::Key_F4);
        // A payment: Insert in the payments, the amount, Ctrl+Enter.
        activate(card);
        tabTo(card->frmPayment->GridView);
        onNextModal([](QDialog *d) {
            auto *dlg = qobject_cast<TPaymentDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            activate(dlg);
            tabTo(dlg->cePAYMENT);
            type("1000");
            key(Qt::Key_Return, Qt::ControlModifier);
        });
        key(Qt::Key_Insert);
        EXPECT_EQ(card->frmPayment->dataset()->rowCount(), 1);
        // "Принять" by Ctrl+Enter.
        activate(card);
        key(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(card->isVisible());
    });
    w->frmOrders->GridView->setFocus();
    key(Qt::Key_Insert);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
    const auto row = db().select("SELECT A.GOSNUM, C.CUST_NAME, O.ID_STAT FROM ORDERS O LEFT JOIN AUTO A ON A.ID = O.ID_AUTO "
                                 "LEFT JOIN CUST C ON C.ID = O.ID_CUST WHERE O.ID = ?",
                                 {id});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toString(), "К321МР69");
    EXPECT_EQ(row[0][1].toString(), "Петров Пётр");
    EXPECT_FALSE(row[0][2].isNull());
    const auto lines = db().select("SELECT CNT, ID_EMPL FROM ORDSERV WHERE ID_ORD = ? ORDER BY CNT", {id});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0][0].toInt(), 1);
    EXPECT_EQ(lines[1][0].toInt(), 2);
    EXPECT_EQ(lines[1][1].toInt(), ivanov);
    EXPECT_EQ(count(QString("ORDPAY WHERE ID_ORD = %1").arg(id)), 1);
}

TEST_F(KeyboardOrderTest, JournalSearchGoesWithItsFilterAndATypedCustomerFiltersByContains)
{
    const struct {
        const char *plate, *customer;
    } orders[] = {{"А111АА69", "Иванов Иван"}, {"В222ВВ69", "Иванова Анна"}, {"С333СС69", "Петров Пётр"}};
    QStringList nums;
    for (const auto &o : orders) {
        const int id = call("spOrdersEmpty").toInt();
        call("spOrdersEdit", rowArray("SELECT * FROM spOrdersOpen", {}, id,
                                      {{"DLG_GOSNUM", QString::fromUtf8(o.plate)},
                                       {"DLG_CUST_NAME", QString::fromUtf8(o.customer)},
                                       {"MODE_LKP_MODE_F_NAME", 2},
                                       {"ID_STAT_LKP_STATUS_F_STAT_NAME", 1}}));
        nums << scalar("SELECT ORDER_NUM FROM ORDERS WHERE ID = ?", {id}).toString();
    }
    open();
    auto visible = [&] {
        QStringList out = shown(w->frmOrders, "ORDER_NUM");
        out.sort();
        return out;
    };
    ASSERT_EQ(visible().size(), 3);
    // Part of a name typed into "Клиент:": every customer whose name holds it, never an empty list.
    w->lcbCustomer->setFocus();
    const struct {
        const char *typed;
        QStringList expected;
    } cases[] = {
        {"Иванов", {nums[0], nums[1]}},
        {"иванова", {nums[1]}},
        {"ван", {nums[0], nums[1]}},
        {"нет такого", {nums[0], nums[1], nums[2]}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        w->lcbCustomer->setEditText(QString::fromUtf8(c.typed));
        settle(w->tmrFilter);
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(visible(), expected);
    }
    // The search on top of the filter: a plate in the Latin layout.
    w->lcbCustomer->setEditText("Иванов");
    settle(w->tmrFilter);
    w->frmOrders->search("b222");
    EXPECT_EQ(visible(), QStringList{nums[1]});
    w->frmOrders->search("c333");   // Петров: kept out by the filter
    EXPECT_TRUE(visible().isEmpty());
    w->lcbCustomer->setEditText(QString());
    settle(w->tmrFilter);
    EXPECT_EQ(visible(), QStringList{nums[2]});
}

TEST_F(KeyboardOrderTest, DeleteEmptiesADateFilterAndItsConditionGoes)
{
    const int id = call("spOrdersEmpty").toInt();
    call("spOrdersEdit", rowArray("SELECT * FROM spOrdersOpen", {}, id,
                                  {{"DLG_CUST_NAME", "Иванов"}, {"MODE_LKP_MODE_F_NAME", 2}, {"ID_STAT_LKP_STATUS_F_STAT_NAME", 1}}));
    open();
    ASSERT_EQ(w->frmOrders->visibleRowCount(), 1);
    w->deBegin->setDate(QDate::currentDate().addDays(3));
    settle(w->tmrFilter);
    ASSERT_EQ(w->frmOrders->visibleRowCount(), 0);
    for (QDateEdit *d : {w->deBegin, w->deEnd}) {
        d->setFocus();
        key(Qt::Key_Delete);
    }
    w->frmOrders->GridView->setFocus();   // leaving the field keeps it empty
    settle(w->tmrFilter);
    EXPECT_FALSE(hasFilterDate(w->deBegin));
    EXPECT_FALSE(hasFilterDate(w->deEnd));
    EXPECT_EQ(w->frmOrders->visibleRowCount(), 1);
}
