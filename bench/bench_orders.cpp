// The orders journal's list: spOrdersOpen over 100 000 orders, each with three
// service lines and one payment, read the way the journal reads it (a list
// dataset) and, to see where the time goes, through thinner paths.
//
// The filled database is kept under the build folder and rebuilt only when a
// delivered script changes; bench/orders_vs_isql.sh times isql-fb on the same file.

#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kOrders = 100000;

// One block fills everything: a round trip per row would time the client, not the data.
QString fillSql()
{
    return QString::fromUtf8(R"(
EXECUTE BLOCK AS
  DECLARE I INTEGER;
  DECLARE K INTEGER;
  DECLARE O INTEGER;
  DECLARE P INTEGER;
BEGIN
  I = 1;
  WHILE (I <= 20) DO BEGIN
    INSERT INTO MODAUTO (MOD_NAME) VALUES ('Модель ' || :I);
    INSERT INTO COLAUTO (COL_NAME) VALUES ('Цвет ' || :I);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= 12) DO BEGIN
    INSERT INTO SERV (SERV_NAME, PRICE, NDS, PAYOUT, PAYVALUE)
    VALUES ('Услуга ' || :I, 150 * :I, 20, 1 + MOD(:I, 2), 10);
    INSERT INTO EMPLS (EMPL_NAME) VALUES ('Мастер ' || :I);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= 5000) DO BEGIN
    INSERT INTO AUTO (GOSNUM, ID_MODEL, ID_COLOR, VIN, DRIVE)
    VALUES ('А' || :I || 'ВС77', 1 + MOD(:I, 20), 1 + MOD(:I, 20), 'XTA' || :I, 'передний');
    INSERT INTO CUST (CUST_NAME, FACT_ADDR, PHONES)
    VALUES ('Клиент ' || :I, 'г. Москва, ул. Садовая, д. ' || :I, '+7 900 ' || :I);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= )") + QString::number(kOrders) + QString::fromUtf8(R"() DO BEGIN
    INSERT INTO ORDERS (ID_STAT, MODE, PERF_DATE, ACTIV_DATE, CLOSE_DATE, ID_AUTO, ID_CUST, COMMENT)
    VALUES (1 + MOD(:I, 4), 2, CURRENT_TIMESTAMP, CURRENT_TIMESTAMP,
            CASE WHEN MOD(:I, 4) = 0 THEN CURRENT_TIMESTAMP END,
            1 + MOD(:I, 5000), 1 + MOD(:I * 7, 5000), 'заказ ' || :I)
    RETURNING ID INTO :O;
    K = 0;
    WHILE (K < 3) DO BEGIN
      INSERT INTO ORDSERV (ID_ORD, ID_SERV, ID_EMPL, CNT)
      VALUES (:O, 1 + MOD(:I + :K * 4, 12), 1 + MOD(:I + :K, 12), 1 + MOD(:I, 3));
      K = K + 1;
    END
    INSERT INTO PAY (PAYNUM, PAYDATE, ID_TYPE, DEBT, PAYMENT, DEBTBALANCE)
    VALUES ('Платеж ' || :I, CURRENT_TIMESTAMP, 1, 1000, 400, 600)
    RETURNING ID INTO :P;
    INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (:O, :P);
    I = I + 1;
  END
END)");
}

QString gFolder;   // the cached database's application data folder

// Builds the filled database once per set of scripts; later runs reuse it.
QString filledDatabase()
{
    const QString folder = benchDataFolder(QStringLiteral("orders100k"));
    if (QFile::exists(folder + QStringLiteral("filled")))
        return folder;
    QDir(folder).removeRecursively();
    {
        TDataDM dm(benchOptions(folder, true));
        if (dm.initFailed())
            throw std::runtime_error("the bench database did not start");
    }
    // Synchronous page writes would make the fill wait on the disk for minutes;
    // the reads measured here do not care. Without gfix the fill is just slower.
    QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"),
                                               folder + QStringLiteral("db/database.fdb")});
    {
        TDataDM dm(benchOptions(folder, false));
        if (dm.initFailed())
            throw std::runtime_error("the bench database did not open");
        std::fprintf(stderr, "filling %d orders ...\n", kOrders);
        dm.db().execute(fillSql());
        dm.db().commit();
    }
    QFile marker(folder + QStringLiteral("filled"));
    marker.open(QIODevice::WriteOnly);
    return folder;
}

TDataDM &dm()
{
    static std::unique_ptr<TDataDM> module;
    if (!module) {
        gFolder = filledDatabase();
        module = std::make_unique<TDataDM>(benchOptions(gFolder, false));
        if (module->initFailed())
            throw std::runtime_error("the bench database did not open");
        std::fprintf(stderr, "database: %sdb/database.fdb\n", qPrintable(gFolder));
    }
    return *module;
}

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
    if (rows != kOrders)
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

}  // namespace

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
