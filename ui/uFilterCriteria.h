#pragma once
// Filter criteria as data: conditions on result columns combined in and/or
// groups, evaluated by the grid's filter proxy; and the binding of a window's
// filter editors to such conditions, so that a list window only says which
// editor filters which column how.
//
// The lists filter as "the row just added (NewID) OR (all of the set conditions)":
// a row the user has just created stays in sight whatever the filter says.
// Texts are compared as plain text: quotes, '%', '_' and backslashes are literal.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;
class TGridFrame;

enum class TFilterOp {
    Equal,            // same key, number, date or text
    Contains,         // text anywhere in the value, any letter case
    BeginsWith,       // the value starts with the text, any letter case
    GreaterOrEqual,   // numbers, dates (a date alone means its 00:00), texts
    LessOrEqual,
    DateFrom,         // on or after the day's 00:00
    DateTo,           // on or before the day, the whole day included
    Flag,             // a check box column: 1 / true against 0 / false / null
    OneOf,            // equal to one of a list of values (keys)
};

class TFilterCriteria {
public:
    enum class Kind { Condition, And, Or };

    // An empty AND group: matches every row.
    TFilterCriteria() = default;
    static TFilterCriteria condition(const QString &field, TFilterOp op, const QVariant &value);
    static TFilterCriteria allOf(const QList<TFilterCriteria> &items = {});
    static TFilterCriteria anyOf(const QList<TFilterCriteria> &items = {});

    Kind kind() const { return FKind; }
    bool isGroup() const { return FKind != Kind::Condition; }
    // A group without members (an empty AND matches everything, an empty OR nothing).
    bool isEmpty() const { return isGroup() && FItems.isEmpty(); }
    QString field() const { return FField; }
    TFilterOp op() const { return FOp; }
    QVariant value() const { return FValue; }
    const QList<TFilterCriteria> &items() const { return FItems; }
    TFilterCriteria &add(const TFilterCriteria &item);   // groups only

    // The tree without the conditions on fields hasField rejects.
    TFilterCriteria pruned(const std::function<bool(const QString &)> &hasField) const;

    // A predicate over rows: fieldIndex resolves a field to a column of the rows
    // (-1: none, and the condition is false); valueAt reads one cell.
    using Predicate = std::function<bool(int row)>;
    Predicate compile(const std::function<int(const QString &)> &fieldIndex,
                      std::function<QVariant(int row, int column)> valueAt) const;

    // Readable form, for messages and test output.
    QString toString() const;

    // The comparison of one cell with a condition's value.
    static bool compare(TFilterOp op, const QVariant &cell, const QVariant &value);

private:
    Kind FKind = Kind::And;
    QString FField;
    TFilterOp FOp = TFilterOp::Equal;
    QVariant FValue;
    QList<TFilterCriteria> FItems;
};

// A list window's filter: conditions bound to its editors. An empty editor sets no
// condition. Editor changes start the window's filter timer (or, with none,
// filter at once); when the timer fires the frame's list is filtered anew.
class TFrameFilter : public QObject {
    Q_OBJECT
public:
    enum class TWhen { IfSet, Always };   // Always: an empty editor still adds its condition (empty text)

    TFrameFilter(TGridFrame *frame, QTimer *timer = nullptr, QObject *parent = nullptr);

    TFrameFilter &on(const QString &field, TFilterOp op, QWidget *editor, TWhen when = TWhen::IfSet);
    TFrameFilter &equals(const QString &field, QWidget *editor) { return on(field, TFilterOp::Equal, editor); }
    TFrameFilter &contains(const QString &field, QWidget *editor) { return on(field, TFilterOp::Contains, editor); }
    TFrameFilter &beginsWith(const QString &field, QWidget *editor, TWhen when = TWhen::IfSet)
    {
        return on(field, TFilterOp::BeginsWith, editor, when);
    }
    TFrameFilter &dateFrom(const QString &field, QWidget *editor) { return on(field, TFilterOp::DateFrom, editor); }
    TFrameFilter &dateTo(const QString &field, QWidget *editor) { return on(field, TFilterOp::DateTo, editor); }
    TFrameFilter &flag(const QString &field, QWidget *editor) { return on(field, TFilterOp::Flag, editor); }
    // A condition the window works out itself (one choice standing for several keys,
    // say); no value: not set. The editors are watched for changes.
    TFrameFilter &custom(std::function<std::optional<TFilterCriteria>()> make, const QList<QWidget *> &editors);

    // The set conditions (an AND group), left out those on columns the grid lacks.
    TFilterCriteria conditions() const;
    // "ID = NewID" OR the set conditions; an empty group when none is set.
    TFilterCriteria criteria() const;
    // Filters the frame's list now (all rows when no condition is set).
    void apply();

    // What an editor holds as a filter value; null when it is empty.
    static QVariant editorValue(const QWidget *editor);

signals:
    void applied();

private:
    void watch(QWidget *editor);
    void changed();

    struct TBound {
        std::function<std::optional<TFilterCriteria>()> make;
    };
    QPointer<TGridFrame> FFrame;
    QPointer<QTimer> FTimer;
    QList<TBound> FBound;
};

// A filter list that follows its book: each time the user comes to the list it is
// filled anew (refill), keeping the chosen item or the typed text, so a car, model or
// customer added in another window is offered without reopening this one.
class QComboBox;
void refillOnFocus(QComboBox *combo, std::function<void()> refill);
