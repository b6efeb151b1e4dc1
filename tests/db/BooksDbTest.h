/*
 * Thin helpers for the book tests: run a stored procedure and read its outputs, or count rows and
 * list IDs through the test database, so each check stays one line.
 */
#pragma once
// Shared helpers of the reference-book procedure tests.

#include "tests/common/TestDb.h"

class BooksDbTest : public DbTest {
protected:
    QVariantMap call(const QString &proc, const QVariantList &args = {}) { return dm().Query().execProc(proc, args); }
    // The ID output of an Empty, Edit or Add call.
    QVariant key(const QString &proc, const QVariantList &args = {}) { return call(proc, args).value("ID"); }
    int newId(const QString &proc, const QVariantList &args = {}) { return key(proc, args).toInt(); }
    // fromWhere follows FROM directly, so it may be a table, a selectable procedure or a table
    // with a WHERE clause and its parameters.
    int count(const QString &fromWhere, const QVariantList &params = {})
    {
        return scalar("SELECT COUNT(*) FROM " + fromWhere, params).toInt();
    }
    int generator(const QString &name) { return scalar("SELECT GEN_ID(" + name + ", 0) FROM RDB$DATABASE").toInt(); }
    QList<int> ids(const QString &sql, const QVariantList &params = {})
    {
        QList<int> result;
        for (const QVariantList &r : db().select(sql, params))
            result << r.value(0).toInt();
        return result;
    }
};
