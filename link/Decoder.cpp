#include "link/Decoder.h"

#include "link/CommandBuilder.h"

#include <array>

namespace dryer {

namespace {

using W = WindowId;

// What a unit does beyond the general rule (compare, copy, refresh, confirm).
enum class Rule : uint8_t {
    none,
    dryingMode,          // right panel, stage buttons, miscButtonLocked
    heldTimer,           // a batch timer's running value while its restart is pending
    outOfGrainRemaining, // lowest remaining time of this run
    timerRunBits,        // previous load time
    meterRoll,           // 159 to 162 go to the pending image
    zeroCounter,         // after 164 to 169, every frame
    speeds3,             // after 171 to 176, every frame
    dryerStatus179,
    warning,             // shutdown record
    moistureControlMode,
    dryerStatus188,      // dipswitch request
    moistureIn,          // auto-start substitution
    statusBits251,       // auto-start status request
    modeBits257,
    userOptions,         // units, graph view
    autoStartStatus,
};

struct Refresh {
    W window;
    uint8_t area;
};

struct Unit {
    uint16_t offset;
    uint8_t width;
    Rule rule = Rule::none;
    std::array<Refresh, 4> refreshes{};
    uint8_t refreshCount = 0;
    // Held timers: the item whose flag holds the field, and the companion setpoint.
    Item heldItem = kItemCount;
    uint16_t heldCompanion = 0;
};

constexpr Unit unit(int offset, int width, std::initializer_list<Refresh> refreshes = {}, Rule rule = Rule::none)
{
    Unit u{static_cast<uint16_t>(offset), static_cast<uint8_t>(width), rule};
    for (const Refresh& r : refreshes)
        u.refreshes[u.refreshCount++] = r;
    return u;
}

constexpr Unit held(int offset, Item item, int companion, std::initializer_list<Refresh> refreshes)
{
    Unit u = unit(offset, 2, refreshes, Rule::heldTimer);
    u.heldItem = item;
    u.heldCompanion = static_cast<uint16_t>(companion);
    return u;
}

constexpr Refresh whole(W w) { return {w, area::whole}; }
constexpr Refresh at(W w, uint8_t a) { return {w, a}; }

constexpr Refresh kRightBarText = at(W::DRYER_RIGHT_STATUS_BAR_WINDOW, area::rightBarText);
constexpr Refresh kRightBar = whole(W::DRYER_RIGHT_STATUS_BAR_WINDOW);
constexpr Refresh kPicture = whole(W::DRYER_PIC_WINDOW);
constexpr Refresh kPlenumView = whole(W::CUSTOM_VIEW_WINDOW);
constexpr Refresh kBatch = whole(W::BATCH_DRYING_WINDOW);
constexpr Refresh kMeterRoll = whole(W::DIALOG_166);
constexpr Refresh kCalibration = whole(W::DIALOG_223);
constexpr Refresh kAutoStartStatus = whole(W::DIALOG_612);
constexpr Refresh kAutoStartConfig = whole(W::AUTO_START_CONFIG_WINDOW);
constexpr Refresh kStagedBatch = whole(W::DIALOG_516);
constexpr Refresh kSwitchTest = whole(W::DIALOG_203);
constexpr Refresh kLightOutputs = whole(W::DIALOG_202);
constexpr Refresh kMcButton = whole(W::MC_BUTTON);
constexpr Refresh kChart = whole(W::AVERAGE_VALUES_WINDOW);

// The field table walked by the decoder, in ascending offset order: which windows
// repaint when a field changes and which rules it triggers. Per-fan/heater arrays hold
// #6 first, so entry i belongs to fan/heater 6 - i.
// clang-format off
constexpr Unit kUnits[] = {
    unit(3, 1, {kPlenumView}),                                  // fanHeaterCount
    unit(4, 1), unit(5, 1), unit(6, 1), unit(7, 1),             // hardware setup bytes
    unit(8, 1, {kBatch, whole(W::SETUP_SELECTION_WINDOW)}, Rule::dryingMode),
    held(9, itemBatchTimer1Remaining, 11, {kBatch}),
    unit(11, 2, {kBatch}),                                      // batchTimer1Setpoint
    unit(13, 1),                                                // batchTimer1State
    held(14, itemBatchTimer2Remaining, 16, {kBatch}),
    unit(16, 2, {kBatch}),
    unit(18, 1),
    held(19, itemBatchTimer3Remaining, 21, {kBatch}),
    unit(21, 2, {kBatch}),
    unit(23, 1),
    unit(24, 2, {kRightBarText}, Rule::outOfGrainRemaining),
    unit(26, 2, {at(W::OUT_OF_GRAIN_CHILD_WINDOW, area::timerFirst), at(W::OUT_OF_GRAIN_CHILD_WINDOW, area::timerSecond)}),     // outOfGrainSetpoint
    unit(28, 1, {kRightBarText}),                               // outOfGrainState
    unit(29, 2),                                                // loadDelayRemaining
    unit(31, 2, {at(W::LOAD_DELAY_CHILD_WINDOW, area::timerFirst), at(W::LOAD_DELAY_CHILD_WINDOW, area::timerSecond)}),
    unit(39, 2, {kRightBarText}),                               // unloadDelayRemaining
    unit(41, 2, {at(W::UNLOAD_DELAY_CHILD_WINDOW, area::timerFirst), at(W::UNLOAD_DELAY_CHILD_WINDOW, area::timerSecond)}),
    unit(43, 1, {kRightBarText}),                               // unloadDelayState
    unit(44, 2),                                                // fanDelayRemaining
    unit(46, 2, {at(W::FAN_DELAY_CHILD_WINDOW, area::timerFirst), at(W::FAN_DELAY_CHILD_WINDOW, area::timerSecond)}),
    unit(49, 1, {kPicture}),                                    // optionBits49
    unit(50, 1),                                                // plenumManagerMode
    unit(51, 1),                                                // status51
    unit(52, 1, {kPicture, kMeterRoll, kRightBar}),             // meterRollStatus
    unit(58, 1, {whole(W::OUT_OF_GRAIN_CHILD_WINDOW)}, Rule::timerRunBits),
    // plenumSetpoint, fan/heater #6 .. #1
    unit(59, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(6)), at(W::PLENUM_SETPOINT_CHILD_WINDOW, area::fanHeater(6))}),
    unit(61, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(5)), at(W::PLENUM_SETPOINT_CHILD_WINDOW, area::fanHeater(5))}),
    unit(63, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(4)), at(W::PLENUM_SETPOINT_CHILD_WINDOW, area::fanHeater(4))}),
    unit(65, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(3)), at(W::PLENUM_SETPOINT_CHILD_WINDOW, area::fanHeater(3))}),
    unit(67, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(2)), at(W::PLENUM_SETPOINT_CHILD_WINDOW, area::fanHeater(2))}),
    unit(69, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(1)), at(W::PLENUM_SETPOINT_CHILD_WINDOW, area::fanHeater(1))}),
    // plenumTemp, fan/heater #6 .. #1
    unit(71, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(6))}),
    unit(73, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(5))}),
    unit(75, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(4))}),
    unit(77, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(3))}),
    unit(79, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(2))}),
    unit(81, 2, {at(W::CUSTOM_VIEW_WINDOW, area::fanHeater(1))}),
    unit(83, 2), unit(85, 2), unit(87, 2),                      // unusedValues83
    unit(89, 2), unit(91, 2), unit(93, 2),                      // grainTemp
    unit(95, 1), unit(96, 1), unit(97, 1), unit(98, 1), unit(99, 1), unit(100, 1), // burnerDifferential
    unit(101, 1, {whole(W::DIALOG_168)}), unit(102, 1, {whole(W::DIALOG_168)}),    // burnerMode
    unit(103, 1, {whole(W::DIALOG_168)}), unit(104, 1, {whole(W::DIALOG_168)}),
    unit(105, 1, {whole(W::DIALOG_168)}), unit(106, 1, {whole(W::DIALOG_168)}),
    unit(113, 1, {kRightBar}), unit(114, 1, {kRightBar}), unit(115, 1, {kRightBar}), // fanHeaterInfo113
    unit(116, 1, {kRightBar}), unit(117, 1, {kRightBar}), unit(118, 1, {kRightBar}),
    unit(125, 1, {kPlenumView}), unit(126, 1, {kPlenumView}), unit(127, 1, {kPlenumView}), // fanHeaterStatus
    unit(128, 1, {kPlenumView}), unit(129, 1, {kPlenumView}), unit(130, 1, {kPlenumView}),
    unit(131, 1, {kPlenumView, kAutoStartStatus}), unit(132, 1, {kPlenumView, kAutoStartStatus}), // fanHeaterInfo131
    unit(133, 1, {kPlenumView, kAutoStartStatus}), unit(134, 1, {kPlenumView, kAutoStartStatus}),
    unit(135, 1, {kPlenumView, kAutoStartStatus}), unit(136, 1, {kPlenumView, kAutoStartStatus}),
    unit(137, 1, {kPlenumView}), unit(138, 1, {kPlenumView}), unit(139, 1, {kPlenumView}), // fanHeaterInfo137
    unit(140, 1, {kPlenumView}), unit(141, 1, {kPlenumView}), unit(142, 1, {kPlenumView}),
    unit(143, 1, {kPlenumView}), unit(144, 1, {kPlenumView}), unit(145, 1, {kPlenumView}), // fanHeaterInfo143
    unit(146, 1, {kPlenumView}), unit(147, 1, {kPlenumView}), unit(148, 1, {kPlenumView}),
    unit(149, 2, {at(W::GRAIN_TEMP_SETPOINT_CHILD_WINDOW, area::grainSetpoint(1))}),
    unit(151, 2, {at(W::GRAIN_TEMP_SETPOINT_CHILD_WINDOW, area::grainSetpoint(2)), kPicture}),
    unit(153, 2, {at(W::GRAIN_TEMP_SETPOINT_CHILD_WINDOW, area::grainSetpoint(3)), kPicture}),
    unit(155, 1),                                               // meterRollSpeed
    unit(156, 1, {kMeterRoll}), unit(157, 1, {kMeterRoll}), unit(158, 1, {kMeterRoll}),
    unit(159, 4, {}, Rule::meterRoll),                          // meterRollModeBits, meterRollSetpoint
    unit(163, 1),                                               // bushelSetup163
    unit(164, 4, {whole(W::DIALOG_226), whole(W::DIALOG_479)}), // totalBushelCounter
    unit(168, 2, {kPicture, kAutoStartStatus}, Rule::zeroCounter), // value168
    unit(171, 1, {kRightBar, kChart, kBatch, kAutoStartStatus}),   // dryerStatus171
    unit(172, 1, {kRightBar, kChart}),                          // dryerStatus172
    unit(173, 2),                                               // bushelsPerHour
    unit(175, 2, {}, Rule::speeds3),                            // value175
    unit(177, 2, {kLightOutputs}),                              // lightOutputShorted
    unit(179, 1, {kSwitchTest, whole(W::OUT_OF_GRAIN_CHILD_WINDOW), kMcButton}, Rule::dryerStatus179),
    unit(180, 4, {kSwitchTest}),                                // switchInputs180
    unit(184, 1),                                               // grainTempSelect
    unit(185, 2, {}, Rule::warning),                            // warningCode, warningNode
    unit(187, 1, {kMeterRoll}, Rule::moistureControlMode),
    unit(188, 1, {kRightBar}, Rule::dryerStatus188),
    unit(189, 2, {kCalibration}),                               // moistureOut
    unit(191, 2, {kCalibration}, Rule::moistureIn),
    unit(193, 2, {kCalibration}),                               // dischargeGrainTemp
    unit(195, 2, {kCalibration}),                               // value195
    unit(197, 2),                                               // value197
    unit(199, 2, {whole(W::DIALOG_225), kAutoStartConfig}),     // moistureSetpoint
    unit(201, 1, {whole(W::DIALOG_225), kMeterRoll}),           // value201
    unit(202, 1), unit(203, 1),
    unit(206, 2), unit(208, 2),                                 // unload rates
    unit(216, 2),                                               // settingBits216
    unit(218, 2, {kCalibration}),                               // settingBits218
    unit(220, 1, {kPicture}),
    unit(221, 2, {kBatch}),                                     // batchCounter
    unit(223, 1, {kPicture}),
    unit(224, 1),                                               // setting224
    unit(225, 1, {kSwitchTest, kPlenumView}),                   // dryerType225
    unit(226, 1), unit(227, 1), unit(228, 1), unit(229, 1),     // mcBracket
    unit(230, 1, {whole(W::DIALOG_435)}),                       // mcBracketBase
    unit(232, 2, {kCalibration}), unit(234, 2, {kCalibration}), // sensor offsets
    unit(236, 1), unit(237, 1), unit(238, 1),                   // voltages, counterControl
    unit(239, 2, {kLightOutputs}),                              // lightOutputActivated
    unit(241, 2, {kCalibration}), unit(243, 2, {kCalibration}), // sensor offsets
    unit(245, 1, {kPicture}),
    unit(246, 1),
    unit(247, 2, {kPicture, kBatch}),
    unit(249, 2, {kPicture}),
    unit(251, 1, {kPicture}, Rule::statusBits251),
    held(252, itemBatchTimer4Remaining, 254, {kBatch}),
    unit(254, 2, {kBatch}),                                     // batchTimer4Setpoint
    unit(257, 1, {kBatch, kMcButton}, Rule::modeBits257),
    unit(258, 2, {at(W::PLENUM_SETPOINT_CHILD_WINDOW, area::plenumExtra1)}),
    unit(260, 2, {at(W::PLENUM_SETPOINT_CHILD_WINDOW, area::plenumExtra2)}),
    unit(262, 2, {kPicture, kBatch}),
    unit(264, 2, {kBatch}),
    unit(266, 1, {}, Rule::userOptions),
    unit(267, 2),                                               // value267
    unit(269, 2, {whole(W::FAN_DELAY_CHILD_WINDOW)}),           // fanSetting269
    unit(271, 1, {kRightBar}),
    unit(272, 2, {kStagedBatch}),
    unit(274, 2, {kStagedBatch}),
    unit(277, 2, {kStagedBatch}),
    unit(279, 1),                                               // autoStartBits
    unit(280, 1, {kAutoStartStatus, kMeterRoll, kPicture}, Rule::autoStartStatus),
    unit(281, 2, {kAutoStartConfig, kAutoStartStatus}),         // autoStartMoistureIn
    unit(283, 2, {kAutoStartConfig, kAutoStartStatus}),         // setting283
    unit(285, 1),
    unit(287, 1),
    unit(288, 1, {kAutoStartStatus}),
    unit(289, 1),
    unit(290, 2, {kRightBar}),
    unit(292, 1), unit(293, 1),
    unit(294, 2, {kAutoStartStatus}), unit(296, 2, {kAutoStartStatus}), unit(298, 2, {kAutoStartStatus}), // autoStartValues
    unit(300, 2, {kAutoStartStatus}), unit(302, 2, {kAutoStartStatus}), unit(304, 2, {kAutoStartStatus}),
    unit(306, 2, {kAutoStartStatus}), unit(308, 2, {kAutoStartStatus}), unit(310, 2, {kAutoStartStatus}),
    unit(312, 2, {kAutoStartStatus}), unit(314, 2, {kAutoStartStatus}), unit(316, 2, {kAutoStartStatus}),
    unit(318, 2, {kAutoStartStatus}),                           // graphValues318: total
    unit(320, 2, {at(W::DIALOG_612, area::autoStartCursor)}),   // remaining: the cursor moves
    unit(322, 2, {kAutoStartStatus}),                           // graphValue322
    unit(324, 4, {kAutoStartStatus}),                           // unusedValues324
    unit(328, 1),
};
// clang-format on
constexpr int kUnitCount = static_cast<int>(sizeof(kUnits) / sizeof(kUnits[0]));

// How the decoder clears an item's flag.
enum class Confirm : uint8_t {
    echo,      // status bytes at the address equal the pending value bytes
    byRule,    // a rule of its own (held timers, meter-roll items, auto-start bits)
    never,     // cleared elsewhere: when packed, or when its dialog opens
};

constexpr Confirm confirmOf(int item)
{
    switch (item) {
    case itemClock:
    case itemMeterRollModeBits:
        return Confirm::never;
    case itemBatchTimer1Remaining:
    case itemBatchTimer2Remaining:
    case itemBatchTimer3Remaining:
    case itemBatchTimer4Remaining:
    case itemMeterRollSetpointsFromSpeeds:
    case itemMeterRollSetpoint2FromBracket:
    case itemMeterRollSetpointsFromSpeeds3:
    case itemMeterRollSetpoints:
    case itemAutoStartBits:
        return Confirm::byRule;
    default:
        return Confirm::echo;
    }
}

// For each unit, the item confirmed by echo at its offset (kItemCount when none).
constexpr std::array<Item, kUnitCount> makeEchoItems()
{
    std::array<Item, kUnitCount> items{};
    for (int u = 0; u < kUnitCount; ++u) {
        items[u] = kItemCount;
        for (int i = 0; i < kItemCount; ++i) {
            if (confirmOf(i) == Confirm::echo && kItems[i].address >= kUnits[u].offset &&
                kItems[i].address < kUnits[u].offset + kUnits[u].width)
                items[u] = static_cast<Item>(i);
        }
    }
    return items;
}
constexpr auto kEchoItems = makeEchoItems();

// Every echo-confirmed item lies inside exactly one unit and fills it.
constexpr bool echoItemsFitUnits()
{
    for (int i = 0; i < kItemCount; ++i) {
        if (confirmOf(i) != Confirm::echo)
            continue;
        int owners = 0;
        for (int u = 0; u < kUnitCount; ++u)
            if (kEchoItems[u] == i) {
                ++owners;
                if (kUnits[u].offset != kItems[i].address || kUnits[u].width != kItems[i].length)
                    return false;
            }
        if (owners != 1)
            return false;
    }
    return true;
}
static_assert(echoItemsFitUnits(), "each echoed item must match one field of the frame");

constexpr bool unitsAscend()
{
    for (int u = 1; u < kUnitCount; ++u)
        if (kUnits[u].offset < kUnits[u - 1].offset + kUnits[u - 1].width)
            return false;
    return kUnits[0].offset >= 3 && kUnits[kUnitCount - 1].offset + kUnits[kUnitCount - 1].width <= 329;
}
static_assert(unitsAscend(), "units must be in ascending, non-overlapping order");

class Decoding {
public:
    Decoding(const uint8_t* frame, DryerState& state, DecoderState& decoder)
        : frame_(frame), s_(state), d_(decoder)
    {
    }

    DecodeEffects run()
    {
        for (int u = 0; u < kUnitCount; ++u)
            decodeUnit(kUnits[u], kEchoItems[u]);
        return fx_;
    }

private:
    uint8_t st(int offset) const { return s_.status[offset].load(std::memory_order_relaxed); }
    void setSt(int offset, uint8_t v) { s_.status[offset].store(v, std::memory_order_relaxed); }
    uint8_t pe(int offset) const { return s_.pending[offset].load(std::memory_order_relaxed); }
    void setPe(int offset, uint8_t v) { s_.pending[offset].store(v, std::memory_order_relaxed); }

    bool frameDiffers(int offset, int width) const
    {
        for (int i = 0; i < width; ++i)
            if (frame_[offset + i] != st(offset + i))
                return true;
        return false;
    }
    void copy(int offset, int width)
    {
        for (int i = 0; i < width; ++i)
            setSt(offset + i, frame_[offset + i]);
    }
    void refreshListed(const Unit& u)
    {
        for (int i = 0; i < u.refreshCount; ++i)
            fx_.refresh(u.refreshes[i].window, u.refreshes[i].area);
    }
    // The pending value bytes at an item's address equal the status image.
    bool echoed(Item item) const
    {
        const ItemDef& def = kItems[item];
        for (int i = 0; i < def.length; ++i)
            if (st(def.address + i) != pe(def.sourceOffset + i))
                return false;
        return true;
    }
    void interleave(Item item)
    {
        if (d_.interleave)
            d_.interleave(d_.interleaveContext, item);
    }
    // Clears the flag of a write the frame confirms. A screen may store a new value and
    // raise the flag between the comparison and the clear; comparing again after the
    // clear catches that, and the flag goes up again so the new value is sent.
    template <class Echoed>
    void confirmWhen(Item item, Echoed echoedNow)
    {
        if (!s_.flag(item) || !echoedNow())
            return;
        interleave(item);
        s_.flags[item].exchange(0, std::memory_order_acq_rel);
        if (!echoedNow())
            s_.raise(item);
    }
    void confirm(Item item)
    {
        if (item != kItemCount)
            confirmWhen(item, [&] { return echoed(item); });
    }
    static uint32_t timerSeconds(uint8_t minutes, uint8_t seconds) { return minutes * 60u + seconds; }
    void requestToUi(std::atomic<uint8_t>& flag, uint8_t bit)
    {
        flag.store(1, std::memory_order_release);
        fx_.requests |= bit;
    }
    void recomputeMiscButtonLocked(bool withStatus179)
    {
        const bool staged = st(off::dryingMode) == 1;
        const bool modeBits = (st(off::modeBits257) & 0x70) == 0x10;
        const bool status179 = withStatus179 && (st(off::dryerStatus179) & 0x02);
        d_.miscButtonLocked.store(staged && (modeBits || status179) ? 1 : 0, std::memory_order_relaxed);
    }

    void decodeUnit(const Unit& u, Item echoItem)
    {
        switch (u.rule) {
        case Rule::heldTimer:
            return decodeHeld(u);
        case Rule::meterRoll:
            return decodeMeterRoll();
        case Rule::warning:
            return decodeWarning(u);
        case Rule::moistureIn:
            return decodeMoistureIn(u);
        default:
            break;
        }

        const bool changed = frameDiffers(u.offset, u.width);
        const bool userOptionsRaised = u.rule == Rule::userOptions && s_.flag(itemUserOptions);
        if (changed) {
            const uint8_t before = st(u.offset);
            beforeCopy(u, before);
            copy(u.offset, u.width);
            refreshListed(u);
            afterCopy(u, before);
        }
        confirm(echoItem);
        everyFrame(u, userOptionsRaised);
    }

    // Rules that need the field's old value or must act before the copy.
    void beforeCopy(const Unit& u, uint8_t before)
    {
        switch (u.rule) {
        case Rule::timerRunBits:
            previousLoadTime(before);
            break;
        case Rule::moistureControlMode:
            // Leaving automatic three-speed control: the dryer keeps running at the
            // speeds it reached, so they become the setpoints.
            if ((before & 0x07) == 3 && (before & 0x80) && !(frame_[u.offset] & 0x80))
                s_.raise(itemMeterRollSetpointsFromSpeeds3);
            break;
        default:
            break;
        }
    }

    void afterCopy(const Unit& u, uint8_t before)
    {
        switch (u.rule) {
        case Rule::dryingMode:
            if (d_.layoutEnabled.load(std::memory_order_relaxed))
                fx_.refreshRightPanel = true;
            fx_.stageButtons = true;
            recomputeMiscButtonLocked(false);
            break;
        case Rule::outOfGrainRemaining: {
            const uint32_t r = timerSeconds(st(u.offset), st(u.offset + 1));
            if (d_.outOfGrainLowest.load(std::memory_order_relaxed) > r)
                d_.outOfGrainLowest.store(r, std::memory_order_relaxed);
            break;
        }
        case Rule::dryerStatus179:
            d_.meterRollRefresh.store(1, std::memory_order_relaxed);
            recomputeMiscButtonLocked(true);
            break;
        case Rule::modeBits257:
            recomputeMiscButtonLocked(false);
            break;
        case Rule::dryerStatus188:
            if ((st(u.offset) & 0x20) && !d_.defaultsSwitchAcknowledged.load(std::memory_order_acquire))
                requestToUi(d_.defaultsSwitchRequest, request::defaultsSwitch);
            else
                d_.defaultsSwitchRequest.store(0, std::memory_order_release);
            break;
        case Rule::statusBits251:
            if ((before ^ st(u.offset)) & 0x10) {
                if (st(u.offset) & 0x10)
                    requestToUi(d_.autoStartStatusRequest, request::autoStartStatus);
                else
                    d_.autoStartStatusRequest.store(0, std::memory_order_release);
            }
            break;
        case Rule::userOptions: {
            const uint8_t now = st(u.offset);
            d_.siUnits.store((now & 0x80) ? 1 : 0, std::memory_order_relaxed);
            if ((now ^ d_.lastUserOptions.load(std::memory_order_relaxed)) & 0x40)
                fx_.refreshRightPanel = true;
            d_.lastUserOptions.store(now, std::memory_order_relaxed);
            break;
        }
        case Rule::autoStartStatus:
            // The dryer ended the auto-start: stop asking for it.
            if (st(u.offset) & 0x80) {
                const uint8_t bits = static_cast<uint8_t>(pe(off::autoStartBits) & ~0x01);
                s_.queueItem(itemAutoStartBits, bits);
            }
            break;
        default:
            break;
        }
    }

    // Rules that run on every frame, changed or not.
    void everyFrame(const Unit& u, bool userOptionsRaised)
    {
        switch (u.rule) {
        case Rule::zeroCounter:
            // The dryer zeroed the counter it was asked to: withdraw the request bit.
            if ((pe(off::counterControl) & 0x08) && st(164) == 0 && st(165) == 0 && st(166) == 0 && st(167) == 0)
                s_.queueItem(itemCounterControl, static_cast<uint8_t>(pe(off::counterControl) & ~0x08));
            break;
        case Rule::speeds3:
            confirmWhen(itemMeterRollSetpointsFromSpeeds3,
                        [&] { return st(156) == frame_[160] && st(157) == frame_[161] && st(158) == frame_[162]; });
            break;
        case Rule::userOptions:
            // The drying-mode dialogs show the units the dryer has not confirmed yet.
            if (userOptionsRaised) {
                fx_.refresh(W::DIALOG_515);
                fx_.refresh(W::DIALOG_516);
            }
            break;
        default:
            if (u.offset == off::autoStartBits) {
                // Bits 4 to 6 are the dryer's own, on both sides: a dryer that reports
                // one of them set must still confirm the others.
                confirmWhen(itemAutoStartBits,
                            [&] { return (st(off::autoStartBits) & 0x8F) == (pe(off::autoStartBits) & 0x8F); });
            }
            break;
        }
    }

    void previousLoadTime(uint8_t before)
    {
        const uint8_t now = frame_[off::timerRunBits];
        if (!((before ^ now) & 0x80) || !(st(off::dryerStatus179) & 0x10))
            return;
        const uint32_t setpoint = timerSeconds(st(off::outOfGrainSetpoint), st(off::outOfGrainSetpoint + 1));
        if (now & 0x80) {
            d_.outOfGrainLowest.store(setpoint + 1, std::memory_order_relaxed);
        } else {
            uint32_t load = setpoint - d_.outOfGrainLowest.load(std::memory_order_relaxed);
            if (load > 86400)
                load = 86400; // also a negative difference, wrapped
            d_.previousLoadTime.store(load, std::memory_order_relaxed);
        }
        fx_.refresh(W::OUT_OF_GRAIN_CHILD_WINDOW);
    }

    void decodeHeld(const Unit& u)
    {
        // The terminal restarted this timer: the dryer's count-down is not shown until
        // it reports the restart value.
        if (s_.flag(u.heldItem)) {
            confirmWhen(u.heldItem, [&] {
                return frame_[u.offset] == pe(u.heldCompanion) && frame_[u.offset + 1] == pe(u.heldCompanion + 1);
            });
            return;
        }
        if (frameDiffers(u.offset, u.width)) {
            copy(u.offset, u.width);
            refreshListed(u);
        }
    }

    void decodeMeterRoll()
    {
        constexpr int mode = off::meterRollModeBits;
        // Also done once the dryer holds what was sent, whatever the dialog edits since.
        confirmWhen(itemMeterRollSetpoint2FromBracket, [&] {
            return pe(161) == frame_[161] || valueByte(s_, kItems[itemMeterRollSetpoint2FromBracket], 0) == frame_[161];
        });
        // The selection counts as written once the dryer reports it; without this the
        // one-byte write would go out in every cycle until the meter-roll dialog opens.
        confirmWhen(itemMeterRollModeBits, [&] { return (frame_[mode] & 0x3F) == pe(mode); });

        const auto pendingEchoed = [&] {
            for (int k = mode; k <= mode + 3; ++k)
                if (pe(k) != frame_[k])
                    return false;
            return true;
        };

        if (d_.meterRollScreenControl.load(std::memory_order_relaxed)) {
            // The terminal owns the setpoints: nothing of the dryer's is taken over. The
            // setpoints from the speeds are done when the dryer holds what they carry,
            // once the speeds they copy are the dryer's; the knob's bits 6 and 7 are
            // the dryer's.
            confirmWhen(itemMeterRollSetpointsFromSpeeds, [&] {
                if (s_.flag(itemMeterRollSpeed1) || s_.flag(itemMeterRollSpeed2) || s_.flag(itemMeterRollSpeed3))
                    return false;
                const ItemDef& def = kItems[itemMeterRollSetpointsFromSpeeds];
                for (int b = 0; b < def.length; ++b) {
                    const uint8_t seen = b == 0 ? frame_[mode] & 0x3F : frame_[mode + b];
                    if (seen != valueByte(s_, def, b))
                        return false;
                }
                return true;
            });
            return;
        }

        // The setpoints are decoded into the pending image, where the meter-roll
        // dialog edits them in place.
        if ((frame_[mode] ^ st(mode)) & 0x80) {
            if (!d_.meterRollDialogOpen.load(std::memory_order_acquire))
                requestToUi(d_.meterRollDialogRequest, request::meterRollDialog);
            setSt(mode, frame_[mode]);
            fx_.refresh(W::DIALOG_166);
        }
        if ((frame_[mode] & 0x3F) != pe(mode)) {
            setPe(mode, frame_[mode] & 0x3F);
            fx_.refresh(W::DIALOG_166);
        }
        for (int k = off::meterRollSetpoint; k <= off::meterRollSetpoint + 2; ++k) {
            uint8_t seen = pe(k);
            if (frame_[k] == seen || s_.flag(itemMeterRollSetpoints))
                continue;
            interleave(itemMeterRollSetpoints);
            // Only over the value compared: a setpoint the dialog stored since then wins.
            if (s_.pending[k].compare_exchange_strong(seen, frame_[k], std::memory_order_relaxed))
                fx_.refresh(W::DIALOG_166);
        }
        confirmWhen(itemMeterRollSetpoints, pendingEchoed);
    }

    void decodeWarning(const Unit& u)
    {
        if (!frameDiffers(u.offset, u.width))
            return;
        copy(u.offset, u.width);
        const uint8_t code = st(off::warningCode);
        const uint8_t node = st(off::warningNode);
        if (code == 0)
            return;
        const bool same = code == d_.lastRecordedWarningCode.load(std::memory_order_relaxed) &&
                          node == d_.lastRecordedWarningNode.load(std::memory_order_relaxed);
        // A warning that comes back within 100 s of its last record is the same event.
        if (!same || d_.shutdownRecordHoldoff.load(std::memory_order_relaxed) == 0) {
            d_.shutdownRecordHoldoff.store(100, std::memory_order_relaxed);
            fx_.shutdown = true;
            fx_.shutdownNode = node;
            fx_.shutdownCode = code;
        }
        d_.lastRecordedWarningCode.store(code, std::memory_order_relaxed);
        d_.lastRecordedWarningNode.store(node, std::memory_order_relaxed);
    }

    void decodeMoistureIn(const Unit& u)
    {
        if (!frameDiffers(u.offset, u.width))
            return;
        const uint32_t countdown = d_.autoStartMoistureCountdown.load(std::memory_order_relaxed);
        if ((st(off::autoStartBits) & 0x01) && countdown != 0) {
            if ((st(off::dryerStatus172) & 0x01) || (st(off::dryerStatus171) & 0x40))
                d_.autoStartMoistureCountdown.store(countdown - 1, std::memory_order_relaxed);
            // During an auto-start the incoming moisture is the operator's assumed
            // value (stored low byte first; moistureIn is high byte first).
            setSt(off::moistureIn, st(off::autoStartMoistureIn + 1));
            setSt(off::moistureIn + 1, st(off::autoStartMoistureIn));
        } else {
            copy(u.offset, u.width);
        }
        refreshListed(u);
    }

    const uint8_t* frame_;
    DryerState& s_;
    DecoderState& d_;
    DecodeEffects fx_;
};

} // namespace

DecodeEffects decodeStatusFrame(const uint8_t* frame, DryerState& state, DecoderState& decoder)
{
    return Decoding(frame, state, decoder).run();
}

DecodeEffects decodeStatusFrame(const uint8_t* frame)
{
    return decodeStatusFrame(frame, dryerState(), decoderState());
}

void shutdownRecordHoldoffSecond(DecoderState& decoder)
{
    // The decoder may set it to 100 meanwhile; never decrement below 0 or over its store.
    uint32_t v = decoder.shutdownRecordHoldoff.load(std::memory_order_relaxed);
    while (v > 0 && !decoder.shutdownRecordHoldoff.compare_exchange_weak(v, v - 1, std::memory_order_relaxed)) {
    }
}

void shutdownRecordHoldoffSecond()
{
    shutdownRecordHoldoffSecond(decoderState());
}

int decodeUnitCount()
{
    return kUnitCount;
}

DecodeUnit decodeUnit(int index)
{
    return DecodeUnit{kUnits[index].offset, kUnits[index].width};
}

} // namespace dryer
