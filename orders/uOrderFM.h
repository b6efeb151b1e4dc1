#pragma once
// The orders journal: every work order grouped by customer, the filter above it,
// and the steps that move an order through its life: created (normal or
// preliminary), edited in the order card, work started, work done, paid, printed.

#include "ui/uBaseForm.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class TFrameFilter;
class TGridFrame;

class TOrdersFM : public TfmBase {
    Q_OBJECT
public:
    explicit TOrdersFM(QWidget *parent = nullptr);

    QGroupBox *gbFilter = nullptr;
    QLineEdit *edOrderNum = nullptr;
    QDateEdit *deBegin = nullptr;
    QDateEdit *deEnd = nullptr;
    QComboBox *lcbAuto = nullptr;
    QComboBox *lcbModAuto = nullptr;
    QComboBox *lcbCustomer = nullptr;
    QComboBox *lcbStatus = nullptr;
    QComboBox *cbMode = nullptr;
    TGridFrame *frmOrders = nullptr;
    TFrameFilter *FFilter = nullptr;

    QAction *actPrev = nullptr;
    QAction *actSetActiveTime = nullptr;
    QAction *actSetCloseTime = nullptr;
    QAction *actAddPayment = nullptr;
    QAction *actPrint = nullptr;

    // The MODE the next order created here starts with: 2 normal, 1 preliminary.
    int OrderStatus = 2;

    void frmOrdersactAddExecute();
    // A new order already holding this car and customer (either may be 0), in the card.
    void addOrderFor(int autoId, int custId);
    void actPrevExecute();
    void actSetActiveTimeExecute();
    void actSetCloseTimeExecute();
    void actAddPaymentExecute();
    void actPrintExecute();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void refreshOrders();
    void InitValues();
    void fillLookups();
    // The order under the cursor passes the checks both marks make; false: told why.
    bool orderIsComplete();
    QString markQuestion(const QString &lead) const;
    // Stores a mark through proc and shows the order as it now stands.
    void storeMark(const QString &proc);
    QVariant currentValue(const QString &field) const;
    void say(const QString &text);

    bool FShown = false;
    int FNewAuto = 0, FNewCust = 0;   // what the next new order starts with
};
