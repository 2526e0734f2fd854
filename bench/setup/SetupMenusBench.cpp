// The setup menus and their dialogs: one full paint of each (with its children) into
// an off-screen image, and the opening of each from its button (built, shown,
// painted, closed again), with the card the build lays out.
#include "setup/HardwareSetup.h"
#include "setup/OtherSettings.h"
#include "setup/SetupMenus.h"

#include "screen/Dialogs.h"
#include "text/TextServicesInternal.h"
#include "platform/VolumeRoot.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

namespace off = dryer::off;

// Puts state and texts back to one known start, so the benchmarks can run in any order or be
// filtered without changing each other's input.
void fillState()
{
    // The root is set before the text services are reset, so that the texts fetched next are
    // loaded from this card and not kept from an earlier load.
    platform::setVolumeRoot(CARD_BUILD_DIR);
    text::internal::resetTextServices();
    auto& s = dryer::dryerState();
    s.reset();
    s.status[off::fanHeaterCount].store(3);
    s.status[off::setupByte4].store(1);
    s.status[off::setupByte7].store(8);
    s.status[off::dryerType225].store(0x80);
    s.status[off::dryingMode].store(1);
    s.status[off::autoStartStatus].store(0x40);
    s.status[off::switchInputs180 + 3].store(0x06);
}

// The widget is shown before the image is made, because a top-level dialog without an explicit
// size gets its size when it is first shown. Showing lies outside the timed loop.
void paint(benchmark::State& state, QWidget* w)
{
    w->show();
    QImage image(w->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        w->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Both menus have main as their parent, which deletes them with itself; the two raw pointers must
// not be used after a Menus object is gone.
struct Menus {
    QWidget main;
    setup::SetupMenu* setupMenu;
    setup::ExtendedSetupMenu* extended;
    Menus()
    {
        main.resize(640, 480);
        setupMenu = new setup::SetupMenu(&main);
        extended = new setup::ExtendedSetupMenu(&main);
        setupMenu->setGeometry(0, 0, 640, 475);
        extended->setGeometry(0, 0, 640, 475);
        // Hidden before main is shown: showing a parent also shows each child that was not hidden
        // explicitly, and the setup menu alone should come up.
        extended->hide();
        main.show();
        // Both callbacks are empty, so the window makers passed to the first one are dropped and
        // the second does nothing.
        setup::installSetupMenus([](const char*, setup::WindowMaker) {}, [] {});
    }
};

void BM_PaintSetupMenu(benchmark::State& state)
{
    fillState();
    Menus m;
    paint(state, m.setupMenu);
}

void BM_PaintExtendedSetupMenu(benchmark::State& state)
{
    fillState();
    Menus m;
    paint(state, m.extended);
}

// The dialog type comes from BENCHMARK_TEMPLATE. It must be a QWidget that can be built from a
// null parent.
template <typename Dialog> void BM_PaintDialog(benchmark::State& state)
{
    fillState();
    Dialog d(nullptr);
    paint(state, &d);
}

// A press of the menu button that opens the dialog, up to the dialog's first paint
// and its closing.
void openFromButton(benchmark::State& state, int button, bool extended)
{
    fillState();
    Menus m;
    // The cast gives both branches of the conditional the common base type, through which
    // command() is then called.
    setup::PictureMenu* menu = extended ? static_cast<setup::PictureMenu*>(m.extended) : m.setupMenu;
    menu->show();
    for (auto _ : state) {
        // Posted before command(), which does not return while the dialog's own modal loop runs.
        // The timer fires in that loop; posted afterwards it would come too late to close
        // anything.
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // grab() draws the dialog and its children into a new pixmap, so the paint is
                // complete before the dialog is closed and the pixmap counts in the time.
                benchmark::DoNotOptimize(d->grab());
                // Ends the modal loop with result 0, which is QDialog::Rejected, so command()
                // returns as after a cancel.
                d->done(0);
            }
        });
        menu->command(button);
    }
}

// The true selects the extended menu and must go with an id from extendedMenuId, as each menu is
// given its own button ids.
void BM_OpenHardwareSetup(benchmark::State& s) { openFromButton(s, setup::extendedMenuId::dryerModel, true); }
void BM_OpenUnits(benchmark::State& s) { openFromButton(s, setup::extendedMenuId::temperatureScale, true); }
void BM_OpenMeteringRollReverse(benchmark::State& s)
{
    openFromButton(s, setup::extendedMenuId::meteringRollReverse, true);
}
void BM_OpenUserSettings(benchmark::State& s) { openFromButton(s, setup::extendedMenuId::userDefaults, true); }
void BM_OpenLanguage(benchmark::State& s) { openFromButton(s, setup::extendedMenuId::language, true); }

// EXTENDED SETUP and its EXIT: each menu shown and painted.
void BM_OpenExtendedMenuAndBack(benchmark::State& state)
{
    fillState();
    Menus m;
    m.setupMenu->show();
    for (auto _ : state) {
        // One pass goes there and back, so the next one starts from the setup menu again.
        m.setupMenu->command(setup::setupMenuId::extendedSetup);
        benchmark::DoNotOptimize(m.extended->grab());
        m.extended->command(setup::extendedMenuId::exit);
        benchmark::DoNotOptimize(m.setupMenu->grab());
    }
}

} // namespace

BENCHMARK(BM_PaintSetupMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintExtendedSetupMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PaintDialog, setup::HardwareSetupDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PaintDialog, setup::UnitsDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PaintDialog, setup::MeteringRollReverseDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PaintDialog, setup::UserSettingsDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenHardwareSetup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenUnits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenMeteringRollReverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenUserSettings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLanguage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenExtendedMenuAndBack)->Unit(benchmark::kMillisecond);

namespace {
// What the hardware setup shows, from the state and the string table.
void BM_HardwareSetupView(benchmark::State& state)
{
    // No widget is made here, and the state stays the same throughout the loop, so each pass works
    // out the same view.
    fillState();
    for (auto _ : state)
        benchmark::DoNotOptimize(setup::hardware::view(dryer::dryerState(), setup::hardware::Family::lengths));
}
} // namespace
BENCHMARK(BM_HardwareSetupView)->Unit(benchmark::kMicrosecond);
