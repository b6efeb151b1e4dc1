// The customers window on 100 000 customers with the lists of the current
// customer's card (cars, orders, payments), against only reading the same rows
// through the list dataset.

#include "bench/BenchSupport.h"
#include "books/uCustCardFM.h"
#include "books/uCustFM.h"
#include "ui/uGridFrame.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

// 100 000 customers, 20 000 cars with one owner each, an order for every other car
// and a payment for every other order; kept between runs.
QString bigDatabase()
{
    const QString folder = benchDataFolder(QStringLiteral("cust100k"));
    if (QFile::exists(folder + QStringLiteral("db/database.fdb")))
        return folder;
    QDir(folder).removeRecursively();
    TDataDM dm(benchOptions(folder, true));
    dm.db().execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
        "INSERT INTO CUST (ID, CUST_NAME, FULL_NAME, JUR_ADDR, FACT_ADDR, PHONES, INNKPP, BANK, COMMENT) VALUES "
        "(:I + 2, 'Клиент ' || :I, 'Общество с ограниченной ответственностью «Клиент ' || :I || '»', "
        "'г. Пермь, ул. Ленина, д. ' || MOD(:I, 200), 'г. Пермь, ул. Мира, д. ' || MOD(:I, 150), "
        "'+7 342 ' || (2000000 + :I), '5900' || (100000 + :I), 'ПАО «Банк»', 'примечание'); "
        "I = I + 1; END END"));
    dm.db().execute(QStringLiteral("SET GENERATOR GEN_CUST TO 100002"));
    dm.db().execute(QStringLiteral("INSERT INTO MODAUTO (MOD_NAME) VALUES ('Лада')"));
    dm.db().execute(QStringLiteral("INSERT INTO COLAUTO (COL_NAME) VALUES ('Белый')"));
    dm.db().execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE A INTEGER; DECLARE O INTEGER; DECLARE P INTEGER; "
        "BEGIN WHILE (I < 20000) DO BEGIN "
        "INSERT INTO AUTO (GOSNUM, ID_MODEL, ID_COLOR, VIN, DRIVE) VALUES ('А' || :I || 'ВС59', "
        "(SELECT MIN(ID) FROM MODAUTO), (SELECT MIN(ID) FROM COLAUTO), 'XTA' || :I, 'Передний') RETURNING ID INTO :A; "
        "INSERT INTO AUTOOWNER (ID_AUTO, ID_CUSTOMER) VALUES (:A, 2 + MOD(:I, 5000)); "
        "IF (MOD(:I, 2) = 0) THEN BEGIN "
        "INSERT INTO ORDERS (ID_AUTO, ID_CUST, ID_STAT, MODE) VALUES (:A, 2 + MOD(:I, 5000), 1, 1) RETURNING ID INTO :O; "
        "IF (MOD(:I, 4) = 0) THEN BEGIN "
        "INSERT INTO PAY (PAYNUM, PAYDATE, DOCUMENT) VALUES ('П-' || :I, CURRENT_TIMESTAMP, 'Чек') RETURNING ID INTO :P; "
        "INSERT INTO ORDPAY (ID_ORD, ID_PAY) VALUES (:O, :P); END END "
        "I = I + 1; END END"));
    dm.db().commit();
    return folder;
}

struct Env {
    Env() : dm(benchOptions(bigDatabase(), false))
    {
        DataDM = &dm;   // the windows find their lists through the module
        ds = dm.dataset(QStringLiteral("spCustOpen"));
    }
    ~Env() { DataDM = nullptr; }
    TDataDM dm;
    TListDataset *ds;
};

void BM_Cust100k_DatasetOnly(benchmark::State &state)
{
    Env env;
    for (auto _ : state) {
        env.ds->close();
        env.ds->open();
        benchmark::DoNotOptimize(env.ds->rowCount());
    }
    state.counters["rows"] = env.ds->rowCount();
}
BENCHMARK(BM_Cust100k_DatasetOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

// A fresh customers window each time: columns built, rows read, painted once; then
// the card of the current customer with its three lists following it.
void BM_OpenCustWindow100k(benchmark::State &state)
{
    Env env;
    int details = 0;
    for (auto _ : state) {
        TCustFM w;
        w.resize(1000, 600);
        w.show();
        benchmark::DoNotOptimize(w.grab());
        TCustCardFM card(w.frmCust->GridView, QStringLiteral("spCustEdit"));
        card.show();
        benchmark::DoNotOptimize(card.grab());
        details = card.frmAuto->dataset()->rowCount() + card.frmOrders->dataset()->rowCount() +
                  card.frmPayments->dataset()->rowCount();
        card.hide();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = env.ds->rowCount();
    state.counters["detail_rows"] = details;
}
BENCHMARK(BM_OpenCustWindow100k)->Unit(benchmark::kMillisecond)->Iterations(5);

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
