#pragma once
// The employee picker: a list of employees to choose one from, narrowed by a name
// chosen in the filter. Callers that offer only some employees (those of a
// service, those with a debt) bind the list to their own dataset first; any such
// dataset has the columns ID and EMPL_NAME.

#include "ui/uDialogForm.h"

class QComboBox;
class QGroupBox;
class QSplitter;
class TFrameFilter;
class TGridFrame;

class TEmplDialogFM : public TfmDialog {
    Q_OBJECT
public:
    explicit TEmplDialogFM(QWidget *parent = nullptr);

    QGroupBox *gbFilter = nullptr;     // "Фильтр"
    QGroupBox *gbEmpl = nullptr;       // "Сотрудник"
    QComboBox *EMPL_TCX = nullptr;     // employees by name; the empty entry shows everyone
    QSplitter *Splitter1 = nullptr;
    TGridFrame *frmEmpl = nullptr;

    // The chosen row, valid after Execute() returned true (ID is the dialog's own).
    QString EMPL_NAME;

    // Lists another dataset of the data module instead of all employees
    // ("spGetEmployeeByService", "spGetEmployeeDebt"); its parameters are the caller's.
    void useDataset(const QString &datasetName);

    // The employee chosen in the filter; 0 when none.
    int filterEmployee() const;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose();
    void updateOk();
    TFrameFilter *FFilter = nullptr;
};
