#pragma once
// A list dataset: "select * from spXxxOpen(:PARAM, ...)" read whole into memory.
// Windows bind to it by name; a card edits its current row in place.

#include "db/uColumnKind.h"
#include "db/uFbDatabase.h"
#include "db/uRowStore.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class TListDataset : public QObject {
    Q_OBJECT
public:
    // selectSql may carry named parameters (:ID_ORD); updateSql is the optional
    // one-row update statement run by post() ("... where ID = :OLD_ID"). Its
    // parameters are the row's columns, OLD_ + a column for the value as fetched,
    // and the select's own parameters (the master key of a detail list).
    TListDataset(TFbDatabase *db, const QString &name, const QString &selectSql,
                 const QString &updateSql = {}, QObject *parent = nullptr);
    ~TListDataset() override;

    QString name() const { return objectName(); }
    QString selectSql() const { return FSelectSql; }
    QString updateSql() const { return FUpdateSql; }
    void setUpdateSql(const QString &sql)
    {
        FUpdateSql = sql;
        FStatement.reset();   // checked again at the next open
    }

    // Named parameters of the select, in the order they appear.
    QStringList paramNames() const { return FParamNames; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    void open();           // no-op when open
    void close();
    void refresh();        // close + open, keeps the current row number when possible
    bool isOpen() const { return FOpen; }

    // Prepares the select and the update statement and learns the columns without
    // reading rows. Throws, naming the list, when the update statement names a
    // parameter the list cannot supply.
    void describe();
    // Update parameters that are neither a column, OLD_ + a column, nor a select parameter.
    QStringList unboundUpdateParams() const;

    // Column metadata is known after the first open (or describe()).
    const QVector<TFieldInfo> &fields() const { return FFields; }
    QVector<TColumnDesc> columnDescs() const;
    int fieldIndex(const QString &name) const;   // exact name, then case-insensitive; -1 if absent
    int columnCount() const { return FFields.size(); }
    int rowCount() const { return FStore.rowCount(); }

    QVariant value(int row, int col) const;
    QVariant value(int row, const QString &field) const;
    QVariantList row(int row) const;
    bool isNull(int row, int col) const;
    // A text cell without a copy (sorting); other cells come through scratch.
    QStringView textView(int row, int col, QString &scratch) const;

    // Current row (the cursor); -1 when empty.
    int currentRow() const { return FCurrent; }
    void setCurrentRow(int row);
    bool locate(const QString &field, const QVariant &value);   // makes the first match current
    QVariant fieldValue(const QString &field) const;             // of the current row

    // In-place editing of the current row (cards). post() runs the update statement
    // if there is one; cancel() restores the row as fetched.
    void setFieldValue(const QString &field, const QVariant &value);
    bool modified() const { return FModified; }
    void post();
    void cancel();

    // The current row as it was read, whatever has been typed into it since.
    QVariantList fetchedRow() const;
    // The row whose keyField is key as the database holds it now, read through this
    // list's own select (same columns, same conversions); empty when it is gone.
    QVariantList readRow(const QString &keyField, const QVariant &key);
    // Puts values (in column order) into the current row as if just read.
    void setFetchedRow(const QVariantList &values);
    // Columns the list works out from other rows (an employee's debt): no card
    // writes them, so their changing elsewhere is no reason to stop a save.
    QStringList computedColumns() const { return FComputed; }
    void setComputedColumns(const QStringList &names) { FComputed = names; }

signals:
    void aboutToReset();
    void reset();                       // rows re-read or closed
    void rowChanged(int row);           // a value of one row changed in place
    void currentRowChanged(int row);    // after scroll

private:
    QVariantList paramValues() const;
    void prepare();
    QStringList unboundUpdateParams(const QVector<TFieldInfo> &fields) const;
    QVariant updateValue(const QString &name) const;
    // Inside a unit of work: the state to go back to, should it roll back.
    void remember();
    struct State {
        QVector<TFieldInfo> fields;
        TRowStore store;
        QVariantList originalRow;
        int current;
        bool open, modified;
    };
    void restore(const State &s);

    TFbDatabase *FDb;
    QString FSelectSql;      // as given, with named parameters
    QString FPositionalSql;  // named parameters replaced by ?
    QString FUpdateSql;
    QStringList FParamNames;          // per placeholder, in order
    QStringList FComputed;
    QVariantMap FParams;
    QVector<TFieldInfo> FFields;
    TRowStore FStore;
    QVariantList FOriginalRow;
    int FCurrent = -1;
    bool FOpen = false;
    bool FModified = false;
    std::unique_ptr<TFbStatement> FStatement;
    quint64 FGeneration = 0;
};
