#include "ui/uBaseSingleForm.h"
#include "ui/uBaseForm.h"

#include <QAction>
#include <QFrame>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

TfmBaseSingleForm::TfmBaseSingleForm(QWidget *parent) : QDialog(parent)
{
    resize(553, 349);
    paintPanel(this);
    applyFormFont(this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The panel scrolls when the screen is smaller than the window's design, so the
    // button bar under it stays on screen.
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("sbMain"));
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setFocusPolicy(Qt::NoFocus);
    FScroll->setWidgetResizable(true);
    FScroll->viewport()->setAutoFillBackground(false);
    pnlMain = new QFrame;
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    paintPanel(pnlMain);
    FScroll->setWidget(pnlMain);
    lay->addWidget(FScroll, 1);
    FRootLayout = lay;
}

void TfmBaseSingleForm::fitToScreen()
{
    const QScreen *s = screen();
    if (!s)
        return;
    const QRect avail = s->availableGeometry();
    // Room for the title bar and the frame the window manager adds.
    const QSize most(avail.width() - 16, avail.height() - 48);
    // Grown first to what its panel needs, as far as the screen allows.
    QSize now = size();
    if (pnlMain->layout()) {
        const QSize need = pnlMain->minimumSizeHint() + (now - FScroll->viewport()->size());
        now = now.expandedTo(need.boundedTo(most));
    }
    const QSize fit(std::min(now.width(), most.width()), std::min(now.height(), most.height()));
    if (fit != now)
        resize(fit);
    QRect g = frameGeometry();
    if (!avail.contains(g)) {
        g.moveLeft(std::clamp(g.left(), avail.left(), std::max(avail.left(), avail.right() - g.width())));
        g.moveTop(std::clamp(g.top(), avail.top(), std::max(avail.top(), avail.bottom() - g.height())));
        move(g.topLeft());
    }
}

void TfmBaseSingleForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        fitToScreen();
}

TfmBaseSingleForm::~TfmBaseSingleForm() = default;

QAction *TfmBaseSingleForm::newAction(const QString &caption, const QString &objectName)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(objectName);
    a->setToolTip(caption);
    ActionList.append(a);
    return a;
}
