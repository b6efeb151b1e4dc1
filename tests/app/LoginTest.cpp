/*
 * Checks the login rules, first through the free functions TDataDM::MD5 and passwordAccepted
 * against tables of cases, then through a TLoginFM dialog that the fixture builds afresh over the
 * AppTest database for each test. Tests that work the dialog without showing it call reloadUsers
 * before they read the user list or pick a user, then go through selectUser and login. They read
 * back the combo items, the password field, the wrong-password notice and the globals
 * CurrentUserID and CurrentUserName. The Execute tests drive the shown modal dialog from
 * onNextModal callbacks that click its buttons.
 */
#include "AppTest.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

// Digests computed outside the program (printf '%s' TEXT | md5sum), with every
// non-Latin UTF-16 code unit written as "?".
TEST(PasswordDigest, MatchesIndependentDigests)
{
    // The expected digest stays a char pointer and is widened with fromLatin1 only at the
    // comparison, so it is matched exactly as a QString, letter case included.
    struct Case {
        QString text;
        const char *digest;
    } cases[] = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("a"), "0cc175b9c0f1b6a831c399e269772661"},
        {QStringLiteral("admin"), "21232f297a57a5a743894a0e4a801fc3"},
        {QStringLiteral("Admin"), "e3afed0047b08059d0fada10f400c1e5"},
        {QStringLiteral("P@ss w0rd!"), "e778edd566f14e9532f7b2f6764b15f6"},
        {QStringLiteral("абв"), "0d1b08c34858921bc7c662b228acb7ba"},          // "???"
        {QStringLiteral("abcд"), "2eb6e0412dc1f3714b225440d47833c5"},         // "abc?"
        {QStringLiteral("x\U0001F600"), "3d7a2aa34e9ffcad1b710871e496b48c"},  // two code units: "x??"
        {QStringLiteral("é"), "d1457b72c3fb323a2671125aef3eab5d"},            // "?"
    };
    // The streamed text names the failing input, since the table rows carry no index.
    for (const Case &c : cases)
        EXPECT_EQ(TDataDM::MD5(c.text), QString::fromLatin1(c.digest)) << c.text.toStdString();
}

// passwordAccepted is checked as a pure function: an empty stored digest lets any typed text in,
// otherwise the digest of the typed text must equal the stored string exactly.
TEST(PasswordDigest, LoginRule)
{
    // The digest a user with the password "Secret1" would have; several rows reuse it.
    const QString stored = TDataDM::MD5(QStringLiteral("Secret1"));
    struct Case {
        QString stored, typed;
        bool accepted;
    } cases[] = {
        {QString(), QString(), true},                       // no password stored
        {QString(), QStringLiteral("anything"), true},
        {stored, QStringLiteral("Secret1"), true},
        {stored, QStringLiteral("secret1"), false},         // letter case counts
        {stored, QString(), false},                         // an empty password
        {stored, QStringLiteral("Secret1 "), false},
        {stored.toUpper(), QStringLiteral("Secret1"), false},   // digests compare exactly
        // Cyrillic letters all digest as "?": equal length, same Latin positions.
        {TDataDM::MD5(QStringLiteral("пароль")), QStringLiteral("секрет"), true},
        {TDataDM::MD5(QStringLiteral("пароль")), QStringLiteral("секре"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(passwordAccepted(c.stored, c.typed), c.accepted)
            << c.stored.toStdString() << " / " << c.typed.toStdString();
}

// Each test gets a new dialog after the base SetUp, and TearDown destroys it before the base's own
// teardown runs, so the dialog never outlives what the base set up.
class LoginTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        login = std::make_unique<TLoginFM>();
    }
    void TearDown() override
    {
        login.reset();
        AppTest::TearDown();
    }
    // Items are read in display order, so comparing with a QStringList also checks order and
    // duplicates.
    QStringList listedNames() const
    {
        QStringList out;
        for (int i = 0; i < login->cxUserName->count(); ++i)
            out << login->cxUserName->itemText(i);
        return out;
    }
    std::unique_ptr<TLoginFM> login;
};

// In a fresh database only user 1 is listed and it has no password: the field is disabled and
// shows a notice instead of being empty, and login goes through with nothing typed.
TEST_F(LoginTest, FreshDatabaseLetsTheAdministratorInWithoutPassword)
{
    login->reloadUsers();
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Администратор")});
    EXPECT_EQ(login->selectedUserID(), 1);
    EXPECT_FALSE(login->cxPassword->isEnabled());
    EXPECT_EQ(login->cxPassword->text(), QStringLiteral("Пароль не задан"));
    EXPECT_TRUE(login->actOK->isEnabled());
    EXPECT_EQ(login->actOK->text(), QStringLiteral("Вход"));
    EXPECT_TRUE(login->login());
    EXPECT_EQ(CurrentUserID, 1);
    EXPECT_EQ(CurrentUserName, QStringLiteral("Администратор"));
}

TEST_F(LoginTest, PasswordIsAskedMaskedAndCheckedExactly)
{
    setPassword(1, QStringLiteral("Secret1"));
    login->reloadUsers();
    ASSERT_TRUE(login->cxPassword->isEnabled());
    EXPECT_EQ(login->cxPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(login->cxPassword->text().isEmpty());
    login->cxPassword->setText(QStringLiteral("Pa1"));
    // Each typed character is masked, so three characters display as three asterisks.
    EXPECT_EQ(login->cxPassword->displayText(), QStringLiteral("***"));

    struct Attempt {
        QString typed;
        bool ok;
    } attempts[] = {{QString(), false}, {QStringLiteral("secret1"), false}, {QStringLiteral("SECRET1"), false},
                    {QStringLiteral("Secret1"), true}};
    // The attempts run in turn on one dialog, with the right password last: CurrentUserID stays 0
    // through the three refusals and becomes 1 only at the end, while the notice is up after each
    // refusal and gone after the success.
    for (const Attempt &a : attempts) {
        login->cxPassword->setText(a.typed);
        EXPECT_EQ(login->login(), a.ok) << a.typed.toStdString();
        EXPECT_EQ(login->wrongPasswordShown(), !a.ok) << a.typed.toStdString();
        EXPECT_EQ(CurrentUserID, a.ok ? 1 : 0);
    }
}

// The case "another user, empty before and after" tried an empty password, and the chosen user's
// field is empty too, so the text never changes; the notice must still go, which shows that
// choosing a user clears it by itself.
TEST_F(LoginTest, WrongPasswordNoticeGoesOnAnyChangeOfThePassword)
{
    setPassword(1, QStringLiteral("x"));
    const int withPassword = addUser(QStringLiteral("Иванов"), 2, QStringLiteral("iv"));
    const int without = addUser(QStringLiteral("Петров"), 2);
    struct Case {
        const char *name;
        const char *tried;   // the wrong password typed before "Вход"
        // A std::function, so the cases can capture the user ids by value.
        std::function<void(TLoginFM *)> change;
    };
    const Case cases[] = {
        {"typed", "q", [](TLoginFM *fm) { fm->cxPassword->setFocus(); typeText(fm->cxPassword, QStringLiteral("y")); }},
        {"set", "q", [](TLoginFM *fm) { fm->cxPassword->setText(QStringLiteral("y")); }},
        {"cleared", "q", [](TLoginFM *fm) { fm->cxPassword->clear(); }},
        {"another user, cleared", "q", [=](TLoginFM *fm) { fm->selectUser(withPassword); }},
        {"another user, empty before and after", "", [=](TLoginFM *fm) { fm->selectUser(withPassword); }},
        {"another user, filled", "q", [=](TLoginFM *fm) { fm->selectUser(without); }},
    };
    // Every case starts from reloadUsers and user 1, so the user, the text and the notice left by
    // the case before do not carry over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        login->reloadUsers();
        ASSERT_TRUE(login->selectUser(1));
        login->cxPassword->setText(QString::fromLatin1(c.tried));
        ASSERT_FALSE(login->login());
        ASSERT_TRUE(login->wrongPasswordShown());
        c.change(login.get());
        EXPECT_FALSE(login->wrongPasswordShown());
        // Both the flag and the label's visibility are checked, since either could change without
        // the other.
        EXPECT_TRUE(login->cxMessage->isHidden());
    }
}

// User 1 stays listed whatever its state, while any other user in state 2 is neither listed nor
// selectable; selectUser returns false for an unlisted or unknown id.
TEST_F(LoginTest, OnlyActiveUsersAndUserOneAreOffered)
{
    const int active = addUser(QStringLiteral("Иванов"), 2, QStringLiteral("iv"));
    const int blocked = addUser(QStringLiteral("Петров"), 2);
    setState(blocked, 2);
    setState(1, 2);   // user 1 is let in whatever its state
    login->reloadUsers();
    EXPECT_TRUE(listedNames().contains(QStringLiteral("Иванов")));
    EXPECT_FALSE(listedNames().contains(QStringLiteral("Петров")));
    EXPECT_FALSE(login->selectUser(blocked));
    EXPECT_FALSE(login->selectUser(4711));   // unknown

    ASSERT_TRUE(login->selectUser(active));
    login->cxPassword->setText(QStringLiteral("iv"));
    EXPECT_TRUE(login->login());
    EXPECT_EQ(CurrentUserID, active);
    EXPECT_EQ(CurrentUserName, QStringLiteral("Иванов"));

    // User 1 has no password here, so login goes through with nothing typed.
    ASSERT_TRUE(login->selectUser(1));
    EXPECT_TRUE(login->login());
    EXPECT_EQ(CurrentUserID, 1);
}

// A CurrentUserID set before reloadUsers is the user preselected.
TEST_F(LoginTest, ShowingAgainPreselectsTheCurrentUser)
{
    const int other = addUser(QStringLiteral("Сидоров"), 2);
    CurrentUserID = other;
    login->reloadUsers();
    EXPECT_EQ(login->selectedUserID(), other);
}

// With user 1 deleted, nobody is left to list: the action and the button are disabled, the message
// label explains why, and login refuses without setting CurrentUserID.
TEST_F(LoginTest, NobodyToLetInDisablesTheLoginButton)
{
    setState(1, 2);
    db().execute(QStringLiteral("DELETE FROM USERS WHERE ID = 1"));
    login->reloadUsers();
    EXPECT_EQ(login->cxUserName->count(), 0);
    EXPECT_FALSE(login->actOK->isEnabled());
    EXPECT_FALSE(login->AdvGlowButton1->isEnabled());
    EXPECT_FALSE(login->cxMessage->isHidden());
    EXPECT_EQ(login->cxMessage->text(), QStringLiteral("Нет пользователей, которым разрешён вход"));
    EXPECT_FALSE(login->login());
    EXPECT_EQ(CurrentUserID, 0);
}

// The same dialog object is shown twice; a wrong password through the OK button keeps it up, and
// the cancel button closes it with Execute returning false.
TEST_F(LoginTest, ExecuteReturnsWhetherTheLoginWentThrough)
{
    setPassword(1, QStringLiteral("pw"));
    // Wrong password: the dialog stays; then cancel.
    onNextModal([](QDialog *d) {
        auto *fm = static_cast<TLoginFM *>(d);
        fm->cxPassword->setText(QStringLiteral("nope"));
        fm->AdvGlowButton1->click();
        EXPECT_TRUE(fm->isVisible());
        EXPECT_TRUE(fm->wrongPasswordShown());
        fm->AdvGlowButton2->click();
    });
    EXPECT_FALSE(login->Execute());
    EXPECT_EQ(CurrentUserID, 0);

    onNextModal([](QDialog *d) {
        auto *fm = static_cast<TLoginFM *>(d);
        EXPECT_FALSE(fm->wrongPasswordShown());   // a fresh showing starts clean
        EXPECT_TRUE(fm->cxPassword->text().isEmpty());
        fm->cxPassword->setText(QStringLiteral("pw"));
        fm->AdvGlowButton1->click();
    });
    EXPECT_TRUE(login->Execute());
    EXPECT_EQ(CurrentUserID, 1);
}

// Neither accept() nor setModalResult(mrOk) closes the dialog while no password has been checked;
// the test then cancels.
TEST_F(LoginTest, ClosingWithOkWithoutTheCheckDoesNotLogIn)
{
    setPassword(1, QStringLiteral("pw"));
    onNextModal([](QDialog *d) {
        auto *fm = static_cast<TLoginFM *>(d);
        fm->accept();                  // no button, no password
        EXPECT_TRUE(fm->isVisible());
        fm->setModalResult(mrOk);
        EXPECT_TRUE(fm->isVisible());
        fm->AdvGlowButton2->click();
    });
    EXPECT_FALSE(login->Execute());
    EXPECT_EQ(CurrentUserID, 0);
}
