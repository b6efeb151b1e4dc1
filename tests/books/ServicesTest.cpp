/*
 * Tests the services window and the service card: adding, editing and deleting services under a
 * package, assigning employees through the picker from inside the card, cancelling a new card, and
 * refusing bad money input. The fixture adds one package before every test and keeps the window in
 * a member so that TearDown destroys it before the base fixture tears down. Card and picker work
 * is done in callbacks given to onNextDialog and onNextModal, registered before the action that
 * opens them; database state is then checked by SQL through the serv helper.
 */
#include "BooksUiTest.h"

#include "books/uEmplDialogFM.h"
#include "books/uServiceCardFM.h"
#include "books/uServicesFM.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Name of the package lookup field in the card.
const QString kPackage = QStringLiteral("ID_SPAKS_LKP_SPAKS_F_SPAK_NAME");

class ServicesTest : public BooksUiTest {
protected:
    void SetUp() override
    {
        BooksUiTest::SetUp();
        // Every test starts with one package, pkg, so a service can always be put under it.
        pkg = addPackage(QStringLiteral("Шиномонтаж"));
    }
    void TearDown() override
    {
        // Reset first so the window goes before anything the base TearDown closes.
        fm.reset();
        BooksUiTest::TearDown();
    }
    TServicesFM &open()
    {
        // Replaces any earlier window; show and processEvents let it load its data before the test
        // reads the grids.
        fm = std::make_unique<TServicesFM>();
        fm->show();
        QApplication::processEvents();
        return *fm;
    }
    static QRadioButton *payout(TServiceCardFM *card, int i)
    {
        // value(i) gives nullptr when there is no i-th radio button, instead of failing on the
        // index.
        return card->PAYOUT->findChildren<QRadioButton *>().value(i);
    }
    // Assigns an employee from inside the open card through the picker.
    void assignInCard(TServiceCardFM *card, const QString &name)
    {
        // name is captured by value because the callback runs later, when actAdd opens the picker.
        onNextModal([name](QDialog *d) {
            auto *dlg = qobject_cast<TEmplDialogFM *>(d);
            ASSERT_NE(dlg, nullptr);
            ASSERT_TRUE(dlg->frmEmpl->dataset()->locate(QStringLiteral("EMPL_NAME"), name));
            dlg->AdvGlowButton1->click();
        });
        card->frmServEmpl->actAdd->trigger();
    }
    QVariant serv(const char *column, int id)
    {
        // The column name is inserted into the SQL text by arg, while the id is bound as a
        // parameter.
        return scalar(QStringLiteral("SELECT %1 FROM SERV WHERE ID = ?").arg(QLatin1String(column)), {id});
    }
    // Owns the window made by open().
    std::unique_ptr<TServicesFM> fm;
    // Id of the package made in SetUp.
    int pkg = 0;
};

} // namespace

TEST_F(ServicesTest, AServiceIsAddedEditedAndDeletedThroughItsCardAndListedUnderItsPackage)
{
    TServicesFM &w = open();
    // Only the SetUp package exists.
    EXPECT_EQ(w.frmSpaks->dataset()->rowCount(), 1);

    onNextDialog([&](TCustomDictFM *c) {
        auto *card = qobject_cast<TServiceCardFM *>(c);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Новая услуга"));
        EXPECT_EQ(card->frmServEmpl->dataset()->rowCount(), 0);
        // The computed sum and the id are read-only in the card.
        EXPECT_FALSE(card->editorOf(QStringLiteral("SYS_SUMM"))->isEnabled());
        EXPECT_FALSE(card->editorOf(QStringLiteral("ID"))->isEnabled());
        choose(card->editorOf(kPackage), QStringLiteral("Шиномонтаж"));
        retype(card->editorOf(QStringLiteral("SERV_NAME")), QStringLiteral("Балансировка"));
        retype(card->editorOf(QStringLiteral("PRICE")), QStringLiteral("1000"));
        retype(card->editorOf(QStringLiteral("NDS")), QStringLiteral("20"));
        // The second pay-out button is chosen; the stored PAYOUT is then expected to be 2.
        payout(card, 1)->click();
        retype(card->editorOf(QStringLiteral("PAYVALUE")), QStringLiteral("300"));
        retype(card->editorOf(QStringLiteral("DURATION")), QStringLiteral("15"));
        card->AdvGlowButton1->click();
    });
    w.frmServ->actAdd->trigger();
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
    const int id = scalar(QStringLiteral("SELECT ID FROM SERV WHERE SERV_NAME = 'Балансировка'")).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(serv("SPAKS", id).toInt(), pkg);
    // Price 1000 with NDS 20 gives SUMM 1000 × 1.2 = 1200.
    EXPECT_DOUBLE_EQ(serv("SUMM", id).toDouble(), 1200.0);
    EXPECT_EQ(serv("PAYOUT", id).toInt(), 2);
    // Listed with its price with VAT, under its package.
    ASSERT_TRUE(w.frmServ->dataset()->locate(QStringLiteral("ID"), id));
    EXPECT_DOUBLE_EQ(w.frmServ->dataset()->fieldValue(QStringLiteral("SYS_SUMM")).toDouble(), 1200.0);
    QAbstractItemModel *grid = w.frmServ->GridView->model();
    ASSERT_EQ(grid->rowCount(), 1);
    // The grid groups by package: the top row names the package and holds one child row, the new
    // service.
    EXPECT_TRUE(grid->index(0, 0).data().toString().contains(QStringLiteral("Шиномонтаж")));
    EXPECT_EQ(grid->rowCount(grid->index(0, 0)), 1);

    // The pay-out rule is read back; a new price gives a new price with VAT.
    bool fixedShown = false;
    onNextDialog([&](TCustomDictFM *c) {
        auto *card = qobject_cast<TServiceCardFM *>(c);
        fixedShown = payout(card, 1)->isChecked() && !payout(card, 0)->isChecked();
        // The price is typed with a comma as decimal separator; 1500.50 × 1.2 = 1800.60, checked
        // to within 0.01.
        retype(card->editorOf(QStringLiteral("PRICE")), QStringLiteral("1500,50"));
        card->AdvGlowButton1->click();
    });
    w.frmServ->actEdit->trigger();
    EXPECT_TRUE(fixedShown);
    EXPECT_NEAR(serv("SUMM", id).toDouble(), 1800.6, 0.01);
    EXPECT_EQ(serv("PAYOUT", id).toInt(), 2);

    // A package with services is refused; the service itself goes.
    messages.clear();
    // The package still has the service, so after the question the database refuses: two messages,
    // and the package row stays.
    w.frmSpaks->actDel->trigger();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Вы уверены, что хотите удалить пакет услуг?"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SPAKS")), 1);
    messages.clear();
    // The service row is located again before deleting; this time only the question is shown.
    ASSERT_TRUE(w.frmServ->dataset()->locate(QStringLiteral("ID"), id));
    w.frmServ->actDel->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Вы уверены, что хотите удалить услугу?"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SERV")), 0);
    EXPECT_EQ(w.frmServ->dataset()->rowCount(), 0);
}

TEST_F(ServicesTest, TheEmployeesOfAServiceAreAssignedThroughThePickerAndRemovedFromTheList)
{
    const int a = addEmployee(QStringLiteral("Алексей"));
    const int b = addEmployee(QStringLiteral("Борис"));
    const int s = addService(QStringLiteral("Монтаж"), pkg);
    TServicesFM &w = open();
    ASSERT_TRUE(w.frmServ->dataset()->locate(QStringLiteral("ID"), s));

    QStringList afterTwice, afterBoth, afterRemove;
    QString current;
    onNextDialog([&](TCustomDictFM *c) {
        auto *card = qobject_cast<TServiceCardFM *>(c);
        assignInCard(card, QStringLiteral("Алексей"));
        assignInCard(card, QStringLiteral("Алексей"));   // twice: still one row
        afterTwice = names(card->frmServEmpl, QStringLiteral("EMPL_NAME"));
        assignInCard(card, QStringLiteral("Борис"));
        afterBoth = names(card->frmServEmpl, QStringLiteral("EMPL_NAME"));
        // Read right after assigning Борис, to check that the new row becomes current.
        current = card->frmServEmpl->dataset()->fieldValue(QStringLiteral("EMPL_NAME")).toString();
        // Алексей is made current so the removal targets him and not Борис.
        ASSERT_TRUE(card->frmServEmpl->dataset()->locate(QStringLiteral("EMPL_NAME"), QStringLiteral("Алексей")));
        card->frmServEmpl->actDel->trigger();
        afterRemove = names(card->frmServEmpl, QStringLiteral("EMPL_NAME"));
        card->AdvGlowButton1->click();
    });
    w.frmServ->actEdit->trigger();
    EXPECT_EQ(afterTwice, QStringList{QStringLiteral("Алексей")});
    afterBoth.sort();
    EXPECT_EQ(afterBoth, (QStringList{QStringLiteral("Алексей"), QStringLiteral("Борис")}));
    EXPECT_EQ(current, QStringLiteral("Борис"));   // the row just assigned is current
    EXPECT_EQ(afterRemove, QStringList{QStringLiteral("Борис")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SERVEMPL WHERE ID_SERV = ? AND ID_EMPL = ?"), {s, b}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SERVEMPL WHERE ID_EMPL = ?"), {a}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMPLS")), 2);   // removing a link keeps the employee

    // A service with employees cannot be deleted; it stays.
    messages.clear();
    // Борис is still linked, so deleting the service gives the question and the refusal, and the
    // row stays.
    w.frmServ->actDel->trigger();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SERV WHERE ID = ?"), {s}), 1);
}

TEST_F(ServicesTest, ACancelledNewServiceLeavesNeitherItNorTheEmployeesAssignedInItsCard)
{
    addEmployee(QStringLiteral("Алексей"));
    TServicesFM &w = open();
    int assigned = -1;
    answers = {QMessageBox::Cancel};   // "Данные были изменены. Сохранить?": no
    onNextDialog([&](TCustomDictFM *c) {
        auto *card = qobject_cast<TServiceCardFM *>(c);
        assignInCard(card, QStringLiteral("Алексей"));
        // Read inside the card: the assignment shows in the card's list although the service has
        // not been saved.
        assigned = card->frmServEmpl->dataset()->rowCount();
        retype(card->editorOf(QStringLiteral("SERV_NAME")), QStringLiteral("Шиповка"));
        // Cancelling the edited card brings the save question, answered with Cancel from the
        // queue.
        card->AdvGlowButton2->click();
    });
    w.frmServ->actAdd->trigger();
    EXPECT_EQ(assigned, 1);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Данные были изменены. Сохранить?")});
    // Neither the service nor the link made in the card may reach the database after the cancel.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SERV")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SERVEMPL")), 0);
    EXPECT_EQ(w.frmServ->dataset()->rowCount(), 0);
}

TEST_F(ServicesTest, MoneyFieldsTakeNoTextAndNegativeAmountsAreRefusedWithNothingSaved)
{
    const int s = addService(QStringLiteral("Монтаж"), pkg, 100, 20);
    TServicesFM &w = open();
    struct Case {
        const char *field;
        const char *typed;
        const char *shown;   // what the editor holds after typing
        bool refused;
    };
    const Case cases[] = {
        {"PRICE", "abc", "", false},
        {"PRICE", "1x2", "12", false},
        {"NDS", "десять", "", false},
        {"PRICE", "-100", "-100", true},
        {"NDS", "-5", "-5", true},
        {"PAYVALUE", "-1", "-1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        messages.clear();
        // The refusal (if any), then "Данные были изменены. Сохранить?": no.
        answers = c.refused ? std::deque{QMessageBox::Ok, QMessageBox::Cancel} : std::deque{QMessageBox::Cancel};
        QString shown;
        bool stayedOpen = false;
        ASSERT_TRUE(w.frmServ->dataset()->locate(QStringLiteral("ID"), s));
        onNextDialog([&](TCustomDictFM *card) {
            retype(card->editorOf(QString::fromLatin1(c.field)), QString::fromUtf8(c.typed));
            // Read right after typing, before any closing, to see what the editor accepted.
            shown = qobject_cast<QLineEdit *>(card->editorOf(QString::fromLatin1(c.field)))->text();
            if (!c.refused) {
                card->AdvGlowButton2->click();
                return;
            }
            // In a refused case OK must leave the card open; the second button then closes it
            // without saving.
            card->AdvGlowButton1->click();
            stayedOpen = card->isVisible();
            card->AdvGlowButton2->click();
        });
        w.frmServ->actEdit->trigger();
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        if (c.refused) {
            EXPECT_TRUE(stayedOpen);
            ASSERT_GE(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, TServiceCardFM::NegativeText.arg(QString::fromLatin1(c.field)));
        }
        // After every case the stored values are still 100, 20 and 10, as before the test.
        EXPECT_DOUBLE_EQ(serv("PRICE", s).toDouble(), 100.0);
        EXPECT_DOUBLE_EQ(serv("NDS", s).toDouble(), 20.0);
        EXPECT_DOUBLE_EQ(serv("PAYVALUE", s).toDouble(), 10.0);
    }
}
