#include "db/uListDataset.h"

namespace {

// Replaces :NAME placeholders outside quoted literals by ?, collecting the names.
QString toPositional(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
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
        if (c == QLatin1Char(':') && i + 1 < sql.size() &&
            (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') ||
                                      sql.at(j) == QLatin1Char('$')))
                ++j;
            names << sql.mid(i + 1, j - i - 1).toUpper();
            out += QLatin1Char('?');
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

void TListDataset::setParam(const QString &name, const QVariant &value) { FParams.insert(name.toUpper(), value); }

QVariant TListDataset::param(const QString &name) const { return FParams.value(name.toUpper()); }

QVariantList TListDataset::paramValues() const
{
    QVariantList values;
    for (const QString &n : FParamNames)
        values << FParams.value(n);
    return values;
}

void TListDataset::open()
{
    if (FOpen)
        return;
    if (!FStatement || FGeneration != FDb->metadataGeneration()) {
        FStatement.reset();
        FGeneration = FDb->metadataGeneration();
        FStatement = FDb->prepare(FPositionalSql);
    }
    QVector<QVariantList> rows;
    FStatement->forEachRow(paramValues(), [&](QVariantList &&r) { rows.push_back(std::move(r)); });
    emit aboutToReset();
    FFields = FStatement->outputFields();
    FRows = std::move(rows);
    FOpen = true;
    FModified = false;
    FCurrent = FRows.isEmpty() ? -1 : 0;
    emit reset();
    emit currentRowChanged(FCurrent);
}

void TListDataset::close()
{
    if (!FOpen)
        return;
    emit aboutToReset();
    FRows.clear();
    FOpen = false;
    FModified = false;
    FCurrent = -1;
    emit reset();
}

void TListDataset::refresh()
{
    const int keep = FCurrent;
    close();
    open();
    if (keep >= 0 && !FRows.isEmpty())
        setCurrentRow(std::min(keep, int(FRows.size()) - 1));
}

QVector<TColumnDesc> TListDataset::columnDescs() const
{
    QVector<TColumnDesc> out;
    out.reserve(FFields.size());
    for (const TFieldInfo &f : FFields)
        out << describeColumn(f.name, f.isFloating());
    return out;
}

int TListDataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields.at(i).name == name)
            return i;
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TListDataset::value(int row, int col) const
{
    if (row < 0 || row >= FRows.size() || col < 0 || col >= FFields.size())
        return QVariant();
    return FRows.at(row).at(col);
}

QVariant TListDataset::value(int row, const QString &field) const { return value(row, fieldIndex(field)); }

void TListDataset::setCurrentRow(int row)
{
    if (row < -1 || row >= FRows.size())
        return;
    if (row == FCurrent)
        return;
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
    for (int r = 0; r < FRows.size(); ++r) {
        const QVariant &v = FRows.at(r).at(col);
        if (!v.isNull() && v == value) {
            setCurrentRow(r);
            return true;
        }
        if (!v.isNull() && !value.isNull() && v.toString() == value.toString()) {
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
    if (!FModified) {
        FOriginalRow = FRows.at(FCurrent);
        FModified = true;
    }
    FRows[FCurrent][col] = value;
    emit rowChanged(FCurrent);
}

void TListDataset::post()
{
    if (!FModified)
        return;
    if (!FUpdateSql.isEmpty()) {
        QStringList names;
        const QString sql = toPositional(FUpdateSql, names);
        const int idCol = fieldIndex(QStringLiteral("ID"));
        QVariantList values;
        for (const QString &n : names) {
            if (n == QLatin1String("OLD_ID"))
                values << (idCol >= 0 ? FOriginalRow.value(idCol) : QVariant());
            else
                values << value(FCurrent, n);
        }
        FDb->execute(sql, values);
        FDb->commitRetaining();
    }
    FModified = false;
    FOriginalRow.clear();
}

void TListDataset::cancel()
{
    if (!FModified)
        return;
    FRows[FCurrent] = FOriginalRow;
    FModified = false;
    FOriginalRow.clear();
    emit rowChanged(FCurrent);
}
