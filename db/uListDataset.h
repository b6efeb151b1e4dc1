#pragma once
// A list dataset: "select * from spXxxOpen(:PARAM, ...)" read whole into memory.
// Windows bind to it by name; a card edits its current row in place.

#include "db/uColumnKind.h"
#include "db/uFbDatabase.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class TListDataset : public QObject {
    Q_OBJECT
public:
    // selectSql may carry named parameters (:ID_ORD); updateSql is the optional
    // one-row update statement run by post() ("... where ID = :OLD_ID").
    TListDataset(TFbDatabase *db, const QString &name, const QString &selectSql,
                 const QString &updateSql = {}, QObject *parent = nullptr);
    ~TListDataset() override;

    QString name() const { return objectName(); }
    QString selectSql() const { return FSelectSql; }
    QString updateSql() const { return FUpdateSql; }
    void setUpdateSql(const QString &sql) { FUpdateSql = sql; }

    // Named parameters of the select, in the order they appear.
    QStringList paramNames() const { return FParamNames; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    void open();           // no-op when open
    void close();
    void refresh();        // close + open, keeps the current row number when possible
    bool isOpen() const { return FOpen; }

    // Column metadata is known after the first open (or describe()).
    const QVector<TFieldInfo> &fields() const { return FFields; }
    QVector<TColumnDesc> columnDescs() const;
    int fieldIndex(const QString &name) const;   // exact name, then case-insensitive; -1 if absent
    int columnCount() const { return FFields.size(); }
    int rowCount() const { return FRows.size(); }

    QVariant value(int row, int col) const;
    QVariant value(int row, const QString &field) const;
    const QVariantList &row(int row) const { return FRows.at(row); }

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

signals:
    void aboutToReset();
    void reset();                       // rows re-read or closed
    void rowChanged(int row);           // a value of one row changed in place
    void currentRowChanged(int row);    // after scroll

private:
    QVariantList paramValues() const;

    TFbDatabase *FDb;
    QString FSelectSql;      // as given, with named parameters
    QString FPositionalSql;  // named parameters replaced by ?
    QString FUpdateSql;
    QStringList FParamNames;          // per placeholder, in order
    QVariantMap FParams;
    QVector<TFieldInfo> FFields;
    QVector<QVariantList> FRows;
    QVariantList FOriginalRow;
    int FCurrent = -1;
    bool FOpen = false;
    bool FModified = false;
    std::unique_ptr<TFbStatement> FStatement;
    quint64 FGeneration = 0;
};
