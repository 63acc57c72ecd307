#pragma once

// Turns a prepared file model into a map data file: the 411-byte header,
// the offset block with the manifest behind it, the parcels in their fixed
// order, the closing filler, and a final pass that stores the file length
// and the checksum and rewrites the header and the two indexes in place.

#include "base/io/file.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/parcel_writers.h"

#include <cstdint>
#include <functional>
#include <future>
#include <string>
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
    /// Sets a parcel entry to the parcel at offset `at` of the file.
    void setEntryAt(std::uint32_t blockOffset, std::uint32_t at);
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
    /// A file for the parcels that follow the road graph's. With one, a
    /// graph that the model completes late is completed once those parcels
    /// stand in it and the objects are given up, and they are then put
    /// behind the graph's parcel; the file is removed afterwards, beside
    /// the caller's next work, and is gone once the writer is. Without
    /// one, the graph is completed first.
    void setTailPath(std::u16string path) { tailPath_ = std::move(path); }
    /// Called once every object stands in the output, before the objects
    /// are given up and a late road graph is completed: the caller's next
    /// work may start beside what is left of the writing.
    void setObjectsWritten(std::function<void()> then) { objectsWritten_ = std::move(then); }

private:
    /// Where the parcels after the road graph's were written, counted from
    /// the first of them.
    struct SPTailOffsets {
        std::uint32_t strings = 0, regionIndex = 0, layerIndex = 0, sourceIndex = 0;
        bool hasSourceIndex = false;
    };

    [[nodiscard]] HRESULT writeTail(base::CPFile& output, CPKVDFFile& model, CPKVDFParcelRegionIndexWriter& regionIndex,
                                    CPKVDFParcelLayerIndexWriter& layerIndex, std::uint16_t& parcel,
                                    std::uint32_t& total, SPTailOffsets& offsets);
    /// Completes the model's road graph and resolves its references.
    [[nodiscard]] static HRESULT completeGraph(CPKVDFFile& model);
    [[nodiscard]] static HRESULT writeGraph(base::CPFile& output, CPKVDFFile& model, std::uint16_t parcel,
                                            std::uint32_t& total);
    [[nodiscard]] HRESULT writeRegions(base::CPFile& output, CPKVDFFile& model,
                                       CPKVDFParcelRegionIndexWriter& regionIndex, std::uint16_t& parcel,
                                       std::uint32_t& total);

    std::u16string tailPath_;
    std::function<void()> objectsWritten_;
    /// The removal of the tail file: a file of many megabytes takes a while
    /// to give its pages back, which nothing that follows waits for.
    std::future<void> tailRemoved_;
};

}  // namespace manager
