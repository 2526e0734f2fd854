// The simulated dryer's auto-start sequence, as the terminal sees it in the frame.
#include "sim/DryerModel.h"
#include "link/DryerState.h"

#include <gtest/gtest.h>

using sim::DryerModel;
using sim::DryerVariant;
namespace off = dryer::off;

namespace {

void applyBytes(DryerModel& m, uint16_t address, std::vector<uint8_t> bytes)
{
    m.applyItem(address, bytes.data(), bytes.size());
}

bool burnerShown(const DryerModel& m, int k) { return m.byte(off::fanHeaterEntry(off::fanHeaterInfo131, k, 1)) & 0x02; }
bool fanShown(const DryerModel& m, int k) { return m.byte(off::fanHeaterEntry(off::fanHeaterInfo131, k, 1)) & 0x01; }

} // namespace

// Three fan/heaters: each starts 90 s after the one before, runs a 600 s stage, the
// unload follows 300 s after the last start, and the sequence ends 120 s after the last
// stage; the frame carries all of it, the remaining time counting down.
TEST(AutoStartModel, SequenceTimesStatusAndFinish)
{
    DryerModel m(DryerVariant::tower2, 3);
    m.setRunning(false);
    EXPECT_EQ(m.byte(off::autoStartStatus), 0x40) << "auto-start offered, nothing running";
    applyBytes(m, off::moistureSetpoint, {0, 150});
    applyBytes(m, off::autoStartMoistureIn, {0xDC, 0x00}); // 22.0 %, low byte first
    applyBytes(m, off::autoStartBits, {0x01});

    EXPECT_TRUE(m.running());
    EXPECT_EQ(m.byte(off::autoStartStatus), 0x42);
    EXPECT_TRUE(m.byte(off::statusBits251) & 0x10) << "the dryer asks for the status dialog";
    const int starts[3] = {0, 90, 180}, ends[3] = {600, 690, 780};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(m.le16(off::autoStartValues + 2 * (k - 1)), starts[k - 1]) << k;
        EXPECT_EQ(m.le16(off::autoStartValues + 12 + 2 * (k - 1)), ends[k - 1]) << k;
    }
    EXPECT_EQ(m.le16(off::graphValues318), 900);
    EXPECT_EQ(m.le16(off::graphValues318 + 2), 900);
    EXPECT_EQ(m.le16(off::graphValue322), 480);
    EXPECT_NEAR(m.be16(off::moistureIn) / 10.0, 22.0, 0.5) << "the incoming moisture it was told to assume";

    m.advance(100);
    EXPECT_EQ(m.le16(off::graphValues318 + 2), 800);
    EXPECT_TRUE(fanShown(m, 1));
    EXPECT_TRUE(fanShown(m, 2));
    EXPECT_FALSE(fanShown(m, 3)) << "fan/heater #3 starts at 180 s";
    EXPECT_FALSE(m.byte(off::dryerStatus172) & 0x01) << "no unload before 480 s";
    m.advance(400);
    EXPECT_TRUE(fanShown(m, 3));
    EXPECT_TRUE(m.byte(off::dryerStatus172) & 0x01);

    // A warning pauses it.
    m.setWarning(14, 5);
    m.advance(50);
    EXPECT_EQ(m.byte(off::autoStartStatus), 0x44);
    EXPECT_EQ(m.le16(off::graphValues318 + 2), 400);
    m.setWarning(0, 0);

    m.advance(400);
    EXPECT_EQ(m.byte(off::autoStartStatus), 0xC0) << "finished";
    EXPECT_EQ(m.le16(off::graphValues318 + 2), 0);
    EXPECT_FALSE(m.byte(off::statusBits251) & 0x10);
    // The terminal clears bit 0 when it sees the finish: the dryer keeps drying.
    applyBytes(m, off::autoStartBits, {0x00});
    EXPECT_TRUE(m.running());
    EXPECT_EQ(m.byte(off::autoStartStatus), 0xC0);
    (void)burnerShown;
}

TEST(AutoStartModel, CancelStopsTheDryerAndANewStartBeginsAfresh)
{
    DryerModel m(DryerVariant::tower1, 2);
    m.setRunning(false);
    applyBytes(m, off::autoStartBits, {0x01});
    m.advance(30);
    applyBytes(m, off::autoStartBits, {0x00});
    EXPECT_FALSE(m.running());
    EXPECT_EQ(m.byte(off::autoStartStatus), 0x40);
    EXPECT_FALSE(m.byte(off::statusBits251) & 0x10);

    applyBytes(m, off::autoStartBits, {0x01});
    EXPECT_EQ(m.le16(off::graphValues318), 810);
    EXPECT_EQ(m.le16(off::graphValues318 + 2), 810) << "a new sequence starts at 0:00";
}
