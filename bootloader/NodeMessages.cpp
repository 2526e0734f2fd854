#include "bootloader/NodeMessages.h"

#include <array>

namespace boot {

namespace {

struct Node {
    std::string_view name;
    // The name as the open-accepted message puts it ("Fan/Heater #1 Interface").
    std::string_view openName;
};

// Indexed directly by node number, so the blank entry 0 has to stay and the order must not change.
// The two names differ only for 8 to 13, where the number moves ahead of "Interface".
constexpr std::array<Node, 16> kNodes = {{
    {"", ""},
    {"Display I/O", "Display I/O"},
    {"Fan/Heater #1", "Fan/Heater #1"},
    {"Fan/Heater #2", "Fan/Heater #2"},
    {"Fan/Heater #3", "Fan/Heater #3"},
    {"Fan/Heater #4", "Fan/Heater #4"},
    {"Fan/Heater #5", "Fan/Heater #5"},
    {"Fan/Heater #6", "Fan/Heater #6"},
    {"Fan/Heater Interface #1", "Fan/Heater #1 Interface"},
    {"Fan/Heater Interface #2", "Fan/Heater #2 Interface"},
    {"Fan/Heater Interface #3", "Fan/Heater #3 Interface"},
    {"Fan/Heater Interface #4", "Fan/Heater #4 Interface"},
    {"Fan/Heater Interface #5", "Fan/Heater #5 Interface"},
    {"Fan/Heater Interface #6", "Fan/Heater #6 Interface"},
    {"Main I/O", "Main I/O"},
    {"Moisture Control", "Moisture Control"},
}};

// A message is before + name + after, or invalid alone when the number has no node. EraseSent for
// node 3 gives " << Attempting to Erase Fan/Heater #2 Flash Memory...".
struct Template {
    NodeMessage which;
    std::string_view before;
    std::string_view after;
    std::string_view invalid;
};

// Rows are found by their first field, not by position; a NodeMessage value without a row would
// yield an empty string.
constexpr Template kTemplates[] = {
    {NodeMessage::Begin, "Beginning Upload to ", " Node...", " Invalid Node"},
    {NodeMessage::OpenSent, " << Attempting to Open Link to ", "...", " Invalid Node"},
    {NodeMessage::OpenAccepted, " >> Link with ", " Open.", " Invalid Node"},
    {NodeMessage::OpenRefused, " >> Link with ", " Failed.", " Invalid Node"},
    {NodeMessage::EraseSent, " << Attempting to Erase ", " Flash Memory...", " << Invalid Node"},
    {NodeMessage::EraseDone, " >> Erasing of ", " Done.", " Invalid Node"},
    {NodeMessage::EraseFailed, " >> Erasing of ", " Failed.", " Invalid Node"},
    {NodeMessage::CloseSent, " << Attempting to Close Link to ", "...", " Invalid Node"},
    {NodeMessage::CloseConfirmed, " >> Link with ", " Closed.", " Invalid Node"},
};

} // namespace

const UploadTarget kUploadOrder[9] = {
    {1, "***** UPLOADING PROGRAM TO DISPLAY I/O NODE *****", "Display IO", "programmed"},
    {2, "***** UPLOADING PROGRAM TO FAN/HEATER NODE *****", "Fan/Heater #1", "progammed"},
    {3, "***** UPLOADING PROGRAM TO FAN/HEATER NODE *****", "Fan/Heater #2", "progammed"},
    {4, "***** UPLOADING PROGRAM TO FAN/HEATER NODE *****", "Fan/Heater #3", "progammed"},
    {5, "***** UPLOADING PROGRAM TO FAN/HEATER NODE *****", "Fan/Heater #4", "progammed"},
    {6, "***** UPLOADING PROGRAM TO FAN/HEATER NODE *****", "Fan/Heater #5", "progammed"},
    {7, "***** UPLOADING PROGRAM TO FAN/HEATER NODE *****", "Fan/Heater #6", "progammed"},
    {14, "***** UPLOADING PROGRAM TO MAIN I/O NODE *****", "Main IO", "programmed"},
    {15, "***** UPLOADING PROGRAM TO MOISTURE CONTROL NODE *****", "Moisture Control", "programmed"},
};

std::string_view nodeName(int node)
{
    if (node < 1 || node > 15)
        return {};
    return kNodes[static_cast<size_t>(node)].name;
}

std::string nodeMessage(NodeMessage which, int node)
{
    for (const auto& t : kTemplates) {
        if (t.which != which)
            continue;
        // Checked before indexing: 0 would select the blank entry and 16 would read past the
        // table.
        if (node < 1 || node > 15)
            return std::string(t.invalid);
        const Node& n = kNodes[static_cast<size_t>(node)];
        const std::string_view name = which == NodeMessage::OpenAccepted ? n.openName : n.name;
        return std::string(t.before) + std::string(name) + std::string(t.after);
    }
    return {};
}

// Nodes 2 to 7 share one file. An empty result means there is no firmware to look for, as with
// nodes 8 to 13; the generation matters only for node 15.
std::string_view firmwareFileName(int node, int moistureGeneration)
{
    if (node == 1)
        return "DI.HEX";
    if (node >= 2 && node <= 7)
        return "FH.HEX";
    if (node == 14)
        return "MI.HEX";
    if (node == 15) {
        if (moistureGeneration == 1)
            return "MC.HEX";
        if (moistureGeneration == 2)
            return "MC_GEN2.HEX";
    }
    return {};
}

// Does not look at the disk; the caller has already found the file lacking. Node 15 with
// generation 3 gives "No Program File exists for Moisture Control GEN3... Moisture Control will
// not be programmed!".
std::string missingFileLine(const UploadTarget& target, int moistureGeneration)
{
    const std::string name(target.shortName);
    const std::string tail = name + " will not be " + std::string(target.programmed) + "!";
    // Only generations 1 and 2 have a firmware file: the folder is not at fault.
    if (firmwareFileName(target.node, moistureGeneration).empty())
        return "No Program File exists for " + name + " GEN" + std::to_string(moistureGeneration) + "... " + tail;
    return name + " Program File Not present... " + tail;
}

} // namespace boot
