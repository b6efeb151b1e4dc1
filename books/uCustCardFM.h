#pragma once
// The customer card: names, addresses, phones and bank requisites, with the
// customer's orders, payments and cars below, read only.

#include "ui/uComplexFM.h"

class QTabWidget;
class TGridFrame;

class TCustCardFM : public TComplexFM {
    Q_OBJECT
public:
    TCustCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);

    QTabWidget *PageControl = nullptr;
    TGridFrame *frmOrders = nullptr;
    TGridFrame *frmPayments = nullptr;
    TGridFrame *frmAuto = nullptr;
    TGridFrame *frmStorage = nullptr;   // the customer's tyre sets on storage and given back

protected:
    void FormShow() override;
};
