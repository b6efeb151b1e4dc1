#pragma once
// The payments journal: every payment taken against an order, filtered by its
// number and its order; payments are only deleted here (they are taken in the
// orders journal and the order card).

#include "ui/uBaseForm.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class TFrameFilter;
class TGridFrame;

class TPaymentsFM : public TfmBase {
    Q_OBJECT
public:
    explicit TPaymentsFM(QWidget *parent = nullptr);

    QGroupBox *gbParams = nullptr;
    QLineEdit *PAYNUM = nullptr;
    QComboBox *ORDERNUM = nullptr;
    TGridFrame *frmPayments = nullptr;
    TFrameFilter *FFilter = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool FShown = false;
};
