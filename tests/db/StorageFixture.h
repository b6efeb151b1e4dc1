#pragma once
// Tyre storage through its procedures, the way the storage window calls them:
// Empty, then Edit with the list row (changed as the card would), by position.

#include "tests/common/TestDb.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

class StorageFixture : public DbTest {
protected:
    QVariant call(const QString &proc, const QVariantList &values = {})
    {
        dm().Query().execProc(proc, values);
        return dm().Query().firstOutput();
    }
    int count(const QString &tableAndWhere) { return scalar("SELECT COUNT(*) FROM " + tableAndWhere).toInt(); }

    int addPlace(const QString &code, int capacity)
    {
        const int id = call("spStPlaceEmpty").toInt();
        call("spStPlaceEdit", {id, code, capacity, QVariant(), QVariant(), QVariant()});
        return id;
    }
    int addCustomer(const QString &name, const QString &phones = {})
    {
        db().execute("INSERT INTO CUST (CUST_NAME, PHONES) VALUES (?, ?)", {name, phones});
        return scalar("SELECT MAX(ID) FROM CUST").toInt();
    }
    // The list row of a set as name -> value.
    QVariantMap row(int id)
    {
        QVector<TFieldInfo> fields;
        const auto rows = db().select("SELECT * FROM spStorageOpen WHERE ID = ?", {id}, &fields);
        QVariantMap m;
        if (rows.isEmpty())
            return m;
        for (int i = 0; i < fields.size(); ++i)
            m.insert(fields[i].name, rows[0].value(i));
        return m;
    }
    // Writes a row through Edit: the list's columns in their order, values changed.
    QVariant edit(int id, const QVariantMap &changes)
    {
        QVector<TFieldInfo> fields;
        const auto rows = db().select("SELECT * FROM spStorageOpen WHERE ID = ?", {id}, &fields);
        QVariantList values;
        for (int i = 0; i < fields.size(); ++i)
            values << (changes.contains(fields[i].name) ? changes.value(fields[i].name)
                                                         : rows.isEmpty() ? QVariant() : rows[0].value(i));
        return call("spStorageEdit", values);
    }
    // A whole set taken in: Empty, then Edit; returns its key.
    int takeIn(const QVariantMap &changes)
    {
        const int id = call("spStorageEmpty").toInt();
        QVariantMap all{{"DLG_CUST_NAME", "Иванов И.И."}, {"ID_SEASON_LKP_SEASON_F_NAME", 1},
                        {"TSIZE", "205/55 R16"}, {"CNT", 4}};
        for (auto it = changes.begin(); it != changes.end(); ++it)
            all.insert(it.key(), it.value());
        edit(id, all);
        return id;
    }
    static QDateTime day(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }
};
