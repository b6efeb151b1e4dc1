// The shop summary's four lists over 100 000 orders spread across two years,
// each with three service lines and a payment, plus expenses with no order:
// a month and a year, each list alone, all four as the window reads them, and
// the window itself filling and drawing its panels.
//
// The filled database is kept under the build folder and rebuilt only when a
// delivered script changes.

#include "bench/BenchSupport.h"
#include "bench/WidgetBenchMain.h"
#include "orders/uSummaryFM.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kOrders = 100000;

// Orders fall on 730 days from 1 January 2025, about 137 a day; three of four
// are executed the next day; every order has a payment on its own day and
// every tenth day an expense with no order.
QString fillSql()
{
    return QString::fromUtf8(R"(
EXECUTE BLOCK AS
  DECLARE I INTEGER;
  DECLARE K INTEGER;
  DECLARE O INTEGER;
  DECLARE P INTEGER;
  DECLARE D TIMESTAMP;
BEGIN
  I = 1;
  WHILE (I <= 12) DO BEGIN
    INSERT INTO SERV (SERV_NAME, PRICE, NDS, PAYOUT, PAYVALUE)
    VALUES ('Услуга ' || :I, 150 * :I, 20, 1 + MOD(:I, 2), 10);
    INSERT INTO EMPLS (EMPL_NAME, ID_ESTAT) VALUES ('Мастер ' || :I, 1 + MOD(:I, 5) / 4);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= 5000) DO BEGIN
    INSERT INTO CUST (CUST_NAME, FACT_ADDR, PHONES)
    VALUES ('Клиент ' || :I, 'г. Москва, ул. Садовая, д. ' || :I, '+7 900 ' || :I);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= )") + QString::number(kOrders) + QString::fromUtf8(R"() DO BEGIN
    D = CAST('2025-01-01' AS TIMESTAMP) + MOD(:I, 730) + MOD(:I, 10) / 24.0 + 0.375;
    INSERT INTO ORDERS (ID_STAT, MODE, PERF_DATE, ACTIV_DATE, CLOSE_DATE, ID_CUST)
    VALUES (1 + MOD(:I, 4), 1 + MOD(:I, 3), :D, :D,
            CASE WHEN MOD(:I, 4) <> 1 THEN :D + 1 END, 1 + MOD(:I * 7, 5000))
    RETURNING ID INTO :O;
    K = 0;
    WHILE (K < 3) DO BEGIN
      INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT)
      VALUES (:O, 1 + MOD(:I + :K * 4, 12), 1 + MOD(:I + :K, 12), 1 + MOD(:I, 3));
      K = K + 1;
    END
    INSERT INTO PAY (PAYNUM, PAYDATE, ID_TYPE, DEBT, PAYMENT, DEBTBALANCE)
    VALUES ('Платеж ' || :I, :D, 1, 1000, 400 + MOD(:I, 7) * 100, 600)
    RETURNING ID INTO :P;
    INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (:O, :P);
    IF (MOD(:I, 1370) = 0) THEN
      INSERT INTO PAY (PAYNUM, PAYDATE, ID_TYPE, PAYMENT) VALUES ('Расход ' || :I, :D, 2, 5000);
    I = I + 1;
  END
END)");
}

QString filledDatabase() { return filledBenchDatabase(QStringLiteral("summary100k"), fillSql(), kOrders); }

TDataDM &dm()
{
    static std::unique_ptr<TDataDM> module;
    if (!module)
        module = openFilledDatabase(filledDatabase());
    return *module;
}

const char *const kLists[] = {"spSummaryRevenueOpen", "spSummaryOrdersOpen", "spSummaryServicesOpen",
                              "spSummaryPeopleOpen"};

// Range 0: June 2026; range 1: July 2025 to June 2026.
QDate periodFrom(int which) { return which == 0 ? QDate(2026, 6, 1) : QDate(2025, 7, 1); }
QDate periodTo() { return QDate(2026, 6, 30); }

int readList(const char *name, int which)
{
    TListDataset *ds = dm().dataset(QString::fromLatin1(name));
    ds->setParam(QStringLiteral("DATE_FROM"), QDateTime(periodFrom(which), QTime(0, 0)));
    ds->setParam(QStringLiteral("DATE_TO"), QDateTime(periodTo(), QTime(0, 0)));
    ds->refresh();
    return ds->rowCount();
}

void setLabel(benchmark::State &state) { state.SetLabel(state.range(0) == 0 ? "month" : "year"); }

// All four lists, as the window refreshes its panels.
void BM_Summary_AllFour(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const char *name : kLists)
            rows += readList(name, int(state.range(0)));
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
    setLabel(state);
}

void BM_Summary_One(benchmark::State &state)
{
    const char *name = kLists[state.range(1)];
    int rows = 0;
    for (auto _ : state) {
        rows = readList(name, int(state.range(0)));
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
    state.SetLabel(std::string(state.range(0) == 0 ? "month " : "year ") + name);
}

// The window on screen: the four lists read, tables filled, charts built and drawn.
void BM_SummaryWindow_Refresh(benchmark::State &state)
{
    dm();
    DataDM = &dm();
    TSummaryFM w;
    w.resize(1100, 720);
    w.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w.setPeriod(periodFrom(int(state.range(0))), periodTo());
        QCoreApplication::processEvents();
    }
    setLabel(state);
}

}  // namespace

BENCHMARK(BM_SummaryWindow_Refresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Summary_AllFour)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_Summary_One)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();

int main(int argc, char **argv) { return widgetBenchMain(argc, argv, [] { dm(); }); }
