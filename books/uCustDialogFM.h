#pragma once
// The customer picker: every customer (the shop too), chosen with "Принять" or a
// double click. The caller reads ID and, through value(), the other columns of the
// chosen row (name, address, phones).

#include "ui/uDialogForm.h"
#include "ui/uFrameSetup.h"

#include <QVariantMap>

class QGroupBox;
class QSplitter;
class TGridFrame;

class TCustDialogFM : public TfmDialog {
    Q_OBJECT
public:
    explicit TCustDialogFM(QWidget *parent = nullptr);

    QGroupBox *gbFilter = nullptr;   // hidden
    QSplitter *Splitter1 = nullptr;
    TGridFrame *frmCust = nullptr;

    // A column of the row chosen by the last accepted Execute(); null otherwise.
    QVariant value(const QString &field) const { return FChosen.value(field.toUpper()); }

protected:
    void FormShow() override;

private:
    QVariantMap FChosen;
};

// What the pickers share. Their list is only read; a double click accepts its row.
TFrameSetup pickerList(const QString &dataset, std::function<void()> choose);
// "Принять": the current row is kept as the chosen one (ID and every column), so the
// caller reads it whatever happens to the list afterwards; with no row in sight the
// dialog stays open.
void acceptCurrentRow(TfmDialog *dialog, TGridFrame *frame, QVariantMap &chosen);
