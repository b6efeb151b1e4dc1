/*
 * Drives the employee picker dialog and the employees window against a test database. Each test
 * seeds rows through fixture helpers, then opens a window or runs the picker's Execute, and does
 * its clicking and reading inside the callback given to onNextModal or onNextDialog, while that
 * window is open. Results are then checked both in the widgets and by SQL. The fixture keeps a
 * messages list of the message boxes shown and an answers queue of replies, and tests clear or set
 * these before each action that asks a question.
 */
#include "BooksUiTest.h"

#include "books/uEmplDialogFM.h"
#include "books/uEmplsFM.h"

#include <QAction>
#include <QDate>
#include <QElapsedTimer>
#include <QPushButton>

namespace {

// Adds the two steps the picker tests share: waiting out the filter timer and choosing a row by
// name.
class EmplsTest : public BooksUiTest {
protected:
    // Lets the filter timer fire.
    static void settle(int ms = 250)
    {
        // Events are pumped for the whole interval rather than once, since a timer that has not
        // elapsed would not fire on a single processEvents call; with the default 250 ms the loop
        // keeps going until 250 ms have passed, and each call handles events for at most 10 ms.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // An ASSERT inside a helper returns only from the helper, so if no row has the name the click
    // is skipped, the name is printed with the failure, and the calling test carries on.
    static void pick(TEmplDialogFM *dlg, const QString &name)
    {
        ASSERT_TRUE(dlg->frmEmpl->dataset()->locate(QStringLiteral("EMPL_NAME"), name)) << name.toStdString();
        dlg->AdvGlowButton1->click();
    }
};

} // namespace

// One picker is run in each of its three modes; the service is linked only to Борис and Виктор, so
// the service mode must show a narrower list than the other two.
TEST_F(EmplsTest, ThePickerReturnsTheChosenRowInEachOfItsUses)
{
    const int a = addEmployee(QStringLiteral("Алексей"));
    const int b = addEmployee(QStringLiteral("Борис"));
    const int c = addEmployee(QStringLiteral("Виктор"));
    const int serv = addService(QStringLiteral("Монтаж"), QVariant());
    assign(serv, b);
    assign(serv, c);
    // The service id is set on the dataset looked up by the same name that the second case passes
    // to useDataset, before any dialog opens.
    dm().dataset(QStringLiteral("spGetEmployeeByService"))->setParam(QStringLiteral("ID_SERV"), serv);

    struct Use {
        const char *name;
        const char *dataset;   // empty: all employees
        QStringList shown;
        QString picked;
        int id;
    };
    // Each case picks a different row, so ID and EMPL_NAME are checked against three different
    // employees.
    const Use uses[] = {
        {"all employees", "", {"Алексей", "Борис", "Виктор"}, "Борис", b},
        {"the employees of a service", "spGetEmployeeByService", {"Борис", "Виктор"}, "Виктор", c},
        {"salary: employees with their debt", "spGetEmployeeDebt", {"Алексей", "Борис", "Виктор"}, "Алексей", a},
    };
    for (const Use &u : uses) {
        SCOPED_TRACE(u.name);
        TEmplDialogFM dlg;
        // useDataset is called only for a non-empty name.
        if (*u.dataset)
            dlg.useDataset(QString::fromLatin1(u.dataset));
        QStringList shown;
        // The list is read and the row picked while the dialog is open; shown is captured by
        // reference so the checks after Execute can see it.
        onNextModal([&](QDialog *) {
            shown = names(dlg.frmEmpl, QStringLiteral("EMPL_NAME"));
            pick(&dlg, u.picked);
        });
        ASSERT_TRUE(dlg.Execute());
        // Sorted so that only the set of names is compared; for example the service mode must
        // yield exactly Борис, Виктор whatever order the grid uses.
        shown.sort();
        EXPECT_EQ(shown, u.shown);
        EXPECT_EQ(dlg.ID, u.id);
        EXPECT_EQ(dlg.EMPL_NAME, u.picked);
    }
    // Checked once after all three uses: none of them may have raised a message box, and a failure
    // prints their texts.
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}

// The combo box acts as the filter: choosing a name, choosing the empty entry, and typing a name
// with Enter each change the visible rows, and a double click then picks.
TEST_F(EmplsTest, ThePickersFilterNarrowsToOneEmployeeAndADoubleClickChooses)
{
    addEmployee(QStringLiteral("Алексей"));
    const int b = addEmployee(QStringLiteral("Борис"));
    addEmployee(QStringLiteral("Виктор"));

    TEmplDialogFM dlg;
    // Initialised to -1 so that a callback that never ran fails every count check instead of
    // passing by chance.
    int narrowed = -1, all = -1, again = -1;
    bool typedStays = false;
    onNextModal([&](QDialog *) {
        EXPECT_EQ(dlg.EMPL_TCX->count(), 4);   // the empty entry and three names
        all = dlg.frmEmpl->visibleRowCount();
        choose(dlg.EMPL_TCX, QStringLiteral("Борис"));
        // settle follows each combo change because the narrowing waits for a timer; reading the
        // count at once would still see all three rows.
        settle();
        narrowed = dlg.frmEmpl->visibleRowCount();
        dlg.EMPL_TCX->setCurrentIndex(0);   // the empty entry: everyone again
        settle();
        again = dlg.frmEmpl->visibleRowCount();
        // A name typed and Enter: the list narrows at once and the dialog stays.
        dlg.EMPL_TCX->setFocus();
        typeText(dlg.EMPL_TCX->lineEdit(), QStringLiteral("Борис"));
        pressKey(dlg.EMPL_TCX->lineEdit(), Qt::Key_Return);
        // Read before the double click, the only step here meant to close the dialog; no settle
        // precedes it, so a narrowing that waited for the timer would leave more than one row and
        // fail.
        typedStays = dlg.isVisible() && dlg.frmEmpl->visibleRowCount() == 1;
        // The double click picks the current row, which after the narrowing is the only visible
        // one, Борис, so the ID checked below is b.
        dlg.frmEmpl->DblClick();
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(all, 3);
    EXPECT_EQ(narrowed, 1);
    EXPECT_EQ(again, 3);
    EXPECT_TRUE(typedStays);
    EXPECT_EQ(dlg.ID, b);
    EXPECT_EQ(dlg.EMPL_NAME, QStringLiteral("Борис"));
    EXPECT_EQ(dlg.frmEmpl->visibleRowCount(), 3);   // the filter is cleared on choosing
}

// Three ways of leaving the picker, run with no employees in the database; each must leave ID and
// EMPL_NAME untouched.
TEST_F(EmplsTest, ACancelledOrEmptyPickerReturnsNothing)
{
    // The empty table is a precondition: with no rows the OK action is expected to be disabled in
    // every case.
    ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMPLS")), 0);
    struct Way {
        const char *name;
        // Called inside the modal callback with the open dialog.
        std::function<void(TEmplDialogFM *)> close;
    };
    const Way ways[] = {
        {"Отмена", [](TEmplDialogFM *d) { d->AdvGlowButton2->click(); }},
        {"Escape", [](TEmplDialogFM *d) { pressKey(d, Qt::Key_Escape); }},
        {"Принять on an empty list", [](TEmplDialogFM *d) {
             d->AdvGlowButton1->click();   // disabled: nothing happens
             // reject is needed because the disabled button leaves the dialog open and Execute
             // would not return.
             d->reject();
         }},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.name);
        TEmplDialogFM dlg;
        // 77 is a sentinel: any leave that wrote an ID, even 0, would change it.
        dlg.ID = 77;
        // Starts true so that only a value read from the open dialog can make the check pass.
        bool okEnabled = true;
        onNextModal([&](QDialog *) {
            okEnabled = dlg.actOK->isEnabled();
            w.close(&dlg);
        });
        // Execute returns false for every way of leaving.
        EXPECT_FALSE(dlg.Execute());
        EXPECT_FALSE(okEnabled);
        EXPECT_EQ(dlg.ID, 77);
        EXPECT_TRUE(dlg.EMPL_NAME.isEmpty());
    }
}

// Add and edit go through the card dialog; deletion is then tried while the employee is still
// linked to a service, and again after the link is removed.
TEST_F(EmplsTest, AnEmployeeIsAddedEditedAndDeletedUnlessStillReferenced)
{
    TEmplsFM fm;
    fm.show();
    QApplication::processEvents();
    // The position and state lookups must already hold 3 and 2 rows before any employee exists;
    // the card below chooses a position from these.
    EXPECT_EQ(fm.frmPositions->dataset()->rowCount(), 3);
    EXPECT_EQ(fm.frmEmplStates->dataset()->rowCount(), 2);

    onNextDialog([&](TCustomDictFM *card) {
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Новый сотрудник"));
        retype(card->editorOf(QStringLiteral("EMPL_NAME")), QStringLiteral("Пётр"));
        choose(card->editorOf(QStringLiteral("ID_POSIT_LKP_POSITS_F_POS_NAME")), QStringLiteral("Менеджер"));
        card->AdvGlowButton1->click();
    });
    // Triggering the action opens the card, so the callback has to be registered first.
    fm.frmEmpls->actAdd->trigger();
    EXPECT_EQ(names(fm.frmEmpls, QStringLiteral("EMPL_NAME")), QStringList{QStringLiteral("Пётр")});
    // The new row's id is looked up by name so that the edit and the deletes below are checked
    // against that one row.
    const int id = scalar(QStringLiteral("SELECT ID FROM EMPLS WHERE EMPL_NAME = 'Пётр'")).toInt();
    ASSERT_GT(id, 0);

    onNextDialog([&](TCustomDictFM *card) {
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Редактировать сотрудника"));
        retype(card->editorOf(QStringLiteral("EMPL_NAME")), QStringLiteral("Пётр Ильин"));
        card->AdvGlowButton1->click();
    });
    fm.frmEmpls->actEdit->trigger();
    EXPECT_EQ(scalar(QStringLiteral("SELECT EMPL_NAME FROM EMPLS WHERE ID = ?"), {id}).toString(),
              QStringLiteral("Пётр Ильин"));
    EXPECT_EQ(names(fm.frmEmpls, QStringLiteral("EMPL_NAME")), QStringList{QStringLiteral("Пётр Ильин")});

    // Still assigned to a service: the database refuses, the row stays.
    const int link = assign(addService(QStringLiteral("Монтаж"), QVariant()), id);
    // Cleared so the count covers only this delete: the question and then the database's refusal,
    // whose text is only required to be non-empty.
    messages.clear();
    fm.frmEmpls->actDel->trigger();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Вы уверены, что хотите удалить выбранного сотрудника?"));
    EXPECT_FALSE(messages[1].text.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMPLS WHERE ID = ?"), {id}), 1);
    EXPECT_EQ(fm.frmEmpls->dataset()->rowCount(), 1);

    // Removing the link through the stored procedure lets the second delete succeed, and now only
    // the question is shown.
    dm().Query().execProc(QStringLiteral("spServEmplDel"), {link});
    messages.clear();
    fm.frmEmpls->actDel->trigger();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EMPLS")), 0);
    EXPECT_EQ(fm.frmEmpls->dataset()->rowCount(), 0);
}

// Dismissal is run for a cancel, an active employee and one already dismissed, then once more
// after the dismissed state has been deleted, so that the database rejects the update.
TEST_F(EmplsTest, DismissalAsksSetsTheStateAndDateAndReportsAFailureWithItsLeadIn)
{
    const int active = addEmployee(QStringLiteral("Сергей"), 1);
    const int gone = addEmployee(QStringLiteral("Олег"), 2);
    // Олег gets a finish date in the past so the third case can show that dismissal keeps an
    // existing date instead of writing today's.
    db().execute(QStringLiteral("UPDATE EMPLS SET FINISH_DATE = '2020-01-15' WHERE ID = ?"), {gone});
    TEmplsFM fm;
    fm.show();
    QApplication::processEvents();
    // Both lambdas read the current value from the database, not from the grid.
    auto state = [&](int id) { return scalar(QStringLiteral("SELECT ID_ESTAT FROM EMPLS WHERE ID = ?"), {id}); };
    auto finish = [&](int id) {
        return scalar(QStringLiteral("SELECT FINISH_DATE FROM EMPLS WHERE ID = ?"), {id}).toDateTime().date();
    };

    struct Case {
        const char *name;
        int id;
        QMessageBox::StandardButton answer;
        int state;
        QDate finish;
    };
    // The cancelled case comes first and uses the active employee, so the second case still finds
    // state 1 and no date; swapping them would break that.
    const Case cases[] = {
        {"cancelled", active, QMessageBox::Cancel, 1, QDate()},
        {"an active employee", active, QMessageBox::Ok, 2, QDate::currentDate()},
        {"one already dismissed keeps the date", gone, QMessageBox::Ok, 2, QDate(2020, 1, 15)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // One answer per case, since the confirmation is the only box expected.
        answers = {c.answer};
        // The grid's current row decides who is dismissed, so it is moved to the case's employee
        // before each trigger, and the name for the expected question is read from that row.
        ASSERT_TRUE(fm.frmEmpls->dataset()->locate(QStringLiteral("ID"), c.id));
        const QString name = fm.frmEmpls->dataset()->fieldValue(QStringLiteral("EMPL_NAME")).toString();
        fm.actDismiss->trigger();
        ASSERT_EQ(messages.size(), 1u) << texts().join('\n').toStdString();
        EXPECT_EQ(messages[0].caption, QStringLiteral("Подтверждение"));
        EXPECT_EQ(messages[0].text, QStringLiteral("Вы уверены, что хотите уволить сотрудника ") + name + QStringLiteral("?"));
        EXPECT_EQ(state(c.id).toInt(), c.state);
        EXPECT_EQ(finish(c.id), c.finish);
        // The grid shows what the database holds.
        ASSERT_TRUE(fm.frmEmpls->dataset()->locate(QStringLiteral("ID"), c.id));
        EXPECT_EQ(fm.frmEmpls->dataset()->fieldValue(QStringLiteral("ID_ESTAT_LKP_ESTATS_F_NAME")).toInt(), c.state);
    }

    // The state "Уволен" gone from the book: the database refuses and the employee stays as it was.
    const int other = addEmployee(QStringLiteral("Игорь"), 1);
    // Every state-2 employee is moved back to 1 first so that deleting state 2 is not blocked by
    // them.
    db().execute(QStringLiteral("UPDATE EMPLS SET ID_ESTAT = 1 WHERE ID_ESTAT = 2"));
    db().execute(QStringLiteral("DELETE FROM ESTATS WHERE ID = 2"));
    // Refresh so the grid holds Игорь, added after the window opened.
    fm.frmEmpls->Refresh();
    ASSERT_TRUE(fm.frmEmpls->dataset()->locate(QStringLiteral("ID"), other));
    messages.clear();
    fm.actDismiss->trigger();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].text.startsWith(TEmplsFM::DismissErrorLead)) << messages[1].text.toStdString();
    // More than ten characters beyond the lead-in are required, so the message must carry the
    // database's error text and not the lead-in alone.
    EXPECT_GT(messages[1].text.size(), TEmplsFM::DismissErrorLead.size() + 10);
    EXPECT_EQ(state(other).toInt(), 1);
    EXPECT_FALSE(finish(other).isValid());
}
