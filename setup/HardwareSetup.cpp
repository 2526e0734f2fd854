/*
 * Connects the hardware setup dialog to the rules in setup::hardware. Opening seeds the pending
 * bytes, and each press changes them through one rule function. Refreshing rebuilds a single view,
 * from which both the button widgets and the drawn groups and radios take their state.
 */
#include "setup/HardwareSetup.h"

#include "screen/Dialogs.h"
#include "platform/PanelDialog.h"

#include <QFontMetrics>

namespace setup {

namespace off = dryer::off;
using namespace hardware;

namespace {

// A two-word box text that is too wide for its button goes on two lines.
QString fitted(const QString& text, const QFont& font, int width)
{
    // A text that already has a line break is taken as laid out, however wide it is. The 8 pixels
    // are kept free of text.
    if (text.contains(QLatin1Char('\n')) || QFontMetrics(font).horizontalAdvance(text) <= width - 8)
        return text;
    const int middle = static_cast<int>(text.size()) / 2;
    int best = -1;
    // Picks the space nearest the middle; on a tie the earlier one stays. "Cycled Sampler Enabled"
    // has 22 characters and spaces at 6 and 14, so with middle 11 the break goes to 14.
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    if (best < 0)
        return text;
    QString two = text;
    two[best] = QLatin1Char('\n');
    return two;
}

using K = screen::ControlKind;

// The template's buttons, with the labels they carry before the first paint (the
// groups and radios are drawn); the places are hardware::controlRect's.
constexpr screen::ControlDef kControls[] = {
    {id::modulesSelect, K::button, "SELECT", 0, 12, 76, 66, 17},
    {id::loadSelect, K::button, "SELECT", 0, 98, 76, 66, 17},
    {id::fuelSelect, K::button, "SELECT", 0, 184, 76, 66, 17},
    {id::fanHeaterSelect, K::button, "SELECT", 0, 12, 178, 66, 17},
    {id::lengthSelect, K::button, "SELECT", 0, 98, 178, 66, 17},
    {id::grainInverter, K::toggle, "Grain Inverter \nPresent", 0, 262, 50, 84, 22},
    {id::cycledSampler, K::toggle, "Cycled Sampler\nEnabled", 0, 262, 75, 84, 22},
    {id::acceptExit, K::button, "ACCEPT/EXIT", 0, 135, 203, 80, 18},
};

} // namespace

const screen::DialogTemplate kHardwareSetup{screen::dialogId::hardwareSetup, "DRYER HARDWARE SETUP - 05 ", 0, 350, 225,
                                            kControls};

std::function<void()>& hardwareSetupChangedHook()
{
    // Created on the first call, so it can be set at any time, even during static initialisation.
    static std::function<void()> hook;
    return hook;
}

HardwareSetupLogic::HardwareSetupLogic(dryer::DryerState& s, screen::DialogHost& host)
    : DialogLogic(s, host), family_(familyOf(s.u8(off::dryerType225)))
{
}

void HardwareSetupLogic::open() { hardware::open(s_); }

void HardwareSetupLogic::refresh()
{
    // The view is kept because drawing() paints from it; a changed value shows only after this has
    // run.
    view_ = hardware::view(s_, family_);
    setCaption(view_.caption);
    const QFont font = screen::fontFor(screen::tahoma(13, 700));
    for (const Control& c : view_.controls) {
        if (c.kind != Kind::button)
            continue;
        const bool box = c.id == id::grainInverter || c.id == id::cycledSampler;
        label(c.id, box ? fitted(c.text, font, controlRect(c.id).width()) : c.text);
        if (box)
            check(c.id, c.checked);
        show({c.id}, c.visible);
    }
}

void HardwareSetupLogic::command(int controlId)
{
    auto& s = s_;
    switch (controlId) {
    case id::modulesSelect:
        select(s, Select::modules);
        break;
    case id::fanHeaterSelect:
        select(s, Select::fanHeaters);
        break;
    case id::fuelSelect:
        select(s, Select::fuel);
        break;
    case id::loadSelect:
        select(s, Select::loadSystem);
        break;
    case id::lengthSelect:
        select(s, Select::length);
        break;
    case id::grainInverter:
        toggleGrainInverter(s);
        break;
    case id::cycledSampler:
        // True means the sampler was off: its bit is still clear here, and the child dialog takes
        // over.
        if (cycledSamplerPressed(s))
            host_.openChild(screen::dialogId::cycledSampler);
        break;
    case id::acceptExit:
        // Calling an empty std::function throws, hence the test. The hook runs before accept has
        // queued anything, so it must not count on the new values yet.
        if (hardwareSetupChangedHook())
            hardwareSetupChangedHook()();
        hardware::accept(s);
        finish(id::acceptExit);
        return;
    default:
        return;
    }
}

HardwareSetupDialog::HardwareSetupDialog(QWidget* parent)
    : Dialog(parent, kHardwareSetup, [](dryer::DryerState& s, screen::DialogHost& h) {
          return std::make_unique<HardwareSetupLogic>(s, h);
      })
{
}

const HardwareSetupLogic& HardwareSetupDialog::logic() const
{
    // The cast holds because the factory passed in the constructor makes only this logic type.
    return static_cast<const HardwareSetupLogic&>(Dialog::logic());
}

int openHardwareSetup(QWidget* owner)
{
    HardwareSetupDialog dialog(owner);
    return dialog.exec();
}

} // namespace setup
