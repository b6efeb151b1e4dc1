#pragma once
// The service picker: the price list with a tick per service. The caller hands in
// the services the order already has (ticked on show) and reads back every ticked
// one, as text, from IDList.

#include "ui/uDialogForm.h"

#include <QStringList>

class TGridFrame;

class TServiceDialogFM : public TfmDialog {
    Q_OBJECT
public:
    explicit TServiceDialogFM(QWidget *parent = nullptr);

    TGridFrame *frmService = nullptr;
    QStringList IDList;

    // Ticks or clears the service of a list row and keeps it in the row at once.
    void setChecked(int row, bool checked);
    bool isChecked(int row) const;
    void toggleCurrent();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void actOKExecute();
};
