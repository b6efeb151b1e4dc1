// Money as whole kopecks: the value type's own rules, amounts through the order
// procedures exactly as typed, a price list changed under written orders, and a
// shop's database of single-precision money upgraded in place.

#include "tests/db/OrderFixture.h"

#include "db/uMoney.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

namespace {
// Builds an amount straight from whole kopecks.
TMoney kop(qint64 k) { return TMoney::fromKopecks(k); }
const QChar kNbsp(0x00A0);
// Expected texts are written with plain spaces; this turns them into the no-break spaces that
// toString puts between digit groups.
QString grouped(QString s) { return s.replace(QLatin1Char(' '), kNbsp); }
} // namespace

TEST(TMoney, ReadsRoundsAndShowsExactly)
{
    const struct {
        double value;
        qint64 kopecks;
        const char *shown;   // grid text, spaces standing for the no-break group separator
        const char *edit;    // editor and CSV text
    } cases[] = {
        {200000.01, 20000001, "200 000,01", "200000,01"},
        {1234567.89, 123456789, "1 234 567,89", "1234567,89"},
        {333.33, 33333, "333,33", "333,33"},
        {0.1 + 0.2, 30, "0,30", "0,30"},
        {2.675, 268, "2,68", "2,68"},   // rounds as typed, not as its binary neighbour
        {-0.005, -1, "-0,01", "-0,01"},
        {0.004, 0, "0,00", "0,00"},
        {-1180, -118000, "-1 180,00", "-1180,00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // fromDouble rounds to the nearest kopeck, halves away from zero: -0.005 gives -1, 0.004
        // gives 0, and 0.1 + 0.2 gives exactly 30.
        const TMoney m = TMoney::fromDouble(c.value);
        EXPECT_EQ(m.kopecks(), c.kopecks);
        EXPECT_EQ(m.toString(), grouped(QString::fromUtf8(c.shown)));
        EXPECT_EQ(m.toEditText(), QString::fromUtf8(c.edit));
        // A kopeck value turned into a double and read back lands on the same kopeck.
        EXPECT_EQ(TMoney::fromDouble(m.toDouble()), m);   // a stored double reads back to the same kopeck
    }
    // Sums are done in kopecks: 10 + 20 = 30, with no binary remainder.
    EXPECT_EQ(TMoney::fromDouble(0.1) + TMoney::fromDouble(0.2), kop(30));
    // 123456789 × 3 = 370370367 kopecks.
    EXPECT_EQ(TMoney::fromDouble(1234567.89) * 3, kop(370370367));
    // The percentage is taken in kopecks, 33333 × 18 / 100 = 5999.94, and only that result is
    // rounded, to 6000.
    EXPECT_EQ(kop(33333).percent(18), kop(6000));   // 59.9994 rounded once
    // A null value reads as zero kopecks.
    EXPECT_EQ(TMoney::fromVariant(QVariant()), kop(0));
    // An amount too large to hold in kopecks throws instead of wrapping.
    EXPECT_THROW(TMoney::fromDouble(1e300), std::overflow_error);
}

TEST(TMoney, ParsesWhatAPersonTypesAndNothingElse)
{
    const struct {
        const char *text;
        bool ok;
        qint64 kopecks;
    } cases[] = {
        {"200 000,01", true, 20000001}, {"1234567.89", true, 123456789}, {"0,1", true, 10},
        {",5", true, 50},               {"-0,10", true, -10},             {"7", true, 700},
        {"1 234\u00a0567,89", true, 123456789},
        {"", false, 0},                 {"-", false, 0},                  {"1,234", false, 0},
        {"1.2.3", false, 0},            {"abc", false, 0},                {"12345678901234", false, 0},
    };
    // parse accepts a comma or a point, plain or no-break group spaces, a leading comma and a
    // sign; it rejects three decimals, two points, an empty text, a lone minus, letters and the
    // 14-digit number.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The -99 sentinel shows that a refused text leaves the target as it was.
        TMoney m = kop(-99);
        EXPECT_EQ(TMoney::parse(QString::fromUtf8(c.text), m), c.ok);
        EXPECT_EQ(m, c.ok ? kop(c.kopecks) : kop(-99));
    }
}

namespace {
// Builds on OrderFixture, whose call, dataArray, rowOf, addService and addEmployee helpers the
// tests below rely on.
class KopeckTest : public OrderFixture {
protected:
    int addLine(int order, int service, int cnt, const QVariant &employee = {})
    {
        // spOrdServAdd adds the line and returns its id; the line is then saved again through
        // spOrdServEdit with the row dataArray builds from the order's lines for that id, with CNT
        // and the employee given.
        const int line = call("spOrdServAdd", {order, service}).toInt();
        call("spOrdServEdit", dataArray("SELECT * FROM spOrdServOpen(?)", {order}, line,
                                        {{"CNT", cnt}, {"SYS_ID_EMPL", employee}}));
        return line;
    }
    int pay(int order, double amount)
    {
        // Starts from the order's first payment-dialog row and changes fields by position: the
        // fourth becomes 1, the seventh the amount, and the eighth the sixth less the amount.
        QVariantList row = db().select("SELECT * FROM spPaymentsDialog(?)", {order}).value(0);
        row[3] = 1;
        row[6] = amount;
        row[7] = row[5].toDouble() - amount;
        // Returns what spPaymentsEdit gives back, used below as the PAY row's ID.
        return call("spPaymentsEdit", row).toInt();
    }
    TMoney money(const QString &sql, const QVariantList &params = {}) { return TMoney::fromVariant(scalar(sql, params)); }
    TMoney orderColumn(int order, const char *column)
    {
        // Reads one column of the order's row in the journal as an exact kopeck amount.
        return TMoney::fromVariant(rowOf("SELECT * FROM spOrdersOpen", {}, order).value(column));
    }
};
} // namespace

// Each amount is stored as typed, summed in kopecks and owed to the kopeck.
TEST_F(KopeckTest, AmountsAreStoredAndSummedToTheKopeck)
{
    struct Line {
        double price, nds;
        int cnt;
    };
    const struct {
        const char *name;
        QList<Line> lines;
        double payment;
        qint64 total, debt;   // kopecks
    } cases[] = {
        {"payment", {{200000.01, 0, 1}}, 200000.01, 20000001, 0},
        {"three lines", {{1234567.89, 0, 1}, {1234567.89, 0, 1}, {1234567.89, 0, 1}}, 1000000, 370370367, 270370367},
        // 333,33 + 18 % = 393,3294 -> 393,33; 0,10 + 20 % = 0,12; twice each
        {"VAT", {{333.33, 18, 2}, {0.10, 20, 2}}, 0.01, 78690, 78689},
        {"0.1 + 0.2", {{0.1, 0, 1}, {0.2, 0, 1}}, 0.3, 30, 0},
    };
    const int customer = call("spCustEdit2", {QVariant(), "Заказчик", "Адрес", "Телефон"}).toInt();
    qint64 customerDebt = 0;
    int n = 0;
    // Each case makes its own order for the one customer, adds a new service per line, pays once,
    // and checks the journal. For "three lines", 3 × 123456789 = 370370367 kopecks, less 100000000
    // paid, leaves 270370367 owed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int order = call("spOrdersEmpty").toInt();
        db().execute("UPDATE ORDERS SET ID_CUST = ? WHERE ID = ?", {customer, order});
        for (const Line &l : c.lines) {
            const int service = addService("Услуга " + QString::number(++n), l.price, l.nds);
            // The stored price compares equal to the typed double, so nothing was rounded on the
            // way in.
            EXPECT_EQ(scalar("SELECT PRICE FROM SERV WHERE ID = ?", {service}).toDouble(), l.price);
            addLine(order, service, l.cnt);
        }
        const int payment = pay(order, c.payment);
        EXPECT_EQ(scalar("SELECT PAYMENT FROM PAY WHERE ID = ?", {payment}).toDouble(), c.payment);
        EXPECT_EQ(orderColumn(order, "SUMM"), kop(c.total));
        EXPECT_EQ(orderColumn(order, "PAID"), TMoney::fromDouble(c.payment));
        EXPECT_EQ(orderColumn(order, "DEBT"), kop(c.debt));
        // the payment dialog offers the same debt the journal shows
        EXPECT_EQ(TMoney::fromVariant(db().select("SELECT DEBT FROM spPaymentsDialog(?)", {order}).value(0).value(0)),
                  kop(c.debt));
        // The debts add up to 0 + 270370367 + 78689 + 0 = 270449056 kopecks, which the customer
        // list must show.
        customerDebt += c.debt;
    }
    EXPECT_EQ(TMoney::fromVariant(rowOf("SELECT * FROM spCustOpen", {}, customer).value("DEBT")), kop(customerDebt));
}

// A price raised after an order was written reaches new orders only.
TEST_F(KopeckTest, ARaisedPriceLeavesWrittenOrdersAsTheyWere)
{
    const int master = addEmployee("Мастер");
    const int tyres = addService("Шиномонтаж", 1000, 20, 1, 10);   // pays 10 % of the price
    const int wash = addService("Мойка", 300, 0, 2, 50);            // pays 50 a line
    const int customer = call("spCustEdit2", {QVariant(), "Иванов", "", ""}).toInt();
    const QDateTime day(QDate(2026, 5, 4), QTime(12, 0));

    // The old order is given the customer, both dates on the same day and MODE 3, then two tyre
    // lines and one wash line by the master.
    const int old = call("spOrdersEmpty").toInt();
    db().execute("UPDATE ORDERS SET ID_CUST = ?, PERF_DATE = ?, CLOSE_DATE = ?, MODE = 3 WHERE ID = ?",
                 {customer, day, day, old});
    addLine(old, tyres, 2, master);
    addLine(old, wash, 1, master);
    pay(old, 1000);

    // Collects as text every figure the old order affects: the journal sums, each line's price,
    // VAT and sum, the day's summaries by service and by person, the master's earnings and the
    // customer's debt, so that one list comparison covers all of them.
    auto figures = [&](int order) {
        QStringList out;
        const QVariantMap row = rowOf("SELECT * FROM spOrdersOpen", {}, order);
        for (const char *c : {"SUMM", "PAID", "DEBT"})
            out << QString::fromLatin1(c) + "=" + TMoney::fromVariant(row.value(c)).toEditText();
        for (const QVariantList &l : db().select("SELECT SERV_NAME, PRICE, NDS, SUMM FROM spOrdServOpen(?)", {order}))
            out << l[0].toString() + ":" + TMoney::fromVariant(l[1]).toEditText() + "/" + l[2].toString() + "/" +
                       TMoney::fromVariant(l[3]).toEditText();
        for (const QVariantList &r : db().select("SELECT SERV_NAME, SUMM FROM spSummaryServicesOpen(?, ?)", {day, day}))
            out << "top:" + r[0].toString() + "=" + TMoney::fromVariant(r[1]).toEditText();
        for (const QVariantList &r : db().select("SELECT NAME, SUMM FROM spSummaryPeopleOpen(?, ?)", {day, day}))
            out << "people:" + r[0].toString() + "=" + TMoney::fromVariant(r[1]).toEditText();
        out << "earned=" + TMoney::fromVariant(rowOf("SELECT * FROM spEmplsOpen", {}, master).value("DEBT")).toEditText();
        out << "owes=" + TMoney::fromVariant(rowOf("SELECT * FROM spCustOpen", {}, customer).value("DEBT")).toEditText();
        return out;
    };
    const QStringList before = figures(old);
    // 2 × 1200 + 300 = 2700, less 1000 paid; earned 10 % of 2 × 1000 and 50
    EXPECT_TRUE(before.contains("SUMM=2700,00")) << before.join(' ').toStdString();
    EXPECT_TRUE(before.contains("DEBT=1700,00"));
    EXPECT_TRUE(before.contains("earned=250,00"));

    QVariantList row = dataArray("SELECT * FROM spServOpen", {}, tyres, {{"PRICE", 1500.0}});
    call("spServEdit", row);
    // With 20 % VAT, the new price of 1500 gives a sum of 1500 × 1.2 = 1800.
    ASSERT_EQ(scalar("SELECT SUMM FROM SERV WHERE ID = ?", {tyres}).toDouble(), 1800.0);
    // Every figure of the written order is unchanged, because its lines keep the price they were
    // written with.
    EXPECT_EQ(figures(old), before);

    const int fresh = call("spOrdersEmpty").toInt();
    addLine(fresh, tyres, 1, master);
    // A new order takes the new figures: one line at 1800,00 with a price of 1500,00.
    EXPECT_EQ(orderColumn(fresh, "SUMM"), kop(180000));
    EXPECT_EQ(TMoney::fromVariant(db().select("SELECT PRICE FROM spOrdServOpen(?)", {fresh}).value(0).value(0)),
              kop(150000));
}

// A shop's database made by the scripts delivered before this upgrade, with its
// single-precision money, goes through the upgrade keeping every amount shown.
TEST(KopeckUpgrade, AnExistingDatabaseKeepsEveryAmountAndEachLineItsPrice)
{
    QTemporaryDir dir;
    const QString scripts = dir.path() + "/prog/scripts/";
    QDir().mkpath(scripts);
    const QDir delivered(TestDb::scriptsFolder());
    QStringList later;
    for (const QString &f : delivered.entryList({"*.sql"}, QDir::Files)) {
        // The number is what is left after the prefix and ".sql" are removed, compared as text,
        // which matches numeric order only while numbers keep three digits: "005" is after "004".
        const QString number = QString(f).remove(QRegularExpression("^script_(tab|proc)")).remove(".sql");
        if (number > "004")
            later << f;
        else
            ASSERT_TRUE(QFile::copy(delivered.filePath(f), scripts + f)) << f.toStdString();
    }
    // The held-back set must hold the 005 scripts, so the second start has an upgrade to run.
    ASSERT_TRUE(later.contains("script_tab005.sql"));
    ASSERT_TRUE(later.contains("script_proc005.sql"));

    TDataDM::Options o;
    o.appDataFolder = dir.path() + "/app/";
    o.programFolder = dir.path() + "/prog/";
    QStringList reported;
    // Errors are collected rather than shown, so the test can require that there were none.
    o.reportError = [&](const QString &t) { reported << t; };

    struct Serv {
        const char *name;
        double price, nds;
        int payout;
        double payvalue;
    };
    const Serv services[] = {
        {"Крупный", 200000.01, 0, 2, 100}, {"Миллион", 1234567.89, 18, 1, 5},
        {"Треть", 333.33, 18, 1, 12.5},    {"Копейки", 0.10, 20, 2, 0.3},
    };
    // The four orders hold seven lines in all, 1 + 1 + 2 + 3, which is the count every line must
    // match after the upgrade.
    const QList<QList<std::pair<int, int>>> orders = {   // service index, quantity
        {{0, 1}},
        {{1, 3}},
        {{2, 3}, {3, 7}},
        {{0, 1}, {2, 1}, {3, 1}},
    };
    const double payments[] = {200000.01, 1234567.89, 100, 0.3};

    // What the old program showed: every amount rounded to the kopeck at display.
    QMap<QString, QString> before;
    // Nulls show as "null", everything else as the kopeck text an editor shows, so old and new
    // values compare as the user saw them.
    auto shown = [](const QVariant &v) { return v.isNull() ? QString("null") : TMoney::fromVariant(v).toEditText(); };
    {
        TDataDM dm(o);
        ASSERT_FALSE(dm.initFailed());
        // The first module builds the database only from the scripts up to 004.
        ASSERT_EQ(dm.GetConfigString("VERSION_INFO"), "004");
        TFbDatabase &db = dm.db();
        db.execute("INSERT INTO EMPLS (EMPL_NAME) VALUES ('Мастер')");
        for (const Serv &s : services)
            db.execute("INSERT INTO SERV (SERV_NAME, PRICE, NDS, PAYOUT, PAYVALUE) VALUES (?, ?, ?, ?, ?)",
                       {s.name, s.price, s.nds, s.payout, s.payvalue});
        const QVector<QVariantList> ids = db.select("SELECT ID FROM SERV ORDER BY ID");
        db.execute("INSERT INTO CUST (ID, CUST_NAME) VALUES (5, 'Заказчик')");
        for (int i = 0; i < orders.size(); ++i) {
            // Orders take ids 100 to 103 and their payments 200 to 203, so each pair can be linked
            // directly.
            db.execute("INSERT INTO ORDERS (ID, ID_CUST, CLOSE_DATE) VALUES (?, 5, CURRENT_TIMESTAMP)", {100 + i});
            for (auto [s, cnt] : orders[i])
                db.execute("INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) VALUES (?, ?, 1, ?)",
                           {100 + i, ids[s][0], cnt});
            db.execute("INSERT INTO PAY (ID, ID_TYPE, PAYMENT, DEBT, DEBTBALANCE) VALUES (?, 1, ?, 0, 0)",
                       {200 + i, payments[i]});
            db.execute("INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (?, ?)", {100 + i, 200 + i});
        }
        db.execute("INSERT INTO SALARY (ID_EMPL, PERCENT, SUMM) VALUES (1, 33.3, 1234.56)");
        for (const QVariantList &r : db.select("SELECT ID, PRICE, SUMM, PAYVALUE FROM SERV"))
            before.insert("serv" + r[0].toString(), shown(r[1]) + "/" + shown(r[2]) + "/" + shown(r[3]));
        for (const QVariantList &r : db.select("SELECT ID, PAYMENT FROM PAY"))
            before.insert("pay" + r[0].toString(), shown(r[1]));
        // the payment dialog's debt of each order, as it counted it
        for (const QVariantList &r :
             db.select("SELECT O.ID, (SELECT SUM(S.SUMM * OS.CNT) FROM ORDSERV OS JOIN SERV S ON S.ID = OS.ID_SERV "
                       "WHERE OS.ID_ORD = O.ID) - (SELECT SUM(P.PAYMENT) FROM ORDPAY OP JOIN PAY P ON P.ID = OP.ID_PAY "
                       "WHERE OP.ID_ORD = O.ID) FROM ORDERS O"))
            before.insert("debt" + r[0].toString(), shown(r[1]));
        // The master's earnings and the salary row are recorded as shown before the upgrade.
        before.insert("earned", shown(db.select("SELECT DEBT FROM spGetEmployeeDebt").value(0).value(0)));
        before.insert("salary", shown(db.select("SELECT SUMM FROM SALARY").value(0).value(0)));
    }
    // Only now are the later scripts in place, so the next module start runs them over the
    // existing data.
    for (const QString &f : later)
        ASSERT_TRUE(QFile::copy(delivered.filePath(f), scripts + f));

    TDataDM dm(o);
    ASSERT_FALSE(dm.initFailed());
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
    // The version is compared as text, which orders three-digit numbers correctly.
    EXPECT_GE(dm.GetConfigString("VERSION_INFO"), QString("005"));
    TFbDatabase &db = dm.db();

    // every money and percentage column is double precision now (type 27)
    EXPECT_EQ(db.select("SELECT COUNT(*) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                        "RF.RDB$FIELD_SOURCE WHERE F.RDB$FIELD_TYPE = 10 AND RF.RDB$RELATION_NAME NOT STARTING WITH 'RDB$' "
                        "AND RF.RDB$RELATION_NAME NOT STARTING WITH 'MON$' AND RF.RDB$RELATION_NAME NOT STARTING WITH 'SEC$'")
                  .value(0)
                  .value(0)
                  .toInt(),
              0);
    // The same count over procedure parameters must also be zero.
    EXPECT_EQ(db.select("SELECT COUNT(*) FROM RDB$PROCEDURE_PARAMETERS PP JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                        "PP.RDB$FIELD_SOURCE WHERE F.RDB$FIELD_TYPE = 10")
                  .value(0)
                  .value(0)
                  .toInt(),
              0);

    QMap<QString, QString> after;
    for (const QVariantList &r : db.select("SELECT ID, PRICE, SUMM, PAYVALUE FROM SERV"))
        after.insert("serv" + r[0].toString(), shown(r[1]) + "/" + shown(r[2]) + "/" + shown(r[3]));
    for (const QVariantList &r : db.select("SELECT ID, PAYMENT FROM PAY"))
        after.insert("pay" + r[0].toString(), shown(r[1]));
    // After the upgrade each order's debt is read from the journal instead of being computed by
    // hand.
    for (const QVariantList &r : db.select("SELECT ID, DEBT FROM spOrdersOpen"))
        after.insert("debt" + r[0].toString(), shown(r[1]));
    after.insert("earned", shown(db.select("SELECT DEBT FROM spGetEmployeeDebt").value(0).value(0)));
    after.insert("salary", shown(db.select("SELECT SUMM FROM SALARY").value(0).value(0)));
    // One debt was itself a kopeck off: the old dialog multiplied the unrounded
    // single-precision sum 1 456 790,125 by 3. It is now what the lines print:
    // 3 × 1 456 790,13 − 1 234 567,88.
    EXPECT_EQ(before.value("debt101"), "3135802,50");
    EXPECT_EQ(after.value("debt101"), "3135802,51");
    // With that one known difference taken out, every other amount must read exactly as before.
    before.remove("debt101");
    after.remove("debt101");
    EXPECT_EQ(after, before);

    // stored in kopecks: what is read is exactly what is shown
    for (const QVariantList &r : db.select("SELECT PRICE, SUMM FROM SERV UNION ALL SELECT PAYMENT, DEBT FROM PAY"))
        for (const QVariant &v : r)
            EXPECT_EQ(v.toDouble(), TMoney::fromVariant(v).toDouble()) << v.toDouble();
    // every line carries its service's price, VAT, sum and pay-out rule
    EXPECT_EQ(db.select("SELECT COUNT(*) FROM ORDSERV OS JOIN SERV S ON S.ID = OS.ID_SERV WHERE OS.PRICE = S.PRICE "
                        "AND OS.NDS = S.NDS AND OS.SUMM = S.SUMM AND OS.PAYOUT = S.PAYOUT AND OS.PAYVALUE = S.PAYVALUE")
                  .value(0)
                  .value(0)
                  .toInt(),
              7);
    // No script file is left in the scripts folder after the run.
    EXPECT_TRUE(QDir(scripts).entryList(QDir::Files).isEmpty());
}
