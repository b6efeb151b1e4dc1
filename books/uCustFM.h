#pragma once
// The customer list; each customer's card shows the customer's orders, payments
// and cars.

#include "ui/uBaseForm.h"

class QGroupBox;
class TGridFrame;

class TCustFM : public TfmBase {
    Q_OBJECT
public:
    explicit TCustFM(QWidget *parent = nullptr);

    QGroupBox *gbFilter = nullptr;   // hidden
    TGridFrame *frmCust = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool FShown = false;
};
