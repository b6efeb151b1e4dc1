// The orders journal opened on 100 000 orders and filtered anew, and the order
// card opened on an order of 50 lines, each against only reading the same rows
// through the list datasets the windows show.
//
// Wall and CPU time both count: the machine the benchmarks run on is shared.

#include "bench/OrdersDb.h"
#include "bench/WidgetBenchMain.h"
#include "orders/uOrderCardFM.h"
#include "orders/uOrderFM.h"
#include "ui/uFilterCriteria.h"
#include "ui/uGridFrame.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCardLines = 50;
constexpr int kCardPayments = 3;

// The filter waits for a pause in the typing; the pause is the user's, not work
// done, so the benchmark fires it at once instead of sleeping through it.
void applyFilterNow(TOrdersFM &w)
{
    if (auto *timer = w.findChild<QTimer *>(QStringLiteral("tmrFilter")))
        timer->stop();
    w.FFilter->apply();
    QCoreApplication::processEvents();
}

// A fresh journal: columns built, every order read and grouped, the filter
// applied and the window drawn once.
void BM_Journal_Open(benchmark::State &state)
{
    DataDM = &ordersDm();
    int rows = 0;
    for (auto _ : state) {
        TOrdersFM w;
        w.resize(1200, 700);
        w.show();
        applyFilterNow(w);
        benchmark::DoNotOptimize(w.grab());
        rows = w.frmOrders->dataset()->rowCount();
    }
    state.counters["rows"] = rows;
}

// The open journal filtered anew: the stage choice flips between all orders and
// the active ones (or the order number prefix changes), then the window is drawn.
void BM_Journal_Refilter(benchmark::State &state)
{
    DataDM = &ordersDm();
    TOrdersFM w;
    w.resize(1200, 700);
    w.show();
    applyFilterNow(w);
    const bool byNumber = state.range(0) == 1;
    int step = 0;
    for (auto _ : state) {
        if (byNumber)
            w.edOrderNum->setText(step % 2 ? QStringLiteral("1") : QString());
        else
            w.cbMode->setCurrentIndex(step % 2 ? 1 : 0);
        applyFilterNow(w);
        benchmark::DoNotOptimize(w.grab());
        ++step;
    }
    state.SetLabel(byNumber ? "order number prefix" : "stage choice");
}

// What the journal reads: every row of its list, nothing shown.
void BM_Journal_ReadRows(benchmark::State &state)
{
    TListDataset *ds = ordersDm().dataset(QStringLiteral("spOrdersOpen"));
    int rows = 0;
    for (auto _ : state) {
        ds->close();
        ds->open();
        rows = ds->rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

// The card opened from a list standing on the big order: header editors filled,
// its lines and payments read and drawn. Argument 0 opens an order with no lines
// or payments: what the window costs whatever the order holds.
void BM_Card_Open(benchmark::State &state)
{
    DataDM = &ordersDm();
    const int wantLines = state.range(0) ? kCardLines : 0;
    const int wantPayments = state.range(0) ? kCardPayments : 0;
    const int order = bigOrder(ordersDm(), wantLines, wantPayments);
    QWidget host;
    TGridFrame *orders = TGridFrame::make(&host, QStringLiteral("frmOrders"),
                                          TFrameSetup()
                                              .list(QStringLiteral("spOrdersOpen"), QStringLiteral("spOrders"))
                                              .withCard(TFrameSetup::cardOf<TOrderCardFM>(), QStringLiteral("spOrdersEdit")));
    host.show();
    orders->actRefresh->trigger();
    if (!orders->dataset()->locate(QStringLiteral("ID"), order)) {
        state.SkipWithError("the big order is not in the list");
        return;
    }
    int lines = 0, payments = 0;
    for (auto _ : state) {
        TOrderCardFM card(orders->GridView, QStringLiteral("spOrdersEdit"));
        card.show();
        benchmark::DoNotOptimize(card.grab());
        lines = card.frmServices->dataset()->rowCount();
        payments = card.frmPayment->dataset()->rowCount();
        card.hide();
        QCoreApplication::processEvents();
    }
    if (lines != wantLines || payments != wantPayments)
        state.SkipWithError("the card shows other rows than the order has");
    state.counters["lines"] = lines;
    state.counters["payments"] = payments;
}

// What the card reads below its header: the order's lines and payments.
void BM_Card_ReadRows(benchmark::State &state)
{
    const int order = bigOrder(ordersDm(), kCardLines, kCardPayments);
    TListDataset *lines = ordersDm().dataset(QStringLiteral("spOrdServOpen"));
    TListDataset *payments = ordersDm().dataset(QStringLiteral("spOrdPayOpen"));
    for (TListDataset *ds : {lines, payments})
        ds->setParam(QStringLiteral("ID_ORD"), order);
    for (auto _ : state) {
        for (TListDataset *ds : {lines, payments}) {
            ds->close();
            ds->open();
        }
        benchmark::DoNotOptimize(lines->rowCount() + payments->rowCount());
    }
    state.counters["lines"] = lines->rowCount();
    state.counters["payments"] = payments->rowCount();
}

} // namespace

BENCHMARK(BM_Journal_ReadRows)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BM_Journal_Open)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(BM_Journal_Refilter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5);
BENCHMARK(BM_Card_ReadRows)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_Card_Open)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

int main(int argc, char **argv)
{
    const int rc = widgetBenchMain(argc, argv, [] { ordersDm(); });
    DataDM = nullptr;
    return rc;
}
