/*
 * Order card: the header fields in rows of boxes, the order's service lines and its payments. The
 * two grids follow the order list by ID → ID_ORD, and both sum their money columns in footers.
 * Line edits from the F2/F4 actions or a double-click are written back through UpdateService() in
 * one unit of work. "Принять" runs accept(), which checks the required fields before the base
 * save. closeQuery() handles a new order given up after payments were taken.
 */
#include "orders/uOrderCardFM.h"

#include "db/uMoney.h"

#include "books/uAutoDialogFM.h"
#include "books/uCustDialogFM.h"
#include "books/uEmplDialogFM.h"
#include "db/uDataDM.h"
#include "db/uMasterLink.h"
#include "db/uUnitOfWork.h"
#include "orders/uPaymentDialogFM.h"
#include "orders/uServiceDialogFM.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

namespace {
// The car and customer boxes that SetEditMode() disables once SYS_GOSNUM_EDIT is filled.
const QString kCarBoxes[] = {QStringLiteral("DLG_GOSNUM"), QStringLiteral("MOD_NAME"), QStringLiteral("COL_NAME"),
                             QStringLiteral("VIN"), QStringLiteral("DRIVE"), QStringLiteral("DLG_CUST_NAME"),
                             QStringLiteral("FACT_ADDR"), QStringLiteral("PHONES")};
}

const QString TOrderCardFM::SaveErrorCaption = QStringLiteral("Ошибка сохранения заказа");
const QString TOrderCardFM::QuantityText =
    QStringLiteral("Количество «%1» не принято: введите целое число больше нуля.\r\nСтрока заказа не изменена.");
// %1 receives the refused services, one per line, each as «name»: reason.
const QString TOrderCardFM::NotAddedText = QStringLiteral("Не удалось добавить в заказ услуги:\r\n%1");

TOrderCardFM::TOrderCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TComplexFM(AGridView, AProcName, parent)
{
    setObjectName(QStringLiteral("OrderCardFM"));
    resize(1240, 720);   // the header rows and the lines want the width; shrunk to a smaller screen

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(2);
    // Each addBoxRow call adds one row of field boxes to the panel, named by the dataset fields
    // listed.
    addBoxRow(lay, {{"ORDER_NUM", 2}, {"ID_STAT_LKP_STATUS_F_STAT_NAME", 3}, {"MODE_LKP_MODE_F_NAME", 3},
                    {"PERF_DATE", 3}, {"ACTIV_DATE", 3}, {"CLOSE_DATE", 3}});
    addBoxRow(lay, {"COMMENT"});
    addBoxRow(lay, {{"DLG_GOSNUM", 3}, {"MOD_NAME", 3}, {"COL_NAME", 2}, {"VIN", 4}, {"DRIVE", 2}});
    addBoxRow(lay, {{"DLG_CUST_NAME", 4}, {"FACT_ADDR", 6}, {"PHONES", 3}});
    addBoxRow(lay, {{"ID", 1}, {"SYS_GOSNUM_EDIT", 1}, {"SYS_CREATE_DATE", 2}, {"SYS_ID_AUTO", 1}, {"SYS_ID_CUST", 1}});
    FirstGroupBox = FirstBox();

    // Add is replaced by the multi-select addServices() and Edit is switched off. A double-click
    // on the performer column opens chooseEmployee(); a double-click on any other column edits the
    // quantity.
    frmServices = TGridFrame::make(pnlMain, QStringLiteral("frmServices"),
                                   TFrameSetup()
                                       .list(QStringLiteral("spOrdServOpen"), QStringLiteral("spOrdServ"))
                                       .group(QStringLiteral("Заказано"))
                                       .captions(QStringLiteral("Добавить услугу"), QStringLiteral("Редактировать услугу"),
                                                 QStringLiteral("Вы уверены, что хотите удалить выбранную услугу?"))
                                       .replace(TFrameAction::Add, [this] { addServices(); })
                                       .switchOff(TFrameAction::Edit)
                                       .replace(TFrameAction::DblClick, [this] {
                                           const QModelIndex i = frmServices->GridView->currentIndex();
                                           if (i.column() == frmServices->columnOf(QStringLiteral("DLG_EMPL_NAME")))
                                               chooseEmployee();
                                           else
                                               editQuantity();
                                       })
                                       .needs(QStringLiteral("Add"))
                                       .follows(QStringLiteral("spOrdersOpen"), QStringLiteral("ID"), QStringLiteral("ID_ORD")));
    // The line's own values: quantity and performer, from the keyboard too.
    actCount = new QAction(QStringLiteral("Количество…"), frmServices);
    actCount->setObjectName(QStringLiteral("actCount"));
    actCount->setShortcut(Qt::Key_F2);
    // The shortcut context belongs to the widget the action is added to, so F2/F4 fire only while
    // focus is inside the services frame and do not reach the rest of the card.
    actCount->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actEmpl = new QAction(QStringLiteral("Сотрудник…"), frmServices);
    actEmpl->setObjectName(QStringLiteral("actEmpl"));
    actEmpl->setShortcut(Qt::Key_F4);
    actEmpl->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    frmServices->sToolBar1->addAction(actCount);
    frmServices->sToolBar1->addAction(actEmpl);
    // Added to the frame itself, not only to its toolbar, so the shortcuts are live anywhere
    // within the frame.
    frmServices->addAction(actCount);
    frmServices->addAction(actEmpl);
    connect(actCount, &QAction::triggered, this, &TOrderCardFM::editQuantity);
    connect(actEmpl, &QAction::triggered, this, &TOrderCardFM::chooseEmployee);
    lay->addWidget(frmServices, 3);

    frmPayment = TGridFrame::make(pnlMain, QStringLiteral("frmPayment"),
                                  TFrameSetup()
                                      .list(QStringLiteral("spOrdPayOpen"), QStringLiteral("spOrdPay"))
                                      .group(QStringLiteral("Платежи по данному заказу"))
                                      .captions(QStringLiteral("Добавить платёж"), QStringLiteral("Редактировать платёж"),
                                                QStringLiteral("Вы уверены, что хотите удалить выбранный платёж?"))
                                      .replace(TFrameAction::Add, [this] { addPayment(); })
                                      .switchOff(TFrameAction::Edit)
                                      .follows(QStringLiteral("spOrdersOpen"), QStringLiteral("ID"), QStringLiteral("ID_ORD")));
    lay->addWidget(frmPayment, 2);

    // "Принять" checks the required values first, under the order's own caption.
    disconnect(actOK, &QAction::triggered, this, nullptr);
    connect(actOK, &QAction::triggered, this, &TOrderCardFM::accept);
}

// Non-breaking and narrow non-breaking spaces in the formatted amount become plain spaces before "
// р." is appended. Also used for the payment total in closeQuery().
QString TOrderCardFM::footerText(double value)
{
    QString s = formatMoney(TMoney::fromDouble(value));
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    s.replace(QChar(0x202F), QLatin1Char(' '));
    return s + QStringLiteral(" р.");
}

int TOrderCardFM::orderId() const
{
    // 0 when there is no dataset. Callers treat any id ≤ 0 as an order that cannot take lines or
    // payments yet.
    return Dataset ? Dataset->fieldValue(QStringLiteral("ID")).toInt() : 0;
}

void TOrderCardFM::FormShow()
{
    // The base show fills the editors, so SetEditMode() runs after it to judge the lock from the
    // row's values.
    TComplexFM::FormShow();
    SetEditMode(FEditMode);   // now that the row's values are in the editors
    for (TGridFrame *f : {frmServices, frmPayment}) {
        if (TMasterLink *link = f->masterLink()) {
            // A failure of one grid's master link is shown and does not stop the other grid from
            // following.
            try {
                link->follow();
            } catch (const std::exception &e) {
                showErrorText(this, exceptionText(e));
            }
        }
    }
    // UniqueConnection keeps a repeated show from connecting the pickers twice.
    if (auto *car = qobject_cast<TButtonEdit *>(editorOf(QStringLiteral("DLG_GOSNUM"))))
        connect(car, &TButtonEdit::buttonClicked, this, &TOrderCardFM::pickCar, Qt::UniqueConnection);
    if (auto *cust = qobject_cast<TButtonEdit *>(editorOf(QStringLiteral("DLG_CUST_NAME"))))
        connect(cust, &TButtonEdit::buttonClicked, this, &TOrderCardFM::pickCustomer, Qt::UniqueConnection);
    // Checked so a repeated show does not add a second footer sum to either grid.
    if (!frmServices->Footer || !frmServices->Footer->hasSums())
        frmServices->addFooterSum(QStringLiteral("SUMM"), &TOrderCardFM::footerText);
    if (!frmPayment->Footer || !frmPayment->Footer->hasSums())
        frmPayment->addFooterSum(QStringLiteral("PAYMENT"), &TOrderCardFM::footerText);
    // Each field's editor is named by its box's caption; Tab goes through the
    // fields as they stand on the card, then the lines, the payments and the buttons.
    QList<QWidget *> order;
    // Boxes come from the panel's direct children in findChildren order. A box whose field has no
    // editor is left out of both the naming and the Tab chain.
    for (QGroupBox *gb : pnlMain->findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly))
        if (QWidget *ed = editorOf(gb->objectName())) {
            nameEditor(ed, gb->title());
            order << ed;
        }
    order << frmServices->GridView << frmPayment->GridView << AdvGlowButton1 << AdvGlowButton2;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TOrderCardFM::SetEditMode(bool AEditMode)
{
    TComplexFM::SetEditMode(AEditMode);
    // An order with a payment or a close date keeps its car and customer.
    if (!editorOf(QStringLiteral("SYS_GOSNUM_EDIT")) || !Dataset)
        return;
    const bool locked = !Dataset->fieldValue(QStringLiteral("SYS_GOSNUM_EDIT")).toString().isEmpty();
    for (const QString &name : kCarBoxes)
        if (auto *gb = pnlMain->findChild<QGroupBox *>(name))
            gb->setEnabled(!locked);
}

void TOrderCardFM::pickCar()
{
    auto dlg = std::make_unique<TAutoDialogFM>(this);
    // A cancelled dialog changes nothing.
    if (!dlg->Execute() || !Dataset)
        return;
    try {
        Dataset->setFieldValue(QStringLiteral("SYS_ID_AUTO"), dlg->ID);
        Dataset->setFieldValue(QStringLiteral("DLG_GOSNUM"), dlg->value(QStringLiteral("GOSNUM")));
        for (const QString &f : {QStringLiteral("MOD_NAME"), QStringLiteral("COL_NAME"), QStringLiteral("VIN"),
                                 QStringLiteral("DRIVE")})
            Dataset->setFieldValue(f, dlg->value(f));
        // An error from setting or posting is shown. loadEditors() still runs afterwards, so the
        // editors show the dataset's current values either way.
        Dataset->post();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
    loadEditors();
}

void TOrderCardFM::pickCustomer()
{
    auto dlg = std::make_unique<TCustDialogFM>(this);
    // Same flow as pickCar(), with the customer's id, name, address and phones.
    if (!dlg->Execute() || !Dataset)
        return;
    try {
        Dataset->setFieldValue(QStringLiteral("SYS_ID_CUST"), dlg->ID);
        Dataset->setFieldValue(QStringLiteral("DLG_CUST_NAME"), dlg->value(QStringLiteral("CUST_NAME")));
        Dataset->setFieldValue(QStringLiteral("FACT_ADDR"), dlg->value(QStringLiteral("FACT_ADDR")));
        Dataset->setFieldValue(QStringLiteral("PHONES"), dlg->value(QStringLiteral("PHONES")));
        Dataset->post();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
    loadEditors();
}

void TOrderCardFM::refreshServices(const QVariant &lineId)
{
    frmServices->actRefresh->trigger();
    // A null lineId leaves the cursor wherever the refresh put it.
    if (TListDataset *ds = frmServices->dataset(); ds && !lineId.isNull())
        ds->locate(QStringLiteral("ID"), lineId);
}

void TOrderCardFM::addServices()
{
    const int order = orderId();
    TListDataset *lines = frmServices->dataset();
    // Lines can only be added to an order that has an id.
    if (order <= 0 || !lines)
        return;
    auto dlg = std::make_unique<TServiceDialogFM>(this);
    // IDList goes into the dialog holding the services already on the order. Once the dialog is
    // accepted, it is read as the ids to add.
    for (int r = 0; r < lines->rowCount(); ++r)
        dlg->IDList << lines->value(r, QStringLiteral("SYS_ID_SERV")).toString();
    if (!dlg->Execute())
        return;
    // Each service goes in on its own: one refused does not keep the others out,
    // but the user learns which and why.
    QStringList refused;
    TListDataset *offered = dlg->frmService->dataset();
    while (!dlg->IDList.isEmpty()) {
        const QString id = dlg->IDList.takeFirst();
        try {
            // Each service is added by its own procedure call, in the order given by IDList.
            DataDM->Query().execProc(QStringLiteral("spOrdServAdd"), {order, id.toInt()});
        } catch (const std::exception &e) {
            QString name = id;
            // The refused service is named from the dialog's offered list. When its id is not
            // found there, the id itself is shown.
            for (int r = 0; offered && r < offered->rowCount(); ++r)
                if (offered->value(r, QStringLiteral("ID")).toString() == id)
                    name = offered->value(r, QStringLiteral("SERV_NAME")).toString();
            refused << QStringLiteral("«%1»: %2").arg(name, exceptionText(e));
        }
    }
    // The line current before the additions stays selected after the refresh.
    refreshServices(lines->currentRow() >= 0 ? lines->fieldValue(QStringLiteral("ID")) : QVariant());
    if (!refused.isEmpty())
        showMessage(this, QStringLiteral("Ошибка"), NotAddedText.arg(refused.join(QStringLiteral("\r\n"))),
                    QMessageBox::Warning);
}

void TOrderCardFM::addPayment()
{
    const int order = orderId();
    if (order <= 0)
        return;
    // The payment grid is refreshed whether or not a payment was taken.
    TakePayment(order, this);
    frmPayment->actRefresh->trigger();
}

void TOrderCardFM::editQuantity()
{
    TListDataset *ds = frmServices->dataset();
    if (!ds || ds->currentRow() < 0)
        return;
    QInputDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Количество"));
    dlg.setLabelText(QStringLiteral("Количество «%1»:").arg(ds->fieldValue(QStringLiteral("SERV_NAME")).toString()));
    // The dialog starts with the line's current quantity. Only an accepted value reaches
    // setQuantity().
    dlg.setTextValue(ds->fieldValue(QStringLiteral("CNT")).toString());
    dlg.setOkButtonText(QStringLiteral("Принять"));
    dlg.setCancelButtonText(QStringLiteral("Отмена"));
    if (dlg.exec() == QDialog::Accepted)
        setQuantity(dlg.textValue());
}

bool TOrderCardFM::setQuantity(const QString &text)
{
    TListDataset *ds = frmServices->dataset();
    if (!ds || ds->currentRow() < 0)
        return false;
    bool ok = false;
    // Surrounding blanks are ignored, so "3 " gives 3. "", "0", "-2" and "2.5" are refused with a
    // warning, and the line is left unchanged.
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n <= 0) {
        showMessage(this, QStringLiteral("Ошибка"), QuantityText.arg(text.trimmed()), QMessageBox::Warning);
        return false;
    }
    ds->setFieldValue(QStringLiteral("CNT"), n);
    UpdateService();
    return true;
}

void TOrderCardFM::chooseEmployee()
{
    TListDataset *ds = frmServices->dataset();
    if (!ds || ds->currentRow() < 0)
        return;
    auto dlg = std::make_unique<TEmplDialogFM>(this);
    // The shared employee list gets the line's SYS_ID_SERV as ID_SERV before the dialog is pointed
    // at it.
    if (TListDataset *empls = DataDM->dataset(QStringLiteral("spGetEmployeeByService")))
        empls->setParam(QStringLiteral("ID_SERV"), ds->fieldValue(QStringLiteral("SYS_ID_SERV")));
    dlg->useDataset(QStringLiteral("spGetEmployeeByService"));
    // Cancelling leaves the line's performer as it was.
    if (!dlg->Execute())
        return;
    ds->setFieldValue(QStringLiteral("SYS_ID_EMPL"), dlg->ID);
    ds->setFieldValue(QStringLiteral("DLG_EMPL_NAME"), dlg->EMPL_NAME);
    UpdateService();
}

bool TOrderCardFM::closeQuery()
{
    TListDataset *pays = frmPayment->dataset();
    // True only when a new card (not edit mode) is cancelled while its payment grid has rows.
    const bool givesUpPayments = ModalResult() == mrCancel && !FEditMode && pays && pays->rowCount() > 0;
    if (givesUpPayments) {
        // Money taken is never dropped without the user saying so.
        TMoney taken;
        for (int r = 0; r < pays->rowCount(); ++r)
            taken += TMoney::fromVariant(pays->value(r, QStringLiteral("PAYMENT")));
        // Answering No keeps the card open. Yes cancels the pending edit and skips the base
        // closeQuery().
        if (!askYesNo(this, QStringLiteral("Подтверждение"),
                      QStringLiteral("В заказе приняты платежи на %1 Удалить заказ вместе с ними?")
                          .arg(footerText(taken.toDouble()))))
            return false;
        if (Dataset)
            Dataset->cancel();
    } else if (!TComplexFM::closeQuery()) {
        return false;
    }
    // A new order given up is deleted again, which its payments would forbid: the
    // payments taken in this card go first, so nothing of the order is left behind.
    if (ModalResult() == mrOk || FEditMode || !pays || pays->rowCount() == 0)
        return true;
    try {
        // All payments are deleted in one unit of work and committed only after the last one. On
        // any error the card stays open.
        TUnitOfWork work(DataDM->db());
        for (int r = 0; r < pays->rowCount(); ++r)
            DataDM->Query().execProc(QStringLiteral("spPaymentsDel"), {pays->value(r, QStringLiteral("ID"))});
        work.commit();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
        return false;
    }
    return true;
}

void TOrderCardFM::UpdateService()
{
    TListDataset *ds = frmServices->dataset();
    if (!ds || ds->currentRow() < 0)
        return;
    // The line's id is taken before the post so the same line can be located again after the
    // refresh.
    const QVariant line = ds->fieldValue(QStringLiteral("ID"));
    try {
        // The line's post and its Edit procedure go together or not at all.
        TUnitOfWork work(DataDM->db());
        if (ds->modified())
            ds->post();
        // The procedure receives the whole current row as its parameters.
        DataDM->Query().execProc(QStringLiteral("spOrdServEdit"), ds->row(ds->currentRow()));
        work.commit();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
    // The grid is refreshed even after an error.
    refreshServices(line);
}

QString TOrderCardFM::requiredMissing() const
{
    // Each need pairs a field and its message with a test of the editor's widget type.
    struct Need {
        const char *field;
        const char *message;
        bool (*kind)(QWidget *);
    };
    static const Need needs[] = {
        {"ORDER_NUM", "Не указан номер заказа!", [](QWidget *w) { return qobject_cast<QLineEdit *>(w) != nullptr; }},
        {"SYS_CREATE_DATE", "Не указана дата создания заказа!",
         [](QWidget *w) { return qobject_cast<QDateTimeEdit *>(w) != nullptr; }},
        {"PERF_DATE", "Не указана дата заказа!", [](QWidget *w) { return qobject_cast<QDateTimeEdit *>(w) != nullptr; }},
        {"ID_STAT_LKP_STATUS_F_STAT_NAME", "Не указан тип заказа!",
         [](QWidget *w) { return qobject_cast<QComboBox *>(w) != nullptr; }},
        {"MODE_LKP_MODE_F_NAME", "Не указан статус заказа!",
         [](QWidget *w) { return qobject_cast<QComboBox *>(w) != nullptr; }},
        {"DLG_CUST_NAME", "Не указан клиент заказа!", [](QWidget *w) { return qobject_cast<TButtonEdit *>(w) != nullptr; }},
    };
    for (const Need &n : needs) {
        const QString field = QString::fromLatin1(n.field);
        QWidget *ed = editorOf(field);
        const QVariant v = Dataset ? Dataset->fieldValue(field) : QVariant();
        // The field fails when its editor is missing or of another widget type, or when its value
        // is null or blank. The first failure in table order is reported, so an order number of "
        // " gives the number message. With no dataset, the first entry fails.
        if (!ed || !n.kind(ed) || v.isNull() || v.toString().trimmed().isEmpty())
            return QString::fromUtf8(n.message);
    }
    return {};
}

void TOrderCardFM::accept()
{
    const QString missing = requiredMissing();
    if (!missing.isEmpty()) {
        ExecuteError = missing;   // keeps the card open
        showMessage(this, SaveErrorCaption, missing, QMessageBox::Warning);
        return;
    }
    // actOKExecute() reports a failed save through ExecuteError. Line edits still unsaved are then
    // written through UpdateService() only after a successful save.
    actOKExecute();
    if (!ExecuteError.isEmpty())
        return;
    if (TListDataset *ds = frmServices->dataset(); ds && ds->modified())
        UpdateService();
}
