/*
 * Builds the employee picker. An editable name combo above the list narrows the list through a
 * TFrameFilter to the one employee whose name exactly matches an item. OK is enabled only while
 * rows remain in sight. FormShow reloads the names, refreshes the list and filters it. Enter in
 * the combo filters at once and moves to the grid. choose() keeps ID and EMPL_NAME of the current
 * row.
 */
#include "books/uEmplDialogFM.h"

#include "db/uDataDM.h"
#include "ui/uFilterCriteria.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

TEmplDialogFM::TEmplDialogFM(QWidget *parent) : TfmDialog(parent)
{
    setObjectName(QStringLiteral("EmplDialogFM"));
    setWindowTitle(QStringLiteral("EmplDialogFM"));

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(4, 4, 4, 4);
    Splitter1 = new QSplitter(Qt::Vertical, pnlMain);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    lay->addWidget(Splitter1);

    gbFilter = new QGroupBox(QStringLiteral("Фильтр"), Splitter1);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    auto *fl = new QVBoxLayout(gbFilter);
    fl->setContentsMargins(6, 4, 6, 6);
    gbEmpl = new QGroupBox(QStringLiteral("Сотрудник"), gbFilter);
    gbEmpl->setObjectName(QStringLiteral("gbEmpl"));
    auto *el = new QVBoxLayout(gbEmpl);
    el->setContentsMargins(6, 2, 6, 6);
    EMPL_TCX = new QComboBox(gbEmpl);
    EMPL_TCX->setObjectName(QStringLiteral("EMPL_TCX"));
    EMPL_TCX->setEditable(true);
    EMPL_TCX->setInsertPolicy(QComboBox::NoInsert);
    EMPL_TCX->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // The completer offers every name that contains the typed text, whatever its case, not only
    // names that begin with it.
    EMPL_TCX->completer()->setFilterMode(Qt::MatchContains);
    EMPL_TCX->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    EMPL_TCX->setAccessibleName(gbEmpl->title());
    el->addWidget(EMPL_TCX);
    fl->addWidget(gbEmpl);
    // The splitter can't stretch the filter box beyond its contents plus 8.
    gbFilter->setMaximumHeight(gbFilter->sizeHint().height() + 8);

    frmEmpl = TGridFrame::make(Splitter1, QStringLiteral("frmEmpl"),
                               TFrameSetup()
                                   .list(QStringLiteral("spEmplDialog"))
                                   .group(QStringLiteral("Сотрудники"))
                                   .switchOff(TFrameAction::Add)
                                   .switchOff(TFrameAction::Edit)
                                   .switchOff(TFrameAction::Del)
                                   .replace(TFrameAction::DblClick, [this] { AdvGlowButton1->click(); }));
    Splitter1->addWidget(gbFilter);
    Splitter1->addWidget(frmEmpl);
    Splitter1->setStretchFactor(1, 1);

    FFilter = new TFrameFilter(frmEmpl, tmrFilter, this);
    // With no employee chosen, the filter returns no condition and the whole list shows. With one
    // chosen, only the row with that ID remains.
    FFilter->custom(
        [this]() -> std::optional<TFilterCriteria> {
            if (const int id = filterEmployee(); id > 0)
                return TFilterCriteria::condition(QStringLiteral("ID"), TFilterOp::Equal, id);
            return std::nullopt;
        },
        {EMPL_TCX});
    // OK follows the visible rows both after filtering and after each refresh of the list.
    connect(FFilter, &TFrameFilter::applied, this, [this] { updateOk(); });
    connect(frmEmpl, &TGridFrame::refreshed, this, [this] { updateOk(); });
    connect(actOK, &QAction::triggered, this, [this] { choose(); });
    connect(actCancel, &QAction::triggered, this, [this] { setModalResult(mrCancel); });

    // Enter in the filter narrows the list at once and goes to it; it never accepts
    // whatever row happened to be current before the name was typed.
    EMPL_TCX->installEventFilter(this);
    // Key presses of an editable combo reach its line edit, so both objects are watched.
    EMPL_TCX->lineEdit()->installEventFilter(this);
    setTabOrder(EMPL_TCX, frmEmpl->GridView);
    setTabOrder(frmEmpl->GridView, AdvGlowButton1);
    setTabOrder(AdvGlowButton1, AdvGlowButton2);
}

void TEmplDialogFM::useDataset(const QString &datasetName)
{
    // Only the dataset changes; the group, the switched-off actions and the double click are kept.
    TFrameSetup s = frmEmpl->frameSetup();
    s.dataset = datasetName;
    frmEmpl->setup(s);
}

int TEmplDialogFM::filterEmployee() const
{
    // A typed text counts only once it is one of the names in the list.
    const QString text = EMPL_TCX->currentText();
    if (text.isEmpty())
        return 0;
    // A partly typed name matches no item and gives 0, so the list is not narrowed. The empty item
    // has data 0, so it also gives 0.
    const int i = EMPL_TCX->findText(text, Qt::MatchExactly);
    return i >= 0 ? EMPL_TCX->itemData(i).toInt() : 0;
}

void TEmplDialogFM::FormShow()
{
    // The filter's names are read afresh: an employee added since shows up.
    try {
        // Signals stay blocked while the combo is emptied and filled, so none of those changes
        // emits a change signal.
        QSignalBlocker block(EMPL_TCX);
        TListDataset *names = DataDM->dataset(QStringLiteral("spEmplsOpen"));
        // Closing before opening rereads the names instead of reusing rows already loaded.
        names->close();
        names->open();
        EMPL_TCX->clear();
        EMPL_TCX->addItem(QString(), 0);
        for (int r = 0; r < names->rowCount(); ++r)
            EMPL_TCX->addItem(names->value(r, QStringLiteral("EMPL_NAME")).toString(),
                              names->value(r, QStringLiteral("ID")));
        EMPL_TCX->setCurrentIndex(0);
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
    frmEmpl->actRefresh->trigger();
    // The filter is applied now rather than on the timer, with the empty item current, so the list
    // shows in full.
    FFilter->apply();
    frmEmpl->GridView->setFocus();
}

bool TEmplDialogFM::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == EMPL_TCX || watched == EMPL_TCX->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Stopping the timer keeps a delayed filtering from running again after this one.
            // Returning true swallows the key, so it doesn't reach the dialog.
            tmrFilter->stop();
            FFilter->apply();
            frmEmpl->GridView->setFocus();
            return true;
        }
    }
    return TfmDialog::eventFilter(watched, event);
}

void TEmplDialogFM::updateOk() { actOK->setEnabled(frmEmpl->visibleRowCount() > 0); }

void TEmplDialogFM::choose()
{
    TListDataset *ds = frmEmpl->dataset();
    // A current row alone is not enough: if the filter hides every row, the dialog stays open as
    // well.
    if (!ds || ds->currentRow() < 0 || frmEmpl->visibleRowCount() == 0) {
        setModalResult(mrNone);   // nothing to choose: the dialog stays
        return;
    }
    ID = ds->fieldValue(QStringLiteral("ID")).toInt();
    EMPL_NAME = ds->fieldValue(QStringLiteral("EMPL_NAME")).toString();
    frmEmpl->clearFilter();
}
