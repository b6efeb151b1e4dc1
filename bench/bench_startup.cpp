// Cold start of the program to its login window on an up-to-date database, set
// against the least any such program does: a bare Qt window and one attach of the
// same database. Both are whole processes started afresh, so the figures include
// loading the libraries and the engine. The program timed is `velmora_hooked`: the
// program's own main() with the tests' switch that ends it at the login window.
// The same start is timed on the 100 000-order database: the start's cost must not
// grow with the data.

#include "bench/OrdersDb.h"
#include "db/uFbDatabase.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const QString kBin = QDir(QStringLiteral(VELMORA_BENCH_SCRIPTS "/..")).absolutePath() + QLatin1Char('/');
const QString kWork = QStringLiteral(VELMORA_BENCH_DIR "/startup/");
const QString kFilledWork = QStringLiteral(VELMORA_BENCH_DIR "/startup100k/");

QString programFile(const QString &work = kWork) { return work + QStringLiteral("prog/velmora"); }
QString databaseFile(const QString &work = kWork) { return work + QStringLiteral("data/Velmora/db/database.fdb"); }
QString selfFile;

QProcessEnvironment environment(const QString &work)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), work + QStringLiteral("data"));
    env.insert(QStringLiteral("VELMORA_EXIT_AT_LOGIN"), QStringLiteral("1"));
    env.remove(QStringLiteral("VELMORA_DB_TARGET"));
    return env;
}

bool run(const QString &program, const QStringList &args, const QString &work = kWork)
{
    QProcess p;
    p.setProcessEnvironment(environment(work));
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A private copy of the program with its scripts: the first start builds the
// database and, in normal mode, uses up the upgrade files, so every later start
// finds the database up to date. With fillFrom, that database is then replaced by
// a copy of the filled one.
bool prepareIn(const QString &work, const QString &fillFrom)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work + QStringLiteral("prog/scripts"));
    bool ok = QFile::copy(kBin + QStringLiteral("velmora_hooked"), programFile(work));
    const QDir scripts(kBin + QStringLiteral("scripts"));
    for (const QString &f : scripts.entryList({QStringLiteral("*.sql")}, QDir::Files))
        ok = ok && QFile::copy(scripts.filePath(f), work + QStringLiteral("prog/scripts/") + f);
    if (!ok)
        std::fprintf(stderr, "build the velmora_hooked target first (%s)\n",
                     qPrintable(kBin + QStringLiteral("velmora_hooked")));
    ok = ok && run(programFile(work), {}, work) && QFile::exists(databaseFile(work));
    if (ok && !fillFrom.isEmpty()) {
        QFile::remove(databaseFile(work));
        ok = QFile::copy(fillFrom, databaseFile(work));
        QFile::setPermissions(databaseFile(work), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // One start of each untimed, so both meet warm file caches.
    ok = ok && run(programFile(work), {}, work) &&
         run(selfFile, {QStringLiteral("--baseline-child"), databaseFile(work)}, work);
    return ok;
}

bool prepare()
{
    static int done = -1;
    if (done < 0)
        done = prepareIn(kWork, {});
    return done;
}

bool prepareFilled()
{
    static int done = -1;
    if (done < 0)
        done = prepare() && prepareIn(kFilledWork, filledDatabase() + QStringLiteral("db/database.fdb"));
    return done;
}

double gProgramMs = 0, gBaselineMs = 0, gFilledMs = 0;

void measure(benchmark::State &state, const QString &program, const QStringList &args, double &meanMs,
             const QString &work = kWork)
{
    if (!(work == kWork ? prepare() : prepareFilled())) {
        state.SkipWithError("set-up failed");
        return;
    }
    QElapsedTimer t;
    qint64 total = 0;
    int n = 0;
    for (auto _ : state) {
        t.start();
        if (!run(program, args, work)) {
            state.SkipWithError("start failed");
            return;
        }
        total += t.nsecsElapsed();
        ++n;
    }
    meanMs = n ? total / 1e6 / n : 0;
}

void BM_ProgramToLogin(benchmark::State &state) { measure(state, programFile(), {}, gProgramMs); }

void BM_BareWindowWithOneAttach(benchmark::State &state)
{
    measure(state, selfFile, {QStringLiteral("--baseline-child"), databaseFile()}, gBaselineMs);
}

void BM_ProgramToLoginOn100kOrders(benchmark::State &state)
{
    measure(state, programFile(kFilledWork), {}, gFilledMs, kFilledWork);
}

BENCHMARK(BM_ProgramToLogin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK(BM_ProgramToLoginOn100kOrders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK(BM_BareWindowWithOneAttach)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

// The baseline process: a window on screen and one attach of the database.
int baselineChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    TFbDatabase db;
    db.connect({QString::fromLocal8Bit(argv[2]), {}, {}});
    QWidget w;
    w.resize(360, 250);
    w.show();
    auto check = std::make_shared<std::function<void()>>();
    *check = [&w, check] {
        if (w.windowHandle() && w.windowHandle()->isExposed())
            QTimer::singleShot(0, qApp, [] { qApp->quit(); });
        else
            QTimer::singleShot(5, qApp, *check);
    };
    QTimer::singleShot(0, qApp, *check);
    app.exec();
    db.disconnect();
    return 0;
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--baseline-child")
        return baselineChild(argc, argv);
    QCoreApplication app(argc, argv);
    selfFile = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gProgramMs > 0 && gBaselineMs > 0)
        std::printf("\nprogram to login %.1f ms, bare window with one attach %.1f ms, ratio %.2f (target under 2)\n",
                    gProgramMs, gBaselineMs, gProgramMs / gBaselineMs);
    if (gProgramMs > 0 && gFilledMs > 0)
        std::printf("program to login on 100 000 orders %.1f ms against %.1f ms on an empty database, ratio %.2f "
                    "(target at most 1.1)\n",
                    gFilledMs, gProgramMs, gFilledMs / gProgramMs);
    return 0;
}
