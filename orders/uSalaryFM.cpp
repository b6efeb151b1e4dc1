/*
 * Builds the salary journal: a filter row with number, date range, employee and payment kind, over
 * a grid of salary payments grouped under one heading, with TSalaryCardFM as the card and
 * spSalaryEdit behind it. A TFrameFilter ties each filter editor to its column. The first
 * showEvent refreshes the grid, fills the employee and kind lists from their datasets and applies
 * the filter. The grid's Add action is extended with frmSalaryactAddExecute, which clears the
 * grid's filter before adding and applies the editors' filter again after.
 */
#include "orders/uSalaryFM.h"

#include "db/uDataDM.h"
#include "orders/uOrderControls.h"
#include "orders/uSalaryCardFM.h"
#include "ui/uCustomDictFM.h"
#include "ui/uFilterCriteria.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>

TSalaryFM::TSalaryFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("SalaryFM"));
    setWindowTitle(QStringLiteral("Журнал з/п"));

    gbFilter = new QGroupBox(QStringLiteral("Фильтр по выплатам"), pnlMain);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    NUM_TCX = new QLineEdit;
    NUM_TCX->setObjectName(QStringLiteral("NUM_TCX"));
    deBegin = dateFilterEdit(QStringLiteral("deBegin"));
    deEnd = dateFilterEdit(QStringLiteral("deEnd"));
    EMPL_TCX = lookupFilterCombo(QStringLiteral("EMPL_TCX"));
    TYPE_TCX = lookupFilterCombo(QStringLiteral("TYPE_TCX"));
    auto *row = new QHBoxLayout(gbFilter);
    row->setContentsMargins(4, 0, 4, 4);
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Номер выплаты"), NUM_TCX, 130));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Дата с:"), deBegin, 130));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Дата по:"), deEnd, 130));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Сотрудник"), EMPL_TCX, 220));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Тип выплаты"), TYPE_TCX, 160));
    row->addStretch(1);
    pnlMain->layout()->addWidget(gbFilter);

    frmSalary = TGridFrame::make(pnlMain, QStringLiteral("frmSalary"),
                                 TFrameSetup()
                                     .list(QStringLiteral("spSalaryOpen"), QStringLiteral("spSalary"))
                                     .group(QStringLiteral("Выплаты"))
                                     .captions(QStringLiteral("Новая выплата"), QStringLiteral("Редактировать выплату"),
                                               QStringLiteral("Вы уверены, что хотите удалить выплату?"))
                                     .withCard(TFrameSetup::cardOf<TSalaryCardFM>(), QStringLiteral("spSalaryEdit"))
                                     .extend(TFrameAction::Add, [this] { frmSalaryactAddExecute(); }));
    pnlMain->layout()->addWidget(frmSalary);
    // Tab walks the filter editors left to right and then enters the grid.
    setTabOrder(NUM_TCX, deBegin);
    setTabOrder(deBegin, deEnd);
    setTabOrder(deEnd, EMPL_TCX);
    setTabOrder(EMPL_TCX, TYPE_TCX);
    setTabOrder(TYPE_TCX, frmSalary->GridView);

    // The number matches on its beginning, while kind and employee must match exactly. The
    // employee is compared by its id column, not by name.
    FFilter = new TFrameFilter(frmSalary, tmrFilter);
    // "по:" takes in the whole of its day, not only its first moment.
    FFilter->beginsWith(QStringLiteral("NUM"), NUM_TCX, TFrameFilter::TWhen::Always)
        .dateFrom(QStringLiteral("PAY_DATE"), deBegin)
        .dateTo(QStringLiteral("PAY_DATE"), deEnd)
        .equals(QStringLiteral("TYPE_LKP_SALTYPE_F_NAME"), TYPE_TCX)
        .equals(QStringLiteral("SYS_ID_EMPL"), EMPL_TCX);
}

void TSalaryFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    // Loading happens on the first show only; later shows keep the filter and rows as they are.
    if (FShown)
        return;
    FShown = true;
    // The grid is loaded before the lists are filled.
    frmSalary->actRefresh->trigger();
    setColumnShares(frmSalary, {{QStringLiteral("PERCENT"), 80}, {QStringLiteral("SUMM"), 130}});
    try {
        // Each entry pairs a combo with its source dataset and the column it shows; both go
        // through the same steps.
        const std::pair<QComboBox *, std::pair<const char *, const char *>> lists[] = {
            {EMPL_TCX, {"spEmplsOpen", "EMPL_NAME"}}, {TYPE_TCX, {"spSalTypeOpen", "NAME"}}};
        for (const auto &[combo, src] : lists) {
            TListDataset *ds = DataDM->dataset(QString::fromLatin1(src.first));
            // A dataset is refreshed only when it holds no unposted changes.
            if (!ds->modified())
                ds->refresh();
            // No change signals leave the combo while it is filled and emptied.
            const QSignalBlocker quiet(combo);
            fillLookupCombo(combo, ds, QString::fromLatin1(src.second));
            // Both combos start empty, so neither employee nor kind is filtered on at first.
            combo->setCurrentIndex(-1);
            combo->setEditText(QString());
        }
    } catch (const std::exception &ex) {
        // An error in the employee list leaves the kind list unfilled, but the filter is still
        // applied below.
        showErrorText(this, exceptionText(ex));
    }
    // filterChanged is called once the combos hold their lists and are empty.
    filterChanged();
}

void TSalaryFM::frmSalaryactAddExecute()
{
    // The new payment is shown while it is written, whatever the filter says.
    frmSalary->clearFilter();
    // The row is added while no filter is set on the grid.
    frmSalary->Add();
    // The editors' filter is applied again after the add.
    filterChanged();
}
