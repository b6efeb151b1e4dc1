// The five documents of an order with 50 services, made the way the print action
// makes them (database reads, template copy, rows, markers, save), against the time
// LibreOffice needs only to open one such document and convert it to text.
//
// The database is kept under the build folder and rebuilt only when a delivered
// script changes.

#include "bench/BenchSupport.h"
#include "documents/uOrderDocuments.h"
#include "ui/uMessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kServices = 50;
int gOrder = 0;
// Set by ShareReporter once the first benchmark reports, in seconds per iteration of all five
// documents; it stays 0 when that benchmark is filtered out, and then the share counter reads 0.
double gFiveDocumentsSeconds = 0;   // mean of the last run of the first benchmark
QString gLastSchet;

// Copies every .dot template once into a temporary folder that lives until the process exits, so
// each call returns the same path with a trailing slash.
QString programFolder()
{
    static QTemporaryDir dir;
    static bool ready = false;
    if (!ready) {
        const QString to = dir.path() + QStringLiteral("/templates/");
        QDir().mkpath(to);
        const QDir from(benchScripts() + QStringLiteral("../templates"));
        for (const QString &name : from.entryList({QStringLiteral("*.dot")}, QDir::Files))
            QFile::copy(from.filePath(name), to + name);
        ready = true;
    }
    return dir.path() + QLatin1Char('/');
}

// Builds the data module once and returns it on every later call; the "filled" marker decides
// whether the database folder is wiped, rebuilt and filled.
TDataDM &dm()
{
    static std::unique_ptr<TDataDM> module;
    if (module)
        return *module;
    const QString folder = benchDataFolder(QStringLiteral("documents"));
    const bool fresh = !QFile::exists(folder + QStringLiteral("filled"));
    if (fresh) {
        QDir(folder).removeRecursively();
        // The building module is scoped so that it is destroyed before the module used for the run
        // opens the same folder.
        TDataDM built(benchOptions(folder, true));
        if (built.initFailed())
            throw std::runtime_error("the bench database did not start");
    }
    TDataDM::Options o = benchOptions(folder, false);
    o.programFolder = programFolder();
    module = std::make_unique<TDataDM>(o);
    if (module->initFailed())
        throw std::runtime_error("the bench database did not open");
    // The document generator works through this global, so it must be set before any document is
    // made.
    DataDM = module.get();
    TFbDatabase &db = module->db();
    if (fresh) {
        db.select(QStringLiteral("select * from spRequisitsOpen"));
        db.execute(QStringLiteral("update CUST set CUST_NAME = 'ООО «Колесо»', INNKPP = '7701234567/770101001', "
                                  "PAY_ACC = '40702810900000012345', FACT_ADDR = 'г. Москва, ул. Шинная, д. 5', "
                                  "BANK = 'ПАО «Банк»', BIK = '044525225', GEN_DIR = 'Петров П.П.' where ID = 1"));
        module->Query().execProc(QStringLiteral("spOrdersEmpty"));
        const int order = module->Query().firstOutput().toInt();
        db.execute(QStringLiteral("insert into CUST (CUST_NAME, FACT_ADDR, PHONES) values "
                                  "('Иванов Иван Иванович', 'г. Москва, ул. Лесная, д. 1', '+7 900 000-00-01')"));
        db.execute(QStringLiteral("update ORDERS set ID_CUST = (select max(ID) from CUST), "
                                  "ACTIV_DATE = CURRENT_TIMESTAMP where ID = ?"),
                   {order});
        // Service i gets price 150*(i%12+1) and count 1+i%4; i = 1 gives 300.0, count 2 and rim
        // R14.
        for (int i = 1; i <= kServices; ++i) {
            db.execute(QStringLiteral("insert into SERV (SERV_NAME, PRICE, NDS) values (?, ?, 20)"),
                       {QStringLiteral("Услуга шиномонтажа № %1 (комплект колёс R%2)").arg(i).arg(13 + i % 8),
                        150.0 * (i % 12 + 1)});
            db.execute(QStringLiteral("insert into ORDSERV (ID_ORD, ID_SERV, CNT) values (?, (select max(ID) from SERV), ?)"),
                       {order, 1 + i % 4});
        }
        db.commit();
        // The marker is written only after the commit, so a fill that throws leaves no marker and
        // the next run rebuilds from scratch.
        QFile marker(folder + QStringLiteral("filled"));
        marker.open(QIODevice::WriteOnly);
    }
    // The dataset is opened and set on this order because the invoice path below reads ORDER_NUM
    // from its current row.
    gOrder = db.select(QStringLiteral("select max(ID) from ORDERS")).value(0).value(0).toInt();
    TListDataset *orders = module->dataset(QStringLiteral("spOrdersOpen"));
    orders->open();
    orders->locate(QStringLiteral("ID"), gOrder);
    return *module;
}

void BM_FiveDocuments_50Services(benchmark::State &state)
{
    dm();
    QStringList said, opened;
    // Every message is recorded and answered Ok so that no dialog stops the timing; any message
    // afterwards makes the run an error.
    setUiMessageHook([&](const TUiMessage &m) {
        said << m.text;
        return QMessageBox::Ok;
    });
    // Paths are collected instead of opened, which lets the count below prove that each iteration
    // made all five documents.
    setDocumentOpener([&](const QString &path) { opened << path; });
    TOrderDocuments generator;
    for (auto _ : state)
        for (const TDocKind &k : docKinds())
            generator.MakеZakaz(gOrder, k.kind);
    // The hooks capture local lists by reference, so they are cleared before those lists go out of
    // scope.
    setUiMessageHook(nullptr);
    setDocumentOpener({});
    if (!said.isEmpty()) {
        state.SkipWithError(qPrintable(said.first()));
        return;
    }
    if (opened.size() != int(state.iterations()) * 5) {
        state.SkipWithError("not every document was made");
        return;
    }
    gLastSchet = generator.outputPath(QStringLiteral("schet"), dm().dataset(QStringLiteral("spOrdersOpen"))
                                                                  ->fieldValue(QStringLiteral("ORDER_NUM"))
                                                                  .toString());
    // A rate counter: total documents divided by the measured time, that is, documents per second.
    state.counters["documents"] = benchmark::Counter(5.0 * state.iterations(), benchmark::Counter::kIsRate);
}

// One start of LibreOffice that opens the invoice and writes it as text; its
// profile is made before timing, so only the work of one conversion is timed.
void BM_LibreOffice_OpenAndConvertOne(benchmark::State &state)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty() || gLastSchet.isEmpty()) {
        state.SkipWithError("soffice not found or no document made");
        return;
    }
    QTemporaryDir work;
    // The profile lives in the temporary folder, so every start uses the same fresh profile and no
    // user profile is touched.
    const QStringList args{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                           QStringLiteral("-env:UserInstallation=file://") + work.filePath(QStringLiteral("profile")),
                           QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                           QStringLiteral("--outdir"), work.filePath(QStringLiteral("out")), gLastSchet};
    QProcess::execute(soffice, args);   // warms the profile
    for (auto _ : state)
        if (QProcess::execute(soffice, args) != 0)
            state.SkipWithError("soffice failed");
    // The seconds of the five documents times the iterations, as a rate over the measured time,
    // gives their time as a share of one conversion: 0.4 s against three conversions of 2 s each
    // gives 1.2/6 = 0.2.
    state.counters["five_documents_share"] =
        benchmark::Counter(gFiveDocumentsSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

// Remembers the mean time of the five documents for the share counter above.
class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Only per-iteration runs of the first benchmark count; aggregate rows are passed over,
        // and a later matching run overwrites an earlier one.
        for (const Run &r : runs)
            if (r.benchmark_name().find("FiveDocuments") != std::string::npos && r.iterations > 0 &&
                r.run_type == Run::RT_Iteration)
                gFiveDocumentsSeconds = r.GetAdjustedRealTime() / 1000.0;   // reported in ms
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// Registration order is run order, so the five documents are made, and gLastSchet and the
// reporter's figure set, before the conversion runs.
BENCHMARK(BM_FiveDocuments_50Services)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
// Each iteration starts a whole LibreOffice process, so three are enough.
BENCHMARK(BM_LibreOffice_OpenAndConvertOne)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ShareReporter reporter;
    // The custom reporter has to be passed here, or the share counter never gets its figure.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
