// The summary window over a real database: panels, empty data, a backward
// period, the quick choices and the double-click hooks. Pictures for a person
// to look at are written when VELMORA_SCREENSHOTS names a folder.

#include "orders/uSummaryFM.h"
#include "tests/ui/UiTest.h"
#include "ui/uCsvExport.h"
#include "ui/uDatasetModel.h"

#include <QAction>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// A moment in March 2026 on day d at hour h, 10 by default. The sample data and its checks use
// these dates.
QDateTime at(int d, int h = 10) { return QDateTime(QDate(2026, 3, d), QTime(h, 0)); }

} // namespace

class SummaryWindowTest : public UiTest {
protected:
    // Inserts a row and returns MAX(ID) of its table as the new row's ID. This relies on each
    // insert getting the highest ID.
    int addRow(const QString &sql, const QVariantList &values, const QString &table)
    {
        db().execute(sql, values);
        return scalar("SELECT MAX(ID) FROM " + table).toInt();
    }
    int petrov = 0, wash = 0;
    // A few days of a small shop in March 2026.
    void fill()
    {
        const int ivan = addRow("INSERT INTO EMPLS (EMPL_NAME) VALUES (?)", {"Иванов Иван"}, "EMPLS");
        const int olga = addRow("INSERT INTO EMPLS (EMPL_NAME, ID_ESTAT) VALUES (?, 2)", {"Смирнова Ольга"}, "EMPLS");
        petrov = addRow("INSERT INTO CUST (CUST_NAME) VALUES (?)", {"Петров П. П."}, "CUST");
        const int sidorov = addRow("INSERT INTO CUST (CUST_NAME) VALUES (?)", {"ООО «Сидоров и партнёры»"}, "CUST");
        // Every service is priced before a 20% NDS. For example, 2400 becomes 2880 with tax, and
        // 350 becomes 420.
        const QString serv = "INSERT INTO SERV (SERV_NAME, PRICE, NDS, PAYOUT, PAYVALUE) VALUES (?, ?, 20, ?, ?)";
        const int mount = addRow(serv, {"Шиномонтаж R17 (комплект)", 2400, 1, 10}, "SERV");
        const int balance = addRow(serv, {"Балансировка колеса R13–R15", 350, 2, 50}, "SERV");
        wash = addRow(serv, {"Мойка колёс", 150, 2, 20}, "SERV");
        struct Order {
            int day, status, mode, customer, service, cnt, empl;
            double paid;
        };
        // Orders in mode 3 get a close date at 18:00 of their day. Each order with a positive paid
        // amount gets a PAY row at 19:00 linked to it through ORDPAY.
        const Order orders[] = {
            {2, 4, 3, petrov, mount, 1, ivan, 2880},   {2, 4, 3, sidorov, balance, 4, olga, 1000},
            {5, 3, 3, sidorov, mount, 1, ivan, 0},     {9, 2, 3, petrov, wash, 4, olga, 0},
            {12, 4, 3, petrov, balance, 2, ivan, 840}, {17, 1, 1, sidorov, wash, 2, olga, 100},
        };
        for (const Order &o : orders) {
            const int id = addRow("INSERT INTO ORDERS (ID_STAT, MODE, PERF_DATE, CLOSE_DATE, ID_CUST) VALUES (?, ?, ?, ?, ?)",
                                  {o.status, o.mode, at(o.day), o.mode == 3 ? QVariant(at(o.day, 18)) : QVariant(),
                                   o.customer},
                                  "ORDERS");
            db().execute("INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT) VALUES (?, ?, ?, ?)",
                         {id, o.service, o.empl, o.cnt});
            if (o.paid > 0) {
                const int pay = addRow("INSERT INTO PAY (PAYDATE, ID_TYPE, PAYMENT) VALUES (?, 1, ?)",
                                       {at(o.day, 19), o.paid}, "PAY");
                db().execute("INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (?, ?)", {id, pay});
            }
        }
        // A payment of type 2 not linked to any order. It appears as money out in the 5 March
        // revenue row.
        db().execute("INSERT INTO PAY (PAYDATE, ID_TYPE, PAYMENT) VALUES (?, 2, 1500)", {at(5)});   // a purchase
    }
    // Every chart tab of a panel shows its chart (the last tab is the table).
    static bool charted(QTabWidget *panel)
    {
        // Every tab but the last must hold a stack showing page 0. A panel with only one tab does
        // not count as charted.
        for (int i = 0; i + 1 < panel->count(); ++i) {
            auto *s = qobject_cast<QStackedWidget *>(panel->widget(i));
            if (!s || s->currentIndex() != 0)
                return false;
        }
        return panel->count() > 1;
    }
    static bool allSayNoData(TSummaryFM &w)
    {
        // True when every stkChart stack shows the "Нет данных" label. It is also true when none
        // are found.
        for (QStackedWidget *s : w.findChildren<QStackedWidget *>("stkChart")) {
            auto *label = qobject_cast<QLabel *>(s->currentWidget());
            if (!label || label->text() != QStringLiteral("Нет данных"))
                return false;
        }
        return true;
    }
};

TEST_F(SummaryWindowTest, PanelsShowThePeriodsFiguresAndDoubleClicksAskForTheRecord)
{
    fill();
    TSummaryFM w;
    w.resize(1200, 800);
    w.show();
    w.setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_TRUE(w.lblMessage->text().isEmpty()) << w.lblMessage->text().toStdString();
    for (QTabWidget *p : {w.pcRevenue, w.pcOrders, w.pcServices, w.pcPeople})
        EXPECT_TRUE(charted(p)) << p->objectName().toStdString();

    // 2 March: 2880 + 1000 in; 5 March: the purchase out; then 12 and 17 March in
    ASSERT_EQ(w.tblRevenue->rowCount(), 4);
    EXPECT_EQ(w.tblRevenue->item(0, 0)->text(), "02.03.2026");
    EXPECT_EQ(w.tblRevenue->item(0, 1)->text(), formatMoney(3880));
    EXPECT_EQ(w.tblRevenue->item(1, 2)->text(), formatMoney(1500));
    // Four status rows plus two stage rows.
    EXPECT_EQ(w.tblOrders->rowCount(), 4 + 2);   // every status; stages 1 and 3
    // the services table is ranked by sum: the mounts of 2 and 5 March lead
    ASSERT_EQ(w.tblServices->rowCount(), 3);
    EXPECT_EQ(w.tblServices->item(0, 0)->text(), "Шиномонтаж R17 (комплект)");
    // Two mounts, on 2 and 5 March, one each at 2880 with tax: 2 × 2880 = 5760. That puts them
    // first by sum.
    EXPECT_EQ(w.tblServices->item(0, 2)->text(), formatMoney(5760));
    EXPECT_EQ(w.tblServices->item(2, 0)->text(), "Мойка колёс");
    // Only the closed 9 March order's 4 washes are counted, not the open order's 2.
    EXPECT_EQ(w.tblServices->item(2, 1)->text(), "4");   // the open order's washes do not count

    QList<int> services, customers;
    QObject::connect(&w, &TSummaryFM::serviceRequested, [&](int id) { services << id; });
    QObject::connect(&w, &TSummaryFM::customerRequested, [&](int id) { customers << id; });
    // Activating a cell of the wash row must request that service's ID. The debts table likewise
    // requests the customer found by name.
    emit w.tblServices->itemActivated(w.tblServices->item(2, 1));
    EXPECT_EQ(services, QList<int>{wash});
    ASSERT_GE(w.tblDebts->rowCount(), 1);
    for (int r = 0; r < w.tblDebts->rowCount(); ++r)
        if (w.tblDebts->item(r, 0)->text() == "Петров П. П.")
            emit w.tblDebts->itemActivated(w.tblDebts->item(r, 1));
    EXPECT_EQ(customers, QList<int>{petrov});
    EXPECT_TRUE(messages.empty());

    // the figures copy as a spreadsheet takes them
    w.tblServices->clearSelection();
    // With no selection the whole table is copied: the header plus 3 rows, so 4 line ends.
    EXPECT_EQ(tableText(w.tblServices).count('\n'), 1 + 3);
    w.tblServices->selectRow(1);
    // With one row selected, only the header and that row are copied, tab-separated. Balancing is
    // 4 + 2 = 6 at 420, which is 2520.
    EXPECT_EQ(tableText(w.tblServices),
              "Услуга\tВыполнено\tСумма\nБалансировка колеса R13–R15\t6\t" + formatMoney(2520) + "\n");

    // and go to a spreadsheet whole, figures without their grouping
    QTemporaryDir out;
    // A fixed path replaces the file dialog. It is reset to nullptr afterwards so that later
    // exports ask again.
    CsvExport::setFileChooser([&](QWidget *, const QString &) { return out.filePath("services.csv"); });
    QAction *csv = nullptr;
    for (QAction *a : w.tblServices->actions())
        if (a->text() == QStringLiteral("Экспорт в CSV…"))
            csv = a;
    ASSERT_NE(csv, nullptr);
    csv->trigger();
    CsvExport::setFileChooser(nullptr);
    QFile f(out.filePath("services.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file begins with the UTF-8 byte order mark, which is skipped before reading the text.
    // After it come semicolon-separated fields, CRLF line ends and sums such as 5760,00 without
    // grouping.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Услуга;Выполнено;Сумма\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Шиномонтаж R17 (комплект);2;5760,00\r\n"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1 + 3);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SummaryWindowTest, EmptyDataAndABackwardPeriodSayNoDataWithoutABox)
{
    TSummaryFM w;
    w.show();
    // the current month, opened on a shop with nothing in it
    const auto month = TSummaryFM::quickPeriod(TSummaryFM::TQuickPeriod::Month, QDate::currentDate());
    EXPECT_EQ(w.deBegin->date(), month.first);
    EXPECT_EQ(w.deEnd->date(), month.second);
    EXPECT_TRUE(allSayNoData(w));
    EXPECT_TRUE(w.lblMessage->text().isEmpty());

    fill();
    // A period that runs backward shows a message in the label rather than a box, and the tables
    // stay empty.
    w.setPeriod(QDate(2026, 3, 31), QDate(2026, 3, 1));
    EXPECT_EQ(w.lblMessage->text(), "Начало периода позже его конца");
    EXPECT_TRUE(allSayNoData(w));
    EXPECT_EQ(w.tblRevenue->rowCount(), 0);

    // typing the dates goes through the filter timer, as every list window's filter does
    w.deEnd->setDate(QDate(2026, 3, 31));
    w.deBegin->setDate(QDate(2026, 3, 1));
    // Changing a date only starts the filter timer. The loop processes events in 20 ms slices for
    // at most 5 seconds until the timer has fired.
    EXPECT_TRUE(w.tmrFilter->isActive());
    QElapsedTimer waited;
    waited.start();
    while (w.tmrFilter->isActive() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(w.lblMessage->text().isEmpty());
    EXPECT_EQ(w.tblRevenue->rowCount(), 4);
    EXPECT_TRUE(messages.empty());
}

// Each case gives a day and the whole-day period that quickPeriod must return for it. 9 March 2026
// is a Monday, so both 11 and 15 March fall in the week ending on Sunday the 15th. February 2028
// is a leap month and ends on the 29th.
TEST(SummaryQuickPeriods, WholeDaysAroundTheGivenDay)
{
    using K = TSummaryFM::TQuickPeriod;
    struct Case {
        K kind;
        QDate today, from, to;
    };
    const Case cases[] = {
        {K::Today, QDate(2026, 3, 11), QDate(2026, 3, 11), QDate(2026, 3, 11)},
        {K::Week, QDate(2026, 3, 11), QDate(2026, 3, 9), QDate(2026, 3, 15)},    // Monday to Sunday
        {K::Week, QDate(2026, 3, 15), QDate(2026, 3, 9), QDate(2026, 3, 15)},
        {K::Month, QDate(2028, 2, 10), QDate(2028, 2, 1), QDate(2028, 2, 29)},
        {K::Year, QDate(2026, 12, 31), QDate(2026, 1, 1), QDate(2026, 12, 31)},
    };
    for (const Case &c : cases) {
        const auto p = TSummaryFM::quickPeriod(c.kind, c.today);
        EXPECT_EQ(p.first, c.from) << c.today.toString().toStdString();
        EXPECT_EQ(p.second, c.to) << c.today.toString().toStdString();
    }
}

TEST_F(SummaryWindowTest, Screenshots)
{
    const QString out = qEnvironmentVariable("VELMORA_SCREENSHOTS");
    // Skipped unless the environment variable names a folder. The pictures are saved only for a
    // person to look at.
    if (out.isEmpty())
        GTEST_SKIP() << "VELMORA_SCREENSHOTS not set";
    QDir().mkpath(out);
    fill();
    TSummaryFM w;
    w.resize(1100, 720);
    w.show();
    w.setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + "/summary_charts.png"));
    // The second chart tabs of two panels, then the last (table) tab of every panel. Then the
    // first tabs again for a whole year and for an empty January 2025.
    for (QTabWidget *p : {w.pcOrders, w.pcPeople})
        p->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + "/summary_second_charts.png"));
    for (QTabWidget *p : {w.pcRevenue, w.pcOrders, w.pcServices, w.pcPeople})
        p->setCurrentIndex(p->count() - 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + "/summary_tables.png"));
    for (QTabWidget *p : {w.pcRevenue, w.pcOrders, w.pcServices, w.pcPeople})
        p->setCurrentIndex(0);
    w.setPeriod(QDate(2026, 1, 1), QDate(2026, 12, 31));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + "/summary_year.png"));
    w.setPeriod(QDate(2025, 1, 1), QDate(2025, 1, 31));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(out + "/summary_empty.png"));
}
