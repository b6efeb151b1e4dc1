// Creating a database through the full script set, and reading 100 000 rows
// through a list dataset, each paired with isql-fb doing the same work.

#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QStringList scriptFiles()
{
    // table files first, as the upgrade runs them
    QDir d(benchScripts());
    // Table files come before procedure files, each group ordered by name ignoring case. So
    // script_tab2.sql precedes SCRIPT_TAB3.sql, and every table file precedes any procedure file.
    return d.entryList({QStringLiteral("script_tab*.sql")}, QDir::Files, QDir::Name | QDir::IgnoreCase) +
           d.entryList({QStringLiteral("script_proc*.sql")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

void runIsql(const QString &input)
{
    QProcess p;
    // Output goes to /dev/null, so the timing covers running the statements rather than writing
    // results.
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                       QStringLiteral("-i"), input, QStringLiteral("-o"), QStringLiteral("/dev/null")});
    // The wait is ten minutes at most. A timeout or a nonzero exit aborts the whole run with
    // isql-fb's error text.
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        qFatal("isql-fb failed: %s", p.readAllStandardError().constData());
}

void BM_CreateDatabase_Velmora(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        // Developer mode builds the database afresh from the delivered files, and the module is
        // destroyed at the end of each iteration. So every iteration times a full build.
        TDataDM dm(benchOptions(dir.path() + QLatin1Char('/'), true));
        if (dm.initFailed())
            state.SkipWithError("start-up failed");
    }
}
BENCHMARK(BM_CreateDatabase_Velmora)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CreateDatabase_Isql(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString db = dir.path() + QStringLiteral("/isql.fdb");
    const QString wrapper = dir.path() + QStringLiteral("/create.sql");
    {
        QFile f(wrapper);
        f.open(QIODevice::WriteOnly);
        // The wrapper is written once, outside timing: dialect 1, a new UTF8 database, config.sql,
        // the scripts in the upgrade's order, then one commit.
        QString text = QStringLiteral("SET SQL DIALECT 1;\nCREATE DATABASE '%1' DEFAULT CHARACTER SET UTF8;\n").arg(db);
        text += QStringLiteral("INPUT '%1';\n").arg(QStringLiteral(VELMORA_SOURCE_DIR "/db/scripts/config.sql"));
        for (const QString &s : scriptFiles())
            text += QStringLiteral("INPUT '%1';\n").arg(benchScripts() + s);
        text += QStringLiteral("COMMIT;\n");
        f.write(text.toUtf8());
    }
    for (auto _ : state) {
        // The file is removed first so that CREATE DATABASE finds no database left by the previous
        // iteration.
        QFile::remove(db);
        runIsql(wrapper);
    }
}
BENCHMARK(BM_CreateDatabase_Isql)->Unit(benchmark::kMillisecond)->Iterations(5);

// One database with 100 000 customers, kept between runs.
QString bigDatabase()
{
    const QString folder = benchDataFolder(QStringLiteral("cust100k"));
    const QString file = folder + QStringLiteral("db/database.fdb");
    // An existing database file counts as filled. Otherwise the folder is cleared and built, then
    // filled with 100 000 customers in a single block and committed before the module closes.
    if (QFile::exists(file))
        return folder;
    QDir(folder).removeRecursively();
    TDataDM dm(benchOptions(folder, true));
    dm.db().execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
        "INSERT INTO CUST (CUST_NAME, FULL_NAME, FACT_ADDR, PHONES, INNKPP, COMMENT) VALUES "
        "('Клиент ' || :I, 'ООО «Клиент номер ' || :I || '»', 'г. Москва, ул. Ленина, д. ' || :I, '+7 495 000-00-00', "
        "'7701234567/770101001', 'постоянный'); I = I + 1; END END"));
    dm.db().commit();
    return folder;
}

void BM_Read100k_ListDataset(benchmark::State &state)
{
    // The module is opened without developer mode and outside the timed loop, so only the reads
    // are measured.
    TDataDM dm(benchOptions(bigDatabase(), false));
    TListDataset *ds = dm.dataset(QStringLiteral("spCustOpen"));
    qint64 rows = 0;
    for (auto _ : state) {
        ds->close();
        ds->open();
        rows += ds->rowCount();
    }
    // A rate counter divides the total by the measured time: 5 iterations of 100 000 rows in 2.5 s
    // give 200 000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Read100k_ListDataset)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Read100k_Isql(benchmark::State &state)
{
    const QString db = bigDatabase() + QStringLiteral("db/database.fdb");
    // The second bigDatabase call returns at once because the file now exists. The input file is
    // written beside the database, outside timing.
    const QString input = bigDatabase() + QStringLiteral("select100k.sql");
    {
        QFile f(input);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("CONNECT '%1';\nSELECT * FROM spCustOpen;\n").arg(db).toUtf8());
    }
    // Each iteration starts a new isql-fb that connects and reads every row of spCustOpen, so
    // process start and connection are timed too.
    for (auto _ : state)
        runIsql(input);
}
BENCHMARK(BM_Read100k_Isql)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
