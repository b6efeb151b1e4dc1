#pragma once
// The salary journal: what was paid to the employees (salary and advances), with
// a filter by number, dates, employee and kind; payments are made in the salary card.

#include "ui/uBaseForm.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class TFrameFilter;
class TGridFrame;

class TSalaryFM : public TfmBase {
    Q_OBJECT
public:
    explicit TSalaryFM(QWidget *parent = nullptr);

    QGroupBox *gbFilter = nullptr;
    QLineEdit *NUM_TCX = nullptr;
    QDateEdit *deBegin = nullptr;
    QDateEdit *deEnd = nullptr;
    QComboBox *EMPL_TCX = nullptr;
    QComboBox *TYPE_TCX = nullptr;
    TGridFrame *frmSalary = nullptr;
    TFrameFilter *FFilter = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void frmSalaryactAddExecute();
    bool FShown = false;
};
