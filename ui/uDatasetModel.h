#pragma once
// Models between a list dataset and the grid: the table model over the dataset's
// rows (no copy of them), the filter the windows set, and the grouping tree.

#include "db/uColumnKind.h"
#include "db/uListDataset.h"
#include "db/uMoney.h"
#include "ui/uFilterCriteria.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QCollator>
#include <QHash>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <functional>
#include <memory>
#include <vector>

// Raw value of a cell (the key for a lookup column), beside Qt::DisplayRole's text.
constexpr int RawValueRole = Qt::UserRole + 1;
// Set on the group rows of a grouped grid.
constexpr int IsGroupRole = Qt::UserRole + 2;

// One grid column, bound to its result column by name.
struct TGridColumn {
    QString fieldName;
    TColumnDesc desc;
    QString caption;
    int width = 150;
    QPointer<TListDataset> lookup;   // lookup columns: the lookup source's list
};

// Formats money the way the lists show it: "###,##0.00" with the Russian separators.
QString formatMoney(double value);
QString formatMoney(TMoney value);
// "dd.mm.yyyy hh:nn"
QString formatDateTime(const QDateTime &value);

// A text as the search compares it: lower case, "ё" as "е", and the Latin letters
// that look like the twelve letters of Russian plates as those Cyrillic letters, so
// that a plate typed in either keyboard layout finds the same car.
QString searchFold(QStringView text);
// A car plate as it is stored: upper case, the Latin look-alikes as Cyrillic letters.
QString plateText(const QString &text);
// Whether a result column holds a car plate.
bool isPlateField(const QString &fieldName);

class TDatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDatasetModel(QObject *parent = nullptr);

    void setDataset(TListDataset *ds);
    TListDataset *dataset() const { return FDataset; }

    const QVector<TGridColumn> &columns() const { return FColumns; }
    // How a whole row looks (colour, font) for the given role of the dataset's row;
    // an invalid value leaves the default.
    using TRowStyle = std::function<QVariant(int row, int role)>;
    void setRowStyle(TRowStyle style) { FRowStyle = std::move(style); }
    int columnOfField(const QString &name) const;   // exact, then case-insensitive; -1
    void appendColumn(const TGridColumn &column);
    void appendColumns(const QVector<TGridColumn> &columns);
    void setCaption(int column, const QString &caption);
    // Field index in the dataset of a model column (-1 when the dataset lacks it).
    int fieldOf(int column) const { return column >= 0 && column < FFieldIndex.size() ? FFieldIndex[column] : -1; }

    // Display text of a value of a column (lookup resolved, formats applied).
    QString displayText(int column, const QVariant &raw) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Rebuilds the key -> text maps of the lookup columns (after a lookup list was re-read).
    void reloadLookups();

private:
    void resolveFields();
    // Reads the lookup maps anew; true when a text shown in the grid changed.
    bool readLookupTexts();

    QPointer<TListDataset> FDataset;
    QVector<TGridColumn> FColumns;
    QVector<int> FFieldIndex;
    QVector<QHash<QString, QString>> FLookupText;   // per column, key text -> display text
    TRowStyle FRowStyle;
    QList<QMetaObject::Connection> FConnections;
};

// The filter criteria a window sets: one predicate over source rows.
class TGridFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using Predicate = std::function<bool(int sourceRow)>;
    explicit TGridFilterProxy(QObject *parent = nullptr);
    void setPredicate(Predicate p);
    bool hasPredicate() const { return bool(FPredicate); }
    // Criteria on the source's result columns; a condition on a column the source
    // lacks matches no row.
    void setCriteria(const TFilterCriteria &criteria);
    const std::optional<TFilterCriteria> &criteria() const { return FCriteria; }
    void setSourceModel(QAbstractItemModel *source) override;

    // The search: rows where one of the columns searched contains the text (folded
    // by searchFold), on top of the window's own filter. Empty text: no search.
    void setSearchText(const QString &text);
    QString searchText() const { return FSearch; }
    // The source columns the search looks in (those the user sees).
    void setSearchColumns(const QVector<int> &columns);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QVector<int> resolveCriteriaFields() const;
    void recompileCriteria();

    Predicate FPredicate;
    std::optional<TFilterCriteria> FCriteria;   // the criteria FPredicate was made from, if any
    QVector<int> FCriteriaFields;                // their columns in the dataset when compiled
    QList<QMetaObject::Connection> FSourceConnections;
    QCollator FCollator;

    bool searchAccepts(int sourceRow) const;
    QString rowSearchText(int row) const;
    void dropSearchTexts();
    QString FSearch;                 // folded
    QVector<int> FSearchColumns;
    // Each row's searched texts, folded and joined, made at the first search after the
    // rows or columns changed: a keystroke then scans plain strings only.
    mutable QVector<QString> FSearchTexts;
    mutable bool FSearchTextsValid = false;
};

// Groups the rows of a flat source by the values of one or more of its columns
// (nested in that order). Leaves are the source rows; group rows carry the text
// "caption: value" in the label column and IsGroupRole.
class TGridGroupProxy : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TGridGroupProxy(QObject *parent = nullptr);
    void setSourceModel(QAbstractItemModel *source);
    QAbstractItemModel *sourceModel() const { return FSource; }
    void setGroupColumns(const QVector<int> &columns);
    const QVector<int> &groupColumns() const { return FGroupColumns; }
    void setLabelColumn(int column);

    QModelIndex mapToSource(const QModelIndex &index) const;   // invalid for group rows
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const;
    bool isGroup(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Node {
        Node *parent = nullptr;
        int rowInParent = 0;
        QString text;
        int count = 0;
        std::vector<std::unique_ptr<Node>> children;   // inner groups
        std::vector<int> rows;                          // source rows (deepest groups)
    };
    void rebuild();
    void build(Node *node, const std::vector<int> &rows, int level);
    Node *nodeOf(const QModelIndex &index) const;   // the group an index stands for, or null for a leaf

    QPointer<QAbstractItemModel> FSource;
    QVector<int> FGroupColumns;
    int FLabelColumn = 0;
    std::unique_ptr<Node> FRoot;
    QList<QMetaObject::Connection> FConnections;
};
