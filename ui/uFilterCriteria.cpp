/*
 * Builds filter trees out of conditions and and/or groups, turns them into row predicates, and
 * binds a list window's editors to such trees. A TFilterCriteria is plain data. compile resolves
 * each condition's field to a column once and returns a closure that walks the resulting TCompiled
 * tree for each row, reading cells through valueAt. TFrameFilter keeps one maker per binding and
 * routes editor signals through changed, which either applies at once or starts the shared timer.
 * apply then gathers the makers' output through conditions and criteria and hands it to the frame.
 * refillOnFocus attaches an event filter that repopulates a combo box each time it gains focus.
 */
#include "ui/uFilterCriteria.h"
#include "ui/uGridFrame.h"
#include "ui/uDatasetModel.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QCompleter>
#include <QSet>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTimer>

namespace {

// Only the listed integer and floating meta types count, so a numeric text such as "12" is not a
// number here and is left to the later text-to-number step in order.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isDate(const QVariant &v) { return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate; }

// A bare date becomes that day at 00:00, so a date compared with a date-time counts as the start
// of its day; any other type goes through toDateTime and may come back invalid.
QDateTime asDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

// Null is false; a value that converts to an integer is true only when it equals 1, so 2 or -1
// count as false; anything else falls to QVariant's toBool.
bool asFlag(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i == 1 : v.toBool();
}

// <0, 0, >0; nullopt when the two cannot be ordered.
std::optional<int> order(const QVariant &cell, const QVariant &value)
{
    // Tries four rules in order. Two numeric types compare as doubles. If either side is a date,
    // both become date-times, and an invalid one makes the pair unorderable. If only one side is
    // numeric, both are parsed as doubles. Otherwise the texts are compared case-sensitively, and
    // that result may be any negative or positive number, not just -1 or 1.
    if (isNumber(cell) && isNumber(value)) {
        const double a = cell.toDouble(), b = value.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // Example: a QDate cell against a QDateTime value at 10:30 on the same day gives -1, because
    // the cell becomes 00:00 of that day.
    if (isDate(cell) || isDate(value)) {
        const QDateTime a = asDateTime(cell), b = asDateTime(value);
        if (!a.isValid() || !b.isValid())
            return std::nullopt;
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // Example: Int cell 12 against text "12" passes the first two tests, then both parse here and
    // give 0. Against "abc" okB is false, so the pair falls through to the text compare of "12"
    // with "abc".
    if (isNumber(cell) || isNumber(value)) {
        // A key typed or stored as text ("12") still equals the number 12.
        bool okA = false, okB = false;
        const double a = cell.toDouble(&okA), b = value.toDouble(&okB);
        if (okA && okB)
            return a < b ? -1 : (a > b ? 1 : 0);
    }
    return QString::compare(cell.toString(), value.toString());
}

// A value of any other type goes through toDateTime and may yield an invalid date, which DateFrom
// and DateTo then reject.
QDate dayOf(const QVariant &v) { return v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date(); }

// Used only by toString; the words are for reading and are never parsed back. The trailing return
// covers values outside the enum.
QString opName(TFilterOp op)
{
    switch (op) {
    case TFilterOp::Equal: return QStringLiteral("=");
    case TFilterOp::Contains: return QStringLiteral("contains");
    case TFilterOp::BeginsWith: return QStringLiteral("begins with");
    case TFilterOp::GreaterOrEqual: return QStringLiteral(">=");
    case TFilterOp::LessOrEqual: return QStringLiteral("<=");
    case TFilterOp::DateFrom: return QStringLiteral("from day");
    case TFilterOp::DateTo: return QStringLiteral("to day");
    case TFilterOp::Flag: return QStringLiteral("is");
    case TFilterOp::OneOf: return QStringLiteral("one of");
    }
    return {};
}

} // namespace

// ------------------------------------------------------------- TFilterCriteria

TFilterCriteria TFilterCriteria::condition(const QString &field, TFilterOp op, const QVariant &value)
{
    TFilterCriteria c;
    c.FKind = Kind::Condition;
    c.FField = field;
    c.FOp = op;
    c.FValue = value;
    return c;
}

TFilterCriteria TFilterCriteria::allOf(const QList<TFilterCriteria> &items)
{
    TFilterCriteria c;
    c.FKind = Kind::And;
    c.FItems = items;
    return c;
}

TFilterCriteria TFilterCriteria::anyOf(const QList<TFilterCriteria> &items)
{
    TFilterCriteria c;
    c.FKind = Kind::Or;
    c.FItems = items;
    return c;
}

TFilterCriteria &TFilterCriteria::add(const TFilterCriteria &item)
{
    // Only groups may take members; the assert checks this in debug builds only.
    Q_ASSERT(isGroup());
    FItems.append(item);
    return *this;
}

// A leaf comes back unchanged, since only its parent decides whether to drop it. In a group, each
// leaf whose field hasField rejects is skipped and each subgroup is pruned recursively. A subgroup
// left empty is still kept, so an emptied OR then matches nothing while an emptied AND matches
// everything.
TFilterCriteria TFilterCriteria::pruned(const std::function<bool(const QString &)> &hasField) const
{
    if (!isGroup())
        return *this;
    TFilterCriteria out;
    out.FKind = FKind;
    for (const TFilterCriteria &i : FItems) {
        if (!i.isGroup() && !hasField(i.FField))
            continue;
        out.FItems.append(i.pruned(hasField));
    }
    return out;
}

// Flag is handled before the null check because it must read a null cell as false; every other
// operator fails on a null cell.
bool TFilterCriteria::compare(TFilterOp op, const QVariant &cell, const QVariant &value)
{
    if (op == TFilterOp::Flag)
        return asFlag(cell) == asFlag(value);
    // A cell without a value meets no condition (a number not yet given starts with nothing).
    if (cell.isNull())
        return false;
    switch (op) {
    case TFilterOp::Equal: {
        // An Equal with a null value matches nothing. Otherwise order must report the two as
        // equal, so a pair it cannot order, such as one with an invalid date, never matches.
        if (value.isNull())
            return false;
        const auto o = order(cell, value);
        return o && *o == 0;
    }
    case TFilterOp::Contains:
        return cell.toString().contains(value.toString(), Qt::CaseInsensitive);
    case TFilterOp::BeginsWith:
        return cell.toString().startsWith(value.toString(), Qt::CaseInsensitive);
    // Both range operators take their type rules from order, and a pair it cannot order fails
    // both.
    case TFilterOp::GreaterOrEqual: {
        const auto o = order(cell, value);
        return o && *o >= 0;
    }
    case TFilterOp::LessOrEqual: {
        const auto o = order(cell, value);
        return o && *o <= 0;
    }
    case TFilterOp::DateFrom: {
        const QDateTime c = asDateTime(cell);
        const QDate d = dayOf(value);
        return c.isValid() && d.isValid() && c >= QDateTime(d, QTime(0, 0));
    }
    // Compares against 00:00 of the next day with a strict less-than, so every time on the value's
    // day passes: 23:59 on day D passes DateTo D, while 00:00 on D+1 does not.
    case TFilterOp::DateTo: {
        const QDateTime c = asDateTime(cell);
        const QDate d = dayOf(value);
        return c.isValid() && d.isValid() && c < QDateTime(d.addDays(1), QTime(0, 0));
    }
    // Each list entry goes through order, so the text "12" matches an Int 12. Compiled predicates
    // with a resolved column take the key-set path in evaluate instead; this loop serves direct
    // callers of compare.
    case TFilterOp::OneOf:
        for (const QVariant &v : value.toList())
            if (const auto o = order(cell, v); o && *o == 0)
                return true;
        return false;
    // Already handled above; listed only to cover the enum, and it falls to the final false.
    case TFilterOp::Flag:
        break;
    }
    return false;
}

namespace {
// One node of a compiled tree. It mirrors the criteria tree, with each field already resolved to a
// column (-1 when the rows lack it). Copies of a node share one key set through the shared_ptr.
struct TCompiled {
    TFilterCriteria::Kind kind = TFilterCriteria::Kind::And;
    int column = -1;
    TFilterOp op = TFilterOp::Equal;
    QVariant value;
    std::shared_ptr<QSet<QString>> keys;   // OneOf: the values as key texts
    std::vector<TCompiled> items;
};

// Gives the text used for set lookup. A value that converts to a whole-number double is written as
// an integer, so Int 12, Double 12.0 and the text "12" all give "12"; 12.5 stays "12.5" and "abc"
// stays "abc".
QString keyTextOf(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok && d == qint64(d))
        return QString::number(qint64(d));
    return v.toString();
}

// Recurses over the tree and calls fieldIndex once per leaf at compile time, not once per row.
TCompiled compileNode(const TFilterCriteria &c, const std::function<int(const QString &)> &fieldIndex)
{
    TCompiled n;
    n.kind = c.kind();
    if (!c.isGroup()) {
        n.column = fieldIndex(c.field());
        n.op = c.op();
        n.value = c.value();
        if (n.op == TFilterOp::OneOf) {
            // Looked up, not compared one by one: a typed text may stand for thousands of keys.
            n.keys = std::make_shared<QSet<QString>>();
            for (const QVariant &v : c.value().toList())
                n.keys->insert(keyTextOf(v));
        }
        return n;
    }
    for (const TFilterCriteria &i : c.items())
        n.items.push_back(compileNode(i, fieldIndex));
    return n;
}

// A template over the cell reader, so the reader is called directly. And stops at the first false
// member and Or at the first true one, which makes an empty And true and an empty Or false.
template <class ValueAt> bool evaluate(const TCompiled &n, int row, const ValueAt &valueAt)
{
    switch (n.kind) {
    case TFilterCriteria::Kind::Condition:
        // The cell is matched by its key text, not through order. A Double cell 12.0 therefore
        // matches an Int key 12, since both map to "12", while a null cell never matches. A leaf
        // whose column is -1 is false on either path.
        if (n.column >= 0 && n.keys) {
            const QVariant cell = valueAt(row, n.column);
            return !cell.isNull() && n.keys->contains(keyTextOf(cell));
        }
        return n.column >= 0 && TFilterCriteria::compare(n.op, valueAt(row, n.column), n.value);
    case TFilterCriteria::Kind::And:
        for (const TCompiled &i : n.items)
            if (!evaluate(i, row, valueAt))
                return false;
        return true;
    case TFilterCriteria::Kind::Or:
        for (const TCompiled &i : n.items)
            if (evaluate(i, row, valueAt))
                return true;
        return false;
    }
    return false;
}
} // namespace

// The tree is built once and copied out of this criteria, so later changes to the criteria leave
// the predicate unchanged. Copies of the predicate share the same tree, and valueAt is moved into
// the closure.
TFilterCriteria::Predicate TFilterCriteria::compile(const std::function<int(const QString &)> &fieldIndex,
                                                    std::function<QVariant(int, int)> valueAt) const
{
    auto tree = std::make_shared<TCompiled>(compileNode(*this, fieldIndex));
    return [tree, valueAt = std::move(valueAt)](int row) { return evaluate(*tree, row, valueAt); };
}

// Example: the leaf ID Equal 5 renders as "ID = '5'". A group joins its members with " and " or "
// or " inside parentheses, so an empty group prints "()".
QString TFilterCriteria::toString() const
{
    if (!isGroup())
        return FField + QLatin1Char(' ') + opName(FOp) + QStringLiteral(" '") + FValue.toString() + QLatin1Char('\'');
    QStringList parts;
    for (const TFilterCriteria &i : FItems)
        parts << i.toString();
    return QLatin1Char('(') + parts.join(FKind == Kind::And ? QStringLiteral(" and ") : QStringLiteral(" or ")) +
           QLatin1Char(')');
}

// ---------------------------------------------------------------- TFrameFilter

TFrameFilter::TFrameFilter(TGridFrame *frame, QTimer *timer, QObject *parent)
    : QObject(parent ? parent : frame), FFrame(frame), FTimer(timer)
{
    // On timeout the handler stops the timer, so it fires once per burst of changes, and then
    // filters. With no timer, changed applies directly.
    if (timer)
        connect(timer, &QTimer::timeout, this, [this] {
            FTimer->stop();
            apply();
        });
}

TFrameFilter &TFrameFilter::on(const QString &field, TFilterOp op, QWidget *editor, TWhen when)
{
    // Held through QPointer, so an editor destroyed later reads as empty instead of being
    // dereferenced. The maker reads the editor only when conditions runs, not at binding time.
    QPointer<QWidget> ed = editor;
    FBound.append({[field, op, ed, when]() -> std::optional<TFilterCriteria> {
        // A text typed into a list of keyed items that is none of them: the rows of
        // every item whose text contains it; of none, no condition (the list never
        // empties while the user is still typing).
        if (auto *c = qobject_cast<QComboBox *>(ed.data()); c && op == TFilterOp::Equal && c->isEditable()) {
            // chosen means the visible text is exactly the current item's text, in which case the
            // ordinary path below takes that item's data. Otherwise each item that has data
            // contributes that data as a OneOf key when its folded text contains the folded,
            // trimmed typed text.
            const QString text = c->currentText();
            const int i = c->currentIndex();
            const bool chosen = i >= 0 && c->itemText(i) == text;
            if (!text.isEmpty() && !chosen) {
                const QString wanted = searchFold(text.trimmed());
                QVariantList keys;
                for (int k = 0; k < c->count(); ++k)
                    if (c->itemData(k).isValid() && searchFold(c->itemText(k)).contains(wanted))
                        keys << c->itemData(k);
                if (keys.isEmpty())
                    return std::nullopt;
                return TFilterCriteria::condition(field, TFilterOp::OneOf, keys);
            }
        }
        // A null value gives no condition under IfSet; under Always an empty text takes its place,
        // so the condition is still added.
        QVariant v = ed ? editorValue(ed) : QVariant();
        if (v.isNull()) {
            if (when == TWhen::IfSet)
                return std::nullopt;
            v = QString();
        }
        return TFilterCriteria::condition(field, op, v);
    }});
    watch(editor);
    return *this;
}

TFrameFilter &TFrameFilter::custom(std::function<std::optional<TFilterCriteria>()> make,
                                   const QList<QWidget *> &editors)
{
    // The maker is stored as given. The listed editors are only watched for changes; the maker
    // alone decides what they mean.
    FBound.append({std::move(make)});
    for (QWidget *e : editors)
        watch(e);
    return *this;
}

void TFrameFilter::watch(QWidget *editor)
{
    // Each supported editor type reports through its own value signal. QDateTimeEdit is itself a
    // QAbstractSpinBox, so it must be tested before the spin-box branch. A widget of any other
    // type is not watched, although its maker still reads it on every apply.
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        connect(e, &QLineEdit::textChanged, this, &TFrameFilter::changed);
    else if (auto *c = qobject_cast<QComboBox *>(editor)) {
        if (c->isEditable() && c->completer()) {
            // The drop-down offers every item holding the typed text, not only those starting with it.
            c->completer()->setCompletionMode(QCompleter::PopupCompletion);
            c->completer()->setFilterMode(Qt::MatchContains);
            c->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        }
        // Both signals are hooked, so picking an item can call changed twice; the timer merges the
        // two calls, but with no timer apply runs twice.
        connect(c, &QComboBox::currentIndexChanged, this, &TFrameFilter::changed);
        connect(c, &QComboBox::editTextChanged, this, &TFrameFilter::changed);
    } else if (auto *d = qobject_cast<QDateTimeEdit *>(editor))
        connect(d, &QDateTimeEdit::dateTimeChanged, this, &TFrameFilter::changed);
    else if (auto *b = qobject_cast<QCheckBox *>(editor))
        connect(b, &QCheckBox::stateChanged, this, &TFrameFilter::changed);
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(editor))
        connect(s, &QAbstractSpinBox::editingFinished, this, &TFrameFilter::changed);
}

// A change that arrives while the timer runs is still picked up, because the makers read their
// editors only when apply runs.
void TFrameFilter::changed()
{
    // The first change of a burst starts the timer; later ones do not restart it.
    if (!FTimer)
        apply();
    else if (!FTimer->isActive())
        FTimer->start();
}

QVariant TFrameFilter::editorValue(const QWidget *editor)
{
    if (auto *e = qobject_cast<const QLineEdit *>(editor))
        return e->text().isEmpty() ? QVariant() : QVariant(e->text());
    if (auto *c = qobject_cast<const QComboBox *>(editor)) {
        // A cleared text clears the value, whatever item was chosen before.
        const QString text = c->currentText();
        if (text.isEmpty())
            return {};
        // When the text is exactly the current item's text, the value is the item's data, or the
        // text when the item has none. A text that matches no current item is kept only for an
        // editable combo; otherwise it counts as empty.
        const int i = c->currentIndex();
        if (i >= 0 && c->itemText(i) == text) {
            const QVariant data = c->itemData(i);
            return data.isValid() ? data : QVariant(text);
        }
        return c->isEditable() ? QVariant(text) : QVariant();
    }
    if (auto *d = qobject_cast<const QDateTimeEdit *>(editor)) {
        // The minimum, shown as the special text, stands for "no date".
        if (!d->specialValueText().isEmpty() && d->dateTime() == d->minimumDateTime())
            return {};
        // With no time sections shown the value is a QDate, which order and DateFrom treat as
        // 00:00 of that day.
        if (!(d->displayedSections() & QDateTimeEdit::TimeSections_Mask))
            return d->date();
        return d->dateTime();
    }
    if (auto *b = qobject_cast<const QCheckBox *>(editor)) {
        // The partial state of a tri-state box means not set. A two-state box sets a condition
        // only when checked, so unchecking it never filters on false.
        if (b->isTristate())
            return b->checkState() == Qt::PartiallyChecked ? QVariant() : QVariant(b->isChecked());
        return b->isChecked() ? QVariant(true) : QVariant();
    }
    // The text test catches a cleared box and one showing its special value text. The value is
    // read through the "value" property, so a spin box type without that property yields an
    // invalid QVariant, which sets no condition.
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(editor)) {
        const QString t = s->text();
        if (t.isEmpty() || (!s->specialValueText().isEmpty() && t == s->specialValueText()))
            return {};
        return editor->property("value");
    }
    return {};
}

TFilterCriteria TFrameFilter::conditions() const
{
    TFilterCriteria all = TFilterCriteria::allOf();
    // Makers run in binding order, and only those returning a condition join the AND group.
    // Pruning then drops each condition whose field the frame lacks; with the frame gone, every
    // leaf condition is dropped.
    for (const TBound &b : FBound)
        if (const auto c = b.make())
            all.add(*c);
    // As the lists always did: a condition on a column the grid does not have is left out.
    TGridFrame *f = FFrame;
    return all.pruned([f](const QString &field) { return f && f->columnOf(field) >= 0; });
}

TFilterCriteria TFrameFilter::criteria() const
{
    // Example: with Name Contains "ab" set and NewID 42, the result reads (ID = '42' or (Name
    // contains 'ab')). With nothing set, the empty AND matches all rows.
    const TFilterCriteria set = conditions();
    if (set.isEmpty() || !FFrame)
        return TFilterCriteria::allOf();
    return TFilterCriteria::anyOf(
        {TFilterCriteria::condition(QStringLiteral("ID"), TFilterOp::Equal, FFrame->NewID), set});
}

void TFrameFilter::apply()
{
    if (!FFrame)
        return;
    // An empty result clears the frame's filter rather than installing one that is always true.
    // applied is emitted in both cases, but not when the frame is gone.
    const TFilterCriteria c = criteria();
    if (c.isEmpty())
        FFrame->clearFilter();
    else
        FFrame->setFilter(c);
    emit applied();
}

namespace {
// Parented to its combo, so it is deleted along with it.
class TRefillOnFocus : public QObject {
public:
    TRefillOnFocus(QComboBox *combo, std::function<void()> refill) : QObject(combo), FCombo(combo), FRefill(std::move(refill)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Focus that returns from a popup is ignored, so closing the combo's own drop-down list
        // does not trigger a refill.
        if (watched == FCombo && event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason && FRefill) {
            const QString text = FCombo->currentText();
            const int i = FCombo->currentIndex();
            // A key is remembered only when the text is exactly the current item's text; a typed
            // partial text keeps no key and is restored as text alone. Signals stay blocked
            // through the refill and the restore, so watchers such as TFrameFilter's are not
            // triggered.
            const QVariant key = i >= 0 && FCombo->itemText(i) == text ? FCombo->itemData(i) : QVariant();
            const QSignalBlocker quiet(FCombo);
            FRefill();
            // A key missing after the refill leaves the index at -1.
            int keep = key.isValid() ? FCombo->findData(key) : -1;
            FCombo->setCurrentIndex(keep);
            if (FCombo->isEditable() && FCombo->currentText() != text)
                FCombo->setEditText(text);
        }
        // The event is passed on, so focus proceeds as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox *FCombo;
    std::function<void()> FRefill;
};
} // namespace

void refillOnFocus(QComboBox *combo, std::function<void()> refill)
{
    combo->installEventFilter(new TRefillOnFocus(combo, std::move(refill)));
}
