// The books from the keyboard: a customer found and deleted after its question, and
// a car whose new model is typed and accepted at once.
#include "CustAutoFixture.h"

#include "books/uAutoFM.h"
#include "books/uCustFM.h"

#include <QTest>

namespace {

// Sends real key events to whatever widget holds focus, so each step also checks that focus went
// where the keyboard would take it.
class KeyboardBooksTest : public CustAutoTest {
protected:
    static void activate(QWidget *window)
    {
        window->activateWindow();
        // Keys go to the focus widget, so the window must be active first; waits up to 2000 ms and
        // records a failure if it never becomes active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 2000));
    }
    static void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *f = QApplication::focusWidget();
        // ASSERT_NE returns from the helper only; the test goes on with the key unsent.
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f, Qt::Key(k), mods);
    }
    // Typed letter by letter (QTest knows Latin keys only; others go as their text).
    static void type(const QString &text)
    {
        for (const QChar ch : text) {
            QWidget *f = QApplication::focusWidget();
            ASSERT_NE(f, nullptr);
            // Characters below 128 go through keyClick as ASCII; "петр", for example, takes the
            // other branch for each letter: a press and a release with key 0 carrying the
            // character as text.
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
};

} // namespace

// Ctrl+F opens the grid's search, Down leaves it for the rows, and Delete asks before deleting.
TEST_F(KeyboardBooksTest, ACustomerIsFoundAndDeletedAfterItsQuestion)
{
    const int ivanov = addCust(QStringLiteral("Иванов"));
    const int petrov = addCust(QStringLiteral("Петров"));
    TCustFM w;
    w.resize(900, 500);
    w.show();
    activate(&w);
    TGridFrame *f = w.frmCust;
    f->GridView->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    type(QStringLiteral("петр"));
    key(Qt::Key_Down);   // from the search to the rows
    // Down must move focus from the search back to the grid, and the search must have made
    // Петров's row current.
    ASSERT_EQ(QApplication::focusWidget(), f->GridView);
    ASSERT_EQ(f->dataset()->fieldValue(QStringLiteral("ID")).toInt(), petrov);
    // Cancelled first: nothing goes.
    answers = {QMessageBox::Cancel};
    // With Cancel queued, the first Delete only asks.
    key(Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Вы уверены, что хотите удалить выбранного клиента?"));
    EXPECT_EQ(count(QStringLiteral("CUST"), QStringLiteral("ID = ?"), {petrov}), 1);
    // The second Delete asks again; with no Cancel queued the deletion goes through, Петров is
    // gone and Иванов stays.
    key(Qt::Key_Delete);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(count(QStringLiteral("CUST"), QStringLiteral("ID = ?"), {petrov}), 0);
    EXPECT_EQ(count(QStringLiteral("CUST"), QStringLiteral("ID = ?"), {ivanov}), 1);
}

TEST_F(KeyboardBooksTest, AModelTypedIntoTheCarCardAndAcceptedAtOnceIsTheCarsModel)
{
    struct Case {
        const char *plate;    // typed in the Latin layout
        const char *model;
        Qt::Key key;   // with Ctrl: the main Enter or the keypad's
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {{"a100aa69", "Нива", Qt::Key_Return, Qt::ControlModifier},
                          {"b200bb69", "Гранта", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier}};
    TAutoFM w;
    w.resize(1000, 500);
    w.show();
    activate(&w);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        // The card is filled from the callback: the plate goes into GOSNUM, the model is typed as
        // new text into the lookup, and Ctrl+Enter must close the card at once.
        onNextDialog([&](TCustomDictFM *card) {
            activate(card);
            card->editorOf(QStringLiteral("GOSNUM"))->setFocus();
            type(QString::fromUtf8(c.plate));
            card->editorOf(QStringLiteral("ID_MOD_LKP_MODAUTO_F_MOD_NAME"))->setFocus();
            type(QString::fromUtf8(c.model));
            key(c.key, c.mods);
            EXPECT_FALSE(card->isVisible());
        });
        activate(&w);
        w.frmAuto->GridView->setFocus();
        // Insert in the grid opens the card; NewID then gives the id that the queries below read
        // back.
        key(Qt::Key_Insert);
        const int car = w.frmAuto->NewID;
        EXPECT_EQ(scalar(QStringLiteral("SELECT M.MOD_NAME FROM AUTO A JOIN MODAUTO M ON M.ID = A.ID_MODEL WHERE A.ID = ?"),
                         {car})
                      .toString(),
                  QString::fromUtf8(c.model));
        // The stored plate is compared with plateText applied to the typed Latin text, not with
        // the typed text itself.
        EXPECT_EQ(scalar(QStringLiteral("SELECT GOSNUM FROM AUTO WHERE ID = ?"), {car}).toString(),
                  plateText(QString::fromUtf8(c.plate)));
    }
    EXPECT_TRUE(messages.empty()) << texts().join('\n').toStdString();
}
