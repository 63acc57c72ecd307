#pragma once

// MFS1, the media archive: many small files in one, with a directory by id and
// one by name, both searched by bisection without reading the data.
//
//   0   "MFS1" 01 00 00
//   7   total size, id index offset (32), name index offset, data area offset
//   23  zero bytes up to 32
//   32  id index: count n, then n entries {data offset, data size, id} by id
//       name index: count n, n offsets of name entries in name order, then the
//       entries {data offset, data size, id, lower-case 8-bit name, 0}
//       entry data, each padded with zero bytes to a multiple of 16
// Numbers are 32-bit little-endian, offsets absolute; the index areas are
// padded to multiples of 16. The directory at 7 may stand at a base offset.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/io/disk_file.h"
#include "base/io/memory_mapped_file.h"

namespace base {

/// One stored file as an index names it.
struct SPMFSEntry {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t id = 0;
};

/// The indexes of an archive, checked once so that every lookup stays inside them.
class CPMFSIndex {
public:
    static constexpr std::uint32_t kHeaderSize = 7;
    static constexpr std::uint32_t kDirectorySize = 16;

    /// The directory at `base` + 7 of a file of `fileLength` bytes, whose 7
    /// header bytes are given. False when the header or the sizes do not agree.
    static bool readDirectory(std::span<const std::uint8_t> header, std::span<const std::uint8_t> directory,
                              std::uint32_t fileLength, std::uint32_t& idIndex, std::uint32_t& nameIndex,
                              std::uint32_t& dataArea);

    /// Takes the bytes of both indexes, as found at their offsets; false when
    /// any count, offset, name or entry points outside them or past the file.
    bool load(std::vector<std::uint8_t> idIndex, std::vector<std::uint8_t> nameIndex, std::uint32_t nameIndexOffset,
              std::uint32_t fileLength);
    void clear();

    std::uint32_t getCount() const { return idCount_; }
    std::uint32_t getNameCount() const { return nameCount_; }
    std::optional<SPMFSEntry> findId(std::uint32_t id) const;
    std::optional<SPMFSEntry> findName(const char* name) const;
    /// The entry and name at a position in name order.
    std::optional<SPMFSEntry> nameEntry(std::uint32_t index, const char** name) const;

private:
    std::uint32_t word(const std::vector<std::uint8_t>& bytes, std::size_t at) const;
    SPMFSEntry entryAt(const std::vector<std::uint8_t>& bytes, std::size_t at) const;
    std::size_t nameEntryAt(std::uint32_t index) const;

    std::vector<std::uint8_t> idIndex_;
    std::vector<std::uint8_t> nameIndex_;
    std::uint32_t nameIndexOffset_ = 0;
    std::uint32_t idCount_ = 0;
    std::uint32_t nameCount_ = 0;
};

/// Reads an archive through a disk file, keeping both indexes in memory.
class CPMFSFile : public CPDiskFile {
public:
    /// E_FAIL for anything that is not a whole MFS1 archive; the file's own
    /// code when it cannot be opened.
    [[nodiscard]] HRESULT open(const char16_t* path, std::uint32_t baseOffset);
    HRESULT close() override;

    /// With a buffer of at least the entry's size: reads the entry and sets
    /// `size` to it. Otherwise sets `size` to the size needed, the buffer to
    /// null and gives E_FAIL (size 0 when the id is unknown).
    [[nodiscard]] HRESULT readById(std::uint32_t id, std::uint8_t** buffer, std::uint32_t* size);
    [[nodiscard]] HRESULT readByName(const char* name, std::uint8_t** buffer, std::uint32_t* size);
    bool hasName(const char* name) const;
    std::uint32_t getCount() const { return index_.getCount(); }
    /// In name order; 0 and null outside the archive.
    std::uint32_t getEntryId(std::uint32_t index) const;
    const char* getEntryName(std::uint32_t index) const;

    static bool isMFSHeader(const std::uint8_t* bytes);

private:
    // An archive is opened at a base offset; the plain file's opening stays what it is for a caller that holds the
    // base, and is out of reach here, so that a two-argument call can only mean the archive's.
    [[nodiscard]] HRESULT open(const char16_t* path, std::uint32_t flags, int textMode) override {
        return CPDiskFile::open(path, flags, textMode);
    }
    [[nodiscard]] HRESULT load(std::uint32_t baseOffset);
    [[nodiscard]] HRESULT readEntry(const std::optional<SPMFSEntry>& entry, std::uint8_t** buffer, std::uint32_t* size);

    std::uint32_t baseOffset_ = 0;
    CPMFSIndex index_;
    bool loaded_ = false;
};

/// The sound player's reader: the archive stays mapped and entries are
/// handed out in place.
class CPMFSMappedFile : public CPMemoryMappedFile {
public:
    [[nodiscard]] HRESULT open(const char16_t* path, std::uint32_t baseOffset);
    HRESULT close() override;
    /// The entry's bytes inside the mapping, valid until the next lookup.
    [[nodiscard]] HRESULT readByName(const char* name, const std::uint8_t** data, std::uint32_t* size);

private:
    // As for the disk file's reader: a two-argument call means the archive's opening.
    [[nodiscard]] HRESULT open(const char16_t* path, std::uint32_t flags, int textMode) override {
        return CPMemoryMappedFile::open(path, flags, textMode);
    }

    std::uint32_t dataArea_ = 0;
    CPMFSIndex index_;
};

}  // namespace base
