#pragma once

// A count that moves whenever the data a road id or link id stands for may
// have changed: a data file attached, removed or reloaded, a graph file
// registered or released. What is remembered from the data by id (the road
// element of a link, say) holds for as long as the count stands still.

#include <cstdint>

namespace data {

/// The current count; it starts at 1.
std::uint64_t getDataRevision();
/// Moves the count on; the object cache and the road graph call it.
void noteDataChanged();

}  // namespace data
