/*
 * Opens the graph file that belongs to a data file and hands out a view of its graph payload.
 * Mapping finds the payload in the mapped file or, when it is stored compressed, inflates it into
 * memory the object owns. Header views point into one of these two and dangle after unmapping.
 */
#include "data/road_graph.h"

#include "base/codec/compress.h"

namespace data {

using base::ByteView;

namespace {

constexpr std::size_t kGraphParcelField = 121;
/// A compressed graph parcel that claims to inflate beyond this is taken as damaged.
constexpr std::uint32_t kMaxInflatedPayload = 512u << 20;

}  // namespace

CPGraphFile::CPGraphFile(const SPGraphDataFile& dataFile, char nameLetter, bool split)
    : m_dataFile(dataFile), m_path(graphPathOf(dataFile.path, nameLetter, split)) {}

CPGraphFile::~CPGraphFile() {
    base::ignoreResult(m_file.close(),
                       "closing a file that was only read, or whose writes were checked, loses nothing");
}

// With name letter x, "a.dat" gives "a.xkvg" when split and "a.kvg" otherwise; without a dot the
// path is empty and map() fails.
std::u16string CPGraphFile::graphPathOf(const std::u16string& dataPath, char nameLetter, bool split) {
    const std::size_t dot = dataPath.rfind(u'.');
    if (dot == std::u16string::npos) return {};
    std::u16string path = dataPath.substr(0, dot);
    path += u'.';
    if (split) path += static_cast<char16_t>(nameLetter);
    path += u"kvg";
    return path;
}

bool CPGraphFile::map() {
    if (isMapped()) return !m_buffer.empty();
    if (m_path.empty() || m_damaged) return false;
    // A failed open does not set m_damaged, so a later call tries again.
    if (base::failed(m_file.openMapped(m_path.c_str(), base::kFileRead | base::kFileShareRead, 0))) {
        base::ignoreResult(m_file.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        return false;
    }
    const std::uint8_t* base = m_file.mapView(0, 0);
    m_buffer = ByteView(base, base ? m_file.getSize() : 0);
    if (!locatePayload()) {
        // A view that came is a file that was read: what it lacks no room will give it.
        m_damaged = base != nullptr;
        // Keeps m_damaged, so later calls fail without reopening the file.
        unmap();
        return false;
    }
    m_nLastUse = 0;
    return true;
}

bool CPGraphFile::locatePayload() {
    const ByteView file = m_buffer;
    const auto parcel = graph_bytes::follow32(file, kGraphParcelField);
    if (!parcel) return false;
    const auto framing = file.read<std::uint8_t>(*parcel + 2);
    const auto start = file.read<std::uint16_t>(*parcel + 3);
    if (!framing || !start || *start == 0) return false;
    // Stored plain: the start counts from its own field, so parcel 200 and start 20 give 200 + 3 +
    // 20 = 223.
    if ((*framing & 0x0F) == 0) {
        m_header = *parcel + 3 + *start;
        return m_header < file.size();
    }
    const auto inflatedSize = file.read<std::uint32_t>(*parcel + 9);
    const auto compressedSize = file.read<std::uint32_t>(*parcel + 13);
    // The size limit must hold before the allocation, and a start below 4 would wrap in the
    // subtraction further down.
    if (!inflatedSize || !compressedSize || *inflatedSize > kMaxInflatedPayload || *start < 4) return false;
    const std::uint8_t* stream = file.at(*parcel + 17, *compressedSize);
    if (!stream) return false;
    m_inflated.assign(*inflatedSize, 0);
    std::uint32_t length = *inflatedSize;
    base::CPZLib zlib;
    if (zlib.decompress(m_inflated.data(), length, stream, *compressedSize) != 0 || length != *inflatedSize) {
        m_inflated.clear();
        return false;
    }
    // From here offsets count within the inflated copy; a start of 20 gives header 16.
    m_buffer = ByteView(m_inflated.data(), m_inflated.size());
    m_header = *start - 4u;
    return m_header < m_buffer.size();
}

bool CPGraphFile::unmap() {
    const bool ok = !m_file.isOpen() || base::succeeded(m_file.close());
    m_buffer = {};
    m_header = 0;
    m_inflated.clear();
    // clear() alone would keep the capacity, up to 512 MiB, allocated.
    m_inflated.shrink_to_fit();
    m_nLastUse = -1;
    return ok;
}

ByteView CPGraphFile::getGraphHeader() const { return m_buffer.from(m_header).value_or(ByteView()); }

}  // namespace data
