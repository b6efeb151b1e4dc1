// The shop summary's lists over a period, read through the data module's datasets
// as the window reads them, on a small shop whose figures are worked out by hand.

#include "tests/db/OrderFixture.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm"); }
QDateTime day(const char *text) { return at((QByteArray(text) + " 00:00").constData()); }

} // namespace

class SummaryProcTest : public OrderFixture {
protected:
    // Rows of a summary list for the period, as name -> value.
    QVector<QVariantMap> list(const QString &name, const QVariant &from, const QVariant &to)
    {
        TListDataset *ds = dm().dataset(name);
        EXPECT_NE(ds, nullptr) << name.toStdString();
        if (!ds)
            return {};
        ds->setParam("DATE_FROM", from);
        ds->setParam("DATE_TO", to);
        ds->refresh();
        QVector<QVariantMap> rows;
        for (int r = 0; r < ds->rowCount(); ++r) {
            QVariantMap row;
            for (const TFieldInfo &f : ds->fields())
                row.insert(f.name, ds->value(r, f.name));
            rows << row;
        }
        return rows;
    }
    static QStringList summaryLists()
    {
        return {"spSummaryRevenueOpen", "spSummaryOrdersOpen", "spSummaryServicesOpen", "spSummaryPeopleOpen"};
    }

    int addCustomer(const QString &name)
    {
        db().execute("INSERT INTO CUST (CUST_NAME) VALUES (?)", {name});
        return lastId("CUST");
    }
    int addOrder(const QVariant &status, const QVariant &mode, const QVariant &perf, const QVariant &close,
                 const QVariant &customer)
    {
        db().execute("INSERT INTO ORDERS (ID_STAT, MODE, PERF_DATE, CLOSE_DATE, ID_CUST) VALUES (?, ?, ?, ?, ?)",
                     {status, mode, perf, close, customer});
        return lastId("ORDERS");
    }
    void addOrderLine(int order, int service, int cnt, const QVariant &employee = {})
    {
        db().execute("INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) VALUES (?, ?, ?, ?)",
                     {order, service, employee, cnt});
    }
    // A payment of the given type on the given moment, linked to an order or to none.
    void addPayment(const QVariant &order, int type, double amount, const QDateTime &when)
    {
        db().execute("INSERT INTO PAY (PAYNUM, PAYDATE, ID_TYPE, PAYMENT) VALUES ('П', ?, ?, ?)", {when, type, amount});
        if (!order.isNull())
            db().execute("INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (?, ?)", {order, lastId("PAY")});
    }

    int ivan = 0, olga = 0, idle = 0;
    int petrov = 0, sidorov = 0;
    int mount = 0, balance = 0, wash = 0, vulc = 0, carwash = 0;

    /* March 2026 (S = price with VAT 20 %):
         mount   "Шиномонтаж"   1000 -> S 1200, fixed 300 a line
         balance "Балансировка"  500 -> S  600, 10 % of the price per unit
         wash    "Мойка"         250 -> S  300, no pay-out
         vulc    "Вулканизация"  500 -> S  600, fixed 150 a line
         carwash "Автомойка"     500 -> S  600, 20 % of the price per unit
         nine "Доп 1".."Доп 9"    10 -> S   10, no VAT
       Orders: 1 Petrov, placed and executed 1 March: mount x1 + balance x4 (Ivan) = 3600, paid 3600.
               2 Sidorov, placed 31 March 23:30, executed 23:59: wash x2, vulc x1, carwash x1 (Olga) = 1800, paid 500.
               3 Petrov, placed 15 March, open: mount x1 (Ivan) = 1200, unpaid.
               4 Sidorov, placed and executed 28 February 23:59: mount x1 (Ivan) = 1200, paid 1 April.
               5 Petrov, placed and executed 1 April 00:00: balance x1 (Ivan) = 600.
               6 placed 10 March, no status, stage, lines or customer.
               7 no customer, executed 20 March: the nine extras, one each. */
    void fillShop()
    {
        ivan = addEmployee("Иван");
        olga = addEmployee("Ольга");
        idle = addEmployee("Пётр");
        db().execute("UPDATE EMPLS SET ID_ESTAT = 2, FINISH_DATE = ? WHERE ID = ?", {day("2026-03-15"), olga});
        petrov = addCustomer("Петров");
        sidorov = addCustomer("Сидоров");
        mount = addService("Шиномонтаж", 1000, 20, 2, 300);
        balance = addService("Балансировка", 500, 20, 1, 10);
        wash = addService("Мойка", 250, 20);
        vulc = addService("Вулканизация", 500, 20, 2, 150);
        carwash = addService("Автомойка", 500, 20, 1, 20);

        const int o1 = addOrder(4, 3, at("2026-03-01 09:00"), at("2026-03-01 17:00"), petrov);
        addOrderLine(o1, mount, 1, ivan);
        addOrderLine(o1, balance, 4, ivan);
        addPayment(o1, 1, 3600, at("2026-03-01 10:00"));
        const int o2 = addOrder(3, 3, at("2026-03-31 23:30"), at("2026-03-31 23:59"), sidorov);
        addOrderLine(o2, wash, 2, olga);
        addOrderLine(o2, vulc, 1, olga);
        addOrderLine(o2, carwash, 1, olga);
        addPayment(o2, 1, 500, at("2026-03-31 23:59"));
        const int o3 = addOrder(2, 2, at("2026-03-15 12:00"), {}, petrov);
        addOrderLine(o3, mount, 1, ivan);
        const int o4 = addOrder(4, 3, at("2026-02-28 23:59"), at("2026-02-28 23:59"), sidorov);
        addOrderLine(o4, mount, 1, ivan);
        addPayment(o4, 1, 1200, day("2026-04-01"));
        const int o5 = addOrder(4, 3, day("2026-04-01"), day("2026-04-01"), petrov);
        addOrderLine(o5, balance, 1, ivan);
        addOrder({}, {}, at("2026-03-10 08:00"), {}, {});
        const int o7 = addOrder(4, 3, at("2026-03-20 08:00"), at("2026-03-20 18:00"), {});
        for (int i = 1; i <= 9; ++i)
            addOrderLine(o7, addService(QString("Доп %1").arg(i), 10, 0), 1);
        // money with no order: a purchase on 1 March, a tip on 10 March, a refund in February
        addPayment({}, 2, 200, at("2026-03-01 12:00"));
        addPayment({}, 1, 50, at("2026-03-10 15:00"));
        addPayment({}, 2, 100, at("2026-02-28 10:00"));
    }
};

TEST_F(SummaryProcTest, RevenuePerDayWithTheLastDayIncluded)
{
    fillShop();
    struct Day {
        QDate date;
        double income, expense;
    };
    auto check = [&](const QVariant &from, const QVariant &to, const QVector<Day> &expected) {
        const auto rows = list("spSummaryRevenueOpen", from, to);
        ASSERT_EQ(rows.size(), expected.size()) << from.toString().toStdString();
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]["PAY_DATE"].toDateTime(), QDateTime(expected[i].date, QTime(0, 0)));
            EXPECT_NEAR(rows[i]["INCOME"].toDouble(), expected[i].income, 1e-6);
            EXPECT_NEAR(rows[i]["EXPENSE"].toDouble(), expected[i].expense, 1e-6);
        }
    };
    check(day("2026-03-01"), day("2026-03-31"),
          {{QDate(2026, 3, 1), 3600, 200}, {QDate(2026, 3, 10), 50, 0}, {QDate(2026, 3, 31), 500, 0}});
    // whole days whatever the time of day the bounds carry
    check(at("2026-03-31 23:00"), at("2026-03-31 08:00"), {{QDate(2026, 3, 31), 500, 0}});
    check(day("2026-02-28"), day("2026-02-28"), {{QDate(2026, 2, 28), 0, 100}});
    check(day("2026-04-01"), day("2026-04-30"), {{QDate(2026, 4, 1), 1200, 0}});
}

TEST_F(SummaryProcTest, OrdersOfThePeriodByStatusAndStage)
{
    fillShop();
    const auto rows = list("spSummaryOrdersOpen", day("2026-03-01"), day("2026-03-31"));
    QStringList got;
    for (const QVariantMap &r : rows)
        got << QString("%1/%2/%3=%4").arg(r["SYS_KIND"].toString(), r["SYS_REF_ID"].toString(), r["NAME"].toString(),
                                          r["CNT"].toString());
    EXPECT_EQ(got, (QStringList{"1/2/Не готов=1", "1/3/Не оплачен=1", "1/4/Закрыт=2", "1//Не указан=1",
                                "2/2/Принят к исполнению=1", "2/3/Исполнен=3", "2//Не указан=1"}));
    QList<int> ids;
    for (const QVariantMap &r : rows)
        ids << r["ID"].toInt();
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4, 5, 6, 7}));   // a key per row for the list's cursor
}

TEST_F(SummaryProcTest, TopTenServicesBySumThenQuantityThenName)
{
    fillShop();
    const auto rows = list("spSummaryServicesOpen", day("2026-03-01"), day("2026-03-31"));
    QStringList got;
    for (const QVariantMap &r : rows)
        got << QString("%1 %2 %3").arg(r["SERV_NAME"].toString(), r["CNT"].toString(), r["SUMM"].toString());
    // the open order 3 and the orders of February and April do not count;
    // "Мойка" ties "Автомойка" and "Вулканизация" on the sum and leads on quantity,
    // those two tie on both and go by name, as do the extras cut after the tenth
    EXPECT_EQ(got, (QStringList{"Балансировка 4 2400", "Шиномонтаж 1 1200", "Мойка 2 600", "Автомойка 1 600",
                                "Вулканизация 1 600", "Доп 1 1 10", "Доп 2 1 10", "Доп 3 1 10", "Доп 4 1 10",
                                "Доп 5 1 10"}));
    EXPECT_EQ(rows.first()["ID"].toInt(), balance);   // the key a double-click opens the service by
}

TEST_F(SummaryProcTest, EarningsByTheSalaryRuleAndDebtsOfThePeriodsOrders)
{
    fillShop();
    auto people = [&](const QVariant &from, const QVariant &to) {
        QStringList got;
        for (const QVariantMap &r : list("spSummaryPeopleOpen", from, to))
            got << QString("%1/%2 %3 %4").arg(r["SYS_KIND"].toString(), r["SYS_REF_ID"].toString(), r["NAME"].toString(),
                                               QString::number(r["SUMM"].toDouble(), 'f', 2));
        return got;
    };
    const QString i = QString::number(ivan), o = QString::number(olga);
    const QString p = QString::number(petrov), s = QString::number(sidorov);
    struct Case {
        const char *what;
        QDateTime from, to;
        QStringList expected;
    };
    const Case cases[] = {
        // Ivan: 300 fixed + 10 % of 500 x 4; Olga, dismissed: 150 fixed + 20 % of 500, the wash pays nothing.
        // Sidorov owes 1800 - 500 of order 2; Petrov's order 1 is settled, order 3 is owed in full.
        {"March", day("2026-03-01"), day("2026-03-31"),
         {"1/" + i + " Иван 500.00", "1/" + o + " Ольга 250.00", "2/" + s + " Сидоров 1300.00",
          "2/" + p + " Петров 1200.00"}},
        // order 4 was paid only in April
        {"28 February", day("2026-02-28"), day("2026-02-28"), {"1/" + i + " Иван 300.00", "2/" + s + " Сидоров 1200.00"}},
        {"February to April", day("2026-02-01"), day("2026-04-30"),
         {"1/" + i + " Иван 850.00", "1/" + o + " Ольга 250.00", "2/" + p + " Петров 1800.00",
          "2/" + s + " Сидоров 1300.00"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(people(c.from, c.to), c.expected) << c.what;

    // The salary picker and the employee list count by the same rule over all time: 500 + 300 + 50.
    for (const char *sql : {"SELECT DEBT FROM spGetEmployeeDebt WHERE ID = ?", "SELECT DEBT FROM spEmplsOpen WHERE ID = ?"})
        EXPECT_NEAR(scalar(sql, {ivan}).toDouble(), 850.0, 1e-3) << sql;
}

TEST_F(SummaryProcTest, EmptyAndBackwardPeriodsAndAnEmptyDatabaseListNothing)
{
    struct Case {
        const char *what;
        QVariant from, to;
    };
    const Case cases[] = {
        {"a month of an empty shop", day("2026-03-01"), day("2026-03-31")},
        {"no bounds at all on an empty shop", QVariant(), QVariant()},
    };
    for (const Case &c : cases)
        for (const QString &name : summaryLists())
            EXPECT_TRUE(list(name, c.from, c.to).isEmpty()) << c.what << ' ' << name.toStdString();

    fillShop();
    // "from" after "to" is an empty period; so is a day with nothing done
    for (const QString &name : summaryLists()) {
        EXPECT_TRUE(list(name, day("2026-03-31"), day("2026-03-01")).isEmpty()) << name.toStdString();
        EXPECT_TRUE(list(name, day("2026-01-05"), day("2026-01-05")).isEmpty())
            << name.toStdString();
    }
}

TEST_F(SummaryProcTest, ColumnsShowAsMoneyDatesAndHiddenKeys)
{
    fillShop();
    for (const QString &name : summaryLists()) {
        TListDataset *ds = dm().dataset(name);
        ASSERT_NE(ds, nullptr);
        ds->setParam("DATE_FROM", day("2026-03-01"));
        ds->setParam("DATE_TO", day("2026-03-31"));
        ds->refresh();
        for (const TColumnDesc &c : ds->columnDescs()) {
            const bool money = c.name == "INCOME" || c.name == "EXPENSE" || c.name == "SUMM";
            EXPECT_EQ(c.kind == TColumnKind::Money, money) << name.toStdString() << ' ' << c.name.toStdString();
            EXPECT_EQ(c.kind == TColumnKind::Date, c.name == "PAY_DATE") << c.name.toStdString();
            EXPECT_EQ(c.hiddenInList, c.name == "ID" || c.name.startsWith("SYS_")) << c.name.toStdString();
        }
    }
}

// A shop's database made before the summary existed takes it at its next start.
TEST(SummaryUpgrade, AnExistingDatabaseGetsTheSummaryAtTheNextStart)
{
    QTemporaryDir dir;
    const QString scripts = dir.path() + "/prog/scripts/";
    QDir().mkpath(scripts);
    // everything delivered after the second procedure file
    QStringList later;
    QString newest;
    QDir delivered(TestDb::scriptsFolder());
    for (const QString &f : delivered.entryList({"*.sql"}, QDir::Files)) {
        const QString number = f.section('_', 1).remove("tab").remove("proc").remove(".sql");
        if (f.startsWith("script_proc"))
            newest = std::max(newest, number);
        if (number > "002")
            later << f;
        else
            ASSERT_TRUE(QFile::copy(delivered.filePath(f), scripts + f)) << f.toStdString();
    }

    TDataDM::Options o;
    o.appDataFolder = dir.path() + "/app/";
    o.programFolder = dir.path() + "/prog/";
    QStringList reported;
    o.reportError = [&](const QString &t) { reported << t; };
    auto procedureCount = [](TDataDM &dm) {
        return dm.db()
            .select("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN ('SPSUMMARYREVENUEOPEN', "
                    "'SPSUMMARYORDERSOPEN', 'SPSUMMARYSERVICESOPEN', 'SPSUMMARYPEOPLEOPEN')")
            .value(0)
            .value(0)
            .toInt();
    };
    {
        TDataDM dm(o);
        ASSERT_FALSE(dm.initFailed());
        EXPECT_EQ(dm.GetConfigString("VERSION_INFO"), "002");
        EXPECT_EQ(procedureCount(dm), 0);
        // the shop's own data, taken before the upgrade
        dm.db().execute("INSERT INTO PAY (PAYDATE, ID_TYPE, PAYMENT) VALUES (?, 1, 700)", {day("2026-05-04")});
        dm.db().commit();   // a write of its own is durable when committed, not at the end of the run
    }
    for (const QString &f : later)
        ASSERT_TRUE(QFile::copy(delivered.filePath(f), scripts + f));

    TDataDM dm(o);
    ASSERT_FALSE(dm.initFailed());
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
    EXPECT_EQ(dm.GetConfigString("VERSION_INFO"), newest);
    EXPECT_EQ(procedureCount(dm), 4);
    EXPECT_EQ(dm.db()
                  .select("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN "
                          "('ORDERS_PERF_DATE', 'ORDERS_CLOSE_DATE', 'PAY_PAYDATE')")
                  .value(0)
                  .value(0)
                  .toInt(),
              3);
    EXPECT_TRUE(QDir(scripts).entryList(QDir::Files).isEmpty());
    const auto rows = dm.db().select("SELECT PAY_DATE, INCOME FROM spSummaryRevenueOpen(?, ?)",
                                     {day("2026-05-01"), day("2026-05-31")});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toDouble(), 700.0);
    // the employee list and the salary picker came with the shared earnings rule
    EXPECT_NO_THROW(dm.db().select("SELECT * FROM spEmplsOpen"));
    EXPECT_NO_THROW(dm.db().select("SELECT * FROM spGetEmployeeDebt"));
}
