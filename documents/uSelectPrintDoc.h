#pragma once
// The choice of the documents to print for an order. It only collects the choice.

#include "ui/uDialogForm.h"

class QCheckBox;

class TSelectPrintDocFM : public TfmDialog {
    Q_OBJECT
public:
    explicit TSelectPrintDocFM(QWidget *parent = nullptr);

    QCheckBox *cxCheckBox1 = nullptr;   // "Заявка"
    QCheckBox *cxCheckBox2 = nullptr;   // "Заказ-наряд"
    QCheckBox *cxCheckBox3 = nullptr;   // "Счет"
    QCheckBox *cxCheckBox4 = nullptr;   // "Счет-фактура"
    QCheckBox *cxCheckBox5 = nullptr;   // "Акт"

    // The document kinds of the ticked boxes, in the boxes' order.
    QStringList checkedKinds() const;

private:
    QList<QCheckBox *> FBoxes;
};
