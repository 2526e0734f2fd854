// The simulator's network and fault settings, as technicians and tests write them.
#include "sim/boot/BootNetwork.h"

#include <gtest/gtest.h>

using namespace bootsim;

TEST(SimSpecs, NodesTakeTheirUsualAddressesAndSettings)
{
    std::vector<SimNode> nodes;
    std::string error;
    // Each accepted spec appends one node, so the results keep this order. The plain "fh" entries
    // get 2 and 3 in turn, and the last one gets 6 although 4 and 5 are unused. A number may stand
    // for the type, as in "9:14".
    for (const char* text : {"di", "fh", "fh", "fhi", "mi", "mc:gen=2", "fh:3:status=conflict", "fh:9:status=invalid",
                             "9:14:boot=1.07:prog=211", "fh:status=0x30"})
        ASSERT_TRUE(parseNodeSpec(text, &nodes, &error)) << text << ": " << error;
    struct Want {
        uint8_t type, address, status, boot, program;
    };
    const Want want[] = {{8, 1, 0x01, 105, 210},  {10, 2, 0x01, 105, 210}, {10, 3, 0x01, 105, 210},
                         {11, 8, 0x01, 105, 210}, {9, 14, 0x01, 105, 210}, {0, 15, 0x11, 105, 210},
                         {10, 3, 0x04, 105, 210}, {10, 9, 0x02, 105, 210}, {9, 14, 0x01, 107, 211},
                         {10, 6, 0x30, 105, 210}};
    // Stops here on a wrong count, so that the loop cannot index past the end of want.
    ASSERT_EQ(nodes.size(), std::size(want));
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i].type, want[i].type);
        EXPECT_EQ(nodes[i].address, want[i].address);
        EXPECT_EQ(nodes[i].status, want[i].status);
        EXPECT_EQ(nodes[i].bootVersion, want[i].boot);
        EXPECT_EQ(nodes[i].programVersion, want[i].program);
    }
    // Among the refused values, 300 does not fit the address byte, and boot=3.00 would be 300
    // hundredths, too large for the version byte.
    for (const char* bad : {"", "xx", "fh:300", "fh:gen=0", "di:colour=red", "mi:boot=3.00"})
        EXPECT_FALSE(parseNodeSpec(bad, &nodes, &error)) << bad;
}

TEST(SimSpecs, Faults)
{
    NetworkConfig config;
    std::string error;
    ASSERT_TRUE(parseFaultSpec("3:silent-write=4", &config, &error)) << error;
    ASSERT_TRUE(parseFaultSpec("1:refuse-open", &config, &error)) << error;
    ASSERT_TRUE(parseFaultSpec("scan:drop=2", &config, &error)) << error;
    // Three specs but two faults: the scan setting goes to scanDrops and not into the list.
    ASSERT_EQ(config.faults.size(), 2u);
    EXPECT_EQ(config.faults[0].node, 3);
    EXPECT_EQ(config.faults[0].what, Fault::SilentWrite);
    EXPECT_EQ(config.faults[0].block, 4);
    EXPECT_EQ(config.faults[1].what, Fault::RefuseOpen);
    EXPECT_EQ(config.scanDrops, 2);
    // Node numbers 0 and 16 are refused, as are a missing action, an unknown one and a block that
    // is not a number.
    for (const char* bad : {"3", "0:refuse-open", "16:refuse-open", "3:explode", "3:fail-write=x", "scan:loud"})
        EXPECT_FALSE(parseFaultSpec(bad, &config, &error)) << bad;
}
