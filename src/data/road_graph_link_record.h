#pragma once

// What the graph's three files read of a link's stored record: its road, its
// far end and its closure bits. Bytes 0 to 2 hold the road's reference, 3 to 5
// the start node and 6 to 8 the end node (24 bits each, numbers within the
// link's volume); byte 10 holds the closure bits and, in bits 5 to 7, the level.

#include "base/codec/byte_view.h"
#include "data/file_graph.h"
#include "data/road_graph.h"

#include <cstdint>

namespace data::link_record {

inline constexpr std::uint8_t kClosedForward = 0x08;   // start node to end node
inline constexpr std::uint8_t kClosedBackward = 0x10;  // end node to start node

/// The end of a link's record that is not `node`; kNullNode when neither end is.
inline IDNodeGlobal_t otherEnd(base::ByteView record, int volume, IDNodeGlobal_t node) {
    const auto start = graph_bytes::read24(record, 3);
    const auto end = graph_bytes::read24(record, 6);
    if (!start || !end) return kNullNode;
    if (node == makeGraphId(volume, *end)) return makeGraphId(volume, *start);
    if (node == makeGraphId(volume, *start)) return makeGraphId(volume, *end);
    return kNullNode;
}

/// The road of a link's record, kNullObjectId when it names none.
inline IDObject_t roadOf(base::ByteView record, int volume) {
    const auto reference = graph_bytes::read24(record, 0);
    if (!reference || *reference == 0) return kNullObjectId;
    return (*reference << 8) | static_cast<std::uint32_t>(volume);
}

}  // namespace data::link_record
