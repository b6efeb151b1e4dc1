/*
 * Snapshots the login and main windows into a folder named by the environment, or rejects the
 * login at once; with neither variable set it does nothing. TFirstPaint holds a callback until its
 * widget is shown and its native window exposed, then runs it once. The main window's steps are a
 * chain of single-shot timers, each grabbing the current window before opening the next one, and
 * the chain ends by closing the main window.
 */
#include "app/uStartupHooks.h"

#include "app/uLoginFM.h"
#include "app/uMainFM.h"
#include "app/uScriptFM.h"
#include "app/uUsersFM.h"
#include "ui/uGridFrame.h"
#include "ui/uBaseForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace {
QString snapshotDir() { return qEnvironmentVariable("VELMORA_SNAPSHOT_DIR"); }

// A null widget is skipped. The folder is made on every call, so it need not exist beforehand.
void snap(QWidget *w, const QString &name)
{
    if (!w)
        return;
    QDir().mkpath(snapshotDir());
    w->grab().save(QDir(snapshotDir()).filePath(name + QStringLiteral(".png")));
}

// Runs a callback once, when a widget is first on screen (shown and exposed).
class TFirstPaint : public QObject {
public:
    TFirstPaint(QWidget *w, std::function<void()> fn) : QObject(w), FWidget(w), FFn(std::move(fn))
    {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Returning false lets Show go on. The exposure check waits for the next event-loop pass.
        if (e->type() == QEvent::Show && FFn)
            QTimer::singleShot(0, this, [this] { waitExposed(); });
        return false;
    }

private:
    void waitExposed()
    {
        if (!FFn)
            return;
        QWindow *h = FWidget->windowHandle();
        // Until the native window exists and is exposed, this polls again every 5 ms.
        if (!h || !h->isExposed()) {
            QTimer::singleShot(5, this, [this] { waitExposed(); });
            return;
        }
        // FFn is cleared by hand because a moved-from std::function need not be empty. Both
        // handlers test FFn, so any later Show event does nothing.
        auto fn = std::move(FFn);
        FFn = nullptr;
        // The widget is the context, so the queued callback is dropped if the widget is destroyed
        // first.
        QTimer::singleShot(0, FWidget, fn);
    }
    QWidget *FWidget;
    std::function<void()> FFn;
};

// Opens a modal dialog through its action and grabs it once it is up.
void snapModal(QAction *action, const QString &name)
{
    // The timer is armed before trigger(). A dialog run modally keeps trigger() from returning
    // until it closes, and the timer then fires inside that dialog's event loop.
    QTimer::singleShot(600, [name] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            snap(m, name);
            if (auto *d = qobject_cast<QDialog *>(m))
                d->reject();
        }
    });
    action->trigger();
}
}   // namespace

void installLoginHooks(TLoginFM *login)
{
    if (qEnvironmentVariableIntValue("VELMORA_EXIT_AT_LOGIN")) {
        new TFirstPaint(login, [login] { login->reject(); });
        return;
    }
    if (snapshotDir().isEmpty())
        return;
    // The login is shown again at a change of user; only the first showing is taken.
    new TFirstPaint(login, [login] {
        QTimer::singleShot(400, login, [login] {
            snap(login, QStringLiteral("login"));
            login->AdvGlowButton1->click();
        });
    });
}

void installMainHooks(TMainFM *main)
{
    if (snapshotDir().isEmpty())
        return;
    new TFirstPaint(main, [main] {
        // Each timer has main as its context, so the rest of the chain is dropped if the window is
        // destroyed.
        QTimer::singleShot(600, main, [main] {
            snap(main, QStringLiteral("main"));
            main->showChild(main->actShowUsers);
            QTimer::singleShot(800, main, [main] {
                snap(main, QStringLiteral("users"));
                // The user card with a password typed into it, then left unsaved.
                if (auto *users = qobject_cast<TUsersFM *>(main->childOf(TUsersFM::staticMetaObject))) {
                    // This is armed before Edit() so it can fire inside the card's event loop if
                    // Edit() holds a modal card open. With no modal QDialog up, it does nothing.
                    QTimer::singleShot(600, [] {
                        auto *card = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                        if (!card)
                            return;
                        if (auto *pw = card->findChild<QLineEdit *>(QStringLiteral("PASSWORD_TCX")))
                            pw->setText(QStringLiteral("secret"));
                        snap(card, QStringLiteral("usercard"));
                        // QDialog's own done is called directly, so no override in the card's
                        // classes runs on closing.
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
                        main->close();
                    });
                });
            });
        });
    });
}
