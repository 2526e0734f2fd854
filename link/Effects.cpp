/*
 * Turns a WindowId into the object name of its widget by indexing a constant table.
 */
#include "link/Effects.h"

namespace dryer {

namespace {
// Entries follow the order of WindowId, whose value is the index: DIALOG_166 has value 14 and must
// stay entry 14.
constexpr std::string_view kNames[kWindowCount] = {
    "DRYER_PIC_WINDOW",
    "DRYER_RIGHT_STATUS_BAR_WINDOW",
    "CUSTOM_VIEW_WINDOW",
    "AVERAGE_VALUES_WINDOW",
    "BATCH_DRYING_WINDOW",
    "SETUP_SELECTION_WINDOW",
    "AUTO_START_CONFIG_WINDOW",
    "LOAD_DELAY_CHILD_WINDOW",
    "OUT_OF_GRAIN_CHILD_WINDOW",
    "FAN_DELAY_CHILD_WINDOW",
    "UNLOAD_DELAY_CHILD_WINDOW",
    "PLENUM_SETPOINT_CHILD_WINDOW",
    "GRAIN_TEMP_SETPOINT_CHILD_WINDOW",
    "MC_BUTTON",
    "DIALOG_166",
    "DIALOG_168",
    "DIALOG_202",
    "DIALOG_203",
    "DIALOG_223",
    "DIALOG_225",
    "DIALOG_226",
    "DIALOG_435",
    "DIALOG_479",
    "DIALOG_515",
    "DIALOG_516",
    "DIALOG_612",
};
} // namespace

std::string_view objectName(WindowId window)
{
    const int i = static_cast<int>(window);
    // kCount or a cast from outside the range gives an empty view.
    return i >= 0 && i < kWindowCount ? kNames[i] : std::string_view{};
}

} // namespace dryer
