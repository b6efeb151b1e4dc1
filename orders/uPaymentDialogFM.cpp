/*
 * A dialog that takes one payment for an order. ID and ParamName pick the order; FormShow shows a
 * proposed payment row without keeping it, and OK writes the payment in one unit of work. Values
 * move between the spPaymentsDialog row and the editors through rowToEditors and editorsToRow, and
 * each change to the typed amount recomputes PAYMENT and DEBTBALANCE on the row. TakePayment sets
 * ID and ParamName before Execute, which FormShow needs, and reports success only when OK has
 * stored an ID.
 */
#include "orders/uPaymentDialogFM.h"

#include "db/uDataDM.h"
#include "db/uMoney.h"
#include "db/uUnitOfWork.h"
#include "orders/uOrderControls.h"
#include "ui/uCustomDictFM.h"
#include "ui/uDatasetModel.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// PAYDATE's minimum: shown blank in the editor and stored as null.
const QDateTime kNoDate(QDate(1900, 1, 1), QTime(0, 0));

// Null shows as empty text instead of a zero amount.
QString moneyText(const QVariant &v) { return v.isNull() ? QString() : formatMoney(TMoney::fromVariant(v)); }

QLineEdit *moneyEdit(bool editable)
{
    auto *e = new QLineEdit;
    makeMoneyEdit(e);
    e->setReadOnly(!editable);
    if (!editable)
        e->setFocusPolicy(Qt::ClickFocus);
    return e;
}
} // namespace

TPaymentDialogFM::TPaymentDialogFM(QWidget *parent) : TfmDialog(parent)
{
    setObjectName(QStringLiteral("PaymentDialogFM"));
    setWindowTitle(QStringLiteral("PaymentDialogFM"));
    spPaymentsDialog = DataDM->newPaymentsDialog(this);

    gbFilter = new QGroupBox(QStringLiteral("Фильтр"), pnlMain);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    auto *outer = new QVBoxLayout(pnlMain);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addWidget(gbFilter);
    outer->addStretch(1);

    PAYNUM = new QLineEdit;
    PAYNUM->setMaxLength(32);   // PAY.PAYNUM
    PAYDATE = new QDateTimeEdit;
    PAYDATE->setCalendarPopup(true);
    PAYDATE->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm"));
    PAYDATE->setMinimumDateTime(kNoDate);
    PAYDATE->setSpecialValueText(QStringLiteral(" "));
    ID_TYPE = new QComboBox;
    edID = new QLineEdit;
    edID->setReadOnly(true);
    edID->setEnabled(false);
    DOCUMENT = new QLineEdit;
    DOCUMENT->setMaxLength(128);   // PAY.DOCUMENT
    ceDEBT = moneyEdit(false);
    cePAYMENT = moneyEdit(true);
    ceDEBTBALANCE = moneyEdit(false);
    const std::pair<QWidget *, const char *> names[] = {
        {PAYNUM, "PAYNUM"},     {PAYDATE, "PAYDATE"}, {ID_TYPE, "ID_TYPE"},     {edID, "ID"},
        {DOCUMENT, "DOCUMENT"}, {ceDEBT, "ceDEBT"},   {cePAYMENT, "cePAYMENT"}, {ceDEBTBALANCE, "ceDEBTBALANCE"}};
    for (const auto &[w, name] : names)
        w->setObjectName(QString::fromLatin1(name));

    auto *grid = new QGridLayout(gbFilter);
    grid->addWidget(captionedBox(gbFilter, QStringLiteral("Номер платежа"), PAYNUM), 0, 0);
    grid->addWidget(captionedBox(gbFilter, QStringLiteral("Дата платежа"), PAYDATE), 0, 1);
    grid->addWidget(captionedBox(gbFilter, QStringLiteral("Тип платежа"), ID_TYPE), 0, 2);
    grid->addWidget(captionedBox(gbFilter, QStringLiteral("Первичный документ"), DOCUMENT), 1, 0, 1, 2);
    grid->addWidget(captionedBox(gbFilter, QStringLiteral("Номер записи"), edID), 1, 2);
    grid->addWidget(captionedBox(gbFilter, QStringLiteral("Сумма долга"), ceDEBT), 2, 0);
    grid->addWidget(captionedBox(gbFilter, QStringLiteral("Сумма платежа"), cePAYMENT), 2, 1);
    grid->addWidget(captionedBox(gbFilter, QStringLiteral("Остаток долга"), ceDEBTBALANCE), 2, 2);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    setTabOrder(PAYNUM, PAYDATE);
    setTabOrder(PAYDATE, ID_TYPE);
    setTabOrder(ID_TYPE, DOCUMENT);
    setTabOrder(DOCUMENT, cePAYMENT);
    setTabOrder(cePAYMENT, AdvGlowButton1);
    setTabOrder(AdvGlowButton1, AdvGlowButton2);
    resize(540, 260);

    connect(cePAYMENT, &QLineEdit::textChanged, this, &TPaymentDialogFM::cePAYMENTPropertiesEditValueChanged);
    connect(actOK, &QAction::triggered, this, &TPaymentDialogFM::actOKExecute);
    actOK->setEnabled(false);   // until the payment exists
}

void TPaymentDialogFM::FormShow()
{
    try {
        // The order parameter is set only when the dataset declares it, matched regardless of
        // case.
        if (spPaymentsDialog->paramNames().contains(ParamName, Qt::CaseInsensitive))
            spPaymentsDialog->setParam(ParamName, ID);
        fillLookupCombo(ID_TYPE, DataDM->dataset(QStringLiteral("spPaytypeOpen")), QStringLiteral("NAME"));
        // Reading the row would create the payment: the dialog shows what storing
        // gives and undoes it at once, so nothing is written while the user thinks.
        spPaymentsDialog->close();
        DataDM->db().runAndUndo([this] {
            spPaymentsDialog->open();
            // With no row there is nothing to fill, and OK stays disabled below.
            if (spPaymentsDialog->rowCount() == 0)
                return;
            spPaymentsDialog->setCurrentRow(0);
            spPaymentsDialog->setFieldValue(QStringLiteral("PAYNUM"), DataDM->GetCountNumPayments());
            spPaymentsDialog->setFieldValue(QStringLiteral("PAYDATE"), QDateTime::currentDateTime());
            spPaymentsDialog->setFieldValue(QStringLiteral("ID_TYPE"), 1);
            spPaymentsDialog->setFieldValue(QStringLiteral("ID"), QVariant());   // given when stored
        });
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
    // Runs even after an error, so the editors show blank when there is no row.
    rowToEditors();
    actOK->setEnabled(spPaymentsDialog->isOpen() && spPaymentsDialog->currentRow() >= 0);
    PAYNUM->setFocus();
    PAYNUM->selectAll();
}

QVariant TPaymentDialogFM::paymentId() const
{
    if (!spPaymentsDialog->isOpen() || spPaymentsDialog->currentRow() < 0)
        return {};
    return spPaymentsDialog->fieldValue(QStringLiteral("ID"));
}

QVariantList TPaymentDialogFM::rowValues() const
{
    QVariantList out;
    // With no current row the list is empty.
    if (spPaymentsDialog->currentRow() < 0)
        return out;
    for (int c = 0; c < spPaymentsDialog->columnCount(); ++c)
        out << spPaymentsDialog->value(spPaymentsDialog->currentRow(), c);
    return out;
}

void TPaymentDialogFM::rowToEditors()
{
    auto v = [this](const char *f) { return spPaymentsDialog->fieldValue(QString::fromLatin1(f)); };
    const bool hasRow = spPaymentsDialog->isOpen() && spPaymentsDialog->currentRow() >= 0;
    PAYNUM->setText(hasRow ? v("PAYNUM").toString() : QString());
    const QVariant date = hasRow ? v("PAYDATE") : QVariant();
    PAYDATE->setDateTime(date.isNull() ? kNoDate : date.toDateTime());
    // The type is matched against the combo's item data; a type not in the list leaves no choice.
    ID_TYPE->setCurrentIndex(hasRow ? ID_TYPE->findData(v("ID_TYPE")) : -1);
    edID->setText(hasRow ? v("ID").toString() : QString());
    DOCUMENT->setText(hasRow ? v("DOCUMENT").toString() : QString());
    ceDEBT->setText(hasRow ? moneyText(v("DEBT")) : QString());
    const QVariant paid = hasRow ? v("PAYMENT") : QVariant();
    cePAYMENT->setText(moneyEditText(paid));
    // The balance is recomputed from the amount just shown.
    cePAYMENTPropertiesEditValueChanged();
}

void TPaymentDialogFM::cePAYMENTPropertiesEditValueChanged()
{
    // Called on every edit of the amount; with no row there is nothing to update.
    if (spPaymentsDialog->currentRow() < 0)
        return;
    const QVariant debt = spPaymentsDialog->fieldValue(QStringLiteral("DEBT"));
    const QVariant paid = moneyValue(cePAYMENT->text());
    // With no amount typed nothing is paid off yet: the whole debt remains.
    const QVariant rest =
        debt.isNull() ? QVariant() : (TMoney::fromVariant(debt) - TMoney::fromVariant(paid)).toVariant();
    spPaymentsDialog->setFieldValue(QStringLiteral("PAYMENT"), paid);
    spPaymentsDialog->setFieldValue(QStringLiteral("DEBTBALANCE"), rest);
    ceDEBTBALANCE->setText(moneyText(rest));
}

void TPaymentDialogFM::editorsToRow()
{
    auto set = [this](const char *f, const QVariant &v) { spPaymentsDialog->setFieldValue(QString::fromLatin1(f), v); };
    set("PAYNUM", PAYNUM->text());
    set("PAYDATE", PAYDATE->dateTime() == kNoDate ? QVariant() : QVariant(PAYDATE->dateTime()));
    set("ID_TYPE", ID_TYPE->currentIndex() < 0 ? QVariant() : ID_TYPE->currentData());
    set("DOCUMENT", DOCUMENT->text().isEmpty() ? QVariant() : QVariant(DOCUMENT->text()));
    cePAYMENTPropertiesEditValueChanged();
}

void TPaymentDialogFM::actOKExecute()
{
    if (spPaymentsDialog->currentRow() < 0)
        return;
    editorsToRow();
    // A payment of nothing would still lock the order's car and customer.
    if (TMoney::fromVariant(spPaymentsDialog->fieldValue(QStringLiteral("PAYMENT"))).isZero()) {
        showMessage(this, QStringLiteral("Ошибка"),
                    QStringLiteral("Укажите сумму платежа: пустая или нулевая сумма не принимается."),
                    QMessageBox::Warning);
        cePAYMENT->setFocus();
        // mrNone keeps the dialog open so the user can correct the amount.
        setModalResult(mrNone);
        return;
    }
    QVariant stored;
    try {
        // The payment, its link to the order and its values: one step, written now.
        TUnitOfWork::run(DataDM->db(), [&] {
            // Creates the payment for the order ID and reads its new ID back.
            stored = DataDM->db().execute(QStringLiteral("select ID from spPaymentsDialog(?)"), {ID}).value(0);
            QVariantList values = rowValues();
            // The first column of the row is the ID, so it is swapped for the new one before the
            // edit procedure stores the row.
            values[0] = stored;
            DataDM->Query().execProc(QStringLiteral("spPaymentsEdit"), values);
        });
    } catch (const std::exception &e) {
        const auto *conflict = dynamic_cast<const EWriteConflict *>(&e);
        // A write conflict the user has already answered is not reported a second time.
        if (!conflict || !conflict->answered())
            showErrorText(this, exceptionText(e));
        setModalResult(mrNone);
        return;
    }
    spPaymentsDialog->setFieldValue(QStringLiteral("ID"), stored);
    // From here on, ID holds the stored payment's ID rather than the order's.
    ID = stored.toInt();
}

bool TakePayment(int orderId, QWidget *parent)
{
    // The dialog writes its payment when OK is pressed and nothing before: a dialog
    // given up, or a program ended while it is shown, leaves nothing behind.
    TPaymentDialogFM dlg(parent);
    dlg.ID = orderId;
    dlg.ParamName = QStringLiteral("ORD_ID");
    // Returns true only when the dialog closed with OK and the row holds the stored payment's ID.
    return dlg.Execute() && !dlg.paymentId().isNull();
}
