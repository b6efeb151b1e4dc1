/*
 * Base card for editing one dataset row. It takes its fields from a grid's columns or, without a
 * grid, from the dataset's fields. Each editor is bound by its index in FEditors, and every user
 * edit is copied straight into the dataset's current row. FormShow keeps a copy of the fetched
 * row, builds the controls and loads the editors with FLoading set, so that loading does not write
 * back. save validates, builds DataArray and checks text lengths. Then, in one unit of work, it
 * rereads the stored row and runs the Edit procedure and posts only if no other workstation
 * changed a value this save would overwrite; otherwise it asks the user.
 */
#include "ui/uCustomDictFM.h"

#include "db/uMoney.h"
#include "ui/uDateKeys.h"
#include "ui/uGridFrame.h"
#include "ui/uMessages.h"
#include "ui/uCaptionFile.h"
#include "ui/uShippedCaptions.h"

#include "db/uDataDM.h"
#include "db/uProcCatalog.h"
#include "db/uNewRows.h"
#include "db/uUnitOfWork.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>

#include <stdexcept>
const QString TCustomDictFM::RowChangedCaption = QStringLiteral("Запись изменена");
const QString TCustomDictFM::RowChangedText = QStringLiteral("Запись изменена на другом рабочем месте");
const QString TCustomDictFM::RowChangedHint =
    QStringLiteral("«Перечитать» — показать записанное; ваши изменения в карточке пропадут.\r\n"
                   "«Записать поверх» — сохранить ваши значения вместо записанных.\r\n"
                   "«Отмена» — вернуться к карточке.");
const QString TCustomDictFM::RowGoneHint = QStringLiteral("Сохранить карточку нельзя: закройте её кнопкой «Отмена».");

namespace {
// The date editors' minimum, shown blank; a null value loads as this date, and this date is read
// back as null.
const QDateTime kNullDate(QDate(1900, 1, 1), QTime(0, 0));

// Kopecks stay exact and the engine takes the sum: at most this many digits before the comma.
constexpr int kMoneyDigits = 13;

// Counts digits before the first comma or point, skipping leading zeros and non-digits:
// "00012345678901234,5" has 14 digits and is too large.
bool moneyTooLarge(const QString &text)
{
    int digits = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            break;
        if (c.isDigit() && (digits > 0 || c != QLatin1Char('0')))
            ++digits;
    }
    return digits > kMoneyDigits;
}

bool parseMoney(const QString &text, QVariant &out)
{
    // A blank text is a valid empty sum: it is stored as null.
    if (text.trimmed().isEmpty()) {
        out = QVariant();
        return true;
    }
    TMoney amount;
    if (!TMoney::parse(text, amount) || moneyTooLarge(text))
        return false;
    out = amount.toVariant();
    return true;
}

// A null value gives an empty field. If TMoney overflows, the value is written in Russian format
// with two decimals and no grouping.
QString moneyEditText(const QVariant &v)
{
    if (v.isNull())
        return {};
    try {
        return TMoney::fromVariant(v).toEditText();
    } catch (const std::overflow_error &) {
        QLocale ru(QLocale::Russian, QLocale::Russia);
        ru.setNumberOptions(QLocale::OmitGroupSeparator);
        return ru.toString(v.toDouble(), 'f', 2);
    }
}

// Keys are compared as text, with anything that converts to an integer written in decimal, so the
// int 5, the long long 5 and the string "5" match. Null gives an empty string.
QString keyText(const QVariant &v)
{
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return v.isNull() ? QString() : ok ? QString::number(n) : v.toString();
}
} // namespace

// Each item shows the display field and carries the row's ID as its data. A missing ID or display
// column leaves the combo empty.
void fillLookupCombo(QComboBox *combo, TListDataset *lookup, const QString &displayField)
{
    combo->clear();
    if (!lookup)
        return;
    lookup->open();
    const int idCol = lookup->fieldIndex(QStringLiteral("ID"));
    const int textCol = lookup->fieldIndex(displayField);
    if (idCol < 0 || textCol < 0)
        return;
    for (int r = 0; r < lookup->rowCount(); ++r)
        combo->addItem(lookup->value(r, textCol).toString(), lookup->value(r, idCol));
}

// ---------------------------------------------------------------- TButtonEdit

TButtonEdit::TButtonEdit(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    FEdit = new QLineEdit(this);
    FButton = new QToolButton(this);
    FButton->setText(QStringLiteral("…"));
    lay->addWidget(FEdit, 1);
    lay->addWidget(FButton);
    // Focusing the widget focuses the text field.
    setFocusProxy(FEdit);
    connect(FButton, &QToolButton::clicked, this, &TButtonEdit::buttonClicked);
    // The button from the keyboard: F4 (or Alt+Down, as a drop-down opens) in the field.
    auto *pick = new QAction(QStringLiteral("Выбрать"), FEdit);
    pick->setShortcuts({QKeySequence(Qt::Key_F4), QKeySequence(Qt::ALT | Qt::Key_Down)});
    // WidgetShortcut makes the keys work only while the text field has focus, and the click is
    // emitted only when the button is usable.
    pick->setShortcutContext(Qt::WidgetShortcut);
    FEdit->addAction(pick);
    connect(pick, &QAction::triggered, this, [this] {
        if (FButton->isEnabled() && FButton->isVisible())
            emit buttonClicked();
    });
    FButton->setToolTip(QStringLiteral("Выбрать (F4)"));
}

QString TButtonEdit::text() const { return FEdit->text(); }
void TButtonEdit::setText(const QString &text) { FEdit->setText(text); }

// ---------------------------------------------------------------- TRadioGroup

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent), FGroup(new QButtonGroup(this))
{
    // idClicked comes from clicks, not from setChecked, so setValue does not emit valueChanged.
    connect(FGroup, &QButtonGroup::idClicked, this, [this] { emit valueChanged(); });
}

// Old buttons and the layout are deleted first. Button ids are positions, laid out row by row:
// with 5 captions in 2 columns, item 4 goes to row 2, column 0. An item with no value of its own
// takes its caption as its value.
void TRadioGroup::setItems(const QStringList &captions, const QVariantList &values, int columns)
{
    for (QAbstractButton *b : FGroup->buttons())
        delete b;
    delete layout();
    auto *grid = new QGridLayout(this);
    FValues.clear();
    for (int i = 0; i < captions.size(); ++i) {
        auto *rb = new QRadioButton(captions[i], this);
        FGroup->addButton(rb, i);
        grid->addWidget(rb, i / std::max(1, columns), i % std::max(1, columns));
        FValues << (i < values.size() ? values[i] : QVariant(captions[i]));
    }
}

QVariant TRadioGroup::value() const
{
    const int id = FGroup->checkedId();
    return id >= 0 && id < FValues.size() ? FValues[id] : QVariant();
}

// An exclusive group will not uncheck its checked button, so exclusivity is turned off to clear
// all buttons. Values are compared as strings, and a null value leaves no button checked.
void TRadioGroup::setValue(const QVariant &v)
{
    FGroup->setExclusive(false);
    for (QAbstractButton *b : FGroup->buttons())
        b->setChecked(false);
    FGroup->setExclusive(true);
    for (int i = 0; i < FValues.size(); ++i)
        if (!v.isNull() && FValues[i].toString() == v.toString())
            FGroup->button(i)->setChecked(true);
}

// ---------------------------------------------------------------- TCustomDictFM

TCustomDictFM::TCustomDictFM(TGridView *AGridView, const QString &AProcName, QWidget *parent)
    : TfmDialog(parent), FProcName(AProcName), GridView(AGridView),
      Dataset(AGridView ? AGridView->dataset() : nullptr)
{
    connect(actOK, &QAction::triggered, this, &TCustomDictFM::actOKExecute);
    connect(actCancel, &QAction::triggered, this, &TCustomDictFM::actCancelExecute);
}

TCustomDictFM::TCustomDictFM(TListDataset *ADS, const QString &AProcName, QWidget *parent)
    : TfmDialog(parent), FProcName(AProcName), Dataset(ADS)
{
    connect(actOK, &QAction::triggered, this, &TCustomDictFM::actOKExecute);
    connect(actCancel, &QAction::triggered, this, &TCustomDictFM::actCancelExecute);
}

TCustomDictFM::~TCustomDictFM() = default;

void TCustomDictFM::SetEditMode(bool AEditMode) { FEditMode = AEditMode; }

// With a grid, the fields follow the grid's columns and carry their lookups. Otherwise every
// dataset field is described by name and floating type, with no lookup.
QVector<TCustomDictFM::TCardField> TCustomDictFM::cardFields() const
{
    QVector<TCardField> out;
    if (GridView) {
        for (const TGridColumn &c : GridView->columns())
            out.append({c.fieldName, c.desc, c.caption, c.lookup});
    } else if (Dataset) {
        // Without a grid every column is a plain field, captioned as every list captions it.
        const TCaptionFile ini(TGridFrame::captionFile());
        for (const TFieldInfo &f : Dataset->fields()) {
            TColumnDesc d = describeColumn(f.name, f.isFloating());
            out.append({f.name, d, ShippedCaptions::resolve(ini, QString(), f.name, f.name), nullptr});
        }
    }
    return out;
}

// Values go in field order and leave out computed fields, which only ever form the tail, so
// DataArray position i is field i.
void TCustomDictFM::CreateDataArray()
{
    DataArray.clear();
    if (!Dataset)
        return;
    // The grid's column order is the result-column order, whatever the user did to
    // the columns on screen: the Edit procedure takes its values by position.
    for (const TCardField &f : cardFields())
        if (!computedFields().contains(f.fieldName.toUpper()))
            DataArray << Dataset->fieldValue(f.fieldName);
}

// Worked out once: FEditInputs -2 means not asked yet, and -1 means unknown, which leaves nothing
// computed. With 5 procedure inputs and 7 fields, the last two fields are computed.
const QSet<QString> &TCustomDictFM::computedFields() const
{
    if (FEditInputs == -2) {
        FEditInputs = -1;
        try {
            if (DataDM && !FProcName.isEmpty())
                FEditInputs = procedureInputCount(DataDM->db(), FProcName);
        } catch (const std::exception &) {
            FEditInputs = -1;   // no catalogue to ask: every column goes to Edit as before
        }
        const QVector<TCardField> fields = cardFields();
        if (FEditInputs >= 0)
            for (int i = FEditInputs; i < fields.size(); ++i)
                FComputed.insert(fields[i].fieldName.toUpper());
    }
    return FComputed;
}

// The label is enabled by the current uppers, so callers set uppers first. DoCreateLabel runs
// last, after all styling.
QLabel *TCustomDictFM::CreateLabel(QWidget *AParent, const QString &ACaption, const QString &AName)
{
    auto *l = new QLabel(AParent);
    l->setObjectName(AName);
    l->setTextFormat(Qt::PlainText);   // a caption is text, whatever it looks like
    setLabelCaption(l, ACaption);
    QFont f = l->font();
    f.setPointSize(10);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFixedHeight(25);
    l->setEnabled(IsEnabled());
    DoCreateLabel(l);
    return l;
}

namespace {
// The raw caption is kept in this property because the shown text has its ampersands doubled.
const char *const kCaptionProperty = "caption";

// Labels with a buddy, group box titles and check boxes read "&" as a shortcut mark.
QString shownAsIs(const QString &caption)
{
    // "A&B" becomes "A&&B", which Qt shows as "A&B" with no shortcut.
    QString t = caption;
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

QString TCustomDictFM::labelCaption(const QLabel *label)
{
    const QVariant v = label->property(kCaptionProperty);
    return v.isValid() ? v.toString() : label->text();
}

void TCustomDictFM::setLabelCaption(QLabel *label, const QString &caption)
{
    label->setProperty(kCaptionProperty, caption);
    label->setText(shownAsIs(caption));
    if (label->buddy())
        nameEditor(label->buddy(), caption);
}

// The accessible name is always set. Button edits name both the field and the button; group boxes
// and buttons also show the caption.
void TCustomDictFM::nameEditor(QWidget *editor, const QString &caption)
{
    editor->setAccessibleName(caption);
    if (auto *be = qobject_cast<TButtonEdit *>(editor)) {
        be->lineEdit()->setAccessibleName(caption);
        be->button()->setAccessibleName(QStringLiteral("Выбрать: ") + caption);
    } else if (auto *gb = qobject_cast<QGroupBox *>(editor)) {
        gb->setTitle(shownAsIs(caption));
    } else if (auto *cb = qobject_cast<QAbstractButton *>(editor)) {
        cb->setText(shownAsIs(caption));
    }
}

// Judged for the field named by uppers. ID, fields starting with SYS_, fields beyond the Edit
// procedure's inputs and the dataset's computed columns are read-only.
bool TCustomDictFM::IsEnabled() const
{
    return uppers != QLatin1String("ID") && !uppers.startsWith(QLatin1String("SYS_")) &&
           !computedFields().contains(uppers) &&
           !(Dataset && Dataset->computedColumns().contains(uppers, Qt::CaseInsensitive));
}

// The first bound editor whose field matches, ignoring case, or null if there is none.
QWidget *TCustomDictFM::editorOf(const QString &fieldName) const
{
    for (const TBoundEditor &b : FEditors)
        if (b.field.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return b.editor;
    return nullptr;
}

// Invalid text never reaches the dataset, so it counts as a change on its own.
bool TCustomDictFM::dataChanged() const
{
    if (Dataset && Dataset->modified())
        return true;
    for (const TBoundEditor &b : FEditors)
        if (b.invalid)
            return true;
    return false;
}

// Date and DateTime kinds both get a date-and-time editor. Lookup editors are filled from the
// field's lookup list before binding.
QWidget *TCustomDictFM::createEditor(const TCardField &field, TEditorKind kind, QWidget *parent, const QString &name)
{
    QWidget *w = nullptr;
    switch (kind) {
    case TEditorKind::Money: {
        auto *e = new QLineEdit(parent);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w = e;
        break;
    }
    case TEditorKind::Date:
    case TEditorKind::DateTime: {
        auto *e = new QDateTimeEdit(parent);
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy hh:mm"));
        e->setMinimumDateTime(kNullDate);
        e->setSpecialValueText(QStringLiteral(" "));   // the minimum stands for "no date"
        makeDateClearable(e);
        w = e;
        break;
    }
    case TEditorKind::Lookup:
    case TEditorKind::LookupEditList: {
        auto *e = new QComboBox(parent);
        fillLookupCombo(e, field.lookup, field.desc.lookupField);
        if (kind == TEditorKind::LookupEditList) {
            e->setEditable(true);
            e->setInsertPolicy(QComboBox::NoInsert);
        }
        w = e;
        break;
    }
    case TEditorKind::Button:
        w = new TButtonEdit(parent);
        break;
    default:
        w = new QLineEdit(parent);
    }
    w->setObjectName(name);
    QFont f = w->font();
    f.setPointSize(10);
    w->setFont(f);
    w->setEnabled(IsEnabled());
    bindEditor(w, field, kind);
    return w;
}

void TCustomDictFM::bindEditor(QWidget *editor, const TCardField &field, TEditorKind kind)
{
    // The handler captures the index, not a reference, because later appends may reallocate
    // FEditors. FLoading keeps loadEditors from writing values back.
    FEditors.append({editor, field, kind, false});
    const int i = FEditors.size() - 1;
    auto changed = [this, i] {
        if (!FLoading)
            editorChanged(FEditors[i]);
    };
    // A plate is written as it is stored, whatever the keyboard layout (before the row takes it).
    QLineEdit *plate = nullptr;
    // Plate conversion applies only to text and button editors. Connected before the change
    // handler, it runs first, so the row receives the converted text; setText does not emit
    // textEdited, so there is no loop.
    if (isPlateField(field.fieldName) && (kind == TEditorKind::Text || kind == TEditorKind::Button))
        plate = kind == TEditorKind::Button ? static_cast<TButtonEdit *>(editor)->lineEdit() : qobject_cast<QLineEdit *>(editor);
    if (plate)
        connect(plate, &QLineEdit::textEdited, this, [plate](const QString &t) {
            const QString p = plateText(t);
            if (p != t) {
                const int pos = plate->cursorPosition();
                plate->setText(p);
                plate->setCursorPosition(pos);
            }
        });
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        connect(e, &QLineEdit::textEdited, this, changed);
    else if (auto *e = qobject_cast<TButtonEdit *>(editor))
        connect(e->lineEdit(), &QLineEdit::textEdited, this, changed);
    else if (auto *e = qobject_cast<QDateTimeEdit *>(editor))
        connect(e, &QDateTimeEdit::dateTimeChanged, this, changed);
    else if (auto *e = qobject_cast<QComboBox *>(editor))
        connect(e, &QComboBox::currentIndexChanged, this, changed);
    else if (auto *e = qobject_cast<QCheckBox *>(editor))
        connect(e, &QCheckBox::toggled, this, changed);
    else if (auto *e = qobject_cast<TRadioGroup *>(editor))
        connect(e, &TRadioGroup::valueChanged, this, changed);
}

// Does nothing without a dataset, an editor or a current row. The invalid flag is cleared on each
// edit; on a parse failure the dataset keeps its previous value.
void TCustomDictFM::editorChanged(TBoundEditor &b)
{
    if (!Dataset || !b.editor || Dataset->currentRow() < 0)
        return;
    QVariant v;
    b.invalid = false;
    switch (b.kind) {
    case TEditorKind::Money:
        if (!parseMoney(static_cast<QLineEdit *>(b.editor.data())->text(), v)) {
            b.invalid = true;   // kept on screen; OK names the field
            return;
        }
        break;
    case TEditorKind::Date:
    case TEditorKind::DateTime: {
        const QDateTime d = static_cast<QDateTimeEdit *>(b.editor.data())->dateTime();
        v = d == kNullDate ? QVariant() : QVariant(d);
        break;
    }
    case TEditorKind::Lookup:
    case TEditorKind::LookupEditList: {
        auto *c = static_cast<QComboBox *>(b.editor.data());
        if (c->currentIndex() < 0)
            return;   // a typed text that is not in the list keeps the key
        v = c->currentData();
        break;
    }
    case TEditorKind::Check:
        v = static_cast<QCheckBox *>(b.editor.data())->isChecked() ? 1 : 0;
        break;
    case TEditorKind::Radio:
        v = static_cast<TRadioGroup *>(b.editor.data())->value();
        break;
    case TEditorKind::Button:
    case TEditorKind::Text: {
        const QString t = b.kind == TEditorKind::Button ? static_cast<TButtonEdit *>(b.editor.data())->text()
                                                        : static_cast<QLineEdit *>(b.editor.data())->text();
        const int fi = Dataset->fieldIndex(b.field.fieldName);
        const TFieldType type = fi >= 0 ? Dataset->fields()[fi].type : TFieldType::Text;
        // An empty text in a non-text field is stored as null. Integer fields take the trimmed
        // text, so " 42 " gives 42 and "12a" marks the field invalid. Money, float and double
        // fields go through parseMoney.
        if (t.isEmpty() && type != TFieldType::Text) {
            v = QVariant();
        } else if (type == TFieldType::Integer || type == TFieldType::BigInt) {
            bool ok = false;
            const qlonglong n = t.trimmed().toLongLong(&ok);
            if (!ok) {
                b.invalid = true;
                return;
            }
            v = n;
        } else if (b.field.desc.kind == TColumnKind::Money || type == TFieldType::Float || type == TFieldType::Double) {
            if (!parseMoney(t, v)) {
                b.invalid = true;
                return;
            }
        } else {
            v = t;
        }
        break;
    }
    }
    Dataset->setFieldValue(b.field.fieldName, v);
}

void TCustomDictFM::loadEditors()
{
    if (!Dataset)
        return;
    // FLoading stops the editors' change signals from writing the loaded values back into the row.
    FLoading = true;
    for (TBoundEditor &b : FEditors) {
        if (!b.editor)
            continue;
        b.invalid = false;
        const QVariant v = Dataset->fieldValue(b.field.fieldName);
        switch (b.kind) {
        case TEditorKind::Money:
            static_cast<QLineEdit *>(b.editor.data())->setText(moneyEditText(v));
            break;
        case TEditorKind::Date:
        case TEditorKind::DateTime:
            static_cast<QDateTimeEdit *>(b.editor.data())->setDateTime(v.isNull() ? kNullDate : v.toDateTime());
            break;
        case TEditorKind::Lookup:
        case TEditorKind::LookupEditList: {
            auto *c = static_cast<QComboBox *>(b.editor.data());
            int found = -1;
            // No match, or a null key, leaves no item selected; an editable combo also has its
            // typed text cleared.
            for (int i = 0; i < c->count() && !v.isNull(); ++i)
                if (keyText(c->itemData(i)) == keyText(v))
                    found = i;
            c->setCurrentIndex(found);
            if (found < 0 && c->isEditable())
                c->setEditText(QString());
            break;
        }
        case TEditorKind::Check:
            // Only the value 1 checks the box; null and every other value leave it unchecked.
            static_cast<QCheckBox *>(b.editor.data())->setChecked(!v.isNull() && v.toInt() == 1);
            break;
        case TEditorKind::Radio:
            static_cast<TRadioGroup *>(b.editor.data())->setValue(v);
            break;
        case TEditorKind::Button:
            static_cast<TButtonEdit *>(b.editor.data())->setText(v.toString());
            break;
        case TEditorKind::Text: {
            const int fi = Dataset->fieldIndex(b.field.fieldName);
            const bool fractional = fi >= 0 && Dataset->fields()[fi].isFloating();
            static_cast<QLineEdit *>(b.editor.data())->setText(fractional ? moneyEditText(v) : v.toString());
            break;
        }
        }
    }
    FLoading = false;
}

void TCustomDictFM::FormShow()
{
    // Runs inside the show event: a failure (a lookup list that cannot be read) is
    // reported here rather than let loose in the event loop.
    if (Dataset)
        FLoadedRow = Dataset->fetchedRow();
    // Controls are built before the editors are loaded, and an editor that does not exist yet
    // would receive no value.
    try {
        CreateControls();
        SetEditMode(FEditMode);
        loadEditors();
    } catch (const std::exception &e) {
        showErrorText(this, exceptionText(e));
    }
}

bool TCustomDictFM::validate(QString &message)
{
    // Disabled editors are skipped. Date editors are judged by their own acceptable input, the
    // others by the invalid flag. The first bad editor gets the message and the focus.
    for (const TBoundEditor &b : FEditors) {
        if (!b.editor || !b.editor->isEnabled())
            continue;
        QString text;
        if (auto *e = qobject_cast<QLineEdit *>(b.editor.data()))
            text = e->text();
        else if (auto *e = qobject_cast<TButtonEdit *>(b.editor.data()))
            text = e->text();
        bool bad = b.invalid;
        if (auto *d = qobject_cast<QDateTimeEdit *>(b.editor.data())) {
            bad = !d->hasAcceptableInput();
            text = d->text();
        }
        if (!bad)
            continue;
        const QString caption = b.field.caption.isEmpty() ? b.field.fieldName : b.field.caption;
        switch (b.kind) {
        case TEditorKind::Money:
            message = moneyTooLarge(text)
                          ? QStringLiteral("Слишком большая сумма «%1» в поле «%2».\r\nДопустимо не более %3 цифр до запятой.")
                                .arg(text, caption)
                                .arg(kMoneyDigits)
                          : QStringLiteral("Неверная сумма «%1» в поле «%2».\r\nВведите число, не более двух знаков после запятой.")
                                .arg(text, caption);
            break;
        case TEditorKind::Date:
        case TEditorKind::DateTime:
            message = QStringLiteral("Неверная дата «%1» в поле «%2».\r\nВведите дату в виде дд.мм.гггг чч:мм.")
                          .arg(text, caption);
            break;
        default:
            message = QStringLiteral("Неверное число «%1» в поле «%2».").arg(text, caption);
        }
        b.editor->setFocus();
        return false;
    }
    return true;
}

bool TCustomDictFM::save()
{
    ExecuteError.clear();
    QString bad;
    // Validation runs first; if it passes, rowError is checked. A non-empty text from either is
    // shown and stored in ExecuteError.
    if (!validate(bad) || !(bad = rowError()).isEmpty()) {
        ExecuteError = bad;
        showMessage(this, QStringLiteral("Ошибка"), bad, QMessageBox::Warning);
        return false;
    }
    if (!Dataset)
        return false;
    // The Edit procedure runs first and the row is posted after it, both as one unit
    // of work: a refused Edit or a failed post leaves nothing written, and the card
    // keeps the user's input for another try.
    CreateDataArray();
    // A text longer than its column is refused in words before anything is written
    // (checked on the values the Edit procedure would get: a password as its digest).
    const QVector<TCardField> fields = cardFields();
    for (int i = 0; i < fields.size() && i < DataArray.size(); ++i) {
        const int fi = Dataset->fieldIndex(fields[i].fieldName);
        const int limit = fi >= 0 ? Dataset->fields()[fi].maxChars : 0;
        const QVariant &v = DataArray.at(i);
        // Counted as the database counts: by characters, an emoji being one.
        const qsizetype chars = v.typeId() == QMetaType::QString ? v.toString().toUcs4().size() : 0;
        if (limit <= 0 || chars <= limit)
            continue;
        ExecuteError = QStringLiteral("Слишком длинный текст в поле «%1»: %2 знаков, допустимо не более %3.")
                           .arg(fields[i].caption.isEmpty() ? fields[i].fieldName : fields[i].caption)
                           .arg(chars)
                           .arg(limit);
        showMessage(this, QStringLiteral("Ошибка"), ExecuteError, QMessageBox::Warning);
        if (QWidget *ed = editorOf(fields[i].fieldName))
            ed->setFocus();
        return false;
    }
    // Null when the dataset has no ID column, which turns off the conflict check.
    const QVariant id = Dataset->fieldIndex(QStringLiteral("ID")) >= 0 ? Dataset->fieldValue(QStringLiteral("ID")) : QVariant();
    // The loop repeats only after "Записать поверх"; every other path returns.
    for (;;) {
        QVariantList stored;
        QVector<int> changed;
        bool gone = false;
        try {
            TUnitOfWork work(DataDM->db());
            // The row is read again inside the unit that writes it: whatever another
            // workstation has committed by now would be overwritten by this save.
            // A new row is this workstation's own until it is accepted.
            if (FEditMode && !id.isNull() && !FLoadedRow.isEmpty()) {
                stored = Dataset->readRow(QStringLiteral("ID"), id);
                // Deleted meanwhile: the Edit procedure would make it again.
                gone = stored.isEmpty();
                if (!gone)
                    changed = changedElsewhere(stored);
            }
            if (!gone && changed.isEmpty()) {
                ExecuteEdit();
                Dataset->post();
                NewRows::accepted(DataDM->Query(), SetName, id);
                work.commit();
                return true;
            }
        } catch (const std::exception &e) {
            ExecuteError = exceptionText(e);
            // A write conflict the user has already answered is not shown again.
            const auto *conflict = dynamic_cast<const EWriteConflict *>(&e);
            if (!conflict || !conflict->answered())
                showError(this, e);
            return false;
        }
        // Nothing of the unit was written; the question comes after it, not inside it.
        ExecuteError = RowChangedText;
        if (gone) {
            showMessage(this, RowChangedCaption, RowChangedText + QStringLiteral(": запись удалена.\r\n") + RowGoneHint,
                        QMessageBox::Warning);
            return false;
        }
        QStringList lines;
        // ID and SYS_ columns are left out of the list; if nothing else changed, a placeholder
        // line says so.
        for (int c : std::as_const(changed)) {
            const QString name = Dataset->fields().at(c).name;
            if (name == QLatin1String("ID") || name.startsWith(QLatin1String("SYS_")))
                continue;
            lines << storedValueText(c, stored.at(c));
        }
        if (lines.isEmpty())
            lines << QStringLiteral("(изменены служебные данные записи)");
        const QString text = RowChangedText + QStringLiteral(".\r\n\r\nСейчас записано:\r\n") +
                             lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + RowChangedHint;
        switch (askChoice(this, RowChangedCaption, text,
                          {{QMessageBox::Reset, QStringLiteral("Перечитать")},
                           {QMessageBox::Save, QStringLiteral("Записать поверх")},
                           {QMessageBox::Cancel, QStringLiteral("Отмена")}})) {
        case QMessageBox::Save:
            FLoadedRow = stored;   // overwritten on purpose; a further change asks again
            continue;
        // The stored row replaces the fetched one and the editors are reloaded, so the user's
        // input is lost. The card stays open unsaved.
        case QMessageBox::Reset:
            Dataset->setFetchedRow(stored);
            FLoadedRow = stored;
            loadEditors();
            return false;
        default:
            return false;
        }
    }
}

namespace {
// Equal as far as a save is concerned: an empty text is no text, money to the kopeck.
bool sameStored(const QVariant &a, const QVariant &b)
{
    auto blank = [](const QVariant &v) {
        return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    if (blank(a) || blank(b))
        return blank(a) && blank(b);
    auto floating = [](const QVariant &v) {
        return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
    };
    if (floating(a) || floating(b))
        return TMoney::fromVariant(a) == TMoney::fromVariant(b);
    return a == b;
}
} // namespace

// Example: loaded "A", stored "B", card still "A" gives a conflict. If the user had also typed
// "B", the row now matches the stored value and it is not reported.
QVector<int> TCustomDictFM::changedElsewhere(const QVariantList &stored) const
{
    QVector<int> out;
    const QVariantList now = Dataset->row(Dataset->currentRow());
    const QStringList computed = Dataset->computedColumns();
    const QVector<TFieldInfo> &fields = Dataset->fields();
    for (int c = 0; c < stored.size() && c < FLoadedRow.size() && c < now.size() && c < fields.size(); ++c) {
        // Lost only where another changed it and this save would put something else back.
        if (sameStored(stored.at(c), FLoadedRow.at(c)) || sameStored(stored.at(c), now.at(c)))
            continue;
        // What the list works out (a sum, a debt) moves with the lines and payments;
        // the card never writes it.
        if (computed.contains(fields.at(c).name, Qt::CaseInsensitive) ||
            computedFields().contains(fields.at(c).name.toUpper()))
            continue;
        out << c;
    }
    return out;
}

// The caption comes from the matching card field, and a lookup key is shown as the lookup row's
// text.
QString TCustomDictFM::storedValueText(int column, const QVariant &value) const
{
    const QString name = Dataset->fields().at(column).name;
    QString caption = name;
    QString shown = value.toString();
    for (const TCardField &f : cardFields()) {
        if (f.fieldName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!f.caption.isEmpty())
            caption = f.caption;
        if (f.lookup && !value.isNull()) {
            const int idCol = f.lookup->fieldIndex(QStringLiteral("ID"));
            const int textCol = f.lookup->fieldIndex(f.desc.lookupField);
            for (int r = 0; idCol >= 0 && textCol >= 0 && r < f.lookup->rowCount(); ++r)
                if (keyText(f.lookup->value(r, idCol)) == keyText(value))
                    shown = f.lookup->value(r, textCol).toString();
        }
    }
    if (value.isNull() || (value.typeId() == QMetaType::QString && shown.isEmpty()))
        shown = QStringLiteral("(пусто)");
    else if (value.typeId() == QMetaType::QDateTime)
        shown = value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    else if (Dataset->fields().at(column).isFloating())
        shown = moneyEditText(value);
    return QStringLiteral("%1: %2").arg(caption, shown);
}

// The procedure takes DataArray by position, in card-field order.
void TCustomDictFM::ExecuteEdit() { DataDM->Query().execProc(FProcName, DataArray); }

void TCustomDictFM::actOKExecute()
{
    // Acts only once ModalResult() is already mrOk. The outcome is left in ExecuteError, which
    // closeQuery checks.
    if (ModalResult() != mrOk)
        return;
    save();
}

void TCustomDictFM::actCancelExecute() { setModalResult(mrCancel); }

bool TCustomDictFM::closeQuery()
{
    // An OK close with a failed save keeps the card open.
    if (ModalResult() == mrOk && !ExecuteError.isEmpty())
        return false;
    if (ModalResult() == mrCancel && dataChanged()) {
        // Choosing to save turns a Cancel into a successful OK close; otherwise the dataset's
        // edits are cancelled.
        if (askOkCancel(this, QStringLiteral("Подтверждение"), QStringLiteral("Данные были изменены. Сохранить?"))) {
            if (!save())
                return false;
            setModalResult(mrOk);
            return true;
        }
        if (Dataset)
            Dataset->cancel();
    }
    return true;
}
