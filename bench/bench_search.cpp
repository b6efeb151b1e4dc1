// The search field on 100 000 rows, one keystroke at a time, against only reading
// the same rows; and a card opened by Add against one opened by Edit (Add no longer
// waits a fixed second before its card).

#include "bench/BenchSupport.h"
#include "bench/WidgetBenchMain.h"
#include "books/uCustFM.h"
#include "ui/uBaseForm.h"
#include "ui/uCustomDictFM.h"
#include "ui/uGridFrame.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>

namespace {

// 100 000 services in two packages (the grid benchmark's database).
QString serviceDatabase()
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

std::unique_ptr<TDataDM> services;

struct Window {
    explicit Window(TListDataset *ds)
    {
        form.setObjectName(QStringLiteral("ServicesFM"));
        frame = new TGridFrame(form.pnlMain);
        frame->setObjectName(QStringLiteral("frmServ"));
        form.pnlMain->layout()->addWidget(frame);
        frame->setDataset(ds);
        form.resize(1000, 600);
        form.show();
        frame->Refresh();
    }
    TfmBase form;
    TGridFrame *frame;
};

void BM_Read100k(benchmark::State &state)
{
    TListDataset *ds = services->dataset(QStringLiteral("spServOpen"));
    for (auto _ : state) {
        ds->close();
        ds->open();
        benchmark::DoNotOptimize(ds->rowCount());
    }
    state.counters["rows"] = ds->rowCount();
}
BENCHMARK(BM_Read100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// One keystroke: the text grows by a letter ("у", "ус", … "услуга номер 777"), then
// starts again; the grid is painted after each.
void BM_SearchKeystroke100k(benchmark::State &state)
{
    Window w(services->dataset(QStringLiteral("spServOpen")));
    const QString word = QStringLiteral("услуга номер 777");
    w.frame->search(word.left(1));   // the first keystroke after the rows came
    int n = 1;
    for (auto _ : state) {
        n = n % word.size() + 1;
        w.frame->search(word.left(n));
        benchmark::DoNotOptimize(w.form.grab());
    }
    state.counters["visible"] = w.frame->visibleRowCount();
}
BENCHMARK(BM_SearchKeystroke100k)->Unit(benchmark::kMillisecond)->Iterations(32);

// The first keystroke after the rows were read again (the texts it searches are made then).
void BM_SearchFirstKeystroke100k(benchmark::State &state)
{
    Window w(services->dataset(QStringLiteral("spServOpen")));
    for (auto _ : state) {
        state.PauseTiming();
        w.frame->search(QString());
        w.frame->Refresh();
        state.ResumeTiming();
        w.frame->search(QStringLiteral("7"));
        benchmark::DoNotOptimize(w.form.grab());
    }
}
BENCHMARK(BM_SearchFirstKeystroke100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// From the key (Insert or Enter) to the card on screen, in the customer list (a short
// book: the time is the protocol's, not the list's).
double cardShownAfter(QAction *action)
{
    QElapsedTimer t;
    double ms = -1;
    std::function<void()> poll = [&] {
        auto *card = qobject_cast<TCustomDictFM *>(QApplication::activeModalWidget());
        if (card && card->isVisible()) {
            ms = t.nsecsElapsed() / 1e6;
            card->QDialog::done(QDialog::Rejected);
            return;
        }
        QTimer::singleShot(0, qApp, poll);
    };
    QTimer::singleShot(0, qApp, poll);
    t.start();
    action->trigger();
    return ms;
}

void BM_AddToCardShown(benchmark::State &state)
{
    TCustFM list;
    list.show();
    list.frmCust->actRefresh->trigger();
    for (auto _ : state) {
        const double ms = cardShownAfter(state.range(0) ? list.frmCust->actAdd : list.frmCust->actEdit);
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_AddToCardShown)->ArgName("add")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return widgetBenchMain(argc, argv, [] {
        services = std::make_unique<TDataDM>(benchOptions(serviceDatabase(), false));
        DataDM = services.get();   // the windows find their lists through the module
    });
}
