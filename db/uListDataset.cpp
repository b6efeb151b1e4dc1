/*
 * Holds a parameterised select's whole result in a TRowStore, with a cursor and in-place editing
 * of the current row. The constructor turns the select's :NAME placeholders into ? once; open()
 * then binds the setParam values in placeholder order, fetches into a fresh store and swaps it in
 * between aboutToReset and reset. The first edit of a row snapshots it as fetched; post() runs the
 * update statement with values taken from the row, that snapshot and the list's parameters, and
 * cancel() writes the snapshot back. The methods that change rows, cursor or edit state call
 * remember(), so a unit of work can put them back on rollback.
 */
#include "db/uListDataset.h"

#include <QPointer>

namespace {

// Replaces :NAME placeholders outside quoted literals by ?, collecting the names.
QString toPositional(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    // Inside a literal every character is copied until the same quote closes it, so ':X' in a
    // string stays text; a doubled quote closes and reopens, keeping the scan in step.
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        // A colon starts a name only before a letter or underscore, so ":1" or "::" pass through.
        // Example: "where ID = :old_id and N = ':x'" gives "where ID = ? and N = ':x'" and names
        // ["OLD_ID"].
        if (c == QLatin1Char(':') && i + 1 < sql.size() &&
            (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                                      sql.at(j) == QLatin1Char('$')))
                ++j;
            // Names are upper-cased to match setParam's keys, and a name used twice is collected
            // twice, once per ?.
            names << sql.mid(i + 1, j - i - 1).toUpper();
            out += QLatin1Char('?');
            // The loop's ++i then lands on the first character after the name.
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

TListDataset::TListDataset(TFbDatabase *db, const QString &name, const QString &selectSql,
                           const QString &updateSql, QObject *parent)
    : QObject(parent), FDb(db), FSelectSql(selectSql), FUpdateSql(updateSql)
{
    setObjectName(name);
    FPositionalSql = toPositional(selectSql, FParamNames);
}

TListDataset::~TListDataset() = default;

// Keys are upper-cased, so "id_ord" and "ID_ORD" are one parameter; a name the select lacks is
// stored but never bound.
void TListDataset::setParam(const QString &name, const QVariant &value) { FParams.insert(name.toUpper(), value); }

QVariant TListDataset::param(const QString &name) const { return FParams.value(name.toUpper()); }

// One value per placeholder in order; a parameter never set gives a default-constructed QVariant.
QVariantList TListDataset::paramValues() const
{
    QVariantList values;
    for (const QString &n : FParamNames)
        values << FParams.value(n);
    return values;
}

namespace {
// An exact match wins over a case-insensitive one: with columns "Id" and "ID", "ID" finds the
// second.
int indexIn(const QVector<TFieldInfo> &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name == name)
            return i;
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

// The statement is reused while the database's metadata generation is unchanged; a new generation
// prepares it again.
void TListDataset::prepare()
{
    if (FStatement && FGeneration == FDb->metadataGeneration())
        return;
    // Dropped first, so when preparing or the check below throws no statement is kept and the next
    // call tries again.
    FStatement.reset();
    FGeneration = FDb->metadataGeneration();
    auto st = FDb->prepare(FPositionalSql);
    // A miswired update statement would write NULL (or nothing) on every post: refused here.
    const QStringList missing = unboundUpdateParams(st->outputFields());
    if (!missing.isEmpty())
        throw EDatabaseError(QStringLiteral("Список %1: оператор изменения строки ссылается на параметр %2, "
                                            "которого нет ни в строке, ни в параметрах списка")
                                 .arg(name(), missing.join(QStringLiteral(", "))));
    FStatement = std::move(st);
}

// An open list keeps its columns so they stay matched to the rows in its store.
void TListDataset::describe()
{
    prepare();
    if (!FOpen)
        FFields = FStatement->outputFields();
    if (!FUpdateSql.isEmpty()) {
        QStringList names;
        // Prepared only so the database checks the update statement; the result is thrown away.
        FDb->prepare(toPositional(FUpdateSql, names));
    }
}

QStringList TListDataset::unboundUpdateParams() const { return unboundUpdateParams(FFields); }

// OLD_X is bound when X is a column; any other name must be a column or a select parameter. With
// columns ID and NAME, "set NAME = :NAME, P = :PRICE where ID = :OLD_ID" yields ["PRICE"].
QStringList TListDataset::unboundUpdateParams(const QVector<TFieldInfo> &fields) const
{
    QStringList names, missing;
    if (FUpdateSql.isEmpty())
        return missing;
    toPositional(FUpdateSql, names);
    for (const QString &n : std::as_const(names)) {
        const bool old = n.startsWith(QLatin1String("OLD_")) && indexIn(fields, n.mid(4)) >= 0;
        if (!old && indexIn(fields, n) < 0 && !FParamNames.contains(n) && !missing.contains(n))
            missing << n;
    }
    return missing;
}

void TListDataset::open()
{
    if (FOpen)
        return;
    // Rows are fetched into a local store first, so a failure leaves the current rows and cursor
    // as they were.
    TRowStore store;
    try {
        prepare();
        FStatement->fetchInto(paramValues(), store);
    } catch (const EDatabaseError &e) {
        // The server came back after a restart: read again on a new connection.
        if (!e.connectionLost() || FDb->workDepth() > 0)
            throw;
        FStatement.reset();
        prepare();
        FStatement->fetchInto(paramValues(), store);
    }
    remember();
    emit aboutToReset();
    FFields = FStatement->outputFields();
    FStore = std::move(store);
    FOpen = true;
    FModified = false;
    FOriginalRow.clear();
    // The cursor goes to the first row, or -1 for an empty result.
    FCurrent = FStore.rowCount() == 0 ? -1 : 0;
    emit reset();
    emit currentRowChanged(FCurrent);
}

void TListDataset::close()
{
    if (!FOpen)
        return;
    remember();
    emit aboutToReset();
    FStore.clear();
    FOpen = false;
    FModified = false;
    FOriginalRow.clear();
    FCurrent = -1;
    emit reset();
}

// The row number is kept and clamped: row 7 with 5 rows re-read ends on row 4.
void TListDataset::refresh()
{
    const int keep = FCurrent;
    close();
    open();
    if (keep >= 0 && rowCount() > 0)
        setCurrentRow(std::min(keep, rowCount() - 1));
}

QVector<TColumnDesc> TListDataset::columnDescs() const
{
    QVector<TColumnDesc> out;
    out.reserve(FFields.size());
    for (const TFieldInfo &f : FFields)
        out << describeColumn(f.name, f.isFloating());
    return out;
}

int TListDataset::fieldIndex(const QString &name) const { return indexIn(FFields, name); }

// Out-of-range cells read as a null QVariant; an unknown field name gives column -1 and so the
// same.
QVariant TListDataset::value(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= FStore.columnCount())
        return QVariant();
    return FStore.value(row, col);
}

QVariant TListDataset::value(int row, const QString &field) const { return value(row, fieldIndex(field)); }

QVariantList TListDataset::row(int row) const
{
    QVariantList out;
    if (row < 0 || row >= rowCount())
        return out;
    out.reserve(FStore.columnCount());
    for (int c = 0; c < FStore.columnCount(); ++c)
        out << FStore.value(row, c);
    return out;
}

bool TListDataset::isNull(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= FStore.columnCount())
        return true;
    return FStore.isNull(row, col);
}

// When the store has no view, the text is built in scratch, and the returned view lasts only as
// long as scratch is unchanged.
QStringView TListDataset::textView(int row, int col, QString &scratch) const
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= FStore.columnCount())
        return {};
    if (FStore.hasTextView(row, col))
        return FStore.textView(row, col);
    scratch = FStore.value(row, col).toString();
    return scratch;
}

// -1 means no current row. Moving to the same row keeps unposted edits; moving elsewhere cancels
// them.
void TListDataset::setCurrentRow(int row)
{
    if (row < -1 || row >= rowCount())
        return;
    if (row == FCurrent)
        return;
    remember();
    // leaving a row drops what was typed into it and not posted
    if (FModified)
        cancel();
    FCurrent = row;
    emit currentRowChanged(row);
}

bool TListDataset::locate(const QString &field, const QVariant &value)
{
    const int col = fieldIndex(field);
    if (col < 0)
        return false;
    const bool nullWanted = value.isNull();
    const QString wantedText = nullWanted ? QString() : value.toString();
    for (int r = 0; r < rowCount(); ++r) {
        if (FStore.isNull(r, col))
            continue;
        const QVariant v = FStore.value(r, col);
        // Values also match by text, so an integer 5 finds a cell holding "5". Null cells are
        // skipped.
        if (v == value || (!nullWanted && v.toString() == wantedText)) {
            setCurrentRow(r);
            return true;
        }
    }
    return false;
}

QVariant TListDataset::fieldValue(const QString &field) const { return value(FCurrent, field); }

void TListDataset::setFieldValue(const QString &field, const QVariant &value)
{
    const int col = fieldIndex(field);
    if (FCurrent < 0 || col < 0)
        throw EDatabaseError(QStringLiteral("Поле %1 не найдено").arg(field));
    remember();
    // Only the first edit takes the snapshot, so later edits cannot move the point cancel()
    // returns to.
    if (!FModified) {
        FOriginalRow = row(FCurrent);
        FModified = true;
    }
    FStore.setValue(FCurrent, col, value);
    emit rowChanged(FCurrent);
}

// Order of lookup: a column of the row, OLD_ + a column from the snapshot taken at the first edit,
// then a select parameter.
QVariant TListDataset::updateValue(const QString &name) const
{
    // A column of the row first: the update statement names its columns.
    const int col = fieldIndex(name);
    if (col >= 0)
        return value(FCurrent, col);
    if (name.startsWith(QLatin1String("OLD_"))) {
        const int oldCol = fieldIndex(name.mid(4));
        if (oldCol >= 0)
            return FOriginalRow.value(oldCol);
    }
    // The master key of a detail list: the row belongs to the master it was read for.
    if (FParamNames.contains(name))
        return FParams.value(name);
    throw EDatabaseError(QStringLiteral("Список %1: для параметра %2 нет значения, строка не записана").arg(this->name(), name));
}

void TListDataset::post()
{
    if (!FModified)
        return;
    if (!FUpdateSql.isEmpty()) {
        QStringList names;
        const QString sql = toPositional(FUpdateSql, names);
        QVariantList values;
        // Every value is resolved before executing, so a missing one throws before anything is
        // written and the edits stay pending.
        for (const QString &n : std::as_const(names))
            values << updateValue(n);
        FDb->execute(sql, values);
        FDb->commit();
    }
    remember();
    FModified = false;
    FOriginalRow.clear();
}

void TListDataset::cancel()
{
    if (!FModified)
        return;
    remember();
    FStore.clearEdits(FCurrent);
    for (int c = 0; c < FOriginalRow.size() && c < FStore.columnCount(); ++c) {
        const QVariant &orig = FOriginalRow.at(c);
        const QVariant now = FStore.value(FCurrent, c);
        // Nullness is compared as well as value, so a null replaced by an empty value still counts
        // as changed.
        if (orig.isNull() != now.isNull() || orig != now)
            FStore.setValue(FCurrent, c, orig);
    }
    FModified = false;
    FOriginalRow.clear();
    emit rowChanged(FCurrent);
}

QVariantList TListDataset::fetchedRow() const
{
    return FModified ? FOriginalRow : row(FCurrent);
}

// The key column's name is taken as the statement reports it: keyField "id" with column "ID" gives
// "where VELMORA_ROW.ID = ?". The select's placeholders come first, so the key is bound last; only
// the first row found is returned.
QVariantList TListDataset::readRow(const QString &keyField, const QVariant &key)
{
    prepare();
    const QVector<TFieldInfo> &cols = FStatement->outputFields();
    const int col = indexIn(cols, keyField);
    if (col < 0)
        throw EDatabaseError(QStringLiteral("Список %1: нет поля %2").arg(name(), keyField));
    // The list's select as a derived table: the procedure decides what a row holds,
    // the outer condition keeps one row of it.
    auto st = FDb->prepare(QStringLiteral("select * from (%1) VELMORA_ROW where VELMORA_ROW.%2 = ?")
                               .arg(FPositionalSql, cols.at(col).name));
    QVariantList params = paramValues();
    params << key;
    TRowStore store;
    st->fetchInto(params, store);
    QVariantList out;
    if (store.rowCount() == 0)
        return out;
    for (int c = 0; c < store.columnCount(); ++c)
        out << store.value(0, c);
    return out;
}

void TListDataset::setFetchedRow(const QVariantList &values)
{
    // With no current row nothing happens; values beyond the column count are ignored.
    if (FCurrent < 0)
        return;
    remember();
    FStore.clearEdits(FCurrent);
    for (int c = 0; c < values.size() && c < FStore.columnCount(); ++c) {
        const QVariant now = FStore.value(FCurrent, c);
        if (values.at(c).isNull() != now.isNull() || values.at(c) != now)
            FStore.setValue(FCurrent, c, values.at(c));
    }
    FModified = false;
    FOriginalRow.clear();
    emit rowChanged(FCurrent);
}

// Snapshots columns, rows, edit snapshot, cursor and flags when the database asks for it; the
// QPointer skips the restore for a list deleted in the meantime.
void TListDataset::remember()
{
    if (!FDb->needsState(this))
        return;
    State s{FFields, FStore, FOriginalRow, FCurrent, FOpen, FModified};
    QPointer<TListDataset> self(this);
    FDb->rememberState(this, [self, s] {
        if (self)
            self->restore(s);
    });
}

void TListDataset::restore(const State &s)
{
    emit aboutToReset();
    FFields = s.fields;
    FStore = s.store;
    FOriginalRow = s.originalRow;
    FCurrent = s.current;
    FOpen = s.open;
    FModified = s.modified;
    emit reset();
    emit currentRowChanged(FCurrent);
}
