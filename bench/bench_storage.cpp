// The tyre storage window opened on 50 000 stored sets (grouped, filtered, drawn)
// against only reading the same rows through the list dataset the window shows.
//
// Wall and CPU time both count: the machine the benchmarks run on is shared.

#include "bench/BenchSupport.h"
#include "bench/WidgetBenchMain.h"
#include "orders/uStorageFM.h"
#include "ui/uFilterCriteria.h"
#include "ui/uGridFrame.h"

#include <QCheckBox>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kSets = 50000;

QString fillSql()
{
    return QString::fromUtf8(R"(
EXECUTE BLOCK AS
  DECLARE I INTEGER;
BEGIN
  I = 1;
  WHILE (I <= 20) DO BEGIN
    INSERT INTO MODAUTO (MOD_NAME) VALUES ('Модель ' || :I);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= 5000) DO BEGIN
    INSERT INTO AUTO (GOSNUM, ID_MODEL) VALUES ('А' || :I || 'ВС77', 1 + MOD(:I, 20));
    INSERT INTO CUST (CUST_NAME, FACT_ADDR, PHONES)
    VALUES ('Клиент ' || :I, 'г. Москва, ул. Садовая, д. ' || :I, '+7 900 ' || :I);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= 2000) DO BEGIN
    INSERT INTO STPLACE (PLACE_CODE, CAPACITY) VALUES ('Р-' || :I, 30);
    I = I + 1;
  END
  I = 1;
  WHILE (I <= )") + QString::number(kSets) + QString::fromUtf8(R"() DO BEGIN
    INSERT INTO TSTORAGE (ID_CUST, ID_AUTO, ID_SEASON, BRAND, TMODEL, TSIZE, CNT, RIMS, TREAD, CONDITION,
                          ID_PLACE, TAKEN_DATE, PLAN_DATE, RETURN_DATE, PRICE, COMMENT)
    VALUES (1 + MOD(:I, 5000), 1 + MOD(:I, 5000), 1 + MOD(:I, 3), 'Nokian', 'Hakkapeliitta ' || MOD(:I, 10),
            '205/55 R16', 4, MOD(:I, 2), 6.5, 'без повреждений', 1 + MOD(:I, 2000),
            CURRENT_TIMESTAMP - 100, CURRENT_TIMESTAMP + MOD(:I, 200) - 20,
            CASE WHEN MOD(:I, 3) = 0 THEN CURRENT_TIMESTAMP END, 2400, 'комплект ' || :I);
    I = I + 1;
  END
END)");
}

TDataDM &storageDm()
{
    static std::unique_ptr<TDataDM> module;
    if (!module)
        module = openFilledDatabase(filledBenchDatabase(QStringLiteral("storage50k"), fillSql(), kSets));
    return *module;
}

void applyFilterNow(TStorageFM &w)
{
    if (auto *timer = w.findChild<QTimer *>(QStringLiteral("tmrFilter")))
        timer->stop();
    w.FFilter->apply();
    QCoreApplication::processEvents();
}

// A fresh window: every set read and grouped as on storage / given back, the
// filter applied, the reminders read and the window drawn once.
void BM_Storage_Open(benchmark::State &state)
{
    DataDM = &storageDm();
    int rows = 0;
    for (auto _ : state) {
        TStorageFM w;
        w.resize(1366, 700);
        w.show();
        applyFilterNow(w);
        benchmark::DoNotOptimize(w.grab());
        rows = w.frmStorage->dataset()->rowCount();
    }
    state.counters["rows"] = rows;
}

// The open window filtered anew: only the overdue sets, then all again.
void BM_Storage_Refilter(benchmark::State &state)
{
    DataDM = &storageDm();
    TStorageFM w;
    w.resize(1366, 700);
    w.show();
    applyFilterNow(w);
    int step = 0;
    for (auto _ : state) {
        w.chkOverdue->setChecked(step++ % 2 == 0);
        applyFilterNow(w);
        benchmark::DoNotOptimize(w.grab());
    }
}

// What the window reads: every row of its list, nothing shown.
void BM_Storage_ReadRows(benchmark::State &state)
{
    TListDataset *ds = storageDm().dataset(QStringLiteral("spStorageOpen"));
    int rows = 0;
    for (auto _ : state) {
        ds->close();
        ds->open();
        rows = ds->rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

} // namespace

BENCHMARK(BM_Storage_ReadRows)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BM_Storage_Open)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BM_Storage_Refilter)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5);

int main(int argc, char **argv)
{
    const int rc = widgetBenchMain(argc, argv, [] { storageDm(); });
    DataDM = nullptr;
    return rc;
}
