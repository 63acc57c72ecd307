#pragma once

// The parcels of a map data file: self-describing blocks of a head and a
// data area. Each writer assembles its head and data in memory from the file
// model (`create`) and appends them to the output (`write`); the two index
// writers also take entries while the parcels they point to are written and
// rewrite themselves in place at the end.

#include "base/io/file.h"
#include "manager/writers/kvdf_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace manager {

/// Parcel kinds (the high half of head byte 2).
inline constexpr std::uint8_t kParcelConfig = 0x10;
inline constexpr std::uint8_t kParcelRegionIndex = 0x30;
inline constexpr std::uint8_t kParcelLayerIndex = 0x40;
inline constexpr std::uint8_t kParcelLayer = 0x50;
inline constexpr std::uint8_t kParcelRegionData = 0x60;
inline constexpr std::uint8_t kParcelSourceIndex = 0x70;
inline constexpr std::uint8_t kParcelStringTable = 0x80;
inline constexpr std::uint8_t kParcelRoadGraph = 0x90;
inline constexpr std::uint8_t kParcelRegionDataGhosts8 = 0xA0;
inline constexpr std::uint8_t kParcelRegionDataGhosts16 = 0xB0;
inline constexpr std::uint8_t kParcelRegionDataManyGhosts = 0xC0;

/// A parcel head of `headSize` bytes: the 9 bytes every parcel starts with
/// (the data size still 0), then zeros for the kind's own head fields.
std::vector<std::uint8_t> makeParcelHead(std::uint16_t number, std::uint8_t kind, std::uint32_t headSize);
/// Sets the data size field of a head.
void setParcelDataSize(std::vector<std::uint8_t>& head, std::uint32_t size);

/// Appends the filler that brings the file length to a multiple of 8 and
/// ends the file in "MJBM"; 5 to 12 bytes.
[[nodiscard]] HRESULT writeAlignmentFiller(base::CPFile& file, std::uint32_t& length);

/// Serialises a storable object into memory and hands back its bytes, with
/// room for `extra` more behind them.
[[nodiscard]] HRESULT serializeToBytes(base::CPStorableObjectW& object, std::vector<std::uint8_t>& out,
                                       std::size_t extra = 0);

/// A parcel built whole in memory.
class CPKVDFParcelWriterBase {
public:
    virtual ~CPKVDFParcelWriterBase() = default;
    [[nodiscard]] HRESULT write(base::CPFile& file);
    std::uint32_t getSize() const { return static_cast<std::uint32_t>(head_.size() + data_.size()); }
    const std::vector<std::uint8_t>& getHead() const { return head_; }
    const std::vector<std::uint8_t>& getData() const { return data_; }

protected:
    std::vector<std::uint8_t> head_;
    std::vector<std::uint8_t> data_;
};

class CPKVDFParcelConfigWriter : public CPKVDFParcelWriterBase {
public:
    HRESULT create(CPKVDFConfig& config, const SPFileGeometryConfig& geometry, std::uint16_t number);
};

class CPKVDFParcelRoadGraphWriter : public CPKVDFParcelWriterBase {
public:
    HRESULT create(IPRoadGraphParcel& graph, std::uint16_t number);
    /// The parcel, then its filler.
    [[nodiscard]] HRESULT write(base::CPFile& file, std::uint32_t& fillerLength);
};

class CPKVDFParcelStringTableWriter : public CPKVDFParcelWriterBase {
public:
    HRESULT create(CPKVDFStringTableW& table, std::uint16_t number);
};

/// Writers whose parcel records where it was written and is rewritten there.
class CPKVDFParcelIndexWriter : public CPKVDFParcelWriterBase {
public:
    [[nodiscard]] HRESULT write(base::CPFile& file);
    /// Writes the parcel again where it was written and returns to the end.
    HRESULT update(base::CPFile& file);

protected:
    std::uint32_t writtenAt_ = 0;
    bool written_ = false;
};

class CPKVDFParcelRegionIndexWriter : public CPKVDFParcelIndexWriter {
public:
    HRESULT create(const CPKVDFFile& file, std::uint16_t number);
    /// The entry of a region: the current position is its parcel's offset.
    HRESULT setEntry(base::CPFile& file, std::int32_t region, std::uint8_t layer, std::uint16_t parcel,
                     std::uint8_t level);
    /// Moves the offsets of the entries set so far by `by` bytes: for
    /// parcels written apart and then put `by` bytes further on.
    void moveEntries(std::uint32_t by);

private:
    std::uint32_t first_ = 1, count_ = 0;
};

class CPKVDFParcelLayerIndexWriter : public CPKVDFParcelIndexWriter {
public:
    HRESULT create(const CPKVDFFile& file, std::uint16_t number);
    HRESULT setEntry(base::CPFile& file, std::uint8_t layer, std::uint16_t parcel, std::uint8_t level);
    /// Moves the offsets of the entries set so far by `by` bytes.
    void moveEntries(std::uint32_t by);

private:
    std::uint32_t lowest_ = 0, span_ = 0;
};

class CPKVDFParcelLayerWriter : public CPKVDFParcelWriterBase {
public:
    HRESULT create(const CPKVDFLayer& layer, std::uint16_t number);
};

class CPKVDFParcelRegionDataWriter : public CPKVDFParcelWriterBase {
public:
    HRESULT create(CPKVDFRegion& region, std::uint16_t number, std::uint8_t level, const CPKVDFConfig& config);
    HRESULT serialize(base::CPFile& file) { return write(file); }
};

class CPKVDFParcelSourceIndexWriter {
public:
    HRESULT create(CPKVDFSourceIndexW& index, std::uint16_t number);
    /// Serialises the index straight into the file and patches the head.
    [[nodiscard]] HRESULT write(base::CPFile& file, std::uint32_t& size);

private:
    CPKVDFSourceIndexW* index_ = nullptr;
    std::uint16_t number_ = 0;
};

}  // namespace manager
