/*
 * Turns a list dataset into a Qt table model and stacks two proxies on top of it. TDatasetModel
 * maps each grid column to a dataset field, formats raw values (lookup keys, dates, money, flags)
 * into display text, and follows the dataset's reset, row-change and destroy signals.
 * TGridFilterProxy filters rows by a compiled criteria or predicate plus a folded free-text
 * search, caching one search line per source row, and sorts by reading the dataset directly.
 * TGridGroupProxy sits above the filter, builds a tree of groups from the display text of chosen
 * columns, and rebuilds the whole tree on any structural change of its source.
 */
#include "ui/uDatasetModel.h"

#include "db/uMoney.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>

#include <cmath>

QString formatMoney(double value)
{
    // Amounts arrive as whole kopecks; only an absurd value misses the exact path.
    if (std::isfinite(value) && std::fabs(value) < 1e13)
        return formatMoney(TMoney::fromDouble(value));
    static const QLocale ru(QLocale::Russian, QLocale::Russia);
    return ru.toString(value, 'f', 2);
}

QString formatMoney(TMoney value) { return value.toString(); }

QString formatDateTime(const QDateTime &value)
{
    return value.isValid() ? value.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString();
}

QString searchFold(QStringView text)
{
    // Lower-cases first, then maps the Latin letters that look like Cyrillic ones onto those
    // Cyrillic letters, and ё onto е, so text typed in either layout folds to the same string.
    QString out = text.toString().toLower();
    for (QChar &ch : out) {
        switch (ch.unicode()) {
        case u'a': ch = QChar(0x0430); break;   // а
        case u'b': ch = QChar(0x0432); break;   // в
        case u'e': ch = QChar(0x0435); break;   // е
        case u'k': ch = QChar(0x043A); break;   // к
        case u'm': ch = QChar(0x043C); break;   // м
        case u'h': ch = QChar(0x043D); break;   // н
        case u'o': ch = QChar(0x043E); break;   // о
        case u'p': ch = QChar(0x0440); break;   // р
        case u'c': ch = QChar(0x0441); break;   // с
        case u't': ch = QChar(0x0442); break;   // т
        case u'y': ch = QChar(0x0443); break;   // у
        case u'x': ch = QChar(0x0445); break;   // х
        case 0x0451: ch = QChar(0x0435); break; // ё
        default: break;
        }
    }
    return out;
}

QString plateText(const QString &text)
{
    static const QString latin = QStringLiteral("ABEKMHOPCTYX");
    static const QString cyrillic = QStringLiteral("АВЕКМНОРСТУХ");
    // Upper-cases first so the table needs only capitals; for example "a123bc" becomes "A123BC"
    // and then the Latin A, B and C are swapped for their Cyrillic lookalikes, digits untouched.
    QString out = text.toUpper();
    for (QChar &ch : out)
        if (const qsizetype i = latin.indexOf(ch); i >= 0)
            ch = cyrillic.at(i);
    return out;
}

bool isPlateField(const QString &fieldName)
{
    // Matches "GOSNUM" itself or any name ending in "_GOSNUM", in any case.
    const QString n = fieldName.toUpper();
    return n == QLatin1String("GOSNUM") || n.endsWith(QLatin1String("_GOSNUM"));
}

namespace {
bool isTrueFlag(const QVariant &v)
{
    if (v.isNull())
        return false;
    // A value convertible to int counts as true only when it is exactly 1, so 2 or -1 read as
    // false; text such as "true" fails the int conversion and falls to toBool.
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i == 1 : v.toBool();
}

QString keyText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    // Keys come as integers or as whole floats from some procedures; one text for both.
    bool ok = false;
    // For example 5 and 5.0 both give "5", so a lookup id stored as a float still finds its text
    // in a map keyed by integer ids.
    const qlonglong n = v.toLongLong(&ok);
    return ok ? QString::number(n) : v.toString();
}
} // namespace

// ---------------------------------------------------------------- TDatasetModel

TDatasetModel::TDatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

void TDatasetModel::setDataset(TListDataset *ds)
{
    // The whole change sits inside one model reset so views never see the old columns resolved
    // against the new dataset.
    beginResetModel();
    // Drops the previous dataset's handlers so a replaced dataset can no longer reset or update
    // this model.
    for (const auto &c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    FDataset = ds;
    if (ds) {
        FConnections << connect(ds, &TListDataset::aboutToReset, this, [this] { beginResetModel(); });
        // Fields are re-resolved before the reset ends, because a re-read dataset may have a
        // different field order.
        FConnections << connect(ds, &TListDataset::reset, this, [this] {
            resolveFields();
            endResetModel();
        });
        FConnections << connect(ds, &TListDataset::rowChanged, this, [this](int row) {
            // Signals for rows outside the current row count, or with no columns, are dropped to
            // avoid making invalid indexes.
            if (row >= 0 && row < rowCount() && columnCount() > 0)
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
        FConnections << connect(ds, &QObject::destroyed, this, [this] {
            // A destroyed dataset is forgotten inside a reset, so views ask for zero rows instead
            // of reading freed data.
            beginResetModel();
            FDataset = nullptr;
            endResetModel();
        });
    }
    resolveFields();
    endResetModel();
}

void TDatasetModel::resolveFields()
{
    // Keeps one dataset field index per column; -1 when there is no dataset or the field is
    // absent.
    FFieldIndex.resize(FColumns.size());
    for (int c = 0; c < FColumns.size(); ++c)
        FFieldIndex[c] = FDataset ? FDataset->fieldIndex(FColumns[c].fieldName) : -1;
}

int TDatasetModel::columnOfField(const QString &name) const
{
    // An exact match wins over a case-insensitive one, so "Name" finds the "Name" column even if a
    // "NAME" column comes first.
    for (int c = 0; c < FColumns.size(); ++c)
        if (FColumns[c].fieldName == name)
            return c;
    for (int c = 0; c < FColumns.size(); ++c)
        if (FColumns[c].fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void TDatasetModel::appendColumn(const TGridColumn &column) { appendColumns({column}); }

void TDatasetModel::appendColumns(const QVector<TGridColumn> &columns)
{
    if (columns.isEmpty())
        return;
    const int c = FColumns.size();
    // The new columns take the positions after the existing ones; with 3 columns and 2 appended
    // the range is 3 to 4.
    beginInsertColumns({}, c, c + columns.size() - 1);
    bool lookups = false;
    for (const TGridColumn &column : columns) {
        FColumns.append(column);
        FFieldIndex.append(FDataset ? FDataset->fieldIndex(column.fieldName) : -1);
        if (column.desc.kind == TColumnKind::Lookup && column.lookup) {
            lookups = true;
            // A re-read lookup list (a new colour, a renamed role) shows at once.
            connect(column.lookup, &TListDataset::reset, this, &TDatasetModel::reloadLookups, Qt::UniqueConnection);
            // UniqueConnection keeps a lookup list shared by several columns from triggering
            // repeated reloads.
            connect(column.lookup, &TListDataset::rowChanged, this, &TDatasetModel::reloadLookups, Qt::UniqueConnection);
        }
    }
    // Keeps the text cache the same length as the columns before readLookupTexts indexes it.
    FLookupText.resize(FColumns.size());
    // Filled before the views learn of the columns, so they need no second
    // signal over every row (on a long list that costs a full re-filter).
    if (lookups)
        readLookupTexts();
    endInsertColumns();
}

void TDatasetModel::setCaption(int column, const QString &caption)
{
    // Out-of-range columns and unchanged captions emit nothing.
    if (column < 0 || column >= FColumns.size() || FColumns[column].caption == caption)
        return;
    FColumns[column].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TDatasetModel::reloadLookups()
{
    // A lookup list re-read with the same texts changes nothing on screen.
    if (readLookupTexts() && rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

bool TDatasetModel::readLookupTexts()
{
    // Returns true only when some column's id-to-text map differs from the one cached, which is
    // what lets reloadLookups skip the repaint.
    FLookupText.resize(FColumns.size());
    bool changed = false;
    for (int c = 0; c < FColumns.size(); ++c) {
        const TGridColumn &col = FColumns[c];
        QHash<QString, QString> map;
        TListDataset *lk = col.lookup;
        // Closed while it is re-read: the texts last read stand until it opens again.
        if (lk && !lk->isOpen() && col.desc.kind == TColumnKind::Lookup)
            continue;
        const int idCol = lk ? lk->fieldIndex(QStringLiteral("ID")) : -1;
        const int textCol = lk ? lk->fieldIndex(col.desc.lookupField) : -1;
        // Non-lookup columns, and lookup lists lacking an ID or the display field, get an empty
        // map, so their keys show as empty text.
        if (col.desc.kind == TColumnKind::Lookup && idCol >= 0 && textCol >= 0) {
            map.reserve(lk->rowCount());
            for (int r = 0; r < lk->rowCount(); ++r)
                map.insert(keyText(lk->value(r, idCol)), lk->value(r, textCol).toString());
        }
        // Comparing whole maps means a re-read lookup list with identical texts reports no change.
        if (map != FLookupText[c]) {
            FLookupText[c] = std::move(map);
            changed = true;
        }
    }
    return changed;
}

QString TDatasetModel::displayText(int column, const QVariant &raw) const
{
    // Null values always show as empty, whatever the column kind.
    if (column < 0 || column >= FColumns.size() || raw.isNull())
        return QString();
    switch (FColumns[column].desc.kind) {
    case TColumnKind::Lookup:
        // A key missing from the lookup list yields an empty string rather than the raw id.
        return FLookupText.value(column).value(keyText(raw));
    case TColumnKind::Date:
        return formatDateTime(raw.toDateTime());
    case TColumnKind::Money:
        return formatMoney(raw.toDouble());
    case TColumnKind::Check:
        // The check text is not shown in the grid (data returns nothing for it); it serves
        // displayText callers such as grouping.
        return isTrueFlag(raw) ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // A timestamp whose name carries no date marker (PAYDATE) still reads as a date, not as ISO text.
        if (raw.typeId() == QMetaType::QDateTime)
            return formatDateTime(raw.toDateTime());
        return raw.toString();
    }
}

int TDatasetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and no dataset means no rows.
    return parent.isValid() || !FDataset ? 0 : FDataset->rowCount();
}

int TDatasetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : FColumns.size(); }

QVariant TDatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !FDataset)
        return {};
    const int c = index.column();
    const TGridColumn &col = FColumns[c];
    switch (role) {
    case Qt::DisplayRole:
        // Check columns draw their box from CheckStateRole, so they return no display text.
        if (col.desc.kind == TColumnKind::Check)
            return {};
        return displayText(c, FDataset->value(index.row(), FFieldIndex[c]));
    case Qt::CheckStateRole:
        if (col.desc.kind == TColumnKind::Check)
            return isTrueFlag(FDataset->value(index.row(), FFieldIndex[c])) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (col.desc.kind == TColumnKind::Money)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (col.desc.kind == TColumnKind::Text)
            return FDataset->value(index.row(), FFieldIndex[c]);
        return {};
    case RawValueRole:
        return FDataset->value(index.row(), FFieldIndex[c]);
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
    case Qt::FontRole:
        // Colours and fonts come from an optional per-row callback; without one the view's
        // defaults apply.
        return FRowStyle ? FRowStyle(index.row(), role) : QVariant();
    default:
        return {};
    }
}

QVariant TDatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return {};
    if (role == Qt::DisplayRole)
        return FColumns[section].caption;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TDatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the check flag is added to the base flags; no column gets ItemIsEditable.
    if (FColumns[index.column()].desc.kind == TColumnKind::Check)
        f |= Qt::ItemIsUserCheckable;   // drawn as a box; the grid is still read-only
    return f;
}

// ------------------------------------------------------------- TGridFilterProxy

TGridFilterProxy::TGridFilterProxy(QObject *parent)
    : QSortFilterProxyModel(parent), FCollator(QLocale(QLocale::Russian, QLocale::Russia))
{
    // The filter also sorts on raw values rather than display strings for any sort that reaches
    // the base comparison.
    setSortRole(RawValueRole);
}

void TGridFilterProxy::setSourceModel(QAbstractItemModel *source)
{
    // Handlers on the previous source are removed so its signals no longer touch this proxy's
    // caches.
    for (const auto &c : std::as_const(FSourceConnections))
        disconnect(c);
    FSourceConnections.clear();
    // The search texts are dropped before the proxy's own handlers re-filter.
    if (source) {
        // These are connected before the base class attaches its own handlers, and Qt calls slots
        // in connection order, so the cache is stale-marked before any re-filter reads it.
        FSourceConnections << connect(source, &QAbstractItemModel::modelReset, this, &TGridFilterProxy::dropSearchTexts);
        FSourceConnections << connect(source, &QAbstractItemModel::layoutChanged, this, &TGridFilterProxy::dropSearchTexts);
        FSourceConnections << connect(source, &QAbstractItemModel::columnsInserted, this, &TGridFilterProxy::dropSearchTexts);
        FSourceConnections << connect(source, &QAbstractItemModel::rowsInserted, this, &TGridFilterProxy::dropSearchTexts);
        FSourceConnections << connect(source, &QAbstractItemModel::rowsRemoved, this, &TGridFilterProxy::dropSearchTexts);
        FSourceConnections << connect(source, &QAbstractItemModel::dataChanged, this,
                                      [this](const QModelIndex &tl, const QModelIndex &br) {
                                          if (!FSearchTextsValid)
                                              return;
                                          // A span of 65 rows or fewer is recomputed in place;
                                          // rows 0 to 65 (a difference of 65) drop the cache and
                                          // it is rebuilt on the next filter pass.
                                          if (br.row() - tl.row() > 64) {
                                              dropSearchTexts();
                                              return;
                                          }
                                          // Rows beyond the cached length are skipped; they get
                                          // their text when the cache is rebuilt.
                                          for (int r = tl.row(); r <= br.row() && r < FSearchTexts.size(); ++r)
                                              FSearchTexts[r] = rowSearchText(r);
                                      });
    }
    QSortFilterProxyModel::setSourceModel(source);
    if (source) {
        // The first refresh makes the columns the criteria name: resolve them again then.
        FSourceConnections << connect(source, &QAbstractItemModel::columnsInserted, this,
                                      &TGridFilterProxy::recompileCriteria);
        FSourceConnections << connect(source, &QAbstractItemModel::modelReset, this,
                                      &TGridFilterProxy::recompileCriteria);
    }
    dropSearchTexts();
}

void TGridFilterProxy::dropSearchTexts()
{
    FSearchTextsValid = false;
    FSearchTexts.clear();
}

void TGridFilterProxy::setSearchText(const QString &text)
{
    // The search is stored folded and trimmed, so "  Ёлка " and "елка" are the same search and the
    // second call does nothing.
    const QString folded = searchFold(text.trimmed());
    if (folded == FSearch)
        return;
    FSearch = folded;
    invalidateFilter();
}

void TGridFilterProxy::setSearchColumns(const QVector<int> &columns)
{
    if (columns == FSearchColumns)
        return;
    FSearchColumns = columns;
    dropSearchTexts();
    // A changed column set only needs a re-filter when a search is active; otherwise the cache is
    // just dropped.
    if (!FSearch.isEmpty())
        invalidateFilter();
}

QString TGridFilterProxy::rowSearchText(int row) const
{
    auto *m = qobject_cast<TDatasetModel *>(sourceModel());
    TListDataset *ds = m ? m->dataset() : nullptr;
    // A row past the dataset's end yields an empty line, which no non-empty search matches.
    if (!ds || row >= ds->rowCount())
        return {};
    QString line;
    for (int c : FSearchColumns) {
        // Check columns are left out, so the words true and false never match a search.
        if (c < 0 || c >= m->columnCount() || m->columns()[c].desc.kind == TColumnKind::Check)
            continue;
        const int f = m->fieldOf(c);
        if (f < 0)
            continue;
        // A separator no one types: a search never matches across two cells.
        line += m->displayText(c, ds->value(row, f));
        // For example cells "Иванов" and "12" give "иванов", separator, "12", separator; a search
        // for "ов12" then finds nothing.
        line += QChar(0x1F);
    }
    return searchFold(line);
}

bool TGridFilterProxy::searchAccepts(int sourceRow) const
{
    auto *m = qobject_cast<TDatasetModel *>(sourceModel());
    if (!m || !m->dataset())
        return true;
    // The cache is built for every row in one pass on the first filter call after it was dropped,
    // then reused for each later row.
    if (!FSearchTextsValid) {
        const int n = m->dataset()->rowCount();
        FSearchTexts.resize(n);
        for (int r = 0; r < n; ++r)
            FSearchTexts[r] = rowSearchText(r);
        FSearchTextsValid = true;
    }
    // A row past the cached length is rejected rather than read.
    return sourceRow < FSearchTexts.size() && FSearchTexts[sourceRow].contains(FSearch);
}

namespace {
void collectFields(const TFilterCriteria &c, QStringList &out)
{
    // Only leaf criteria carry a field; groups contribute their children's fields, recursively.
    if (!c.isGroup())
        out << c.field();
    for (const TFilterCriteria &i : c.items())
        collectFields(i, out);
}
} // namespace

QVector<int> TGridFilterProxy::resolveCriteriaFields() const
{
    QVector<int> out;
    auto *m = qobject_cast<TDatasetModel *>(sourceModel());
    if (!FCriteria || !m)
        return out;
    QStringList fields;
    collectFields(*FCriteria, fields);
    for (const QString &f : std::as_const(fields))
        out << m->fieldOf(m->columnOfField(f));
    return out;
}

void TGridFilterProxy::setCriteria(const TFilterCriteria &criteria)
{
    FCriteria = criteria;
    // Clearing the cached fields and predicate makes recompileCriteria compile the new criteria
    // unconditionally.
    FCriteriaFields.clear();
    FPredicate = nullptr;
    recompileCriteria();
    invalidate();
}

void TGridFilterProxy::recompileCriteria()
{
    auto *m = qobject_cast<TDatasetModel *>(sourceModel());
    if (!FCriteria || !m)
        return;
    const QVector<int> fields = resolveCriteriaFields();
    // Nothing is recompiled while the compiled predicate still points at the same field indices.
    if (FPredicate && fields == FCriteriaFields)
        return;
    const bool wasCompiled = bool(FPredicate);
    FCriteriaFields = fields;
    // The value reader fetches the dataset at each call, so the predicate reads whatever dataset
    // the model holds at filter time.
    FPredicate = FCriteria->compile([m](const QString &f) { return m->fieldOf(m->columnOfField(f)); },
                                    [m](int row, int column) {
                                        TListDataset *ds = m->dataset();
                                        return ds ? ds->value(row, column) : QVariant();
                                    });
    // A first compile from setCriteria leaves the re-filter to setCriteria; a recompile after a
    // column or reset change re-filters here.
    if (wasCompiled)
        invalidate();
}

void TGridFilterProxy::setPredicate(Predicate p)
{
    // Dropping the criteria stops later source resets from recompiling over the predicate set
    // here.
    FCriteria.reset();
    FCriteriaFields.clear();
    FPredicate = std::move(p);
    // One layout change, not a signal per removed range: a long list re-filters at once.
    invalidate();
}

bool TGridFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // A row must pass both the predicate and the search; either one left unset accepts every row,
    // and the search cache is only built when a search is active.
    return (!FPredicate || FPredicate(sourceRow)) && (FSearch.isEmpty() || searchAccepts(sourceRow));
}

bool TGridFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Straight to the rows: a header click on a long list must not go through data().
    auto *m = static_cast<TDatasetModel *>(sourceModel());
    TListDataset *ds = m->dataset();
    const int c = left.column();
    const int f = m->fieldOf(c);
    if (!ds || f < 0)
        return false;
    const int ra = left.row(), rb = right.row();
    const bool na = ds->isNull(ra, f), nb = ds->isNull(rb, f);
    // Nulls sort before every value; two nulls compare as not less, so their relative order is
    // left to the sort.
    if (na || nb)
        return na && !nb;
    // Lookup columns sort by the text the user sees, not by their ids.
    if (m->columns().at(c).desc.kind == TColumnKind::Lookup)
        return FCollator.compare(m->displayText(c, ds->value(ra, f)), m->displayText(c, ds->value(rb, f))) < 0;
    if (ds->fields().at(f).type == TFieldType::Text) {
        // Views into the rows: no string is made per comparison.
        QString sa, sb;
        return FCollator.compare(ds->textView(ra, f, sa), ds->textView(rb, f, sb)) < 0;
    }
    const QVariant a = ds->value(ra, f);
    const QVariant b = ds->value(rb, f);
    if (a.userType() == QMetaType::QString || b.userType() == QMetaType::QString)
        return FCollator.compare(a.toString(), b.toString()) < 0;
    // Values of other types use QVariant ordering; an unordered pair is treated as not less.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

// -------------------------------------------------------------- TGridGroupProxy

TGridGroupProxy::TGridGroupProxy(QObject *parent) : QAbstractItemModel(parent), FRoot(std::make_unique<Node>()) {}

void TGridGroupProxy::setSourceModel(QAbstractItemModel *source)
{
    // Handlers on the previous source are removed before the new one is wired.
    for (const auto &c : std::as_const(FConnections))
        disconnect(c);
    FConnections.clear();
    FSource = source;
    if (source) {
        auto regroup = [this] { rebuild(); };
        // Any reset, layout change, insert or removal in the source throws the tree away and
        // rebuilds it from scratch.
        FConnections << connect(source, &QAbstractItemModel::modelReset, this, regroup);
        FConnections << connect(source, &QAbstractItemModel::layoutChanged, this, regroup);
        FConnections << connect(source, &QAbstractItemModel::rowsInserted, this, regroup);
        FConnections << connect(source, &QAbstractItemModel::rowsRemoved, this, regroup);
        // New columns (the first refresh) need no regrouping of the rows, only the header.
        FConnections << connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this,
                                [this](const QModelIndex &, int first, int last) { beginInsertColumns({}, first, last); });
        FConnections << connect(source, &QAbstractItemModel::columnsInserted, this, [this] { endInsertColumns(); });
        FConnections << connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
        // An edited row keeps its place until the next refresh regroups.
        FConnections << connect(source, &QAbstractItemModel::dataChanged, this,
                                [this](const QModelIndex &tl, const QModelIndex &br, const QList<int> &roles) {
                                    // A multi-row change is reported as one signal over the root
                                    // level only, rather than mapping every row through the tree.
                                    if (br.row() > tl.row()) {
                                        // Many rows (a lookup list re-read): one signal for the view.
                                        if (rowCount() > 0 && columnCount() > 0)
                                            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), roles);
                                        return;
                                    }
                                    for (int r = tl.row(); r <= br.row(); ++r) {
                                        // A single changed row is located in its group; a row
                                        // filtered out of the tree has no mapping and is skipped.
                                        const QModelIndex a = mapFromSource(FSource->index(r, tl.column()));
                                        const QModelIndex b = mapFromSource(FSource->index(r, br.column()));
                                        if (a.isValid())
                                            emit dataChanged(a, b, roles);
                                    }
                                });
    }
    rebuild();
}

void TGridGroupProxy::setGroupColumns(const QVector<int> &columns)
{
    if (columns == FGroupColumns)
        return;
    FGroupColumns = columns;
    rebuild();
}

void TGridGroupProxy::setLabelColumn(int column)
{
    FLabelColumn = column;
}

void TGridGroupProxy::rebuild()
{
    beginResetModel();
    // The old tree, and every node pointer held inside indexes, is released inside the reset, so
    // views drop those indexes first.
    FRoot = std::make_unique<Node>();
    if (FSource) {
        // Starts from every source row in source order, 0 to n-1.
        std::vector<int> rows(FSource->rowCount());
        for (int i = 0; i < int(rows.size()); ++i)
            rows[i] = i;
        build(FRoot.get(), rows, 0);
    }
    endResetModel();
}

void TGridGroupProxy::build(Node *node, const std::vector<int> &rows, int level)
{
    // Each node records how many source rows fall under it, at any depth.
    node->count = int(rows.size());
    // Past the last grouping column the node is a leaf and keeps the row numbers themselves.
    if (level >= FGroupColumns.size()) {
        node->rows = rows;
        return;
    }
    const int col = FGroupColumns[level];
    QHash<QString, int> byText;
    std::vector<std::vector<int>> members;
    for (int r : rows) {
        // Rows group by the column's display text, in first-seen order; grouping by a Status
        // column over "Open", "Closed", "Open" makes "Status: Open" with rows 0 and 2, then
        // "Status: Closed" with row 1.
        const QString text = FSource->index(r, col).data(Qt::DisplayRole).toString();
        auto it = byText.find(text);
        if (it == byText.end()) {
            it = byText.insert(text, int(node->children.size()));
            auto child = std::make_unique<Node>();
            child->parent = node;
            child->rowInParent = int(node->children.size());
            const QString caption = FSource->headerData(col, Qt::Horizontal).toString();
            // An empty value still forms its own group, titled with the caption, a colon and
            // nothing after it.
            child->text = caption + QStringLiteral(": ") + text;
            node->children.push_back(std::move(child));
            members.emplace_back();
        }
        members[*it].push_back(r);
    }
    for (size_t i = 0; i < node->children.size(); ++i)
        build(node->children[i].get(), members[i], level + 1);
}

TGridGroupProxy::Node *TGridGroupProxy::nodeOf(const QModelIndex &index) const
{
    // Each index stores its parent node as its internal pointer; the invalid index stands for the
    // root.
    if (!index.isValid())
        return FRoot.get();
    auto *parentNode = static_cast<Node *>(index.internalPointer());
    // A row that names a child node is a group; a row of a leaf node names a source row and gives
    // nullptr.
    if (index.row() < int(parentNode->children.size()))
        return parentNode->children[index.row()].get();
    return nullptr;
}

bool TGridGroupProxy::isGroup(const QModelIndex &index) const
{
    return index.isValid() && nodeOf(index) != nullptr;
}

QModelIndex TGridGroupProxy::index(int row, int column, const QModelIndex &parent) const
{
    Node *p = nodeOf(parent);
    if (!p || row < 0 || column < 0 || column >= columnCount())
        return {};
    // A node has either child groups or plain rows, never both, so the row limit comes from
    // whichever it has.
    const int n = p->children.empty() ? int(p->rows.size()) : int(p->children.size());
    if (row >= n)
        return {};
    return createIndex(row, column, p);
}

QModelIndex TGridGroupProxy::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    auto *p = static_cast<Node *>(child.internalPointer());
    // Rows of the root have no parent; otherwise the parent is the group's own row within its
    // parent node, in column 0.
    if (p == FRoot.get() || !p)
        return {};
    return createIndex(p->rowInParent, 0, p->parent);
}

int TGridGroupProxy::rowCount(const QModelIndex &parent) const
{
    // Only column 0 of a group row carries children, as tree views expect.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    Node *p = nodeOf(parent);
    if (!p)
        return 0;
    return p->children.empty() ? int(p->rows.size()) : int(p->children.size());
}

int TGridGroupProxy::columnCount(const QModelIndex &) const { return FSource ? FSource->columnCount() : 0; }

bool TGridGroupProxy::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

QModelIndex TGridGroupProxy::mapToSource(const QModelIndex &index) const
{
    if (!index.isValid() || !FSource)
        return {};
    auto *p = static_cast<Node *>(index.internalPointer());
    // Group rows have no source row and map to an invalid index.
    if (!p->children.empty() || index.row() >= int(p->rows.size()))
        return {};
    return FSource->index(p->rows[index.row()], index.column());
}

QModelIndex TGridGroupProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int r = sourceIndex.row();
    if (FGroupColumns.isEmpty()) {
        // Without grouping the root holds the identity list, so a row maps to itself after a
        // bounds check.
        if (r < int(FRoot->rows.size()) && FRoot->rows[r] == r)
            return createIndex(r, sourceIndex.column(), FRoot.get());
        return {};
    }
    // Walk the deepest groups; grouping is for lists a person reads, so a scan will do.
    std::vector<Node *> stack{FRoot.get()};
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        if (n->children.empty()) {
            for (size_t i = 0; i < n->rows.size(); ++i)
                if (n->rows[i] == r)
                    return createIndex(int(i), sourceIndex.column(), n);
        } else {
            for (auto &c : n->children)
                stack.push_back(c.get());
        }
    }
    return {};
}

QVariant TGridGroupProxy::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (Node *g = nodeOf(index)) {
        if (role == IsGroupRole)
            return true;
        // A group row shows its title only in the label column, in bold; its other cells are
        // empty.
        if (role == Qt::DisplayRole && index.column() == FLabelColumn)
            return g->text;
        if (role == Qt::FontRole && index.column() == FLabelColumn) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    if (role == IsGroupRole)
        return false;
    return mapToSource(index).data(role);
}

QVariant TGridGroupProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    return FSource ? FSource->headerData(section, orientation, role) : QVariant();
}

Qt::ItemFlags TGridGroupProxy::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Group rows are enabled but not selectable.
    if (nodeOf(index))
        return Qt::ItemIsEnabled;
    return mapToSource(index).flags() | Qt::ItemNeverHasChildren;
}

void TGridGroupProxy::sort(int column, Qt::SortOrder order)
{
    if (FSource)
        FSource->sort(column, order);   // the source's layoutChanged regroups
}
