#pragma once
// The batch drying view (BATCH_DRYING_WINDOW) of the main screen's right-hand panel:
// the stage timers, their setpoints and the stage buttons.
#include "screen/Draw.h"
#include "screen/DrawnWindow.h"
#include "link/DryerState.h"

#include <QPointer>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>

class QPushButton;

namespace screens {

enum class BatchButton : uint8_t { hiHeat, loHeat, dry, cool, unload };
constexpr int kBatchButtonIds[5] = {0x905F, 0x9060, 0x905E, 0x9061, 0x9062};

struct BatchButtonVisibility {
    bool hiHeat, loHeat, dry, cool, unload;
    bool operator==(const BatchButtonVisibility&) const = default;
};
BatchButtonVisibility batchButtonVisibility(uint8_t dryingMode, uint8_t modeBits257);

// True when timer 1 shows the averaging text instead of its remaining time.
bool batchAveraging(const dryer::DryerState& s);
// Everything the batch view draws in its client area (400 x 185), texts resolved.
screen::DrawList batchViewDrawing(const dryer::DryerState& s);

// One batch timer: the button(s) that edit it, its bytes and the editor's limits.
struct BatchTimer {
    int remaining; // offset of the running value (minutes, seconds)
    int setpoint;  // offset of the setpoint
    dryer::Item setpointItem;
    dryer::Item remainingItem;
    uint8_t maxMinutes, defaultMinutes;
};
// Timers 1, 4, 2 and 3 in the order of the stage buttons (dry/high heat, low heat,
// cool, unload).
extern const std::array<BatchTimer, 4> kBatchTimers;

// The stage-hold rule of the 1 s tick: one counter per stage button, starting at 1.
// A button held through two consecutive ticks asks once, and again every second tick
// while it stays held.
struct StageHoldCounters {
    std::array<int, 4> counter{1, 1, 1, 1};
    // One tick for stage button `row` (0 dry/high heat, 1 low heat, 2 cool, 3 unload):
    // returns true when its question is due now.
    bool step(size_t row, bool held);
};

class BatchWindow : public screen::DrawnWindow {
    Q_OBJECT
public:
    explicit BatchWindow(QWidget* parent = nullptr);
    ~BatchWindow() override;

    // Repaints what differs from the last paint (a timer that counts down).
    Q_INVOKABLE void refreshChanged();

    // The stage-button update: shows and hides the five buttons by the drying mode.
    // Called by the right-panel refresh and when the decoder sees the mode change.
    void updateStageButtons();
    // The batch stage prompts (runStagePrompts below) with this window's own counters.
    void runStagePrompts();
    // The timer button command: opens the timer editor for the button's timer (through
    // the editor installed with setBatchTimerEditor).
    void editTimer(BatchButton button);

    QPushButton* button(BatchButton b) const { return buttons_[static_cast<int>(b)]; }
    const StageHoldCounters& holdCounters() const { return hold_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QPushButton*, 5> buttons_{};
    QPointer<QObject> watchedWindow_;
    StageHoldCounters hold_;
};

// The timer editor lives with the setpoint screens, above this folder; they install
// it here: called with the batch window as parent and the timer to edit.
using BatchTimerEditor = std::function<void(QWidget* parent, const BatchTimer& timer)>;
void setBatchTimerEditor(BatchTimerEditor editor);

// The window created by the main window, or null.
BatchWindow* batchWindow();
// The decoder's and the right-panel refresh's entry: updates the stage buttons of the
// batch window if it exists.
void updateBatchStageButtons();
// The batch stage prompts of the 1 s tick, over the window that holds the stage
// buttons (found by their ids) and with the tick's hold counters: asks to restart a
// stage whose button is held and queues the restart on Yes. Nothing while the window
// is hidden or while one of these questions is open.
void runStagePrompts(QWidget* batchWindow, StageHoldCounters& counters);
// The same over the batch window, with its own counters.
void runBatchStagePrompts();

// The main window's factory: created hidden, with its class name as object name and
// its rectangle on the panel.
BatchWindow* createBatchWindow(QWidget* mainWindow);

} // namespace screens
