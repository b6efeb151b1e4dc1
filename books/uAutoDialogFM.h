#pragma once
// The car picker: every car (once per owner) with the car list's filter. The caller
// reads ID and, through value(), the plate, model, colour, VIN and drive of the
// chosen row.

#include "ui/uDialogForm.h"

#include <QVariantMap>

class QGroupBox;
class QSplitter;
class TAutoFilterBox;
class TGridFrame;

class TAutoDialogFM : public TfmDialog {
    Q_OBJECT
public:
    explicit TAutoDialogFM(QWidget *parent = nullptr);

    QGroupBox *gbFilter = nullptr;
    QSplitter *Splitter1 = nullptr;
    TGridFrame *frmAuto = nullptr;
    TAutoFilterBox *Filter = nullptr;

    // A column of the row chosen by the last accepted Execute(); null otherwise.
    QVariant value(const QString &field) const { return FChosen.value(field.toUpper()); }

protected:
    void FormShow() override;

private:
    QVariantMap FChosen;
};
