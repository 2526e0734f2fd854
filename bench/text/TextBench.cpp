// The two text loads the operator waits for: the first use (configuration, string
// table, nine warning tables) and a language switch, on the card the build lays out.
#include "text/CardInstall.h"
#include "text/Text.h"
#include "text/TextServicesInternal.h"
#include "platform/VolumeRoot.h"

#include "text/ButtonFaces.h"
#include "text/TextFiles.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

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

// The switch the operator waits for in dialog 615: string and warning tables, and
// every button face of the card loaded again by the screens that show them, through
// all thirteen languages in turn.
void LanguageSwitchWithButtonFaces(benchmark::State& state)
{
    panel();
    std::vector<QImage> faces(text::kButtonBitmapCount);
    QObject receiver;
    QObject::connect(text::buttonFaces(), &text::ButtonFaceNotifier::reloadRequested, &receiver, [&faces] {
        for (int entry = 1; entry < text::kButtonBitmapCount; ++entry)
            faces[entry] = text::loadButtonFace(entry);
    });
    int language = 0;
    for (auto _ : state) {
        language = (language + 1) % text::kLanguageCount;
        text::setLanguage(language);
        benchmark::DoNotOptimize(faces[1].constBits());
    }
    text::setLanguage(0);
}
BENCHMARK(LanguageSwitchWithButtonFaces)->Unit(benchmark::kMillisecond);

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
