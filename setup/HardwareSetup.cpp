/*
 * Runs the hardware setup dialog with real widgets for the buttons and everything else painted
 * from a View. A press goes to command, which lets a rule function work on the pending bytes;
 * refreshTexts then rebuilds view_ and sets the buttons from it, and update asks for a repaint
 * from that same view_. Buttons and painted radios agree as long as a change is followed by both
 * calls. Accepting leaves this loop: it runs the hook, queues the differences and closes.
 */
#include "HardwareSetup.h"

#include "Dialogs.h"
#include "PanelDialog.h"

#include <QFontMetrics>
#include <QPainter>

namespace setup {

namespace off = dryer::off;
using namespace hardware;

namespace {

// A two-word box text that is too wide for its button goes on two lines.
QString fitted(const QString& text, const QWidget* button)
{
    if (text.contains(QLatin1Char('\n')) || QFontMetrics(button->font()).horizontalAdvance(text) <= button->width() - 8)
        return text;
    // Looks for the space nearest the middle; on a tie the earlier one stays, because the
    // comparison is strict. "Cycled Sampler" has 14 characters, so middle is 7 and the break falls
    // at index 6.
    const int middle = static_cast<int>(text.size()) / 2;
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    if (best < 0)
        return text;
    QString two = text;
    two[best] = QLatin1Char('\n');
    return two;
}

// The template's buttons, with the labels they carry before the first paint.
struct ButtonDef {
    int id;
    const char* label;
    bool box;
};
constexpr ButtonDef kButtons[] = {
    {id::modulesSelect, "SELECT", false},    {id::loadSelect, "SELECT", false},
    {id::fuelSelect, "SELECT", false},       {id::fanHeaterSelect, "SELECT", false},
    {id::lengthSelect, "SELECT", false},     {id::grainInverter, "Grain Inverter \nPresent", true},
    {id::cycledSampler, "Cycled Sampler\nEnabled", true}, {id::acceptExit, "ACCEPT/EXIT", false},
};

} // namespace

std::function<void()>& hardwareSetupChangedHook()
{
    static std::function<void()> hook;
    return hook;
}

HardwareSetupDialog::HardwareSetupDialog(QWidget* parent)
    : SetupDialog(parent, screen::dialogId::hardwareSetup, "DRYER HARDWARE SETUP - 05 ", QSize(350, 225), 0),
      family_(familyOf(dryer::dryerState().u8(off::dryerType225)))
{
    // Has to run before refreshTexts below, which builds the view from the pending bytes filled
    // here.
    hardware::open(dryer::dryerState());
    for (const ButtonDef& b : kButtons) {
        QAbstractButton* w = b.box ? static_cast<QAbstractButton*>(addBox(b.id, b.label, QRect()))
                                   : addButton(b.id, b.label, QRect());
        w->setGeometry(platform::belowCaption(controlRect(b.id)));
    }
    refreshTexts();
}

void HardwareSetupDialog::refreshTexts()
{
    view_ = view(dryer::dryerState(), family_);
    setWindowTitle(view_.caption);
    for (const Control& c : view_.controls) {
        if (c.kind != Kind::button)
            continue;
        auto* b = button(c.id);
        if (!b)
            continue;
        // fitted measures against the button's width, so the constructor sets the geometry before
        // the first call.
        b->setText(b->isCheckable() ? fitted(c.text, b) : c.text);
        if (b->isCheckable())
            b->setChecked(c.checked);
        b->setVisible(c.visible);
    }
}

void HardwareSetupDialog::command(int controlId)
{
    auto& s = dryer::dryerState();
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
        // True means the sampler is off in the pending byte, which stays as it is; the other
        // dialog takes over from here.
        if (cycledSamplerPressed(s))
            screen::openDialog(screen::dialogId::cycledSampler, this);
        break;
    case id::acceptExit:
        // Runs before accept, so a hook that reads the state at once finds nothing of this setup
        // queued yet. The hook is empty until someone assigns it.
        if (hardwareSetupChangedHook())
            hardwareSetupChangedHook()();
        hardware::accept(s);
        done(id::acceptExit);
        return;
    default:
        return;
    }
    refreshTexts();
    update();
}

void HardwareSetupDialog::paintEvent(QPaintEvent* e)
{
    SetupDialog::paintEvent(e);
    QPainter p(this);
    screen::paint(p, drawing(view_), platform::clientRect(this));
}

int openHardwareSetup(QWidget* owner)
{
    HardwareSetupDialog dialog(owner);
    return dialog.exec();
}

} // namespace setup
