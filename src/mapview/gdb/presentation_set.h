#pragma once

// The presentations of one feature code at one scale, as the graphic objects
// read them: entry i exists when the cache resolved attribute i, its priority
// names the pass level that draws it, and its GL object is the style that
// draws it. The entries are held here, so that a later request of the cache
// for the same code does not take them away.

#include "base/containers/array.h"
#include "base/containers/ref_count.h"
#include "styling/presentation.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace styling {
class CPPresentationCache;
}

namespace mapview {

class CPPresentationSet {
public:
    CPPresentationSet() = default;
    /// Attributes 0 to 11 of the code at the scale; false when attribute 0 does not exist.
    bool fetch(styling::CPPresentationCache* cache, std::uint16_t featureCode, std::uint32_t scale,
               std::uint32_t count = 10);

    bool has(std::size_t i) const;
    /// The pass level of entry i; -1 when it does not exist.
    std::int32_t priority(std::size_t i) const;
    /// The GL object of entry i; 0 when it does not exist.
    std::int32_t glId(std::size_t i) const;
    /// Entry i exists and is drawn at this level.
    bool inPass(std::size_t i, std::int32_t level) const { return has(i) && priority(i) == level; }
    /// Appends the priority of entry i, when it exists, at `count`.
    void appendPriority(std::size_t i, base::CPArray<std::int32_t>* out, std::int32_t* count) const;

private:
    std::vector<base::CPSmartPtr<styling::CPPresentation>> m_entries;
};

/// Whether a presentation that the cache gave stops short of the scale: a threshold T leaves out the scales above
/// T, and the cache tests it only for scale-dependent presentations, so the map tests it for the others.
bool isBeyondThreshold(styling::CPPresentation* presentation, std::uint32_t scale);

/// Appends, at `count`, the priorities of the entries `which` of the code at the scale that exist; nothing when
/// attribute 0 does not exist.
void appendPriorities(styling::CPPresentationCache* cache, std::uint16_t featureCode, std::uint32_t scale,
                      std::initializer_list<std::size_t> which, base::CPArray<std::int32_t>* out, std::int32_t* count);

/// Whether attribute 0 of the code exists at the scale and so does one of the entries `which`.
bool hasAnyPresentation(styling::CPPresentationCache* cache, std::uint16_t featureCode, std::uint32_t scale,
                        std::initializer_list<std::size_t> which);

/// Whether attribute 0 of the code exists at the scale (the single look-up).
bool hasPresentation(styling::CPPresentationCache* cache, std::uint16_t featureCode, std::uint32_t scale);

}  // namespace mapview
