// The choice dialog and the print action that runs it.
#include "DocFixture.h"
#include "documents/uSelectPrintDoc.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace {

// sendEvent delivers both events synchronously to the widget, so each key takes effect before the
// next press.
void press(QWidget *w, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
}

// Runs f inside the choice dialog once it is up, as a person at the screen would.
void whenDialogShown(std::function<void(TSelectPrintDocFM *)> f)
{
    // The poll is held by a shared pointer and refers to itself only weakly, so a rescheduled copy
    // does not keep itself alive forever.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [f, weak = std::weak_ptr<std::function<void()>>(poll)] {
        // activeModalWidget is set only once the dialog's own exec loop has started, so f runs
        // only after the dialog is modal and shown.
        auto *d = qobject_cast<TSelectPrintDocFM *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) {
            if (auto p = weak.lock())
                QTimer::singleShot(5, qApp, *p);
            return;
        }
        f(d);
    };
    // The first try runs from the event loop, i.e. once the dialog's exec is running.
    QTimer::singleShot(0, qApp, [poll] { (*poll)(); });
    // The timers hold only weak copies after the first run; this list keeps every poll alive until
    // the program ends.
    static std::vector<std::shared_ptr<std::function<void()>>> keep;
    keep.push_back(poll);
}

} // namespace

TEST_F(DocFixture, ChoiceDialogListsTheKindsAndWorksFromTheKeyboard)
{
    TSelectPrintDocFM dialog;
    EXPECT_EQ(dialog.windowTitle(), "Выберите необходимые документы");
    const QStringList captions{"Заявка", "Заказ-наряд", "Счет", "Счет-фактура", "Акт"};
    const QList<QCheckBox *> boxes{dialog.cxCheckBox1, dialog.cxCheckBox2, dialog.cxCheckBox3, dialog.cxCheckBox4,
                                   dialog.cxCheckBox5};
    // the widgets Tab visits, from the first box on
    QList<QWidget *> tabs;
    // Walks the focus chain from the first box and keeps only widgets that take Tab focus,
    // stopping after seven.
    for (QWidget *w = boxes.first(); tabs.size() < 7; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            tabs << w;
    EXPECT_EQ(tabs, QList<QWidget *>({boxes[0], boxes[1], boxes[2], boxes[3], boxes[4], dialog.AdvGlowButton1,
                                      dialog.AdvGlowButton2}));
    for (int i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i]->objectName(), QString("cxCheckBox%1").arg(i + 1));
        EXPECT_EQ(boxes[i]->text(), captions[i]);
        EXPECT_EQ(boxes[i]->accessibleName(), captions[i]);
        EXPECT_FALSE(boxes[i]->isChecked());
    }
    // Nothing is ticked when the dialog opens, so no kind is chosen.
    EXPECT_TRUE(dialog.checkedKinds().isEmpty());

    // From box 1, Tab reaches box 2 and Space ticks it; two more Tabs reach box 4.
    whenDialogShown([](TSelectPrintDocFM *d) {
        d->cxCheckBox1->setFocus();
        press(d->focusWidget(), Qt::Key_Tab);
        press(d->focusWidget(), Qt::Key_Space);   // ticks "Заказ-наряд"
        press(d->focusWidget(), Qt::Key_Tab);
        press(d->focusWidget(), Qt::Key_Tab);
        press(d->focusWidget(), Qt::Key_Space);   // ticks "Счет-фактура"
        const QString shots = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        if (!shots.isEmpty())
            d->grab().save(shots + "/select-print-doc.png");
        // Return accepts the dialog, which ends Execute with true.
        press(d->focusWidget(), Qt::Key_Return);
    });
    EXPECT_TRUE(dialog.Execute());
    // checkedKinds lists kinds in box order, mapping captions to file prefixes.
    EXPECT_EQ(dialog.checkedKinds(), QStringList({"zakaz-nar", "schet-fact"}));
}

TEST_F(DocFixture, PrintActionMakesTheTickedKindsInOrder)
{
    const int id = makeOrder("Иванов", {{"Услуга", 100, 20, 1}});
    pointJournalAt(id);
    const struct {
        const char *name;
        // -1 stands for pressing "Отмена" after the ticks.
        QList<int> ticks;   // box numbers; none with OK, or -1 for "Отмена"
        QStringList expected;
    } cases[] = {
        {"all five", {1, 2, 3, 4, 5}, {"zakaz", "zakaz-nar", "schet", "schet-fact", "act"}},
        {"two", {5, 3}, {"schet", "act"}},
        {"none ticked", {}, {}},
        {"cancelled", {1, 2, -1}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // The doc folder is emptied, so the file count below belongs to this case only.
        QDir(prog() + "doc").removeRecursively();
        whenDialogShown([&c](TSelectPrintDocFM *d) {
            const QList<QCheckBox *> boxes{d->cxCheckBox1, d->cxCheckBox2, d->cxCheckBox3, d->cxCheckBox4,
                                           d->cxCheckBox5};
            bool cancel = false;
            // Ticks are clicked in the listed order, yet "two" expects schet before act: documents
            // are made in box order, not click order.
            for (int t : c.ticks)
                if (t < 0)
                    cancel = true;
                else
                    boxes[t - 1]->click();
            (cancel ? d->AdvGlowButton2 : d->AdvGlowButton1)->click();
        });
        PrintOrderDocuments(id, nullptr);
        QStringList paths;
        for (const QString &k : c.expected)
            paths << docPath(k);
        EXPECT_EQ(opened, paths);
        EXPECT_EQ(QDir(prog() + "doc").entryList(QDir::Files).size(), c.expected.size());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(DocFixture, EachTickedKindMakesItsOwnChecks)
{
    // spOrdersEmpty makes an order with no customer.
    const int id = call("spOrdersEmpty").toInt();
    pointJournalAt(id);
    whenDialogShown([](TSelectPrintDocFM *d) {
        d->cxCheckBox3->click();
        d->cxCheckBox5->click();
        d->AdvGlowButton1->click();
    });
    PrintOrderDocuments(id, nullptr);
    // Each of the two ticked kinds runs its own check, so the missing-customer message appears
    // twice and neither document is opened.
    EXPECT_EQ(messages, QStringList({"В данном заказе отсутствует заказчик(клиент)",
                                     "В данном заказе отсутствует заказчик(клиент)"}));
    EXPECT_TRUE(opened.isEmpty());
}
