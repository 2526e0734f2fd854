// The settings dialogs: one full paint (with their controls) into an off-screen image,
// and an opening by template id up to the first paint and back, as from a menu button.
#include "setup/SettingsDialogs.h"

#include "screen/Dialogs.h"
#include "link/DryerState.h"
#include "platform/VolumeRoot.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

void useSettingsVolumeRoot()
{
    static QTemporaryDir dir;
    const QByteArray card = qgetenv("CARD_ROOT");
    platform::setVolumeRoot(card.isEmpty() ? dir.path().toStdString() : card.toStdString());
}

// A dryer that shows every part of the dialogs: three meter-roll setpoints, a staged
// batch with criteria and safety limits, a tower with its unload figures.
void fillSettingsState()
{
    useSettingsVolumeRoot();
    auto& s = dryer::dryerState();
    s.reset();
    namespace off = dryer::off;
    s.status[off::moistureControlMode].store(0x02);
    s.status[off::dryingMode].store(1);
    s.status[off::modeBits257].store(0x30);
    s.status[off::userOptions].store(0x38);
    s.status[off::dryerType225].store(0x80);
    s.status[off::setupByte7].store(8);
    s.status[off::unloadRateMax + 1].store(80);
    s.status[off::unloadRateMin + 1].store(10);
    for (int k = 0; k < 3; ++k)
        s.status[off::meterRollSpeed + 1 + k].store(static_cast<uint8_t>(80 - 30 * k));
    for (int n = 1; n <= 6; ++n)
        s.status[off::fanHeaterEntry(off::burnerDifferential, n, 1)].store(3);
}

void BM_PaintSettingsDialog(benchmark::State& state)
{
    fillSettingsState();
    const int id = static_cast<int>(state.range(0));
    setup::SettingsDialog dialog(nullptr, *setup::settingsTemplate(id), setup::settingsLogicFactory(id));
    QImage image(dialog.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        dialog.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_OpenSettingsDialog(benchmark::State& state)
{
    fillSettingsState();
    setup::installSettingsDialogs();
    const int id = static_cast<int>(state.range(0));
    QWidget owner;
    owner.setFixedSize(640, 480);
    owner.show();
    for (auto _ : state) {
        // Drawn whole once when its loop first runs, then closed.
        QTimer::singleShot(0, [] {
            if (QWidget* d = QApplication::activeModalWidget()) {
                QImage image(d->size(), QImage::Format_RGB32);
                d->render(&image);
                benchmark::DoNotOptimize(image.constBits());
                d->close();
            }
        });
        screen::openDialog(id, &owner);
    }
}

} // namespace

BENCHMARK(BM_PaintSettingsDialog)->Arg(166)->Arg(170)->Arg(177)->Arg(512)->Arg(513)->Arg(514)->Arg(515)->Arg(516)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSettingsDialog)->Arg(166)->Arg(170)->Arg(177)->Arg(512)->Arg(513)->Arg(514)->Arg(515)->Arg(516)->Unit(benchmark::kMicrosecond);
