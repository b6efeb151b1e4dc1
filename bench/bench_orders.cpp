// The orders journal's list: spOrdersOpen over 100 000 orders, each with three
// service lines and one payment, read the way the journal reads it (a list
// dataset) and, to see where the time goes, through thinner paths.
//
// The filled database is kept under the build folder and rebuilt only when a
// delivered script changes; bench/orders_vs_isql.sh times isql-fb on the same file.

#include "bench/BenchSupport.h"
#include "bench/OrdersDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

TDataDM &dm() { return ordersDm(); }

// What the journal does on refresh: the list dataset re-reads every row.
void BM_OrdersOpen_ListDataset(benchmark::State &state)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spOrdersOpen"));
    if (!ds) {
        state.SkipWithError("no spOrdersOpen dataset");
        return;
    }
    ds->open();
    int rows = 0;
    for (auto _ : state) {
        ds->refresh();
        rows = ds->rowCount();
        benchmark::DoNotOptimize(rows);
    }
    // the order windows' benchmark adds its big orders to the same database
    if (rows < kOrders)
        state.SkipWithError("unexpected row count");
    state.SetItemsProcessed(state.iterations() * int64_t(rows));
    state.counters["rows"] = rows;
}

// The client wrapper alone: every row fetched and converted, no dataset.
void BM_OrdersOpen_RawSelect(benchmark::State &state)
{
    int64_t rows = 0;
    for (auto _ : state) {
        rows = dm().db().select(QStringLiteral("select * from spOrdersOpen")).size();
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// The engine alone: the procedure runs for every row but nothing crosses to the client.
void BM_OrdersOpen_EngineOnly(benchmark::State &state)
{
    int64_t rows = 0;
    for (auto _ : state) {
        rows = dm().db().select(QStringLiteral("select count(*) from spOrdersOpen")).value(0).value(0).toLongLong();
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// The same joins and payment test without the procedure around them.
void BM_OrdersJoin_EngineOnly(benchmark::State &state)
{
    const QString sql = QStringLiteral(
        "select count(*), max(A.GOSNUM), max(M.MOD_NAME), max(C.COL_NAME), max(CU.FACT_ADDR), "
        "max(CASE WHEN O.CLOSE_DATE IS NOT NULL OR EXISTS (SELECT 1 FROM ORDPAY P WHERE P.ID_ORD = O.ID) "
        "THEN O.ID END) "
        "from ORDERS O LEFT JOIN AUTO A ON A.ID = O.ID_AUTO LEFT JOIN MODAUTO M ON M.ID = A.ID_MODEL "
        "LEFT JOIN COLAUTO C ON C.ID = A.ID_COLOR LEFT JOIN CUST CU ON CU.ID = O.ID_CUST");
    int64_t rows = 0;
    for (auto _ : state) {
        rows = dm().db().select(sql).value(0).value(0).toLongLong();
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// The service lines of one order, as the order card and documents read them.
void BM_OrdServOpen_OneOrder(benchmark::State &state)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spOrdServOpen"));
    if (!ds) {
        state.SkipWithError("no spOrdServOpen dataset");
        return;
    }
    int order = 1;
    for (auto _ : state) {
        ds->setParam(QStringLiteral("ID_ORD"), order);
        ds->refresh();
        benchmark::DoNotOptimize(ds->rowCount());
        order = (order + 7919) % kOrders + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// What a card's save reads first: one order as the journal's list has it, as stored now.
void BM_OrdersOpen_OneRowAsStored(benchmark::State &state)
{
    TListDataset *ds = dm().dataset(QStringLiteral("spOrdersOpen"));
    ds->open();
    const QVariant id = ds->value(ds->rowCount() / 2, QStringLiteral("ID"));
    for (auto _ : state) {
        const QVariantList row = ds->readRow(QStringLiteral("ID"), id);
        if (row.isEmpty())
            state.SkipWithError("order not found");
        benchmark::DoNotOptimize(row);
    }
}

}  // namespace

BENCHMARK(BM_OrdersOpen_OneRowAsStored)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_OrdersOpen_ListDataset)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_OrdersOpen_RawSelect)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_OrdersOpen_EngineOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_OrdersJoin_EngineOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_OrdServOpen_OneOrder)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        dm();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
