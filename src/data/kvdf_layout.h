#pragma once

// Where the two revisions of the map data files keep the fields that differ.
// The PC program's files are revision 5.0.6, the device program's the earlier
// 3.0.2; the header and the offset block are the same in both, but parcels,
// region records, object records and object ids are framed differently. The
// revision belongs to the file: a cache takes the value that the file's own
// header names when it opens it, and every reader asks the cache, so either
// program reads either revision.

#include "base/codec/byte_view.h"
#include "data/object_id.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace data {

struct SPKvdfLayout {
    /// Header bytes 14..15 and 20..22.
    std::uint8_t formatMajor;
    std::uint8_t formatMinor;
    std::uint8_t version[3];
    /// The earlier revision: compression flag at parcel byte 5, runs with
    /// feature codes and first slots, the counted object table, records that
    /// begin with their feature-code index.
    bool early;
    /// The parcel byte of the 16-bit relative offset of a plain parcel's payload.
    std::size_t payloadField;
    /// Config parcel bytes holding the payload-relative offsets of the
    /// feature-code table and of the parameter record.
    std::size_t featureTableField;
    std::size_t parameterRecordField;
    /// How far the fields of a regular or compact object record lie behind
    /// the layouts of the later revision (1 byte; 2 for records whose fields
    /// begin at byte 0).
    std::size_t recordShift;
    SPObjectIdLayout ids;
};

inline constexpr SPKvdfLayout kKvdfLayout506{5, 0, {5, 0, 6}, false, 3, 9, 17, 0, kPcObjectIdLayout};
inline constexpr SPKvdfLayout kKvdfLayout302{3, 0, {3, 0, 2}, true, 9, 15, 23, 1, kDeviceObjectIdLayout};

/// The revision of this program's own files, chosen by its flavour; a cache
/// answers it until it has opened a file.
const SPKvdfLayout& kvdfLayoutOfFlavour();

/// The revision that header bytes 14..15 (format) and 20..22 (version) name,
/// or null when they name none of the two.
const SPKvdfLayout* kvdfLayoutOfHeader(base::ByteView header);

/// No target of a self-relative 32-bit offset.
inline constexpr std::uint32_t kNoTarget = 0x80000000u;

/// The target of the self-relative 32-bit offset at `field` of the view, as
/// an offset into the view; nothing when the field is missing, says "none"
/// or points outside the view.
std::optional<std::size_t> followOffset32(base::ByteView view, std::size_t field);
/// The same for an unsigned 16-bit relative offset (0 = none).
std::optional<std::size_t> followOffset16(base::ByteView view, std::size_t field);

/// The compression kind of the parcel at `parcel` (0 = stored plainly). The
/// earlier revision only tells whether a parcel is compressed: it answers
/// -1 for a compressed one, whose codec it does not name.
int parcelCompression(const SPKvdfLayout& layout, base::ByteView view, std::size_t parcel);
/// The payload of a plain parcel, as an offset into the view.
std::optional<std::size_t> parcelPayload(const SPKvdfLayout& layout, base::ByteView view, std::size_t parcel);

}  // namespace data
