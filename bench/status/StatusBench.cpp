// Paint times of the main screen's status windows into their off-screen images.
#include "status/DryerPicWindow.h"
#include "tests/status/TestCard.h"
#include "status/RightStatusBar.h"
#include "status/StatusScreens.h"
#include "status/WarningWindow.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace status;
namespace off = dryer::off;

namespace {

// The cast keeps the low eight bits, so a larger value has to go through be16() or le16().
void set(int offset, int v) { dryer::dryerState().status[offset].store(static_cast<uint8_t>(v)); }
// High byte first: 1052 is 0x041C, so offset gets 0x04 and offset + 1 gets 0x1C.
void be16(int offset, int v) { set(offset, v >> 8); set(offset + 1, v & 0xFF); }
// Low byte first, the reverse of be16(): 104 at offset 93 puts 104 in byte 93 and 0 in byte 94.
// The wrong helper for a field would swap its bytes.
void le16(int offset, int v) { set(offset, v & 0xFF); set(offset + 1, v >> 8); }

// A dryer running in continuous flow with moisture control, three fan/heaters firing.
void runningDryer(int modules, int type225, int count)
{
    // Clears everything first, so a benchmark that wants other values must set them after calling
    // this function.
    dryer::dryerState().reset();
    set(off::setupByte4, modules);
    set(off::dryerType225, type225);
    set(off::fanHeaterCount, count);
    // Fills all six entries whatever count is; odd entries get 0x03 and even ones 0x01 as their
    // info byte.
    for (int n = 1; n <= 6; ++n) {
        set(off::fanHeaterEntry(off::fanHeaterInfo131, n, 1), n % 2 ? 0x03 : 0x01);
        set(off::fanHeaterEntry(off::fanHeaterStatus, n, 1), 0x05);
    }
    be16(off::moistureIn, 235);
    be16(off::moistureOut, 152);
    be16(off::moistureSetpoint, 155);
    le16(93, 104);
    be16(off::dischargeGrainTemp, 1052);
    be16(off::bushelsPerHour, 1200);
    be16(off::value197, 654);
    set(off::value245, 55);
    set(off::moistureControlMode, 0x84);
    set(off::dryerStatus171, 0xE8);
    set(off::dryerStatus188, 0x40);
    set(off::timerRunBits, 0x08);
    card::install();
    card::setText(290, "MANUAL");
    card::setText(34, "DRYING");
}

void BM_DryerPictureWithOverlay(benchmark::State& state)
{
    // Picked by the benchmark argument. DenseRange(0, 3) includes both ends, which matches these
    // four rows; a new row needs a wider range, and a range past the last row would read outside
    // the array.
    struct Config {
        int modules, type225, count;
    } const configs[] = {{0, 0, 1}, {1, 0, 3}, {2, 0, 4}, {0, 0x20, 0}};
    const Config c = configs[state.range(0)];
    runningDryer(c.modules, c.type225, c.count);
    QImage image(DryerPicWindow::kWidth, DryerPicWindow::kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        // Advances the animation before each paint, so the time is spread over its frames rather
        // than taken from a single one.
        stepPictureAnimation();
        QPainter p(&image);
        paintDryerPicture(p, dryer::dryerState(), false, pictureState().animation, pictureState().average);
        // The painter is ended before the pixels are read, so that the drawing is finished and the
        // image is no longer in use by it.
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DryerPictureWithOverlay)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Goes through the window's own render(), in contrast to the benchmark above, which calls the
// paint function on an image it keeps.
void BM_DryerPicWindowRender(benchmark::State& state)
{
    runningDryer(0, 0, 1);
    DryerPicWindow window;
    for (auto _ : state) {
        stepPictureAnimation();
        QImage image = window.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DryerPicWindowRender)->Unit(benchmark::kMicrosecond);

void BM_StatusBar(benchmark::State& state)
{
    // Comes before the sets below: it stores 0xE8 in dryerStatus171, which this benchmark replaces
    // with 0.
    runningDryer(0, 0, 1);
    set(off::dryerStatus171, 0x00);
    set(off::outOfGrainSetpoint, 10);
    set(off::outOfGrainRemaining, 4);
    set(off::outOfGrainState, 1);
    QImage image(RightStatusBar::kWidth, RightStatusBar::kHeight, QImage::Format_RGB32);
    bool blink = false;
    for (auto _ : state) {
        // Flips on each pass, so both blink phases weigh about equally in the result.
        blink = !blink;
        QPainter p(&image);
        paintStatusBar(p, statusBarView(dryer::dryerState(), false, blink));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_StatusBar)->Unit(benchmark::kMicrosecond);

void BM_WarningWindow(benchmark::State& state)
{
    // Argument 1 sets the alive counter to 0 for a lost link, argument 0 sets it to 10. Both cases
    // store it, as runningDryer() does not touch the link state itself.
    const bool lost = state.range(0) == 1;
    runningDryer(0, 0, 1);
    set(off::warningNode, 4);
    set(off::warningCode, 5);
    // Node 4 and code 5 must match the two status bytes set above, for this is the text filed
    // under that pair.
    card::setWarningText(4, 5, "0405 FAN/HEATER #3 FLAME FAILURE - CHECK THE GAS SUPPLY, THE IGNITER AND THE FLAME SENSOR");
    dryer::linkState().linkAliveCounter = lost ? 0 : 10;
    WarningWindow window;
    int tick = 0;
    for (auto _ : state) {
        // A cycle of eight passes: ticks 1 and 2 give false, 3 to 7 true, and 8 false again, so
        // the phase is on for five passes and off for three.
        setBlinkPhase(++tick % 8 >= 3);
        // Set again before each render, so every pass starts with the step bit on, whatever the
        // previous one did with it.
        blinkWord() |= kCableStepBit;
        QImage image = window.render();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WarningWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, whose constructor chooses the platform plugin. It replaces a
    // value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
