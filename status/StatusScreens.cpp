/*
 * Holds the state that the status screens share for the program's life and runs the steps that the
 * ticks drive. The blink word, the picture state and the warning state are function-local statics
 * behind accessors, so each is built on first use. updateWarningWindow joins them: it shows or
 * hides the warning window from the dryer and link state, and raises a flag that the window's
 * paint consumes.
 */
#include "status/StatusScreens.h"

#include "platform/WindowMetrics.h"
#include "status/WarningHelpDialog.h"
#include "status/WarningView.h"
#include "status/WarningWindow.h"

#include <QWidget>

namespace status {

uint32_t& blinkWord()
{
    static uint32_t word = 0;
    return word;
}

bool blinkPhase() { return (blinkWord() & kBlinkPhaseBit) != 0; }

void setBlinkPhase(bool on)
{
    if (on)
        blinkWord() |= kBlinkPhaseBit;
    else
        blinkWord() &= ~kBlinkPhaseBit;
}

PictureState& pictureState()
{
    static PictureState state;
    return state;
}

WarningState& warningState()
{
    static WarningState state;
    return state;
}

void stepPictureAnimation() { stepAnimation(pictureState().animation, dryer::dryerState()); }

void sampleDischargeMoisture() { addMoistureSample(pictureState().average, dryer::dryerState()); }

void updateWarningWindow()
{
    const dryer::DryerState& s = dryer::dryerState();
    WarningState& w = warningState();
    WarningWindow* window = WarningWindow::instance();
    WarningHelpDialog* help = WarningHelpDialog::current();
    const bool lost = linkLost(dryer::linkState());
    if (!warningWindowVisible(s, lost)) {
        if (help && !w.helpFromHistory)
            help->closeCommand();
        if (window)
            window->hide();
    } else {
        // Raised just on the change from hidden to visible, so that later ticks do not lift it
        // over a dialog opened above it.
        if (window && !window->isVisible()) {
            window->show();
            window->raise();
        }
        if (s.u8(dryer::off::warningNode) == 14 && s.u8(dryer::off::warningCode) == 5) {
            if (help)
                help->update(kRearDischargeRect.translated(0, platform::kCaptionBarHeight));
            // Frames run 0 to 6, then wrap. The update above merely queues a repaint, so the
            // dialog paints the advanced frame.
            w.rearDischargeFrame = w.rearDischargeFrame >= 6 ? 0 : w.rearDischargeFrame + 1;
        }
    }
    // The flag is a bit, not a count: steps that no paint has taken yet do not add up.
    if (++w.updateCalls % 3 == 0) {
        blinkWord() |= kCableStepBit;
        if (window)
            window->update(kCableRect.translated(0, platform::kCaptionBarHeight));
    }
}

void openWarningHelp(QWidget* owner, int node, int warningId, bool fromHistory)
{
    WarningState& w = warningState();
    // Set before the dialog exists, because its paint reads the pair from here.
    w.helpNode = node;
    w.helpWarning = warningId;
    w.helpFromHistory = fromHistory;
    {
        WarningHelpDialog dialog(owner);
        dialog.exec();
    }
    w.helpFromHistory = false;
}

void refreshScreen(QWidget* root, const QString& objectName, const QRect* area)
{
    if (!root)
        return;
    // findChild does not look at the root itself, hence the name test first.
    QWidget* target = root->objectName() == objectName ? root : root->findChild<QWidget*>(objectName);
    if (!target)
        return;
    if (area)
        target->update(*area);
    else
        target->update();
}

} // namespace status
