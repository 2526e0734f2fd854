#pragma once
// The dryer's side of the setup screens: what it makes of a new hardware setup, of
// the units and metering-roll reverse options, and of the requests to save or restore
// the operator's settings. The items themselves are stored by the dryer model as they
// arrive (and so echo); this part notes what changed, carries out the save and
// restore requests, and reports the setup on the "setup" control command.
#include "sim/DryerModel.h"
#include "sim/TerminalFrame.h"

#include <array>
#include <string>
#include <vector>

namespace sim {

class SetupModel {
public:
    explicit SetupModel(DryerModel& model) : model_(model) {}

    // After a frame's items were stored: acts on the requests in them and returns
    // one note per setting that changed ("setup ...").
    std::vector<std::string> afterItems(const std::vector<CommandItem>& items, const std::array<uint8_t, 331>& before);

    // "ok modules=2 fan-heaters=4 fuel=lp load=center-fill length=8 ..."
    std::string report() const;

    bool hasSavedSettings() const { return hasSaved_; }

private:
    void save();
    bool restore();

    DryerModel& model_;
    std::array<uint8_t, DryerModel::kFrameSize> saved_{};
    bool hasSaved_ = false;
};

} // namespace sim
