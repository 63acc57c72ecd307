#pragma once
// The driver's choice of map set. A device may hold several map sets, each in
// a folder of its own under the map folder; at start the data-set manager
// hands the folders it found to this chooser, which leaves one of them
// enabled, or the sets of one map, which are attached together; a map with one
// damaged set counts as damaged whole. With one usable map nothing is asked.
// With several, the set kept from an earlier start is taken again; when none
// was kept, or the kept one is no longer usable, the driver is asked set by
// set, and the answer is kept in the user's settings for the next start.

#include <functional>
#include <string>

#include "data/object_cache.h"

namespace device {

class CPDataSetChooser : public data::IPDataSetChooser {
public:
    /// The one chooser of the program; it lives as long as the data-set manager that keeps its pointer.
    static CPDataSetChooser& instance();

    int showSlots(data::SPDataSetFolder* slots, int count) override;
    int chooseSlots(data::SPDataSetFolder* slots, int count) override;
    int finish(data::SPDataSetFolder* slots, int count) override;

    /// The folder of the kept choice ("D1", or the map folder itself for its own set); empty when none.
    static std::u16string keptChoice();

private:
    CPDataSetChooser() = default;
    /// Whether the driver takes the set of this slot, out of `offered` sets.
    bool askFor(const data::SPDataSetFolder& slot, int offered);
    static void keepChoice(const std::u16string& folder);
};

}  // namespace device
