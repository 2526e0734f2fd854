// What recording a shutdown costs and how long the operator waits for the list:
// - the link thread's share: the decoder's effect handed to the user-interface thread
//   (the mailbox), and recordShutdown's own hand-over to the writer;
// - from the decoder's effect to the commit on the card (the mailbox, recordShutdown,
//   the writer's transaction with its sync);
// - filling the list with 10,000 records, from the store and into the dialog's view.
// The store lives in a temporary folder (pass --benchmark_* options as usual; set
// TMPDIR to measure another disk).
#include "tests/history/EndToEndSupport.h"
#include "logs/ShutdownHistory.h"
#include "status/ShutdownHistoryDialog.h"

#include "shell/EffectsMailbox.h"
#include "pictures/Fonts.h"
#include "text/TextServicesInternal.h"
#include "platform/VolumeRoot.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

QTemporaryDir& panel()
{
    static QTemporaryDir dir;
    static const bool ready = [] {
        if (historytest::prepareHistoryRoot(dir.path().toStdString()).empty())
            return false;
        platform::setVolumeRoot(dir.path().toStdString());
        text::internal::resetTextServices();
        logs::openShutdownStore();
        return logs::clearShutdownHistory();
    }();
    if (!ready)
        std::abort();
    return dir;
}

void emptyStore()
{
    logs::flushShutdownRecords(60s);
    logs::clearShutdownHistory();
}

// The link thread's part: one frame's effects with a shutdown, into the mailbox.
void LinkThreadShare_MailboxPost(benchmark::State& state)
{
    shell::EffectsMailbox mailbox;
    dryer::DecodeEffects fx;
    fx.shutdown = true;
    fx.shutdownNode = 14;
    fx.shutdownCode = 5;
    int n = 0;
    for (auto _ : state) {
        mailbox.post(fx);
        if (++n == 64) {
            state.PauseTiming();
            mailbox.deliver();
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(LinkThreadShare_MailboxPost);

// recordShutdown itself: time, texts, and the hand-over to the writer.
void RecordShutdown_HandOver(benchmark::State& state)
{
    panel();
    emptyStore();
    for (auto _ : state)
        logs::recordShutdown(14, 5);
    // Outside the timed loop: the writer commits what it was handed.
    if (!logs::flushShutdownRecords(120s))
        state.SkipWithError("not committed");
}
BENCHMARK(RecordShutdown_HandOver)->Iterations(2000);

// From the decoder's effect to the record committed in the store.
void EffectToCommit(benchmark::State& state)
{
    panel();
    emptyStore();
    shell::EffectsMailbox mailbox;
    QObject::connect(&mailbox, &shell::EffectsMailbox::effectsArrived,
                     [](const dryer::DecodeEffects& e) { logs::recordShutdown(e.shutdownNode, e.shutdownCode); });
    dryer::DecodeEffects fx;
    fx.shutdown = true;
    fx.shutdownNode = 14;
    fx.shutdownCode = 5;
    for (auto _ : state) {
        mailbox.post(fx);
        mailbox.deliver();
        if (!logs::flushShutdownRecords(5s))
            state.SkipWithError("not committed");
    }
}
BENCHMARK(EffectToCommit)->Unit(benchmark::kMillisecond)->Iterations(100);

// The writer's transaction alone: one record appended and committed.
void StoreAppendOne(benchmark::State& state)
{
    panel();
    emptyStore();
    const logs::ShutdownRecord r{historytest::mainIoWarning(5), QStringLiteral("MAIN I/O"), 0};
    for (auto _ : state)
        logs::shutdownStore().append({r});
}
BENCHMARK(StoreAppendOne)->Unit(benchmark::kMillisecond)->Iterations(50);

void StoreCount(benchmark::State& state)
{
    panel();
    for (auto _ : state)
        benchmark::DoNotOptimize(logs::shutdownStore().count());
}
BENCHMARK(StoreCount)->Unit(benchmark::kMillisecond)->Iterations(50);

void fillStore(int n)
{
    emptyStore();
    std::vector<logs::ShutdownRecord> records;
    for (int i = 0; i < n; ++i)
        records.push_back({historytest::mainIoWarning(1 + i % 120), logs::shutdownNodeName(2 + i % 13),
                           logs::fileTimeOf({2026, 1 + i % 12, 1 + i % 28, i % 24, i % 60, 0, 0})});
    logs::shutdownStore().append(records);
}

// The store's rows for the list, in each sort order.
void FillList_10000_Rows(benchmark::State& state)
{
    panel();
    fillStore(10000);
    std::vector<logs::ShutdownRow> rows;
    for (auto _ : state) {
        logs::fillShutdownList(rows, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(rows.data());
    }
    if (rows.size() != 10000)
        state.SkipWithError("rows missing");
}
BENCHMARK(FillList_10000_Rows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The sort button in the dialog: store, rows and the list view updated and painted.
void FillList_10000_Dialog(benchmark::State& state)
{
    panel();
    fillStore(10000);
    status::ShutdownHistoryDialog dialog(nullptr);
    dialog.show();
    QApplication::processEvents();
    for (auto _ : state) {
        dialog.command(status::historyId::sortByWarning);
        dialog.list()->repaint();
    }
    if (dialog.model()->rowCount() != 10000)
        state.SkipWithError("rows missing");
}
BENCHMARK(FillList_10000_Dialog)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pictures::registerFonts();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
