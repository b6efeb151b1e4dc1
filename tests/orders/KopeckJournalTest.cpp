// The debt in sight: the orders journal's sum, paid and debt with their footers
// over the rows shown, an owing row picked out, the same figures in the CSV, and
// each customer's debt in the customer list, all to the kopeck.

#include "MoneyTest.h"

#include "books/uCustFM.h"
#include "orders/uOrderFM.h"
#include "ui/uCsvExport.h"
#include "ui/uDatasetModel.h"

#include <QFont>

namespace {
// Turns plain spaces into no-break spaces (U+00A0), so expected figures can be written readably
// and still match the grid text, whose thousands groups must use that character for these tests to
// pass.
QString grouped(QString s) { return s.replace(QLatin1Char(' '), QChar(0x00A0)); }

class KopeckJournalTest : public MoneyTest {
protected:
    // newOrder adds the service lines, then spOrdersEdit sets the header: customer by name, mode
    // 2, status 1 and a perform date of now.
    int order(const QString &customer, const QList<Line> &lines)
    {
        const int id = newOrder(lines);
        call("spOrdersEdit", rowArray("SELECT * FROM spOrdersOpen", {}, id,
                                      {{"DLG_CUST_NAME", customer}, {"MODE_LKP_MODE_F_NAME", 2},
                                       {"ID_STAT_LKP_STATUS_F_STAT_NAME", 1}, {"PERF_DATE", QDateTime::currentDateTime()}}));
        return id;
    }
    // Finds the order's row by ID in the dataset and reads the same row index from the model, so
    // dataset and model rows are taken to coincide. "no row" shows up in the failure rather than
    // matching by chance.
    QString cell(TGridFrame *f, int id, const char *field)
    {
        TDatasetModel *m = f->GridView->datasetModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (f->dataset()->value(r, "ID").toInt() == id)
                return m->index(r, f->columnOf(field)).data().toString();
        return "no row";
    }
    // An invalid QVariant when the row is missing, which reads as no colour and a non-bold default
    // font.
    QVariant style(TGridFrame *f, int id, int role)
    {
        TDatasetModel *m = f->GridView->datasetModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (f->dataset()->value(r, "ID").toInt() == id)
                return m->index(r, 0).data(role);
        return {};
    }
};
} // namespace

TEST_F(KopeckJournalTest, SumsPaidAndDebtsAreShownSummedAndExportedExactly)
{
    const struct {
        const char *name;
        QList<std::pair<double, double>> services;   // price, VAT
        double payment;
        const char *summ, *paid, *debt;
    } cases[] = {
        {"Крупный", {{200000.01, 0}}, 200000.01, "200 000,01", "200 000,01", "0,00"},
        {"Трижды", {{1234567.89, 0}, {1234567.89, 0}, {1234567.89, 0}}, 1000000, "3 703 703,67", "1 000 000,00",
         "2 703 703,67"},
        {"НДС", {{333.33, 18}, {0.10, 20}}, 393, "393,45", "393,00", "0,45"},
        {"Копейки", {{0.1, 0}, {0.2, 0}}, 0.3, "0,30", "0,30", "0,00"},
    };
    QMap<QString, int> ids;
    // n gives every service and payment a unique name across all cases.
    int n = 0;
    for (const auto &c : cases) {
        QList<Line> lines;
        for (auto [price, nds] : c.services)
            lines << Line{addService("Услуга " + QString::number(++n), price, nds)};
        ids[c.name] = order(QString::fromUtf8(c.name), lines);
        pay(ids[c.name], c.payment, "Платеж " + QString::number(n));
    }
    TOrdersFM w;
    w.resize(1366, 700);
    w.show();
    QApplication::processEvents();
    settle(w.tmrFilter);
    TGridFrame *f = w.frmOrders;
    ASSERT_EQ(f->GridView->filterModel()->rowCount(), 4);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = ids[c.name];
        EXPECT_EQ(cell(f, id, "SUMM"), grouped(QString::fromUtf8(c.summ)));
        EXPECT_EQ(cell(f, id, "PAID"), grouped(QString::fromUtf8(c.paid)));
        EXPECT_EQ(cell(f, id, "DEBT"), grouped(QString::fromUtf8(c.debt)));
        // Only the rows that owe must carry a colour and a bold font.
        const bool owes = QString::fromUtf8(c.debt) != "0,00";
        EXPECT_EQ(style(f, id, Qt::ForegroundRole).isValid(), owes);
        EXPECT_EQ(style(f, id, Qt::FontRole).value<QFont>().bold(), owes);
    }
    // 200 000,01 + 3 703 703,67 + 393,45 + 0,30
    EXPECT_EQ(footer(f, "SUMM"), grouped("3 904 097,43"));
    EXPECT_EQ(footer(f, "PAID"), grouped("1 200 393,31"));
    EXPECT_EQ(footer(f, "DEBT"), grouped("2 703 704,12"));

    // the CSV holds the same figures, without grouping
    const QVector<QStringList> csv = CsvExport::gridCells(f->GridView);
    ASSERT_EQ(csv.size(), 5);
    // Columns are found by their header caption in the CSV's first row.
    const int summ = csv[0].indexOf(f->GridView->datasetModel()->headerData(f->columnOf("SUMM"), Qt::Horizontal).toString());
    const int debt = csv[0].indexOf(f->GridView->datasetModel()->headerData(f->columnOf("DEBT"), Qt::Horizontal).toString());
    ASSERT_GE(summ, 0);
    ASSERT_GE(debt, 0);
    QStringList sums, debts;
    for (int r = 1; r < csv.size(); ++r) {
        sums << csv[r][summ];
        debts << csv[r][debt];
    }
    // Grid row order is not fixed here, so both lists are sorted before comparing.
    sums.sort();
    debts.sort();
    // Sorted as strings, so "200000,01" comes before "3703703,67" and "393,45".
    EXPECT_EQ(sums, (QStringList{"0,30", "200000,01", "3703703,67", "393,45"}));
    EXPECT_EQ(debts, (QStringList{"0,00", "0,00", "0,45", "2703703,67"}));

    picture(&w, "OrdersJournalMoney");

    // each customer's debt, counted as the payment dialog counts it
    TCustFM customers;
    customers.resize(1366, 700);
    customers.show();
    QApplication::processEvents();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Customers were created by name through spOrdersEdit, so each ID is read back from the
        // order.
        const int cust = scalar("SELECT ID_CUST FROM ORDERS WHERE ID = ?", {ids[c.name]}).toInt();
        EXPECT_EQ(cell(customers.frmCust, cust, "DEBT"), grouped(QString::fromUtf8(c.debt)));
    }
    picture(&customers, "CustomersDebt");
}
