#pragma once
// Shared by the widget tests: a real database, message boxes answered by the test,
// and a way to act inside a modal card while it runs.

#include "ui/uShippedCaptions.h"
#include "tests/common/TestDb.h"
#include "ui/uCustomDictFM.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <deque>
#include <functional>

class UiTest : public DbTest {
public:
    // Types text into a widget with real key events.
    static void typeText(QWidget *w, const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
        }
    }
    static void pressKey(QWidget *w, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    // Replaces an editor's text as typed keys (a validator sees every key).
    static void retype(QWidget *editor, const QString &text)
    {
        auto *e = qobject_cast<QLineEdit *>(editor);
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->selectAll();
        pressKey(e, Qt::Key_Backspace);
        typeText(e, text);
    }

protected:
    void SetUp() override
    {
        DbTest::SetUp();
        TGridFrame::AddWaitMs = 0;
        // The grid's and the cards' own mechanism: captions are the result column
        // names until the caption file says otherwise.
        ShippedCaptions::useFile(QString());
        setUiMessageHook([this](const TUiMessage &m) {
            messages.push_back(m);
            if (answers.empty())
                return m.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Cancel;
            const auto a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override
    {
        ShippedCaptions::useFile(ShippedCaptions::kResource);
        pendingSteps().clear();
        setUiMessageHook(nullptr);
        DbTest::TearDown();
    }

    // Runs f on the next modal dialog once it is up (the card of an add or edit).
    // f runs inside the dialog's own event loop, like a person at the screen.
    void onNextDialog(std::function<void(TCustomDictFM *)> f)
    {
        onNextModal([f](QDialog *d) { f(qobject_cast<TCustomDictFM *>(d)); });
    }
    void onNextModal(std::function<void(QDialog *)> f)
    {
        pendingSteps().push_back(std::move(f));
        armPending();
    }


    // The message texts seen so far.
    QStringList texts() const
    {
        QStringList out;
        for (const auto &m : messages)
            out << m.text;
        return out;
    }

    std::deque<QMessageBox::StandardButton> answers;
    std::vector<TUiMessage> messages;

private:
    using Step = std::function<void(QDialog *)>;
    // Kept outside the fixture: a queued poll may outlive the test that armed it.
    static std::deque<Step> &pendingSteps()
    {
        static std::deque<Step> steps;
        return steps;
    }
    static void armPending()
    {
        QTimer::singleShot(0, qApp, [] { poll(); });
    }
    static void poll()
    {
        auto &pending = pendingSteps();
        if (pending.empty())
            return;
        auto *card = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!card || !card->isVisible()) {
            QTimer::singleShot(5, qApp, [] { poll(); });
            return;
        }
        Step f = std::move(pending.front());
        pending.pop_front();
        f(card);
        // A card that stays open after the last step (a failed save) would block the
        // test for ever: close it.
        if (pending.empty()) {
            if (card->isVisible())
                QTimer::singleShot(0, card, [card] {
                    if (card->isVisible())
                        card->QDialog::done(QDialog::Rejected);
                });
        } else {
            armPending();
        }
    }
};
