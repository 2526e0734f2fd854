// The simulated dryer's side of the setup screens: it stores and echoes the hardware
// setup, notes every change in its log, reports the setup on "setup", and carries out
// the save and restore requests of the user settings.
#include "sim/FrameLog.h"
#include "tests/support/SimHarness.h"
#include "sim/Simulator.h"

#include "link/DryerState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace off = dryer::off;
using simtest::Bytes;

namespace {

// The fixture joins a model, a simulator and a real log file in a temporary directory, so a test
// can compare three views of one change: the status frame from send(), the "setup" report and the
// log lines from notes(). log and model are declared before simulator because its constructor
// takes both. SetUp opens the log before the first frame is sent; a failed assertion there keeps
// the test body from running.
class SetupModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = simtest::makeTempDir("setup-model");
        ASSERT_FALSE(dir.empty());
        std::string error;
        ASSERT_TRUE(log.open(dir + "/frames.log", &error)) << error;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // One command frame; returns the status frame that answers it.
    Bytes send(const std::vector<simtest::LoggedItem>& items)
    {
        // The answer is collected at the same now at which the command arrives, so a reply
        // scheduled for later would be left out of the returned bytes.
        simulator.onFrame(simtest::commandFrame(items), now);
        Bytes line;
        for (const sim::Outgoing& o : simulator.takeDue(now))
            line.insert(line.end(), o.bytes.begin(), o.bytes.end());
        now += 350;
        return line;
    }
    std::string notes()
    {
        std::ifstream in(dir + "/frames.log");
        std::string line, all;
        // Keeps only setup lines and cuts off what stands before the word, so two calls can be
        // compared without regard to the times in the log. The file is read while log still has it
        // open, so entries must reach the file as they are made.
        while (std::getline(in, line))
            if (line.find(" setup ") != std::string::npos)
                all += line.substr(line.find("setup ")) + "\n";
        return all;
    }

    std::string dir;
    sim::FrameLog log;
    sim::DryerModel model{sim::DryerVariant::tower2, 3};
    sim::Simulator simulator{model, &log};
    int64_t now = 10000;
};

TEST_F(SetupModelTest, HardwareSetupIsEchoedNotedAndReported)
{
    // Modules and fan-heaters travel as one less than their number: 2 is reported as modules=3 and
    // 3 as fan-heaters=4. The length byte 9 is reported as it is.
    const Bytes status = send({{0x004, {2}}, {0x003, {3}}, {0x005, {1}}, {0x007, {9}}});
    // 331 bytes is one whole status frame, which must hold before the offsets below are used.
    ASSERT_EQ(status.size(), 331u);
    EXPECT_EQ(status[off::setupByte4], 2);
    EXPECT_EQ(status[off::fanHeaterCount], 3);
    EXPECT_EQ(status[off::setupByte5], 1);
    EXPECT_EQ(status[off::setupByte7], 9);
    const std::string report = simulator.execute("setup", now);
    EXPECT_NE(report.find("ok modules=3 fan-heaters=4 fuel=natural-gas load=end-fill length=9"), std::string::npos)
        << report;
    EXPECT_NE(notes().find("setup hardware modules=3 fan-heaters=4"), std::string::npos) << notes();
    // The same values again change nothing and say nothing.
    const std::string before = notes();
    // Both values equal the stored ones. Comparing the whole text of the notes catches an added
    // line of any kind, not just a repeated hardware line.
    send({{0x004, {2}}, {0x003, {3}}});
    EXPECT_EQ(notes(), before);
}

TEST_F(SetupModelTest, OptionsAreNoted)
{
    send({{0x10A, {0x80}}, {0x031, {0x10}}, {0x101, {0x02}}, {0x117, {0x80}}, {0x125, {0x80}}});
    const std::string n = notes();
    // Each note is searched for on its own, so the order in which one frame's items are noted
    // doesn't matter.
    for (const char* line : {"setup units si", "setup metering-roll-reverse on", "setup dual-plenum on",
                             "setup grain-inverter on", "setup cycled-sampler on"})
        EXPECT_NE(n.find(line), std::string::npos) << line << "\n" << n;
    const std::string report = simulator.execute("setup", now);
    EXPECT_NE(report.find("units=si metering-roll-reverse=on saved-settings=no"), std::string::npos) << report;
}

TEST_F(SetupModelTest, SaveAndRestoreTheOperatorsSettings)
{
    // Nothing saved yet: a restore changes nothing.
    send({{0x045, {0xA0, 0x00}}});
    // In item 0x10A, bit 0x01 asks for a restore, bit 0x02 for a save, and bit 0x80 selects SI
    // units. The low two bits are requests, which the dryer clears in its echo once handled.
    Bytes status = send({{0x10A, {0x01}}});
    EXPECT_EQ(status[off::userOptions] & 0x03, 0) << "the request is withdrawn";
    EXPECT_NE(notes().find("setup user-settings nothing-saved"), std::string::npos);
    // Offset 69 is 0x045, low byte first: 0xA0 0x00 is 160. The value just sent must survive the
    // restore that found nothing.
    EXPECT_EQ(simtest::statusLe16(status, 69), 160);

    // 0x82 is the units bit together with the save request, so 160 is now the saved value.
    status = send({{0x10A, {0x82}}});
    EXPECT_EQ(status[off::userOptions], 0x80) << "saved, request withdrawn, units kept";
    // Both values are moved away from the saved ones, to 200 and 60; otherwise the restore could
    // do nothing and still pass.
    send({{0x045, {0xC8, 0x00}}, {0x0CE, {0, 60}}});
    EXPECT_EQ(model.le16(69), 200);
    status = send({{0x10A, {0x81}}});
    EXPECT_EQ(simtest::statusLe16(status, 69), 160);
    // The unload rate was not sent before the save, so 100 is the model's starting value. Getting
    // it back instead of 60 shows that the save covers settings the terminal never touched.
    EXPECT_EQ(simtest::statusBe16(status, off::unloadRateMax), 100);
    EXPECT_EQ(status[off::userOptions], 0x80);
    EXPECT_NE(notes().find("setup user-settings restored"), std::string::npos);
    EXPECT_NE(simulator.execute("setup", now).find("saved-settings=yes"), std::string::npos);
}

} // namespace
