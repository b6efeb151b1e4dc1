#pragma once
// Shared by the widget tests: a real database, message boxes answered by the test,
// and a way to act inside a modal card while it runs.

#include "tests/common/TestDb.h"
#include "ui/uCustomDictFM.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QApplication>
#include <QTimer>
#include <deque>
#include <functional>

class UiTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        TGridFrame::AddWaitMs = 0;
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
        setUiMessageHook(nullptr);
        DbTest::TearDown();
    }

    // Runs f on the next modal dialog once it is up (the card of an add or edit).
    // f runs inside the dialog's own event loop, like a person at the screen.
    void onNextDialog(std::function<void(TCustomDictFM *)> f)
    {
        pending.push_back(std::move(f));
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
    void armPending()
    {
        QTimer::singleShot(0, [this] { poll(); });
    }
    void poll()
    {
        if (pending.empty())
            return;
        auto *card = qobject_cast<TCustomDictFM *>(QApplication::activeModalWidget());
        if (!card || !card->isVisible()) {
            QTimer::singleShot(5, [this] { poll(); });
            return;
        }
        auto f = std::move(pending.front());
        pending.pop_front();
        f(card);
        // A card that stays open after f (a failed save) would block the test for ever:
        // the next step must be queued by the test, otherwise close it.
        if (pending.empty() && card->isVisible())
            QTimer::singleShot(0, card, [card] {
                if (card->isVisible())
                    card->QDialog::done(QDialog::Rejected);
            });
        else
            armPending();
    }
    std::deque<std::function<void(TCustomDictFM *)>> pending;
};
