/*
 * Keeps a saved copy of the operator's settings and turns changes to the dryer's setup into notes.
 * After a batch of items is applied to the model, afterItems compares the model with the image
 * from before, then carries out a save or restore asked for in the user options byte and clears
 * the request. Saving copies the whole image, and the choice of what counts as a setting is made
 * on restore. The notes and the report both read the model directly, so they show its current
 * bytes.
 */
#include "sim/SetupModel.h"

#include "link/DryerState.h"

namespace sim {

namespace off = dryer::off;

namespace {

constexpr uint8_t kSaveRequest = 0x02, kRestoreRequest = 0x01;

const char* const kFuel[] = {"lp", "natural-gas", "vapor", "diesel"};
const char* const kLoad[] = {"end-fill", "center-fill", "dual-fill"};

// A code beyond the table is shown by number, so a load code of 5 gives "code-5"; count must not
// exceed the table's length.
std::string name(const char* const* names, int count, int code)
{
    return code < count ? names[code] : "code-" + std::to_string(code);
}

std::string onOff(bool on) { return on ? "on" : "off"; }

// The operator's settings that a save keeps and a restore brings back: what the
// terminal writes, except the clock, the requests themselves, the counters and the
// running values of the batch stages.
bool savedItem(dryer::Item item)
{
    switch (item) {
    case dryer::itemClock:
    case dryer::itemUserOptions:
    case dryer::itemBatchCounter:
    case dryer::itemCounterControl:
    case dryer::itemBatchTimer1Remaining:
    case dryer::itemBatchTimer2Remaining:
    case dryer::itemBatchTimer3Remaining:
    case dryer::itemBatchTimer4Remaining:
        return false;
    default:
        // Indexes kItems by the enum value, as restore does, so the table must stay in the order
        // of dryer::Item.
        return dryer::kItems[item].source == dryer::ValueSource::pending;
    }
}

} // namespace

void SetupModel::save()
{
    // Taken while the save request is still set in the options byte, which is one reason savedItem
    // leaves itemUserOptions out. A later save replaces this copy.
    saved_ = model_.image();
    hasSaved_ = true;
}

bool SetupModel::restore()
{
    // Without an earlier save the model is left untouched, and afterItems reports that nothing was
    // saved.
    if (!hasSaved_)
        return false;
    for (int i = 0; i < dryer::kItemCount; ++i) {
        const auto item = static_cast<dryer::Item>(i);
        if (!savedItem(item))
            continue;
        const dryer::ItemDef& def = dryer::kItems[i];
        // An item's address is also its index in the saved image, so each setting is read from the
        // place it is written back to.
        model_.applyItem(def.address, &saved_[def.address], def.length);
    }
    return true;
}

std::vector<std::string> SetupModel::afterItems(const std::vector<CommandItem>& items,
                                                const std::array<uint8_t, 331>& before)
{
    std::vector<std::string> notes;
    // Compares only the masked bits: options going from 0x00 to 0x02 is no change under mask 0x80,
    // so a save request gives no units note.
    auto changed = [&](int offset, uint8_t mask = 0xFF) {
        return ((before[offset] ^ model_.byte(offset)) & mask) != 0;
    };
    bool hardware = false;
    for (int o = off::fanHeaterCount; o <= off::setupByte7; ++o)
        hardware = hardware || changed(o);
    // One note covers the whole byte range however many changed; substr(3) drops the "ok " that
    // report starts with.
    if (hardware)
        notes.push_back("setup hardware " + report().substr(3));
    if (changed(off::modeBits257, 0x02))
        notes.push_back("setup dual-plenum " + onOff(model_.byte(off::modeBits257) & 0x02));
    if (changed(off::autoStartBits, 0x80))
        notes.push_back("setup grain-inverter " + onOff(model_.byte(off::autoStartBits) & 0x80));
    if (changed(off::setting293, 0x80))
        notes.push_back("setup cycled-sampler " + onOff(model_.byte(off::setting293) & 0x80));
    if (changed(off::optionBits49, 0x10))
        notes.push_back("setup metering-roll-reverse " + onOff(model_.byte(off::optionBits49) & 0x10));
    if (changed(off::userOptions, 0x80))
        notes.push_back(std::string("setup units ") + (model_.byte(off::userOptions) & 0x80 ? "si" : "us"));

    // The request bits count only when this batch wrote the options byte, so other items cannot
    // set off a save or restore.
    bool requested = false;
    for (const CommandItem& item : items)
        requested = requested || (item.address == off::userOptions && !item.value.empty());
    const uint8_t options = model_.byte(off::userOptions);
    if (requested && (options & (kSaveRequest | kRestoreRequest))) {
        // Save goes first, so with both bits set the restore brings back what was just saved.
        if (options & kSaveRequest) {
            save();
            notes.push_back("setup user-settings saved");
        }
        if (options & kRestoreRequest)
            notes.push_back(restore() ? "setup user-settings restored" : "setup user-settings nothing-saved");
        // Done: the dryer withdraws the requests, and the next status frame says so.
        const uint8_t cleared = static_cast<uint8_t>(model_.byte(off::userOptions) & ~(kSaveRequest | kRestoreRequest));
        // Clears just the two request bits: 0x82 becomes 0x80, and the units choice stays.
        model_.applyItem(off::userOptions, &cleared, 1);
    }
    return notes;
}

std::string SetupModel::report() const
{
    const DryerModel& m = model_;
    // The byte holds the module count less one, so 0 is reported as 1.
    std::string s = "ok modules=" + std::to_string(m.byte(off::setupByte4) + 1);
    s += " fan-heaters=" + std::to_string(fanHeatersForCode(m.byte(off::fanHeaterCount)));
    s += " fuel=" + name(kFuel, 4, m.byte(off::setupByte5));
    s += " load=" + name(kLoad, 3, m.byte(off::setupByte6));
    s += " length=" + std::to_string(m.byte(off::setupByte7));
    s += " grain-inverter=" + onOff(m.byte(off::autoStartBits) & 0x80);
    s += " cycled-sampler=" + onOff(m.byte(off::setting293) & 0x80);
    s += " dual-plenum=" + onOff(m.byte(off::modeBits257) & 0x02);
    s += std::string(" units=") + (m.byte(off::userOptions) & 0x80 ? "si" : "us");
    s += " metering-roll-reverse=" + onOff(m.byte(off::optionBits49) & 0x10);
    s += std::string(" saved-settings=") + (hasSaved_ ? "yes" : "no");
    return s;
}

} // namespace sim
