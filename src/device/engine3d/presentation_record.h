#pragma once

// The condensed presentation of one feature code at the current scale: the feature's own entry (the code it was
// looked up under, the graphics-library object and the drawing pass) and up to nine entries for its attributes.
// A plain byte-packed value record; arrays of it belong to the resolver, single records come from their pool.

#include "base/memory/object_pool.h"

#include <cstdint>

namespace device {

#pragma pack(push, 1)

/// One drawn entry: an index (the presentation code for entry 0, the attribute index 1 to 9 otherwise), the
/// graphics-library object id and the priority, which is the drawing pass (1 to 49).
struct SPPresentationEntry {
    std::uint16_t index = 0;
    std::uint16_t glObjId = 0;
    std::uint8_t priority = 0;
};

struct IPPresentation : base::CPPooledObject<IPPresentation> {
    static constexpr const char* kPoolName = "IPPresentation";
    static constexpr int kMaxAttributes = 10;

    /// The entry of an attribute, or null. Attribute 0 is the feature's own entry, given only when it names a
    /// graphics-library object; attribute k > 0 is the first used entry with index k.
    const SPPresentationEntry* findEntry(int attribute) const;
    /// Every field back to zero.
    void clear() { *this = IPPresentation(); }

    std::uint16_t featureCode = 0;
    SPPresentationEntry own;
    std::uint8_t attributeCount = 0;
    SPPresentationEntry attributes[kMaxAttributes];
};

#pragma pack(pop)

static_assert(sizeof(SPPresentationEntry) == 5);
static_assert(sizeof(IPPresentation) == 58);

}  // namespace device
