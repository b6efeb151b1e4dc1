#pragma once
// Shared ground for the order, payment and salary procedure tests: a small
// price list, employees, and calls made the way the windows make them
// (list row in, data array out, by position).

#include "tests/common/TestDb.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

class OrderFixture : public DbTest {
protected:
    int lastId(const QString &table) { return scalar("SELECT MAX(ID) FROM " + table).toInt(); }
    int count(const QString &tableAndWhere) { return scalar("SELECT COUNT(*) FROM " + tableAndWhere).toInt(); }

    // PAYOUT 1 is "% зарплаты", 2 "Фикс. сумма".
    int addService(const QString &name, double price, double nds, const QVariant &payout = {},
                   const QVariant &payvalue = {})
    {
        db().execute("INSERT INTO SERV (SERV_NAME, PRICE, NDS, PAYOUT, PAYVALUE) VALUES (?, ?, ?, ?, ?)",
                     {name, price, nds, payout, payvalue});
        return lastId("SERV");
    }
    int addEmployee(const QString &name)
    {
        db().execute("INSERT INTO EMPLS (EMPL_NAME) VALUES (?)", {name});
        return lastId("EMPLS");
    }
    void assign(int service, int employee)
    {
        db().execute("INSERT INTO SERVEMPL (ID_SERV, ID_EMPL) VALUES (?, ?)", {service, employee});
    }

    QVariant call(const QString &proc, const QVariantList &values = {})
    {
        dm().Query().execProc(proc, values);
        return dm().Query().firstOutput();
    }

    // Column names of a selectable procedure's result, with their rows.
    QVector<QVariantList> selectAll(const QString &sql, const QVariantList &params, QStringList *names)
    {
        QVector<TFieldInfo> fields;
        auto rows = db().select(sql, params, &fields);
        names->clear();
        for (const TFieldInfo &f : fields)
            *names << f.name;
        return rows;
    }
    // One row of a list as name -> value, as a card sees it.
    QVariantMap rowOf(const QString &sql, const QVariantList &params, int id)
    {
        QStringList names;
        const auto rows = selectAll(sql, params, &names);
        for (const QVariantList &row : rows) {
            if (row.value(0).toInt() != id)
                continue;
            QVariantMap result;
            for (int i = 0; i < names.size(); ++i)
                result.insert(names[i], row.value(i));
            return result;
        }
        return {};
    }
    // Data array in the list's column order, with some values replaced.
    QVariantList dataArray(const QString &sql, const QVariantList &params, int id, const QVariantMap &changes)
    {
        QStringList names;
        const auto rows = selectAll(sql, params, &names);
        for (const QVariantList &row : rows) {
            if (row.value(0).toInt() != id)
                continue;
            QVariantList values = row;
            for (auto it = changes.begin(); it != changes.end(); ++it) {
                const int col = names.indexOf(it.key());
                EXPECT_GE(col, 0) << it.key().toStdString();
                if (col >= 0)
                    values[col] = it.value();
            }
            return values;
        }
        ADD_FAILURE() << "row " << id << " not listed by " << sql.toStdString();
        return {};
    }

    QVariantMap order(int id) { return rowOf("SELECT * FROM spOrdersOpen", {}, id); }
    // What the order card does on "Принять": the list row, edited, by position.
    int saveOrder(int id, const QVariantMap &changes)
    {
        return call("spOrdersEdit", dataArray("SELECT * FROM spOrdersOpen", {}, id, changes)).toInt();
    }
    QVariantMap line(int orderId, int lineId) { return rowOf("SELECT * FROM spOrdServOpen(?)", {orderId}, lineId); }
    // A service added through the picker, then its quantity and employee set in the grid.
    int addLine(int orderId, int service, const QVariant &cnt = 1, const QVariant &employee = {})
    {
        const int id = call("spOrdServAdd", {orderId, service}).toInt();
        call("spOrdServEdit", dataArray("SELECT * FROM spOrdServOpen(?)", {orderId}, id,
                                        {{"CNT", cnt}, {"SYS_ID_EMPL", employee}}));
        return id;
    }

    // The payment dialog accepted: its row, with the amount and the remaining debt.
    struct Taken {
        int id = 0;
        double debt = 0;
    };
    Taken takePayment(int orderId, const QVariant &amount, int type = 1)
    {
        const auto rows = db().select("SELECT * FROM spPaymentsDialog(?)", {orderId});
        EXPECT_EQ(rows.size(), 1);
        if (rows.size() != 1)
            return {};
        QVariantList row = rows[0];
        Taken t{row[0].toInt(), row[5].toDouble()};
        row[1] = dm().GetCountNumPayments();
        row[2] = QDateTime::currentDateTime();
        row[3] = type;
        row[6] = amount;
        row[7] = amount.isNull() ? QVariant() : QVariant(t.debt - amount.toDouble());
        EXPECT_EQ(call("spPaymentsEdit", row).toInt(), t.id);
        return t;
    }
    // Debt the dialog would offer now; the probe payment is discarded again.
    double currentDebt(int orderId)
    {
        const auto rows = db().select("SELECT ID, DEBT FROM spPaymentsDialog(?)", {orderId});
        EXPECT_EQ(rows.size(), 1);
        if (rows.isEmpty())
            return 0;
        call("spPaymentsDel", {rows[0][0]});
        return rows[0][1].toDouble();
    }
};
