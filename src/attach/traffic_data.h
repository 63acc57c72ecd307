#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "base/text/cp_string.h"
#include "geometry/polyline_geometry.h"

namespace kernel {

/// A road element in one direction of travel: the key of the traffic links. Callers leave the flag bits above the
/// direction flag zero; equality and hashing cover all eight bytes, as the file stores them.
struct SPTrafficKey {
    std::uint32_t objectId = 0;
    std::uint16_t element = 0;
    std::uint16_t flags = 0;

    bool operator==(const SPTrafficKey&) const = default;
};

struct SPTrafficKeyHash {
    std::size_t operator()(const SPTrafficKey& key) const {
        const std::uint64_t packed =
            std::uint64_t(key.objectId) | std::uint64_t(key.element) << 32 | std::uint64_t(key.flags) << 48;
        return std::hash<std::uint64_t>()(packed);
    }
};

/// The names of road stretches for traffic and location messages, a polyline in map coordinates for each name,
/// and the road elements that belong to each name. Read once per process from the data folder's traffic file.
class CPTrafficData {
public:
    static CPTrafficData& getInstance();

    /// Reads the file unless polylines were read already. Always 0: a missing file leaves the table empty, and a
    /// file cut short keeps the complete records before the cut.
    base::HRESULT load(const char16_t* path);

    /// S_OK with the name when the key has exactly one name; otherwise E_FAIL, the out string untouched.
    base::HRESULT getNameForKey(const SPTrafficKey& key, base::CPString& name) const;
    base::HRESULT findPolyline(const char16_t* name, geometry::CPPolylineGeometry** out) const;
    std::uint32_t getPolylineCount() const { return static_cast<std::uint32_t>(polylines_.size()); }
    /// Appends a name and returns its index.
    std::uint32_t addName(const char16_t* name);
    void getAllPolylines(std::vector<geometry::CPPolylineGeometry*>& list, std::vector<base::CPString>& names) const;
    std::uint32_t getNameCount() const { return static_cast<std::uint32_t>(names_.size()); }

    /// Whether the polyline runs from a towards b: S_OK with `forward` when a is an end point, or when b is a
    /// neighbour of an occurrence of a; E_FAIL otherwise.
    static base::HRESULT getPolylineDirection(const geometry::CPPOINT& a, const geometry::CPPOINT& b,
                                              const geometry::CPPOINT* points, std::uint32_t count, bool& forward);

    /// Empties the table, as at process exit; for tests that load more than one file.
    void clear();

private:
    std::vector<base::CPString> names_;
    std::unordered_map<std::u16string, std::unique_ptr<geometry::CPPolylineGeometry>> polylines_;
    std::unordered_map<SPTrafficKey, std::vector<std::uint32_t>, SPTrafficKeyHash> links_;
};

}  // namespace kernel
