/*
 * Builds the employee book. The employee grid sits on top, with the position and status grids side
 * by side below it, and an added tool button dismisses the current employee through a stored
 * procedure. Each grid keeps its own card and dataset. Refreshing a position or status list
 * repaints the employee grid, so its lookup columns show the new texts.
 */
#include "books/uEmplsFM.h"
#include "ui/uCustomDictFM.h"

#include "db/uDataDM.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

// Put before the exception's class name and text when a dismissal fails.
const QString TEmplsFM::DismissErrorLead = QStringLiteral("Ошибка при процедуре увольнения.\r\nТекст ошибки:\r\n");

TEmplsFM::TEmplsFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("EmplsFM"));
    setWindowTitle(QStringLiteral("Справочник сотрудников"));

    Splitter1 = new QSplitter(Qt::Vertical, pnlMain);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    pnlMain->layout()->addWidget(Splitter1);

    frmEmpls = TGridFrame::make(Splitter1, QStringLiteral("frmEmpls"),
                                TFrameSetup()
                                    .list(QStringLiteral("spEmplsOpen"), QStringLiteral("spEmpls"))
                                    .group(QStringLiteral("Сотрудники"))
                                    .captions(QStringLiteral("Новый сотрудник"),
                                              QStringLiteral("Редактировать сотрудника"),
                                              QStringLiteral("Вы уверены, что хотите удалить выбранного сотрудника?"))
                                    // The debt is worked out from orders and payouts: the list
                                    // declares it computed, so the card shows it read-only.
                                    .withCard(TFrameSetup::generatedCard())
                                    .needs(QStringLiteral("Dismiss")));

    gbDict = new QGroupBox(Splitter1);
    gbDict->setObjectName(QStringLiteral("gbDict"));
    gbDict->setFlat(true);
    auto *dl = new QHBoxLayout(gbDict);
    dl->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Horizontal, gbDict);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    dl->addWidget(Splitter2);
    frmPositions = TGridFrame::make(Splitter2, QStringLiteral("frmPositions"),
                                    TFrameSetup()
                                        .list(QStringLiteral("spPositsOpen"), QStringLiteral("spPositions"))
                                        .group(QStringLiteral("Список должностей"))
                                        .captions(QStringLiteral("Новая должность"), QStringLiteral("Изменить должность"),
                                                  QStringLiteral("Вы уверены, что хотите удалить выбранную должность?"))
                                        .withCard(TFrameSetup::generatedCard()));
    frmEmplStates = TGridFrame::make(Splitter2, QStringLiteral("frmEmplStates"),
                                     TFrameSetup()
                                         .list(QStringLiteral("spEstatsOpen"), QStringLiteral("spEmplStates"))
                                         .group(QStringLiteral("Статус сотрудника"))
                                         .captions(QStringLiteral("Новый статус"), QStringLiteral("Изменить статус"),
                                                   QStringLiteral("Вы уверены, что хотите удалить выбранный статус?"))
                                         .withCard(TFrameSetup::generatedCard()));
    Splitter2->addWidget(frmPositions);
    Splitter2->addWidget(frmEmplStates);
    Splitter1->addWidget(frmEmpls);
    Splitter1->addWidget(gbDict);
    // Stretch factors 3 and 2: of any extra height, three fifths go to the employees and two
    // fifths to the dictionaries.
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);

    // After the frame's own buttons.
    actDismiss = newAction(QStringLiteral("Уволить сотрудника"), QStringLiteral("actDismiss"));
    actDismiss->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    frmEmpls->sToolBar1->addAction(actDismiss);
    // Sized 40 by 40 only when the tool bar shows the action as a tool button.
    if (auto *b = qobject_cast<QToolButton *>(frmEmpls->sToolBar1->widgetForAction(actDismiss)))
        b->setFixedSize(40, 40);
    connect(actDismiss, &QAction::triggered, this, [this] { Dismiss(); });
    // A renamed position or state shows in the employees' lookup columns at once.
    for (TGridFrame *f : {frmPositions, frmEmplStates})
        connect(f, &TGridFrame::refreshed, frmEmpls->GridView->viewport(), qOverload<>(&QWidget::update));
}

void TEmplsFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    // Only the first show loads the three lists; later shows keep them as they were.
    if (!FShown) {
        FShown = true;
        refreshAll();
    }
}

void TEmplsFM::refreshAll()
{
    for (TGridFrame *f : {frmEmpls, frmPositions, frmEmplStates})
        f->actRefresh->trigger();
}

void TEmplsFM::Dismiss()
{
    TListDataset *ds = frmEmpls->dataset();
    // With no current employee, nothing happens and no message is shown.
    if (!ds || ds->currentRow() < 0)
        return;
    const QString name = ds->fieldValue(QStringLiteral("EMPL_NAME")).toString();
    if (!askOkCancel(this, QStringLiteral("Подтверждение"),
                     QStringLiteral("Вы уверены, что хотите уволить сотрудника ") + name + QLatin1Char('?')))
        return;
    try {
        // The stored procedure takes the employee's ID as its only parameter.
        DataDM->Query().execProc(QStringLiteral("spEmplsDismiss"), {ds->fieldValue(QStringLiteral("ID"))});
    } catch (const std::exception &e) {
        showErrorText(this, DismissErrorLead + exceptionClassName(e) + QLatin1Char(' ') + exceptionText(e));
        // On failure the list is not refreshed, so the row stays as it was before the attempt.
        return;
    }
    // On success the list is reread, so the dismissal shows.
    frmEmpls->actRefresh->trigger();
}
