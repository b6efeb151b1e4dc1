/*
 * Base list window: a Tahoma-or-system-font widget holding one panel-coloured frame that
 * descendants fill, plus a 100 ms filter timer. Filter controls call filterChanged, which starts
 * the timer only if it is idle; when it fires, the virtual tmrFilterTimer lets descendants rebuild
 * their filter and then stops it. showInMdi puts the window into an MDI area maximised, and both
 * window and sub-window free themselves on close.
 */
#include "ui/uBaseForm.h"

#include <QAction>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

const QColor clVelmoraPanel(253, 255, 202);

void paintPanel(QWidget *w, const QColor &colour)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colour);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void applyFormFont(QWidget *w)
{
    QFont f = w->font();
    // Tahoma is listed first and the current family second, so a machine without Tahoma falls back
    // to the system face.
    f.setFamilies({QStringLiteral("Tahoma"), f.family()});
    f.setPointSize(9);
    w->setFont(f);
}

TfmBase::TfmBase(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    resize(704, 523);
    applyFormFont(this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    pnlMain = new QFrame(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    paintPanel(pnlMain);
    auto *inner = new QVBoxLayout(pnlMain);
    inner->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(pnlMain);

    tmrFilter = new QTimer(this);
    tmrFilter->setObjectName(QStringLiteral("tmrFilter"));
    tmrFilter->setInterval(100);
    connect(tmrFilter, &QTimer::timeout, this, [this] { tmrFilterTimer(); });
}

TfmBase::~TfmBase() = default;

QMdiSubWindow *TfmBase::showInMdi(QMdiArea *area)
{
    QMdiSubWindow *sub = area->addSubWindow(this);
    // Also deleting the sub-window frame keeps no empty MDI child behind once the form closes.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(windowTitle());
    sub->showMaximized();
    return sub;
}

void TfmBase::filterChanged()
{
    // Not restarting an active timer means a burst of keystrokes fires once, 100 ms after its
    // first change.
    if (!tmrFilter->isActive())
        tmrFilter->start();
}

void TfmBase::tmrFilterTimer()
{
    // Stopping makes the timer single-shot per burst; the next filterChanged starts it again.
    tmrFilter->stop();
}

QAction *TfmBase::newAction(const QString &caption, const QString &objectName)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(objectName);
    a->setToolTip(caption);
    ActionList.append(a);
    return a;
}
