/*
 * Cuts the road graph parcel out of a map data file and wraps it as a file of its own. The front
 * of the data file is read in steps, the parcel is located and checked in those bytes, and header,
 * parcel copy and trailer are put together in memory. Only then is the target file opened for
 * writing. Offsets count from the field that holds them, both in the data file and in the new
 * header.
 */
#include "manager/writers/road_graph_file_w.h"

#include "base/codec/byte_view.h"
#include "base/codec/kvdf_scrambler.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/record_bytes.h"
#include "platform/os/file.h"

#include <algorithm>
#include <cstring>

namespace manager {

using base::E_FAIL;
using base::S_OK;

namespace {

constexpr std::uint32_t kNoOffset = 0x80000000u;
// Reaches to the end of the 32-bit data size at byte 5, which follows the 16-bit payload size at
// byte 3.
constexpr std::uint32_t kParcelHeadSize = 9;
constexpr std::uint32_t kDataFileAlbumAt = 66;
constexpr std::uint32_t kDataFileVolumeAt = 70;
constexpr char kTrailer[4] = {'M', 'J', 'B', 'M'};

// Reads the file on from where `out` ends, up to `want` bytes or its end.
bool readOnTo(platform::File& file, std::uint64_t size, std::size_t want, std::vector<std::uint8_t>& out) {
    // The size of `out` doubles as the position in the file: nothing seeks, so `out` must hold
    // exactly what was read from this file so far.
    const std::size_t have = out.size();
    // Stopping at the file's end still counts as success; the checked reads of the callers then
    // find the bytes lacking.
    const auto until = static_cast<std::size_t>(std::min<std::uint64_t>(want, size));
    if (until <= have) return true;
    out.resize(until);
    std::uint32_t done = 0;
    return file.read(out.data() + have, static_cast<std::uint32_t>(until - have), done) == platform::ERROR_SUCCESS &&
           done == until - have;
}

// The data file as far as the end of its road graph parcel, which follows
// its config parcel near the start: a country's file holds hundreds of
// megabytes of regions behind it that the graph file does not need. Less
// when the file ends before; damage is for the caller to find.
bool readUpToGraph(const std::u16string& path, std::vector<std::uint8_t>& out) {
    platform::File file;
    if (file.open(path, platform::FileAccess::Read, platform::FileDisposition::OpenExisting) != platform::ERROR_SUCCESS)
        return false;
    std::uint64_t size = 0;
    // The limit also keeps every read length within the 32-bit count that the read call takes.
    bool ok = file.size(size) == platform::ERROR_SUCCESS && size < 0x7FFFFFFFu;
    const std::size_t field = kKvdfHeaderSize + kBlockRoadGraph;
    // Three reads, each telling how far the next must go: the offset block, the parcel's head, the
    // whole parcel.
    ok = ok && readOnTo(file, size, kKvdfHeaderSize + kKvdfOffsetBlockSize, out);
    const auto relative = base::ByteView(out.data(), out.size()).read<std::uint32_t>(field);
    // Without a parcel this still succeeds; makeRoadGraphFile refuses the bytes afterwards.
    if (ok && relative && *relative != kNoOffset) {
        const std::size_t parcel = field + *relative;
        ok = readOnTo(file, size, parcel + kParcelHeadSize, out);
        // A new view, because growing `out` may have moved its storage and left the earlier one
        // dangling.
        const base::ByteView bytes(out.data(), out.size());
        const auto dataSize = bytes.read<std::uint32_t>(parcel + 5);
        const auto payload = bytes.read<std::uint16_t>(parcel + 3);
        if (ok && dataSize && payload) ok = readOnTo(file, size, parcel + 3u + *payload + *dataSize, out);
    }
    file.close();
    return ok;
}
}  // namespace

HRESULT makeRoadGraphFile(const std::vector<std::uint8_t>& dataFile, std::vector<std::uint8_t>& out,
                          SPRoadGraphFileInfo* info) {
    const base::ByteView bytes(dataFile.data(), dataFile.size());
    const std::size_t field = kKvdfHeaderSize + kBlockRoadGraph;
    const auto relative = bytes.read<std::uint32_t>(field);
    if (!relative || *relative == kNoOffset) return E_FAIL;
    const std::size_t parcel = field + *relative;
    const auto dataSize = bytes.read<std::uint32_t>(parcel + 5);
    const auto payload = bytes.read<std::uint16_t>(parcel + 3);
    // The payload size counts from byte 3, so it must be at least 6 to cover the data size field
    // that ends at byte 9.
    if (!dataSize || !payload || *payload + 3u < kParcelHeadSize) return E_FAIL;
    // A payload size of 6 and a data size of 1000 make a parcel of 1009 bytes.
    const std::size_t length = 3u + *payload + *dataSize;
    const auto whole = bytes.sub(parcel, length);
    if (!whole) return E_FAIL;

    // Filled locally and copied out at the end, so a failed call leaves the caller's `info` as it
    // was.
    SPRoadGraphFileInfo found;
    if (base::failed(base::unmaskKvdfFileGuid(bytes, found.identifier))) return E_FAIL;
    found.dataSet = bytes.read<std::uint32_t>(kDataFileAlbumAt).value_or(0);
    found.volume = bytes.read<std::uint32_t>(kDataFileVolumeAt).value_or(0);

    // Replaces whatever `out` held; header bytes not set below stay zero.
    out.assign(kGraphFileHeaderSize, 0);
    std::memcpy(out.data() + kGraphFileIdentifierAt, found.identifier, 16);
    put<std::uint32_t>(out, kGraphFileDataSetAt, found.dataSet);
    put<std::uint32_t>(out, kGraphFileVolumeAt, found.volume);
    // 125 - 121 = 4: the parcel starts right behind this last header field.
    put<std::uint32_t>(out, kGraphFileParcelAt, kGraphFileHeaderSize - kGraphFileParcelAt);
    out.insert(out.end(), whole->data(), whole->data() + whole->size());
    out.insert(out.end(), kTrailer, kTrailer + sizeof kTrailer);
    if (info) *info = found;
    return S_OK;
}

HRESULT writeRoadGraphFile(const std::u16string& dataPath, const std::u16string& graphPath, SPRoadGraphFileInfo* info) {
    std::vector<std::uint8_t> dataFile, graphFile;
    if (!readUpToGraph(dataPath, dataFile) || base::failed(makeRoadGraphFile(dataFile, graphFile, info))) return E_FAIL;
    platform::File file;
    if (const platform::Error opened =
            file.open(graphPath, platform::FileAccess::Write, platform::FileDisposition::CreateAlways);
        opened != platform::ERROR_SUCCESS)
        return base::fromWin32(opened);
    // The first error says why the file could not be written; a short write with none is a full disk.
    std::uint32_t done = 0;
    platform::Error error = file.write(graphFile.data(), static_cast<std::uint32_t>(graphFile.size()), done);
    if (!error && done != graphFile.size()) error = platform::ERROR_DISK_FULL;
    // The file is closed whatever the write gave, but a close error counts only when no earlier
    // one is known.
    if (const platform::Error closed = file.close(); !error) error = closed;
    // Deleted after closing, so that a partly written graph is not left for a reader to map.
    if (error) platform::deleteFile(graphPath);
    return base::fromWin32(error);
}

}  // namespace manager
