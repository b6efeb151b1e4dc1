// The grid frame on 100 000 rows: opening it and re-filtering it, each set against
// only reading the same rows through the list dataset. Every case reports the
// process's peak resident memory ("peak_MB"); the customer list also the memory
// its rows hold ("rows_MB").

#include "bench/BenchSupport.h"
#include "ui/uBaseForm.h"
#include "ui/uGridFrame.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <benchmark/benchmark.h>

namespace {

// 100 000 services in two packages, kept between runs.
QString bigDatabase()
{
    const QString folder = benchDataFolder(QStringLiteral("serv100k"));
    if (QFile::exists(folder + QStringLiteral("db/database.fdb")))
        return folder;
    QDir(folder).removeRecursively();
    TDataDM dm(benchOptions(folder, true));
    dm.db().execute(QStringLiteral("INSERT INTO SPAKS (SPAK_NAME) VALUES ('Шиномонтаж')"));
    dm.db().execute(QStringLiteral("INSERT INTO SPAKS (SPAK_NAME) VALUES ('Ремонт дисков')"));
    dm.db().execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
        "INSERT INTO SERV (SPAKS, SERV_NAME, PRICE, NDS, PAYOUT, PAYVALUE, DURATION, COMMENT) VALUES "
        "(1 + MOD(:I, 2), 'Услуга номер ' || :I, 100 + MOD(:I, 5000), 20, 1 + MOD(:I, 2), 10, MOD(:I, 120), "
        "'примечание'); I = I + 1; END END"));
    dm.db().commit();
    return folder;
}

// 100 000 customers with short texts in half of their columns, kept between runs.
QString customerDatabase()
{
    const QString folder = benchDataFolder(QStringLiteral("cust100k"));
    if (QFile::exists(folder + QStringLiteral("db/database.fdb")))
        return folder;
    QDir(folder).removeRecursively();
    TDataDM dm(benchOptions(folder, true));
    dm.db().execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
        "INSERT INTO CUST (CUST_NAME, FULL_NAME, JUR_ADDR, PHONES, INNKPP, EMAILS, BIK, CONTACT, COMMENT) VALUES "
        "('Клиент ' || :I, 'ООО Клиент ' || :I, 'г. Тверь, ул. Мира, ' || MOD(:I, 200), '+7 900 ' || (1000000 + :I), "
        "'69' || (10000000 + :I), 'c' || :I || '@mail.ru', '04' || (1000000 + :I), 'Иванов И.И.', "
        "IIF(MOD(:I, 3) = 0, 'постоянный', NULL)); I = I + 1; END END"));
    dm.db().commit();
    return folder;
}

struct Env {
    Env() : dm(benchOptions(bigDatabase(), false)) { ds = dm.dataset(QStringLiteral("spServOpen")); }
    TDataDM dm;
    TListDataset *ds;
};

struct Window {
    explicit Window(TListDataset *ds)
    {
        form.setObjectName(QStringLiteral("ServicesFM"));
        frame = new TGridFrame(form.pnlMain);
        frame->setObjectName(QStringLiteral("frmServ"));
        form.pnlMain->layout()->addWidget(frame);
        frame->setDataset(ds);
        frame->ProcName = QStringLiteral("spServ");
        form.resize(1000, 600);
        form.show();
    }
    TfmBase form;
    TGridFrame *frame;
};

void BM_Read100k_DatasetOnly(benchmark::State &state)
{
    Env env;
    for (auto _ : state) {
        env.ds->close();
        env.ds->open();
        benchmark::DoNotOptimize(env.ds->rowCount());
    }
    state.counters["rows"] = env.ds->rowCount();
    state.counters["peak_MB"] = peakResidentMB();
}
BENCHMARK(BM_Read100k_DatasetOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

// A fresh list window each time: columns built, rows read, footer summed, painted once.
void BM_OpenGrid100k(benchmark::State &state)
{
    Env env;
    for (auto _ : state) {
        Window w(env.ds);
        w.frame->Refresh();
        w.frame->addFooterSum(QStringLiteral("PRICE"));
        benchmark::DoNotOptimize(w.form.grab());
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = env.ds->rowCount();
    state.counters["peak_MB"] = peakResidentMB();
}
BENCHMARK(BM_OpenGrid100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// Refresh of an open grid (the list read again through the frame).
void BM_RefreshGrid100k(benchmark::State &state)
{
    Env env;
    Window w(env.ds);
    w.frame->Refresh();
    w.frame->addFooterSum(QStringLiteral("PRICE"));
    for (auto _ : state) {
        w.frame->Refresh();
        benchmark::DoNotOptimize(w.form.grab());
    }
    state.counters["peak_MB"] = peakResidentMB();
}
BENCHMARK(BM_RefreshGrid100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// A window's filter rebuilt: every row tested, the view and the footer follow.
void BM_Refilter100k(benchmark::State &state)
{
    Env env;
    Window w(env.ds);
    w.frame->Refresh();
    w.frame->addFooterSum(QStringLiteral("PRICE"));
    const int price = env.ds->fieldIndex(QStringLiteral("PRICE"));
    int limit = 0;
    for (auto _ : state) {
        limit = (limit + 1000) % 5000;
        TListDataset *ds = env.ds;
        w.frame->setFilter([ds, price, limit](int row) { return ds->value(row, price).toDouble() >= 100 + limit; });
        benchmark::DoNotOptimize(w.form.grab());
    }
    state.counters["visible"] = w.frame->visibleRowCount();
    state.counters["peak_MB"] = peakResidentMB();
}
BENCHMARK(BM_Refilter100k)->Unit(benchmark::kMillisecond)->Iterations(10);

// A click on a column header: 100 000 rows sorted by a text and by a money column.
void BM_Sort100k(benchmark::State &state)
{
    Env env;
    Window w(env.ds);
    w.frame->Refresh();
    const int name = w.frame->columnOf(QStringLiteral("SERV_NAME"));
    const int price = w.frame->columnOf(QStringLiteral("PRICE"));
    bool desc = false;
    for (auto _ : state) {
        desc = !desc;
        w.frame->GridView->sortByColumn(state.range(0) ? name : price, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
        benchmark::DoNotOptimize(w.form.grab());
    }
    state.counters["peak_MB"] = peakResidentMB();
}
BENCHMARK(BM_Sort100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4);

// The customer list read whole: its time, and the memory its rows take above what
// the process held before the first read (run alone for a clean peak figure). The
// rows are read once and dropped first, so the engine's page cache is not counted.
void BM_Read100kCustomers(benchmark::State &state)
{
    TDataDM dm(benchOptions(customerDatabase(), false));
    TListDataset *ds = dm.dataset(QStringLiteral("spCustOpen"));
    dm.db().prepare(QStringLiteral("select * from spCustOpen"))->forEachRow({}, [](QVariantList &&) {});
    const double before = residentMB();
    double rows = 0;
    for (auto _ : state) {
        ds->close();
        ds->open();
        benchmark::DoNotOptimize(ds->rowCount());
        if (rows == 0)
            rows = residentMB() - before;
    }
    state.counters["rows"] = ds->rowCount();
    state.counters["rows_MB"] = rows;
    state.counters["peak_MB"] = peakResidentMB();
}
BENCHMARK(BM_Read100kCustomers)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
