// The scenes: every drawn screen of the status, setup, diagnostics and shell folders in
// the states that take their different drawing paths.
#include "tests/render/ScreenRenders.h"

#include "text/CardInstall.h"
#include "moisture/AutoStart.h"
#include "shell/ChildWindows.h"
#include "diagnostics/Diagnostics.h"
#include "link/DryerState.h"
#include "shell/EffectRouter.h"
#include "shell/EffectsMailbox.h"
#include "link/Effects.h"
#include "screen/PictureButton.h"
#include "setup/HardwareSetup.h"
#include "setup/OtherSettings.h"
#include "pictures/Fonts.h"
#include "setup/KeypadEditors.h"
#include "shell/MainWindow.h"
#include "moisture/MoistureDialogs.h"
#include "setup/SetpointScreens.h"
#include "shell/Startup.h"
#include "status/StatusScreens.h"
#include "text/TextServicesInternal.h"
#include "screen/TextTiles.h"
#include "shell/Ticks.h"
#include "platform/VolumeRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string_view>

#ifndef RENDER_CARD_DIR
#error "RENDER_CARD_DIR names the built storage card"
#endif

namespace renders {

namespace {

namespace off = dryer::off;

// The one global dryer state, shared by the scenes and the windows they draw. Scene states write
// into it directly, so what one scene leaves there would reach the next if freshState() did not
// reset it.
dryer::DryerState& s() { return dryer::dryerState(); }
// Writes one raw status byte and tells nobody. A window that is already open needs a refresh named
// next to the write, as the Change functions below do; the offset is not checked here.
void set(int offset, uint8_t v) { s().status[offset].store(v); }
// Low byte first, in two's complement: 182 becomes B6 00 and -40 becomes D8 FF.
void setLe16(int offset, int v)
{
    set(offset, static_cast<uint8_t>(v & 0xFF));
    set(offset + 1, static_cast<uint8_t>((v >> 8) & 0xFF));
}
// High byte first: 215 becomes 00 D7. Which of the two helpers fits depends on the field, and the
// wrong one still compiles: 215 written low byte first would read back as 55040.
void setBe16(int offset, int v)
{
    set(offset, static_cast<uint8_t>((v >> 8) & 0xFF));
    set(offset + 1, static_cast<uint8_t>(v & 0xFF));
}
void setLe32(int offset, uint32_t v)
{
    // Byte i takes bits 8*i and up, so the lowest byte comes first: 3600 * 1234 = 4442400 =
    // 0x43C920 is stored as 20 C9 43 00.
    for (int i = 0; i < 4; ++i)
        set(offset + i, static_cast<uint8_t>(v >> (8 * i)));
}
// Fans count from 1. The last argument of fanHeaterEntry() is the width of an entry in bytes: 1
// for these flag tables, 2 for the words plenum() writes.
void setFan(int first, int n, uint8_t v) { set(off::fanHeaterEntry(first, n, 1), v); }
void plenum(int n, int tempF, int setpointF)
{
    setLe16(off::fanHeaterEntry(off::plenumTemp, n, 2), tempF);
    setLe16(off::fanHeaterEntry(off::plenumSetpoint, n, 2), setpointF);
}
// The unit switch sits in the decoder state and not among the status bytes, so freshState() has to
// put it back separately from s().reset().
void si(bool on) { dryer::decoderState().siUnits.store(on ? 1 : 0); }

// One pixel format for each render, so that images from different grabs can be compared and saved
// alike.
QImage rgb32(const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); }

// A child window of the main window built by its factory, alone, as the main window
// would place and name it.
QImage window(const char* className)
{
    const shell::ChildWindowDef* def = shell::findChildWindowDef(QLatin1String(className));
    // An unknown class name gives a null image. Against a golden image, imageDifference() then
    // reports a size of 0x0 instead of the test crashing on the missing definition.
    if (!def)
        return {};
    // The window has no parent, so the unique_ptr is its owner and destroys it on return. The grab
    // below therefore has to be turned into an image of its own first.
    std::unique_ptr<QWidget> w(shell::windowFactory(QLatin1String(className))(*def, nullptr));
    w->setObjectName(QLatin1String(className));
    w->setWindowTitle(QLatin1String(def->caption));
    w->setGeometry(def->rect());
    w->show();
    return rgb32(w->grab());
}

// The whole panel: the main window with every screen, after `act`.
QImage panel(const std::function<void(shell::MainWindow&)>& act = {})
{
    // Draws the state as it stands: no ticks are made and no events are delivered here. Whatever a
    // tick would normally bring up has to be called from `act`, which runs after show() and before
    // the grab.
    shell::MainWindow w;
    w.createScreens();
    w.show();
    if (act)
        act(w);
    return rgb32(w.grab());
}

template <typename Dialog> QImage dialogImage()
{
    // show() returns at once, where exec() would wait in an event loop for somebody to close the
    // dialog. grab() then paints the dialog synchronously, so no events need delivering.
    Dialog d(nullptr);
    d.show();
    return rgb32(d.grab());
}

QImage wizardImage()
{
    // The page drawn is the one in autoStartState().wizardPage, so the caller must set it before
    // calling. Title and size are given by hand, because this window is not built from a child
    // window definition as window() does.
    moisture::AutoStartConfigWindow w(nullptr);
    w.setWindowTitle(QStringLiteral(" SELECT HARDWARE SETUP PARAMETER TO MODIFY - 03"));
    w.resize(640, 475);
    w.show();
    return rgb32(w.grab());
}

// A setup dialog alone, after `presses` of its buttons.
template <typename Dialog> QImage setupDialog(std::initializer_list<int> presses = {})
{
    Dialog d(nullptr);
    d.show();
    // Each id goes straight to the dialog's command handler, in list order and without mouse
    // events. An empty list shows the dialog as it opens.
    for (int id : presses)
        d.command(id);
    return rgb32(d.grab());
}

const setup::TimerLimits kLoadDelayLimits{10, 0, 1, 0, 0, 1};

QImage timerEditor(std::initializer_list<int> keys)
{
    // The request is made from the dryer state at render time, so the scene's state has to set the
    // load delay beforehand. With no keys the editor shows what it opened with; with keys, what
    // was typed into it.
    setup::TimerEditor e(nullptr, setup::timerRequestFor(s(), off::loadDelaySetpoint, dryer::itemLoadDelaySetpoint,
                                                         kLoadDelayLimits));
    e.show();
    for (int k : keys)
        e.command(k);
    return rgb32(e.grab());
}

QImage temperatureEditor(std::initializer_list<int> keys)
{
    // Same pattern as timerEditor(), here for the setpoint word of plenum 1. The unit switch must
    // also be set by the scene's state, before the editor is built.
    setup::TemperatureEditor e(nullptr, setup::temperatureRequestFor(s(), off::fanHeaterEntry(off::plenumSetpoint, 1, 2),
                                                                     dryer::itemPlenumSetpoint1, 50, 250, 180));
    e.show();
    for (int k : keys)
        e.command(k);
    return rgb32(e.grab());
}

// A service dialog as it opens over the panel.
template <typename Dialog> QImage serviceDialog()
{
    Dialog d(nullptr);
    d.show();
    return rgb32(d.grab());
}

QImage question(int dialogId, std::function<screen::DialogView()> view)
{
    diagnostics::QuestionDialog d(nullptr, dialogId, std::move(view), {});
    d.show();
    return rgb32(d.grab());
}

// A running continuous-flow dryer with values in every field the picture shows.
void runningDryer()
{
    set(off::dryerStatus171, 0xA8);
    set(off::dryerStatus188, 0x40);
    set(off::moistureControlMode, 0x84);
    // The moisture group and the discharge temperature are stored high byte first, while the words
    // from 786 down to the grain setpoints are stored low byte first. A value added here has to
    // use the helper that matches its field.
    setBe16(off::moistureIn, 215);
    setBe16(off::moistureOut, 152);
    setBe16(off::moistureSetpoint, 155);
    setBe16(off::dischargeGrainTemp, 985);
    setBe16(off::bushelsPerHour, 850);
    setLe32(off::totalBushelCounter, 3600u * 1234u);
    setBe16(off::value197, 123);
    // Three words known here by offset alone. The one at 93 is written again by the scenes about
    // grain temperature, which set it without calling this function.
    setLe16(89, 99);
    setLe16(91, 101);
    setLe16(93, 105);
    setLe16(off::grainTempSetpoint, 110);
    setLe16(off::grainTempSetpoint2, 120);
    setLe16(off::grainTempSetpoint3, 100);
    set(off::value245, 3);
    set(off::meterRollSpeed, 1);
    set(off::value223, 4);
    set(off::setting293, 0x80);
    set(off::value292, 0x02);
    // The first three fans get different flag bytes, so that a mix-up between fans changes the
    // image. stoppedDryer() clears both of these tables again for all six entries.
    setFan(off::fanHeaterInfo131, 1, 0x03);
    setFan(off::fanHeaterStatus, 1, 0x05);
    setFan(off::fanHeaterInfo131, 2, 0x01);
    setFan(off::fanHeaterStatus, 2, 0x01);
    setFan(off::fanHeaterInfo131, 3, 0x02);
    setFan(off::fanHeaterStatus, 3, 0x01);
    // Animation frames are program state and not dryer bytes, so they are fixed here. Neighbouring
    // fans stand at different frames (0, 1, 2, 0, ...), and a fan drawn with its neighbour's frame
    // would show. freshState() replaces the whole structure before the next scene.
    status::PictureState& p = status::pictureState();
    p.animation.fanFrame = {0, 1, 2, 0, 1, 2, 0};
    p.animation.topWheelFrame = 1;
    p.animation.bottomWheelFrame = 2;
    p.animation.meterRollFrameLeft = 1;
    p.animation.meterRollFrameRight = 2;
    p.average.averageWarmup = 0;
    p.average.moistureAverage = 151.0;
}

// `count` is the raw fanHeaterCount value and not the number of plenums shown: plenum-1 passes 0,
// plenum-2 passes 1, and plenum-6 passes 4. All six entries are filled whatever the count is, so
// the view alone decides how many appear.
void plenums(int count)
{
    set(off::fanHeaterCount, static_cast<uint8_t>(count));
    // Distinct values, so that swapped plenums show up. The -40 checks the sign: it is stored as
    // D8 FF and would read as 65496 if taken as unsigned.
    const int temps[6] = {182, 176, 265, -40, 150, 199};
    const int setpoints[6] = {180, 175, 190, 170, 185, 160};
    for (int n = 1; n <= 6; ++n)
        plenum(n, temps[n - 1], setpoints[n - 1]);
    // Every state line once: flame, air switch, high and low limits, fan off/on.
    setFan(off::fanHeaterInfo143, 1, 0x01);
    setFan(off::fanHeaterInfo143, 2, 0x02);
    // These writes replace what runningDryer() or stoppedDryer() put in the same tables, so
    // plenums() belongs after either of them. After stoppedDryer(), entries 3 to 6 therefore carry
    // flags again.
    setFan(off::fanHeaterInfo131, 3, 0x20);
    setFan(off::fanHeaterInfo131, 4, 0x10);
    setFan(off::fanHeaterStatus, 5, 0x02);
    setFan(off::fanHeaterStatus, 6, 0x06);
}

// Also sets dryingMode to 1. A scene that wants another mode has to set it after this call, as
// batch-heat-buttons does with 3 and panel-batch with 2.
void batchTimers()
{
    set(off::dryingMode, 1);
    set(off::batchTimer1Remaining, 45);
    set(off::batchTimer1Remaining + 1, 7);
    set(off::batchTimer1Setpoint, 60);
    set(off::batchTimer2Remaining, 12);
    set(off::batchTimer2Remaining + 1, 30);
    set(off::batchTimer2Setpoint, 20);
    set(off::batchTimer2Setpoint + 1, 5);
    set(off::batchTimer3Remaining, 9);
    set(off::batchTimer3Remaining + 1, 59);
    set(off::batchTimer3Setpoint, 10);
    set(off::batchTimer4Remaining, 100);
    set(off::batchTimer4Remaining + 1, 1);
    set(off::batchTimer4Setpoint, 120);
    set(off::batchTimer4Setpoint + 1, 30);
}

void timerSetpoints()
{
    set(off::loadDelaySetpoint, 1);
    set(off::loadDelaySetpoint + 1, 30);
    set(off::outOfGrainSetpoint, 8);
    set(off::fanDelaySetpoint, 0);
    set(off::fanDelaySetpoint + 1, 25);
    set(off::fanSetting269, 45);
    set(off::unloadDelaySetpoint, 2);
    set(off::unloadDelaySetpoint + 1, 5);
    // Kept in the decoder state beside the unit switch, so freshState() zeroes it by itself.
    dryer::decoderState().previousLoadTime.store(754);
}

void temperatureSetpoints()
{
    // Gives 175, 180, 185, 190, 195 and 200 for plenums 1 to 6. No two are alike, so a value shown
    // at the wrong plenum changes the image.
    for (int n = 1; n <= 6; ++n)
        setLe16(off::fanHeaterEntry(off::plenumSetpoint, n, 2), 170 + 5 * n);
    setLe16(off::plenumSetpointExtra1, 140);
    setLe16(off::plenumSetpointExtra2, 145);
    setLe16(off::grainTempSetpoint, 105);
    setLe16(off::grainTempSetpoint2, 120);
    setLe16(off::grainTempSetpoint3, 98);
}

// Sets which warning the dryer reports; node 0 with code 0 takes it away again. No refresh is
// asked for here.
void warning(int node, int code) { set(off::warningNode, static_cast<uint8_t>(node)); set(off::warningCode, static_cast<uint8_t>(code)); }

bool& cardChanged()
{
    // Set by setMainIoWarningText() and cleared by Session::prepare(), so the card is installed
    // afresh only after a scene has altered it, not before each of the many that leave it alone.
    static bool changed = false;
    return changed;
}

// Replaces the English text of a Main I/O warning on the installed card.
void setMainIoWarningText(int id, const QString& text)
{
    const QString path = QString::fromStdString(platform::volumeRoot()) +
                         QStringLiteral("/Hard Disk/Languages/EN/WarningsMIO.txt");
    QFile file(path);
    // Without the file the scene goes on with the texts as they are. Nothing was altered, so the
    // card is not marked as changed either.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    // The file must start with its two-byte mark, which is skipped; the rest is read as 16-bit
    // units in the byte order of the host, so this relies on a little-endian machine. A file of
    // 202 bytes gives 100 units.
    QString content = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    QStringList lines = content.split(QStringLiteral("\r\n"));
    while (lines.size() <= id)
        lines << QString();
    lines[id] = text;
    content = lines.join(QStringLiteral("\r\n"));
    // The length is given because the bytes are data and not text. FF FE marks UTF-16 with the low
    // byte first, and the loop below writes in that order whatever the host: 'A' becomes 41 00.
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : content) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    // Marked before the file is opened for writing. Opening truncates it, so even a write that
    // fails halfway has changed the card, and the next prepare() must restore it.
    cardChanged() = true;
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(out);
    // Goes with each change of the card's files: the Session constructor and prepare() make the
    // same call after installing.
    text::internal::resetTextServices();
}


// One change of the dryer during a live run: at `ms` after the start, `change` alters
// the state and names the refreshes the decoder would ask for.
struct Change {
    // Must be a multiple of 25, from 0 to the length of the run, because livePanel() compares it
    // for equality with its step time. 2050 is met at step 82; 2060 would never be applied, and
    // nothing would say so.
    int ms;
    std::function<void(dryer::DecodeEffects&)> change;
};

QImage& fullRepaint()
{
    // Holds the second image of the latest live run. Other renders do not touch it, so after one
    // of those it still shows the live run before.
    static QImage image;
    return image;
}

void deliverPaints()
{
    // More than one round, because handling an event can post another: a refresh may ask for an
    // update, which in turn becomes a paint.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The whole panel as the operator sees it after `ms` of running: the main window with
// every screen, its three ticks in their real order (every 25 ms step the ticks that
// are due), the changes with the decoder's refreshes, and the event loop after each
// step, so that each refresh is painted as it is asked for. The image is what reached
// the screen; lastFullRepaint() is the same window repainted whole afterwards. With
// `collected` the refreshes go as the link hands them over: into the effects mailbox,
// which the ticks empty.
QImage livePanel(int ms, std::vector<Change> changes = {}, bool collected = false)
{
    shell::MainWindow w;
    w.createScreens();
    w.show();
    auto* ticks = new shell::Ticks(&w);
    auto* router = new shell::EffectRouter(&w, nullptr);
    shell::EffectsMailbox* mailbox = nullptr;
    if (collected) {
        mailbox = new shell::EffectsMailbox(&w);
        // Both ways end in the same apply(). The collected run differs from the direct one in when
        // the refreshes are handled, not in who handles them.
        QObject::connect(mailbox, &shell::EffectsMailbox::effectsArrived, router, &shell::EffectRouter::apply);
        ticks->collectEffectsFrom(mailbox);
    }
    // Brings up the first whole paint before the clock starts, so that what follows in the loop
    // builds on a finished screen.
    deliverPaints();
    // The end is included. A run of 3000 ms takes 121 steps, with tick175() called 18 times,
    // tick100() 31 times and tick1s() 3 times.
    for (int t = 0; t <= ms; t += 25) {
        // Changes go in before the ticks of the same step, so a tick due at that moment already
        // sees the new state. Changes with the same time run in list order.
        for (const Change& c : changes) {
            if (c.ms == t) {
                // Fresh effects for each change, so no refresh carries over from an earlier one. A
                // change may leave them empty.
                dryer::DecodeEffects fx;
                c.change(fx);
                if (mailbox)
                    mailbox->post(fx);
                else
                    router->apply(fx);
            }
        }
        if (t % 175 == 0)
            ticks->tick175();
        if (t % 100 == 0)
            ticks->tick100();
        // The one-second tick first comes at 1000 ms, while the other two also run at 0. When
        // several are due together, as at 700 ms, the 175 ms tick goes before the 100 ms tick.
        if (t > 0 && t % 1000 == 0)
            ticks->tick1s();
        deliverPaints();
    }
    // Reads what is on the screen. w.grab() would paint the window anew and so hide a refresh that
    // was missed. For the same reason this has to come before the repaint() below.
    const QImage shown = rgb32(w.screen()->grabWindow(w.winId()));
    // The whole window painted again, into the same backing store (a grab paints into
    // a pixmap, where large text comes out a shade different).
    w.repaint();
    deliverPaints();
    // Kept for lastFullRepaint(); the next live run overwrites it.
    fullRepaint() = rgb32(w.screen()->grabWindow(w.winId()));
    return shown;
}

using W = dryer::WindowId;

// Values that change while the dryer runs, with the refreshes the decoder asks for.
Change moistureDrifts(int ms)
{
    // Moves the values runningDryer() set, 152 to 149 and 215 to 221, with one refresh of the
    // picture for both.
    return {ms, [](dryer::DecodeEffects& fx) {
                setBe16(off::moistureOut, 149);
                setBe16(off::moistureIn, 221);
                fx.refresh(W::DRYER_PIC_WINDOW);
            }};
}
Change outOfGrainCounts(int ms)
{
    return {ms, [](dryer::DecodeEffects& fx) {
                set(off::outOfGrainSetpoint, 8);
                set(off::outOfGrainRemaining, 5);
                set(off::outOfGrainRemaining + 1, 12);
                // Names just the text area of the bar, so a live run also shows whether that area
                // is large enough for what changed.
                fx.refresh(W::DRYER_RIGHT_STATUS_BAR_WINDOW, dryer::area::rightBarText);
            }};
}
// A fan starts (the decoder names only the plenum view for these bytes).
Change fanStarts(int ms, int n)
{
    // `n` is captured by value, since the change runs long after this function has returned.
    return {ms, [n](dryer::DecodeEffects& fx) {
                setFan(off::fanHeaterInfo131, n, 0x01);
                setFan(off::fanHeaterStatus, n, 0x01);
                fx.refresh(W::CUSTOM_VIEW_WINDOW, dryer::area::fanHeater(n));
            }};
}
Change plenumWarms(int ms)
{
    return {ms, [](dryer::DecodeEffects& fx) {
                // Replaces the 182 that plenums() gave plenum 1 and keeps its setpoint of 180, so
                // the temperature is the value that moves.
                plenum(1, 185, 180);
                fx.refresh(W::CUSTOM_VIEW_WINDOW, dryer::area::fanHeater(1));
            }};
}

void stoppedDryer()
{
    // Starts from the running dryer, so moistures, temperatures and setpoints stay the same, and
    // then overwrites the two status bytes and the fan flags. The order matters: called last,
    // runningDryer() would start the dryer again.
    runningDryer();
    set(off::dryerStatus171, 0x80);
    set(off::dryerStatus188, 0x00);
    for (int n = 1; n <= 6; ++n) {
        setFan(off::fanHeaterInfo131, n, 0x00);
        setFan(off::fanHeaterStatus, n, 0x00);
    }
}

// These capture nothing and build their window when called. Each scene can thus share them, and
// the window sees the state that scene has just set.
auto pic = [] { return window(shell::cls::dryerPicture); };
auto bar = [] { return window(shell::cls::rightStatusBar); };
auto warningWindow = [] { return window(shell::cls::warning); };
auto plenumView = [] { return window(shell::cls::customView); };
auto batchView = [] { return window(shell::cls::batchDrying); };
auto timerScreen = [] { return window(shell::cls::timerSelect); };
auto tempScreen = [] { return window(shell::cls::tempSelect); };

std::vector<Scene> makeScenes()
{
    using namespace setup;
    std::vector<Scene> v;
    // Stores two functions and runs neither. `state` is called by Session::prepare() after the
    // reset, and `render` afterwards by Session::render(), so a state may rely on a fresh dryer
    // and a render on its state.
    auto add = [&v](const char* name, std::function<void()> state, std::function<QImage()> render) {
        // The name decides whether a golden image is expected: "panel-main" starts with "panel-"
        // and has none, while the first six letters of "pic-two-module" are "pic-tw", so it has
        // one. The name is also the image's file name, so it must be unique, and renaming a scene
        // means renaming its image.
        v.push_back(Scene{name, std::move(state), std::move(render), std::string_view(name).substr(0, 6) != "panel-"});
    };

    // The dryer picture, each variant with its overlay.
    add("pic-one-module-moisture", [] { runningDryer(); }, pic);
    // The picture scenes share this pattern: runningDryer() fills everything in, and the lines
    // after it override single bytes. Here 0xC0 replaces the 0x40 in dryerStatus188, so the order
    // cannot be turned round.
    add("pic-one-module-three-fans", [] {
        runningDryer();
        set(off::fanHeaterCount, 2);
        set(off::dryerStatus188, 0xC0);
        set(183, 0x02);
    }, pic);
    add("pic-one-module-two-fans-si-temperature", [] {
        runningDryer();
        set(off::fanHeaterCount, 1);
        set(off::moistureControlMode, 0x81);
        si(true);
    }, pic);
    add("pic-one-module-batch", [] {
        runningDryer();
        set(off::dryingMode, 1);
        set(off::modeBits257, 0x12);
        set(off::moistureControlMode, 0x01);
        setBe16(off::percent247, 123);
        setBe16(off::percent249, 98);
        setBe16(off::batchCounter, 17);
        set(off::dryerType225, 0x04);
    }, pic);
    // In these scenes setupByte4 chooses the picture: untouched for one module, 1 for two and 2
    // for three. The round bin is chosen through dryerType225 instead.
    add("pic-two-module", [] {
        runningDryer();
        set(off::setupByte4, 1);
        set(off::fanHeaterCount, 3);
    }, pic);
    add("pic-two-module-si-temperature", [] {
        runningDryer();
        set(off::setupByte4, 1);
        set(off::fanHeaterCount, 2);
        set(off::moistureControlMode, 0x81);
        set(off::grainTempSelect, 1);
        si(true);
    }, pic);
    add("pic-three-module", [] {
        runningDryer();
        set(off::setupByte4, 2);
        set(off::fanHeaterCount, 4);
    }, pic);
    add("pic-three-module-dual-temperature", [] {
        runningDryer();
        set(off::setupByte4, 2);
        set(off::fanHeaterCount, 3);
        set(off::dryingMode, 3);
        set(off::moistureControlMode, 0x01);
    }, pic);
    add("pic-round-bin-temperature", [] {
        runningDryer();
        set(off::dryerType225, 0x20);
        set(off::moistureControlMode, 0x81);
        set(off::value168, 0x08);
    }, pic);
    add("pic-round-bin-moisture-si", [] {
        runningDryer();
        set(off::dryerType225, 0x20);
        set(off::optionBits49, 0x20);
        si(true);
    }, pic);

    // The status bar, one scene per kind of row.
    add("bar-row01-alarm-on", [] { set(118, 0x20); status::setBlinkPhase(true); }, bar);
    // The same state with the other half of the blink. The phase is set by hand and not by a
    // clock, so both halves give repeatable images.
    add("bar-row01-alarm-off", [] { set(118, 0x20); status::setBlinkPhase(false); }, bar);
    add("bar-row02-auto-start", [] { set(off::autoStartBits, 0x01); status::setBlinkPhase(true); }, bar);
    add("bar-row04-auto-start-countdown", [] {
        set(off::autoStartBits, 0x01);
        set(off::dryerStatus171, 0xA0);
        set(off::autoStartStatus, 0x02);
        // The second word of the group, two bytes on. The auto-start status scenes write the same
        // word as `remaining` through sequence().
        setLe16(off::graphValues318 + 2, 125);
    }, bar);
    add("bar-row06-hour-limit", [] {
        setLe16(off::value290, 3500);
        set(off::dryerStatus188, 0x40);
        set(off::setting224, 0x80);
        set(off::moistureControlMode, 0x84);
        status::setBlinkPhase(true);
    }, bar);
    add("bar-row07-meter-roll", [] {
        set(off::meterRollStatus, 4);
        set(off::dryerStatus179, 0x04);
        set(off::dryerStatus171, 0x08);
        set(off::moistureControlMode, 0x03);
        status::setBlinkPhase(true);
    }, bar);
    add("bar-row08-grain-below-setpoint-si", [] {
        set(off::setting224, 0x08);
        set(off::dryerStatus188, 0x40);
        setLe16(off::grainTempSetpoint, 120);
        setLe16(93, 101);
        si(true);
    }, bar);
    add("bar-row09-out-of-grain", [] {
        set(off::outOfGrainState, 0x01);
        set(off::outOfGrainSetpoint, 8);
        set(off::outOfGrainRemaining, 3);
        set(off::outOfGrainRemaining + 1, 10);
    }, bar);
    add("bar-row10-unload-delay", [] {
        set(off::dryerStatus171, 0xA0);
        set(off::dryerStatus172, 0x01);
        set(off::unloadDelayState, 0x01);
        set(off::unloadDelayRemaining, 1);
        set(off::unloadDelayRemaining + 1, 5);
    }, bar);
    add("bar-row12-running", [] { set(off::dryerStatus171, 0xA0); set(off::dryerStatus188, 0x40); }, bar);
    add("bar-row14-stopped", [] { set(off::dryerStatus171, 0xA0); }, bar);

    // The warning window.
    add("warning-headline-on", [] { warning(2, 1); status::setBlinkPhase(true); }, warningWindow);
    add("warning-headline-off", [] { warning(2, 1); status::setBlinkPhase(false); }, warningWindow);
    add("warning-two-lines", [] {
        // The line replaced here, 7, is the warning code set below. The file on the card is
        // altered, so the next prepare() installs the card again.
        setMainIoWarningText(7, QStringLiteral("A WARNING TEXT LONG ENOUGH TO TAKE TWO LINES OF THE WINDOW, "
                                               "BROKEN AT A BLANK NEAR ITS MIDDLE"));
        warning(14, 7);
        status::setBlinkPhase(true);
    }, warningWindow);
    add("warning-flame-failure", [] { warning(3, 5); status::setBlinkPhase(true); }, warningWindow);
    add("warning-grain-alarm", [] {
        warning(4, 5);
        set(off::dryerStatus188, 0x10);
        setLe16(93, 131);
        status::setBlinkPhase(true);
    }, warningWindow);
    add("warning-countdown", [] {
        warning(14, 2);
        set(off::dryerStatus188, 0x02);
        set(off::value267, 4);
        set(off::value267 + 1, 7);
        status::setBlinkPhase(true);
    }, warningWindow);
    add("warning-lost-link", [] {
        // Undoes the 10 that freshState() put there. The cable position is fixed as well, so the
        // image does not depend on how far an animation has run.
        dryer::linkState().linkAliveCounter = 0;
        status::warningState().cablePosition = 5;
    }, warningWindow);

    // The plenum view.
    add("plenum-1", [] { plenums(0); }, plenumView);
    add("plenum-1-air-switch", [] { plenums(0); setFan(off::fanHeaterInfo143, 1, 0x02); }, plenumView);
    add("plenum-1-fan-on", [] {
        plenums(0);
        // plenums() has left 0x01 in this entry, so it is cleared before the fan status is set;
        // otherwise both states would be reported together.
        setFan(off::fanHeaterInfo143, 1, 0x00);
        setFan(off::fanHeaterStatus, 1, 0x02);
        si(true);
    }, plenumView);
    add("plenum-1-dual-batch", [] {
        plenums(0);
        setFan(off::fanHeaterInfo143, 1, 0x10);
        set(off::dryingMode, 1);
        set(off::modeBits257, 0x02);
        setLe16(off::plenumSetpointExtra2, 150);
    }, plenumView);
    add("plenum-2", [] { plenums(1); }, plenumView);
    add("plenum-3", [] { plenums(2); }, plenumView);
    add("plenum-4", [] { plenums(3); }, plenumView);
    add("plenum-6", [] { plenums(4); }, plenumView);
    add("plenum-6-si", [] { plenums(4); si(true); }, plenumView);
    add("plenum-none", [] { set(off::fanHeaterCount, 5); }, plenumView);

    // The batch drying view.
    add("batch-one-stage", [] { batchTimers(); }, batchView);
    add("batch-two-stage", [] { batchTimers(); set(off::modeBits257, 0x02); }, batchView);
    add("batch-averaging", [] {
        batchTimers();
        set(off::modeBits257, 0x40);
        set(off::moistureControlMode, 0x06);
    }, batchView);
    add("batch-heat-buttons", [] { batchTimers(); set(off::dryingMode, 3); }, batchView);

    // The timer and temperature selection screens.
    add("timers-fresh", [] {}, timerScreen);
    add("timers-set", [] { timerSetpoints(); }, timerScreen);
    add("timers-load-manual", [] { timerSetpoints(); set(off::dryerStatus179, 0x08); }, timerScreen);
    add("temps-six-plenums", [] { temperatureSetpoints(); set(off::fanHeaterCount, 4); }, tempScreen);
    add("temps-dual-batch", [] {
        temperatureSetpoints();
        set(off::fanHeaterCount, 1);
        set(off::dryingMode, 1);
        set(off::modeBits257, 0x02);
    }, tempScreen);
    add("temps-three-plenums-si", [] { temperatureSetpoints(); set(off::fanHeaterCount, 2); si(true); }, tempScreen);

    // The keypad editors.
    add("editor-timer-fresh", [] { timerSetpoints(); }, [] { return timerEditor({}); });
    add("editor-timer-typed", [] { timerSetpoints(); },
        [] { return timerEditor({timerKey::leftDigit[7], timerKey::rightDigit[4], timerKey::rightDigit[5]}); });
    add("editor-temperature-fresh", [] { temperatureSetpoints(); }, [] { return temperatureEditor({}); });
    add("editor-temperature-typed-si", [] { temperatureSetpoints(); si(true); },
        [] { return temperatureEditor({temperatureKey::digit[6], temperatureKey::digit[5]}); });

    // The service dialogs.
    add("diag-168-air-switch-disabled", [] { set(off::burnerMode + 5, 0x04); },
        serviceDialog<diagnostics::DiagnosticsDialog>);
    add("diag-202-light-outputs", [] {
        set(off::lightOutputShorted, 0x01);
        set(off::lightOutputActivated, 0x06);
        set(off::lightOutputActivated + 1, 0x89);
    }, serviceDialog<diagnostics::LightOutputsDialog>);
    add("diag-203-switch-test", [] {
        set(off::dryerStatus179, 0x31);
        set(off::switchInputs180, 0x55);
        set(183, 0x12);
        set(off::dryerType225, 0x80);
    }, serviceDialog<diagnostics::SwitchTestDialog>);
    add("diag-252-output-voltage", [] {
        set(off::meterRollVoltage236, 190);
        set(off::meterRollVoltage237, 32);
    }, serviceDialog<diagnostics::OutputVoltageDialog>);
    add("diag-599-batch-counter", [] {}, [] { return question(diagnostics::dialog::batchCounter, diagnostics::batchCounterView); });
    add("diag-607-sensor-shutdown-on", [] {}, [] {
        // This view takes the dryer state as an argument, while question() wants a function
        // without any; the lambda closes the gap. The batch counter's view needs no argument and
        // is passed as it is.
        return question(diagnostics::dialog::sensorShutdown, [] { return diagnostics::sensorShutdownView(s()); });
    });

    // The whole panel.
    // The setup menus and their dialogs.
    auto setupMenu = [] { return window(shell::cls::setupSelection); };
    auto extendedMenu = [] { return window(shell::cls::extendedSetup); };
    add("setup-menu", [] {}, setupMenu);
    add("setup-menu-auto-start-round-bin", [] { set(off::autoStartStatus, 0x40); set(off::dryerType225, 0x20); },
        setupMenu);
    add("extended-setup-continuous", [] {}, extendedMenu);
    add("extended-setup-batch-options", [] { set(off::dryingMode, 1); set(183, 0x06); }, extendedMenu);
    add("hardware-setup-two-modules", [] {
        set(off::dryerType225, 0x80);
        set(off::setupByte4, 1);
        set(off::fanHeaterCount, 2);
        set(off::setupByte7, 8);
        set(183, 0x02);
    }, [] { return setupDialog<setup::HardwareSetupDialog>({setup::hardware::id::fuelSelect}); });
    add("hardware-setup-models", [] {
        set(off::dryerType225, 0x20);
        set(off::setupByte7, 12);
        set(off::setting293, 0x80);
    }, [] { return setupDialog<setup::HardwareSetupDialog>(); });
    add("units-to-si", [] {}, [] { return setupDialog<setup::UnitsDialog>(); });
    add("units-to-us", [] { si(true); }, [] { return setupDialog<setup::UnitsDialog>(); });
    add("metering-roll-reverse-on", [] { set(off::optionBits49, 0x10); },
        [] { return setupDialog<setup::MeteringRollReverseDialog>(); });
    add("user-settings", [] {}, [] { return setupDialog<setup::UserSettingsDialog>(); });

    add("panel-main", [] { runningDryer(); plenums(2); }, [] { return panel(); });
    add("panel-batch", [] { runningDryer(); batchTimers(); set(off::dryingMode, 2); plenums(1); },
        [] { return panel(); });
    add("panel-warning", [] { runningDryer(); warning(2, 1); status::setBlinkPhase(true); }, [] {
        // panel() runs no ticks, so the warning window is brought up by a direct call. In the live
        // scenes this is left to the ticks.
        return panel([](shell::MainWindow&) { status::updateWarningWindow(); });
    });
    add("panel-timers", [] { timerSetpoints(); }, [] {
        return panel([](shell::MainWindow& w) { w.command(shell::cmd::timers); });
    });
    add("panel-temps", [] { temperatureSetpoints(); set(off::fanHeaterCount, 3); }, [] {
        return panel([](shell::MainWindow& w) { w.command(shell::cmd::temps); });
    });
    add("panel-view-selection", [] { runningDryer(); }, [] {
        return panel([](shell::MainWindow& w) { w.command(shell::cmd::view); });
    });
    add("panel-setup-selection", [] {}, [] {
        return panel([](shell::MainWindow& w) { w.command(shell::cmd::setup); });
    });
    add("panel-buttons-pressed-and-locked", [] { runningDryer(); dryer::decoderState().miscButtonLocked = 1; }, [] {
        return panel([](shell::MainWindow& w) {
            // The button's face is renewed by hand, since no tick does it here. The lock itself
            // was set in the state, before the window was built.
            w.updateMoistureButtonFace();
            w.mainButton(0)->setDown(true);
        });
    });
    // Moisture control and auto-start.
    auto sequence = [](int count, int total, int remaining) {
        set(off::fanHeaterCount, static_cast<uint8_t>(count));
        // Six starts of two bytes each, followed by six ends; hence the 12 between the two tables.
        // Entry 0 runs from 0 to 600, entry 1 from 90 to 690 and entry 5 from 450 to 1050, so the
        // entries overlap.
        for (int k = 0; k < 6; ++k) {
            setLe16(off::autoStartValues + 2 * k, 90 * k);
            setLe16(off::autoStartValues + 12 + 2 * k, 90 * k + 600);
        }
        setLe16(off::graphValues318, total);
        setLe16(off::graphValues318 + 2, remaining);
        setLe16(off::graphValue322, 750);
    };
    // `sequence` is captured by copy because the scenes outlive makeScenes(), and a reference to
    // its local variable would dangle by the time the state runs.
    add("autostart-status-six-running", [sequence] {
        sequence(4, 1170, 640);
        set(off::autoStartStatus, 0x42);
        setFan(off::fanHeaterInfo131, 1, 0x03);
        setFan(off::fanHeaterInfo131, 2, 0x03);
        set(off::dryerStatus172, 0x01);
    }, [] { return dialogImage<moisture::AutoStartStatusDialog>(); });
    add("autostart-status-two-paused", [sequence] {
        sequence(1, 810, 700);
        // Offset 12 + 2 is the end of entry 1, whose start is 90. This has to follow sequence(),
        // which writes 690 there.
        setLe16(off::autoStartValues + 12 + 2, 50); // #2 ends before it starts: open to the end
        set(off::autoStartStatus, 0x44);
    }, [] { return dialogImage<moisture::AutoStartStatusDialog>(); });
    add("autostart-status-no-sequence", [] { set(off::autoStartStatus, 0x80); },
        [] { return dialogImage<moisture::AutoStartStatusDialog>(); });
    // Goes in through setPending() and not as a status byte, unlike the values of the other
    // scenes.
    add("autostart-wizard-grain", [] { s().setPending(off::setting285, 10); }, [] {
        moisture::autoStartState().wizardPage = moisture::grainPage;
        return wizardImage();
    });
    add("autostart-wizard-moisture", [] {
        setLe16(off::autoStartMoistureIn, 220);
        setBe16(off::moistureSetpoint, 155);
    }, [] {
        moisture::autoStartState().wizardPage = moisture::moisturePage;
        QImage img = wizardImage();
        // freshState() does not reset the wizard page, so it is put back here. The image is taken
        // first, since the window draws the page that is set at that moment.
        moisture::autoStartState().wizardPage = moisture::grainPage;
        return img;
    });
    add("autostart-question-start", [] {}, [] { return dialogImage<moisture::AutoStartDialog>(); });
    add("autostart-switch-requirements", [] {}, [] { return dialogImage<moisture::SwitchRequirementsDialog>(); });
    add("moisture-setpoint", [] { setBe16(off::moistureSetpoint, 155); }, [] {
        moisture::MoistureSetpointDialog d(nullptr, moisture::mode::moistureSetpoint);
        d.show();
        d.showTyped(15);
        return rgb32(d.grab());
    });
    add("moisture-calibration", [] {
        setBe16(off::moistureIn, 215);
        setBe16(off::moistureOut, 154);
        setBe16(off::value195, 652);
        setBe16(off::dischargeGrainTemp, 987);
        // The minus binds before the mask: -12 & 0xFFFF is 0xFFF4, stored as FF F4.
        setBe16(off::setting234, -12 & 0xFFFF);
        setBe16(off::setting241, 100);
    }, [] { return dialogImage<moisture::CalibrationDialog>(); });
    add("moisture-bushels", [] {
        set(off::bushelSetup163, 104);
        setLe32(off::totalBushelCounter, 3600u * 1234u);
    }, [] { return dialogImage<moisture::BushelsDialog>(); });
    add("moisture-bracket-temperature", [] {
        set(off::moistureControlMode, 5);
        set(off::grainTempSetpoint, 105);
        set(off::mcBracket, 3);
        set(off::mcBracket + 1, 1);
        set(off::mcBracket + 2, 6);
        set(off::mcBracket + 3, 3);
        set(off::mcBracketBase, 5);
    }, [] {
        moisture::BracketDialog::selectedPair() = moisture::Pair::inner;
        QImage img = dialogImage<moisture::BracketDialog>();
        // The selected pair belongs to the class and outlives the dialog, and freshState() does
        // not reset it. Without this line a later bracket dialog would open on the inner pair.
        moisture::BracketDialog::selectedPair() = moisture::Pair::outer;
        return img;
    });

    // The main screen as the operator sees it after some seconds of ticks and changes:
    // each variant running and stopped, a warning, a lost link, batch and continuous.
    const auto running = [](std::vector<Change> more = {}) {
        // The common changes of a running dryer, with the scene's own added at the end. The list
        // need not be sorted by time, because livePanel() looks through all of it at each step.
        std::vector<Change> c{moistureDrifts(1200), outOfGrainCounts(1600), fanStarts(2050, 2), plenumWarms(2400)};
        c.insert(c.end(), more.begin(), more.end());
        return c;
    };
    // The fan count is set last because plenums(0) has just written 0 there; the plenum values
    // stay as plenums() filled them.
    add("panel-live-one-module-running", [] { runningDryer(); plenums(0); set(off::fanHeaterCount, 1); },
        [running] { return livePanel(3000, running()); });
    // plenums() comes after stoppedDryer() and sets a few fan flags again, in entries 3 to 6,
    // beyond the two plenums this count shows.
    add("panel-live-one-module-stopped", [] { stoppedDryer(); plenums(1); },
        [] { return livePanel(2000, {moistureDrifts(900)}); });
    add("panel-live-two-module-running", [] { runningDryer(); plenums(3); set(off::setupByte4, 1); },
        [running] { return livePanel(3000, running()); });
    // The same run with the refreshes collected by the ticks: the same screen.
    add("panel-live-two-module-running-collected", [] { runningDryer(); plenums(3); set(off::setupByte4, 1); },
        [running] { return livePanel(3000, running(), true); });
    add("panel-live-two-module-stopped", [] { stoppedDryer(); plenums(2); set(off::setupByte4, 1); },
        [] { return livePanel(2000, {outOfGrainCounts(700)}); });
    add("panel-live-three-module-running", [] { runningDryer(); plenums(4); set(off::setupByte4, 2); },
        [running] { return livePanel(3000, running()); });
    add("panel-live-three-module-stopped", [] { stoppedDryer(); plenums(4); set(off::setupByte4, 2); },
        [] { return livePanel(1500); });
    add("panel-live-round-bin-running", [] { runningDryer(); plenums(0); set(off::dryerType225, 0x20); },
        [running] { return livePanel(3000, running()); });
    add("panel-live-round-bin-stopped", [] { stoppedDryer(); plenums(0); set(off::dryerType225, 0x20); },
        [] { return livePanel(1500); });
    add("panel-live-batch", [] { runningDryer(); batchTimers(); plenums(1); }, [] {
        return livePanel(3000, {{1000, [](dryer::DecodeEffects& fx) {
                                     set(off::batchTimer1Remaining, 44);
                                     fx.refresh(W::BATCH_DRYING_WINDOW);
                                 }},
                                moistureDrifts(1300)});
    });
    add("panel-live-warning", [] { runningDryer(); plenums(2); }, [running] {
        // The change asks for no refresh, so it is left to the ticks to notice the new warning and
        // bring up its window. The common changes then go on underneath it.
        return livePanel(3200, running({{300, [](dryer::DecodeEffects&) { warning(2, 1); }}}));
    });
    // The reverse case: the warning stands before the window is built and goes away at 1500 ms,
    // which leaves a second for the screen beneath to be painted again.
    add("panel-live-warning-cleared", [] { runningDryer(); plenums(2); warning(14, 2); }, [] {
        return livePanel(2500, {moistureDrifts(800), {1500, [](dryer::DecodeEffects&) { warning(0, 0); }}});
    });
    add("panel-live-lost-link", [] { runningDryer(); plenums(2); dryer::linkState().linkAliveCounter = 0; },
        [] { return livePanel(3000, {moistureDrifts(1000)}); });
    add("panel-live-link-restored", [] { runningDryer(); plenums(2); dryer::linkState().linkAliveCounter = 0; },
        [] {
            return livePanel(3000, {moistureDrifts(1000), {2000, [](dryer::DecodeEffects&) {
                                                               // 10 is the value freshState() gives each scene, so
                                                               // from 2000 ms on the link counts as it does in a
                                                               // scene that never lost it.
                                                               dryer::linkState().linkAliveCounter = 10;
                                                           }}});
        });
    return v;
}

void freshState()
{
    // Sets back the shared state that scenes write to. A scene that changes some other global must
    // either add it here or restore it itself, as the wizard and bracket scenes do; otherwise an
    // image would depend on which scenes ran before it.
    s().reset();
    si(false);
    dryer::decoderState().previousLoadTime.store(0);
    dryer::decoderState().miscButtonLocked = 0;
    dryer::linkState().linkAliveCounter = 10;
    dryer::linkState().resyncRequest = 0;
    status::pictureState() = status::PictureState{};
    status::warningState() = status::WarningState{};
    status::blinkWord() = 0;
    setup::autoStartConfigActive() = false;
    // A scene draws its texts as a first paint does, not from tiles an earlier scene
    // drew (Qt's pixels for a large face depend on what it drew last).
    screen::clearTextTiles();
}

} // namespace

// Refers to the one stored image, which the next live run replaces. A caller that wants to keep it
// has to copy it before then.
const QImage& lastFullRepaint() { return fullRepaint(); }

const std::vector<Scene>& scenes()
{
    // Built on first use and kept to the end of the program, so the pointers findScene() returns
    // stay valid. Building the list opens no window and touches no dryer state.
    static const std::vector<Scene> all = makeScenes();
    return all;
}

Session::Session(QString* error)
{
    // Failure is reported through `error` alone, which must not be null. On success it is left
    // untouched, so the caller passes an empty string and checks that it still is; after a failure
    // the session must not be used to render.
    if (!root_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return;
    }
    // The root has to be set before the card is installed, because the card's files are looked up
    // beneath it.
    platform::setVolumeRoot(root_.path().toStdString());
    if (!text::installCardIfMissing(RENDER_CARD_DIR)) {
        *error = QStringLiteral("cannot install the storage card from %1").arg(QLatin1String(RENDER_CARD_DIR));
        return;
    }
    text::internal::resetTextServices();
    pictures::registerFonts();
    shell::installScreens();
}

QImage Session::render(const Scene& scene)
{
    // Resetting before each render lets scenes be drawn in any order, or more than once. A test
    // that builds its own windows calls prepare() alone.
    prepare(scene);
    return scene.render();
}

void Session::prepare(const Scene& scene)
{
    // Every scene starts from the card as it was built.
    if (cardChanged()) {
        // The whole folder goes, because the installation puts a card in place only where none
        // exists. It is made again under the same path, so the volume root set in the constructor
        // still holds.
        QDir(root_.path()).removeRecursively();
        QDir().mkpath(root_.path());
        text::installCardIfMissing(RENDER_CARD_DIR);
        text::internal::resetTextServices();
        cardChanged() = false;
    }
    // The reset must come first, as scene states set only what differs from it.
    freshState();
    if (scene.state)
        scene.state();
}

const Scene* findScene(const char* name)
{
    // Compares the characters and not the pointers, so a name built at run time is found too. The
    // loop variable hides the function s() within this loop.
    for (const Scene& s : scenes())
        if (std::string_view(s.name) == name)
            return &s;
    return nullptr;
}

QString imageDifference(const QImage& expectedImage, const QImage& actualImage)
{
    // Both sides become 32-bit pixels, which is what lets the rows below be read as QRgb whatever
    // format a PNG was loaded in.
    const QImage a = expectedImage.convertToFormat(QImage::Format_RGB32);
    const QImage b = actualImage.convertToFormat(QImage::Format_RGB32);
    // Must return before the pixels are compared, since the loops run over the size of `a` and
    // would read past a smaller `b`. Two null images have the same size and no pixels, so they
    // count as equal; a caller has to rule that out itself, as the golden test does.
    if (a.size() != b.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(b.width())
            .arg(b.height())
            .arg(a.width())
            .arg(a.height());
    int differing = 0;
    QPoint first(-1, -1);
    QRect within;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // Compares the three colours and not the whole word, since the fourth byte of this
            // format carries no colour.
            if (qRed(ra[x]) != qRed(rb[x]) || qGreen(ra[x]) != qGreen(rb[x]) || qBlue(ra[x]) != qBlue(rb[x])) {
                // The scan goes row by row from the top, so "first" is the topmost differing
                // pixel, and the leftmost in its row.
                if (differing++ == 0)
                    first = QPoint(x, y);
                // Grows to the smallest rectangle round all differences; uniting with the empty
                // start gives the pixel itself. Differences at (3, 5) and (7, 9) give 5 x 5 at (3,
                // 5).
                within |= QRect(x, y, 1, 1);
            }
        }
    }
    // An empty string is the sign of equality that the tests and compareSets() check for. It also
    // keeps the (-1, -1) start value out of the message.
    if (differing == 0)
        return {};
    return QStringLiteral("%1 pixels differ, the first at (%2, %3), all within %4 x %5 at (%6, %7)")
        .arg(differing)
        .arg(first.x())
        .arg(first.y())
        .arg(within.width())
        .arg(within.height())
        .arg(within.x())
        .arg(within.y());
}

// Compares two folders by file name. With a, b and c expected, and a (same), b (different) and d
// present, `compared` is 2, `identical` is 1, and the problems are b, c as missing and d as
// unexpected, in that order.
Comparison compareSets(const QString& expected, const QString& actual)
{
    Comparison c;
    const QStringList filter{QStringLiteral("*.png")};
    const QStringList names = QDir(expected).entryList(filter, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString other = actual + QLatin1Char('/') + name;
        if (!QFileInfo::exists(other)) {
            // A missing file is a problem but does not count as compared, so `compared` tells how
            // many pairs were really looked at.
            c.problems << name + QStringLiteral(": missing");
            continue;
        }
        ++c.compared;
        const QString diff = imageDifference(QImage(expected + QLatin1Char('/') + name), QImage(other));
        if (diff.isEmpty())
            ++c.identical;
        else
            c.problems << name + QStringLiteral(": ") + diff;
    }
    // The first loop follows the expected names and cannot see extra files, so those are searched
    // for here.
    for (const QString& name : QDir(actual).entryList(filter, QDir::Files, QDir::Name))
        if (!names.contains(name))
            c.problems << name + QStringLiteral(": not in the expected set");
    return c;
}

} // namespace renders
