/*
 * Turns the network scan's answer into the scan list's text table and the presence flags. One pass
 * over the records does both, so a record that is skipped in the table sets no flag either.
 * Problems found by the nodes come from the status byte, while two fan/heaters on one node number
 * are detected here. A separate lookup explains the network-problem words of the command line.
 */
#include "bootloader/ScanTable.h"

#include <cstdio>
#include <string_view>

namespace boot {

namespace {

struct TypeText {
    uint8_t type;
    const char* name;
    // Dots after " (GENg)" so the status column starts at one place for every type.
    const char* padding;
};

constexpr TypeText kTypeTexts[] = {
    {kTypeMoistureControl, " ....... MOISTURE CON", " ..."},
    {kTypeDisplayIo, " ....... DISPLAY IO", " ....."},
    {kTypeMainIo, " ....... MAIN IO", " ........"},
    {kTypeFanHeater, " ....... FAN/HEATER", " ....."},
    {kTypeFanHeaterInterface, " ....... F/H INT", " ........"},
};

constexpr TypeText kUnknownType = {0xFF, " ....... UNKNOWN", " ........"};

const TypeText& typeText(uint8_t type)
{
    for (const auto& t : kTypeTexts)
        if (t.type == type)
            return t;
    // A type number outside the table still gets its row, so the node does not vanish from the
    // list.
    return kUnknownType;
}

struct Problem {
    std::string_view argument;
    std::string_view text;
};

constexpr Problem kProblems[] = {
    {"DISPLAY_IO_MISSING", "Could not locate Display I/O."},
    {"MAIN_IO_MISSING", "Could not locate Main I/O."},
    {"NO_FAN_HEATER_PRESENT", "Could not locate any Fan/Heaters."},
    {"INVALID_FH_ADDRESS", "A Fan/Heater address is set incorrectly."},
    {"CONFLICTING_FH_ADDRESS", "More than one Fan/Heater has same address setting."},
    {"DIFFERING_SW_VERSIONS", "Not all the nodes (boards) have same software version."},
};

} // namespace

std::vector<std::string> scanTableLines(const uint8_t* payload, size_t length, NodePresence* presence)
{
    std::vector<std::string> lines = {
        "Scan Complete... Results Listed Below.",
        "",
        "BOOT    DRYER     SLAVE           NODE                               STATUS /",
        "VER#    VER #    ADDRESS         TYPE                              WARNINGS",
        "------------------------------------------------------------------------------",
    };
    *presence = NodePresence{};

    int seenNodes[kScanRecords];
    int seen = 0;
    for (int i = 0; i < kScanRecords; ++i) {
        const size_t at = static_cast<size_t>(i) * kScanRecordSize;
        // Only whole records are read: 12 bytes give two, since the third would end at 15. Without
        // a payload the result is the heading and cleared flags.
        if (!payload || at + kScanRecordSize > length)
            break;
        const uint8_t boot = payload[at + 0];
        const uint8_t program = payload[at + 1];
        const uint8_t address = payload[at + 2];
        const uint8_t type = payload[at + 3];
        uint8_t status = payload[at + 4];
        // A zero status marks a record without a node.
        if (status == 0)
            continue;

        // The high four bits hold the generation less one: status 0x11 is generation 2 with
        // nothing to report.
        const int generation = (status >> 4) + 1;
        // Four bits give 0 to 15, which always fits the presence array.
        const int node = address & 0x0F;
        presence->present[node] = true;
        if (node == 15)
            presence->moistureGeneration = generation;

        char head[64];
        // Versions are sent as one number, 201 reading "2.01". Fan/heaters show their address less
        // one, so node 2 appears as 01.
        if (type == kTypeFanHeater || type == kTypeFanHeaterInterface) {
            std::snprintf(head, sizeof head, "%.1d.%.2d .... %.1d.%.2d ........ %02d", boot / 100, boot % 100,
                          program / 100, program % 100, address - 1);
            // Presence goes by the node number, so the conflict must too: 0x12 and
            // 0x02 are both fan/heater #1.
            if (node >= 2 && node <= 7) {
                // Only the later record is marked, as the earlier one's line is already written.
                // The generation was taken from status above, so overwriting it here does not
                // change that.
                for (int k = 0; k < seen; ++k)
                    if (seenNodes[k] == node)
                        status = kStatusConflictingAddress;
            }
        } else {
            std::snprintf(head, sizeof head, "%.1d.%.2d .... %.1d.%.2d ........ NA", boot / 100, boot % 100,
                          program / 100, program % 100);
        }
        seenNodes[seen++] = node;

        const TypeText& t = typeText(type);
        char gen[16];
        std::snprintf(gen, sizeof gen, " (GEN%d)", generation);
        std::string line = std::string(head) + t.name + gen + t.padding;
        // One remark at most is added, the invalid address before the conflict. A status such as
        // 0x10, with none of the three bits, gets no remark.
        if (status & kStatusInvalidAddress)
            line += "..... ** INVALID ADDRESS";
        else if (status & kStatusConflictingAddress)
            line += "..... ** CONFLICTING ADDRESS";
        else if (status & kStatusNothingToReport)
            line += "..... NOTHING TO REPORT";
        lines.push_back(line);
        lines.push_back("");
    }
    return lines;
}

std::string networkProblemText(const std::string& argument)
{
    // The match is exact, including case; main() uses the empty answer to tell that a word is no
    // problem argument.
    for (const auto& p : kProblems)
        if (p.argument == argument)
            return std::string(p.text);
    return {};
}

} // namespace boot
