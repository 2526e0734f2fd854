#pragma once
// The upload's texts for each node, and the order in which nodes are programmed.
#include <string>
#include <string_view>

namespace boot {

enum class NodeMessage {
    Begin,          // start of the node
    OpenSent,       // open request sent
    OpenAccepted,
    OpenRefused,
    EraseSent,
    EraseDone,
    EraseFailed,
    CloseSent,
    CloseConfirmed,
};

// The message for a node number (1 to 15); other numbers give the invalid-node form.
std::string nodeMessage(NodeMessage which, int node);

// "Display I/O", "Fan/Heater #3", "Fan/Heater Interface #1", "Main I/O", ...; empty for
// a number without a node.
std::string_view nodeName(int node);

struct UploadTarget {
    int node;
    // The banner shown before the node: "***** UPLOADING PROGRAM TO ... NODE *****".
    std::string_view banner;
    // The node's name in the missing-file lines ("Display IO", "Fan/Heater #1").
    std::string_view shortName;
    // The missing-file line's last word; the fan/heaters' lines have always read so.
    std::string_view programmed;
};

// Display I/O, Fan/Heater #1 to #6, Main I/O, Moisture Control.
extern const UploadTarget kUploadOrder[9];

// The firmware file of a node ("DI.HEX", ...); the moisture control's depends on its
// generation (1: "MC.HEX", 2: "MC_GEN2.HEX", none for others).
std::string_view firmwareFileName(int node, int moistureGeneration);

// "Display IO Program File Not present... Display IO will not be programmed!"; for a
// moisture control of a generation without a firmware file, which generation it is.
std::string missingFileLine(const UploadTarget& target, int moistureGeneration);

} // namespace boot
