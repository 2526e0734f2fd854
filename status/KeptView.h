#pragma once
// A view of the main screen kept with what it was built from: the status image, the
// units, the texts of the language and a window's own extras. The windows ask for
// their drawing several times a second and the values change with a frame; a view
// built from equal inputs is the same view, so it is built again only on a change.
#include "screen/Draw.h"
#include "link/DryerState.h"

#include <array>
#include <cstdint>
#include <utility>

namespace status {

struct ViewInputs {
    std::array<uint8_t, dryer::kImageSize> status{};
    bool si = false;
    uint64_t texts = 0;
    bool operator==(const ViewInputs&) const = default;
};

// The inputs as they are now (status image of the dryer, units of the decoder).
ViewInputs currentViewInputs();

// `Extra` holds what else the view shows (a blink phase, an average); it compares with ==.
template <typename Extra>
class KeptView {
public:
    // The view for the inputs of now and `extra`: `build` runs when they differ from
    // the last build's. A byte that changes while it runs shows as a change next time.
    template <typename Build>
    const screen::DrawList& get(const Extra& extra, Build&& build)
    {
        const ViewInputs now = currentViewInputs();
        if (!valid_ || !(now == inputs_) || !(extra == extra_)) {
            list_ = std::forward<Build>(build)();
            inputs_ = now;
            extra_ = extra;
            valid_ = true;
        }
        return list_;
    }

private:
    ViewInputs inputs_;
    Extra extra_{};
    screen::DrawList list_;
    bool valid_ = false;
};

} // namespace status
