#pragma once
// Employees with the two small books they need, positions and employee states;
// an employee can be dismissed from here.

#include "ui/uBaseForm.h"

class QGroupBox;
class QSplitter;
class TGridFrame;

class TEmplsFM : public TfmBase {
    Q_OBJECT
public:
    explicit TEmplsFM(QWidget *parent = nullptr);

    TGridFrame *frmEmpls = nullptr;
    TGridFrame *frmPositions = nullptr;
    TGridFrame *frmEmplStates = nullptr;
    QGroupBox *gbDict = nullptr;
    QSplitter *Splitter1 = nullptr;
    QSplitter *Splitter2 = nullptr;
    QAction *actDismiss = nullptr;

    // Reads the three lists again: employees, positions, employee states.
    void refreshAll();
    // Dismisses the employee of the current row after asking.
    void Dismiss();

    static const QString DismissErrorLead;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool FShown = false;
};
