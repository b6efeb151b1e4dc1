// Salary journal procedures and what the shop owes each employee.

#include "tests/db/OrderFixture.h"

// Fixture for the salary procedures, built on OrderFixture. Its helpers create orders, close them
// and record payments, then read each employee's debt back from spGetEmployeeDebt.
class SalaryProcTest : public OrderFixture {
protected:
    // Builds a map from employee ID to the third column, DEBT, of spGetEmployeeDebt. The name
    // column is selected but not used. DEBT stays a QVariant so callers can tell a null debt from
    // zero.
    QMap<int, QVariant> debts()
    {
        QMap<int, QVariant> result;
        for (const QVariantList &r : db().select("SELECT ID, EMPL_NAME, DEBT FROM spGetEmployeeDebt"))
            result[r[0].toInt()] = r[2];
        return result;
    }
    // An employee missing from the map gives an invalid QVariant, which toFloat turns into 0. Here
    // "not listed" and "owes nothing" therefore look alike, so tests that must tell them apart use
    // debts() instead.
    float debtOf(int employee) { return debts().value(employee).toFloat(); }
    // An order with the given lines, closed or not.
    int orderWith(const QVector<QPair<int, QVariant>> &lines, const QVariant &employee, bool closed)
    {
        // The order is created empty and every line gets the same employee. Closing comes only
        // after all lines are in.
        const int id = call("spOrdersEmpty").toInt();
        for (const auto &l : lines)
            addLine(id, l.first, l.second, employee);
        if (closed)
            close(id);
        return id;
    }
    void close(int orderId)
    {
        // Closing sets a close date of now and mode 3, which the schema test's seed rows name
        // "Исполнен".
        saveOrder(orderId, {{"CLOSE_DATE", QDateTime::currentDateTime()}, {"MODE_LKP_MODE_F_NAME", 3}});
    }
    int pay(int employee, const QVariant &summ, int type = 1)
    {
        // A row is first created empty and then filled by spSalaryEdit. The positional list runs:
        // key, number, kind, employee, a shown name, pay date, percent, on-date, sum, a shown
        // debt, comment. Kind 1 is the seeded "Зарплата" and 2 is "Аванс".
        const int id = call("spSalaryEmpty").toInt();
        const QVariantList values{id, "1", type, employee, QVariant(), QDateTime::currentDateTime(), QVariant(),
                                  QDateTime::currentDateTime(), summ, 0.0, QVariant()};
        // Getting the same key back shows Edit updated the empty row rather than inserting another
        // one.
        EXPECT_EQ(call("spSalaryEdit", values).toInt(), id);
        return id;
    }
};

TEST_F(SalaryProcTest, EmptyAndEditKeepTheJournal)
{
    // Two seconds of slack let the trigger's stamp compare as not earlier than this moment.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const int first = call("spSalaryEmpty").toInt();
    const int second = call("spSalaryEmpty").toInt();
    EXPECT_GT(second, first);
    const auto blank = db().select("SELECT PAYDATE, NUM, TYPE, ID_EMPL, PERCENT, ONDATE, SUMM, COMMENT FROM SALARY");
    ASSERT_EQ(blank.size(), 2);
    for (const QVariantList &r : blank) {
        EXPECT_GE(r[0].toDateTime(), before);
        // Column 0 is the stamped PAYDATE. Every other column of a blank row must be null, so the
        // loop starts at 1.
        for (int c = 1; c < r.size(); ++c)
            EXPECT_TRUE(r[c].isNull()) << c;
    }

    // The card passes the list row: name and debt are shown, not stored.
    const int empl = addEmployee("Кузнецов");
    const QDateTime paid(QDate(2026, 1, 31), QTime(12, 0));
    const QDateTime forDay(QDate(2026, 1, 1), QTime(0, 0));
    // The shown name "чужое имя" and debt 999.0 are sent on purpose. The checks below find the
    // real name and a SYS_DEBT of 0 instead.
    const QVariantList values{first, "З-1", 2, empl, "чужое имя", paid, 50.0, forDay, 12500.5, 999.0, "январь"};
    EXPECT_EQ(call("spSalaryEdit", values).toInt(), first);

    QStringList names;
    QVariantMap row;
    // Column names are collected so the row can be looked up by name. Only the row whose first
    // column is the edited key is kept.
    const auto rows = selectAll("SELECT * FROM spSalaryOpen", {}, &names);
    for (const QVariantList &r : rows)
        if (r[0].toInt() == first)
            for (int i = 0; i < names.size(); ++i)
                row[names[i]] = r[i];
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row["NUM"].toString(), "З-1");
    EXPECT_EQ(row["TYPE_LKP_SALTYPE_F_NAME"].toInt(), 2);
    EXPECT_EQ(row["SYS_ID_EMPL"].toInt(), empl);
    EXPECT_EQ(row["DLG_EMPL"].toString(), "Кузнецов");
    EXPECT_EQ(row["PAY_DATE"].toDateTime(), paid);
    EXPECT_FLOAT_EQ(row["PERCENT"].toFloat(), 50.0f);
    EXPECT_EQ(row["ON_DATE"].toDateTime(), forDay);
    EXPECT_FLOAT_EQ(row["SUMM"].toFloat(), 12500.5f);
    EXPECT_FLOAT_EQ(row["SYS_DEBT"].toFloat(), 0.0f);
    EXPECT_EQ(row["COMMENT"].toString(), "январь");

    // A payment without an employee is listed with an empty name.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM spSalaryOpen WHERE ID = ? AND DLG_EMPL IS NULL", {second}).toInt(), 1);

    // Without a key Edit inserts, and the trigger dates the new entry now.
    QVariantList fresh = values;
    fresh[0] = QVariant();
    // With a null key the same values create a new row, whose key must be higher than both earlier
    // ones.
    const int third = call("spSalaryEdit", fresh).toInt();
    EXPECT_GT(third, second);
    EXPECT_GE(scalar("SELECT PAYDATE FROM SALARY WHERE ID = ?", {third}).toDateTime(), before);

    // Unknown employee or kind: refused, nothing changes.
    QVariantList bad = values;
    // Index 3 is the employee and 4242 matches none. Index 2 below is the kind, and only kinds 1
    // and 2 exist.
    bad[3] = 4242;
    EXPECT_DB_ERROR(call("spSalaryEdit", bad), "FOREIGN KEY");
    bad = values;
    bad[2] = 3;
    EXPECT_DB_ERROR(call("spSalaryEdit", bad), "FOREIGN KEY");
    // The kind is still 2 and the count is still 3, so neither refused call changed or added a
    // row.
    EXPECT_EQ(scalar("SELECT TYPE FROM SALARY WHERE ID = ?", {first}).toInt(), 2);
    EXPECT_EQ(count("SALARY"), 3);

    call("spSalaryDel", {second});
    // Deleting a key that does not exist raises no error. Only the real delete lowers the count,
    // from 3 to 2.
    call("spSalaryDel", {4242});
    EXPECT_EQ(count("SALARY"), 2);
}

TEST_F(SalaryProcTest, KindsOfPayment)
{
    const auto kinds = db().select("SELECT ID, NAME FROM spSalTypeOpen ORDER BY ID");
    ASSERT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds[0][1].toString(), "Зарплата");
    EXPECT_EQ(kinds[1][1].toString(), "Аванс");

    // The new kind gets key 3 because the generator continues after the two seeded kinds.
    const int added = call("spSalTypeEdit", {QVariant(), "Премия"}).toInt();
    EXPECT_EQ(added, 3);
    EXPECT_EQ(call("spSalTypeEdit", {added, "Премия годовая"}).toInt(), added);
    EXPECT_EQ(scalar("SELECT NAME FROM SAL_TYPE WHERE ID = 3").toString(), "Премия годовая");

    // A kind in use stays.
    pay(addEmployee("Э"), 100, 2);
    EXPECT_DB_ERROR(call("spSalTypeDel", {2}), "FOREIGN KEY");
    call("spSalTypeDel", {added});
    EXPECT_EQ(count("SAL_TYPE"), 2);
}

// Earnings come from service lines of executed orders: a percentage service
// ("% зарплаты") earns that share of the line's price without VAT, any other
// kind its fixed sum once per line.
TEST_F(SalaryProcTest, DebtIsWhatClosedWorkEarnedLessWhatWasPaid)
{
    // From the cases below, the fourth argument is 1 for a percentage service and 2 for a fixed
    // sum. The fifth is the rate or sum, and the second and third are price and VAT.
    const int fixed500 = addService("Фикс 500", 2000, 20, 2, 500);
    const int fixed300 = addService("Фикс 300", 1000, 0, 2, 300);
    const int pct10 = addService("10 % от 1000", 1000, 20, 1, 10);
    const int pct15 = addService("15 % от 333", 333, 0, 1, 15);
    const int noKind = addService("Без вида", 100, 0, QVariant(), 70);
    const int noValue = addService("Без ставки", 100, 0, 1, QVariant());

    using Lines = QVector<QPair<int, QVariant>>;
    struct Case {
        const char *what;
        Lines closedLines;
        Lines openLines;
        QVector<QVariant> payments;
        float debt;
    };
    // Worked examples. Three closed fixed500 lines earn 3 × 500 = 1500 whatever their CNT, the
    // open line earns nothing, and paying 1000 leaves 500. pct10 with CNT 3 earns 10% of 1000 × 3
    // = 300. pct15 with CNT 2 earns 15% of 333 × 2 = 99.9. The last case earns 100 + 500 = 600 and
    // is paid 100 + 50, leaving 450.
    const Case cases[] = {
        {"nothing at all", {}, {}, {}, 0.0f},
        {"three fixed lines, one of CNT 4, paid 600 + 400",
         {{fixed500, 1}, {fixed500, 4}, {fixed500, 1}}, {{fixed500, 1}}, {600, 400}, 500.0f},
        {"two fixed lines of 300, paid 250", {{fixed300, 1}, {fixed300, 1}}, {}, {250}, 350.0f},
        {"payments without closed work", {}, {{fixed300, 1}}, {100, 50}, -150.0f},
        {"percentage times price times quantity", {{pct10, 3}}, {}, {}, 300.0f},
        {"percentage of a fractional price", {{pct15, 2}}, {}, {}, 99.9f},
        {"percentage with zero quantity", {{pct10, 0}}, {}, {}, 0.0f},
        {"percentage without quantity", {{pct10, QVariant()}, {fixed300, 1}}, {}, {}, 300.0f},
        {"no kind counts as a fixed sum", {{noKind, 5}}, {}, {}, 70.0f},
        {"no rate earns nothing", {{noValue, 2}}, {}, {}, 0.0f},
        {"empty payment reduces nothing", {{fixed300, 1}}, {}, {QVariant(), 100}, 200.0f},
        {"advance and salary alike", {{pct10, 1}, {fixed500, 1}}, {}, {QVariant(-1), 50}, 450.0f},
    };
    // The pointers into cases stay valid because the array lives until the end of the test.
    QMap<int, const Case *> employees;
    for (const Case &c : cases) {
        const int empl = addEmployee(c.what);
        employees[empl] = &c;
        // each line in its own order, so one service may repeat
        for (const auto &l : c.closedLines)
            orderWith({l}, empl, true);
        for (const auto &l : c.openLines)
            orderWith({l}, empl, false);
        for (const QVariant &p : c.payments) {
            // QVariant(-1) marks an advance: 100 is paid with kind 2 instead of the default kind
            // 1.
            if (p == QVariant(-1))
                pay(empl, 100, 2);   // an advance of 100
            else
                pay(empl, p);
        }
    }
    const QMap<int, QVariant> got = debts();
    // Equal sizes show that employees with no work, such as "nothing at all", are still listed.
    // The next checks require their debt to be non-null.
    EXPECT_EQ(got.size(), employees.size());   // every employee, with or without work
    for (auto it = employees.begin(); it != employees.end(); ++it) {
        SCOPED_TRACE(it.value()->what);
        ASSERT_TRUE(got.contains(it.key()));
        EXPECT_FALSE(got[it.key()].isNull());
        // The 0.01 tolerance allows for float rounding, as in 99.9.
        EXPECT_NEAR(got[it.key()].toDouble(), it.value()->debt, 0.01);
    }
}

TEST_F(SalaryProcTest, OpenOrderCountsOnceClosedAndDismissedEmployeesStayListed)
{
    const int serv = addService("Фикс 500", 100, 0, 2, 500);
    const int empl = addEmployee("Сменщик");
    orderWith({{serv, 1}}, empl, true);
    const int open = orderWith({{serv, 1}}, empl, false);
    // The open order does not count yet. Closing it adds the second 500, giving 1000.
    EXPECT_FLOAT_EQ(debtOf(empl), 500.0f);
    close(open);
    EXPECT_FLOAT_EQ(debtOf(empl), 1000.0f);

    // A line with no employee earns for nobody; a dismissed employee is still owed.
    orderWith({{serv, 1}}, QVariant(), true);
    // Estate 2 is the seeded "Уволен". The debt stays 1000, and the order line with no employee
    // adds no row, so only one employee is listed.
    db().execute("UPDATE EMPLS SET ID_ESTAT = 2 WHERE ID = ?", {empl});
    EXPECT_FLOAT_EQ(debtOf(empl), 1000.0f);
    EXPECT_EQ(debts().size(), 1);
}
