#pragma once
// The service card: name, package, price with VAT, the pay-out rule and the
// employees who perform the service. Employees are assigned and removed at once,
// through their own link procedures, and can be assigned before the service is
// first saved.

#include "ui/uComplexFM.h"

class TGridFrame;

class TServiceCardFM : public TComplexFM {
    Q_OBJECT
public:
    TServiceCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);

    QGroupBox *gbID = nullptr;
    TRadioGroup *PAYOUT = nullptr;
    TGridFrame *frmServEmpl = nullptr;

    // Picks an employee and assigns it to this service.
    void addEmployee();

    static const QString NegativeText;

protected:
    void FormShow() override;
    QString rowError() const override;
    void done(int r) override;

private:
    void discardNewService();
};
