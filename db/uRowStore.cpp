/*
 * Stores a list's cells column by column: reset picks a storage kind per column from the field
 * types, the append calls fill one cell per column in order through FAppendCol, and endRow closes
 * the row. Every append sets the row's null bit through markNull, then pushes into the array its
 * kind uses; values a column cannot take natively go through appendVariant, which converts them.
 * Reads look in FEdits first, so a pending edit hides the stored cell without touching the shared
 * Data.
 */
#include "db/uRowStore.h"

#include <QDateTime>
#include <QStringDecoder>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// Milliseconds in a day; a timestamp is packed as Julian day times this plus the time of day.
constexpr qint64 kMsecsPerDay = 86400000;
}

void TRowStore::reset(const QVector<TFieldInfo> &fields)
{
    FEdits.clear();
    FAppendCol = 0;
    // A fresh Data rather than clearing the old one, so copies still sharing the previous rows
    // keep them.
    FData = std::make_shared<Data>();
    FData->columns.resize(fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        Column &c = FData->columns[i];
        switch (fields.at(i).type) {
        case TFieldType::Text: c.storage = Storage::Text; break;
        case TFieldType::Integer: c.storage = Storage::Int32; break;
        case TFieldType::BigInt: c.storage = Storage::Int64; break;
        case TFieldType::Float:
        case TFieldType::Double: c.storage = Storage::Double; break;
        case TFieldType::Timestamp: c.storage = Storage::DateTime; break;
        case TFieldType::Date: c.storage = Storage::Date; break;
        case TFieldType::Time: c.storage = Storage::Time; break;
        case TFieldType::Boolean: c.storage = Storage::Boolean; break;
        default: c.storage = Storage::Variant;
        }
    }
}

bool TRowStore::isNull(int row, int col) const
{
    if (!FEdits.isEmpty()) {
        // Edit keys are row * columnCount + col; e.g. with 10 columns, row 3 column 2 is 32.
        const auto it = FEdits.constFind(qint64(row) * columnCount() + col);
        if (it != FEdits.constEnd())
            return it->isNull();
    }
    const Column &c = FData->columns[col];
    // 64 null bits per word: row 70 is bit 6 of word 1.
    return (c.nulls[size_t(row) >> 6] >> (row & 63)) & 1u;
}

QVariant TRowStore::value(int row, int col) const
{
    if (!FEdits.isEmpty()) {
        const auto it = FEdits.constFind(qint64(row) * columnCount() + col);
        if (it != FEdits.constEnd())
            return *it;
    }
    const Column &c = FData->columns[col];
    if ((c.nulls[size_t(row) >> 6] >> (row & 63)) & 1u)
        return QVariant();
    switch (c.storage) {
    case Storage::Text: return textOf(c, row).toString();
    case Storage::Int32: return int(c.i32[row]);
    case Storage::Int64: return qlonglong(c.i64[row]);
    case Storage::Double: return c.dbl[row];
    case Storage::DateTime: {
        const qint64 v = c.i64[row];
        // A stored 2460000 * 86400000 + 3600000 comes back as Julian day 2460000 at 01:00.
        return QDateTime(QDate::fromJulianDay(v / kMsecsPerDay), QTime::fromMSecsSinceStartOfDay(int(v % kMsecsPerDay)));
    }
    case Storage::Date: return QDate::fromJulianDay(c.i32[row]);
    case Storage::Time: return QTime::fromMSecsSinceStartOfDay(c.i32[row]);
    case Storage::Boolean: return bool(c.i32[row]);
    case Storage::Variant: return c.other[row];
    }
    return QVariant();
}

bool TRowStore::hasTextView(int row, int col) const
{
    // Edited cells give no view, since an edit is a QVariant and not text in the buffer.
    return FData->columns[col].storage == Storage::Text &&
           (FEdits.isEmpty() || !FEdits.contains(qint64(row) * columnCount() + col));
}

QStringView TRowStore::textView(int row, int col) const
{
    if (!hasTextView(row, col))
        return {};
    return textOf(FData->columns[col], row);
}

QStringView TRowStore::textOf(const Column &c, int row)
{
    if (c.offsets.empty())
        return {};
    // Offsets hold one entry more than rows, so row r runs from offsets[r] to offsets[r + 1].
    return QStringView(c.chars.data() + c.offsets[row], qsizetype(c.offsets[row + 1] - c.offsets[row]));
}

void TRowStore::appendText(Column &c, const char16_t *text, qsizetype length)
{
    markNull(c, false);
    // Empty texts store nothing while there are no offsets; the first non-empty one fills rows + 1
    // zeros for the earlier, empty rows, e.g. at row 3 offsets become 0,0,0,0 and then the new end
    // is pushed.
    if (c.offsets.empty()) {
        if (length == 0)
            return;
        c.offsets.assign(size_t(FData->rows) + 1, 0);
    }
    c.chars.insert(c.chars.end(), text, text + length);
    c.offsets.push_back(quint32(c.chars.size()));
}

void TRowStore::setValue(int row, int col, const QVariant &value)
{
    FEdits.insert(qint64(row) * columnCount() + col, value);
}

void TRowStore::clearEdits(int row)
{
    for (int col = 0; col < columnCount(); ++col)
        FEdits.remove(qint64(row) * columnCount() + col);
}

// Advances the append column; callers that hand a cell on to another append step it back first.
TRowStore::Column &TRowStore::next() { return FData->columns[FAppendCol++]; }

void TRowStore::markNull(Column &c, bool null)
{
    const size_t r = size_t(FData->rows);
    // A new word starts on the first cell of every 64 rows, so markNull must run exactly once per
    // appended cell, while FData->rows is still the row being filled.
    if ((r & 63) == 0)
        c.nulls.push_back(0);
    if (null)
        c.nulls.back() |= quint64(1) << (r & 63);
}

void TRowStore::appendNull()
{
    Column &c = next();
    markNull(c, true);
    switch (c.storage) {
    case Storage::Text:
        // With no offsets nothing is pushed, keeping the all-empty rule; otherwise the null row's
        // start and end coincide.
        if (!c.offsets.empty())
            c.offsets.push_back(c.offsets.back());
        break;
    case Storage::Int64:
    case Storage::DateTime: c.i64.push_back(0); break;
    case Storage::Double: c.dbl.push_back(0); break;
    case Storage::Variant: c.other.emplace_back(); break;
    // Int32, Date, Time and Boolean all live in i32.
    default: c.i32.push_back(0);
    }
}

void TRowStore::appendUtf8(const char *data, int length)
{
    Column &c = next();
    if (c.storage != Storage::Text) {
        // Stepping back undoes next(), since appendVariant takes the same column again.
        --FAppendCol;
        appendVariant(QString::fromUtf8(data, length));
        return;
    }
    // Decoding in place needs existing offsets, so the first text goes through appendText, which
    // may create them.
    if (length == 0 || c.offsets.empty()) {
        // the rare first text of a column, or an empty one: no decoding in place
        const QString s = QString::fromUtf8(data, length);
        appendText(c, reinterpret_cast<const char16_t *>(s.utf16()), s.size());
        return;
    }
    markNull(c, false);
    // UTF-16 never needs more units than UTF-8 has bytes.
    const size_t at = c.chars.size();
    // Room for length units is made, then cut back to what the decoder actually wrote.
    c.chars.resize(at + size_t(length));
    QStringDecoder dec(QStringDecoder::Utf8);
    QChar *end = dec.appendToBuffer(reinterpret_cast<QChar *>(c.chars.data() + at), QByteArrayView(data, length));
    c.chars.resize(size_t(reinterpret_cast<char16_t *>(end) - c.chars.data()));
    c.offsets.push_back(quint32(c.chars.size()));
}

void TRowStore::appendInteger(qint64 value)
{
    Column &c = next();
    switch (c.storage) {
    // An Int32 column keeps only the low 32 bits of the value.
    case Storage::Int32: markNull(c, false); c.i32.push_back(qint32(value)); return;
    case Storage::Int64: markNull(c, false); c.i64.push_back(value); return;
    default: --FAppendCol; appendVariant(QVariant(qlonglong(value)));
    }
}

void TRowStore::appendDouble(double value)
{
    Column &c = next();
    if (c.storage != Storage::Double) {
        --FAppendCol;
        appendVariant(value);
        return;
    }
    markNull(c, false);
    c.dbl.push_back(value);
}

void TRowStore::appendDateTime(int julianDay, int msecsOfDay)
{
    Column &c = next();
    if (c.storage != Storage::DateTime && c.storage != Storage::Date && c.storage != Storage::Time) {
        --FAppendCol;
        appendVariant(QDateTime(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecsOfDay)));
        return;
    }
    markNull(c, false);
    if (c.storage == Storage::DateTime)
        c.i64.push_back(qint64(julianDay) * kMsecsPerDay + msecsOfDay);
    else
        c.i32.push_back(c.storage == Storage::Date ? julianDay : msecsOfDay);
}

void TRowStore::appendVariant(const QVariant &value)
{
    Column &c = next();
    // A null variant goes through appendNull so every storage kind gets its placeholder.
    if (value.isNull()) {
        --FAppendCol;
        appendNull();
        return;
    }
    if (c.storage == Storage::Text) {
        const QString s = value.toString();
        appendText(c, reinterpret_cast<const char16_t *>(s.utf16()), s.size());
        return;
    }
    markNull(c, false);
    switch (c.storage) {
    case Storage::Text: break;
    case Storage::Int32: c.i32.push_back(value.toInt()); break;
    case Storage::Int64: c.i64.push_back(value.toLongLong()); break;
    case Storage::Double: c.dbl.push_back(value.toDouble()); break;
    case Storage::DateTime: {
        const QDateTime dt = value.toDateTime();
        c.i64.push_back(dt.date().toJulianDay() * kMsecsPerDay + dt.time().msecsSinceStartOfDay());
        break;
    }
    case Storage::Date: c.i32.push_back(int(value.toDate().toJulianDay())); break;
    case Storage::Time: c.i32.push_back(value.toTime().msecsSinceStartOfDay()); break;
    case Storage::Boolean: c.i32.push_back(value.toBool() ? 1 : 0); break;
    case Storage::Variant: c.other.push_back(value); break;
    }
}

void TRowStore::endRow()
{
    FAppendCol = 0;
    // Rows count up only here, so all cells of a row are marked at the same row index.
    ++FData->rows;
}

void TRowStore::squeeze()
{
    if (!FData)
        return;
    // Measured before shrinking, from the capacities of chars, offsets, i64 and dbl only; above 4
    // MiB the heap is trimmed.
    size_t bytes = 0;
    for (Column &c : FData->columns) {
        bytes += c.chars.capacity() * 2 + c.offsets.capacity() * 4 + c.i64.capacity() * 8 + c.dbl.capacity() * 8;
        c.nulls.shrink_to_fit();
        c.chars.shrink_to_fit();
        c.offsets.shrink_to_fit();
        c.i32.shrink_to_fit();
        c.i64.shrink_to_fit();
        c.dbl.shrink_to_fit();
        c.other.shrink_to_fit();
    }
#ifdef __GLIBC__
    // The arrays grew by doubling; what they left behind goes back to the system
    // rather than staying in the heap for the life of the program (only worth a
    // walk over the heap after a long list).
    if (bytes > 4 * 1024 * 1024)
        malloc_trim(0);
#endif
}
