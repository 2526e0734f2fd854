// One full paint of each editor and setpoint screen (with its children) into an
// off-screen image, from a DryerState that shows every element.
#include "setup/KeypadEditors.h"
#include "status/BatchWindow.h"
#include "status/PlenumView.h"
#include "setup/SetpointScreens.h"

#include "platform/VolumeRoot.h"

#include <QImage>
#include <QTemporaryDir>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A panel of its own, so that no run touches the files of the folder it runs in;
// CARD_ROOT may name a volume root with an installed card, for the faces and texts.
void useVolumeRoot()
{
    // Function-local static: the folder is created at the first call and removed at process exit,
    // so each later fillState() points at the same folder instead of leaving a new one behind.
    static QTemporaryDir dir;
    const QByteArray card = qgetenv("CARD_ROOT");
    // An unset variable and one set to nothing both give an empty array here, so both fall back to
    // the temporary folder.
    platform::setVolumeRoot(card.isEmpty() ? dir.path().toStdString() : card.toStdString());
}

// Each benchmark starts with this, because dryerState() is shared by the whole process and the
// benchmark library may enter a function several times while it settles the iteration count.
void fillState()
{
    useVolumeRoot();
    auto& s = dryer::dryerState();
    // The reset comes before the stores. It also wipes what an earlier benchmark left, such as the
    // drying mode 1 of the batch window.
    s.reset();
    s.status[dryer::off::fanHeaterCount].store(4);
    s.status[dryer::off::dryingMode].store(0);
    // Entries count from 1. The values differ per entry: n = 1 gives setpoint 171 and temperature
    // 161, n = 6 gives 176 and 166, all within the one byte a status cell holds.
    for (int n = 1; n <= 6; ++n) {
        s.status[dryer::off::fanHeaterEntry(dryer::off::plenumSetpoint, n, 2)].store(static_cast<uint8_t>(170 + n));
        s.status[dryer::off::fanHeaterEntry(dryer::off::plenumTemp, n, 2)].store(static_cast<uint8_t>(160 + n));
    }
    s.status[dryer::off::grainTempSetpoint].store(105);
    s.status[dryer::off::loadDelaySetpoint].store(1);
    s.status[dryer::off::batchTimer1Remaining].store(45);
    s.status[dryer::off::batchTimer1Setpoint].store(60);
}

// The image is sized once, before the timed loop, so the figure holds no allocation. The widget
// must therefore have its final size when it is passed in.
void paint(benchmark::State& state, QWidget* w)
{
    QImage image(w->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        w->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PaintTimerEditor(benchmark::State& state)
{
    fillState();
    // The request is made from dryerState(), so it has to follow fillState().
    setup::TimerEditRequest r = setup::timerRequestFor(dryer::dryerState(), dryer::off::loadDelaySetpoint,
                                                       dryer::itemLoadDelaySetpoint, {10, 0, 1, 0, 0, 1});
    // The editor is not shown: QWidget::render() also draws a hidden widget.
    setup::TimerEditor editor(nullptr, r);
    paint(state, &editor);
}

void BM_PaintTemperatureEditor(benchmark::State& state)
{
    fillState();
    setup::TemperatureEditor editor(
        nullptr, setup::temperatureRequestFor(dryer::dryerState(), 69, dryer::itemPlenumSetpoint1, 50, 250, 180));
    paint(state, &editor);
}

// Opening an editor: the keys built, shown and the first frame drawn, then closed.
template <typename Editor, typename Request> void openAndPaint(benchmark::State& state, const Request& r)
{
    // Kept outside the loop so that its pixels are reused from pass to pass.
    QImage image;
    for (auto _ : state) {
        // Constructed and destroyed inside the loop, so both ends of the editor's life are part of
        // the time.
        Editor editor(nullptr, r);
        editor.show();
        // A null image is 0 x 0, so the first pass allocates; later passes do so only if the
        // editor comes up in another size.
        if (image.size() != editor.size())
            image = QImage(editor.size(), QImage::Format_RGB32);
        editor.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_OpenTimerEditor(benchmark::State& state)
{
    fillState();
    openAndPaint<setup::TimerEditor>(state, setup::timerRequestFor(dryer::dryerState(), dryer::off::loadDelaySetpoint,
                                                                   dryer::itemLoadDelaySetpoint, {10, 0, 1, 0, 0, 1}));
}

void BM_OpenTemperatureEditor(benchmark::State& state)
{
    fillState();
    openAndPaint<setup::TemperatureEditor>(
        state, setup::temperatureRequestFor(dryer::dryerState(), 69, dryer::itemPlenumSetpoint1, 50, 250, 180));
}

void BM_PaintTimerSelectWindow(benchmark::State& state)
{
    fillState();
    QWidget main;
    QWidget* w = setup::createTimerSelectWindow(&main);
    w->show();
    paint(state, w);
}

void BM_PaintTempSelectWindow(benchmark::State& state)
{
    fillState();
    QWidget main;
    QWidget* w = setup::createTempSelectWindow(&main);
    w->show();
    paint(state, w);
}

void BM_PaintPlenumViewSixPlenums(benchmark::State& state)
{
    fillState();
    QWidget main;
    QWidget* w = setup::createPlenumView(&main);
    w->show();
    paint(state, w);
}

void BM_PaintBatchWindow(benchmark::State& state)
{
    fillState();
    // Must follow fillState(), which stores mode 0. It needs no undoing, since the next
    // benchmark's fillState() resets the state.
    dryer::dryerState().status[dryer::off::dryingMode].store(1);
    QWidget main;
    QWidget* w = setup::createBatchWindow(&main);
    w->show();
    paint(state, w);
}

} // namespace

BENCHMARK(BM_PaintTimerEditor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintTemperatureEditor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenTimerEditor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenTemperatureEditor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintTimerSelectWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintTempSelectWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPlenumViewSixPlenums)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintBatchWindow)->Unit(benchmark::kMicrosecond);
