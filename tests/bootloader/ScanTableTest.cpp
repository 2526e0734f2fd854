/*
 * Feeds hand-made scan answers to scanTableLines and compares the printed table line by line,
 * together with the NodePresence that the same call fills. A test lists its records as Rec values,
 * payloadOf packs them into a 160-byte answer, and the call takes that buffer with the count of
 * bytes it may read as received. The expected results show that table and presence are judged
 * separately: a node whose address is flagged in the table still counts as present. The last test
 * stands apart and checks the operator's wording for the network problem codes.
 */
#include "bootloader/ScanTable.h"

#include <gtest/gtest.h>

using namespace boot;

namespace {

struct Rec {
    uint8_t boot, program, address, type, status;
};

// Packs the records end to end, five bytes each, into 160 zero bytes, so record 2 starts at byte
// 10. There is room for 32 records and callers must keep to that. The bytes left at zero read as
// records without a node.
std::vector<uint8_t> payloadOf(const std::vector<Rec>& records)
{
    std::vector<uint8_t> p(160, 0);
    for (size_t i = 0; i < records.size(); ++i) {
        const Rec& r = records[i];
        const uint8_t b[5] = {r.boot, r.program, r.address, r.type, r.status};
        std::copy(b, b + 5, p.begin() + static_cast<long>(i * 5));
    }
    return p;
}

} // namespace

TEST(ScanTable, EveryNodeTypeWithInvalidAndConflictingAddresses)
{
    const auto payload = payloadOf({
        {105, 210, 1, 8, 0x01},   // Display I/O
        {105, 210, 14, 9, 0x01},  // Main I/O
        {0, 0, 0, 0, 0x00},       // no node in this record
        {104, 209, 2, 10, 0x01},  // Fan/Heater #1
        {105, 210, 3, 10, 0x01},  // Fan/Heater #2
        {105, 210, 3, 10, 0x01},  // a second board set to #2
        {105, 210, 9, 10, 0x02},  // a fan/heater set to an address it cannot have
        {105, 210, 8, 11, 0x01},  // Fan/Heater Interface #1
        {105, 210, 8, 11, 0x01},  // interfaces are not checked for conflicts
        {100, 7, 15, 0, 0x11},    // moisture control, generation 2
        {255, 99, 4, 10, 0x03},   // invalid wins over nothing-to-report
    });
    NodePresence presence;
    presence.present[5] = true; // cleared by the scan
    const auto lines = scanTableLines(payload.data(), payload.size(), &presence);
    // Five heading lines, then a text line and a blank one for each of the ten records that hold a
    // node: 5 + 10 x 2 = 25. Fan/heaters and interfaces print their address less one, so 3 shows
    // as 02. Versions are in hundredths, so 105 shows as 1.05.
    const std::vector<std::string> expected = {
        "Scan Complete... Results Listed Below.",
        "",
        "BOOT    DRYER     SLAVE           NODE                               STATUS /",
        "VER#    VER #    ADDRESS         TYPE                              WARNINGS",
        "------------------------------------------------------------------------------",
        "1.05 .... 2.10 ........ NA ....... DISPLAY IO (GEN1) .......... NOTHING TO REPORT",
        "",
        "1.05 .... 2.10 ........ NA ....... MAIN IO (GEN1) ............. NOTHING TO REPORT",
        "",
        "1.04 .... 2.09 ........ 01 ....... FAN/HEATER (GEN1) .......... NOTHING TO REPORT",
        "",
        "1.05 .... 2.10 ........ 02 ....... FAN/HEATER (GEN1) .......... NOTHING TO REPORT",
        "",
        "1.05 .... 2.10 ........ 02 ....... FAN/HEATER (GEN1) .......... ** CONFLICTING ADDRESS",
        "",
        "1.05 .... 2.10 ........ 08 ....... FAN/HEATER (GEN1) .......... ** INVALID ADDRESS",
        "",
        "1.05 .... 2.10 ........ 07 ....... F/H INT (GEN1) ............. NOTHING TO REPORT",
        "",
        "1.05 .... 2.10 ........ 07 ....... F/H INT (GEN1) ............. NOTHING TO REPORT",
        "",
        "1.00 .... 0.07 ........ NA ....... MOISTURE CON (GEN2) ........ NOTHING TO REPORT",
        "",
        "2.55 .... 0.99 ........ 03 ....... FAN/HEATER (GEN1) .......... ** INVALID ADDRESS",
        "",
    };
    EXPECT_EQ(lines, expected);

    // Nodes 4 and 9 count as present although the table calls their addresses invalid.
    for (int node : {1, 2, 3, 4, 8, 9, 14, 15})
        EXPECT_TRUE(presence.present[static_cast<size_t>(node)]) << node;
    // Node 0 stays false even though the empty record carries address 0.
    for (int node : {0, 5, 6, 7, 10, 11, 12, 13})
        EXPECT_FALSE(presence.present[static_cast<size_t>(node)]) << node;
    EXPECT_EQ(presence.moistureGeneration, 2);
}

TEST(ScanTable, ConflictGoesByTheNodeNumberAsPresenceDoes)
{
    // 0x02 and 0x12 both mark fan/heater #1 present: two boards on one node.
    const auto payload = payloadOf({{105, 210, 0x02, 10, 0x01}, {105, 210, 0x12, 10, 0x01}, {105, 210, 0x13, 10, 0x01}});
    NodePresence presence;
    const auto lines = scanTableLines(payload.data(), payload.size(), &presence);
    // 5 heading lines + 3 records x 2. An assertion, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[5], "1.05 .... 2.10 ........ 01 ....... FAN/HEATER (GEN1) .......... NOTHING TO REPORT");
    // The conflict is found on the node number, but the print keeps the whole address: 0x12 is 18,
    // less one is 17.
    EXPECT_EQ(lines[7], "1.05 .... 2.10 ........ 17 ....... FAN/HEATER (GEN1) .......... ** CONFLICTING ADDRESS");
    EXPECT_EQ(lines[9], "1.05 .... 2.10 ........ 18 ....... FAN/HEATER (GEN1) .......... NOTHING TO REPORT");
    EXPECT_TRUE(presence.present[2] && presence.present[3]);
}

TEST(ScanTable, RecordsPastTheAnswerCountAsAbsent)
{
    // An answer that announces only 7 bytes holds one whole record.
    const auto payload = payloadOf({{105, 210, 1, 8, 1}, {105, 210, 2, 10, 1}});
    NodePresence presence;
    // The second record is complete in the buffer; only the count of 7 keeps it out, since 7 / 5
    // leaves one whole record.
    const auto lines = scanTableLines(payload.data(), 7, &presence);
    EXPECT_EQ(lines.size(), 5u + 2u);
    EXPECT_TRUE(presence.present[1]);
    EXPECT_FALSE(presence.present[2]);
}

TEST(ScanTable, NetworkProblemTexts)
{
    EXPECT_EQ(networkProblemText("DISPLAY_IO_MISSING"), "Could not locate Display I/O.");
    EXPECT_EQ(networkProblemText("MAIN_IO_MISSING"), "Could not locate Main I/O.");
    EXPECT_EQ(networkProblemText("NO_FAN_HEATER_PRESENT"), "Could not locate any Fan/Heaters.");
    EXPECT_EQ(networkProblemText("INVALID_FH_ADDRESS"), "A Fan/Heater address is set incorrectly.");
    EXPECT_EQ(networkProblemText("CONFLICTING_FH_ADDRESS"), "More than one Fan/Heater has same address setting.");
    EXPECT_EQ(networkProblemText("DIFFERING_SW_VERSIONS"), "Not all the nodes (boards) have same software version.");
    // The codes are matched with their case, so this spelling finds no text.
    EXPECT_EQ(networkProblemText("main_io_missing"), "");
    EXPECT_EQ(networkProblemText(""), "");
}
