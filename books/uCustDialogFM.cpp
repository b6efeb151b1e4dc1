#include "books/uCustDialogFM.h"

#include "ui/uGridFrame.h"

#include <QAction>
#include <QGroupBox>
#include <QSplitter>
#include <QVBoxLayout>

QVariantMap currentRowValues(TGridFrame *frame)
{
    QVariantMap row;
    TListDataset *ds = frame ? frame->dataset() : nullptr;
    if (!ds || ds->currentRow() < 0)
        return row;
    for (const TFieldInfo &f : ds->fields())
        row.insert(f.name.toUpper(), ds->fieldValue(f.name));
    return row;
}

TCustDialogFM::TCustDialogFM(QWidget *parent) : TfmDialog(parent)
{
    setObjectName(QStringLiteral("CustDialogFM"));
    setWindowTitle(QStringLiteral("CustDialogFM"));

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(4, 4, 4, 4);
    Splitter1 = new QSplitter(Qt::Vertical, pnlMain);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    gbFilter = new QGroupBox(QStringLiteral("Фильтр"), Splitter1);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    gbFilter->setFixedHeight(105);
    gbFilter->hide();

    frmCust = TGridFrame::make(Splitter1, QStringLiteral("frmCust"),
                               TFrameSetup()
                                   .list(QStringLiteral("spCustDialog"))
                                   .switchOff(TFrameAction::Add)
                                   .switchOff(TFrameAction::Edit)
                                   .switchOff(TFrameAction::Del)
                                   .replace(TFrameAction::DblClick, [this] { clickOK(); }));
    // Offered by the list's tool bar, but not here: the buttons stay in sight, greyed.
    for (QAction *a : {frmCust->actAdd, frmCust->actEdit, frmCust->actDel})
        a->setVisible(true);
    Splitter1->addWidget(gbFilter);
    Splitter1->addWidget(frmCust);
    Splitter1->setStretchFactor(1, 1);
    lay->addWidget(Splitter1);

    connect(actOK, &QAction::triggered, this, [this] {
        FChosen = currentRowValues(frmCust);
        ID = FChosen.value(QStringLiteral("ID")).toInt();
        // A filter that hides every row leaves nothing to choose.
        if (FChosen.isEmpty())
            setModalResult(mrNone);
    });
}

void TCustDialogFM::FormShow()
{
    FChosen.clear();
    frmCust->actRefresh->trigger();
    actOK->setEnabled(frmCust->dataset() && frmCust->dataset()->rowCount() > 0);
    frmCust->GridView->setFocus();
}
