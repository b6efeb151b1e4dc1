// The program built with switches for screenshots and the start-up benchmark, read
// from the environment; the program itself knows nothing of them. Linked beside the
// program's own main(), they attach when the application object is made and act on
// the first showing of the login and the main window.
//   VELMORA_SNAPSHOT_DIR=<folder>  the login and then the main window, the users
//       window, the console (developer mode), options and about box, the orders
//       journal and the order, customer and car cards grab themselves
//       to <folder>/*.png; the login goes through with the preselected user and the
//       program ends afterwards.
//   VELMORA_EXIT_AT_LOGIN=1  the program ends as soon as the login window is painted.
//   VELMORA_HOLD=payment|console  (with VELMORA_SNAPSHOT_DIR) instead of the round of
//       windows: the payment dialog for a new order, or a long statement in the
//       console, is left running; <folder>/held appears once it is.

#include "app/uLoginFM.h"
#include "app/uMainFM.h"
#include "app/uScriptFM.h"
#include "app/uUsersFM.h"
#include "db/uDataDM.h"
#include "orders/uPaymentDialogFM.h"
#include "ui/uGridFrame.h"
#include "ui/uBaseForm.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

namespace {
QString snapshotDir() { return qEnvironmentVariable("VELMORA_SNAPSHOT_DIR"); }

void snap(QWidget *w, const QString &name)
{
    if (!w)
        return;
    QDir().mkpath(snapshotDir());
    w->grab().save(QDir(snapshotDir()).filePath(name + QStringLiteral(".png")));
}

// Runs a callback once the widget is on screen (shown and exposed).
void whenExposed(QWidget *w, std::function<void()> fn)
{
    QWindow *h = w->windowHandle();
    if (!h || !h->isExposed()) {
        QTimer::singleShot(5, w, [w, fn = std::move(fn)]() mutable { whenExposed(w, std::move(fn)); });
        return;
    }
    QTimer::singleShot(0, w, std::move(fn));
}

// Opens a modal dialog through its action and grabs it once it is up.
void snapModal(QAction *action, const QString &name)
{
    QTimer::singleShot(600, [name] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            snap(m, name);
            if (auto *d = qobject_cast<QDialog *>(m))
                d->reject();
        }
    });
    action->trigger();
}

// A card a list's Add opens, grabbed once it is up and then cancelled.
void snapCard(TGridFrame *frame, const QString &name)
{
    if (!frame)
        return;
    // The card comes up once the new row is in the list; looked for until then.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [name, poll](int triesLeft) {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d && triesLeft > 0) {
            QTimer::singleShot(100, [poll, triesLeft] { (*poll)(triesLeft - 1); });
            return;
        }
        if (d)
            QTimer::singleShot(400, d, [d, name] {
                snap(d, name);
                d->reject();
            });
    };
    QTimer::singleShot(100, [poll] { (*poll)(50); });
    frame->actAdd->trigger();
}

TGridFrame *frameOf(TMainFM *main, QAction *action, const char *frame)
{
    TfmBase *w = main->showChild(action);
    return w ? w->findChild<TGridFrame *>(QString::fromLatin1(frame)) : nullptr;
}

// The clerk's desk: the orders journal, then the order, customer and car cards.
void snapDesk(TMainFM *main)
{
    main->showChild(main->actShowOrders);
    QTimer::singleShot(800, main, [main] {
        snap(main, QStringLiteral("orders"));
        snapCard(frameOf(main, main->actShowOrders, "frmOrders"), QStringLiteral("ordercard"));
        snapCard(frameOf(main, main->actShowCust, "frmCust"), QStringLiteral("custcard"));
        snapCard(frameOf(main, main->actShowAuto, "frmAuto"), QStringLiteral("autocard"));
        main->close();
    });
}

void loginShown(TLoginFM *login)
{
    if (qEnvironmentVariableIntValue("VELMORA_EXIT_AT_LOGIN")) {
        whenExposed(login, [login] { login->reject(); });
        return;
    }
    if (snapshotDir().isEmpty())
        return;
    whenExposed(login, [login] {
        QTimer::singleShot(400, login, [login] {
            snap(login, QStringLiteral("login"));
            login->AdvGlowButton1->click();
        });
    });
}

void held()
{
    QDir().mkpath(snapshotDir());
    QFile f(QDir(snapshotDir()).filePath(QStringLiteral("held")));
    f.open(QIODevice::WriteOnly);
}

// Leaves the program in the middle of a step, for the tests that end it there.
void hold(TMainFM *main, const QString &what)
{
    if (what == QLatin1String("payment")) {
        QTimer::singleShot(600, [] {
            if (auto *d = qobject_cast<TPaymentDialogFM *>(QApplication::activeModalWidget())) {
                d->cePAYMENT->setText(QStringLiteral("500"));
                held();
            }
        });
        DataDM->Query().execProc(QStringLiteral("spOrdersEmpty"));
        TakePayment(DataDM->Query().firstOutput().toInt(), main);
    } else if (what == QLatin1String("console")) {
        QTimer::singleShot(600, [] { held(); });
        auto *console = new TScriptFM(main);
        console->setAttribute(Qt::WA_DeleteOnClose);
        // billions of rows to count: far longer than any test waits
        console->Memo1->setPlainText(
            QStringLiteral("select count(*) from RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d"));
        console->runScript();
    }
}

void mainShown(TMainFM *main)
{
    if (snapshotDir().isEmpty())
        return;
    if (const QString what = qEnvironmentVariable("VELMORA_HOLD"); !what.isEmpty()) {
        whenExposed(main, [main, what] { QTimer::singleShot(300, main, [main, what] { hold(main, what); }); });
        return;
    }
    whenExposed(main, [main] {
        QTimer::singleShot(600, main, [main] {
            snap(main, QStringLiteral("main"));
            main->showChild(main->actShowUsers);
            QTimer::singleShot(800, main, [main] {
                snap(main, QStringLiteral("users"));
                // The user card with a password typed into it, then left unsaved.
                if (auto *users = qobject_cast<TUsersFM *>(main->childOf(TUsersFM::staticMetaObject))) {
                    QTimer::singleShot(600, [] {
                        auto *card = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                        if (!card)
                            return;
                        if (auto *pw = card->findChild<QLineEdit *>(QStringLiteral("PASSWORD_TCX")))
                            pw->setText(QStringLiteral("secret"));
                        snap(card, QStringLiteral("usercard"));
                        card->QDialog::done(QDialog::Rejected);
                    });
                    users->frmUser->Edit();
                }
                if (main->actShowScript->isVisible())
                    if (auto *console = qobject_cast<TScriptFM *>(main->showChild(main->actShowScript))) {
                        console->Memo1->setPlainText(QStringLiteral("select ID, USER_NAME, STATE from USERS"));
                        console->runScript();
                    }
                QTimer::singleShot(800, main, [main] {
                    if (main->actShowScript->isVisible())
                        snap(main, QStringLiteral("script"));
                    main->showChild(main->actShowSummary);
                    QTimer::singleShot(800, main, [main] {
                        snap(main, QStringLiteral("summary"));
                        snapModal(main->actOptions, QStringLiteral("options"));
                        snapModal(main->actAbout, QStringLiteral("about"));
                        snapDesk(main);
                    });
                });
            });
        });
    });
}

// Watches the whole application for the first showing of each window.
class TStartupHooks : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::Show)
            return false;
        // The login is shown again at a change of user; only the first showing is taken.
        if (auto *login = qobject_cast<TLoginFM *>(watched); login && !FLogin) {
            FLogin = true;
            loginShown(login);
        } else if (auto *main = qobject_cast<TMainFM *>(watched); main && !FMain) {
            FMain = true;
            mainShown(main);
        }
        return false;
    }

private:
    bool FLogin = false, FMain = false;
};

void installStartupHooks()
{
    if (qEnvironmentVariableIsEmpty("VELMORA_SNAPSHOT_DIR") && !qEnvironmentVariableIntValue("VELMORA_EXIT_AT_LOGIN"))
        return;
    qApp->installEventFilter(new TStartupHooks(qApp));
}
}   // namespace

Q_COREAPP_STARTUP_FUNCTION(installStartupHooks)
