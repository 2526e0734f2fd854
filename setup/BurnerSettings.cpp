/*
 * Lays out three burner dialogs and carries out their buttons: the mode of each fan/heater, the
 * differential of each plenum and the plenum temperature manager. Each open() brings the dryer's
 * bytes into the pending image, and ACCEPT compares them and queues the changes. The differential
 * and manager dialogs edit the pending bytes with each press, while the mode dialog keeps the
 * choices in its check boxes and works out the bytes only on ACCEPT.
 */
#include "setup/BurnerSettings.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"

namespace setup {

namespace off = dryer::off;
using K = ControlKind;

// ---------------------------------------------------------------------------------
// Templates

namespace {

// Fan/heaters 4, 5, 6 along the top, 1, 2, 3 along the bottom. The check boxes take
// what the SELECT button can spare, and ACCEPT the gap before it, for the longer
// languages.
constexpr int groupX(int n) { return 5 + ((n - 1) % 3) * 102; }
// Number 5 lands at x = 5 + 1 * 102 = 107 and y = 3, right above number 2 at x = 107 and y = 80.
constexpr int groupY(int n) { return n >= 4 ? 3 : 80; }

// n counts from 1 and the id arrays from 0, hence n - 1. The string numbers run backwards: 29 - n
// gives 28 for #1 and 23 for #6. The last entry has no comma, so each use must supply it.
#define FAN_HEATER_GROUP(n, caption)                                                                                  \
    ControlDef{burnerModeId::group[n - 1], K::group, caption, 29 - n, groupX(n), groupY(n), 98, 74},                 \
        ControlDef{burnerModeId::select[n - 1], K::button, "SELECT", 20, groupX(n) + 6, groupY(n) + 14, 38, 52},     \
        ControlDef{burnerModeId::hiLo[n - 1], K::check, "HI / LO", 32, groupX(n) + 47, groupY(n) + 14, 50, 14},      \
        ControlDef{burnerModeId::onOff[n - 1], K::check, "ON / OFF", 33, groupX(n) + 47, groupY(n) + 32, 50, 14},    \
        ControlDef{burnerModeId::automatic[n - 1], K::check, "AUTO", 34, groupX(n) + 47, groupY(n) + 50, 50, 14}

// The ids written as plain numbers must equal the constants in burnerModeId, because command()
// tests those.
constexpr ControlDef kBurnerModeControls[] = {
    FAN_HEATER_GROUP(1, "Fan/Heater #1"), FAN_HEATER_GROUP(2, "Fan/Heater #2"), FAN_HEATER_GROUP(3, "Fan/Heater #3"),
    FAN_HEATER_GROUP(4, "Fan/Heater #4"), FAN_HEATER_GROUP(5, "Fan/Heater #5"), FAN_HEATER_GROUP(6, "Fan/Heater #6"),
    {1064, K::button, "ALL HI/LO", 29, 5, 162, 62, 40},
    {1065, K::button, "ALL ON/OFF", 30, 72, 162, 62, 40},
    {1066, K::button, "ALL AUTO", 31, 139, 162, 62, 40},
    {1044, K::button, "ACCEPT", 4, 207, 162, 48, 40},
    {1063, K::button, "CANCEL", 10, 259, 162, 46, 40},
};
#undef FAN_HEATER_GROUP

// Ids count only within one dialog: 1090 is PLENUM #2 here but the first SELECT button in the
// burner mode dialog. The order of the rows is free, since differentialId maps ids to plenums.
constexpr ControlDef kDifferentialControls[] = {
    {1092, K::button, "PLENUM #1", 91, 8, 131, 90, 26},
    {1090, K::button, "PLENUM #2", 90, 8, 78, 90, 26},
    {1088, K::button, "PLENUM #3", 89, 8, 26, 90, 26},
    {1105, K::button, "PLENUM #4", 88, 109, 131, 90, 26},
    {1104, K::button, "PLENUM #5", 87, 109, 78, 90, 26},
    {1103, K::button, "PLENUM #6", 86, 109, 26, 90, 26},
    {1102, K::button, "+/- 1 DEGREES", 92, 212, 5, 112, 28},
    {1101, K::button, "+/- 2 DEGREES", 93, 212, 36, 112, 28},
    {1100, K::button, "+/- 3 DEGREES", 94, 212, 67, 112, 28},
    {1099, K::button, "+/- 4 DEGREES", 95, 212, 98, 112, 28},
    {1098, K::button, "+/- 5 DEGREES", 96, 212, 129, 112, 28},
    {1094, K::button, "HELP", 3, 8, 178, 100, 36},
    {1108, K::button, "ACCEPT / EXIT", 4, 212, 178, 112, 36},
};

// The two fields have no text of their own; refresh() fills them from the mode byte.
constexpr ControlDef kPlenumManagerControls[] = {
    {1364, K::group, "Time Between Steps", 16, 5, 36, 175, 56},
    {1506, K::group, "Size of Temperature Steps", 19, 5, 96, 175, 56},
    {1304, K::button, "SELECT ON / OFF", 21, 8, 6, 84, 26},
    {1305, K::radio, "ON", 14, 102, 6, 50, 12},
    {1306, K::radio, "OFF", 15, 102, 20, 50, 12},
    {1307, K::button, "INCREASE", 8, 12, 50, 52, 26},
    {1045, K::button, "DECREASE", 9, 67, 50, 52, 26},
    {1146, K::field, "", 0, 124, 54, 52, 18},
    {1308, K::button, "INCREASE", 8, 12, 110, 52, 26},
    {1046, K::button, "DECREASE", 9, 67, 110, 52, 26},
    {1147, K::field, "", 0, 124, 114, 52, 18},
    {1008, K::button, "ACCEPT", 4, 5, 162, 55, 40},
    {1010, K::button, "CANCEL", 10, 65, 162, 55, 40},
    {1011, K::button, "HELP", 3, 125, 162, 55, 40},
};

// The result counts from 0, so a caller must test for >= 0: a plain truth test would lose the
// first id and accept -1.
int indexOf(const int* ids, int count, int id)
{
    for (int i = 0; i < count; ++i)
        if (ids[i] == id)
            return i;
    return -1;
}

} // namespace

const DialogTemplate kBurnerMode{177, "Select Burner Mode - 10", 22, 310, 210, kBurnerModeControls};
const DialogTemplate kBurnerDifferential{170, "MODIFYING BURNER DIFFERENTIAL SETTINGS - 15", 85, 333, 222,
                                         kDifferentialControls};
const DialogTemplate kPlenumTemperatureManager{514, "PLENUM TEMPERATURE MANAGER - 12", 13, 185, 210,
                                               kPlenumManagerControls, 20};

// ---------------------------------------------------------------------------------
// Burner mode (177)

int burnerModeFromMarks(bool hiLo, bool onOff, bool automatic)
{
    // Several boxes of a row may be marked at once, so the order of these tests settles it: ON /
    // OFF wins over HI / LO, and HI / LO over AUTO. HI / LO with AUTO gives 0, as does a row
    // without marks. The value 2 is never returned.
    if (onOff)
        return 1;
    if (hiLo)
        return 0;
    if (automatic)
        return 3;
    return 0;
}

void BurnerModeSettings::open()
{
    for (int n = 1; n <= 6; ++n) {
        // The items run from fan/heater 6 down to 1, so n = 1 takes itemBurnerMode6 + 5 and n = 6
        // takes itemBurnerMode6 itself.
        const int at = off::fanHeaterEntry(off::burnerMode, n, 1);
        copyIn(at, 1, static_cast<dryer::Item>(dryer::itemBurnerMode6 + (6 - n)));
    }
}

void BurnerModeSettings::refresh()
{
    // The dryer's modes are marked once, when the dialog first shows: the marks are
    // then the operator's, and a repaint must not put back a mark he took away.
    if (marked_)
        return;
    marked_ = true;
    using namespace burnerModeId;
    for (int i = 0; i < 6; ++i) {
        // Only the two low bits hold the mode. The value 2 has no box, so it marks nothing in its
        // row.
        switch (pe(off::fanHeaterEntry(off::burnerMode, i + 1, 1)) & 0x03) {
        case 0:
            check(hiLo[i], true);
            break;
        case 1:
            check(onOff[i], true);
            break;
        case 3:
            check(automatic[i], true);
            break;
        default:
            break;
        }
    }
}

void BurnerModeSettings::command(int id)
{
    using namespace burnerModeId;
    for (int i = 0; i < 6; ++i) {
        if (id == hiLo[i] || id == onOff[i] || id == automatic[i]) {
            // Flips this box alone and leaves its neighbours, so a row can hold several marks or
            // none until ACCEPT.
            check(id, !checked(id));
            return;
        }
        if (id == select[i]) {
            // HI / LO, ON / OFF, AUTO, HI / LO; the first mark found decides.
            int next = 0;
            if (checked(hiLo[i]))
                next = onOff[i];
            else if (checked(onOff[i]))
                next = automatic[i];
            else if (checked(automatic[i]))
                next = hiLo[i];
            // A row without marks has no place in the cycle to go on from, so SELECT leaves it
            // blank. 0 can stand for this because no box has that id.
            if (next == 0)
                return;
            // Setting all three boxes also removes extra marks: with HI / LO and AUTO both marked,
            // next is ON / OFF and only that one remains.
            check(hiLo[i], next == hiLo[i]);
            check(onOff[i], next == onOff[i]);
            check(automatic[i], next == automatic[i]);
            return;
        }
    }
    switch (id) {
    case allHiLo:
    case allOnOff:
    case allAuto:
        for (int i = 0; i < 6; ++i) {
            check(hiLo[i], id == allHiLo);
            check(onOff[i], id == allOnOff);
            check(automatic[i], id == allAuto);
        }
        break;
    case accept:
        for (int i = 0; i < 6; ++i) {
            const int at = off::fanHeaterEntry(off::burnerMode, i + 1, 1);
            const int mode = burnerModeFromMarks(checked(hiLo[i]), checked(onOff[i]), checked(automatic[i]));
            // The upper six bits belong to something else and must survive: 0x85 with AUTO gives
            // 0x84 | 3 = 0x87.
            setPe(at, static_cast<uint8_t>((pe(at) & ~0x03) | mode));
            // i counts from 0 here, so 5 - i names the same item as 6 - n in open(). The two must
            // stay in step, or a change would be queued under another fan/heater's item.
            compareAndQueue(at, 1, static_cast<dryer::Item>(dryer::itemBurnerMode6 + (5 - i)));
        }
        finish(settingsAccepted);
        break;
    case cancel:
        // Nothing has to be undone: until ACCEPT the marks live in the boxes alone and the pending
        // bytes are untouched.
        finish(settingsClosed);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------
// Burner differential (170)

void BurnerDifferentialSettings::open()
{
    for (int n = 1; n <= 6; ++n)
        copyIn(off::fanHeaterEntry(off::burnerDifferential, n, 1), 1,
               static_cast<dryer::Item>(dryer::itemBurnerDifferential6 + (6 - n)));
}

void BurnerDifferentialSettings::command(int id)
{
    using namespace differentialId;
    // A plenum button only moves the selection; the degree buttons then write to the selected
    // plenum. selected_ starts at 1, so a degree button works even before a plenum is picked.
    if (int p = indexOf(plenum, 6, id); p >= 0) {
        selected_ = p + 1;
    } else if (int d = indexOf(step, 5, id); d >= 0) {
        // The byte holds the degrees themselves: +/- 1 DEGREES has index 0 and stores 1, +/- 5
        // DEGREES has index 4 and stores 5.
        setPe(off::fanHeaterEntry(off::burnerDifferential, selected_, 1), static_cast<uint8_t>(d + 1));
    } else if (id == accept) {
        // Goes through all six plenums, not just the selected one, since the operator may have
        // changed several before accepting.
        for (int n = 1; n <= 6; ++n)
            compareAndQueue(off::fanHeaterEntry(off::burnerDifferential, n, 1), 1,
                            static_cast<dryer::Item>(dryer::itemBurnerDifferential6 + (6 - n)));
        finish(settingsAccepted);
    } else if (id == help) {
        host_.showHelp("PlenumDiffHelp.txt", 1999, 364);
    }
}

screen::DrawList BurnerDifferentialSettings::drawing() const
{
    // In plenum order, 1 to 3 up the left column and 4 to 6 up the right one, matching the
    // buttons. A plenum moved in the template must be moved here too.
    static constexpr QPoint kAt[6] = {{15, 205}, {15, 112}, {15, 20}, {197, 205}, {197, 112}, {197, 20}};
    screen::DrawList d;
    for (int n = 1; n <= 6; ++n) {
        const int number = 92 - n; // PLENUM #1 is 91, #6 is 86
        const QString text = screen::textOr(number, QString::asprintf("PLENUM #%d", n).toLatin1().constData()) +
                             QString::asprintf(": %3d ", pe(off::fanHeaterEntry(off::burnerDifferential, n, 1))) +
                             screen::degreeSign() + QStringLiteral("F ");
        // The text is made from the pending byte, so a degree button shows its effect at the next
        // drawing, before anything is queued. Red marks the plenum the next degree button will
        // change.
        screen::TextItem& t = d.textAt(text, number, kAt[n - 1], screen::tahoma(15, 700),
                                       n == selected_ ? screen::colour::red : screen::colour::blue);
        t.opaque = true;
        t.background = screen::colour::silver;
    }
    return d;
}

// ---------------------------------------------------------------------------------
// Plenum temperature manager (514)

void PlenumTemperatureManager::open() { copyIn(off::plenumManagerMode, 1, dryer::itemPlenumManagerMode); }

void PlenumTemperatureManager::refresh()
{
    using namespace plenumManagerId;
    // Bit 7 is on/off, bits 3 to 5 pick the time and bits 0 to 2 the step size. 0x9A reads as on,
    // time index 3 ("60 ") and size index 2 (3 degrees). The masks with 7 keep both indexes inside
    // the tables of eight.
    const uint8_t mode = pe(off::plenumManagerMode);
    check(onRadio, mode & 0x80);
    check(offRadio, !(mode & 0x80));
    label(timeField, QString::fromLatin1(kPlenumStepTimes[(mode >> 3) & 7]) + QLatin1Char(' ') +
                         screen::textOr(17, "MIN"));
    label(sizeField, QString::number(kPlenumStepSizes[mode & 7]) + QLatin1Char(' ') + screen::degreeSign() +
                         QLatin1Char('F'));
}

void PlenumTemperatureManager::command(int id)
{
    using namespace plenumManagerId;
    const uint8_t mode = pe(off::plenumManagerMode);
    const int time = (mode >> 3) & 7, size = mode & 7;
    // Writes both indexes back together and keeps bits 6 and 7. The masks make the steps wrap:
    // from index 7, increasing gives 8 & 7 = 0.
    auto store = [&](int t, int z) { setPe(off::plenumManagerMode, static_cast<uint8_t>((mode & 0xC0) | (t & 7) << 3 | (z & 7))); };
    switch (id) {
    case onOff:
        setPe(off::plenumManagerMode, mode ^ 0x80);
        break;
    case timeIncrease:
        store(time + 1, size);
        break;
    case timeDecrease:
        // Adding 7 is one step back modulo 8 without going negative: 3 becomes 10 & 7 = 2, and 0
        // wraps to 7, from "15 " to "240".
        store(time + 7, size);
        break;
    case sizeIncrease:
        store(time, size + 1);
        break;
    case sizeDecrease:
        store(time, size + 7);
        break;
    case accept:
        compareAndQueue(off::plenumManagerMode, 1, dryer::itemPlenumManagerMode);
        finish(settingsAccepted);
        break;
    case cancel:
        finish(settingsClosed);
        break;
    case help:
        host_.showHelp("PlenumTempManagerHelp.txt", 1999, 361);
        break;
    default:
        break;
    }
}

} // namespace setup
