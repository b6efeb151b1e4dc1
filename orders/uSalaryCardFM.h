#pragma once
// The salary card: one payment to an employee. Picking the employee brings in
// what the shop owes them and proposes to pay all of it; a percentage of the debt
// or any typed sum may be paid instead.

#include "ui/uComplexFM.h"

class QLineEdit;
class TButtonEdit;

class TSalaryCardFM : public TComplexFM {
    Q_OBJECT
public:
    TSalaryCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent = nullptr);

    QLineEdit *NUM_Control = nullptr;
    QLineEdit *ID_Control = nullptr;
    TButtonEdit *DLG_EMPL_Control = nullptr;
    QLineEdit *ID_EMPL_Control = nullptr;
    QLineEdit *PERCENT_Control = nullptr;
    QLineEdit *DEBT_Control = nullptr;
    QLineEdit *SUMM_Control = nullptr;   // not bound to the row: its value is what is paid

    // The employee picker, over the employees' debts.
    void DLG_EMPL_Click();
    // An employee chosen in the picker: the whole of their debt is proposed.
    void employeeChosen(const QVariant &id, const QString &name, const QVariant &debt);
    // sum = percent / 100 * debt; empty when either is empty.
    void CalculateSumm();
    void CreateDataArray() override;

    static const QString NoEmployeeText;
    static const QString BadSumText;

protected:
    void FormShow() override;
    QString rowError() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVariant summValue() const;
    void setupNumber();
};
