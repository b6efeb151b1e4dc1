// The salary journal and card: paying what an employee has earned (whole debt,
// a share of it, or a typed sum), the checks before paying, opening a stored
// payment without changing it, and the journal's date filter.

#include "MoneyTest.h"

#include "books/uEmplDialogFM.h"
#include "orders/uSalaryCardFM.h"
#include "orders/uSalaryFM.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// Fixture: two employees, one closed order whose lines earn one of them 12000, and one open order
// that earns nothing yet. The salary journal is shown and its first filter pass has finished.
class SalaryTest : public MoneyTest {
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        ivanov = addEmployee("Иванов");
        petrov = addEmployee("Петров");
        // Earned per line, not per unit: 5000 + 7000 in a closed order; the open
        // order's 900 does not count yet. Ivanov is owed 12000, Petrov nothing.
        const int wheels = addService("Шиномонтаж", 1000, 0, 5000);
        const int align = addService("Развал-схождение", 2000, 0, 7000);
        const int wash = addService("Мойка", 300, 0, 900);
        // Only the closed order's lines count toward the debt: 5000 + 7000 = 12000.
        closeOrder(newOrder({{wheels, 4, ivanov}, {align, 1, ivanov}}));
        newOrder({{wash, 1, ivanov}});
        w = std::make_unique<TSalaryFM>();
        w->show();
        QApplication::processEvents();
        // The journal loads through its filter timer, so the test waits for it before any list is
        // read.
        settle(w->tmrFilter);
    }
    void TearDown() override
    {
        w.reset();
        MoneyTest::TearDown();
    }
    double debtOf(int employee)
    {
        // Reads the current debt of one employee by ID from spGetEmployeeDebt. Tests compare it
        // before and after a payment.
        return scalar("SELECT DEBT FROM spGetEmployeeDebt WHERE ID = ?", {employee}).toDouble();
    }
    // A payment stored as the card stores it.
    int storedPayment(const QVariant &num, double summ, const QDateTime &payDate = QDateTime::currentDateTime())
    {
        // spSalaryEmpty yields the new row's ID and spSalaryEdit fills that row. The payment goes
        // to the first employee with percent 100 and the given sum and date. The number may be
        // null.
        const int id = call("spSalaryEmpty").toInt();
        call("spSalaryEdit", {id, num, 1, ivanov, QVariant(), payDate, 100.0, QVariant(), summ, 0.0, QVariant()});
        return id;
    }
    QVariantList stored(int id)
    {
        // Gives NUM, ID_EMPL, PERCENT, SUMM and TYPE in that order, or an empty list when no row
        // exists. That is why callers use value(3) or check isEmpty.
        return db().select("SELECT NUM, ID_EMPL, PERCENT, SUMM, TYPE FROM SALARY WHERE ID = ?", {id}).value(0);
    }
    // Chooses the employee in the picker the card opens.
    void pickInPicker(int employee)
    {
        // Must be registered before the card opens the picker, because the picker is modal. A
        // failed ASSERT here only leaves the lambda.
        onNextModal([employee](QDialog *d) {
            auto *picker = qobject_cast<TEmplDialogFM *>(d);
            ASSERT_NE(picker, nullptr);
            ASSERT_TRUE(picker->frmEmpl->dataset()->locate("ID", employee));
            // The test relies on this button to hand the located employee back to the card.
            picker->AdvGlowButton1->click();
        });
    }
    // Returns null when the opened dialog is not a salary card, which the tests check before using
    // it.
    static TSalaryCardFM *card(TCustomDictFM *c) { return qobject_cast<TSalaryCardFM *>(c); }

    int ivanov = 0, petrov = 0;
    std::unique_ptr<TSalaryFM> w;
};
} // namespace

TEST_F(SalaryTest, PaysTheWholeDebtOrAShareOfItOfTheEmployeePicked)
{
    ASSERT_DOUBLE_EQ(debtOf(ivanov), 12000);
    int id = 0;
    // Registered before actAdd because the card runs modally inside trigger(). The ID is captured
    // by reference and read once trigger() returns.
    onNextDialog([&](TCustomDictFM *c) {
        TSalaryCardFM *s = card(c);
        ASSERT_NE(s, nullptr);
        id = s->ID_Control->text().toInt();
        EXPECT_EQ(s->windowTitle(), "Новая выплата");
        // A new card shows its number as "10-" followed by its own ID, and the debt is "0,00"
        // until an employee is chosen.
        EXPECT_EQ(s->NUM_Control->text(), "10-" + QString::number(id));
        EXPECT_TRUE(s->PERCENT_Control->text().isEmpty());
        EXPECT_TRUE(s->SUMM_Control->text().isEmpty());
        EXPECT_EQ(s->DEBT_Control->text(), "0,00");
        pickInPicker(ivanov);
        // Picking an employee fills the debt, sets percent 100 and copies the debt into the sum:
        // 12000 → "12000,00".
        s->DLG_EMPL_Control->button()->click();
        EXPECT_EQ(s->DLG_EMPL_Control->text(), "Иванов");
        EXPECT_EQ(s->ID_EMPL_Control->text(), QString::number(ivanov));
        EXPECT_EQ(s->DEBT_Control->text(), "12000,00");
        EXPECT_EQ(s->PERCENT_Control->text(), "100,00");
        EXPECT_EQ(s->SUMM_Control->text(), "12000,00");
        s->PERCENT_Control->clear();
        // Half of the 12000 debt is 6000, so typing 50 into the percent must recompute the sum.
        typeText(s->PERCENT_Control, "50");
        EXPECT_EQ(s->SUMM_Control->text(), "6000,00");
        picture(s, "SalaryCardFM");
        s->AdvGlowButton1->click();
    });
    w->frmSalary->actAdd->trigger();
    const QVariantList row = stored(id);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row[0].toString(), "10-" + QString::number(id));
    EXPECT_EQ(row[1].toInt(), ivanov);
    EXPECT_DOUBLE_EQ(row[2].toDouble(), 50);
    EXPECT_DOUBLE_EQ(row[3].toDouble(), 6000);
    // The debt drops by the paid sum: 12000 − 6000 = 6000.
    EXPECT_DOUBLE_EQ(debtOf(ivanov), 6000);
    EXPECT_EQ(shown(w->frmSalary, "NUM"), QStringList{"10-" + QString::number(id)});
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}

// One card goes through every step in order, and each step builds on the state left by the one
// before. Every refused save keeps the card open. Only the last step, a typed positive sum, closes
// it.
TEST_F(SalaryTest, NothingIsPaidWithoutAnEmployeeOrAPositiveSum)
{
    int id = 0;
    onNextDialog([&](TCustomDictFM *c) {
        TSalaryCardFM *s = card(c);
        id = s->ID_Control->text().toInt();
        // A letter typed into the employee's name opens the picker and is not kept.
        onNextModal([](QDialog *d) {
            EXPECT_NE(qobject_cast<TEmplDialogFM *>(d), nullptr);
            pressKey(d, Qt::Key_Escape);
        });
        typeText(s->DLG_EMPL_Control->lineEdit(), "И");
        EXPECT_TRUE(s->DLG_EMPL_Control->text().isEmpty());

        struct Step {
            const char *what;
            std::function<void()> act;
            QString message;   // empty: the payment is made
        };
        const Step steps[] = {
            {"no employee", [] {}, TSalaryCardFM::NoEmployeeText},
            {"debt 0 gives sum 0", [&] { s->employeeChosen(petrov, "Петров", 0.0); }, TSalaryCardFM::BadSumText},
            {"negative sum", [&] { s->SUMM_Control->setText("-5"); }, TSalaryCardFM::BadSumText},
            {"empty sum", [&] { s->SUMM_Control->clear(); }, TSalaryCardFM::BadSumText},
            {"typed sum", [&] { s->SUMM_Control->setText("1500,50"); }, QString()},
        };
        for (const Step &st : steps) {
            SCOPED_TRACE(st.what);
            messages.clear();
            st.act();
            s->AdvGlowButton1->click();
            if (st.message.isEmpty()) {
                EXPECT_TRUE(messages.empty());
                EXPECT_FALSE(s->isVisible());
            } else {
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages[0].text, st.message);
                EXPECT_TRUE(s->isVisible());
                // After a refused save, SUMM must still read as null, whether the row is absent or
                // not yet filled.
                EXPECT_TRUE(stored(id).value(3).isNull());   // nothing paid yet
            }
        }
    });
    w->frmSalary->actAdd->trigger();
    const QVariantList row = stored(id);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row[1].toInt(), petrov);
    EXPECT_DOUBLE_EQ(row[3].toDouble(), 1500.5);
    // The employee owed nothing ends with a negative debt: 0 − 1500.5.
    EXPECT_DOUBLE_EQ(debtOf(petrov), -1500.5);
}

// The cases run in order on the same stored rows, so the sum saved by the fourth case (2500) would
// be seen by any case after it. The unnumbered payment is shown with a number built from its ID.
TEST_F(SalaryTest, OpeningAStoredPaymentKeepsItsNumberAndSum)
{
    const int numbered = storedPayment("7-А", 3000);
    const int unnumbered = storedPayment(QVariant(), 400);
    w->frmSalary->actRefresh->trigger();
    struct Case {
        const char *what;
        int id;
        QString shownNum;   // also what is stored afterwards
        const char *shownSum;
        enum { Cancel, Ok, EscapeNotSaved } leave;
        double typedSum;   // typed over the shown sum when it differs
        double storedSum;
    };
    const Case cases[] = {
        {"looked at and cancelled", numbered, "7-А", "3000,00", Case::Cancel, 3000, 3000},
        {"accepted unchanged", numbered, "7-А", "3000,00", Case::Ok, 3000, 3000},
        {"sum changed, left with Escape, not saved", numbered, "7-А", "3000,00", Case::EscapeNotSaved, 2000, 3000},
        {"sum changed", numbered, "7-А", "3000,00", Case::Ok, 2500, 2500},
        {"no number yet", unnumbered, "10-" + QString::number(unnumbered), "400,00", Case::Cancel, 400, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(w->frmSalary->dataset()->locate("ID", c.id));
        onNextDialog([&](TCustomDictFM *cd) {
            TSalaryCardFM *s = card(cd);
            EXPECT_EQ(s->windowTitle(), "Редактировать выплату");
            EXPECT_EQ(s->NUM_Control->text(), c.shownNum);
            EXPECT_EQ(s->SUMM_Control->text(), QString::fromUtf8(c.shownSum));
            // A sum is typed only when it differs from what is stored at that moment. The first
            // two cases leave the 3000 untouched, and the third types 2000.
            if (c.typedSum != stored(c.id).value(3).toDouble())
                s->SUMM_Control->setText(QString::number(c.typedSum));
            if (c.leave == Case::EscapeNotSaved) {
                // Escape on a changed card asks whether to save, and the queued Cancel answers no,
                // so 3000 stays stored.
                answers = {QMessageBox::Cancel};
                pressKey(s, Qt::Key_Escape);
            } else {
                (c.leave == Case::Ok ? s->AdvGlowButton1 : s->AdvGlowButton2)->click();
            }
        });
        messages.clear();
        w->frmSalary->actEdit->trigger();
        // Only the Escape case may produce a message: the save question.
        EXPECT_EQ(texts(), c.leave == Case::EscapeNotSaved ? QStringList{"Данные были изменены. Сохранить?"} : QStringList());
        const QVariantList row = stored(c.id);
        EXPECT_EQ(row.value(0).toString(), c.shownNum);
        EXPECT_DOUBLE_EQ(row.value(3).toDouble(), c.storedSum);
        EXPECT_EQ(row.value(1).toInt(), ivanov);
        // The list shows what is stored, not what was typed and dropped.
        ASSERT_TRUE(w->frmSalary->dataset()->locate("ID", c.id));
        EXPECT_DOUBLE_EQ(w->frmSalary->dataset()->fieldValue("SUMM").toDouble(), c.storedSum);
    }
}

// Four payments sit around one day: at its midnight, in its afternoon, on the next morning and at
// 23:59 the day before. Both ends of the filter are whole days.
TEST_F(SalaryTest, DateFilterTakesInTheWholeOfBothDays)
{
    const QDate day(2026, 3, 10);
    const int midnight = storedPayment("10-1", 100, QDateTime(day, QTime(0, 0)));
    const int afternoon = storedPayment("10-2", 100, QDateTime(day, QTime(15, 30)));
    const int nextDay = storedPayment("10-3", 100, QDateTime(day.addDays(1), QTime(9, 0)));
    const int dayBefore = storedPayment("10-4", 100, QDateTime(day.addDays(-1), QTime(23, 59)));
    w->frmSalary->actRefresh->trigger();
    auto ids = [this] { return shown(w->frmSalary, "ID"); };
    // Sorts the IDs as text, so the expected lists follow the same ordering as the shown IDs they
    // are compared with.
    auto idList = [](std::initializer_list<int> l) {
        QStringList out;
        for (int i : l)
            out << QString::number(i);
        out.sort();
        return out;
    };
    EXPECT_EQ(ids(), idList({midnight, afternoon, nextDay, dayBefore}));
    // An end date of that day still keeps its 15:30 payment, and the 23:59 payment of the day
    // before also stays.
    w->deEnd->setDate(day);
    settle(w->tmrFilter);
    EXPECT_EQ(ids(), idList({midnight, afternoon, dayBefore}));
    w->resize(900, 400);
    picture(w.get(), "SalaryFM");
    // A begin date of that day drops the 23:59 payment of the day before but keeps the one at
    // 00:00.
    w->deBegin->setDate(day);
    settle(w->tmrFilter);
    EXPECT_EQ(ids(), idList({midnight, afternoon}));
    // The minimum date counts as no end date, so the next day's payment comes back.
    w->deEnd->setDate(w->deEnd->minimumDate());   // cleared
    settle(w->tmrFilter);
    EXPECT_EQ(ids(), idList({midnight, afternoon, nextDay}));
    // The number filter adds to the begin date: only "10-3" is left.
    w->NUM_TCX->setText("10-3");
    settle(w->tmrFilter);
    EXPECT_EQ(ids(), idList({nextDay}));
}

TEST_F(SalaryTest, ANewPaymentGivenUpLeavesNoRow)
{
    const int before = count("SALARY");
    onNextDialog([&](TCustomDictFM *c) {
        TSalaryCardFM *s = card(c);
        s->employeeChosen(ivanov, "Иванов", 12000.0);
        // The card was changed by choosing an employee, so closing it asks whether to save, and
        // Cancel answers no.
        answers = {QMessageBox::Cancel};   // "Сохранить?" no
        s->AdvGlowButton2->click();
    });
    w->frmSalary->actAdd->trigger();
    EXPECT_EQ(texts(), QStringList{"Данные были изменены. Сохранить?"});
    // Giving up a new payment leaves the table row count, the debt and the list's row count all as
    // they were.
    EXPECT_EQ(count("SALARY"), before);
    EXPECT_DOUBLE_EQ(debtOf(ivanov), 12000);
    EXPECT_EQ(w->frmSalary->dataset()->rowCount(), before);
}
