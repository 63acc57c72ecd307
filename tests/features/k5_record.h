/*
 * Builds the bytes of road records from plain values, so that a test knows exactly what a reader
 * should find. `encode` writes byte 0, then for each element three header bytes and the fields
 * they announce, then the bit-packed point counts and last the polyline, which packedLine can
 * supply. Field lengths are derived from the values, so a test sets values and inherit flags
 * rather than sizes. Whole-byte values go through putValue and putVarUInt, bit fields through a
 * BitWriter.
 */
#pragma once

// Routing-level road records written from their stored layout, for the
// readers' tests: the element headers with their inherited fields, parts
// and address blocks, the point-count stream and the polyline in the packed
// line coding. Nothing here calls the readers.

#include "data/kvdf_test_file.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace k5test {

using kvdftest::Bytes;

/// Bytes needed for an unsigned value (0 for 0).
inline int lengthOf(std::uint32_t v) { return v == 0 ? 0 : v < 0x100 ? 1 : v < 0x10000 ? 2 : 3; }

// Low byte first: 0x1234 with length 2 gives 34 12. Length 0 adds nothing, which is how a zero
// value is stored. lengthOf stops at 3, so values measured with it must fit 24 bits.
inline void putValue(Bytes& b, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Seven bits per byte, lowest group first, the top bit set while more follow: 300 becomes AC 02.
// Zero still takes one byte, because the last push is outside the loop.
inline void putVarUInt(Bytes& b, std::uint32_t value) {
    while (value >= 0x80) {
        b.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    b.push_back(static_cast<std::uint8_t>(value));
}

// Position of the highest set bit: 0 gives 0, 255 gives 8, 256 gives 9.
inline int bitsFor(std::uint32_t v) {
    int n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

/// A packed line whose absolute offsets take the widths of the rectangle's
/// extents (kind 9, a 16-bit point count).
inline Bytes packedLine(const std::vector<std::pair<int, int>>& points, const kvdftest::Rect& rect) {
    kvdftest::BitWriter bits;
    bits.put(9 | (7 << 5), 8);
    bits.put(static_cast<std::uint32_t>(points.size()), 16);
    // An extent of 100 needs 7 bits, and a point on the far edge still fits. Points must lie
    // inside the rectangle, since a negative offset would wrap to a huge unsigned value.
    const int wx = bitsFor(static_cast<std::uint32_t>(rect.maxX - rect.minX));
    const int wy = bitsFor(static_cast<std::uint32_t>(rect.maxY - rect.minY));
    for (const auto& [x, y] : points) {
        bits.put(static_cast<std::uint32_t>(x - rect.minX), wx);
        bits.put(static_cast<std::uint32_t>(y - rect.minY), wy);
    }
    return bits.bytes();
}

struct Address {
    std::uint32_t houseNumber = 0, middle = 0, street = 0;
    int dx = 0, dy = 0;  // from the element's minimum corner, or from the point before
};

struct Element {
    int pointCount = 2;  // counting the point shared with the element before
    std::uint32_t name = 0;
    bool inheritName = false;
    // Three at most: the count has two bits in the first header byte, and a fourth number would
    // run into the last-element bit.
    std::vector<std::uint32_t> numbers;
    bool inheritNumbers = false;
    std::uint32_t unit = 0;
    bool inheritUnit = false;
    int kind = 0;
    bool flag = false;
    std::uint32_t valueA = 0;
    /// Without parts the part mode is 1; with them 0 and this header byte.
    bool hasParts = false;
    std::uint8_t partsHeader = 0;
    std::vector<std::uint8_t> storedPartBytes;
    std::vector<Bytes> partGeometries;
    std::vector<Address> addresses;
    bool absoluteAddresses = true;
    // Widths of the magnitudes without their sign bit. They are stored less one in four bits, so
    // the range is 1 to 16.
    int addressBitsX = 8, addressBitsY = 8;
};

/// A whole record. With storeCount the element count goes into byte 0.
inline Bytes encode(const std::vector<Element>& elements, bool storeCount, int unitLength, const Bytes& polyline) {
    Bytes b;
    // The count sits above the two bits of the unit length, so it can reach 63. The 0x80 bit in
    // the last element's header marks the end in either case.
    b.push_back(static_cast<std::uint8_t>((storeCount ? elements.size() << 2 : 0) | (unitLength & 3)));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        int numberLength = 0;
        // An element's numbers share the length of the largest: 5 and 300 take two bytes apiece.
        for (const std::uint32_t n : e.numbers) numberLength = std::max(numberLength, lengthOf(n));
        const int nameLength = e.inheritName ? 0 : lengthOf(e.name);
        const int aLength = lengthOf(e.valueA);
        int h0 = 0;
        if (i + 1 == elements.size()) h0 |= 0x80;
        if (!e.inheritNumbers) h0 |= static_cast<int>(e.numbers.size()) << 5;
        if (e.inheritUnit) h0 |= 0x10;
        if (e.inheritNumbers) h0 |= 0x08;
        if (e.inheritName) h0 |= 0x04;
        const int h1 = aLength | (nameLength << 4) | (numberLength << 6);
        const int h2 =
            (e.kind & 7) | ((e.hasParts ? 0 : 1) << 3) | (e.addresses.empty() ? 0 : 0x20) | (e.flag ? 0x40 : 0);
        b.push_back(static_cast<std::uint8_t>(h0));
        b.push_back(static_cast<std::uint8_t>(h1));
        b.push_back(static_cast<std::uint8_t>(h2));
        // These fields carry no tags. Their order and the header lengths alone tell them apart,
        // and an inherited field leaves no bytes.
        putValue(b, e.valueA, aLength);
        if (!e.inheritUnit) putValue(b, e.unit, unitLength);
        if (!e.inheritName) putValue(b, e.name, nameLength);
        if (!e.inheritNumbers) {
            for (const std::uint32_t n : e.numbers) putValue(b, n, numberLength);
        }
        if (e.hasParts) {
            b.push_back(e.partsHeader);
            b.insert(b.end(), e.storedPartBytes.begin(), e.storedPartBytes.end());
            for (const Bytes& g : e.partGeometries) {
                putVarUInt(b, static_cast<std::uint32_t>(g.size()));
                b.insert(b.end(), g.begin(), g.end());
            }
        }
        if (!e.addresses.empty()) {
            for (std::size_t k = 0; k < e.addresses.size(); ++k) {
                const Address& a = e.addresses[k];
                const int l1 = lengthOf(a.houseNumber), l2 = lengthOf(a.middle), l3 = lengthOf(a.street);
                b.push_back(
                    static_cast<std::uint8_t>(l1 | (l2 << 2) | (l3 << 4) | (k + 1 == e.addresses.size() ? 0x80 : 0)));
                putValue(b, a.houseNumber, l1);
                putValue(b, a.middle, l2);
                putValue(b, a.street, l3);
            }
            kvdftest::BitWriter bits;
            bits.put(static_cast<std::uint32_t>((e.addressBitsX - 1) | ((e.addressBitsY - 1) << 4)), 8);
            bits.put(e.absoluteAddresses ? 1 : 0, 1);
            for (const Address& a : e.addresses) {
                for (const auto& [v, w] : {std::pair{a.dx, e.addressBitsX}, std::pair{a.dy, e.addressBitsY}}) {
                    // The sign bit is 1 for zero and above, then comes the magnitude: -3 is a 0
                    // followed by 3.
                    bits.put(v >= 0 ? 1 : 0, 1);
                    bits.put(static_cast<std::uint32_t>(v >= 0 ? v : -v), w);
                }
            }
            Bytes block = bits.bytes();
            // Rounds 9 leading bits plus two widths and two sign bits per address up to whole
            // bytes. One address at 8 and 8 bits has 27 bits: (18 + 16) / 8 = 4.
            const std::size_t size =
                (static_cast<std::size_t>((e.addressBitsX - 1) + (e.addressBitsY - 1) + 4) * e.addresses.size() + 16) /
                8;
            block.resize(size);
            b.insert(b.end(), block.begin(), block.end());
        }
    }
    int width = 1;
    for (const Element& e : elements) width = std::max(width, bitsFor(static_cast<std::uint32_t>(e.pointCount)));
    kvdftest::BitWriter counts;
    counts.put(static_cast<std::uint32_t>(width - 1), 4);
    for (const Element& e : elements) counts.put(static_cast<std::uint32_t>(e.pointCount), width);
    Bytes block = counts.bytes();
    // Rounds the 4 width bits and the counts up to whole bytes. Counts 2 and 5 take 3 bits apiece,
    // 10 bits in all: (6 + 11) / 8 = 2.
    block.resize((elements.size() * static_cast<std::size_t>(width) + 11) / 8);
    b.insert(b.end(), block.begin(), block.end());
    b.insert(b.end(), polyline.begin(), polyline.end());
    return b;
}

}  // namespace k5test
