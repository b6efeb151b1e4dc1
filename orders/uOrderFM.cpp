/*
 * Builds the orders journal: a filter box above a grid frame of orders grouped by customer, with
 * five extra toolbar actions. The filter widgets feed a TFrameFilter driven by tmrFilter; the
 * lookup lists are filled from private dataset copies on the first show and again whenever one of
 * them takes focus. A new order goes through the frame's Add, which reaches InitValues through the
 * setup hook, so OrderStatus, FNewAuto and FNewCust must be set before Add is called. The mark and
 * payment actions work on the current row, then refresh the list and locate that order again by
 * ID.
 */
#include "orders/uOrderFM.h"

#include "db/uDataDM.h"
#include "db/uMoney.h"
#include "documents/uOrderDocuments.h"
#include "orders/uOrderCardFM.h"
#include "orders/uOrderControls.h"
#include "orders/uPaymentDialogFM.h"
#include "ui/uThemeIcon.h"
#include "ui/uTileIcon.h"
#include "ui/uFlowLayout.h"
#include "ui/uCustomDictFM.h"
#include "ui/uFilterCriteria.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include <stdexcept>

namespace {
// An order owes when its debt, in kopecks, is above zero: the payment dialog's rule.
bool owes(TListDataset *ds, int row)
{
    try {
        // Runs for each row the model styles; an amount too large for TMoney counts as not owing,
        // so that row is drawn plainly instead of throwing out of the model.
        return TMoney::fromVariant(ds->value(row, QStringLiteral("DEBT"))) > TMoney();
    } catch (const std::overflow_error &) {
        return false;
    }
}
// kCustomer is the grouping column, kStatus is the field both the status list and the mode list
// filter on, and kMode holds the order's stage, which InitValues and the marks read and write.
const QString kCustomer = QStringLiteral("DLG_CUST_NAME");
const QString kStatus = QStringLiteral("ID_STAT_LKP_STATUS_F_STAT_NAME");
const QString kMode = QStringLiteral("MODE_LKP_MODE_F_NAME");
} // namespace

TOrdersFM::TOrdersFM(QWidget *parent) : TfmBase(parent)
{
    setObjectName(QStringLiteral("OrdersFM"));
    setWindowTitle(QStringLiteral("Заказы"));

    gbFilter = new QGroupBox(QStringLiteral("Фильтр заказов"), pnlMain);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    edOrderNum = new QLineEdit;
    edOrderNum->setObjectName(QStringLiteral("edOrderNum"));
    deBegin = dateFilterEdit(QStringLiteral("deBegin"));
    deEnd = dateFilterEdit(QStringLiteral("deEnd"));
    lcbAuto = lookupFilterCombo(QStringLiteral("lcbAuto"));
    lcbModAuto = lookupFilterCombo(QStringLiteral("lcbModAuto"));
    lcbCustomer = lookupFilterCombo(QStringLiteral("lcbCustomer"));
    lcbStatus = lookupFilterCombo(QStringLiteral("lcbStatus"));
    cbMode = new QComboBox;
    cbMode->setObjectName(QStringLiteral("cbMode"));
    cbMode->addItems({QStringLiteral("Все"), QStringLiteral("Активные (заявленные+не готовые+неоплаченные)"),
                      QStringLiteral("Заявлен"), QStringLiteral("Не готов"), QStringLiteral("Не оплачен"),
                      QStringLiteral("Закрыт")});
    // Index 1, the active orders, is what the journal opens with.
    cbMode->setCurrentIndex(1);

    // Wraps onto a second line on a narrow screen.
    auto *row = new TFlowLayout(gbFilter);
    row->setContentsMargins(6, 2, 6, 4);
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Номер заказа"), edOrderNum, 110));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Дата с:"), deBegin, 120));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("по:"), deEnd, 120));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Гос. номер"), lcbAuto, 130));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Марка а/м:"), lcbModAuto, 140));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Клиент:"), lcbCustomer, 180));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Тип заказа:"), lcbStatus, 120));
    row->addWidget(captionedBox(gbFilter, QStringLiteral("Статус заказа:"), cbMode, 340));
    pnlMain->layout()->addWidget(gbFilter);

    TFrameSetup setup;
    // Refresh is extended to regroup the list, and Add is extended to start a normal order; the
    // two needs entries name the mark procedures the frame must have.
    setup.list(QStringLiteral("spOrdersOpen"), QStringLiteral("spOrders"))
        .captions(QStringLiteral("Новый заказ"), QStringLiteral("Редактировать заказ"),
                  QStringLiteral("Вы уверены, что хотите удалить выбранный заказ?"))
        .withCard(TFrameSetup::cardOf<TOrderCardFM>(), QStringLiteral("spOrdersEdit"))
        .extend(TFrameAction::Refresh, [this] { refreshOrders(); })
        .extend(TFrameAction::Add, [this] { frmOrdersactAddExecute(); })
        .needs(QStringLiteral("SetActiveTime"))
        .needs(QStringLiteral("SetCloseTime"));
    // The frame calls this hook for a newly added row, which is where InitValues fills it.
    setup.initValues = [this](QObject *) { InitValues(); };
    frmOrders = TGridFrame::make(pnlMain, QStringLiteral("frmOrders"), setup);
    pnlMain->layout()->addWidget(frmOrders);
    // An order still owing picked out at a glance.
    frmOrders->GridView->datasetModel()->setRowStyle([this](int row, int role) -> QVariant {
        TListDataset *ds = frmOrders->dataset();
        // A null QVariant for rows that do not owe, and for any other role, leaves the model's
        // default look.
        if (!ds || !owes(ds, row))
            return {};
        if (role == Qt::ForegroundRole)
            return QColor(170, 0, 0);
        if (role == Qt::FontRole) {
            QFont f = frmOrders->GridView->font();
            f.setBold(true);
            return f;
        }
        return {};
    });

    // After the frame's own buttons, each with its caption as its hint.
    const struct {
        // A reference to the member pointer, so assigning a.action in the loop below fills the
        // form's own fields.
        QAction *&action;
        const char *name;
        QString caption;
        QIcon icon;
        void (TOrdersFM::*handler)();
    } actions[] = {
        {actPrev, "actPrev", QStringLiteral("Предварительный заказ"), themeIcon(QStringLiteral("appointment-new"), tileIcon(QStringLiteral("П"), QColor(70, 110, 170))),
         &TOrdersFM::actPrevExecute},
        {actSetActiveTime, "actSetActiveTime", QStringLiteral("Отметка начала работ"), themeIcon(QStringLiteral("media-playback-start"), tileIcon(QStringLiteral("▶"), QColor(200, 140, 30))),
         &TOrdersFM::actSetActiveTimeExecute},
        {actSetCloseTime, "actSetCloseTime", QStringLiteral("Отметить исполнение"), themeIcon(QStringLiteral("emblem-default"), tileIcon(QStringLiteral("✓"), QColor(60, 140, 90))),
         &TOrdersFM::actSetCloseTimeExecute},
        {actAddPayment, "actAddPayment", QStringLiteral("Добавить платеж"), themeIcon(QStringLiteral("accessories-calculator"), tileIcon(QStringLiteral("₽"), QColor(50, 150, 50))),
         &TOrdersFM::actAddPaymentExecute},
        {actPrint, "actPrint", QStringLiteral("Распечатать документы"), themeIcon(QStringLiteral("document-print"), tileIcon(QStringLiteral("⎙"), QColor(90, 90, 120))),
         &TOrdersFM::actPrintExecute},
    };
    for (const auto &a : actions) {
        // The caption also becomes the action's hint, as the comment above says.
        a.action = newAction(a.caption, QString::fromLatin1(a.name));
        a.action->setIcon(a.icon);
        frmOrders->sToolBar1->addAction(a.action);
        if (auto *b = qobject_cast<QToolButton *>(frmOrders->sToolBar1->widgetForAction(a.action)))
            b->setFixedSize(40, 40);
        // Each handler is a member-function pointer taken from the table, connected to this form.
        connect(a.action, &QAction::triggered, this, a.handler);
    }

    // The tab order runs through the filter from left to right, then into the grid.
    setTabOrder(edOrderNum, deBegin);
    setTabOrder(deBegin, deEnd);
    setTabOrder(deEnd, lcbAuto);
    setTabOrder(lcbAuto, lcbModAuto);
    setTabOrder(lcbModAuto, lcbCustomer);
    setTabOrder(lcbCustomer, lcbStatus);
    setTabOrder(lcbStatus, cbMode);
    setTabOrder(cbMode, frmOrders->GridView);

    // The filter applies its conditions through tmrFilter, so typing does not re-read the list on
    // every key.
    FFilter = new TFrameFilter(frmOrders, tmrFilter, this);
    FFilter->beginsWith(QStringLiteral("ORDER_NUM"), edOrderNum, TFrameFilter::TWhen::Always)
        .dateFrom(QStringLiteral("SYS_CREATE_DATE"), deBegin)
        // The whole end day: an order taken in the afternoon of that day is in the period.
        .dateTo(QStringLiteral("SYS_CREATE_DATE"), deEnd)
        .equals(kStatus, lcbStatus)
        .custom(
            [this]() -> std::optional<TFilterCriteria> {
                const int i = cbMode->currentIndex();
                // "Все", or no choice at all, adds no condition.
                if (i < 0 || i == 0)
                    return std::nullopt;
                if (i >= 2)
                    return TFilterCriteria::condition(kStatus, TFilterOp::Equal, i - 1);
                // Index 1, the active orders, means statuses 1 to 3.
                return TFilterCriteria::condition(kStatus, TFilterOp::LessOrEqual, 3);
            },
            {cbMode})
        .equals(QStringLiteral("SYS_ID_AUTO"), lcbAuto)
        .equals(QStringLiteral("SYS_ID_MODEL"), lcbModAuto)
        .equals(QStringLiteral("SYS_ID_CUST"), lcbCustomer);
    // Each filtered result is regrouped, so the customer groups are opened again.
    connect(FFilter, &TFrameFilter::applied, this, [this] { frmOrders->expandAll(); });
    // The filter lists follow the books; a refill keeps what the other lists show.
    for (QComboBox *c : {lcbAuto, lcbModAuto, lcbCustomer})
        refillOnFocus(c, [this] {
            // fillLookups clears all four lists, lcbStatus included, so every current choice is
            // taken before the refill and put back after it.
            struct Kept {
                QComboBox *combo;
                int index;
                QString text;
            };
            QList<Kept> kept;
            for (QComboBox *o : {lcbAuto, lcbModAuto, lcbCustomer, lcbStatus})
                kept.append({o, o->currentIndex(), o->currentText()});
            fillLookups();
            for (const Kept &k : kept) {
                // The blocker keeps each restore from firing the filter once per list.
                const QSignalBlocker quiet(k.combo);
                // An index that no longer exists after the refill (for example 5 when only 4 rows
                // come back) clears the choice instead.
                k.combo->setCurrentIndex(k.index < k.combo->count() ? k.index : -1);
                // Text typed by hand, or text now under a different index, is put back as it was.
                if (k.combo->currentText() != k.text)
                    k.combo->setEditText(k.text);
            }
        });

    // A period is at least kept sensible: the other end follows a week away.
    connect(deBegin, &QDateEdit::dateChanged, this, [this] {
        // A begin date set past the end, or set while the end is blank, moves the end a week on:
        // begin 10.03 with a blank end gives 17.03.
        if (hasFilterDate(deBegin) && (!hasFilterDate(deEnd) || deEnd->date() < deBegin->date()))
            deEnd->setDate(deBegin->date().addDays(7));
    });
    connect(deEnd, &QDateEdit::dateChanged, this, [this] {
        // The begin date is moved only when both dates are set; begin becomes end minus 7 days,
        // which is before the end, so the begin handler does not move the end back.
        if (hasFilterDate(deEnd) && hasFilterDate(deBegin) && deEnd->date() < deBegin->date())
            deBegin->setDate(deEnd->date().addDays(-7));
    });
}

void TOrdersFM::showEvent(QShowEvent *e)
{
    TfmBase::showEvent(e);
    // Everything below runs on the first show only.
    if (FShown)
        return;
    FShown = true;
    // The refresh comes first, because the footer sums and column shares need the columns it
    // creates.
    frmOrders->actRefresh->trigger();
    // the money of the rows shown, once the list knows its columns
    for (const char *field : {"SUMM", "PAID", "DEBT"})
        frmOrders->addFooterSum(QString::fromLatin1(field));
    setColumnShares(frmOrders, {{kMode, 150},
                                {QStringLiteral("PERF_DATE"), 125},
                                {QStringLiteral("ACTIV_DATE"), 125},
                                {QStringLiteral("CLOSE_DATE"), 125}});
    fillLookups();
    // Starting the timer applies the filter with the defaults, such as the active orders.
    tmrFilter->start();
}

void TOrdersFM::fillLookups()
{
    const struct {
        QComboBox *combo;
        const char *dataset, *field;
    } lookups[] = {{lcbAuto, "spAutoOpen", "GOSNUM"},
                   {lcbModAuto, "spModAutoOpen", "MOD_NAME"},
                   // names only: the customer list works out every customer's debt
                   {lcbCustomer, "spCustDialog", "CUST_NAME"},
                   {lcbStatus, "spStatusOpen", "STAT_NAME"}};
    try {
        for (const auto &l : lookups) {
            // Read afresh into a list of its own: the customers or cars window may show
            // the shared one, which must not be re-read or moved under it.
            const QSignalBlocker quiet(l.combo);
            // ds stays empty when DataDM has no dataset by that name.
            std::unique_ptr<TListDataset> ds;
            if (DataDM->dataset(QString::fromLatin1(l.dataset)))
                ds = DataDM->ownCopy(QString::fromLatin1(l.dataset));
            fillLookupCombo(l.combo, ds.get(), QString::fromLatin1(l.field));
            // Each list starts with no choice and no text, so it filters nothing.
            l.combo->setCurrentIndex(-1);
            l.combo->setEditText(QString());
        }
    } catch (const std::exception &ex) {
        // The first failure ends the loop; lists after it keep whatever they held before.
        showErrorText(this, exceptionText(ex));
    }
}

void TOrdersFM::refreshOrders()
{
    frmOrders->Refresh();
    // Grouping is set again after each refresh, then every group is opened.
    frmOrders->setGroupColumns({kCustomer});
    frmOrders->expandAll();
}

void TOrdersFM::frmOrdersactAddExecute()
{
    // Set before Add because InitValues, reached from Add, writes it into MODE.
    OrderStatus = 2;
    frmOrders->Add();
}

void TOrdersFM::addOrderFor(int autoId, int custId)
{
    OrderStatus = 2;
    FNewAuto = autoId;
    FNewCust = custId;
    frmOrders->Add();
    // Cleared after Add returns, so a later plain Add starts without a car or customer.
    FNewAuto = FNewCust = 0;
}

void TOrdersFM::actPrevExecute()
{
    OrderStatus = 1;
    frmOrders->Add();
}

void TOrdersFM::InitValues()
{
    // The new order is NewID: the filter lets it through whatever it says.
    FFilter->apply();
    TListDataset *ds = frmOrders->dataset();
    // If the new row is not found after the filter, it is left untouched.
    if (!ds || !ds->locate(QStringLiteral("ID"), frmOrders->NewID))
        return;
    ds->setFieldValue(QStringLiteral("PERF_DATE"), QDateTime::currentDateTime());
    ds->setFieldValue(kMode, OrderStatus);
    // The car and the customer the order is made for, as the card's pickers would set them.
    auto copyRow = [ds](const char *list, const char *param, int key, const QList<std::pair<const char *, const char *>> &map) {
        TListDataset *src = DataDM->dataset(QString::fromLatin1(list));
        // A key of 0 means no car or customer was given, so those fields stay empty.
        if (!src || key <= 0)
            return;
        // The list is reopened so its rows are current; spCustOpen2 is limited to the one customer
        // through ID_CUST, while spAutoDialog is read whole.
        src->close();
        if (param)
            src->setParam(QString::fromLatin1(param), key);
        src->open();
        // The first row whose ID matches is copied field by field through the map; if none
        // matches, nothing is copied.
        for (int r = 0; r < src->rowCount(); ++r)
            if (src->value(r, QStringLiteral("ID")).toInt() == key) {
                for (const auto &[to, from] : map)
                    ds->setFieldValue(QString::fromLatin1(to), src->value(r, QString::fromLatin1(from)));
                return;
            }
    };
    copyRow("spAutoDialog", nullptr, FNewAuto,
            {{"SYS_ID_AUTO", "ID"}, {"DLG_GOSNUM", "GOSNUM"}, {"MOD_NAME", "MOD_NAME"}, {"COL_NAME", "COL_NAME"},
             {"VIN", "VIN"}, {"DRIVE", "DRIVE"}});
    copyRow("spCustOpen2", "ID_CUST", FNewCust,
            {{"SYS_ID_CUST", "ID"}, {"DLG_CUST_NAME", "CUST_NAME"}, {"FACT_ADDR", "FACT_ADDR"}, {"PHONES", "PHONES"}});
    // Posting stores the new order with the values set above.
    ds->post();
}

QVariant TOrdersFM::currentValue(const QString &field) const
{
    TListDataset *ds = frmOrders->dataset();
    // With no list or no current row, every field reads as null, which the checks below treat as
    // empty.
    return ds && ds->currentRow() >= 0 ? ds->fieldValue(field) : QVariant();
}

void TOrdersFM::say(const QString &text)
{
    showMessage(this, QApplication::applicationDisplayName(), text);
}

bool TOrdersFM::orderIsComplete()
{
    // Fields are checked in this order, and only the first one missing is reported.
    if (currentValue(QStringLiteral("ORDER_NUM")).toString().isEmpty())
        say(QStringLiteral("Необходимо указать номер заказа"));
    else if (currentValue(QStringLiteral("MOD_NAME")).toString().isEmpty())
        say(QStringLiteral("Необходимо указать марку автомобиля"));
    else if (currentValue(QStringLiteral("DLG_GOSNUM")).toString().isEmpty())
        say(QStringLiteral("Необходимо указать гос.номер автомобиля"));
    else
        return true;
    return false;
}

QString TOrdersFM::markQuestion(const QString &lead) const
{
    // The question reads, for example, "Отметить начало работ по заказу 12  ВАЗ гос.номер А001 ?".
    return lead + currentValue(QStringLiteral("ORDER_NUM")).toString() + QStringLiteral("  ") +
           currentValue(QStringLiteral("MOD_NAME")).toString() + QStringLiteral(" гос.номер ") +
           currentValue(QStringLiteral("DLG_GOSNUM")).toString() + QStringLiteral(" ?");
}

void TOrdersFM::storeMark(const QString &proc)
{
    const QVariant id = currentValue(QStringLiteral("ID"));
    try {
        // The procedure gets the order ID and the current time as its two parameters.
        DataDM->Query().execProc(proc, {id, QDateTime::currentDateTime()});
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
        return;
    }
    // The cursor is brought back to the marked order after the refresh.
    frmOrders->actRefresh->trigger();
    frmOrders->dataset()->locate(QStringLiteral("ID"), id);
}

void TOrdersFM::actSetActiveTimeExecute()
{
    // MODE 3 is a closed order, which cannot be started again.
    if (currentValue(kMode).toInt() == 3) {
        say(QStringLiteral("Заказ уже закрыт"));
        return;
    }
    if (!orderIsComplete() ||
        !askOkCancel(this, QStringLiteral("Подтверждение"), markQuestion(QStringLiteral("Отметить начало работ по заказу "))))
        return;
    storeMark(QStringLiteral("spOrdersSetActiveTime"));
}

void TOrdersFM::actSetCloseTimeExecute()
{
    const int mode = currentValue(kMode).toInt();
    if (mode == 3) {
        say(QStringLiteral("Заказ уже закрыт"));
        return;
    }
    // Only an order at MODE 2, with its work start marked, can be marked as done.
    if (mode != 2) {
        say(QStringLiteral("Не отмечено начало работ"));
        return;
    }
    if (!orderIsComplete() ||
        !askOkCancel(this, QStringLiteral("Подтверждение"),
                     markQuestion(QStringLiteral("Отметить исполнение работ по заказу "))))
        return;
    storeMark(QStringLiteral("spOrdersSetCloseTime"));
}

void TOrdersFM::actAddPaymentExecute()
{
    const QVariant id = currentValue(QStringLiteral("ID"));
    if (id.isNull())
        return;
    // The list is refreshed whether or not a payment was stored.
    TakePayment(id.toInt(), this);
    frmOrders->actRefresh->trigger();
    frmOrders->dataset()->locate(QStringLiteral("ID"), id);
}

void TOrdersFM::actPrintExecute()
{
    const QVariant id = currentValue(QStringLiteral("ID"));
    // An ID of 0 counts as no order, the same as null.
    if (id.isNull() || id.toInt() == 0) {
        // Said before the choice of documents: there is nothing to print them for.
        showMessage(this, QCoreApplication::applicationName(), QStringLiteral("Необходимо выбрать заказ"),
                    QMessageBox::NoIcon);
        return;
    }
    try {
        PrintOrderDocuments(id.toInt(), this);
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
}
