#include "HardwareSetup.h"

#include "Dialogs.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>

namespace setup {

namespace off = dryer::off;
using namespace hardware;

namespace {

// The template, in dialog units (350 x 225).
struct GroupPlace {
    int groupId;
    const char* title;
    QRect rect;
    int selectId; // 0: no SELECT button
};
constexpr GroupPlace kGroups[] = {
    {id::modulesGroup, "Number Modules", QRect(4, 2, 82, 94), id::modulesSelect},
    {id::loadGroup, "Load System", QRect(90, 2, 82, 94), id::loadSelect},
    {id::fuelGroup, "Fuel", QRect(176, 2, 82, 94), id::fuelSelect},
    {id::meterRollGroup, "Meter Roll Size", QRect(262, 2, 84, 44), 0},
    {id::fanHeaterGroup, "Number FH", QRect(4, 100, 82, 98), id::fanHeaterSelect},
    {id::lengthGroup, "Dryer Length (ft)", QRect(90, 100, 256, 98), id::lengthSelect},
};
constexpr int kRadioStep = 13;

QRect radioRect(const QRect& group, int row, int column = 0, int width = 68)
{
    return QRect(group.x() + 8 + column * 82, group.y() + 13 + row * kRadioStep, width, 12);
}

// A two-word box text that is too wide for its button goes on two lines.
QString fitted(const QString& text, const QWidget* button)
{
    if (text.contains(QLatin1Char('\n')) || QFontMetrics(button->font()).horizontalAdvance(text) <= button->width() - 8)
        return text;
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
    hardware::open(dryer::dryerState());

    for (const GroupPlace& g : kGroups) {
        addGroup(g.groupId, g.title, g.rect);
        if (g.selectId)
            addButton(g.selectId, "SELECT", QRect(g.rect.x() + 8, g.rect.bottom() - 19, 66, 17));
    }
    auto column = [&](const auto& ids, int groupIndex) {
        for (size_t i = 0; i < ids.size(); ++i)
            addRadio(ids[i], "", radioRect(kGroups[groupIndex].rect, static_cast<int>(i)));
    };
    column(kModuleRadios, 0);
    column(kLoadRadios, 1);
    column(kFuelRadios, 2);
    addRadio(id::meterRoll4Inch, "", radioRect(kGroups[3].rect, 0));
    addRadio(id::meterRoll7Inch, "", radioRect(kGroups[3].rect, 1));
    column(kFanHeaterRadios, 4);
    for (int code = 0; code < kLengthCodes; ++code)
        addRadio(kLengthRadios[code], "", radioRect(kGroups[5].rect, code % 5, code / 5, 78));

    addBox(id::grainInverter, "Grain Inverter \nPresent", QRect(262, 50, 84, 22));
    addBox(id::cycledSampler, "Cycled Sampler\nEnabled", QRect(262, 75, 84, 22));
    addButton(id::acceptExit, "ACCEPT/EXIT", QRect(135, 203, 80, 18));
    refreshTexts();
}

void HardwareSetupDialog::refreshTexts()
{
    const View v = view(dryer::dryerState(), family_);
    setWindowTitle(v.caption);
    for (const Control& c : v.controls) {
        QWidget* w = control(c.id);
        if (!w)
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setText(dynamic_cast<PushLikeBox*>(b) ? fitted(c.text, b) : c.text);
            if (b->isCheckable())
                b->setChecked(c.checked);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            g->setTitle(c.text);
        }
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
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
        if (cycledSamplerPressed(s))
            screen::openDialog(screen::dialogId::cycledSampler, this);
        break;
    case id::acceptExit:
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

int openHardwareSetup(QWidget* owner)
{
    HardwareSetupDialog dialog(owner);
    return dialog.exec();
}

} // namespace setup
