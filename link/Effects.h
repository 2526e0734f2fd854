#pragma once
// What one decoded status frame asks of the user-interface thread.
//
// The decoder runs on the link thread and touches no window. It returns these effects
// instead; the shell's sink hands them to the user-interface thread, which invalidates
// the named windows, runs the right-panel refresh and the stage-button update, and
// records the shutdown.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dryer {

// The windows and dialogs whose contents come from the status frame. Windows are
// named by their class names; dialogs, which have no class, by their template number.
// objectName() gives the QObject name the owning widget carries.
enum class WindowId : uint8_t {
    DRYER_PIC_WINDOW,                 // dryer picture
    DRYER_RIGHT_STATUS_BAR_WINDOW,    // right status bar
    CUSTOM_VIEW_WINDOW,               // plenum view
    AVERAGE_VALUES_WINDOW,            // status chart
    BATCH_DRYING_WINDOW,              // batch drying timers
    SETUP_SELECTION_WINDOW,           // setup menu
    AUTO_START_CONFIG_WINDOW,         // auto-start wizard
    LOAD_DELAY_CHILD_WINDOW,          // timer screen panels
    OUT_OF_GRAIN_CHILD_WINDOW,
    FAN_DELAY_CHILD_WINDOW,
    UNLOAD_DELAY_CHILD_WINDOW,
    PLENUM_SETPOINT_CHILD_WINDOW,     // temperature screen panels
    GRAIN_TEMP_SETPOINT_CHILD_WINDOW,
    MC_BUTTON,                        // the main row's moisture-control button, command 0x8805
    DIALOG_166,                       // meter-roll speed setpoints
    DIALOG_168,                       // system diagnostics
    DIALOG_202,                       // Display I/O light outputs
    DIALOG_203,                       // Display I/O switch test
    DIALOG_223,                       // moisture sensor calibration
    DIALOG_225,                       // moisture setpoint
    DIALOG_226,                       // unload bushels setup
    DIALOG_435,                       // bracketed moisture control
    DIALOG_479,                       // user settings
    DIALOG_515,                       // continuous flow setup
    DIALOG_516,                       // staged batch setup
    DIALOG_612,                       // auto-start status
    kCount
};
constexpr int kWindowCount = static_cast<int>(WindowId::kCount);

// "DRYER_PIC_WINDOW", "DIALOG_166", "MC_BUTTON", ...
std::string_view objectName(WindowId window);

// Parts of a window that are repainted on their own. Area 0 is the whole window; the
// others are named per window and mapped to rectangles by the window that owns them.
namespace area {
constexpr uint8_t whole = 0;
// Timer panels: the two value rectangles (larger unit, smaller unit).
constexpr uint8_t timerFirst = 1;
constexpr uint8_t timerSecond = 2;
// Right status bar: its text rectangle.
constexpr uint8_t rightBarText = 1;
// Plenum view and plenum setpoint panel: the entry of fan/heater n (1 to 6).
constexpr uint8_t fanHeater(int n) { return static_cast<uint8_t>(n); }
// Plenum setpoint panel: the two additional setpoints.
constexpr uint8_t plenumExtra1 = 7;
constexpr uint8_t plenumExtra2 = 8;
// Grain setpoint panel: grainTempSetpoint, grainTempSetpoint2, grainTempSetpoint3.
constexpr uint8_t grainSetpoint(int n) { return static_cast<uint8_t>(n); }
// Auto-start status dialog: the elapsed-time cursor (the remaining time moved).
constexpr uint8_t autoStartCursor = 1;
constexpr int kMaxArea = 8;
} // namespace area

struct WindowRefresh {
    WindowId window;
    uint8_t area; // area::whole or one of the window's areas
    bool operator==(const WindowRefresh&) const = default;
};

// Requests raised for the user-interface thread in this frame (bits). The requests
// themselves are the flags in DecoderState, which the message loop checks and clears;
// these bits only say that one was raised, so the loop can look at once.
namespace request {
constexpr uint8_t meterRollDialog = 1;
constexpr uint8_t defaultsSwitch = 2;
constexpr uint8_t autoStartStatus = 4;
} // namespace request

struct DecodeEffects {
    // One bit per area (bit 0 = whole window); a set holds each refresh once.
    std::array<uint16_t, kWindowCount> refreshAreas{};
    bool refreshRightPanel = false; // run refreshRightPanel
    bool stageButtons = false;      // run the batch window's stage-button update
    bool shutdown = false;          // record a shutdown for (shutdownNode, shutdownCode)
    uint8_t shutdownNode = 0;
    uint8_t shutdownCode = 0;
    uint8_t requests = 0;           // request:: bits

    void refresh(WindowId window, uint8_t areaIndex = area::whole)
    {
        refreshAreas[static_cast<int>(window)] |= static_cast<uint16_t>(1u << areaIndex);
    }
    bool refreshes(WindowId window, uint8_t areaIndex = area::whole) const
    {
        return (refreshAreas[static_cast<int>(window)] >> areaIndex) & 1u;
    }
    bool refreshesAny(WindowId window) const { return refreshAreas[static_cast<int>(window)] != 0; }

    bool empty() const
    {
        if (refreshRightPanel || stageButtons || shutdown || requests)
            return false;
        for (uint16_t bits : refreshAreas)
            if (bits)
                return false;
        return true;
    }

    // Calls fn(WindowRefresh) for every refresh, windows in enum order, areas ascending.
    template <typename Fn> void forEachRefresh(Fn&& fn) const
    {
        for (int w = 0; w < kWindowCount; ++w)
            for (int a = 0; a <= area::kMaxArea; ++a)
                if ((refreshAreas[w] >> a) & 1u)
                    fn(WindowRefresh{static_cast<WindowId>(w), static_cast<uint8_t>(a)});
    }
    std::vector<WindowRefresh> refreshList() const
    {
        std::vector<WindowRefresh> list;
        forEachRefresh([&](WindowRefresh r) { list.push_back(r); });
        return list;
    }
};

} // namespace dryer
