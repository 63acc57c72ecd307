/*
 * Picks the table of field positions that fits a data file and uses it, through bounds-checked
 * reads, to find parcel payloads and compression kinds. A followed offset is only known to start
 * inside the view, so callers must still check the length of what they read there.
 */
#include "data/kvdf_layout.h"

#include "data/data_flavour.h"

namespace data {

const SPKvdfLayout& kvdfLayoutOfFlavour() { return *dataFlavour().dataFiles; }

const SPKvdfLayout* kvdfLayoutOfHeader(base::ByteView header) {
    constexpr std::size_t kFormat = 14;
    constexpr std::size_t kVersion = 20;
    // The last byte compared is 22, so this one check for 23 bytes covers the plain array reads
    // below.
    if (!header.has(0, kVersion + 3)) return nullptr;
    const std::uint8_t* h = header.data();
    for (const SPKvdfLayout* layout : {&kKvdfLayout506, &kKvdfLayout302}) {
        if (h[kFormat] == layout->formatMajor && h[kFormat + 1] == layout->formatMinor &&
            h[kVersion] == layout->version[0] && h[kVersion + 1] == layout->version[1] &&
            h[kVersion + 2] == layout->version[2])
            return layout;
    }
    return nullptr;
}

std::optional<std::size_t> followOffset32(base::ByteView view, std::size_t field) {
    const auto value = view.read<std::uint32_t>(field);
    if (!value || *value == kNoTarget) return std::nullopt;
    // The offset counts from its own field and may point backwards: at field 100, 0xFFFFFFF0 is
    // -16 and leads to 84. Adding in 64 bits keeps the sum from overflowing.
    const std::int64_t target = static_cast<std::int64_t>(field) + static_cast<std::int32_t>(*value);
    if (target < 0 || static_cast<std::uint64_t>(target) >= view.size()) return std::nullopt;
    return static_cast<std::size_t>(target);
}

std::optional<std::size_t> followOffset16(base::ByteView view, std::size_t field) {
    const auto value = view.read<std::uint16_t>(field);
    if (!value || *value == 0) return std::nullopt;
    const std::size_t target = field + *value;
    if (target >= view.size()) return std::nullopt;
    return target;
}

int parcelCompression(const SPKvdfLayout& layout, base::ByteView view, std::size_t parcel) {
    if (layout.early) {
        const auto flag = view.read<std::uint8_t>(parcel + 5);
        return flag && *flag ? -1 : 0;
    }
    const auto type = view.read<std::uint8_t>(parcel + 2);
    // The high four bits are dropped: 0x13 answers kind 3.
    return type ? (*type & 0x0F) : 0;
}

std::optional<std::size_t> parcelPayload(const SPKvdfLayout& layout, base::ByteView view, std::size_t parcel) {
    return followOffset16(view, parcel + layout.payloadField);
}

}  // namespace data
