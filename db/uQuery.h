#pragma once
// Calls a stored procedure by name with positional values; outputs by name.

#include "db/uFbDatabase.h"

#include <QHash>
#include <QVariantMap>

class TQuery {
public:
    explicit TQuery(TFbDatabase *db) : FDb(db) {}
    ~TQuery();

    // "EXECUTE PROCEDURE NAME(?, ?, ...)" with one placeholder per value, or no
    // argument list at all when values is empty. A successful call is committed
    // at once (outside a unit of work), so a crash never loses it. Values past the
    // procedure's parameters are left out: a list row may end in columns it
    // computes (a sum, a debt) that its Edit procedure does not take.
    QVariantMap execProc(const QString &procName, const QVariantList &values = {});
    // First output column of the last call (Empty/Add return the new key there).
    QVariant firstOutput() const { return FFirst; }
    const QVariantMap &outputs() const { return FOutputs; }
    void clearCache();   // also done by itself after any data-definition statement

private:
    TFbDatabase *FDb;
    QHash<QString, TFbStatement *> FCache;
    QHash<QString, int> FInputs;   // upper-case name -> input parameters
    quint64 FGeneration = 0;
    QVariantMap FOutputs;
    QVariant FFirst;
};

// Procedure names reach SQL text, so only plain identifiers are accepted.
bool isPlainIdentifier(const QString &name);
