#pragma once

// The 32-bit object id and the two ways its bits are split. The low byte is
// always the source (file index); the rest names a region and a slot inside
// it. The PC program keeps the slot below the region, the device program the
// region below the slot; which split applies is a value chosen once (by the
// flavour for the in-memory caches, by the file's revision for data files).

#include <cstdint>

namespace data {

using IDObject_t = std::uint32_t;

inline constexpr IDObject_t kNullObjectId = 0;

/// File indexes: 0 to 239 name map data files, 240 to 255 in-memory sources.
inline constexpr int kFirstMemoryFileIndex = 240;
inline constexpr int kFileIndexCount = 256;
/// Slots of a region run 1 to 511; region numbers 1 to 32767.
inline constexpr int kSlotsPerRegion = 511;
inline constexpr int kRegionNumberLimit = 32767;

inline constexpr int fileIndexOf(IDObject_t id) { return static_cast<int>(id & 0xFFu); }
inline constexpr bool isMemoryFileIndex(int fileIndex) { return fileIndex >= kFirstMemoryFileIndex; }

/// Where region and slot sit in an id.
struct SPObjectIdLayout {
    int regionShift;
    std::uint32_t regionMask;
    int slotShift;
    std::uint32_t slotMask;

    constexpr int regionOf(IDObject_t id) const { return static_cast<int>((id >> regionShift) & regionMask); }
    constexpr int slotOf(IDObject_t id) const { return static_cast<int>((id >> slotShift) & slotMask); }
    constexpr IDObject_t compose(int region, int slot, int fileIndex) const {
        return ((static_cast<IDObject_t>(region) & regionMask) << regionShift) |
               ((static_cast<IDObject_t>(slot) & slotMask) << slotShift) | (static_cast<IDObject_t>(fileIndex) & 0xFFu);
    }
};

/// PC: slot in bits 8 to 16, region in bits 17 to 31.
inline constexpr SPObjectIdLayout kPcObjectIdLayout{17, 0x7FFFu, 8, 0x1FFu};
/// Device: region in bits 8 to 22, slot in bits 23 to 31.
inline constexpr SPObjectIdLayout kDeviceObjectIdLayout{8, 0x7FFFu, 23, 0x1FFu};

/// The split of this program, chosen by its flavour.
const SPObjectIdLayout& objectIdLayout();

/// A stored 3-byte reference (bits 8 to 31 of an id: a little-endian 16-bit
/// low word, then the high byte) completed with the index of the file that
/// holds it. A zero reference is the null id.
inline IDObject_t unpackObjectId(const unsigned char* reference, unsigned char fileIndex) {
    const IDObject_t value = static_cast<IDObject_t>(reference[0]) | (static_cast<IDObject_t>(reference[1]) << 8) |
                             (static_cast<IDObject_t>(reference[2]) << 16);
    if (value == 0) return kNullObjectId;
    return (value << 8) | fileIndex;
}

}  // namespace data
