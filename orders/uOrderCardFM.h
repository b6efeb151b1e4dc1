#pragma once
// The order card: the car and its customer, the services done with their
// quantities and performing employees, and the payments taken on the order.

#include "ui/uComplexFM.h"

class TGridFrame;

class TOrderCardFM : public TComplexFM {
    Q_OBJECT
public:
    TOrderCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);

    TGridFrame *frmServices = nullptr;
    TGridFrame *frmPayment = nullptr;
};
