// How far a database grows while one workstation edits the same rows again and
// again and a second one stays open with its lists read. Two ways of holding
// transactions, on two copies of the same freshly built database:
//   one transaction for the whole run, kept by a commit-retaining after every
//   write (on both workstations), as the program held them before;
//   the program's own: reads read-only and read-committed, every edit a unit of
//   work committed at its end.
// Not a timing: the figure is the file size, printed at the end.

#include "bench/BenchSupport.h"
#include "db/uUnitOfWork.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

using namespace Firebird;

namespace {

constexpr int kEdits = 20000;

// A copy of a database the program's start-up built; returns the folder.
QString freshCopy(QTemporaryDir &dir, const QString &name)
{
    const QString folder = dir.path() + QLatin1Char('/') + name + QLatin1Char('/');
    {
        TDataDM dm(benchOptions(folder, true));
        if (dm.initFailed())
            throw std::runtime_error("the database was not built");
    }
    return folder;
}

QString dbFile(const QString &folder) { return folder + QStringLiteral("db/database.fdb"); }
qint64 sizeOf(const QString &folder) { return QFileInfo(dbFile(folder)).size(); }

// The earlier way, through the engine's interface directly: both workstations in
// one read-write read-committed transaction each, retained after every write.
void readAll(IAttachment *att, ITransaction *t, ThrowStatusWrapper *st)
{
    IResultSet *rs = att->openCursor(st, t, 0, "select count(*) from CONFIG", 1, nullptr, nullptr, nullptr, nullptr, 0);
    IMessageMetadata *meta = rs->getMetadata(st);
    std::vector<unsigned char> buf(meta->getMessageLength(st));
    while (rs->fetchNext(st, buf.data()) == IStatus::RESULT_OK) {
    }
    rs->close(st);
    meta->release();
}

qint64 retainingRun(const QString &folder)
{
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IProvider *prov = master->getDispatcher();
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    const QByteArray path = dbFile(folder).toUtf8();
    IAttachment *a = prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    IAttachment *b = prov->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                 isc_tpb_wait};
    ITransaction *ta = a->startTransaction(&st, sizeof tpb, tpb);
    ITransaction *tb = b->startTransaction(&st, sizeof tpb, tpb);
    readAll(b, tb, &st);
    a->execute(&st, ta, 0, "insert into CONFIG (PNAME, PVALUE) values ('EDITED', '0')", 1, nullptr, nullptr, nullptr,
               nullptr);
    ta->commitRetaining(&st);
    for (int i = 0; i < kEdits; ++i) {
        const QByteArray sql = "update CONFIG set PVALUE = '" + QByteArray::number(i) + "' where PNAME = 'EDITED'";
        a->execute(&st, ta, 0, sql.constData(), 1, nullptr, nullptr, nullptr, nullptr);
        ta->commitRetaining(&st);
        if (i % 100 == 0)
            readAll(b, tb, &st);
    }
    ta->commit(&st);
    tb->commit(&st);
    a->detach(&st);
    b->detach(&st);
    prov->release();
    st.dispose();
    return sizeOf(folder);
}

// The program as it is: units of work on one workstation, lists open on the other.
qint64 unitsRun(const QString &folder)
{
    TDataDM editing(benchOptions(folder, false));
    TDataDM watching(benchOptions(folder, false));
    watching.tConfig()->open();
    watching.dataset(QStringLiteral("spRolesOpen"))->open();
    for (int i = 0; i < kEdits; ++i) {
        TUnitOfWork::run(editing.db(), [&] {
            editing.SetConfigString(QStringLiteral("EDITED"), QString::number(i));
        });
        if (i % 100 == 0)
            watching.tConfig()->refresh();
    }
    return sizeOf(folder);
}

qint64 gBefore = 0, gAfter = 0, gEmpty = 0;

void BM_GrowthOneRetainedTransaction(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString folder = freshCopy(dir, QStringLiteral("retaining"));
        gEmpty = sizeOf(folder);
        gBefore = retainingRun(folder);
    }
    state.counters["MB"] = double(gBefore) / (1 << 20);
}

void BM_GrowthUnitsOfWork(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        gAfter = unitsRun(freshCopy(dir, QStringLiteral("units")));
    }
    state.counters["MB"] = double(gAfter) / (1 << 20);
}

BENCHMARK(BM_GrowthOneRetainedTransaction)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_GrowthUnitsOfWork)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%d edits of one row with a second workstation open: built %.1f MB; one retained transaction "
                "%.1f MB, units of work %.1f MB\n",
                kEdits, gEmpty / 1048576.0, gBefore / 1048576.0, gAfter / 1048576.0);
    return 0;
}
