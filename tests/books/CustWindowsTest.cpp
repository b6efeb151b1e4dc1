// The customer list, the customer card with its three lists, the shop's
// requisites and the customer picker, on a real database.
#include "CustAutoFixture.h"

#include "books/uCustCardFM.h"
#include "books/uCustDialogFM.h"
#include "books/uCustFM.h"
#include "books/uRequisitsFM.h"
#include "ui/uDictForm.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Adds a shown customer list and a single-column read of one CUST row.
class CustWindowsTest : public CustAutoTest {
protected:
    // The window is owned by the returned pointer, so it is destroyed when the test ends.
    std::unique_ptr<TCustFM> openList()
    {
        auto w = std::make_unique<TCustFM>();
        w->resize(900, 500);
        w->show();
        QApplication::processEvents();
        return w;
    }
    QVariant custField(int id, const char *column)
    {
        // The column name is spliced into the SQL text; only the key is bound.
        return scalar(QStringLiteral("SELECT %1 FROM CUST WHERE ID = ?").arg(QLatin1String(column)), {id});
    }
};

TEST_F(CustWindowsTest, AddEditAndDeleteACustomerThroughTheCard)
{
    auto w = openList();
    TGridFrame *f = w->frmCust;
    // The list starts with one blank customer and never shows the shop's row.
    ASSERT_EQ(f->dataset()->rowCount(), 1);
    const int blank = f->dataset()->fieldValue(QStringLiteral("ID")).toInt();
    // Key 1 belongs to the shop's requisites, so an ordinary customer's key is above 1.
    EXPECT_GT(blank, 1);

    // The handler must be set before actAdd opens the card.
    onNextDialog([&](TCustomDictFM *card) {
        ASSERT_NE(qobject_cast<TCustCardFM *>(card), nullptr);
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Новый клиент"));
        typeInto(card, QStringLiteral("CUST_NAME"), QStringLiteral("ООО «Ромашка»"));
        typeInto(card, QStringLiteral("FACT_ADDR"), QStringLiteral("г. Пермь, ул. Ленина, 1"));
        typeInto(card, QStringLiteral("PHONES"), QStringLiteral("+7 342 200-00-00"));
        card->AdvGlowButton1->click();
    });
    f->actAdd->trigger();
    // Two rows: the blank customer and the one just added.
    ASSERT_EQ(f->dataset()->rowCount(), 2);
    const int id = f->NewID;
    // Exactly one match, so the new row is neither missing nor listed twice.
    EXPECT_EQ(column(f, QStringLiteral("CUST_NAME")).count(QStringLiteral("ООО «Ромашка»")), 1);
    EXPECT_EQ(custField(id, "FACT_ADDR").toString(), QStringLiteral("г. Пермь, ул. Ленина, 1"));
    // No message box was shown on the way.
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();

    ASSERT_TRUE(pick(f, id));
    onNextDialog([&](TCustomDictFM *card) {
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Редактировать клиента"));
        // The key field is shown but cannot be edited.
        EXPECT_FALSE(card->editorOf(QStringLiteral("ID"))->isEnabled());
        typeInto(card, QStringLiteral("PHONES"), QStringLiteral("8-800-000"));
        EXPECT_EQ(card->editorOf(QStringLiteral("PHONES"))->accessibleName(), QStringLiteral("PHONES"));
        // Enter in the last field presses "Принять" (the lists below are not fields).
        pressKey(card->editorOf(QStringLiteral("COMMENT")), Qt::Key_Return);
        EXPECT_FALSE(card->isVisible());
    });
    f->actEdit->trigger();
    EXPECT_EQ(custField(id, "PHONES").toString(), QStringLiteral("8-800-000"));
    EXPECT_EQ(custField(id, "CUST_NAME").toString(), QStringLiteral("ООО «Ромашка»"));

    // A customer who owns a car or has an order stays; one who does not goes.
    const int car = addCar(QStringLiteral("А001АА59"), QStringLiteral("Лада"), QStringLiteral("Белый"));
    // The card's customer now owns a car, and withOrder has an order for that car without owning
    // it, so each is held by a different table.
    own(car, id);
    const int withOrder = addCust(QStringLiteral("С заказом"));
    addOrder(car, withOrder);
    // Rows added by SQL outside the window appear only after a refresh.
    f->actRefresh->trigger();
    for (int refused : {id, withOrder}) {
        messages.clear();
        ASSERT_TRUE(pick(f, refused));
        f->actDel->trigger();
        // Two messages: the question, then the refusal.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, QStringLiteral("Вы уверены, что хотите удалить выбранного клиента?"));
        // In words, naming what holds the customer; the engine's own text under "Подробнее".
        EXPECT_TRUE(messages[1].text.startsWith(QStringLiteral("Нельзя удалить клиента «"))) << messages[1].text.toStdString();
        EXPECT_TRUE(messages[1].details.contains(QStringLiteral("FOREIGN KEY"))) << messages[1].details.toStdString();
        // The refused customer's row is still in the table.
        EXPECT_EQ(count(QStringLiteral("CUST"), QStringLiteral("ID = ?"), {refused}), 1);
    }
    messages.clear();
    ASSERT_TRUE(pick(f, blank));
    // One queued Cancel: the first trigger stops at the question and the row stays; the second,
    // with no queued answer, deletes it.
    answers = {QMessageBox::Cancel};
    f->actDel->trigger();
    EXPECT_EQ(count(QStringLiteral("CUST"), QStringLiteral("ID = ?"), {blank}), 1);
    f->actDel->trigger();
    EXPECT_EQ(count(QStringLiteral("CUST"), QStringLiteral("ID = ?"), {blank}), 0);
    // The deleted row is also gone from the grid.
    EXPECT_EQ(column(f, QStringLiteral("ID")).count(QString::number(blank)), 0);
}

TEST_F(CustWindowsTest, TheCardShowsTheOrdersPaymentsAndCarsOfItsOwnCustomer)
{
    const int ivanov = addCust(QStringLiteral("Иванов"));
    const int petrov = addCust(QStringLiteral("Петров"));
    const int car1 = addCar(QStringLiteral("А111АА59"), QStringLiteral("Лада"), QStringLiteral("Белый"));
    const int car2 = addCar(QStringLiteral("В222ВВ59"), QStringLiteral("Киа"), QStringLiteral("Синий"));
    own(car1, ivanov);
    own(car2, ivanov);
    own(car2, petrov);
    const int o1 = addOrder(car1, ivanov);
    addOrder(car1, ivanov);
    addOrder(car2, ivanov);
    addPayment(o1, QStringLiteral("П-1"));
    addOrder(car2, petrov);

    auto w = openList();
    struct Case {
        int cust;
        int orders, payments, cars;
    };
    // The first customer has three orders (two on car1, one on car2), one payment and two cars;
    // the second has one order on the shared car2, no payment and that one car, so each card shows
    // only its own customer's rows.
    for (const Case &c : {Case{ivanov, 3, 1, 2}, Case{petrov, 1, 0, 1}}) {
        SCOPED_TRACE(c.cust);
        ASSERT_TRUE(pick(w->frmCust, c.cust));
        onNextDialog([&](TCustomDictFM *d) {
            auto *card = qobject_cast<TCustCardFM *>(d);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->PageControl->currentIndex(), 0);
            EXPECT_EQ(card->PageControl->tabText(0), QStringLiteral("Заказы"));
            EXPECT_EQ(card->frmOrders->visibleRowCount(), c.orders);
            EXPECT_EQ(card->frmPayments->visibleRowCount(), c.payments);
            EXPECT_EQ(card->frmAuto->visibleRowCount(), c.cars);
            for (TGridFrame *f : {card->frmOrders, card->frmPayments, card->frmAuto}) {
                EXPECT_TRUE(f->actRefresh->isVisible());
                // The card's lists can only be refreshed: add, edit and delete are both disabled
                // and hidden.
                for (QAction *a : {f->actAdd, f->actEdit, f->actDel})
                    EXPECT_FALSE(a->isEnabled() || a->isVisible());
            }
            // The card's name box takes the list column's caption.
            EXPECT_EQ(card->findChild<QGroupBox *>(QStringLiteral("CUST_NAME"))->title(),
                      w->frmCust->columnCaption(QStringLiteral("CUST_NAME")));
            card->AdvGlowButton2->click();
        });
        w->frmCust->actEdit->trigger();
    }
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}

TEST_F(CustWindowsTest, AnOverlongAddressIsRefusedAndNothingIsWritten)
{
    const int id = addCust(QStringLiteral("Сидоров"), QStringLiteral("старый адрес"));
    auto w = openList();
    ASSERT_TRUE(pick(w->frmCust, id));
    bool stayedOpen = false;
    onNextDialog([&](TCustomDictFM *card) {
        typeInto(card, QStringLiteral("CUST_NAME"), QStringLiteral("Сидоров-новый"));
        // 1025 characters, one over the 1024 the refusal must name.
        typeInto(card, QStringLiteral("FACT_ADDR"), QString(1025, QChar(0x0416)));   // Ж
        card->AdvGlowButton1->click();
        // Read inside the handler, while the card is still shown after the failed save.
        stayedOpen = card->isVisible();
    });
    w->frmCust->actEdit->trigger();
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("FACT_ADDR"))) << messages.back().text.toStdString();
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("1024"))) << messages.back().text.toStdString();
    // The whole save is refused: neither the address nor the new name reaches the row.
    EXPECT_EQ(custField(id, "FACT_ADDR").toString(), QStringLiteral("старый адрес"));
    EXPECT_EQ(custField(id, "CUST_NAME").toString(), QStringLiteral("Сидоров"));
}

TEST_F(CustWindowsTest, RequisitsAreRowOneOnAGeneratedCard)
{
    onNextDialog([&](TCustomDictFM *d) {
        auto *card = qobject_cast<TRequisitsFM *>(d);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Основные сведения"));
        // The test expects 19 labels in the names box and, below, at least 25 pixels of card
        // height for each.
        EXPECT_EQ(card->gbNames->findChildren<QLabel *>().size(), 19);
        EXPECT_FALSE(card->editorOf(QStringLiteral("ID"))->isEnabled());
        EXPECT_EQ(qobject_cast<QLineEdit *>(card->editorOf(QStringLiteral("ID")))->text(), QStringLiteral("1"));
        EXPECT_GE(card->height(), 19 * 25);
        typeInto(card, QStringLiteral("CUST_NAME"), QStringLiteral("ИП Шиномонтажный"));
        typeInto(card, QStringLiteral("BANK"), QStringLiteral("ПАО «Банк»"));
        card->AdvGlowButton1->click();
    });
    EXPECT_TRUE(TRequisitsFM::ShowRequisits());
    EXPECT_EQ(scalar(QStringLiteral("SELECT CUST_NAME FROM CUST WHERE ID = 1")).toString(), QStringLiteral("ИП Шиномонтажный"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT BANK FROM CUST WHERE ID = 1")).toString(), QStringLiteral("ПАО «Банк»"));
    // The dataset the requisites card read from is closed once it is done.
    EXPECT_FALSE(dm().dataset(QStringLiteral("spRequisitsOpen"))->isOpen());

    // The shop is not a customer: the list does not show it, and customers made
    // afterwards get keys of their own.
    auto w = openList();
    // Row 1 exists now, yet the list still leaves it out.
    EXPECT_EQ(column(w->frmCust, QStringLiteral("ID")).count(QStringLiteral("1")), 0);
    EXPECT_GT(addCust(QStringLiteral("Новый")), 1);

    // Leaving by the second button makes ShowRequisits return false with no message.
    onNextDialog([&](TCustomDictFM *card) { card->AdvGlowButton2->click(); });
    EXPECT_FALSE(TRequisitsFM::ShowRequisits());
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}

TEST_F(CustWindowsTest, ThePickerReturnsTheChosenCustomer)
{
    {
        // An empty customer table: nothing to accept.
        TCustDialogFM picker;
        // With no customers the OK action and button are disabled, so clicking OK does nothing and
        // only the second button ends the dialog.
        onNextModal([](QDialog *d) {
            auto *p = static_cast<TCustDialogFM *>(d);
            EXPECT_FALSE(p->actOK->isEnabled());
            EXPECT_FALSE(p->AdvGlowButton1->isEnabled());
            p->AdvGlowButton1->click();
            p->AdvGlowButton2->click();
        });
        EXPECT_FALSE(picker.Execute());
    }
    // A second customer, so the chosen one is not the only row.
    addCust(QStringLiteral("Первый"));
    // Made elsewhere (the customer list) while the program runs.
    const int id = addCust(QStringLiteral("Смирнов"), QStringLiteral("ул. Мира, 5"), QStringLiteral("+7 900 1"));
    enum How { OkButton, DoubleClick, Cancel, Escape };
    // Four ways out of the picker; only the OK button and a double-click accept.
    for (How how : {OkButton, DoubleClick, Cancel, Escape}) {
        SCOPED_TRACE(how);
        TCustDialogFM picker;
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("CustDialogFM"));
        onNextModal([&](QDialog *d) {
            auto *p = static_cast<TCustDialogFM *>(d);
            EXPECT_TRUE(p->actOK->isEnabled());
            EXPECT_FALSE(p->frmCust->actAdd->isEnabled());
            // Adding is switched off in the picker but its action stays visible.
            EXPECT_TRUE(p->frmCust->actAdd->isVisible());
            // Every row, the shop's too, once the requisites exist.
            ASSERT_TRUE(pick(p->frmCust, id));
            switch (how) {
            case OkButton: p->AdvGlowButton1->click(); break;
            case DoubleClick:
                // The double-click signal is sent for the current index, the row pick made
                // current.
                emit p->frmCust->GridView->doubleClicked(p->frmCust->GridView->currentIndex());
                break;
            case Cancel: p->AdvGlowButton2->click(); break;
            case Escape: pressKey(p, Qt::Key_Escape); break;
            }
        });
        const bool accepted = picker.Execute();
        EXPECT_EQ(accepted, how == OkButton || how == DoubleClick);
        if (!accepted) {
            // After a refusal the picker hands back no values.
            EXPECT_TRUE(picker.value(QStringLiteral("CUST_NAME")).isNull());
            continue;
        }
        // After acceptance the key and fields are those of the picked row.
        EXPECT_EQ(picker.ID, id);
        EXPECT_EQ(picker.value(QStringLiteral("CUST_NAME")).toString(), QStringLiteral("Смирнов"));
        EXPECT_EQ(picker.value(QStringLiteral("FACT_ADDR")).toString(), QStringLiteral("ул. Мира, 5"));
        EXPECT_EQ(picker.value(QStringLiteral("PHONES")).toString(), QStringLiteral("+7 900 1"));
    }
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}

} // namespace
