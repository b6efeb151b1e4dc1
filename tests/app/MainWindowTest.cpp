/*
 * Checks the main window TMainFM: the parsing of the developer-mode argument, then the window
 * itself, built by the fixture over the test database. open sets the current-user globals before
 * it constructs the window with the fixture's login dialog and the developer flag, then shows it
 * and processes events, so the window starts from that user. Tests open child windows through
 * actions or showChild, look them up with childOf and count them with children(). A closed child
 * goes only once the posted deferred deletes are delivered, which is why several tests flush them
 * before they check. Rights come from the users table: user 1 and role 1 administer, role 2 does
 * not.
 */
#include "AppTest.h"

#include "app/uBackupActions.h"
#include "app/uMainFM.h"
#include "app/uScriptFM.h"
#include "app/uUsersFM.h"
#include "books/uCustFM.h"
#include "books/uServicesFM.h"
#include "orders/uSummaryFM.h"
#include "ui/uGridFrame.h"

#include "db/uBackup.h"

#include <QAction>
#include <QElapsedTimer>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolBar>
#include <QToolTip>

// Only the first argument after the program name counts, and only as the whole word in any letter
// case; a prefix, a suffix, a space or a later position does not.
TEST(DeveloperMode, FirstArgumentInAnyCaseAndNothingElse)
{
    struct Case {
        QStringList args;
        bool developer;
    } cases[] = {
        {{"velmora"}, false},
        {{"velmora", "DEBUG"}, true},
        {{"velmora", "debug"}, true},
        {{"velmora", "DeBuG"}, true},
        {{"velmora", "debug", "more"}, true},
        {{"velmora", "DEBUG2"}, false},
        {{"velmora", "-debug"}, false},
        {{"velmora", " debug"}, false},
        {{"velmora", "x", "DEBUG"}, false},   // only the first argument is read
        {{"velmora", ""}, false},
    };
    // The options for no arguments at all; each case's options must differ from them in
    // developerMode alone.
    const TDataDM::Options plain = TDataDM::optionsFromArguments({"velmora"});
    for (const Case &c : cases) {
        EXPECT_EQ(TDataDM::isDeveloperModeArgument(c.args), c.developer) << c.args.join(' ').toStdString();
        // No argument changes anything but the developer switch.
        const TDataDM::Options o = TDataDM::optionsFromArguments(c.args);
        EXPECT_EQ(o.developerMode, c.developer);
        EXPECT_EQ(o.appDataFolder, plain.appDataFolder);
        EXPECT_EQ(o.programFolder, plain.programFolder);
        EXPECT_EQ(o.connection.target, plain.connection.target);
        EXPECT_EQ(o.connection.user, plain.connection.user);
    }
}

// TearDown destroys the window before the login dialog, because the window was given login.get()
// when it was built.
class MainWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        login = std::make_unique<TLoginFM>();
    }
    void TearDown() override
    {
        main.reset();
        login.reset();
        AppTest::TearDown();
    }
    // The globals are set before the window is constructed, so the caption and the rights read at
    // construction are for that user.
    TMainFM &open(bool developer = false, int userId = 1, const QString &name = QStringLiteral("Администратор"))
    {
        CurrentUserID = userId;
        CurrentUserName = name;
        main = std::make_unique<TMainFM>(login.get(), developer);
        main->show();
        QApplication::processEvents();
        return *main;
    }
    // A maximised child adds " - [its caption]", as frame windows do.
    static bool hasCaption(const TMainFM &m, const QString &caption)
    {
        // For example, "Шиномонтаж [Администратор] - [X]" matches the caption "Шиномонтаж
        // [Администратор]".
        return m.windowTitle() == caption || m.windowTitle().startsWith(caption + QStringLiteral(" - ["));
    }
    std::unique_ptr<TLoginFM> login;
    std::unique_ptr<TMainFM> main;
};

TEST_F(MainWindowTest, CaptionNamesTheUser)
{
    EXPECT_EQ(open().windowTitle(), QStringLiteral("Шиномонтаж [Администратор]"));
}

// The console is offered only when developer mode is on and the user administers; otherwise the
// action is hidden and showChild returns null for it.
TEST_F(MainWindowTest, ScriptConsoleOnlyInDeveloperModeAndOnlyForAdministrators)
{
    const int clerk = addUser(QStringLiteral("Кассир"), 2);
    const int admin = addUser(QStringLiteral("Старший"), 1);
    const struct {
        bool developer;
        int user;
        bool console;
    } cases[] = {{false, 1, false}, {true, 1, true}, {true, admin, true}, {true, clerk, false}, {false, clerk, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "developer " << c.developer << ", user " << c.user);
        TMainFM &m = open(c.developer, c.user, QStringLiteral("Кто-то"));
        EXPECT_EQ(m.actShowScript->isVisible(), c.console);
        EXPECT_EQ(m.showChild(m.actShowScript) != nullptr, c.console);
        // Each case builds a fresh window, so no child window or right carries over.
        main.reset();
    }
}

// An administrator's console goes when a clerk logs in on the same window.
TEST_F(MainWindowTest, TheConsoleClosesWhenTheUserIsNoLongerAnAdministrator)
{
    const int clerk = addUser(QStringLiteral("Кассир"), 2);
    TMainFM &m = open(true);
    ASSERT_NE(m.showChild(m.actShowScript), nullptr);
    // Changing the user and calling setCaption makes the window read the rights again; the console
    // is then closed through a deferred delete, which must be delivered before childOf can return
    // null.
    CurrentUserID = clerk;
    m.setCaption();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m.childOf(TScriptFM::staticMetaObject), nullptr);
    EXPECT_FALSE(m.actShowScript->isVisible());
}

// A second trigger of the same action gives back the window already open, so two kinds give two
// children; after the users window is closed and deleted, showChild builds a new one and the count
// is two again.
TEST_F(MainWindowTest, OneWindowPerKindAndAFreshOneAfterClosing)
{
    TMainFM &m = open(true);
    for (QAction *act : {m.actShowUsers, m.actShowScript}) {
        act->trigger();
        TfmBase *first = m.childOf(act == m.actShowUsers ? TUsersFM::staticMetaObject : TScriptFM::staticMetaObject);
        ASSERT_NE(first, nullptr);
        // A child window takes its title from the text of the action that opened it.
        EXPECT_EQ(first->windowTitle(), act->text());
        act->trigger();
        EXPECT_EQ(m.showChild(act), first);
    }
    EXPECT_EQ(m.children().size(), 2);

    // The first window is brought back to the front when asked for again.
    TfmBase *users = m.childOf(TUsersFM::staticMetaObject);
    m.actShowUsers->trigger();
    EXPECT_EQ(m.mdiArea->activeSubWindow()->widget(), users);

    QPointer<TfmBase> old = users;
    old->parentWidget()->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    TfmBase *fresh = m.showChild(m.actShowUsers);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(m.children().size(), 2);
}

TEST_F(MainWindowTest, EveryWindowKindIsEnabled)
{
    TMainFM &m = open();
    for (QAction *a : {m.actShowUsers, m.actShowEmpls, m.actShowServices, m.actShowCust, m.actShowAuto,
                       m.actRequisits, m.actShowPayments, m.actShowSalary, m.actShowOrders, m.actOptions, m.actAbout,
                       m.actChangeUser, m.actExit})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

// The right is checked twice: in the action's enabled state and again inside showChild, which
// refuses with a single message.
TEST_F(MainWindowTest, UsersWindowOnlyForAdministrators)
{
    const int operatorId = addUser(QStringLiteral("Оператор1"), 2);
    const int adminId = addUser(QStringLiteral("Админ2"), 1);
    struct Case {
        int id;
        bool allowed;
    } cases[] = {{1, true}, {adminId, true}, {operatorId, false}};
    for (const Case &c : cases) {
        // Cleared per case, so the message count belongs to this case alone.
        messages.clear();
        TMainFM &m = open(false, c.id, QStringLiteral("u"));
        EXPECT_EQ(m.actShowUsers->isEnabled(), c.allowed) << c.id;
        // Even when the action is reached some other way, the window is refused.
        TfmBase *w = m.showChild(m.actShowUsers);
        EXPECT_EQ(w != nullptr, c.allowed) << c.id;
        EXPECT_EQ(messages.empty(), c.allowed) << c.id;
        if (!c.allowed) {
            EXPECT_EQ(texts(), QStringList{QStringLiteral("Справочник пользователей доступен только администратору.")});
        }
        main.reset();
    }

    // User 1 keeps the right whatever role it is given.
    db().execute(QStringLiteral("UPDATE USERS SET ID_ROLE = 2 WHERE ID = 1"));
    // mayAdministerUsers reads the users table at the time of the call, so a role change counts at
    // once, and user 1 keeps the right whatever its role.
    EXPECT_TRUE(TMainFM::mayAdministerUsers(1));
    // A role taken away counts at once.
    db().execute(QStringLiteral("UPDATE USERS SET ID_ROLE = 2 WHERE ID = ?"), {adminId});
    EXPECT_FALSE(TMainFM::mayAdministerUsers(adminId));
}

// A cancelled change of user keeps the user, the caption and the open windows; a change to an
// operator then disables the users action and closes its window.
TEST_F(MainWindowTest, ChangingUserCancelledKeepsEverything)
{
    const int other = addUser(QStringLiteral("Оператор1"), 2);
    TMainFM &m = open();
    m.actShowUsers->trigger();
    onNextModal([](QDialog *d) { static_cast<TfmDialog *>(d)->AdvGlowButton2->click(); });
    m.actChangeUser->trigger();
    EXPECT_EQ(CurrentUserID, 1);
    EXPECT_TRUE(hasCaption(m, QStringLiteral("Шиномонтаж [Администратор]"))) << m.windowTitle().toStdString();
    EXPECT_NE(m.childOf(TUsersFM::staticMetaObject), nullptr);

    // Logging in as an operator changes the caption; the users window goes away.
    onNextModal([other](QDialog *d) {
        auto *fm = static_cast<TLoginFM *>(d);
        EXPECT_EQ(fm->selectedUserID(), 1);   // the current user preselected
        ASSERT_TRUE(fm->selectUser(other));
        fm->AdvGlowButton1->click();
    });
    EXPECT_TRUE(m.changeUser());
    EXPECT_EQ(CurrentUserID, other);
    EXPECT_TRUE(hasCaption(m, QStringLiteral("Шиномонтаж [Оператор1]"))) << m.windowTitle().toStdString();
    EXPECT_FALSE(m.actShowUsers->isEnabled());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m.childOf(TUsersFM::staticMetaObject), nullptr);
    // The users window was the only one open, so the area is left empty.
    EXPECT_TRUE(m.mdiArea->subWindowList().isEmpty());
}

// answers feeds the replies of the message boxes: Cancel keeps the window up, Ok closes it.
TEST_F(MainWindowTest, ExitAsksFirst)
{
    TMainFM &m = open();
    answers = {QMessageBox::Cancel};
    m.actExit->trigger();
    EXPECT_TRUE(m.isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Подтверждение"));
    EXPECT_EQ(messages[0].text, QStringLiteral("Закрыть приложение?"));
    answers = {QMessageBox::Ok};
    m.actExit->trigger();
    EXPECT_FALSE(m.isVisible());
}

TEST_F(MainWindowTest, ToolBarTipsOnlyForActionsWithAHint)
{
    TMainFM &m = open(true);
    // Those without a hint first: a tip once up stays a while, and a new one replaces its text.
    struct Case {
        QAction *action;
        QString tip;   // empty: no tip at all
    } cases[] = {
        {m.actAbout, QString()},
        {m.actShowScript, QString()},
        {m.actShowUsers, QStringLiteral("Справочник пользователей")},
        {m.actShowServices, QStringLiteral("Справочник услуг")},
        {m.actShowEmpls, QStringLiteral("Справочник сотрудников")},
        {m.actShowCust, QStringLiteral("Справочник клиентов")},
        {m.actShowAuto, QStringLiteral("Справочник автомобилей")},
        {m.actShowPayments, QStringLiteral("Платежи")},
        {m.actShowOrders, QStringLiteral("Заказы")},
        {m.actShowSalary, QStringLiteral("Журнал з/п")},
        {m.actShowSummary, QStringLiteral("Сводка")},
        {m.actShowStorage, QStringLiteral("Хранение шин")},
    };
    QStringList onToolBar;
    for (QAction *a : m.ToolBar->actions())
        if (!a->isSeparator())
            onToolBar << a->objectName();
    // Every action on the toolbar must have a row, so one added without a case fails here.
    ASSERT_EQ(onToolBar.size(), int(std::size(cases)));
    // A tip left up from before would make the first hint-less case read a stale text, so it is
    // hidden and the test waits up to 2 s for it to go.
    QToolTip::hideText();
    QElapsedTimer t;
    t.start();
    while (QToolTip::isVisible() && t.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        QWidget *button = m.ToolBar->widgetForAction(c.action);
        ASSERT_NE(button, nullptr);
        const QPoint at = button->rect().center();
        // A tooltip help event is sent at the button's centre, as the mouse would; when no tip is
        // visible the result counts as empty.
        QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip);
    }
    QToolTip::hideText();
}

// An operator gets neither action. For an administrator, backup writes one .fbk into
// Backup::folder and reports it; restore asks first and, when answered Ok, closes every child
// window and brings back the settings as they were at the backup.
TEST_F(MainWindowTest, BackupAndRestoreFromTheFileMenuForAdministratorsOnly)
{
    const int operatorId = addUser(QStringLiteral("Оператор1"), 2);
    {
        TMainFM &op = open(false, operatorId, QStringLiteral("u"));
        EXPECT_FALSE(op.actBackup->isEnabled());
        EXPECT_FALSE(op.actRestore->isEnabled());
        main.reset();
    }
    messages.clear();
    TMainFM &m = open();
    const QList<QAction *> fileMenu = m.menuBar()->actions().first()->menu()->actions();
    EXPECT_EQ(fileMenu.indexOf(m.actBackup), 0);
    EXPECT_EQ(fileMenu.indexOf(m.actRestore), 1);
    EXPECT_EQ(m.actBackup->text(), QStringLiteral("Резервная копия…"));
    EXPECT_EQ(m.actRestore->text(), QStringLiteral("Восстановить из копии…"));

    m.actBackup->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.back().text.startsWith(QStringLiteral("Резервная копия сохранена"))) << messages.back().text.toStdString();
    const QStringList made = QDir(Backup::folder(dm())).entryList({QStringLiteral("*.fbk")});
    ASSERT_EQ(made.size(), 1);
    const QString file = Backup::folder(dm()) + made.first();

    // Changed after the backup, so the restore shows whether the old value "A-" comes back.
    dm().SetConfigString(QStringLiteral("ORDERSNUM"), QStringLiteral("Б-"));
    ASSERT_TRUE(m.showChild(m.actShowUsers));
    BackupActions::setFileChooser([&](QWidget *, const QString &) { return file; });
    // The chooser is put back to its default when the test ends, even after a failed assertion.
    const auto done = qScopeGuard([] { BackupActions::setFileChooser(nullptr); });

    answers = {QMessageBox::Cancel};   // the question is answered no: nothing happens
    m.actRestore->trigger();
    EXPECT_EQ(m.children().size(), 1);
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("Б-"));

    messages.clear();
    m.actRestore->trigger();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages.front().caption, QStringLiteral("Подтверждение"));
    EXPECT_TRUE(messages.back().text.startsWith(QStringLiteral("База данных восстановлена"))) << messages.back().text.toStdString();
    EXPECT_TRUE(m.children().isEmpty());
    EXPECT_EQ(dm().GetConfigString(QStringLiteral("ORDERSNUM")), QStringLiteral("A-"));
    EXPECT_TRUE(m.actBackup->isEnabled());
}

// The summary's customerRequested and serviceRequested open the customer and service windows with
// the grid's current row on the asked id, and no message is shown.
TEST_F(MainWindowTest, SummaryOpensTheCustomerAndTheServiceAskedFor)
{
    const int cust = dm().Query().execProc(QStringLiteral("spCustEmpty")).value(QStringLiteral("ID")).toInt();
    QVariantList custRow{cust, QStringLiteral("Должник")};
    // The row is padded with invalid QVariants to the 19 values the procedure is given; only the
    // id and the name are set.
    custRow.resize(19);
    dm().Query().execProc(QStringLiteral("spCustEdit"), custRow);
    const int serv = dm().Query().execProc(QStringLiteral("spServEmpty")).value(QStringLiteral("ID")).toInt();
    TMainFM &m = open();
    auto *summary = qobject_cast<TSummaryFM *>(m.showChild(m.actShowSummary));
    ASSERT_NE(summary, nullptr);

    emit summary->customerRequested(cust);
    TfmBase *custs = m.childOf(TCustFM::staticMetaObject);
    ASSERT_NE(custs, nullptr);
    EXPECT_EQ(m.mdiArea->activeSubWindow()->widget(), custs);
    EXPECT_EQ(custs->findChild<TGridFrame *>(QStringLiteral("frmCust"))->dataset()->fieldValue(QStringLiteral("ID")).toInt(),
              cust);

    emit summary->serviceRequested(serv);
    TfmBase *servs = m.childOf(TServicesFM::staticMetaObject);
    ASSERT_NE(servs, nullptr);
    EXPECT_EQ(servs->findChild<TGridFrame *>(QStringLiteral("frmServ"))->dataset()->fieldValue(QStringLiteral("ID")).toInt(),
              serv);
    EXPECT_TRUE(messages.empty());
}
