#pragma once
// The rows of a list dataset, column by column: numbers in typed arrays, texts in
// one UTF-16 buffer per column with an offset per row, a null bit per cell. About
// a fifth of what a variant per cell takes. Copies share the rows (a unit of work
// keeps one as the state to go back to); edits of single cells lie over them.

#include "db/uFbDatabase.h"

#include <QHash>
#include <QStringView>
#include <QVariant>
#include <memory>
#include <vector>

class TRowStore {
public:
    TRowStore() = default;

    // Starts an empty store for these columns (the rows are then appended cell by cell).
    void reset(const QVector<TFieldInfo> &fields);
    void clear() { *this = TRowStore(); }

    int rowCount() const { return FData ? FData->rows : 0; }
    int columnCount() const { return FData ? int(FData->columns.size()) : 0; }

    QVariant value(int row, int col) const;   // no range check: the dataset does it
    bool isNull(int row, int col) const;
    // A text cell as stored, without a copy; empty view for other columns or edited cells.
    bool hasTextView(int row, int col) const;
    QStringView textView(int row, int col) const;

    // Cell edits (a card typing into the current row).
    void setValue(int row, int col, const QVariant &value);
    void clearEdits(int row);

    // Appending: one call per cell in column order, then endRow(). Kinds the column
    // does not store natively go through appendVariant.
    void appendNull();
    void appendUtf8(const char *data, int length);
    void appendInteger(qint64 value);
    void appendDouble(double value);
    void appendDateTime(int julianDay, int msecsOfDay);   // timestamp, date (ms ignored) or time (day ignored)
    void appendVariant(const QVariant &value);
    void endRow();
    void squeeze();   // gives back what the growing arrays reserved

private:
    enum class Storage { Text, Int32, Int64, Double, DateTime, Date, Time, Boolean, Variant };
    struct Column {
        Storage storage = Storage::Variant;
        std::vector<quint64> nulls;   // one bit per row
        std::vector<char16_t> chars;
        // text: start of row r, rows+1 entries; none while every text so far is empty
        // or null (whole columns of a wide list often are)
        std::vector<quint32> offsets;
        std::vector<qint32> i32;
        std::vector<qint64> i64;
        std::vector<double> dbl;
        std::vector<QVariant> other;
    };
    struct Data {
        std::vector<Column> columns;
        int rows = 0;
    };
    Column &next();
    void markNull(Column &c, bool null);
    void appendText(Column &c, const char16_t *text, qsizetype length);
    static QStringView textOf(const Column &c, int row);

    std::shared_ptr<Data> FData;
    int FAppendCol = 0;
    QHash<qint64, QVariant> FEdits;   // key: row * columns + column
};
