// Any state the dryer can report must draw: random DryerStates through every
// "what to show" function and, now and then, through the paints.
#include "status/DryerPicWindow.h"
#include "pictures/Pictures.h"
#include "status/RightStatusBar.h"
#include "tests/status/StateFixture.h"
#include "status/WarningWindow.h"

#include <random>

using namespace status;
using namespace screen;
namespace off = dryer::off;

namespace {

// The fixed seed makes a failing round repeat on the next run with the same standard library.
// Googletest builds a new fixture for each test, so each one starts again at the head of the same
// sequence.
class AnyState : public StateTest {
protected:
    std::mt19937 rng{20240611};
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // Fills the whole image with random bytes first and narrows the selectors afterwards, as the
    // other order would overwrite them. Odd rounds keep the raw bytes, which brings in values that
    // no branch expects.
    void randomState(int round)
    {
        for (size_t i = 0; i < dryer::kImageSize; ++i)
            set(static_cast<int>(i), static_cast<uint8_t>(pick(0, 255)));
        // Every other round keep the selector bytes in their meaningful range, so that
        // every branch is reached and not only the fall-throughs.
        if (round % 2 == 0) {
            set(off::setupByte4, pick(0, 3));
            set(off::fanHeaterCount, pick(0, 5));
            set(off::grainTempSelect, pick(0, 3));
            set(off::dryingMode, pick(0, 4));
            set(off::moistureControlMode, static_cast<uint8_t>(pick(0, 7) | (pick(0, 3) << 6)));
            set(off::warningNode, pick(0, 16));
            set(off::warningCode, pick(0, 6));
            // Going by the table in StatusBarTest, the two bytes are minutes and seconds, so the
            // setpoint runs from 0:00 to 2:02 here. A zero setpoint would hardly ever come up from
            // random bytes.
            for (int o : {off::outOfGrainSetpoint, off::outOfGrainSetpoint + 1})
                set(o, pick(0, 2)); // setpoints of zero and near it
        }
    }
};

bool validFrame(int f) { return f >= 0 && f <= 2; }

TEST_F(AnyState, WhatToShowNeverFails)
{
    // Both live across all rounds, so frames, divider and sample count build up over 4000 steps
    // instead of starting fresh each time.
    PictureAnimation animation;
    MoistureAverage average;
    for (int round = 0; round < 4000; ++round) {
        randomState(round);
        const bool si = round % 3 == 0;
        const PictureVariant chosen = choosePictureVariant(s());
        // Each state goes through all four variants, not only the chosen one; the choice above is
        // called just to see that it copes with the state.
        for (auto v : {PictureVariant::oneModule, PictureVariant::twoModule, PictureVariant::threeModule, PictureVariant::roundBin}) {
            for (const BitmapItem& b : pictureBackground(v, s(), animation).bitmaps) {
                // An empty size means the id has no usable picture. The round in the message, with
                // the fixed seed, is enough to find the state again.
                ASSERT_FALSE(pictures::bitmapSize(b.id).isEmpty()) << "id " << b.id << " round " << round;
                ASSERT_GE(b.pos.x(), 0);
                ASSERT_GE(b.pos.y(), 0);
            }
            const DrawList o = pictureOverlay(v, s(), si, average);
            for (const TextItem& t : o.texts)
                ASSERT_FALSE(t.rect.isEmpty());
        }
        (void)chosen;
        for (bool blink : {false, true}) {
            const StatusBarView bar = statusBarView(s(), si, blink);
            ASSERT_GE(bar.row, 1);
            ASSERT_LE(bar.row, 14);
            for (bool lost : {false, true}) {
                // The counter runs from -3 to 20 to go past both ends of the cable.
                const WarningView w = warningView(s(), lost, blink, pick(-3, 20));
                ASSERT_EQ(w.lostConnection, lost);
                // back() needs at least one line, and the check relies on the dash being the last
                // line drawn when the connection is lost.
                if (lost) {
                    // The dash stays on the cable whatever the counter holds.
                    ASSERT_GE(w.drawing.lines.back().from.x(), 105);
                    ASSERT_LE(w.drawing.lines.back().to.x(), 250);
                }
            }
        }
        // Stepping comes after drawing, so round 0 draws the initial frames and each later round
        // draws what the previous state left behind.
        stepAnimation(animation, s());
        ASSERT_TRUE(validFrame(animation.topWheelFrame) && validFrame(animation.bottomWheelFrame) &&
                    validFrame(animation.hopperFrame) && validFrame(animation.meterRollFrameLeft) &&
                    validFrame(animation.meterRollFrameRight));
        // Fan frames are indexed by fan/heater number, 1 to 6; entry 0 is left out.
        for (int n = 1; n <= 6; ++n)
            ASSERT_TRUE(validFrame(animation.fanFrame[n]));
        ASSERT_GE(animation.hopperDivider, 0);
        ASSERT_LE(animation.hopperDivider, 4);
        addMoistureSample(average, s());
        // 65535 is the largest unsigned 16-bit value, so an average above it would mean that sum
        // and count no longer match.
        ASSERT_GE(average.moistureAverage, 0.0);
        ASSERT_LE(average.moistureAverage, 65535.0);
        ASSERT_LE(average.sampleCount, kAverageSamples);
    }
}

// Here the frames are wrong from the start. stepAnimation is not called, as it could bring them
// back into range before the pictures are chosen.
TEST_F(AnyState, CountersOutOfRangeStillDrawKnownPictures)
{
    PictureAnimation wild;
    wild.topWheelFrame = -7;
    wild.bottomWheelFrame = 99;
    wild.hopperFrame = 3;
    wild.meterRollFrameLeft = -1;
    wild.meterRollFrameRight = 1000;
    // Gives -50, -13, 24, 61, 98, 135 and 172, so values on both sides of the valid 0 to 2.
    for (int n = 0; n < 7; ++n)
        wild.fanFrame[n] = n * 37 - 50;
    for (int round = 0; round < 200; ++round) {
        randomState(round);
        for (auto v : {PictureVariant::oneModule, PictureVariant::twoModule, PictureVariant::threeModule, PictureVariant::roundBin})
            for (const BitmapItem& b : pictureBackground(v, s(), wild).bitmaps)
                ASSERT_FALSE(pictures::bitmapSize(b.id).isEmpty()) << b.id;
    }
    MoistureAverage broken;
    broken.sampleIndex = 5000;
    broken.sampleCount = kAverageSamples;
    addMoistureSample(broken, s());
    // An index of 1 is what a restart leaves: the sample goes into slot 0 and the index moves on
    // by one.
    EXPECT_EQ(broken.sampleIndex, 1);
}

TEST_F(AnyState, PaintsDrawAnyState)
{
    DryerPicWindow pic;
    RightStatusBar bar;
    WarningWindow warning;
    for (int round = 0; round < 150; ++round) {
        randomState(round);
        // The periods 2, 5 and 3 of units, link and blink share no factor, so every mix of the
        // three comes up within 30 rounds. A link counter of 0 counts as a lost connection.
        dryer::decoderState().siUnits = round % 2;
        dryer::linkState().linkAliveCounter = round % 5 == 0 ? 0 : 10;
        setBlinkPhase(round % 3 != 0);
        // The notice box is only wanted on a real screen.
        set(off::dryerStatus179, s().u8(off::dryerStatus179) & ~0x02);
        // Only the sizes are compared; the point is that each paint gets through the state at all.
        ASSERT_EQ(pic.render().size(), QSize(240, 420));
        ASSERT_EQ(bar.render().size(), QSize(400, 40));
        ASSERT_EQ(warning.render().size(), QSize(600, 325));
        stepPictureAnimation();
        updateWarningWindow();
    }
}

} // namespace
