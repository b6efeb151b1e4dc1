/*
 * Builds and drives the salary card, a TComplexFM over one payment row. The constructor only lays
 * out named group boxes in a seven-column grid. After the base FormShow, FormShow finds each
 * editor as the first direct child of its box, swaps the bound sum editor for an unbound one, and
 * wires the employee picker and the percent and debt editors. Choosing an employee writes the id,
 * name and debt into the row with percent 100, and CalculateSumm fills the sum. CreateDataArray
 * puts that sum into the saved values, and rowError refuses a row with no employee or with a sum
 * that is not above zero.
 */
#include "orders/uSalaryCardFM.h"

#include "books/uEmplDialogFM.h"
#include "db/uDataDM.h"
#include "orders/uOrderControls.h"
#include "ui/uCustomDictFM.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

const QString TSalaryCardFM::NoEmployeeText = QStringLiteral("Ошибка! Не выбран сотрудник");
const QString TSalaryCardFM::BadSumText = QStringLiteral("Ошибка! Неправильная сумма платежа");

namespace {
// A missing editor gives a null value; otherwise the editor's text goes through moneyValue, and
// CalculateSumm treats a null result as empty.
QVariant numberOf(const QLineEdit *e) { return e ? moneyValue(e->text()) : QVariant(); }

// Returns the box's first direct child widget cast to T. It returns null when the box is missing,
// has no child widgets, or its first child is of another type. Widgets nested inside that editor
// are never looked at.
template <class T> T *editorIn(QWidget *box)
{
    if (!box)
        return nullptr;
    const auto kids = box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return kids.isEmpty() ? nullptr : qobject_cast<T *>(kids.first());
}
} // namespace

TSalaryCardFM::TSalaryCardFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TComplexFM(AGridView, AProcName, parent)
{
    setObjectName(QStringLiteral("SalaryCardFM"));
    // The design's rows; each box's columns span the grid stops of its left and right edges.
    struct Box {
        const char *name;
        int row, col, span;
    };
    // For example, PAY_DATE takes columns 1 to 3 of row 0, and COMMENT at row 3 spans all seven
    // columns.
    const Box boxes[] = {
        {"NUM", 0, 0, 1},     {"PAY_DATE", 0, 1, 3}, {"TYPE_LKP_SALTYPE_F_NAME", 0, 4, 3},
        {"DLG_EMPL", 1, 0, 2}, {"PERCENT", 1, 2, 1},  {"SUMM", 1, 3, 3},
        {"SYS_DEBT", 1, 6, 1}, {"ON_DATE", 2, 0, 2},  {"SYS_ID_EMPL", 2, 5, 1},
        {"ID", 2, 6, 1},       {"COMMENT", 3, 0, 7},
    };
    auto *grid = new QGridLayout(pnlMain);
    grid->setContentsMargins(3, 1, 3, 1);
    grid->setSpacing(1);
    for (const Box &b : boxes) {
        auto *gb = new QGroupBox(pnlMain);
        // The box is named after its field, and FormShow finds it by that name.
        gb->setObjectName(QString::fromLatin1(b.name));
        grid->addWidget(gb, b.row, b.col, 1, b.span);
    }
    // These are stretch factors, so the seven columns share the spare width in these proportions
    // rather than taking fixed widths.
    const int stops[] = {104, 99, 87, 37, 15, 80, 120};
    for (int c = 0; c < 7; ++c)
        grid->setColumnStretch(c, stops[c]);
    resize(546, 202);
}

void TSalaryCardFM::FormShow()
{
    TComplexFM::FormShow();
    auto box = [this](const char *name) { return pnlMain->findChild<QGroupBox *>(QString::fromLatin1(name)); };

    // The sum shown is the sum paid, typed or worked out, never the row's own value.
    if (QGroupBox *gb = box("SUMM"); gb && !SUMM_Control) {
        // The check on SUMM_Control above makes this swap happen once. The bound editor is
        // deleted, so only the unbound one remains in the box.
        if (QLineEdit *bound = editorIn<QLineEdit>(gb)) {
            delete bound;
            SUMM_Control = new QLineEdit(gb);
            SUMM_Control->setObjectName(QStringLiteral("TCXSUMM"));
            QFont f = SUMM_Control->font();
            f.setPointSize(10);
            SUMM_Control->setFont(f);
            makeMoneyEdit(SUMM_Control);
            SUMM_Control->setAccessibleName(gb->title());
            AlignControl(SUMM_Control, gb);
            // Opening a stored payment shows what was paid.
            if (FEditMode && Dataset)
                SUMM_Control->setText(moneyEditText(Dataset->fieldValue(QStringLiteral("SUMM"))));
            // The row follows the sum, so leaving with a changed sum asks as any change does.
            connect(SUMM_Control, &QLineEdit::textChanged, this, [this](const QString &text) {
                // The row's SUMM follows the typed sum only while a row is current.
                if (Dataset && Dataset->currentRow() >= 0)
                    Dataset->setFieldValue(QStringLiteral("SUMM"), moneyValue(text));
            });
        }
    }
    if ((DLG_EMPL_Control = editorIn<TButtonEdit>(box("DLG_EMPL")))) {
        DLG_EMPL_Control->lineEdit()->setReadOnly(true);   // the name comes from the picker only
        // The filter lets eventFilter turn keystrokes in the name into opening the picker.
        DLG_EMPL_Control->lineEdit()->installEventFilter(this);
        // UniqueConnection keeps a repeated FormShow from connecting twice, so one click opens
        // exactly one picker.
        connect(DLG_EMPL_Control, &TButtonEdit::buttonClicked, this, &TSalaryCardFM::DLG_EMPL_Click,
                Qt::UniqueConnection);
    }
    ID_EMPL_Control = editorIn<QLineEdit>(box("SYS_ID_EMPL"));
    ID_Control = editorIn<QLineEdit>(box("ID"));
    // Any change to the percent or the debt recomputes the sum. For example, typing 50 as the
    // percent with a debt of 2000 gives 1000.
    for (auto [field, control] : {std::pair{"PERCENT", &PERCENT_Control}, std::pair{"SYS_DEBT", &DEBT_Control}}) {
        *control = editorIn<QLineEdit>(box(field));
        if (*control)
            connect(*control, &QLineEdit::textChanged, this, &TSalaryCardFM::CalculateSumm, Qt::UniqueConnection);
    }
    NUM_Control = editorIn<QLineEdit>(box("NUM"));
    // setupNumber runs only after NUM_Control and ID_Control are found, because it reads both.
    setupNumber();

    // Tab follows the design's order, not the order the columns come in.
    QList<QWidget *> order;
    for (const char *name : {"NUM", "PAY_DATE", "TYPE_LKP_SALTYPE_F_NAME", "DLG_EMPL", "PERCENT", "SUMM", "SYS_DEBT",
                             "ON_DATE", "SYS_ID_EMPL", "ID", "COMMENT"})
        if (QWidget *w = editorIn<QWidget>(box(name)))
            order << w;
    order << AdvGlowButton1 << AdvGlowButton2;
    // Consecutive widgets are chained pairwise; boxes without an editor were left out of the list,
    // so the chain closes over them.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    for (QGroupBox *gb : pnlMain->findChildren<QGroupBox *>())
        if (QWidget *w = editorIn<QWidget>(gb))
            w->setAccessibleName(gb->title());
    if (NUM_Control)
        NUM_Control->setFocus();
}

void TSalaryCardFM::setupNumber()
{
    // Without both editors, a dataset and a current row, the number is left as it is.
    if (!NUM_Control || !ID_Control || !Dataset || Dataset->currentRow() < 0)
        return;
    // A stored payment keeps the number it was given; a new one (or one without
    // a number) is numbered after its key.
    if (FEditMode && !Dataset->fieldValue(QStringLiteral("NUM")).toString().isEmpty())
        return;
    // The key's text gives the number; a key shown as 57 becomes 10-57. The row is posted at once,
    // and on failure the error is shown while the editor still takes the row's NUM.
    Dataset->setFieldValue(QStringLiteral("NUM"), QStringLiteral("10-") + ID_Control->text());
    try {
        Dataset->post();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
    NUM_Control->setText(Dataset->fieldValue(QStringLiteral("NUM")).toString());
}

bool TSalaryCardFM::eventFilter(QObject *watched, QEvent *event)
{
    // Any character typed into the employee's name opens the picker instead.
    if (DLG_EMPL_Control && watched == DLG_EMPL_Control->lineEdit() && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool moves = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Tab ||
                           ke->key() == Qt::Key_Backtab || ke->key() == Qt::Key_Escape;
        // Printable characters, Backspace and Delete open the picker and are swallowed, so the
        // name never changes by typing. Arrow keys carry no text and pass through.
        if (!moves && (!ke->text().isEmpty() || ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete)) {
            DLG_EMPL_Click();
            return true;
        }
    }
    return TComplexFM::eventFilter(watched, event);
}

void TSalaryCardFM::DLG_EMPL_Click()
{
    TEmplDialogFM dlg(this);
    try {
        // If the picker cannot load its dataset, the error is shown and no picker opens.
        dlg.useDataset(QStringLiteral("spGetEmployeeDebt"));
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
        return;
    }
    if (!dlg.Execute())
        return;
    TListDataset *ds = dlg.frmEmpl->dataset();
    // The picker's list must be located on the chosen ID to read that employee's DEBT. If it is
    // not found, the card is left unchanged.
    if (!ds || !ds->locate(QStringLiteral("ID"), dlg.ID))
        return;
    employeeChosen(dlg.ID, dlg.EMPL_NAME, ds->fieldValue(QStringLiteral("DEBT")));
}

void TSalaryCardFM::employeeChosen(const QVariant &id, const QString &name, const QVariant &debt)
{
    if (!Dataset || Dataset->currentRow() < 0)
        return;
    Dataset->setFieldValue(QStringLiteral("SYS_ID_EMPL"), id);
    Dataset->setFieldValue(QStringLiteral("DLG_EMPL"), name);
    Dataset->setFieldValue(QStringLiteral("SYS_DEBT"), debt);
    // Percent 100 proposes paying the whole debt.
    Dataset->setFieldValue(QStringLiteral("PERCENT"), 100);
    // The editors are reloaded before CalculateSumm because it reads the percent and the debt from
    // the editors, not from the row.
    loadEditors();
    CalculateSumm();
}

void TSalaryCardFM::CalculateSumm()
{
    if (!SUMM_Control)
        return;
    const QVariant percent = numberOf(PERCENT_Control);
    const QVariant debt = numberOf(DEBT_Control);
    // A percent of 25 and a debt of 8000 give 2000. If either is null, the sum is cleared. The
    // text change then writes SUMM into the row.
    SUMM_Control->setText(percent.isNull() || debt.isNull() ? QString()
                                                           : moneyEditText(percent.toDouble() / 100 * debt.toDouble()));
}

// The paid sum is read from the unbound editor, never from the row.
QVariant TSalaryCardFM::summValue() const { return numberOf(SUMM_Control); }

void TSalaryCardFM::CreateDataArray()
{
    // The base array is then patched: the position of SUMM among cardFields is taken as its index
    // in DataArray. If SUMM is the third field, DataArray[2] gets the editor's sum. Only the first
    // match is used, and without a SUMM field the array is unchanged.
    TComplexFM::CreateDataArray();
    int pos = 0;
    for (const TCardField &f : cardFields()) {
        if (f.fieldName.compare(QLatin1String("SUMM"), Qt::CaseInsensitive) == 0) {
            if (pos < DataArray.size())
                DataArray[pos] = summValue();
            return;
        }
        ++pos;
    }
}

QString TSalaryCardFM::rowError() const
{
    // A missing dataset counts as no employee chosen.
    if (!Dataset || Dataset->fieldValue(QStringLiteral("SYS_ID_EMPL")).isNull())
        return NoEmployeeText;
    const QVariant sum = summValue();
    // A null sum, zero or a negative sum such as -5 is refused.
    if (sum.isNull() || sum.toDouble() <= 0)
        return BadSumText;
    return {};
}
