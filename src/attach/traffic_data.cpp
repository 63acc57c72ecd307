/*
 * Reads a little-endian binary file into three tables and answers lookups on them. The file holds
 * a count and fixed-width names, then one polyline record per name in the same order, then links
 * from road elements to name indexes. Load fills the tables in that order, since a polyline finds
 * its name by position and a link refers to a name by index. Lookups by key go through the links
 * to the names, and lookups by name go to the polylines, which the table owns.
 */
#include "attach/traffic_data.h"

#include <cstring>

#include "platform/os/file.h"

namespace kernel {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;
using geometry::CPPOINT;
using geometry::CPPolylineGeometry;

namespace {

constexpr std::uint32_t kNameBytes = 32;

/// Reads exactly `count` bytes; false on an error or at the end of the file.
bool readExactly(platform::File& file, void* buffer, std::uint32_t count) {
    std::uint32_t done = 0;
    return file.read(buffer, count, done) == 0 && done == count;
}

bool readU32(platform::File& file, std::uint32_t& out) {
    std::uint8_t bytes[4];
    if (!readExactly(file, bytes, 4)) return false;
    // Assembled byte by byte, so the host's byte order does not matter: 10 01 00 00 (hex) gives
    // 0x110, or 272.
    out = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
          std::uint32_t(bytes[3]) << 24;
    return true;
}

// The same byte order read as a signed value: four bytes of FF give -1.
std::int32_t signedAt(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[3]) << 24);
}

}  // namespace

CPTrafficData& CPTrafficData::getInstance() {
    static CPTrafficData instance;
    return instance;
}

void CPTrafficData::clear() {
    names_.clear();
    polylines_.clear();
    links_.clear();
}

HRESULT CPTrafficData::load(const char16_t* path) {
    if (!polylines_.empty() || !path) return S_OK;
    platform::File file;
    if (file.open(path, platform::FileAccess::Read, platform::FileDisposition::OpenExisting) != 0) return S_OK;

    std::uint32_t nameCount = 0;
    if (!readU32(file, nameCount)) return S_OK;
    // Names are read one by one, so that a count larger than the file ends at the file's end.
    std::vector<base::CPString> names;
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        char bytes[kNameBytes];
        if (!readExactly(file, bytes, kNameBytes)) {
            // A file cut inside the names keeps those read so far, without polylines or links.
            for (auto& name : names) names_.push_back(name);
            return S_OK;
        }
        // A name may fill all 32 bytes without a terminator, so the search for its end is bounded.
        const int length = static_cast<int>(strnlen(bytes, kNameBytes));
        names.emplace_back(bytes, length);
    }
    for (auto& name : names) names_.push_back(name);

    for (std::uint32_t i = 0; i < nameCount; ++i) {
        std::uint32_t pointCount = 0;
        if (!readU32(file, pointCount)) return S_OK;
        // A name without points takes up only its count in the file and gets no polyline.
        if (pointCount == 0) continue;
        std::uint64_t fileSize = 0;
        file.size(fileSize);
        // Checked before allocating, so a damaged count cannot ask for huge memory. The product is
        // taken in 64 bits: 0x20000000 points times 8 would wrap to 0 in 32 bits.
        if (std::uint64_t(pointCount) * 8 > fileSize) return S_OK;
        std::vector<std::uint8_t> raw(std::size_t(pointCount) * 8);
        if (!readExactly(file, raw.data(), static_cast<std::uint32_t>(raw.size()))) return S_OK;
        auto* points = new CPPOINT[pointCount];
        for (std::uint32_t p = 0; p < pointCount; ++p) {
            points[p].x = signedAt(&raw[p * 8]);
            points[p].y = signedAt(&raw[p * 8 + 4]);
        }
        // The polyline owns the array from here on.
        polylines_[std::u16string(names[i])] = std::make_unique<CPPolylineGeometry>(pointCount, points, 0);
    }

    std::uint32_t linkCount = 0;
    if (!readU32(file, linkCount)) return S_OK;
    for (std::uint32_t i = 0; i < linkCount; ++i) {
        std::uint8_t record[12];
        if (!readExactly(file, record, sizeof record)) return S_OK;
        SPTrafficKey key;
        key.objectId = static_cast<std::uint32_t>(signedAt(record));
        key.element = static_cast<std::uint16_t>(record[4] | record[5] << 8);
        key.flags = static_cast<std::uint16_t>(record[6] | record[7] << 8);
        // Assignment replaces the list, so of two records with the same key the later one wins.
        links_[key] = {static_cast<std::uint32_t>(signedAt(record + 8))};
    }
    return S_OK;
}

HRESULT CPTrafficData::getNameForKey(const SPTrafficKey& key, base::CPString& name) const {
    const auto found = links_.find(key);
    // Indexes are not checked while loading, so the lookup has to check them.
    if (found == links_.end() || found->second.size() != 1) return E_FAIL;
    const std::uint32_t index = found->second.front();
    // An index that names no entry is a damaged file, not a name.
    if (index >= names_.size()) return E_FAIL;
    name = names_[index];
    return S_OK;
}

HRESULT CPTrafficData::findPolyline(const char16_t* name, CPPolylineGeometry** out) const {
    if (!out) return base::E_POINTER;
    *out = nullptr;
    if (!name) return E_FAIL;
    const auto found = polylines_.find(name);
    if (found == polylines_.end()) return E_FAIL;
    *out = found->second.get();
    return S_OK;
}

std::uint32_t CPTrafficData::addName(const char16_t* name) {
    // A null name still takes a slot, as an empty text, so the returned index is valid.
    names_.emplace_back(name ? name : u"");
    return static_cast<std::uint32_t>(names_.size() - 1);
}

void CPTrafficData::getAllPolylines(std::vector<CPPolylineGeometry*>& list, std::vector<base::CPString>& names) const {
    for (const auto& [name, polyline] : polylines_) {
        // Both lists grow in step, in the map's unspecified order.
        list.push_back(polyline.get());
        names.emplace_back(name.c_str());
    }
}

HRESULT CPTrafficData::getPolylineDirection(const CPPOINT& a, const CPPOINT& b, const CPPOINT* points,
                                            std::uint32_t count, bool& forward) {
    auto same = [](const CPPOINT& p, const CPPOINT& q) { return p.x == q.x && p.y == q.y; };
    if (!points) return E_FAIL;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!same(points[i], a)) continue;
        // An end point decides without looking at b, and this also keeps the i - 1 and i + 1 below
        // inside the array. For points P0 to P3 with a = P2 and b = P1, the search stops at i = 2
        // and forward is false.
        if (i == 0 || i + 1 == count) {
            forward = i == 0;
            return S_OK;
        }
        if (same(points[i - 1], b)) {
            forward = false;
            return S_OK;
        }
        if (same(points[i + 1], b)) {
            forward = true;
            return S_OK;
        }
    }
    return E_FAIL;
}

}  // namespace kernel
