#pragma once
// What the shell needs of the status screens: the steps its ticks call, the blink
// word, the state these screens keep for the program's life, and the routing of the
// decoder's window refreshes.
#include "status/PictureView.h"

#include <QRect>
#include <QString>

#include <cstdint>

class QWidget;

namespace status {

// The blink word of the 175 ms tick: bit 0 is the blink phase, bit 1 the warning
// window's cable-step flag (set by updateWarningWindow, cleared by its paint).
constexpr uint32_t kBlinkPhaseBit = 1u << 0;
constexpr uint32_t kCableStepBit = 1u << 1;
uint32_t& blinkWord();
bool blinkPhase();
void setBlinkPhase(bool on);

struct PictureState {
    PictureAnimation animation;
    MoistureAverage average;
    bool batchRunNoticeShown = false;
};
PictureState& pictureState();

struct WarningState {
    int cablePosition = 0;
    int cableDirection = 1;
    int rearDischargeFrame = 0;
    int helpNode = 0;
    int helpWarning = 0;
    bool helpFromHistory = false;
    unsigned updateCalls = 0;
};
WarningState& warningState();

// 100 ms tick, step 2: advance the picture's animation (the tick then repaints
// DRYER_PIC_WINDOW).
void stepPictureAnimation();
// 1 s tick, while bit 3 of dryerStatus171 is set: one sample of the discharge moisture.
void sampleDischargeMoisture();
// 100 ms tick, step 1: show or hide WARNING_WINDOW, close the help dialog when the
// warning has gone, animate the rear-discharge help picture and, every third call,
// step the lost-connection cable.
void updateWarningWindow();

// Opens the warning help dialog (169) modally for a node and warning id. The shutdown
// history passes fromHistory, so that the dialog stays open when the dryer's current
// warning clears. Returns when the dialog has closed.
void openWarningHelp(QWidget* owner, int node, int warningId, bool fromHistory);

// A decoder refresh: repaints the child of `root` with that object name, the whole
// window or only `area` (window coordinates). Unknown names do nothing.
void refreshScreen(QWidget* root, const QString& objectName, const QRect* area = nullptr);

} // namespace status
