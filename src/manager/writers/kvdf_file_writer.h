#pragma once

// Turns a prepared file model into a map data file: the 411-byte header,
// the offset block with the manifest behind it, the parcels in their fixed
// order, the closing filler, and a final pass that stores the file length
// and the checksum and rewrites the header and the two indexes in place.

#include "base/io/file.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/parcel_writers.h"

#include <cstdint>
#include <vector>

namespace manager {

inline constexpr std::uint32_t kKvdfHeaderSize = 411;
inline constexpr std::uint32_t kKvdfOffsetBlockSize = 30;

/// Offsets of the parcel entries in the offset block.
inline constexpr std::uint32_t kBlockConfig = 0;
inline constexpr std::uint32_t kBlockStringTable = 4;
inline constexpr std::uint32_t kBlockRegionIndex = 8;
inline constexpr std::uint32_t kBlockLayerIndex = 12;
inline constexpr std::uint32_t kBlockSourceIndex = 17;
inline constexpr std::uint32_t kBlockRoadGraph = 22;
inline constexpr std::uint32_t kBlockManifest = 26;

class CPKVDFFileHeaderWriter {
public:
    virtual ~CPKVDFFileHeaderWriter() = default;
    /// Builds the header and the offset block with the serialised manifest.
    HRESULT create(CPKVDFFile& model);
    /// Writes both at the current position and records it.
    [[nodiscard]] HRESULT writeInitial(base::CPFile& file);
    /// The final pass: the checksum, then header and block rewritten where
    /// they were written; the file is left at its end.
    [[nodiscard]] HRESULT write(base::CPFile& file);

    /// Sets a parcel entry from the current file position.
    HRESULT setEntry(base::CPFile& file, std::uint32_t blockOffset);
    void setFileLength(std::uint32_t length);
    std::uint32_t getBlockSize() const { return static_cast<std::uint32_t>(block_.size()); }
    const std::vector<std::uint8_t>& getHeader() const { return header_; }

private:
    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> block_;  // the offset block and the manifest
    std::uint32_t writtenAt_ = 0;
};

class CPKVDFFileWriter {
public:
    virtual ~CPKVDFFileWriter() = default;
    /// Writes the whole file into an empty output positioned at 0. The
    /// model's road graph is given up once its parcel is written, so a
    /// model is written once.
    [[nodiscard]] HRESULT write(base::CPFile& output, CPKVDFFile& model);

private:
    [[nodiscard]] HRESULT writeRegions(base::CPFile& output, CPKVDFFile& model,
                                       CPKVDFParcelRegionIndexWriter& regionIndex, std::uint16_t& parcel,
                                       std::uint32_t& total);
};

}  // namespace manager
