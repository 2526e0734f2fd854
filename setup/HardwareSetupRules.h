#pragma once
// The rules of the dryer hardware setup (dialog 164), without widgets: the family
// labels, the SELECT stepping of every group, the fan/heater codes each module count
// allows, and what ACCEPT/EXIT queues. Everything works on the pending image of a
// DryerState, which the dialog fills from the dryer's values when it opens.
#include "screen/Draw.h"
#include "link/DryerState.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace setup::hardware {

// The dryer family is the high nibble of dryerType225.
enum class Family : uint8_t { models = 0x2, lengths = 0x8, other = 0 };
Family familyOf(uint8_t dryerType225);
// Bit 5 of dryerType225: one module only, one or three fan/heaters.
inline bool singleModuleType(uint8_t dryerType225) { return (dryerType225 & dryer::bits::dryerType225::roundBin) != 0; }

// Control ids.
namespace id {
constexpr int modulesGroup = 1268, loadGroup = 1267, fanHeaterGroup = 1269, fuelGroup = 1270, lengthGroup = 1266,
              meterRollGroup = 1290;
constexpr int modulesSelect = 1009, loadSelect = 1010, fanHeaterSelect = 1008, fuelSelect = 1011,
              lengthSelect = 1012;
constexpr int grainInverter = 1480, cycledSampler = 1481, acceptExit = 1013;
constexpr int meterRoll4Inch = 1052, meterRoll7Inch = 1294;
} // namespace id

// Radio ids by code.
constexpr std::array<int, 3> kModuleRadios = {1056, 1055, 1054};             // one, two, three
constexpr std::array<int, 3> kLoadRadios = {1057, 1058, 1059};               // end, center, dual
constexpr std::array<int, 5> kFanHeaterRadios = {1050, 1049, 1048, 1053, 1051}; // one, two, three, four, six
constexpr std::array<int, 4> kFuelRadios = {1060, 1061, 1062, 1063};         // LP, natural gas, vapor, diesel
constexpr std::array<int, 15> kLengthRadios = {1045, 1046, 1047, 1064, 1065, 1066, 1067, 1068,
                                               1069, 1073, 1074, 1075, 1076, 1077, 1078};
constexpr int kLengthCodes = 15;

// The fan/heater codes (bit per code) that a module code allows: one module one to
// three, two modules three or four, three modules four or six.
uint8_t fanHeaterCodesFor(uint8_t moduleCode);

// Opening: the dryer's bytes 3 to 7, 279 and 293 into the pending image.
void open(dryer::DryerState& s);

enum class Select : uint8_t { modules, fanHeaters, fuel, loadSystem, length };
// One press of a group's SELECT button (pending image only; Dryer Length also raises
// item 0x125 at once).
void select(dryer::DryerState& s, Select group);
// Grain Inverter Present: bit 7 of the pending autoStartBits.
void toggleGrainInverter(dryer::DryerState& s);
// Cycled Sampler Enabled: an enabled sampler is switched off here; enabling it is the
// sampler dialog's decision (returns true when that dialog is to be opened).
bool cycledSamplerPressed(dryer::DryerState& s);

// ACCEPT/EXIT: the dual-plenum mode off when more than one fan/heater is set, then
// every byte that differs from the dryer's. Returns the items queued, in table order.
std::vector<dryer::Item> accept(dryer::DryerState& s);

// What the dialog shows: its groups and radios, drawn by the dialog, and its buttons.
enum class Kind : uint8_t { group, radio, button };
struct Control {
    int id = 0;
    Kind kind = Kind::button;
    QString text;
    int stringNumber = 0; // the language text it came from; 0 for a fixed label
    bool visible = true;
    bool enabled = true;
    bool checked = false;
};
struct View {
    QString caption;
    std::vector<Control> controls;
    const Control* find(int controlId) const;
};
// From the pending values (and, for the meter-roll size and the grain inverter box,
// the dryer's); `family` is the family seen when the dialog opened.
View view(const dryer::DryerState& s, Family family);

// Where a control of the template sits, in pixels of the client area (below the
// caption bar); an empty rectangle for an id the dialog does not have.
QRect controlRect(int controlId);
// The group frames with their titles and the radios with their marks and labels,
// which the dialog draws itself (its buttons are widgets).
screen::DrawList drawing(const View& v);

} // namespace setup::hardware
