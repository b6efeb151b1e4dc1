/*
 * Runs the service picker: a grid over spServDialog with Add, Edit and Delete switched off, where
 * each row's CHECKED_BIT column holds a tick stored as 1 or 0. A tick is toggled by a click in
 * that column, by a double click or by Space, and each toggle is written and posted to its row at
 * once through setChecked. FormShow refreshes the list and ticks the rows whose ID is in IDList,
 * emptying it as it goes. OK rebuilds IDList from the ticked rows and sets ID from the current
 * row.
 */
#include "orders/uServiceDialogFM.h"

#include "db/uListDataset.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
const QString kChecked = QStringLiteral("CHECKED_BIT");
}

TServiceDialogFM::TServiceDialogFM(QWidget *parent) : TfmDialog(parent)
{
    setObjectName(QStringLiteral("ServiceDialogFM"));
    setWindowTitle(QStringLiteral("ServiceDialogFM"));
    resize(640, 480);

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(4, 4, 4, 4);
    frmService = TGridFrame::make(pnlMain, QStringLiteral("frmService"),
                                  TFrameSetup()
                                      .list(QStringLiteral("spServDialog"))
                                      .switchOff(TFrameAction::Add)
                                      .switchOff(TFrameAction::Edit)
                                      .switchOff(TFrameAction::Del)
                                      .replace(TFrameAction::DblClick, [this] { toggleCurrent(); }));
    lay->addWidget(frmService);
    // The filter lets eventFilter catch Space on the grid.
    frmService->GridView->installEventFilter(this);
    frmService->GridView->setAccessibleName(QStringLiteral("Услуги"));
    // A click on the tick box ticks it; anywhere else it only moves the cursor.
    connect(frmService->GridView, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        // Without a CHECKED_BIT column, col is -1 and a click ticks nothing.
        const int col = frmService->columnOf(kChecked);
        // The clicked view index is mapped to its dataset row before the tick is read; a negative
        // row is skipped.
        const int row = frmService->GridView->sourceRow(i);
        if (col >= 0 && i.column() == col && row >= 0)
            setChecked(row, !isChecked(row));
    });
    connect(actOK, &QAction::triggered, this, &TServiceDialogFM::actOKExecute);
}

bool TServiceDialogFM::isChecked(int row) const
{
    TListDataset *ds = frmService->dataset();
    // Only the value 1 counts as ticked; 0, null and any other value do not.
    return ds && ds->value(row, kChecked).toInt() == 1;
}

void TServiceDialogFM::setChecked(int row, bool checked)
{
    TListDataset *ds = frmService->dataset();
    // Nothing is written when the column is missing or the row is out of range.
    if (!ds || ds->fieldIndex(kChecked) < 0 || row < 0 || row >= ds->rowCount())
        return;
    try {
        // The row is made current before the write, so the cursor moves to the toggled row. Each
        // toggle is posted on its own.
        ds->setCurrentRow(row);
        ds->setFieldValue(kChecked, checked ? 1 : 0);
        ds->post();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
}

void TServiceDialogFM::toggleCurrent()
{
    // Nothing happens when no row is current.
    if (TListDataset *ds = frmService->dataset(); ds && ds->currentRow() >= 0)
        setChecked(ds->currentRow(), !isChecked(ds->currentRow()));
}

bool TServiceDialogFM::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == frmService->GridView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        toggleCurrent();
        return true;
    }
    return TfmDialog::eventFilter(watched, event);
}

void TServiceDialogFM::FormShow()
{
    frmService->actRefresh->trigger();
    TListDataset *ds = frmService->dataset();
    if (ds && ds->fieldIndex(kChecked) >= 0) {
        // The services the caller already has come in ticked.
        while (!IDList.isEmpty()) {
            const QString id = IDList.takeFirst();
            for (int r = 0; r < ds->rowCount(); ++r)
                if (ds->value(r, QStringLiteral("ID")).toString() == id)
                    setChecked(r, true);
        }
        // setChecked moved the cursor, so it is put back on the first row.
        if (ds->rowCount() > 0)
            ds->setCurrentRow(0);
    }
    // OK is enabled only when the list has rows.
    actOK->setEnabled(ds && ds->rowCount() > 0);
    frmService->GridView->setFocus();
}

void TServiceDialogFM::actOKExecute()
{
    TListDataset *ds = frmService->dataset();
    IDList.clear();
    if (!ds)
        return;
    // An unposted edit is posted before the ticks are read.
    if (ds->modified())
        ds->post();
    // IDList is rebuilt in row order. It stays empty when either column is missing.
    if (ds->fieldIndex(kChecked) >= 0 && ds->fieldIndex(QStringLiteral("ID")) >= 0) {
        for (int r = 0; r < ds->rowCount(); ++r)
            if (isChecked(r))
                IDList << ds->value(r, QStringLiteral("ID")).toString();
    }
    // ID comes from the current row, whatever is ticked; a null ID gives 0.
    ID = ds->fieldValue(QStringLiteral("ID")).toInt();
}
