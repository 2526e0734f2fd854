// The dryer's side of the operator's settings: what the Display I/O does with the
// settings items beyond storing and echoing them, the knob on the control panel, and a
// report of the settings for tests and service technicians.
#include "sim/DryerModel.h"

#include "link/DryerState.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace off = dryer::off;

namespace {

bool covers(uint16_t address, size_t count, int offset) { return offset >= address && offset < address + static_cast<int>(count); }

std::string hex2(int v)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v & 0xFF);
    return text;
}

} // namespace

void DryerModel::applySettingItem(uint16_t address, size_t count, uint8_t knobBitsBefore)
{
    // The selection of the knob comes from the terminal; bits 6 and 7 of the byte
    // (the knob's own activity) stay the dryer's.
    if (covers(address, count, off::meterRollModeBits))
        image_[off::meterRollModeBits] = static_cast<uint8_t>((image_[off::meterRollModeBits] & 0x3F) | knobBitsBefore);
    // The bracket's base as the main working setpoint counts only in bracketed
    // (five-speed) control; otherwise the dryer keeps its main setpoint there.
    const int scheme = image_[off::moistureControlMode] & 0x07;
    if (address == off::meterRollSetpoint + 1 && count == 1 && scheme != 4 && scheme != 5)
        image_[off::meterRollSetpoint + 1] = image_[off::meterRollSpeed + 2];
    // A setpoint sent as high, main or low becomes the knob's working copy.
    for (int k = 0; k < 3; ++k)
        if (covers(address, count, off::meterRollSpeed + 1 + k))
            image_[off::meterRollSetpoint + k] = image_[off::meterRollSpeed + 1 + k];
}

std::string DryerModel::knob(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return "error knob up|down [STEPS] | knob select";
    uint8_t& selection = image_[off::meterRollModeBits];
    // Every turn or press of the knob flips bit 7: the terminal opens its gauges.
    const auto announce = [&] { selection ^= 0x80; };
    if (args[1] == "select") {
        const int next = ((selection & 0x3F) + 1) % 3;
        selection = static_cast<uint8_t>((selection & 0xC0) | next);
        announce();
        return "ok select=" + std::to_string(next);
    }
    if (args[1] != "up" && args[1] != "down")
        return "error knob up|down [STEPS] | knob select";
    int steps = 1;
    if (args.size() > 2) {
        char* end = nullptr;
        const long v = std::strtol(args[2].c_str(), &end, 10);
        if (*end != '\0' || v < 1 || v > 100)
            return "error steps 1 to 100";
        steps = static_cast<int>(v);
    }
    // 0 low, 1 main, 2 high; the working copies are high, main, low.
    const int which = std::min(selection & 0x3F, 2);
    const int working = off::meterRollSetpoint + 2 - which;
    const int sent = off::meterRollSpeed + 3 - which;
    const int value = std::clamp(image_[working] + (args[1] == "up" ? steps : -steps), 0, 100);
    image_[working] = static_cast<uint8_t>(value);
    image_[sent] = static_cast<uint8_t>(value);
    announce();
    return "ok setpoint=" + std::to_string(value);
}

std::string DryerModel::settingsReport() const
{
    std::string burner, differential;
    for (int n = 1; n <= 6; ++n) {
        burner += (n > 1 ? "," : "") + std::to_string(byte(off::fanHeaterEntry(off::burnerMode, n, 1)) & 0x03);
        differential += (n > 1 ? "," : "") + std::to_string(byte(off::fanHeaterEntry(off::burnerDifferential, n, 1)));
    }
    return "ok mode=" + std::to_string(byte(off::dryingMode)) + " control=" + hex2(byte(off::moistureControlMode)) +
           " bits257=" + hex2(byte(off::modeBits257)) + " setting224=" + hex2(byte(off::setting224)) +
           " options=" + hex2(byte(off::userOptions)) + " burner=" + burner + " differential=" + differential +
           " manager=" + hex2(byte(off::plenumManagerMode)) + " unload=" + std::to_string(be16(off::unloadRateMax)) +
           "/" + std::to_string(be16(off::unloadRateMin)) +
           " meterroll=" + std::to_string(byte(off::meterRollSpeed + 1)) + "/" +
           std::to_string(byte(off::meterRollSpeed + 2)) + "/" + std::to_string(byte(off::meterRollSpeed + 3)) +
           " select=" + std::to_string(byte(off::meterRollModeBits) & 0x3F);
}

} // namespace sim
