/*
 * Tests the users window and its user card against a live database. The fixture makes user 1
 * current and opens a TUsersFM, and each test drives its grids through their actions. Message
 * boxes are answered from the queued `answers`, and the boxes shown are read back from `messages`.
 * A card opened by an edit action is handed to the callback registered with onNextDialog, which
 * must close it itself: AdvGlowButton1 saves, and AdvGlowButton2 closes, asking about unsaved
 * changes. The last test calls TUserCardFM::checkValues directly, with no window.
 */
#include "AppTest.h"

#include "app/uUserCardFM.h"
#include "app/uUsersFM.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

class UsersTest : public AppTest {
protected:
    // CurrentUserID is set before the window is created, and processEvents lets the shown window
    // finish its pending work before any test reads its grids.
    void SetUp() override
    {
        AppTest::SetUp();
        CurrentUserID = 1;
        fm = std::make_unique<TUsersFM>();
        fm->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture tears down, so it never outlives what
        // AppTest set up.
        fm.reset();
        AppTest::TearDown();
    }
    // locate moves the user grid's current row to the given ID. Because this is a helper, a failed
    // ASSERT_TRUE returns only from the helper and not from the test.
    void selectUserRow(int id) { ASSERT_TRUE(fm->frmUser->dataset()->locate(QStringLiteral("ID"), id)); }
    static QLineEdit *passwordEditor(TCustomDictFM *card)
    {
        // qobject_cast yields null when the PASSWORD editor is missing or is not a QLineEdit, so
        // callers that dereference it rely on the card building a line edit.
        return qobject_cast<QLineEdit *>(card->editorOf(QStringLiteral("PASSWORD")));
    }
    static void typePassword(TCustomDictFM *card, const QString &text)
    {
        // Select-all and Backspace clear the old text through key events, so the editor records a
        // change as if a person had typed it before the new text goes in.
        QLineEdit *ed = passwordEditor(card);
        ed->setFocus();
        ed->selectAll();
        pressKey(ed, Qt::Key_Backspace);
        typeText(ed, text);
    }
    int userCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM USERS")).toInt(); }
    std::unique_ptr<TUsersFM> fm;
};

TEST_F(UsersTest, ShowsUsersRolesAndStates)
{
    // The seed data holds one user, two roles and two states.
    EXPECT_EQ(fm->frmUser->dataset()->rowCount(), 1);
    EXPECT_EQ(fm->frmRoles->dataset()->rowCount(), 2);
    EXPECT_EQ(fm->frmStates->dataset()->rowCount(), 2);
    EXPECT_EQ(fm->frmUser->dataset()->value(0, QStringLiteral("USER_NAME")).toString(), QStringLiteral("Администратор"));
    // The column index is asserted first so that isColumnHidden is never asked about -1.
    ASSERT_GE(fm->frmUser->columnOf(QStringLiteral("PASSWORD")), 0);
    EXPECT_TRUE(fm->frmUser->GridView->isColumnHidden(fm->frmUser->columnOf(QStringLiteral("PASSWORD"))));
    // Each grid frame is paired with its expected group title and its add, edit and delete
    // captions, and SCOPED_TRACE names the group in any failure.
    struct Frame {
        TGridFrame *frame;
        const char *group, *add, *edit, *del;
    } frames[] = {
        {fm->frmUser, "Пользователи", "Новый пользователь", "Редактировать пользователя",
         "Вы уверены, что хотите удалить выбранного пользователя?"},
        {fm->frmRoles, "Роли", "Новая роль", "Изменить роль", "Вы уверены, что хотите удалить выбранную роль?"},
        {fm->frmStates, "Статус пользователя", "Новый статус", "Изменить статус",
         "Вы уверены, что хотите удалить выбранный статус?"},
    };
    for (const Frame &f : frames) {
        SCOPED_TRACE(f.group);
        EXPECT_EQ(f.frame->gbGrid->title(), QString::fromUtf8(f.group));
        EXPECT_EQ(f.frame->AddCaption, QString::fromUtf8(f.add));
        EXPECT_EQ(f.frame->EditCaption, QString::fromUtf8(f.edit));
        EXPECT_EQ(f.frame->DelCaption, QString::fromUtf8(f.del));
    }
}

TEST_F(UsersTest, UserOneCannotBeDeletedOthersCan)
{
    const int other = addUser(QStringLiteral("Иванов"), 2);
    // Refresh makes the grid load the user that addUser wrote straight into the database, so
    // selectUserRow can find it.
    fm->frmUser->Refresh();
    const int before = userCount();

    selectUserRow(1);
    fm->frmUser->actDel->trigger();
    EXPECT_EQ(userCount(), before);
    ASSERT_EQ(messages.size(), 1u);   // refused before any question
    EXPECT_EQ(messages[0].text, TUsersFM::DeleteAdminText);

    // Clearing messages makes the second deletion's check start from nothing. The queued Ok
    // answers its confirmation question.
    messages.clear();
    selectUserRow(other);
    answers = {QMessageBox::Ok};
    fm->frmUser->actDel->trigger();
    EXPECT_EQ(userCount(), before - 1);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT ID FROM USERS WHERE ID = ?"), {other}).isNull());
}

TEST_F(UsersTest, UserOneCannotBeBlocked)
{
    selectUserRow(1);
    bool refused = false;
    onNextDialog([&](TCustomDictFM *card) {
        // ASSERT_NE inside the lambda returns from the lambda only. The test then fails through
        // `refused` staying false.
        auto *state = qobject_cast<QComboBox *>(card->editorOf(QStringLiteral("STATE_LKP_STATES_F_STATE_NAME")));
        ASSERT_NE(state, nullptr);
        state->setCurrentIndex(state->findText(QStringLiteral("Заблокирован")));
        card->AdvGlowButton1->click();
        // The refusal counts only if the card is still open after the save attempt and the
        // block-admin text was shown.
        refused = card->isVisible() && texts().contains(TUserCardFM::BlockAdminText);
        answers = {QMessageBox::Cancel};   // "Данные были изменены. Сохранить?" -> no
        card->AdvGlowButton2->click();
    });
    fm->frmUser->actEdit->trigger();
    EXPECT_TRUE(refused);
    // User 1 keeps state 1 after the refused save.
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATE FROM USERS WHERE ID = 1")).toInt(), 1);

    // Another user may be blocked.
    const int other = addUser(QStringLiteral("Иванов"), 2);
    fm->frmUser->Refresh();
    selectUserRow(other);
    onNextDialog([](TCustomDictFM *card) {
        auto *state = qobject_cast<QComboBox *>(card->editorOf(QStringLiteral("STATE_LKP_STATES_F_STATE_NAME")));
        state->setCurrentIndex(state->findText(QStringLiteral("Заблокирован")));
        card->AdvGlowButton1->click();
    });
    fm->frmUser->actEdit->trigger();
    // Picking the blocked state and saving stores 2 for another user.
    EXPECT_EQ(scalar(QStringLiteral("SELECT STATE FROM USERS WHERE ID = ?"), {other}).toInt(), 2);
}

TEST_F(UsersTest, CardMasksThePasswordAndNeverShowsTheStoredOne)
{
    setPassword(1, QStringLiteral("Secret1"));
    fm->frmUser->Refresh();
    selectUserRow(1);
    QString shown;
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    QString masked;
    onNextDialog([&](TCustomDictFM *card) {
        ASSERT_NE(passwordEditor(card), nullptr);
        // The stored password is set to a known value, yet the editor must open empty, so the card
        // never loads the stored digest into view.
        shown = passwordEditor(card)->text();
        mode = passwordEditor(card)->echoMode();
        passwordEditor(card)->setText(QStringLiteral("abc"));
        // displayText applies the Password echo mode, so the three typed characters show as three
        // mask characters.
        masked = passwordEditor(card)->displayText();
        card->AdvGlowButton2->click();
    });
    fm->frmUser->actEdit->trigger();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(mode, QLineEdit::Password);
    EXPECT_EQ(masked, QStringLiteral("***"));
    // The grid's current row does not carry the password either.
    EXPECT_TRUE(fm->frmUser->dataset()->fieldValue(QStringLiteral("PASSWORD")).isNull());
}

TEST_F(UsersTest, TypedPasswordIsStoredAsItsDigestUntouchedOneIsKept)
{
    const int other = addUser(QStringLiteral("Иванов"), 2, QStringLiteral("old"));
    fm->frmUser->Refresh();
    selectUserRow(other);
    // Untouched password: only the name changes.
    onNextDialog([](TCustomDictFM *card) {
        auto *name = qobject_cast<QLineEdit *>(card->editorOf(QStringLiteral("USER_NAME")));
        name->setFocus();
        // typeText adds to the existing text, so "Иванов" followed by "ич" gives "Иванович".
        typeText(name, QStringLiteral("ич"));
        card->AdvGlowButton1->click();
    });
    fm->frmUser->actEdit->trigger();
    EXPECT_EQ(scalar(QStringLiteral("SELECT USER_NAME FROM USERS WHERE ID = ?"), {other}).toString(),
              QStringLiteral("Иванович"));
    // addUser stored the MD5 digest of "old", and a save that leaves the password untouched keeps
    // that digest.
    EXPECT_EQ(storedPassword(other).toString(), TDataDM::MD5(QStringLiteral("old")));

    selectUserRow(other);
    onNextDialog([](TCustomDictFM *card) {
        typePassword(card, QStringLiteral("abc"));
        card->AdvGlowButton1->click();
    });
    fm->frmUser->actEdit->trigger();
    EXPECT_EQ(storedPassword(other).toString(), QStringLiteral("9098b617171e5464c43a69093fed6963"));   // md5("abc")
}

TEST_F(UsersTest, NonLatinPasswordIsRefusedWithNothingStored)
{
    const int other = addUser(QStringLiteral("Иванов"), 2, QStringLiteral("old"));
    fm->frmUser->Refresh();
    // Both ways of saving: "Принять", and closing with changes and answering "save".
    for (bool viaClose : {false, true}) {
        messages.clear();
        selectUserRow(other);
        bool stayedOpen = false;
        onNextDialog([&](TCustomDictFM *card) {
            typePassword(card, QStringLiteral("пароль"));
            if (viaClose) {
                answers = {QMessageBox::Ok};
                card->AdvGlowButton2->click();
            } else {
                card->AdvGlowButton1->click();
            }
            stayedOpen = card->isVisible();
            answers = {QMessageBox::Cancel};
            card->AdvGlowButton2->click();
        });
        fm->frmUser->actEdit->trigger();
        EXPECT_TRUE(stayedOpen) << viaClose;
        EXPECT_TRUE(texts().contains(TUserCardFM::NonAsciiPasswordText)) << viaClose;
        // The digest of "old" is still stored after both attempts, so the refused password never
        // reached the database.
        EXPECT_EQ(storedPassword(other).toString(), TDataDM::MD5(QStringLiteral("old"))) << viaClose;
    }
}

// checkValues takes a user ID, a password and a state and returns an empty string to accept or a
// message text to refuse. A null password means the password was left untouched, while an empty
// string is an erased one. Any non-ASCII character is refused, even a single "é" after ASCII
// letters. For user 1, a state other than 1, null included, gets BlockAdminText.
TEST(UserCardRules, CheckValues)
{
    struct Case {
        int id;
        QVariant password, state;
        QString expected;
    } cases[] = {
        {2, QVariant(), 1, QString()},
        {2, QStringLiteral("Abc-123_!"), 2, QString()},
        {2, QString(), 1, QString()},   // erased: digest of the empty text
        {2, QStringLiteral("пароль"), 1, TUserCardFM::NonAsciiPasswordText},
        {2, QStringLiteral("abcé"), 1, TUserCardFM::NonAsciiPasswordText},
        {1, QVariant(), 1, QString()},
        {1, QVariant(), 2, TUserCardFM::BlockAdminText},
        {1, QVariant(), QVariant(), TUserCardFM::BlockAdminText},
        {1, QStringLiteral("новый"), 1, TUserCardFM::NonAsciiPasswordText},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUserCardFM::checkValues(c.id, c.password, c.state), c.expected)
            << c.id << " " << c.password.toString().toStdString();
}
