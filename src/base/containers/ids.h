#pragma once

// Object ids and small packed values that cross every kernel interface. The
// packed ones keep their bytes in the order the data files and writers use,
// with no padding, so arrays of them can be written as they stand.

#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>

namespace base {

/// The object id of the map data: bits 0-7 the source, bits 8-16 the slot in
/// the region, bits 17-31 the region.
struct IDObject_t {
    std::uint32_t value = 0;

    constexpr IDObject_t() = default;
    constexpr IDObject_t(std::uint32_t v) : value(v) {}
    constexpr IDObject_t(std::uint32_t source, std::uint32_t region, std::uint32_t slot)
        : value((source & 0xFFu) | ((slot & 0x1FFu) << 8) | (region << 17)) {}

    constexpr std::uint32_t getSource() const { return value & 0xFFu; }
    constexpr std::uint32_t getSlot() const { return (value >> 8) & 0x1FFu; }
    constexpr std::uint32_t getRegion() const { return value >> 17; }
    constexpr operator std::uint32_t() const { return value; }

    friend constexpr bool operator==(IDObject_t a, IDObject_t b) { return a.value == b.value; }
    friend constexpr auto operator<=>(IDObject_t a, IDObject_t b) { return a.value <=> b.value; }
};

/// A 24-bit number as the data files store it: a 16-bit little-endian low
/// part, then the high byte.
class UInt24_t {
public:
    constexpr UInt24_t() = default;
    constexpr UInt24_t(std::uint32_t v)
        : m_bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)} {
    }
    /// The object index of an object id: its bits 8 to 31.
    static constexpr UInt24_t fromObjectIndex(std::uint32_t id) { return UInt24_t(id >> 8); }

    constexpr std::uint16_t getLow() const { return static_cast<std::uint16_t>(m_bytes[0] | (m_bytes[1] << 8)); }
    constexpr std::uint8_t getHigh() const { return m_bytes[2]; }
    constexpr std::uint32_t getValue() const { return std::uint32_t{getHigh()} * 65536u + getLow(); }
    constexpr operator std::uint32_t() const { return getValue(); }
    const std::uint8_t* bytes() const { return m_bytes; }

    friend constexpr bool operator==(const UInt24_t& a, const UInt24_t& b) {
        return a.m_bytes[0] == b.m_bytes[0] && a.m_bytes[1] == b.m_bytes[1] && a.m_bytes[2] == b.m_bytes[2];
    }
    friend constexpr bool operator<(const UInt24_t& a, const UInt24_t& b) { return a.getValue() < b.getValue(); }
    friend constexpr bool operator>(const UInt24_t& a, const UInt24_t& b) { return b < a; }

private:
    std::uint8_t m_bytes[3] = {0, 0, 0};
};
static_assert(sizeof(UInt24_t) == 3);

/// The id of an object made in memory: a serial and a source byte.
struct SPMemObjectId {
    std::uint32_t serial = 0;
    std::uint8_t source = 0;

    constexpr SPMemObjectId() = default;
    constexpr SPMemObjectId(std::uint32_t s, std::uint8_t src) : serial(s), source(src) {}
    friend constexpr bool operator==(const SPMemObjectId&, const SPMemObjectId&) = default;
};

/// The source byte of ids drawn for objects made in memory.
inline constexpr std::uint8_t kMemObjectSource = 255;

/// Draws the next in-memory id from the one process-wide counter: serial 1,
/// 2, ... with source 255.
SPMemObjectId newMemObjectId();

/// A kind byte followed by a 32-bit object id (five bytes).
class IDObjInVol_t {
public:
    constexpr IDObjInVol_t() = default;
    IDObjInVol_t(std::int8_t kind, std::uint32_t objectId) {
        m_bytes[0] = static_cast<std::uint8_t>(kind);
        std::memcpy(m_bytes + 1, &objectId, 4);
    }
    std::int8_t getKind() const { return static_cast<std::int8_t>(m_bytes[0]); }
    std::uint32_t getObjectId() const {
        std::uint32_t id;
        std::memcpy(&id, m_bytes + 1, 4);
        return id;
    }
    /// The id by its kind: kind 2 gives the slot (bits 8 to 16), kinds 1, 3
    /// and 4 the whole object id, any other kind 0.
    std::uint32_t getValue() const {
        switch (getKind()) {
        case 2:
            return (getObjectId() >> 8) & 0x1FFu;
        case 1:
        case 3:
        case 4:
            return getObjectId();
        default:
            return 0;
        }
    }

private:
    std::uint8_t m_bytes[5] = {0, 0, 0, 0, 0};
};
static_assert(sizeof(IDObjInVol_t) == 5);

/// The writers' id: a kind byte, a 32-bit object id, a source byte and a
/// 16-bit value (eight bytes, little-endian). Ordered as one signed 64-bit
/// little-endian number; all zero is the empty id.
class CPId {
public:
    constexpr CPId() = default;
    CPId(std::uint8_t kind, std::uint32_t objectId, std::uint8_t source, std::uint16_t value) {
        m_bytes[0] = kind;
        std::memcpy(m_bytes + 1, &objectId, 4);
        m_bytes[5] = source;
        std::memcpy(m_bytes + 6, &value, 2);
    }
    /// The identity of an object made in memory: kind 1, the serial as the
    /// object id, its source, value 0.
    explicit CPId(const SPMemObjectId& id) : CPId(1, id.serial, id.source, 0) {}

    std::uint8_t getKind() const { return m_bytes[0]; }
    std::uint32_t getObjectId() const {
        std::uint32_t id;
        std::memcpy(&id, m_bytes + 1, 4);
        return id;
    }
    std::uint8_t getSource() const { return m_bytes[5]; }
    std::uint16_t getValue() const { return static_cast<std::uint16_t>(m_bytes[6] | (m_bytes[7] << 8)); }
    /// Bytes 1 to 4 as the serial, byte 5 as the source.
    SPMemObjectId toMemObjectId() const { return SPMemObjectId(getObjectId(), getSource()); }
    bool isEmpty() const { return asInt64() == 0; }
    const std::uint8_t* bytes() const { return m_bytes; }

    /// The eight bytes as one little-endian number; ids compare by it.
    std::int64_t asInt64() const {
        std::uint64_t v;
        std::memcpy(&v, m_bytes, 8);
        if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
        return static_cast<std::int64_t>(v);
    }
    friend bool operator==(const CPId& a, const CPId& b) { return std::memcmp(a.m_bytes, b.m_bytes, 8) == 0; }
    friend auto operator<=>(const CPId& a, const CPId& b) { return a.asInt64() <=> b.asInt64(); }

private:
    std::uint8_t m_bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
static_assert(sizeof(CPId) == 8);

/// Two ids, the key of the writers' id-pair maps. The default pair has the
/// kind byte 1 in each half and zeros elsewhere.
struct CPPairId {
    CPId first{1, 0, 0, 0};
    CPId second{1, 0, 0, 0};

    CPPairId() = default;
    CPPairId(const CPId& a, const CPId& b) : first(a), second(b) {}
    friend bool operator==(const CPPairId&, const CPPairId&) = default;
    friend auto operator<=>(const CPPairId& a, const CPPairId& b) {
        if (auto c = a.first <=> b.first; c != 0) return c;
        return a.second <=> b.second;
    }
};

/// A text of a string table: a 24-bit index and a kind byte.
struct SPTextId {
    UInt24_t index;
    std::uint8_t kind = 0;

    /// The zero id: no text.
    constexpr SPTextId() = default;
    /// The index keeps its low 24 bits.
    constexpr SPTextId(std::uint8_t textKind, std::uint32_t textIndex) : index(textIndex), kind(textKind) {}
    friend bool operator==(const SPTextId&, const SPTextId&) = default;
};
static_assert(sizeof(SPTextId) == 4);

/// A data-file format version of three bytes (5.0.6).
struct SPVersion3 {
    std::uint8_t major = 0, minor = 0, revision = 0;
    constexpr SPVersion3() = default;
    constexpr SPVersion3(std::uint8_t a, std::uint8_t b, std::uint8_t c) : major(a), minor(b), revision(c) {}
    friend constexpr bool operator==(const SPVersion3&, const SPVersion3&) = default;
};

/// The leading version pair of a data-file header (5.0).
struct SPVersion2 {
    std::uint8_t major = 0, minor = 0;
    constexpr SPVersion2() = default;
    constexpr SPVersion2(std::uint8_t a, std::uint8_t b) : major(a), minor(b) {}
    friend constexpr bool operator==(const SPVersion2&, const SPVersion2&) = default;
};

/// An integer point.
struct SPIntPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr SPIntPoint() = default;
    constexpr SPIntPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}
    SPIntPoint& copyTo(SPIntPoint& out) const {
        out.x = x;
        out.y = y;
        return out;
    }
    friend constexpr bool operator==(const SPIntPoint&, const SPIntPoint&) = default;
};

/// An integer rectangle, never normalised.
struct SPIntRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr SPIntRect() = default;
    constexpr SPIntRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : left(l), top(t), right(r), bottom(b) {}

    void unionWith(const SPIntRect& o) {
        if (o.left < left) left = o.left;
        if (o.top < top) top = o.top;
        if (o.right > right) right = o.right;
        if (o.bottom > bottom) bottom = o.bottom;
    }
    /// An empty intersection leaves right below left or bottom below top.
    SPIntRect& intersectWith(const SPIntRect& o) {
        if (o.left > left) left = o.left;
        if (o.top > top) top = o.top;
        if (o.right < right) right = o.right;
        if (o.bottom < bottom) bottom = o.bottom;
        return *this;
    }
    constexpr std::int32_t getWidth() const { return right - left; }
    constexpr std::int32_t getHeight() const { return bottom - top; }
    friend constexpr bool operator==(const SPIntRect&, const SPIntRect&) = default;
};

/// A key over a signed 32-bit value of which a tree keeps every duplicate,
/// the latest inserted first among equals.
struct CPKey {
    std::int32_t value = 0;
    friend constexpr bool operator<(const CPKey& a, const CPKey& b) { return a.value < b.value; }
};

/// A key that points at a zero-terminated 8-bit text owned elsewhere; ordered
/// by its bytes, unsigned.
struct SPStringKey {
    const char* text = nullptr;
    friend bool operator<(const SPStringKey& a, const SPStringKey& b) {
        return std::strcmp(a.text, b.text) < 0;  // strcmp compares as unsigned char
    }
    friend bool operator==(const SPStringKey& a, const SPStringKey& b) { return std::strcmp(a.text, b.text) == 0; }
};

}  // namespace base
