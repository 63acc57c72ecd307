/*
 * Packs the rings of an outline into one bit block, choosing among several layouts the one that
 * takes the fewest bits. encodePackedArea checks the rings and their box, measure collects counts
 * and step widths once, sizeOf prices each layout from them, and the winner is then written field
 * by field. The sizes in sizeOf and the writes in encodePackedArea describe the same layout and
 * must change together.
 */
#include "manager/writers/packed_area_w.h"

#include "base/codec/bit_field.h"

#include <algorithm>
#include <optional>

namespace manager {

namespace {

constexpr int kDeltaWidthBits = 4;
// The step widths are themselves written in 4 bits, so a step can take at most 15.
constexpr int kMaxDeltaWidth = (1 << kDeltaWidthBits) - 1;
// fieldN is written in 3 bits; at 7 the count fields are 2 * 7 + 2 = 16 bits wide.
constexpr int kMaxFieldN = 7;

struct SPKindTraits {
    int kind;
    bool severalRings;
    bool delta;
    bool boxWidths;
};

// Order matters on equal sizes, where the earlier entry is kept.
constexpr SPKindTraits kKinds[] = {
    {9, false, false, true},  {10, false, true, true}, {11, true, false, true}, {12, true, true, true},
    {6, false, false, false}, {7, false, true, false}, {4, true, false, false}, {5, true, true, false},
};

// Subtracts modulo 2^32, so distant coordinates do not overflow. A backward step becomes a two's
// complement pattern: -3 is 0xFFFFFFFD, whose low 3 bits are 101.
std::uint32_t offsetFrom(std::int32_t v, std::int32_t base) {
    return static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(base);
}

/// Bits of a two's complement field that holds v.
int signedBits(std::int64_t v) {
    // Widens until v fits: -3 needs 3 bits (-4 to 3), while 4 needs 4 (-8 to 7).
    int bits = 1;
    while (v < -(std::int64_t{1} << (bits - 1)) || v > (std::int64_t{1} << (bits - 1)) - 1) ++bits;
    return bits;
}

/// The shape's measures that every kind's size follows from.
struct SPMeasures {
    std::uint32_t total = 0;  // closing points counted
    std::uint32_t largestCount = 0;
    std::uint32_t storedPoints = 0;
    std::uint32_t firstPoints = 0;
    int deltaX = 0, deltaY = 0;  // step widths; above kMaxDeltaWidth when steps do not fit
    int fieldN = 0;
};

SPMeasures measure(const SPRings& rings) {
    SPMeasures m;
    for (const auto& ring : rings) {
        const auto count = static_cast<std::uint32_t>(ring.size() + 1);
        m.total += count;
        m.largestCount = std::max(m.largestCount, count);
        m.storedPoints += static_cast<std::uint32_t>(ring.size());
        ++m.firstPoints;
        // The step back to the first point is not measured because it is never written. An axis
        // that does not move keeps width 0.
        for (std::size_t i = 1; i < ring.size(); ++i) {
            const std::int64_t dx = std::int64_t{ring[i].x} - ring[i - 1].x;
            const std::int64_t dy = std::int64_t{ring[i].y} - ring[i - 1].y;
            if (dx != 0) m.deltaX = std::max(m.deltaX, signedBits(dx));
            if (dy != 0) m.deltaY = std::max(m.deltaY, signedBits(dy));
        }
    }
    const int needed = base::bitsNeeded(std::max(m.total, m.largestCount));
    // Picks the smallest n whose width 2n + 2 holds the total: 3 needed bits give n = 1 and width
    // 4, 7 give n = 3 and width 8.
    m.fieldN = std::max(0, (needed - 1) / 2);
    return m;
}

/// The block's length in bits for a kind, none when the kind cannot hold the shape.
std::optional<std::uint64_t> sizeOf(const SPKindTraits& k, const SPRings& rings, const SPMeasures& m, int absX,
                                    int absY) {
    if (!k.severalRings && rings.size() != 1) return std::nullopt;
    if (k.delta && (m.deltaX > kMaxDeltaWidth || m.deltaY > kMaxDeltaWidth)) return std::nullopt;
    const std::uint64_t width = 2 * static_cast<std::uint64_t>(m.fieldN) + 2;
    // The fixed part is kind and fieldN (8 bits), plus 8 for the ring count when there may be
    // several. One ring of 4 points with count width 4, coordinates of 7 and 6 bits and steps of 5
    // and 5 takes 12 + 4 * 13 = 64 bits in full, but 12 + 8 + 13 + 3 * 10 = 63 with steps.
    std::uint64_t bits = k.severalRings ? 16 + width * (1 + rings.size()) : 8 + width;
    if (k.delta) {
        bits += 2 * kDeltaWidthBits;
        bits += std::uint64_t{m.firstPoints} * static_cast<std::uint64_t>(absX + absY);
        bits += std::uint64_t{m.storedPoints - m.firstPoints} * static_cast<std::uint64_t>(m.deltaX + m.deltaY);
    } else {
        bits += std::uint64_t{m.storedPoints} * static_cast<std::uint64_t>(absX + absY);
    }
    return bits;
}

}  // namespace

// Each ring counts one more point than it holds, for its closing point, and an empty ring is
// refused.
bool fitsPackedArea(const SPRings& rings) {
    if (rings.empty() || rings.size() > kMaxPackedRings) return false;
    std::size_t total = 0;
    for (const auto& ring : rings) {
        if (ring.empty()) return false;
        total += ring.size() + 1;
    }
    return total <= kMaxPackedPoints;
}

bool encodePackedArea(const SPRings& rings, std::int32_t minX, std::int32_t minY, std::int32_t maxX, std::int32_t maxY,
                      int tableWidthX, int tableWidthY, SPBitString& out) {
    // Cleared before the checks, so a failure leaves no bits behind.
    out = SPBitString();
    if (!fitsPackedArea(rings) || minX > maxX || minY > maxY) return false;
    const int boxX = base::bitsNeeded(offsetFrom(maxX, minX));
    const int boxY = base::bitsNeeded(offsetFrom(maxY, minY));
    // A point outside the box would wrap to a huge offset and lose its high bits in the field.
    for (const auto& ring : rings)
        for (const base::SPIntPoint& p : ring)
            if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) return false;
    const SPMeasures m = measure(rings);
    if (m.fieldN > kMaxFieldN) return false;

    const SPKindTraits* best = nullptr;
    std::uint64_t bestBits = 0;
    for (const SPKindTraits& k : kKinds) {
        const int absX = k.boxWidths ? boxX : tableWidthX;
        const int absY = k.boxWidths ? boxY : tableWidthY;
        // The region's widths hold every box of the region, but a caller's may not.
        if (absX < boxX || absY < boxY || absX > 32 || absY > 32) continue;
        const auto bits = sizeOf(k, rings, m, absX, absY);
        if (bits && (!best || *bits < bestBits)) {
            best = &k;
            bestBits = *bits;
        }
    }
    if (!best) return false;

    const int absX = best->boxWidths ? boxX : tableWidthX;
    const int absY = best->boxWidths ? boxY : tableWidthY;
    const int width = 2 * m.fieldN + 2;
    // The cap keeps the size within the signed 32-bit argument.
    base::CPBitWriter writer(static_cast<std::int32_t>(std::min<std::uint64_t>(bestBits, 1u << 30)));
    writer.write(5, static_cast<std::uint32_t>(best->kind));
    writer.write(3, static_cast<std::uint32_t>(m.fieldN));
    if (best->severalRings) {
        writer.write(8, static_cast<std::uint32_t>(rings.size()));
        writer.write(width, m.total);
        for (const auto& ring : rings) writer.write(width, static_cast<std::uint32_t>(ring.size() + 1));
    } else {
        writer.write(width, m.total);
    }
    if (best->delta) {
        writer.write(kDeltaWidthBits, static_cast<std::uint32_t>(m.deltaX));
        writer.write(kDeltaWidthBits, static_cast<std::uint32_t>(m.deltaY));
    }
    for (const auto& ring : rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // Each ring starts with an absolute point, so steps never run across rings. The
            // closing point is included in the counts but not written.
            if (i == 0 || !best->delta) {
                writer.write(absX, offsetFrom(ring[i].x, minX));
                writer.write(absY, offsetFrom(ring[i].y, minY));
            } else {
                writer.write(m.deltaX, offsetFrom(ring[i].x, ring[i - 1].x));
                writer.write(m.deltaY, offsetFrom(ring[i].y, ring[i - 1].y));
            }
        }
    }
    out.bitCount = static_cast<std::uint32_t>(writer.getBitCount());
    out.bytes.assign(writer.getBuffer(), writer.getBuffer() + (out.bitCount + 7) / 8);
    return true;
}

}  // namespace manager
