/*
 * Builds the modal OK/Cancel dialog and routes every way of closing it through one path. A button
 * click, Enter, Ctrl+Enter, Escape, accept() or reject() sets FModalResult and calls tryClose(),
 * which asks closeQuery() and either calls done() or resets the result to mrNone. The buttons
 * mirror their actions' text, enabled state and visibility. clickOK sets the result before it
 * triggers actOK, so the action's handler sees mrOk and can still cancel the close.
 */
#include "ui/uDialogForm.h"
#include "ui/uBaseForm.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

TfmDialog::TfmDialog(QWidget *parent) : TfmBaseSingleForm(parent)
{
    resize(522, 518);
    setModal(true);

    actOK = newAction(QStringLiteral("Принять"), QStringLiteral("actOK"));
    actCancel = newAction(QStringLiteral("Отмена"), QStringLiteral("actCancel"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(54);
    paintPanel(Panel1);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(8, 9, 8, 10);
    bar->addStretch(1);

    // Each button copies its action's state now and follows every later change of it.
    auto makeButton = [this](QAction *a, const QString &name, QStyle::StandardPixmap icon) {
        auto *b = new QPushButton(a->text(), Panel1);
        b->setObjectName(name);
        b->setFixedSize(115, 35);
        b->setIcon(style()->standardIcon(icon));
        b->setEnabled(a->isEnabled());
        b->setVisible(a->isVisible());
        // The button follows its action as the platform's action links do.
        connect(a, &QAction::changed, b, [a, b] {
            b->setText(a->text());
            b->setEnabled(a->isEnabled());
            b->setVisible(a->isVisible());
        });
        return b;
    };
    AdvGlowButton1 = makeButton(actOK, QStringLiteral("AdvGlowButton1"), QStyle::SP_DialogApplyButton);
    AdvGlowButton2 = makeButton(actCancel, QStringLiteral("AdvGlowButton2"), QStyle::SP_DialogCancelButton);
    bar->addWidget(AdvGlowButton1);
    bar->addWidget(AdvGlowButton2);
    FRootLayout->addWidget(Panel1);

    // Clicks go through clickOK and clickCancel, so the result is set before the action runs.
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TfmDialog::clickOK);
    connect(AdvGlowButton2, &QPushButton::clicked, this, &TfmDialog::clickCancel);

    tmrFilter = new QTimer(this);
    tmrFilter->setObjectName(QStringLiteral("tmrFilter"));
    tmrFilter->setInterval(100);

    setOkDefault(true);

    // Ctrl+Enter accepts from any field, even where Enter is the field's own (a designed card).
    auto *acceptKey = new QAction(this);
    acceptKey->setObjectName(QStringLiteral("actAcceptKey"));
    acceptKey->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    acceptKey->setShortcutContext(Qt::WindowShortcut);
    addAction(acceptKey);
    connect(acceptKey, &QAction::triggered, this, [this] {
        // Clicking the button, instead of triggering actOK, keeps the enabled check and the editor
        // commit in clickOK.
        if (AdvGlowButton1->isVisible() && AdvGlowButton1->isEnabled())
            AdvGlowButton1->click();
    });
    AdvGlowButton1->setToolTip(QStringLiteral("%1 (Ctrl+Enter)").arg(actOK->text()));
    AdvGlowButton2->setToolTip(QStringLiteral("%1 (Esc)").arg(actCancel->text()));
}

void TfmDialog::commitFocusedEditor()
{
    QWidget *f = focusWidget();
    // An editable combo keeps its typed text in its line edit, so that edit is the one told to
    // finish.
    if (auto *c = qobject_cast<QComboBox *>(f); c && c->lineEdit())
        f = c->lineEdit();
    if (auto *e = qobject_cast<QLineEdit *>(f))
        emit e->editingFinished();
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(f)) {
        // The spin box takes its typed text as its value before editingFinished is announced.
        s->interpretText();
        emit s->editingFinished();
    }
}

TfmDialog::~TfmDialog() = default;

void TfmDialog::setOkDefault(bool on)
{
    FOkDefault = on;
    AdvGlowButton1->setAutoDefault(on);
    AdvGlowButton1->setDefault(on);
    // Cancel never becomes the default, so Enter never reaches it by default.
    AdvGlowButton2->setAutoDefault(false);
    AdvGlowButton2->setDefault(false);
}

void TfmDialog::filterChanged()
{
    // The timer is not restarted while it runs, so its first timeout comes 100 ms after the first
    // change of a burst, not after the last one.
    if (!tmrFilter->isActive())
        tmrFilter->start();
}

bool TfmDialog::Execute()
{
    // A result left from an earlier run cannot end this one.
    FModalResult = mrNone;
    exec();
    return FModalResult == mrOk;
}

void TfmDialog::setModalResult(int result)
{
    FModalResult = result;
    // A result set while the dialog is hidden is only stored.
    if (result != mrNone && isVisible())
        tryClose();
}

void TfmDialog::clickOK()
{
    if (!actOK->isEnabled())
        return;
    commitFocusedEditor();
    // If actOK's handler sets mrNone, tryClose returns and the dialog stays open.
    FModalResult = mrOk;
    actOK->trigger();
    tryClose();
}

void TfmDialog::clickCancel()
{
    if (!actCancel->isEnabled())
        return;
    FModalResult = mrCancel;
    actCancel->trigger();
    tryClose();
}

void TfmDialog::tryClose()
{
    // FClosing blocks re-entry when closeQuery() itself sets a result or calls accept().
    if (FClosing || FModalResult == mrNone || !isVisible())
        return;
    FClosing = true;
    const bool ok = closeQuery();
    FClosing = false;
    if (!ok || FModalResult == mrNone) {
        // A refused close starts the next attempt from mrNone.
        FModalResult = mrNone;
        return;
    }
    done(FModalResult == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

void TfmDialog::accept()
{
    FModalResult = mrOk;
    tryClose();
}

void TfmDialog::reject()
{
    // A result already chosen is kept; otherwise closing counts as Cancel.
    if (FModalResult == mrNone)
        FModalResult = mrCancel;
    tryClose();
}

void TfmDialog::showEvent(QShowEvent *e)
{
    TfmBaseSingleForm::showEvent(e);
    // Shows that come from the window system, such as restoring the window, do not run FormShow
    // again.
    if (!e->spontaneous()) {
        FormShow();
        fitToScreen();   // a card grows to its fields while it builds them
    }
}

void TfmDialog::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Escape presses "Отмена" (its action runs); without a usable button it acts as the close box.
        if (AdvGlowButton2->isVisible() && AdvGlowButton2->isEnabled())
            AdvGlowButton2->click();
        else
            reject();
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        // A focused button other than OK takes Enter itself. With OK focused, Enter clicks it only
        // while FOkDefault is on.
        if (auto *pb = qobject_cast<QPushButton *>(focusWidget()); pb && pb != AdvGlowButton1) {
            pb->click();
        } else if (FOkDefault && AdvGlowButton1->isVisible() && AdvGlowButton1->isEnabled())
            AdvGlowButton1->click();
        // Enter that reaches the dialog is consumed even when nothing is clicked, so QDialog's own
        // default-button handling never runs.
        e->accept();
        return;
    }
    TfmBaseSingleForm::keyPressEvent(e);
}

void maskAsPassword(QLineEdit *edit)
{
    // Character code 42 is '*', used in place of the platform's echo character.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}
