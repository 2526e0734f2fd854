#pragma once
// The three timers of the main window: 175 ms (paces the link, blinks), 100 ms
// (warning window, animation, auto-repeat of held buttons) and 1 s (clock, watchdog,
// logs, batch stage prompts). Each step runs in its order; steps of other screens
// are reached through the hooks.
#include "status/BatchWindow.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>

class QWidget;

namespace shell {

class EffectsMailbox;
class MainWindow;

namespace timerId {
constexpr int link = 0x9001;
constexpr int second = 0x9002;
constexpr int fast = 0x901E;
} // namespace timerId

// Raised by the hardware setup when it changed something; the 175 ms tick redraws
// the plenum view about 4.4 s later.
std::atomic<uint8_t>& hardwareSetupChanged();

// Set each second while the dryer runs.
bool loggingActive();

// The held-button auto-repeat groups, each watched while its dialog is open.
enum RepeatGroup { moistureCalibrationGroup, burnerDifferentialGroup, setpointStepGroup, kRepeatGroupCount };
// A dialog registers itself for its group when it opens (and the group forgets it
// when the dialog is destroyed).
void setRepeatDialog(RepeatGroup group, QWidget* dialog);

struct TickState {
    uint8_t lastAutoStartBits = 0;
    bool autoStartBitsSeen = false;
    uint32_t blinkCounter = 0;
    uint32_t plenumRepaintCountdown = 25;
    uint32_t repeatDelay[kRepeatGroupCount] = {};
    screens::StageHoldCounters stageHoldCounter;
    int storageRetryCounter = 0;
};

class Ticks : public QObject {
    Q_OBJECT
public:
    explicit Ticks(MainWindow* window);

    // Starts the three timers, precise and in the same instant: the 175 ms one paces
    // the link, and the three share a wake-up wherever their periods meet (every
    // 700 ms for the 100 and 175 ms ticks, every second for the 100 ms and 1 s ones).
    void start();

    // The link's effects are collected at the start of every 100 and 175 ms tick, so
    // that they need no wake-up of their own (within 150 ms of the frame).
    void collectEffectsFrom(EffectsMailbox* mailbox);

    // One run of each tick, as its timer calls it.
    void tick175();
    void tick100();
    void tick1s();

    TickState& state() { return state_; }
    QTimer& timer(int id);

Q_SIGNALS:
    // The watchdog ran down (no good status frame for 10 s), and the first good frame
    // after it; seen by the 100 ms tick.
    void connectionLost();
    void connectionRestored();

private:
    void autoRepeat();
    void setupButtonVisibility();
    void batchStagePrompts();
    void storageTroubleSecond();
    QWidget* window(const char* className) const;

    void collectEffects();

    MainWindow* window_;
    QPointer<EffectsMailbox> mailbox_;
    TickState state_;
    QTimer timer175_, timer100_, timer1s_;
    // A message box opened by a tick runs a nested loop in which the timers keep
    // firing; a tick never runs again inside its own box.
    bool in175_ = false, in100_ = false, in1s_ = false;
    bool lost_ = false;
};

} // namespace shell
