/*
 * Builds one unticked check box per document kind, in the order docKinds() gives them, stacks them
 * in the main panel and chains Tab through the boxes and then the two buttons. checkedKinds() maps
 * the ticked boxes back to their kinds by position.
 */
#include "documents/uSelectPrintDoc.h"

#include "documents/uOrderDocuments.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

TSelectPrintDocFM::TSelectPrintDocFM(QWidget *parent) : TfmDialog(parent)
{
    setObjectName(QStringLiteral("SelectPrintDocFM"));
    setWindowTitle(QStringLiteral("Выберите необходимые документы"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(24, 18, 24, 18);
    lay->setSpacing(10);
    int n = 0;
    for (const TDocKind &k : docKinds()) {
        auto *box = new QCheckBox(k.caption, pnlMain);
        // Boxes are named cxCheckBox1, cxCheckBox2 and so on, counting from 1 in docKinds() order,
        // matching the cxCheckBoxN members set below.
        box->setObjectName(QStringLiteral("cxCheckBox%1").arg(++n));
        box->setAccessibleName(k.caption);
        box->setChecked(false);
        lay->addWidget(box);
        FBoxes << box;
    }
    lay->addStretch(1);
    cxCheckBox1 = FBoxes.at(0);
    cxCheckBox2 = FBoxes.at(1);
    cxCheckBox3 = FBoxes.at(2);
    cxCheckBox4 = FBoxes.at(3);
    cxCheckBox5 = FBoxes.at(4);

    // Down the boxes, then "Принять" and "Отмена".
    QList<QWidget *> order(FBoxes.begin(), FBoxes.end());
    order << AdvGlowButton1 << AdvGlowButton2;
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    cxCheckBox1->setFocus();
    resize(360, 270);
}

// The kind is looked up by the box's index, so this relies on docKinds() returning the kinds in
// the same order as when the boxes were built. No ticked box gives an empty list.
QStringList TSelectPrintDocFM::checkedKinds() const
{
    QStringList kinds;
    for (int i = 0; i < FBoxes.size(); ++i)
        if (FBoxes.at(i)->isChecked())
            kinds << docKinds().at(i).kind;
    return kinds;
}
