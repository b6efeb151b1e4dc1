/*
 * Builds the payments journal: a filter box with the payment number and an order choice above a
 * grid of payments, where Add, Edit and double click are switched off. The constructor lays out
 * the widgets and ties both editors to the grid through a TFrameFilter. The first showEvent fills
 * the order choice from the orders dataset, then refreshes the grid and sets the column shares.
 * Each time the filter is applied, the grid's rows are expanded again.
 */
#include "orders/uPaymentFM.h"

#include "db/uDataDM.h"
#include "orders/uOrderControls.h"
#include "ui/uCustomDictFM.h"
#include "ui/uFilterCriteria.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>

TPaymentsFM::TPaymentsFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("PaymentsFM"));
    setWindowTitle(QStringLiteral("Платежи"));

    gbParams = new QGroupBox(QStringLiteral("Параметры выбора"), pnlMain);
    gbParams->setObjectName(QStringLiteral("gbParams"));
    PAYNUM = new QLineEdit;
    PAYNUM->setObjectName(QStringLiteral("PAYNUM"));
    ORDERNUM = new QComboBox;
    ORDERNUM->setObjectName(QStringLiteral("ORDERNUM"));
    ORDERNUM->setEditable(true);
    // Typed text never becomes a new list item; it is only matched against the order numbers.
    ORDERNUM->setInsertPolicy(QComboBox::NoInsert);
    auto *row = new QHBoxLayout(gbParams);
    row->addWidget(captionedBox(gbParams, QStringLiteral("Платеж"), PAYNUM, 200));
    row->addWidget(captionedBox(gbParams, QStringLiteral("Заказ"), ORDERNUM, 200));
    row->addStretch(1);
    pnlMain->layout()->addWidget(gbParams);

    frmPayments = TGridFrame::make(pnlMain, QStringLiteral("frmPayments"),
                                   TFrameSetup()
                                       .list(QStringLiteral("spPaymentsOpen"), QStringLiteral("spPayments"))
                                       .captions(QStringLiteral("Новый платёж"), QStringLiteral("Редактировать платёж"),
                                                 QStringLiteral("Вы уверены, что хотите удалить выбранный платёж?"))
                                       .switchOff(TFrameAction::Add)
                                       .switchOff(TFrameAction::Edit)
                                       .switchOff(TFrameAction::DblClick));
    pnlMain->layout()->addWidget(frmPayments);
    setTabOrder(PAYNUM, ORDERNUM);
    // Tab goes from the two filter editors into the grid.
    setTabOrder(ORDERNUM, frmPayments->GridView);

    FFilter = new TFrameFilter(frmPayments, tmrFilter);
    // The payment number matches on its beginning, while the order must equal the whole order
    // number in the lookup column.
    FFilter->beginsWith(QStringLiteral("PAYNUM"), PAYNUM, TFrameFilter::TWhen::Always)
        .equals(QStringLiteral("ID_ORD_LKP_ORDERS_F_ORDER_NUM"), ORDERNUM);
    connect(FFilter, &TFrameFilter::applied, this, [this] { frmPayments->expandAll(); });
}

void TPaymentsFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    // Everything below runs on the first show only, so showing the form again keeps the chosen
    // filter and the loaded rows.
    if (FShown)
        return;
    FShown = true;
    // The orders list feeds both the "Заказ" choice and the order column.
    try {
        TListDataset *orders = DataDM->dataset(QStringLiteral("spOrdersOpen"));
        // The orders dataset is refreshed only when it holds no unposted changes; otherwise its
        // current rows are used as they stand.
        if (!orders->modified())
            orders->refresh();
        // No change signals leave the combo while it is filled and cleared.
        const QSignalBlocker quiet(ORDERNUM);
        fillLookupCombo(ORDERNUM, orders, QStringLiteral("ORDER_NUM"));
        // The choice starts empty, so no order is filtered on when the form opens.
        ORDERNUM->setCurrentIndex(-1);
        ORDERNUM->setEditText(QString());
    } catch (const std::exception &ex) {
        // A failure here is reported, but the grid below is still loaded.
        showErrorText(this, exceptionText(ex));
    }
    frmPayments->actRefresh->trigger();
    setColumnShares(frmPayments, {{QStringLiteral("PAYDATE"), 170},
                                  {QStringLiteral("ID_TYPE"), 80},
                                  {QStringLiteral("DOCUMENT"), 130},
                                  {QStringLiteral("COMMENT"), 120},
                                  {QStringLiteral("DEBT"), 130},
                                  {QStringLiteral("PAYMENT"), 130},
                                  {QStringLiteral("DEBTBALANCE"), 130}});
}
