/*
 * Builds the car card on top of TComplexFM: a column of field rows, then a tab control holding the
 * owners list and the car's order history, both tied to the card's dataset through its ID and
 * their ID_AUTO. FormShow points those two lists at the current car and sizes the history columns.
 * On its first run only, it also hooks the colour and model combos, so that a typed name the list
 * lacks is made through its Edit procedure and chosen. rowError refuses a plate already stored
 * under another car, and ExecuteEdit posts a new car's row before the inherited save.
 */
#include "books/uAutoCardFM.h"

#include "books/uCustDialogFM.h"
#include "db/uDataDM.h"
#include "db/uMasterLink.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Field names of the model and colour look-up editors; the field rows place the editors by them
// and FormShow finds the combos by them.
const QString kModel = QStringLiteral("ID_MOD_LKP_MODAUTO_F_MOD_NAME");
const QString kColour = QStringLiteral("ID_COL_LKP_COLAUTO_F_COL_NAME");
} // namespace

// %1 is filled by rowError with the trimmed plate.
const QString TAutoCardFM::PlateTakenText =
    QStringLiteral("Автомобиль с гос. номером «%1» уже есть в справочнике.\r\n"
                   "Выберите его в списке автомобилей или введите другой номер.");

TAutoCardFM::TAutoCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TComplexFM(AGridView, AProcName, parent)
{
    setObjectName(QStringLiteral("AutoCardFM"));
    resize(540, 480);

    auto *lay = new QVBoxLayout(pnlMain);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(2);
    // Rows of fields, each field as wide as designed relative to its neighbours.
    addBoxRow(lay, {"ID"}, 40);
    addBoxRow(lay, {{"GOSNUM", 206}, {kModel, 313}}, 40);
    addBoxRow(lay, {{kColour, 206}, {"VIN", 313}}, 40);
    addBoxRow(lay, {{"DRIVE", 166}, {"COMMENT", 354}}, 40);
    lay->addStretch(1);

    gbOwner = new QGroupBox(QStringLiteral("Владельцы"), pnlMain);
    gbOwner->setObjectName(QStringLiteral("gbOwner"));
    gbOwner->setFixedHeight(194);
    auto *ol = new QVBoxLayout(gbOwner);
    ol->setContentsMargins(2, 2, 2, 2);
    // The owners list runs AddOwner in place of its own Add and has no Edit. When Dataset is null
    // at construction, the master name it follows is empty.
    frmAutoOwner = TGridFrame::make(gbOwner, QStringLiteral("frmAutoOwner"),
                                    TFrameSetup()
                                        .list(QStringLiteral("spAutoOwnerOpen"), QStringLiteral("spAutoOwner"))
                                        .captions({}, {}, QStringLiteral("Вы уверены, что хотите удалить выбранного владельца?"))
                                        .replace(TFrameAction::Add, [this] { AddOwner(); })
                                        .switchOff(TFrameAction::Edit)
                                        .needs(QStringLiteral("Add"))
                                        .follows(Dataset ? Dataset->name() : QString(), QStringLiteral("ID"),
                                                 QStringLiteral("ID_AUTO")));
    ol->addWidget(frmAutoOwner);

    PageControl = new QTabWidget(pnlMain);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setFixedHeight(214);
    // gbOwner becomes the tab control's first page, so it is laid out there and not in lay.
    PageControl->addTab(gbOwner, QStringLiteral("Владельцы"));
    // The history only shows rows: add, edit and delete are all switched off.
    frmHistory = TGridFrame::make(PageControl, QStringLiteral("frmHistory"),
                                  TFrameSetup()
                                      .list(QStringLiteral("spAutoOrdersOpen"))
                                      .switchOff(TFrameAction::Add)
                                      .switchOff(TFrameAction::Edit)
                                      .switchOff(TFrameAction::Del)
                                      .follows(Dataset ? Dataset->name() : QString(), QStringLiteral("ID"),
                                               QStringLiteral("ID_AUTO")));
    PageControl->addTab(frmHistory, QStringLiteral("История"));
    lay->addWidget(PageControl);
}

QComboBox *TAutoCardFM::lookupEditor(const QString &field) const { return qobject_cast<QComboBox *>(editorOf(field)); }

void TAutoCardFM::FormShow()
{
    TComplexFM::FormShow();
    try {
        // Both lists are pointed at the card's current car on each show, before the history
        // columns are sized.
        frmAutoOwner->masterLink()->follow();
        frmHistory->masterLink()->follow();
        // the services say most; the date and the sum need only their digits
        const std::pair<const char *, int> shares[] = {
            {"PERF_DATE", 105}, {"ORDER_NUM", 60}, {"SERVICES", 200}, {"EMPLOYEES", 100}, {"SUMM", 75}};
        // A field the history list lacks (columnOf gives -1) is skipped; fitColumns runs only
        // after every base width is set.
        for (const auto &[field, width] : shares)
            if (const int c = frmHistory->columnOf(QString::fromLatin1(field)); c >= 0)
                frmHistory->GridView->setBaseWidth(c, width);
        frmHistory->GridView->fitColumns();
    } catch (const std::exception &e) {
        // A failure is shown, but the hooking below still runs.
        showErrorText(this, exceptionText(e));
    }
    // FHooked keeps the editingFinished connections to one per combo however often the card is
    // shown; without it each show would add another and NewLookupText would run several times per
    // edit.
    if (FHooked)
        return;
    FHooked = true;
    const std::pair<QString, std::pair<QString, QString>> lookups[] = {
        {kColour, {QStringLiteral("spColAutoEdit"), QStringLiteral("spColAutoOpen")}},
        {kModel, {QStringLiteral("spModAutoEdit"), QStringLiteral("spModAutoOpen")}},
    };
    for (const auto &[fieldName, procs] : lookups) {
        QComboBox *c = lookupEditor(fieldName);
        // A combo with no line edit is not editable, so it gets no hook.
        if (!c || !c->lineEdit())
            continue;
        // Copied out of the structured binding so that the lambda keeps its own strings after the
        // loop ends.
        const QString editProc = procs.first, listName = procs.second;
        connect(c->lineEdit(), &QLineEdit::editingFinished, this,
                [this, c, editProc, listName] { NewLookupText(c, editProc, listName); });
    }
}

void TAutoCardFM::SetEditMode(bool AEditMode)
{
    // In edit mode (a stored car) the box named GOSNUM is disabled; when adding it is enabled.
    TComplexFM::SetEditMode(AEditMode);
    // A car is known by its plate: once stored, the plate stays.
    if (auto *gb = pnlMain->findChild<QGroupBox *>(QStringLiteral("GOSNUM")))
        gb->setEnabled(!AEditMode);
}

void TAutoCardFM::NewLookupText(QComboBox *combo, const QString &editProc, const QString &listName)
{
    // Empty or blank text does nothing, so clearing a combo never makes a record.
    const QString text = combo->currentText().trimmed();
    if (text.isEmpty())
        return;
    // MatchFixedString compares without regard to case, so typing "белый" when "Белый" is listed
    // chooses the stored item instead of making a second one.
    const int known = combo->findText(text, Qt::MatchFixedString);
    if (known >= 0) {
        if (combo->currentIndex() != known)
            combo->setCurrentIndex(known);
        return;
    }
    QVariant key;
    try {
        // The Edit procedure gets the chosen item's key, or null when nothing is chosen, and the
        // typed text; its first output is kept as the key to choose afterwards.
        DataDM->Query().execProc(editProc, {combo->currentIndex() >= 0 ? combo->currentData() : QVariant(), text});
        key = DataDM->Query().firstOutput();
        // The list is reopened so that the refill below sees the new row.
        if (TListDataset *list = DataDM->dataset(listName)) {
            list->close();
            list->open();
        }
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
        return;
    }
    // COL_NAME for the colour list, MOD_NAME for any other list name.
    const QString display = listName == QLatin1String("spColAutoOpen") ? QStringLiteral("COL_NAME")
                                                                       : QStringLiteral("MOD_NAME");
    {
        // Signals are blocked while the combo is refilled and cleared, so only the final
        // setCurrentIndex reaches listeners; if findData misses the key it gives -1 and the combo
        // stays empty.
        QSignalBlocker block(combo);
        fillLookupCombo(combo, DataDM->dataset(listName), display);
        combo->setCurrentIndex(-1);
    }
    combo->setCurrentIndex(combo->findData(key));
}

void TAutoCardFM::AddOwner()
{
    // No dataset or a car not yet stored (ID of 0 or less) leaves nothing to link an owner to, so
    // the picker is not opened.
    const int carId = Dataset ? Dataset->fieldValue(QStringLiteral("ID")).toInt() : 0;
    if (carId <= 0)
        return;
    auto picker = std::make_unique<TCustDialogFM>(this);
    if (!picker->Execute())
        return;
    try {
        // The first output is the new link's ID; after the refresh the owners list is moved onto
        // that row.
        DataDM->Query().execProc(QStringLiteral("spAutoOwnerAdd"), {carId, picker->ID});
        const QVariant link = DataDM->Query().firstOutput();
        frmAutoOwner->actRefresh->trigger();
        if (TListDataset *owners = frmAutoOwner->dataset())
            owners->locate(QStringLiteral("ID"), link);
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
}

QString TAutoCardFM::rowError() const
{
    if (!Dataset)
        return {};
    const QString plate = Dataset->fieldValue(QStringLiteral("GOSNUM")).toString().trimmed();
    // An empty plate passes this check.
    if (plate.isEmpty())
        return {};
    // A second car under a stored plate would make every look-up by plate fail.
    try {
        // Editing car 12 whose plate the procedure finds under 12 passes; found under 7, the error
        // is returned. A failing query gives its own text as the row error.
        DataDM->Query().execProc(QStringLiteral("spGetAutoFromGosnum"), {plate});
        const QVariant other = DataDM->Query().firstOutput();
        if (!other.isNull() && other.toInt() != Dataset->fieldValue(QStringLiteral("ID")).toInt())
            return PlateTakenText.arg(plate);
    } catch (const std::exception &e) {
        return exceptionText(e);
    }
    return {};
}

void TAutoCardFM::ExecuteEdit()
{
    // A new car's plate is written into its row first, so that the Edit procedure,
    // which finds the car by its plate, fills this very row and does not make a
    // second car; then the whole row goes to the Edit procedure. The card's save runs
    // both as one unit of work. (An existing car keeps its plate.)
    if (!FEditMode)
        Dataset->post();
    TComplexFM::ExecuteEdit();
}
