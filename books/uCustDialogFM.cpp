/*
 * Builds the customer picker and the two helpers the pickers share. pickerList sets up a read-only
 * list whose double click runs the given action. acceptCurrentRow copies the current row into a
 * map keyed by upper-case column names, which value() reads through its own toUpper. FormShow
 * clears the map and refreshes the list on each showing.
 */
#include "books/uCustDialogFM.h"

#include "ui/uGridFrame.h"

#include <QAction>
#include <QGroupBox>
#include <QSplitter>
#include <QVBoxLayout>

TFrameSetup pickerList(const QString &dataset, std::function<void()> choose)
{
    return TFrameSetup()
        .list(dataset)
        .switchOff(TFrameAction::Add)
        .switchOff(TFrameAction::Edit)
        .switchOff(TFrameAction::Del)
        .replace(TFrameAction::DblClick, std::move(choose));
}

void acceptCurrentRow(TfmDialog *dialog, TGridFrame *frame, QVariantMap &chosen)
{
    // The map is cleared first, so a failed choice never leaves the previous row behind.
    chosen.clear();
    TListDataset *ds = frame->dataset();
    if (ds && ds->currentRow() >= 0)
        for (const TFieldInfo &f : ds->fields())
            chosen.insert(f.name.toUpper(), ds->fieldValue(f.name));
    // With no current row the map is empty and ID becomes 0.
    dialog->ID = chosen.value(QStringLiteral("ID")).toInt();
    if (chosen.isEmpty())
        dialog->setModalResult(mrNone);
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

    // A double click runs clickOK, the same acceptance as the button.
    frmCust = TGridFrame::make(Splitter1, QStringLiteral("frmCust"),
                               pickerList(QStringLiteral("spCustDialog"), [this] { clickOK(); }));
    // Offered by the list's tool bar, but not here: the buttons stay in sight, greyed.
    for (QAction *a : {frmCust->actAdd, frmCust->actEdit, frmCust->actDel})
        a->setVisible(true);
    Splitter1->addWidget(gbFilter);
    Splitter1->addWidget(frmCust);
    // The list, at index 1, takes all extra height, while the hidden filter box keeps its fixed
    // 105.
    Splitter1->setStretchFactor(1, 1);
    lay->addWidget(Splitter1);

    connect(actOK, &QAction::triggered, this, [this] { acceptCurrentRow(this, frmCust, FChosen); });
}

void TCustDialogFM::FormShow()
{
    FChosen.clear();
    frmCust->actRefresh->trigger();
    // OK is enabled only when the refreshed list has at least one row, and focus goes to the grid
    // for the keyboard.
    actOK->setEnabled(frmCust->dataset() && frmCust->dataset()->rowCount() > 0);
    frmCust->GridView->setFocus();
}
