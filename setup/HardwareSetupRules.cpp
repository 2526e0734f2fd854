/*
 * Holds the rules of the hardware setup: how presses change the pending bytes, what is sent on
 * accept, and how it all looks. The flow is open, then any number of presses, then accept, which
 * compares the pending bytes with the dryer's. In between, view turns the state into a flat list
 * of controls, and drawing paints the groups and radios from that list with places from
 * controlRect. View and drawing change no dryer state, so they can run after every press.
 */
#include "setup/HardwareSetupRules.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "pictures/Pictures.h"
#include "platform/WindowMetrics.h"

#include <QFontMetrics>

#include <algorithm>
#include <map>

namespace setup::hardware {

namespace off = dryer::off;
namespace bits = dryer::bits;
using dryer::DryerState;

namespace {

// Bytes the dialog edits, with their items, in the order ACCEPT/EXIT looks at them.
struct EditedByte {
    // One offset serves both the dryer's byte and its pending copy.
    int offset;
    dryer::Item item;
};
// Both open and accept walk this table, so a byte that a press changes must be listed here to be
// seeded and sent.
constexpr EditedByte kEdited[] = {
    {off::fanHeaterCount, dryer::itemFanHeaterCount}, {off::setupByte4, dryer::itemSetupByte4},
    {off::setupByte5, dryer::itemSetupByte5},         {off::setupByte6, dryer::itemSetupByte6},
    {off::setupByte7, dryer::itemSetupByte7},         {off::setting293, dryer::itemSetting293},
    {off::autoStartBits, dryer::itemAutoStartBits},
};

// These are stored codes, not counts: 2 means three fan/heaters and 4 means six.
constexpr uint8_t kFanOne = 0, kFanTwo = 1, kFanThree = 2, kFanFour = 3, kFanSix = 4;

// code + 1, back to 0 after the last (and from any code beyond it).
uint8_t stepped(uint8_t code, uint8_t last) { return code >= last ? 0 : static_cast<uint8_t>(code + 1); }

struct Label {
    const char* text; // the template's label
    int number;       // the string that replaces it
};
// In these tables the position is the code, since radio i is checked when the byte equals i.
// Inserting an entry in the middle would change the meaning of the codes after it.
constexpr Label kModuleLabels[] = {{"One", 153}, {"Two", 152}, {"Three", 151}};
constexpr Label kLoadLabels[] = {{"End Fill", 157}, {"Center Fill", 156}, {"Dual Fill", 155}};
constexpr Label kFanHeaterLabels[] = {{"One", 163}, {"Two", 162}, {"Three", 161}, {"Four", 160}, {"Six", 159}};
constexpr Label kFuelLabels[] = {{"LP", 168}, {"Natural Gas", 167}, {"Vapor", 166}, {"Diesel", 165}};
constexpr Label kMeterRollLabels[] = {{"4 inch", 186}, {"7 inch", 187}};

// Length and model labels per code: the template's (other families), the length
// family's string, the model family's model list (0: string 147).
struct LengthLabel {
    const char* templateText;
    int templateNumber; // codes 11 to 14 carry a string in the template too
    const char* models;
};
// Indexed by the length code. A null model list stands for a code the model family has no name
// for, which view shows as "----".
constexpr LengthLabel kLengthLabels[kLengthCodes] = {
    {"8 ft", 0, "1008, 1010"}, {"10 ft", 0, "1012, 1015"}, {"12 ft", 0, "1050, 1260"}, {"14 ft", 0, "1575"},
    {"16 ft", 0, "1875, 20100"}, {"18 ft", 0, "24100"},     {"20 ft", 0, "2521"},       {"22 ft", 0, "3026, 3531"},
    {"24 ft", 0, "4036, 4742"},  {"26 ft", 0, "5046, 6055"}, {"28 ft", 0, "7060"},      {"34 ft", 181, nullptr},
    {"36 ft", 182, nullptr},     {"38 ft", 183, nullptr},   {"40 ft", 184, nullptr},
};

} // namespace

// Any type value other than the two listed counts as other, which keeps the module groups and the
// template's length labels.
Family familyOf(uint8_t dryerType225)
{
    switch (bits::dryerType225::family(dryerType225)) {
    case 0x2:
        return Family::models;
    case 0x8:
        return Family::lengths;
    default:
        return Family::other;
    }
}

// Bit i of the result stands for fan/heater code i: module code 1 gives bits 2 and 3, so three or
// four. The result only enables radios; select() has the same ranges written out in its own
// branches, so the two must be changed together. An unknown module code enables none.
uint8_t fanHeaterCodesFor(uint8_t moduleCode)
{
    switch (moduleCode) {
    case 0:
        return 1u << kFanOne | 1u << kFanTwo | 1u << kFanThree;
    case 1:
        return 1u << kFanThree | 1u << kFanFour;
    case 2:
        return 1u << kFanFour | 1u << kFanSix;
    default:
        return 0;
    }
}

// Seeded bytes start equal to the dryer's, so accept queues none of them unless a press has
// changed them.
void open(DryerState& s)
{
    // A change still on its way to the dryer is where the operator left it.
    for (const EditedByte& e : kEdited)
        if (!s.flag(e.item))
            s.setPending(e.offset, s.u8(e.offset));
}

void select(DryerState& s, Select group)
{
    // Both codes are read before anything is set, so the branches below judge the fan/heater count
    // as it was before the press.
    const uint8_t modules = s.pendingU8(off::setupByte4);
    const uint8_t fans = s.pendingU8(off::fanHeaterCount);
    switch (group) {
    case Select::modules: {
        // Starting from one module and one fan/heater, the first press gives two modules and
        // raises the count to three, the second gives three modules and four. The third returns to
        // one module but lowers the count only to three, so a full round does not bring back the
        // first setup.
        const uint8_t m = stepped(modules, 2);
        s.setPending(off::setupByte4, m);
        // The fan/heater count follows into the range of the new module count.
        if (m == 2 && fans < kFanFour)
            s.setPending(off::fanHeaterCount, kFanFour);
        else if (m == 1 && fans != kFanThree && fans != kFanFour)
            s.setPending(off::fanHeaterCount, kFanThree);
        else if (m == 0 && fans > kFanThree)
            s.setPending(off::fanHeaterCount, kFanThree);
        break;
    }
    case Select::fanHeaters: {
        // A single-module type ignores the module code and changes between one and three. In the
        // other branches a count outside the range of the module code lands back inside it: with
        // two modules, anything but three becomes three.
        uint8_t f = fans;
        if (singleModuleType(s.u8(off::dryerType225)))
            f = fans == kFanOne ? kFanThree : kFanOne;
        else if (modules == 0)
            f = fans >= kFanThree ? kFanOne : static_cast<uint8_t>(fans + 1);
        else if (modules == 1)
            f = fans == kFanThree ? kFanFour : kFanThree;
        else if (modules == 2)
            f = fans == kFanFour ? kFanSix : kFanFour;
        // A module code the dryer does not know allows no count: SELECT Number
        // Modules first brings it into range.
        s.setPending(off::fanHeaterCount, f);
        break;
    }
    case Select::fuel:
        // The last codes here and for the load system, 3 and 2, match the four fuel labels and
        // three load labels; a longer label table needs a higher last code.
        s.setPending(off::setupByte5, stepped(s.pendingU8(off::setupByte5), 3));
        break;
    case Select::loadSystem:
        s.setPending(off::setupByte6, stepped(s.pendingU8(off::setupByte6), 2));
        break;
    case Select::length:
        s.setPending(off::setupByte7, stepped(s.pendingU8(off::setupByte7), kLengthCodes - 1));
        // The sampler byte goes along with every length press, as it stands.
        s.raise(dryer::itemSetting293);
        break;
    }
}

void toggleGrainInverter(DryerState& s)
{
    // The exclusive or flips this one bit and leaves the others in the byte as they are.
    s.setPending(off::autoStartBits, static_cast<uint8_t>(s.pendingU8(off::autoStartBits) ^ bits::autoStartBits::grainInverter));
}

// Switching off is done here and returns false. When the sampler is off, nothing is changed and
// true tells the caller to open the sampler dialog.
bool cycledSamplerPressed(DryerState& s)
{
    const uint8_t v = s.pendingU8(off::setting293);
    if (v & bits::setting293::cycledSampler) {
        s.setPending(off::setting293, static_cast<uint8_t>(v & ~bits::setting293::cycledSampler));
        return false;
    }
    return true;
}

std::vector<dryer::Item> accept(DryerState& s)
{
    // Lists the items in the order they were queued, with the mode byte ahead of the edited ones;
    // empty when nothing had to be sent.
    std::vector<dryer::Item> queued;
    if (s.pendingU8(off::fanHeaterCount) > 0) {
        // The dual-plenum mode needs a single fan/heater. Sent only when it was on, so
        // that an unchanged setup sends nothing.
        const uint8_t bits = s.u8(off::modeBits257);
        const uint8_t without = static_cast<uint8_t>(bits & ~dryer::bits::modeBits257::dualPlenum);
        if (without != bits) {
            s.queueItem(dryer::itemModeBits257, without);
            queued.push_back(dryer::itemModeBits257);
        }
    }
    for (const EditedByte& e : kEdited) {
        const uint8_t v = s.pendingU8(e.offset);
        if (v != s.u8(e.offset)) {
            s.queueItem(e.item, v);
            queued.push_back(e.item);
        }
    }
    return queued;
}

// The pointer leads into the controls vector, so it is good only while that vector is unchanged.
// An id that was not added gives null.
const Control* View::find(int controlId) const
{
    for (const Control& c : controls)
        if (c.id == controlId)
            return &c;
    return nullptr;
}

View view(const DryerState& s, Family family)
{
    View v;
    v.caption = screen::textOr(146, "DRYER HARDWARE SETUP - 05 ");
    const bool models = family == Family::models;

    // The returned reference is into a growing vector, so the next add can invalidate it. Finish
    // setting one control before adding another, as group does before it adds its SELECT button.
    // Number 0 means the fallback is the text itself, with no string looked up.
    auto add = [&](int controlId, int number, const char* fallback) -> Control& {
        Control c;
        c.id = controlId;
        c.stringNumber = number;
        c.text = number ? screen::textOr(number, fallback) : QString::fromLatin1(fallback);
        v.controls.push_back(c);
        return v.controls.back();
    };
    // The ids and labels are matched by position, so there must be a label for each id. A code
    // beyond the last radio leaves them all unchecked.
    auto radios = [&](const auto& ids, const auto& labels, uint8_t code, bool shown) {
        for (size_t i = 0; i < ids.size(); ++i) {
            Control& c = add(ids[i], labels[i].number, labels[i].text);
            c.kind = Kind::radio;
            c.checked = code == i;
            c.visible = shown;
        }
    };
    auto group = [&](int groupId, int number, const char* fallback, int selectId, bool shown) {
        Control& g = add(groupId, number, fallback);
        g.kind = Kind::group;
        g.visible = shown;
        if (selectId)
            add(selectId, 20, "SELECT").visible = shown;
    };

    // The module-numbered groups do not exist in the model family.
    group(id::modulesGroup, 150, "Number Modules", id::modulesSelect, !models);
    radios(kModuleRadios, kModuleLabels, s.pendingU8(off::setupByte4), !models);
    group(id::loadGroup, 154, "Load System", id::loadSelect, !models);
    radios(kLoadRadios, kLoadLabels, s.pendingU8(off::setupByte6), !models);

    group(id::fanHeaterGroup, models ? 192 : 158, "Number FH", id::fanHeaterSelect, true);
    const uint8_t fans = s.pendingU8(off::fanHeaterCount);
    const uint8_t allowed = fanHeaterCodesFor(s.pendingU8(off::setupByte4));
    // Written out instead of using radios() because these radios are also enabled one by one.
    for (size_t i = 0; i < kFanHeaterRadios.size(); ++i) {
        Control& c = add(kFanHeaterRadios[i], kFanHeaterLabels[i].number, kFanHeaterLabels[i].text);
        c.kind = Kind::radio;
        c.checked = fans == i;
        // With module code 1 the mask is 12, so the shift gives 1 for i = 2 and 3 and 0 for the
        // rest.
        c.enabled = (allowed >> i) & 1u;
        // The model family offers one or three.
        c.visible = !models || i == kFanOne || i == kFanThree;
    }

    group(id::fuelGroup, 164, "Fuel", id::fuelSelect, true);
    radios(kFuelRadios, kFuelLabels, s.pendingU8(off::setupByte5), true);

    const bool lengths = family == Family::lengths;
    group(id::lengthGroup, lengths ? 169 : 191, "Dryer Length (ft)", id::lengthSelect, true);
    const uint8_t length = s.pendingU8(off::setupByte7);
    for (int code = 0; code < kLengthCodes; ++code) {
        const LengthLabel& l = kLengthLabels[code];
        // Each family takes its text from another column. For code 4 the length family asks for
        // string 174 with "16 ft" as fallback, the model family shows "1875, 20100", and the
        // others show "16 ft".
        Control* c;
        if (lengths)
            c = &add(kLengthRadios[code], 170 + code, l.templateText);
        else if (models)
            c = l.models ? &add(kLengthRadios[code], 0, l.models) : &add(kLengthRadios[code], 147, "----");
        else
            c = &add(kLengthRadios[code], l.templateNumber, l.templateText);
        c->kind = Kind::radio;
        c->checked = length == code;
    }

    // The meter-roll size is the dryer's to report.
    group(id::meterRollGroup, 185, "Meter Roll Size", 0, !models);
    // Taken from the dryer's byte and not from a pending one, which is also why the group above
    // passes 0 for its SELECT button.
    const bool fourInch = (s.u8(off::switchInputs180 + 3) & bits::switchInputs183::fourInchMeterRoll) != 0;
    radios(std::array<int, 2>{id::meterRoll4Inch, id::meterRoll7Inch}, kMeterRollLabels, fourInch ? 0 : 1, !models);

    const bool inverter = (s.pendingU8(off::autoStartBits) & bits::autoStartBits::grainInverter) != 0;
    Control& inv = inverter ? add(id::grainInverter, 488, "Grain Inverter \nPresent")
                            : add(id::grainInverter, 489, "Grain Inverter \nPresent");
    inv.checked = inverter;
    // This tests the dryer's own module code, so stepping the pending one does not make the button
    // appear or vanish.
    inv.visible = s.u8(off::setupByte4) > 0 && !singleModuleType(s.u8(off::dryerType225));
    const bool sampler = (s.pendingU8(off::setting293) & bits::setting293::cycledSampler) != 0;
    Control& smp = sampler ? add(id::cycledSampler, 486, "Cycled Sampler\nEnabled")
                           : add(id::cycledSampler, 487, "Cycled Sampler\nEnabled");
    smp.checked = sampler;

    add(id::acceptExit, 190, "ACCEPT/EXIT");
    return v;
}

namespace {

// The template, in dialog units (350 x 225).
struct GroupPlace {
    int groupId;
    QRect rect;
    int selectId; // 0: no SELECT button
};
// places() picks these rows by index when it lays out the radios, so their order matters: row 5
// must stay the length group.
constexpr GroupPlace kGroups[] = {
    {id::modulesGroup, QRect(4, 2, 82, 94), id::modulesSelect},
    {id::loadGroup, QRect(90, 2, 82, 94), id::loadSelect},
    {id::fuelGroup, QRect(176, 2, 82, 94), id::fuelSelect},
    {id::meterRollGroup, QRect(262, 2, 84, 44), 0},
    {id::fanHeaterGroup, QRect(4, 100, 82, 98), id::fanHeaterSelect},
    {id::lengthGroup, QRect(90, 100, 256, 98), id::lengthSelect},
};

QRect radioPlace(const QRect& group, int row, int column = 0, int width = 68)
{
    return QRect(group.x() + 8 + column * 82, group.y() + 13 + row * 13, width, 12);
}

const std::map<int, QRect>& places()
{
    // Built once, on the first call, and kept in dialog units; controlRect converts to pixels each
    // time it is asked.
    static const std::map<int, QRect> map = [] {
        std::map<int, QRect> m;
        // QRect::bottom() is y + height - 1, so the modules SELECT lands at 2 + 94 - 1 - 19 = 76,
        // the same place as in the dialog's template.
        for (const GroupPlace& g : kGroups) {
            m[g.groupId] = g.rect;
            if (g.selectId)
                m[g.selectId] = QRect(g.rect.x() + 8, g.rect.bottom() - 19, 66, 17);
        }
        auto column = [&](const auto& ids, int group) {
            for (size_t i = 0; i < ids.size(); ++i)
                m[ids[i]] = radioPlace(kGroups[group].rect, static_cast<int>(i));
        };
        column(kModuleRadios, 0);
        column(kLoadRadios, 1);
        column(kFuelRadios, 2);
        column(std::array<int, 2>{id::meterRoll4Inch, id::meterRoll7Inch}, 3);
        column(kFanHeaterRadios, 4);
        // Five codes to a column: code 7 is row 2 of column 1, at x = 90 + 8 + 82 = 180 and y =
        // 100 + 13 + 26 = 139.
        for (int code = 0; code < kLengthCodes; ++code)
            m[kLengthRadios[code]] = radioPlace(kGroups[5].rect, code % 5, code / 5, 78);
        m[id::grainInverter] = QRect(262, 50, 84, 22);
        m[id::cycledSampler] = QRect(262, 75, 84, 22);
        m[id::acceptExit] = QRect(135, 203, 80, 18);
        return m;
    }();
    return map;
}

const screen::FontSpec kTitleFont = screen::tahoma(13, 700);
const screen::FontSpec kLabelFont = screen::tahoma(13, 400);
const QColor kEtchDark{0x80, 0x80, 0x80};

} // namespace

QRect controlRect(int controlId)
{
    // An id without a place gives an empty rectangle, which drawing takes as a reason to skip the
    // control.
    auto it = places().find(controlId);
    if (it == places().end())
        return QRect();
    const QRect& d = it->second;
    return platform::dluRect(d.x(), d.y(), d.width(), d.height());
}

screen::DrawList drawing(const View& v)
{
    screen::DrawList d;
    for (const Control& c : v.controls) {
        if (!c.visible)
            continue;
        const QRect r = controlRect(c.id);
        if (r.isEmpty())
            continue;
        if (c.kind == Kind::group) {
            // An etched frame whose top edge stops either side of the title.
            const QString title = QLatin1Char(' ') + c.text + QLatin1Char(' ');
            const int titleLeft = r.x() + 6;
            const int titleRight = titleLeft + QFontMetrics(screen::fontFor(kTitleFont)).horizontalAdvance(title);
            // The top edge lies 7 pixels down so that the title, drawn from the top of the
            // rectangle, sits across it.
            const QRect f(r.x(), r.y() + 7, r.width() - 1, r.height() - 8);
            // The dark line is the outer one; the white copy runs one pixel further in along the
            // top and left.
            for (const auto& [offset, colour] : {std::pair{0, kEtchDark}, std::pair{1, screen::colour::white}}) {
                const QPoint o(offset, offset);
                d.line(f.topLeft() + o, QPoint(titleLeft, f.top() + offset), 1, colour);
                // The limit keeps a title wider than the frame from making this line run backwards
                // past the right corner.
                d.line(QPoint(std::min(titleRight, f.right() - offset), f.top() + offset),
                       f.topRight() + QPoint(-offset, offset), 1, colour);
                d.line(f.topLeft() + o, f.bottomLeft() + QPoint(offset, -offset), 1, colour);
            }
            d.line(f.bottomLeft(), f.bottomRight(), 1, kEtchDark);
            d.line(f.topRight(), f.bottomRight(), 1, kEtchDark);
            d.textAt(title, c.stringNumber, QPoint(titleLeft, r.y()), kTitleFont, screen::colour::black);
        } else if (c.kind == Kind::radio) {
            // The disabled state has its own checked picture, so a pending count outside the
            // module range still shows which one it is.
            const int mark = c.enabled ? (c.checked ? pictures::res::radioOn : pictures::res::radioOff)
                                       : (c.checked ? pictures::res::radioOnDisabled : pictures::res::radioOffDisabled);
            // Centres the 13-pixel mark in the height of the row; the text starts 18 pixels in to
            // clear it.
            d.bitmap(mark, QPoint(r.x(), r.y() + (r.height() - 13) / 2));
            d.text(c.text, c.stringNumber, QRect(r.x() + 18, r.y() + (r.height() - 16) / 2, r.width() - 18, 16),
                   kLabelFont, c.enabled ? screen::colour::black : screen::colour::disabledText);
        }
    }
    return d;
}

} // namespace setup::hardware
