/*
 * Draws the status pictures, the status bar and the warning from one input, then advances the
 * animation and the moisture average. Those two live on between inputs, so a failure can depend on
 * the inputs run before it.
 */
#include "status/PictureOverlay.h"
#include "pictures/Fonts.h"
#include "pictures/Pictures.h"
#include "status/StatusBarView.h"
#include "status/WarningView.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The overlays measure texts with the fonts, which need a GUI application.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Must be set before the application is constructed, which picks its platform then; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps referring to these, so they must outlive this call. Only the program name is
    // passed, which keeps the fuzzer's options away from Qt.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    // Never destroyed: its destructor at exit runs after Qt's thread storage is gone.
    static QGuiApplication* app = new QGuiApplication(qtArgc, qtArgv);
    (void)app;
    pictures::registerFonts();
    return 0;
}

// Input: the 331 status bytes, then optional bytes for the picture's counters and flags.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static dryer::DryerState state;
    static status::PictureAnimation animation;
    static status::MoistureAverage average;
    for (size_t i = 0; i < dryer::kImageSize; ++i)
        state.status[i].store(i < size ? data[i] : 0, std::memory_order_relaxed);
    // For example 0x0D gives si on, blink off, lost on, and 1 as the last argument of warningView.
    const uint8_t extra = size > dryer::kImageSize ? data[dryer::kImageSize] : 0;
    const bool si = extra & 1;
    const bool blink = extra & 2;
    const bool lost = extra & 4;
    for (auto v : {status::PictureVariant::oneModule, status::PictureVariant::twoModule, status::PictureVariant::threeModule,
                   status::PictureVariant::roundBin}) {
        for (const screen::BitmapItem& b : status::pictureBackground(v, state, animation).bitmaps)
            if (pictures::bitmapSize(b.id).isEmpty())
                std::abort();
        (void)status::pictureOverlay(v, state, si, average);
    }
    const status::StatusBarView bar = status::statusBarView(state, si, blink);
    if (bar.row < 1 || bar.row > 14)
        std::abort();
    (void)status::warningView(state, lost, blink, extra >> 3);
    // Stepped after the drawing, so this input was drawn with what earlier ones left.
    status::stepAnimation(animation, state);
    status::addMoistureSample(average, state);
    if (average.sampleCount > status::kAverageSamples || average.moistureAverage < 0)
        std::abort();
    return 0;
}
