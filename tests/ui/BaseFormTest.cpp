/*
 * Tests the base list form and the dialog form. TProbeListFM counts filter-timer runs, and waitFor
 * spins the event loop until a condition holds. The first test checks that filter changes within
 * one 100 ms interval fold into a single rebuild. The second checks that closing a list window
 * shown in an MDI area frees both form and subwindow. The third checks that Execute is true only
 * for the OK paths, counting how often each action fires.
 */
#include "UiTest.h"
#include "ui/uBaseForm.h"
#include "ui/uDialogForm.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Counts each filter-timer run before handing it to the base handler, so a test sees how many
// rebuilds a burst caused.
class TProbeListFM : public TfmBase {
public:
    int rebuilds = 0;
    using TfmBase::TfmBase;

protected:
    void tmrFilterTimer() override
    {
        ++rebuilds;
        TfmBase::tmrFilterTimer();
    }
};

// Processes events in 10 ms slices until done holds or ms milliseconds pass; on timeout it returns
// silently, leaving the EXPECTs after it to report.
void waitFor(const std::function<bool()> &done, int ms = 2000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(BaseForms, FilterTimerFoldsABurstIntoOneRebuild)
{
    TProbeListFM form;
    EXPECT_FALSE(form.tmrFilter->isActive());
    EXPECT_EQ(form.tmrFilter->interval(), 100);
    form.filterChanged();
    QThread::msleep(60);
    form.filterChanged();   // still running: not restarted
    // After 60 ms of a 100 ms interval about 40 ms remain; a restarted timer would show near 100,
    // and 45 allows for scheduling slack.
    EXPECT_LE(form.tmrFilter->remainingTime(), 45);
    form.filterChanged();
    waitFor([&] { return form.rebuilds > 0; });
    // Waits longer than a full interval so that a second, unwanted rebuild would have time to run
    // before the count is checked.
    QThread::msleep(150);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.rebuilds, 1);
    EXPECT_FALSE(form.tmrFilter->isActive());
    // The next change starts a new burst.
    form.filterChanged();
    waitFor([&] { return form.rebuilds > 1; });
    EXPECT_EQ(form.rebuilds, 2);
}

TEST(BaseForms, ListWindowIsFreedWhenClosed)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    QPointer<TProbeListFM> form = new TProbeListFM;
    form->setWindowTitle(QStringLiteral("Справочник ролей"));
    QPointer<QMdiSubWindow> sub = form->showInMdi(&area);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Справочник ролей"));
    sub->close();
    // Posted deferred deletes are delivered on each pass so that objects freed through deleteLater
    // vanish while waiting.
    waitFor([&] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); return form.isNull() && sub.isNull(); });
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

class DialogKeys : public UiTest {};

TEST_F(DialogKeys, ExecuteIsTrueOnlyForOk)
{
    struct Case {
        const char *name;
        bool okDefault;
        std::function<void(TfmDialog *)> act;
        bool result;
        int okRuns, cancelRuns;
    };
    const Case cases[] = {
        {"OK button", true, [](TfmDialog *d) { d->AdvGlowButton1->click(); }, true, 1, 0},
        {"Enter", true, [](TfmDialog *d) { UiTest::pressKey(d->findChild<QLineEdit *>(), Qt::Key_Return); }, true, 1, 0},
        {"Cancel button", true, [](TfmDialog *d) { d->AdvGlowButton2->click(); }, false, 0, 1},
        {"Escape", true, [](TfmDialog *d) { UiTest::pressKey(d->findChild<QLineEdit *>(), Qt::Key_Escape); }, false, 0, 1},
        {"close box", true, [](TfmDialog *d) { d->close(); }, false, 0, 0},
        // Enter does nothing while the default button is off; the dialog is then closed by Escape.
        {"Enter without default", false,
         [](TfmDialog *d) {
             UiTest::pressKey(d->findChild<QLineEdit *>(), Qt::Key_Return);
             EXPECT_TRUE(d->isVisible());
             UiTest::pressKey(d->findChild<QLineEdit *>(), Qt::Key_Escape);
         },
         false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfmDialog dlg;
        EXPECT_EQ(dlg.actOK->text(), QStringLiteral("Принять"));
        EXPECT_EQ(dlg.actCancel->text(), QStringLiteral("Отмена"));
        EXPECT_EQ(dlg.AdvGlowButton1->text(), QStringLiteral("Принять"));
        auto *edit = new QLineEdit(dlg.pnlMain);
        edit->setFocus();
        dlg.setOkDefault(c.okDefault);
        int okRuns = 0, cancelRuns = 0;
        QObject::connect(dlg.actOK, &QAction::triggered, [&] { ++okRuns; });
        QObject::connect(dlg.actCancel, &QAction::triggered, [&] { ++cancelRuns; });
        // The case's action runs once Execute's dialog is up as the next modal.
        onNextModal([&](QDialog *d) { c.act(static_cast<TfmDialog *>(d)); });
        EXPECT_EQ(dlg.Execute(), c.result);
        EXPECT_EQ(okRuns, c.okRuns);
        EXPECT_EQ(cancelRuns, c.cancelRuns);
    }
}
