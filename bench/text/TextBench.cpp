// The two text loads the operator waits for: the first use (configuration, string
// table, nine warning tables) and a language switch, on the card the build lays out.
#include "CardInstall.h"
#include "Text.h"
#include "TextServicesInternal.h"
#include "VolumeRoot.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& panel()
{
    static QTemporaryDir dir;
    static const bool installed = [] {
        platform::setVolumeRoot(dir.path().toStdString());
        return text::installCardIfMissing(CARD_BUILD_DIR);
    }();
    if (!installed)
        std::abort();
    return dir;
}

void FirstUseLoad(benchmark::State& state)
{
    panel();
    for (auto _ : state) {
        state.PauseTiming();
        text::internal::resetTextServices();
        state.ResumeTiming();
        benchmark::DoNotOptimize(text::fetchText(303));
    }
}
BENCHMARK(FirstUseLoad)->Unit(benchmark::kMillisecond);

void LanguageSwitch(benchmark::State& state)
{
    panel();
    int language = 0;
    for (auto _ : state) {
        language = language == 0 ? 6 : 0; // English and German, both complete
        text::setLanguage(language);
        benchmark::DoNotOptimize(text::fetchWarningText(4, 5));
    }
    text::setLanguage(0);
}
BENCHMARK(LanguageSwitch)->Unit(benchmark::kMillisecond);

void FetchWarningText(benchmark::State& state)
{
    panel();
    for (auto _ : state)
        benchmark::DoNotOptimize(text::fetchWarningText(14, 5));
}
BENCHMARK(FetchWarningText);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
