#pragma once

// The road graph file beside a written map data file (same name, extension
// ".kvg"): a 125-byte header that names the graph (the data file's 16-byte
// identifier at byte 41, its data-set number at 65, its volume at 69, and at
// 121 the offset of the graph parcel counted from that field), the data
// file's road graph parcel copied whole, and the trailer "MJBM". The
// programs map this file to route; the parcel inside the data file is the
// same graph for readers that take it from there.

#include "base/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace manager {

using base::HRESULT;

inline constexpr std::uint32_t kGraphFileHeaderSize = 125;
inline constexpr std::uint32_t kGraphFileIdentifierAt = 41;
inline constexpr std::uint32_t kGraphFileDataSetAt = 65;
inline constexpr std::uint32_t kGraphFileVolumeAt = 69;
inline constexpr std::uint32_t kGraphFileParcelAt = 121;

/// What a graph file says of itself, for its cache descriptor.
struct SPRoadGraphFileInfo {
    std::uint8_t identifier[16] = {};
    std::uint32_t dataSet = 0;
    std::uint32_t volume = 0;
};

/// The whole graph file for a data file's bytes; E_FAIL when the data file
/// is damaged or carries no road graph parcel.
HRESULT makeRoadGraphFile(const std::vector<std::uint8_t>& dataFile, std::vector<std::uint8_t>& out,
                          SPRoadGraphFileInfo* info = nullptr);

/// Reads the data file at `dataPath` and writes its graph file at
/// `graphPath` (program paths); E_FAIL when either cannot be done, and then
/// no graph file is left behind.
[[nodiscard]] HRESULT writeRoadGraphFile(const std::u16string& dataPath, const std::u16string& graphPath,
                                         SPRoadGraphFileInfo* info = nullptr);

}  // namespace manager
