// The car list with its filter, the car card with colours, models and owners,
// and the car picker, on a real database.
#include "CustAutoFixture.h"

#include "books/uAutoCardFM.h"
#include "books/uAutoDialogFM.h"
#include "books/uAutoFM.h"
#include "books/uCustDialogFM.h"
#include "ui/uFilterCriteria.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>

namespace {

// Builds on CustAutoTest's database helpers with car-window helpers: opening the car list, leaving
// a lookup combo, linking an owner through the customer picker and reading one car column.
class AutoWindowsTest : public CustAutoTest {
protected:
    std::unique_ptr<TAutoFM> openList()
    {
        // The list is shown at a fixed size, and processEvents lets it settle before the test
        // reads its grid.
        auto w = std::make_unique<TAutoFM>();
        w->resize(1000, 500);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Leaving a typed colour or model, as a person moving to the next field.
    static void leave(TCustomDictFM *card, const QString &field)
    {
        // The editor for a model or colour lookup is an editable QComboBox. Emitting
        // editingFinished on its line edit is what the card handles for typed text, and lineEdit()
        // would be null for a non-editable combo.
        auto *c = qobject_cast<QComboBox *>(card->editorOf(field));
        ASSERT_NE(c, nullptr);
        emit c->lineEdit()->editingFinished();
    }
    // Links an owner from inside the car card through the customer picker.
    void addOwnerInCard(TAutoCardFM *card, int cust, bool accept = true)
    {
        // The modal callback is registered before actAdd fires, so it receives the customer picker
        // that the action opens. pick selects the customer row, and the flag chooses between
        // AdvGlowButton1 (accept) and AdvGlowButton2 (cancel).
        onNextModal([this, cust, accept](QDialog *d) {
            auto *p = qobject_cast<TCustDialogFM *>(d);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(pick(p->frmCust, cust));
            (accept ? p->AdvGlowButton1 : p->AdvGlowButton2)->click();
        });
        card->frmAutoOwner->actAdd->trigger();
    }
    QVariant carField(int id, const char *column)
    {
        // A column name cannot be a bound parameter, so it is spliced in with arg while the ID
        // stays bound. Callers pass only fixed literal column names.
        return scalar(QStringLiteral("SELECT %1 FROM AUTO WHERE ID = ?").arg(QLatin1String(column)), {id});
    }
    static const QString kModel, kColour;
};
// These are the editor names of the model and colour lookup combos in the car card.
const QString AutoWindowsTest::kModel = QStringLiteral("ID_MOD_LKP_MODAUTO_F_MOD_NAME");
const QString AutoWindowsTest::kColour = QStringLiteral("ID_COL_LKP_COLAUTO_F_COL_NAME");

TEST_F(AutoWindowsTest, AddACarWithANewColourAndAnOwnerThenEditAndDelete)
{
    const int ivanov = addCust(QStringLiteral("Иванов"), {}, QStringLiteral("+7 900 111"));
    const int lada = model(QStringLiteral("Лада Веста"));
    auto w = openList();
    TGridFrame *f = w->frmAuto;
    ASSERT_EQ(f->dataset()->rowCount(), 0);

    onNextDialog([&](TCustomDictFM *d) {
        auto *card = qobject_cast<TAutoCardFM *>(d);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Новый автомобиль"));
        // For a new car the plate group is enabled. Editing disables both the group and its
        // editor.
        EXPECT_TRUE(card->findChild<QGroupBox *>(QStringLiteral("GOSNUM"))->isEnabled());
        // The card has no customer lookup editor, because owners are linked only through the owner
        // grid.
        EXPECT_EQ(card->editorOf(QStringLiteral("ID_CUST_LKP_CUST_F_CUST_NAME")), nullptr);
        typeInto(card, QStringLiteral("GOSNUM"), QStringLiteral("А123ВС59"));
        // A model already known is chosen, not made again; a new colour is made.
        typeInto(card, kModel, QStringLiteral("лада веста"));
        // "лада веста" in lower case is matched to the existing "Лада Веста". That is why MODAUTO
        // still holds one row after the save.
        leave(card, kModel);
        typeInto(card, kColour, QStringLiteral("Изумрудный"));
        leave(card, kColour);
        // Leaving the colour a second time must not make a second colour, and the count of
        // "Изумрудный" stays 1.
        leave(card, kColour);
        EXPECT_EQ(count(QStringLiteral("COLAUTO"), QStringLiteral("COL_NAME = 'Изумрудный'")), 1);
        typeInto(card, QStringLiteral("VIN"), QStringLiteral("XTA000111"));
        addOwnerInCard(card, ivanov);
        addOwnerInCard(card, ivanov);   // the same owner twice is one link
        // Cancelling the picker links nothing, so the owner grid shows one row after three
        // attempts.
        addOwnerInCard(card, ivanov, false);
        EXPECT_EQ(card->frmAutoOwner->visibleRowCount(), 1);
        // The owner row carries the customer's phone as given to addCust.
        EXPECT_EQ(card->frmAutoOwner->dataset()->fieldValue(QStringLiteral("PHONES")).toString(),
                  QStringLiteral("+7 900 111"));
        card->AdvGlowButton1->click();
    });
    f->actAdd->trigger();
    // On failure, every shown message text is joined into the report.
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
    // NewID on the grid frame holds the ID of the car the card just saved.
    const int car = f->NewID;
    // One car, filled in the row the card was opened on.
    EXPECT_EQ(count(QStringLiteral("AUTO")), 1);
    EXPECT_EQ(carField(car, "GOSNUM").toString(), QStringLiteral("А123ВС59"));
    EXPECT_EQ(carField(car, "ID_MODEL").toInt(), lada);
    EXPECT_EQ(carField(car, "VIN").toString(), QStringLiteral("XTA000111"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT C.COL_NAME FROM AUTO A JOIN COLAUTO C ON C.ID = A.ID_COLOR WHERE A.ID = ?"), {car})
                  .toString(),
              QStringLiteral("Изумрудный"));
    EXPECT_EQ(count(QStringLiteral("MODAUTO")), 1);
    EXPECT_EQ(count(QStringLiteral("AUTOOWNER"), QStringLiteral("ID_AUTO = ? AND ID_CUSTOMER = ?"), {car, ivanov}), 1);
    // column reads the plates shown in the grid, so the new car must also be visible in the list.
    EXPECT_EQ(column(f, QStringLiteral("GOSNUM")), QStringList{QStringLiteral("А123ВС59")});

    // Editing: the plate stays, the rest is saved.
    ASSERT_TRUE(pick(f, car));
    onNextDialog([&](TCustomDictFM *card) {
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Редактировать параметры автомобиля"));
        // Once the car is stored, its plate can no longer be edited.
        EXPECT_FALSE(card->findChild<QGroupBox *>(QStringLiteral("GOSNUM"))->isEnabled());
        EXPECT_FALSE(card->editorOf(QStringLiteral("GOSNUM"))->isEnabled());
        typeInto(card, QStringLiteral("DRIVE"), QStringLiteral("Полный"));
        card->AdvGlowButton1->click();
    });
    f->actEdit->trigger();
    EXPECT_EQ(carField(car, "DRIVE").toString(), QStringLiteral("Полный"));
    EXPECT_EQ(count(QStringLiteral("AUTO")), 1);

    // Refused while it has owners, and while it has orders (orders are named first).
    // In words naming what holds the car; the engine's own text under "Подробнее".
    struct Refusal {
        bool withOrder;
        const char *text;
        const char *details;
    };
    // The first pass has only an owner in the way. The second adds an order, so the car has both
    // owners and orders. Each pass expects the confirmation question first and then the refusal,
    // with the database text in its details.
    for (const Refusal &r : {Refusal{false, "Нельзя удалить автомобиль «А123ВС59»: у него есть владельцы.",
                                     "Автомобиль имеет владельцев. Удаление запрещено"},
                             Refusal{true, "Нельзя удалить автомобиль «А123ВС59»: по нему были заказы.",
                                     "По автомобилю имелись заказы. Удаление запрещено"}}) {
        if (r.withOrder)
            addOrder(car, ivanov);
        messages.clear();
        ASSERT_TRUE(pick(f, car));
        f->actDel->trigger();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, QStringLiteral("Вы уверены, что хотите удалить выбранный автомобиль?"));
        EXPECT_EQ(messages[1].text, QString::fromUtf8(r.text));
        EXPECT_TRUE(messages[1].details.contains(QString::fromUtf8(r.details))) << messages[1].details.toStdString();
        EXPECT_EQ(count(QStringLiteral("AUTO")), 1);
    }
    // The orders are removed directly in the database, so only the owner link still blocks
    // deletion.
    db().execute(QStringLiteral("DELETE FROM ORDERS"));

    // Unlinking the owner in the card leaves the customer; then the car may go.
    messages.clear();
    ASSERT_TRUE(pick(f, car));
    onNextDialog([&](TCustomDictFM *d) {
        auto *card = qobject_cast<TAutoCardFM *>(d);
        // Deleting in the owner grid asks its own question, which shows up as messages[0] below.
        card->frmAutoOwner->actDel->trigger();
        EXPECT_EQ(card->frmAutoOwner->visibleRowCount(), 0);
        card->AdvGlowButton2->click();
    });
    f->actEdit->trigger();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text, QStringLiteral("Вы уверены, что хотите удалить выбранного владельца?"));
    // The link row is already gone from the database even though the card was closed with
    // AdvGlowButton2 rather than accepted. The customer row itself stays.
    EXPECT_EQ(count(QStringLiteral("AUTOOWNER")), 0);
    EXPECT_EQ(count(QStringLiteral("CUST"), QStringLiteral("ID = ?"), {ivanov}), 1);
    // The list is refreshed before the car is picked and deleted.
    f->actRefresh->trigger();
    ASSERT_TRUE(pick(f, car));
    f->actDel->trigger();
    EXPECT_EQ(count(QStringLiteral("AUTO")), 0);
    EXPECT_EQ(f->dataset()->rowCount(), 0);
}

TEST_F(AutoWindowsTest, ANewCarUnderAStoredPlateIsRefusedAndLeavesNothing)
{
    // addCar gives the first car no VIN. The empty VIN checked below shows that the refused card
    // wrote nothing onto that car.
    const int first = addCar(QStringLiteral("Е777КХ59"), QStringLiteral("Киа"), QStringLiteral("Белый"));
    auto w = openList();
    bool stayedOpen = false;
    onNextDialog([&](TCustomDictFM *card) {
        typeInto(card, QStringLiteral("GOSNUM"), QStringLiteral("Е777КХ59"));
        typeInto(card, QStringLiteral("VIN"), QStringLiteral("ДРУГОЙ"));
        card->AdvGlowButton1->click();
        // After the refused save the card is still open, and Cancel on the changes question then
        // closes it without saving.
        stayedOpen = card->isVisible();
        answers = {QMessageBox::Cancel};   // "Данные были изменены. Сохранить?" – no
        card->AdvGlowButton2->click();
    });
    w->frmAuto->actAdd->trigger();
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(messages.empty());
    // PlateTakenText is filled with the typed plate.
    EXPECT_EQ(messages[0].text, TAutoCardFM::PlateTakenText.arg(QStringLiteral("Е777КХ59")));
    EXPECT_EQ(count(QStringLiteral("AUTO")), 1);
    EXPECT_EQ(carField(first, "VIN").toString(), QString());
    EXPECT_EQ(count(QStringLiteral("AUTO"), QStringLiteral("GOSNUM = 'Е777КХ59'")), 1);
}

TEST_F(AutoWindowsTest, ANewCarCancelledAfterItsOwnerWasLinkedStaysWithItsOwner)
{
    const int cust = addCust(QStringLiteral("Кузнецов"));
    auto w = openList();
    onNextDialog([&](TCustomDictFM *d) {
        auto *card = qobject_cast<TAutoCardFM *>(d);
        addOwnerInCard(card, cust);
        // Closing the new car's card after an owner was linked ends with the database refusal
        // about owners as the last message. Both the car row and its owner link remain.
        card->AdvGlowButton2->click();
    });
    w->frmAuto->actAdd->trigger();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("Автомобиль имеет владельцев. Удаление запрещено")))
        << messages.back().text.toStdString();
    EXPECT_EQ(count(QStringLiteral("AUTO")), 1);
    EXPECT_EQ(count(QStringLiteral("AUTOOWNER")), 1);
}

TEST_F(AutoWindowsTest, TheFilterByPlateModelAndOwner)
{
    const int ivanov = addCust(QStringLiteral("Иванов"));
    const int petrov = addCust(QStringLiteral("Петров"));
    const int a1 = addCar(QStringLiteral("А100АА59"), QStringLiteral("Лада"), QStringLiteral("Белый"));
    const int a2 = addCar(QStringLiteral("А200ВВ59"), QStringLiteral("Киа"), QStringLiteral("Белый"));
    const int b1 = addCar(QStringLiteral("В'%_1"), QStringLiteral("Лада"), QStringLiteral("Синий"));
    addCar(QStringLiteral("В9"), QStringLiteral("Лада"), QStringLiteral("Синий"));
    own(a1, ivanov);
    own(a2, ivanov);
    // Car a2 has two owners, so the unfiltered list shows 5 rows for 4 cars.
    own(a2, petrov);   // listed once per owner
    own(b1, petrov);

    auto w = openList();
    TAutoFilterBox *fb = w->Filter;
    TGridFrame *f = w->frmAuto;
    EXPECT_EQ(f->visibleRowCount(), 5);
    const int lada = model(QStringLiteral("Лада"));
    // The expected plates are sorted, so a2's plate appears twice in a row.
    const QString all = QStringLiteral("А100АА59,А200ВВ59,А200ВВ59,В'%_1,В9");
    struct Case {
        const char *name;
        QString plate;
        QVariant model, owner;
        QString expected;   // plates shown, sorted
    };
    const Case cases[] = {
        {"nothing set", {}, {}, {}, all},
        {"plate prefix", QStringLiteral("А"), {}, {}, QStringLiteral("А100АА59,А200ВВ59,А200ВВ59")},
        {"prefix in other case", QStringLiteral("а2"), {}, {}, QStringLiteral("А200ВВ59,А200ВВ59")},
        {"quote and percent are plain text", QStringLiteral("В'%"), {}, {}, QStringLiteral("В'%_1")},
        {"a lone percent matches nothing", QStringLiteral("%"), {}, {}, {}},
        {"model", {}, lada, {}, QStringLiteral("А100АА59,В'%_1,В9")},
        {"owner", {}, {}, petrov, QStringLiteral("А200ВВ59,В'%_1")},
        {"the car of two owners under each", {}, {}, ivanov, QStringLiteral("А100АА59,А200ВВ59")},
        {"all three", QStringLiteral("В"), lada, petrov, QStringLiteral("В'%_1")},
        {"cleared again", {}, {}, {}, all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fb->GOSNUM_TCX->setEditText(c.plate);
        // Index 0 clears a filter, as the "nothing set" and "cleared again" cases show by getting
        // all rows back.
        fb->MOD_AUTO->setCurrentIndex(c.model.isNull() ? 0 : fb->MOD_AUTO->findData(c.model));
        fb->CUST_TCX->setCurrentIndex(c.owner.isNull() ? 0 : fb->CUST_TCX->findData(c.owner));
        // One burst of changes, one re-filtering when the timer fires.
        EXPECT_TRUE(waitUntil([&] { return !w->tmrFilter->isActive(); }));
        QStringList shown = column(f, QStringLiteral("GOSNUM"));
        shown.sort();
        EXPECT_EQ(shown.join(QLatin1Char(',')), c.expected);
    }
    // Filtering only changes what is shown. The database still holds four cars.
    EXPECT_EQ(count(QStringLiteral("AUTO")), 4);

    // A car just added stays in sight whatever the filter says.
    fb->GOSNUM_TCX->setEditText(QStringLiteral("А1"));
    EXPECT_TRUE(waitUntil([&] { return !w->tmrFilter->isActive(); }));
    onNextDialog([&](TCustomDictFM *card) {
        typeInto(card, QStringLiteral("GOSNUM"), QStringLiteral("Х555ХХ59"));
        card->AdvGlowButton1->click();
    });
    f->actAdd->trigger();
    QStringList shown = column(f, QStringLiteral("GOSNUM"));
    shown.sort();
    EXPECT_EQ(shown.join(QLatin1Char(',')), QStringLiteral("А100АА59,Х555ХХ59"));
    // The plate list offers each plate once, the new one too.
    EXPECT_GE(fb->GOSNUM_TCX->findText(QStringLiteral("Х555ХХ59")), 0);
    // The plate list is checked for the new plate and counted after the add.
    EXPECT_EQ(fb->GOSNUM_TCX->count(), 1 + 5);
}

TEST_F(AutoWindowsTest, ThePickerReturnsTheChosenCar)
{
    const int owner = addCust(QStringLiteral("Орлов"));
    addCar(QStringLiteral("К001КК59"), QStringLiteral("Киа Рио"), QStringLiteral("Красный"));
    // Made elsewhere (the car list) while the program runs.
    const int car = addCar(QStringLiteral("М002ММ59"), QStringLiteral("Лада"), QStringLiteral("Серый"),
                           QStringLiteral("XTA123"), QStringLiteral("Передний"));
    own(car, owner);
    enum How { OkButton, DoubleClick, Cancel, FilteredOk, FilteredToNothing };
    for (How how : {OkButton, DoubleClick, Cancel, FilteredOk, FilteredToNothing}) {
        // SCOPED_TRACE reports the enum's number for the failing pass.
        SCOPED_TRACE(how);
        // Each pass builds a fresh picker, so no filter or chosen ID carries over from the one
        // before.
        TAutoDialogFM picker;
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("AutoDialogFM"));
        onNextModal([&](QDialog *d) {
            // static_cast is used because the modal opened by Execute is this picker.
            auto *p = static_cast<TAutoDialogFM *>(d);
            EXPECT_TRUE(p->actOK->isEnabled());
            EXPECT_EQ(p->frmAuto->visibleRowCount(), 2);
            // The picker's car grid allows choosing only: add, edit and delete are disabled.
            for (QAction *a : {p->frmAuto->actAdd, p->frmAuto->actEdit, p->frmAuto->actDel})
                EXPECT_FALSE(a->isEnabled());
            if (how == FilteredOk) {
                // The model filter compares the hidden model key.
                p->Filter->MOD_AUTO->setCurrentIndex(p->Filter->MOD_AUTO->findText(QStringLiteral("Лада")));
                // Of the two cars only "М002ММ59" has model Лада, so one row is left, and Принять
                // returns it without an explicit pick.
                EXPECT_TRUE(waitUntil([&] { return p->frmAuto->visibleRowCount() == 1; }));
            } else if (how == FilteredToNothing) {
                // Nothing in sight: "Принять" chooses nothing and the picker stays.
                p->Filter->GOSNUM_TCX->setEditText(QStringLiteral("Я'%"));
                EXPECT_TRUE(waitUntil([&] { return p->frmAuto->visibleRowCount() == 0; }));
                p->AdvGlowButton1->click();
                EXPECT_TRUE(p->isVisible());
                // ID stays 0 when nothing was chosen. The switch below then closes the picker with
                // AdvGlowButton2.
                EXPECT_EQ(p->ID, 0);
            } else {
                ASSERT_TRUE(pick(p->frmAuto, car));
            }
            switch (how) {
            case OkButton:
            case FilteredOk: p->AdvGlowButton1->click(); break;
            case DoubleClick:
                emit p->frmAuto->GridView->doubleClicked(p->frmAuto->GridView->currentIndex());
                break;
            case Cancel:
            case FilteredToNothing: p->AdvGlowButton2->click(); break;
            }
        });
        // Execute reports whether the picker was accepted. Cancel and FilteredToNothing must both
        // report false.
        const bool accepted = picker.Execute();
        EXPECT_EQ(accepted, how != Cancel && how != FilteredToNothing);
        if (!accepted)
            continue;
        EXPECT_EQ(picker.ID, car);
        const std::pair<const char *, const char *> values[] = {
            {"GOSNUM", "М002ММ59"}, {"MOD_NAME", "Лада"}, {"COL_NAME", "Серый"}, {"VIN", "XTA123"}, {"DRIVE", "Передний"}};
        for (const auto &[field, value] : values)
            EXPECT_EQ(picker.value(QString::fromLatin1(field)).toString(), QString::fromUtf8(value)) << field;
    }
    // No pass may show any message box.
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}

} // namespace
