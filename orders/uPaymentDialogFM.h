#pragma once
// The payment dialog: takes one payment for one order. It shows the order's current
// debt and the payment's defaults without writing anything; OK stores the payment,
// its link to the order and its values as one step. TakePayment runs it for the
// orders journal and the order card.

#include "ui/uDialogForm.h"

class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLineEdit;
class TListDataset;

class TPaymentDialogFM : public TfmDialog {
    Q_OBJECT
public:
    explicit TPaymentDialogFM(QWidget *parent = nullptr);

    // In: the order's ID; after OK: the new payment's ID.
    QString ParamName;   // the dataset parameter that receives ID ("ORD_ID")

    TListDataset *spPaymentsDialog = nullptr;   // the dialog's own row
    QGroupBox *gbFilter = nullptr;
    QLineEdit *PAYNUM = nullptr;
    QDateTimeEdit *PAYDATE = nullptr;
    QComboBox *ID_TYPE = nullptr;
    QLineEdit *edID = nullptr;
    QLineEdit *DOCUMENT = nullptr;
    QLineEdit *ceDEBT = nullptr;
    QLineEdit *cePAYMENT = nullptr;
    QLineEdit *ceDEBTBALANCE = nullptr;

    // The key of the payment the dialog stored; null before OK.
    QVariant paymentId() const;
    // The row's values in column order, as spPaymentsEdit takes them.
    QVariantList rowValues() const;

protected:
    void FormShow() override;

private:
    void cePAYMENTPropertiesEditValueChanged();
    void actOKExecute();
    void editorsToRow();
    void rowToEditors();
};

// Runs the payment dialog for an order. True when a payment was stored.
bool TakePayment(int orderId, QWidget *parent = nullptr);
