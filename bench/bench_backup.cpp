// A backup of the 100 000-order database through the program (the engine's
// services interface, as "Резервная копия…" makes it) against gbak doing the same
// from the command line, both writing a local file in the engine's backup format.

#include "bench/OrdersDb.h"

#include "db/uBackup.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

QString database() { return filledDatabase() + QStringLiteral("db/database.fdb"); }
QString target(const char *name) { return QStringLiteral(VELMORA_BENCH_DIR "/data/") + QString::fromLatin1(name); }

void BM_Backup_Program(benchmark::State &state)
{
    const QString db = database(), out = target("bench-program.fbk");
    for (auto _ : state)
        Backup::backup({db, {}, {}}, out, [](const QString &, double) {});
    state.counters["MB"] = double(QFile(out).size()) / (1 << 20);
    QFile::remove(out);
}

void BM_Backup_Gbak(benchmark::State &state)
{
    const QString db = database(), out = target("bench-gbak.fbk");
    for (auto _ : state) {
        QFile::remove(out);
        if (QProcess::execute(QStringLiteral("gbak"), {QStringLiteral("-b"), db, out}) != 0)
            state.SkipWithError("gbak failed");
    }
    state.counters["MB"] = double(QFile(out).size()) / (1 << 20);
    QFile::remove(out);
}

} // namespace

BENCHMARK(BM_Backup_Program)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();
BENCHMARK(BM_Backup_Gbak)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        database();   // built before anything is timed
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
