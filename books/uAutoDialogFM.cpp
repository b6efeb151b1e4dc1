/*
 * A car picker: a filter group above the car list in a vertical splitter, with OK putting the
 * current row into FChosen. FormShow clears the last choice, opens the car, model and customer
 * lists, refreshes and filters the list, and enables OK only when rows remain.
 */
#include "books/uAutoDialogFM.h"

#include "books/uAutoFM.h"
#include "books/uCustDialogFM.h"
#include "db/uDataDM.h"
#include "ui/uGridFrame.h"

#include <QAction>
#include <QGroupBox>
#include <QSplitter>
#include <QVBoxLayout>

TAutoDialogFM::TAutoDialogFM(QWidget *parent) : TfmDialog(parent)
{
    setObjectName(QStringLiteral("AutoDialogFM"));
    setWindowTitle(QStringLiteral("AutoDialogFM"));
    resize(667, height());

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(4, 4, 4, 4);
    Splitter1 = new QSplitter(Qt::Vertical, pnlMain);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    gbFilter = new QGroupBox(QStringLiteral("Фильтр"), Splitter1);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    gbFilter->setMinimumHeight(59);

    frmAuto = TGridFrame::make(Splitter1, QStringLiteral("frmAuto"),
                               pickerList(QStringLiteral("spAutoDialog"), [this] { clickOK(); }));
    Splitter1->addWidget(gbFilter);
    Splitter1->addWidget(frmAuto);
    Splitter1->setStretchFactor(1, 1);
    // The list takes the extra height, and the filter pane cannot be collapsed away.
    Splitter1->setCollapsible(0, false);
    lay->addWidget(Splitter1);

    Filter = new TAutoFilterBox(gbFilter, frmAuto, tmrFilter, QStringLiteral("SYS_ID_MODEL"));

    // A filter that hides every row leaves nothing to choose.
    connect(actOK, &QAction::triggered, this, [this] { acceptCurrentRow(this, frmAuto, FChosen); });
}

void TAutoDialogFM::FormShow()
{
    FChosen.clear();
    // These lists are opened before the refresh and the filter's fill; a name the module does not
    // know is skipped.
    for (const char *name : {"spAutoOpen", "spModAutoOpen", "spCustOpen"})
        if (TListDataset *ds = DataDM->dataset(QString::fromLatin1(name)))
            ds->open();
    frmAuto->actRefresh->trigger();
    Filter->fill();
    Filter->filter->apply();
    // Checked after the refresh and filter, so OK is off when the list is empty or has no dataset.
    actOK->setEnabled(frmAuto->dataset() && frmAuto->dataset()->rowCount() > 0);
    frmAuto->GridView->setFocus();
}
