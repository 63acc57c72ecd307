#include "manager/writers/media_archive_w.h"

#include "base/io/disk_file.h"
#include "base/text/code_page.h"
#include "platform/os/file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

constexpr std::uint32_t kIdDirectory = 32;
constexpr std::uint32_t kIdRecordSize = 12;
constexpr std::uint32_t kNameRecordHead = 12;
constexpr std::uint32_t kCopyPiece = 1024;

std::uint32_t roundUp16(std::uint64_t v) { return static_cast<std::uint32_t>((v + 15) / 16 * 16); }

/// The entry name as the archive stores it: one ANSI byte per character.
std::string narrowName(const base::CPString& name) {
    std::string out(static_cast<std::size_t>(name.getLength()) + 1, '\0');
    base::wideToAnsi(out.data(), name.getTextPtr(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(name.getLength()));
    return out;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct NamedEntry {
    const SPMediaEntry* entry;
    std::string name;
};

/// Everything in front of the data area: header and both directories.
std::vector<std::uint8_t> buildDirectories(SPMediaList& list, std::uint32_t& totalSize) {
    const auto n = static_cast<std::uint32_t>(list.entries.size());
    std::vector<NamedEntry> byName;
    byName.reserve(n);
    for (const SPMediaEntry& e : list.entries) byName.push_back({&e, narrowName(e.name)});
    // Unsigned byte order, a prefix first: the order of the reader's search.
    std::stable_sort(byName.begin(), byName.end(), [](const NamedEntry& a, const NamedEntry& b) {
        return std::lexicographical_compare(
            a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
            [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
    });
    const std::uint32_t nameDirectory = roundUp16(kIdRecordSize * std::uint64_t{n} + 36);
    std::uint64_t recordEnd = std::uint64_t{nameDirectory} + 4 + 4 * std::uint64_t{n};
    std::vector<std::uint32_t> recordAt;
    for (const NamedEntry& e : byName) {
        recordAt.push_back(static_cast<std::uint32_t>(recordEnd));
        recordEnd += kNameRecordHead + e.name.size() + 1;
    }
    const std::uint32_t dataArea = roundUp16(recordEnd);
    std::uint64_t at = dataArea;
    for (SPMediaEntry& e : list.entries) {
        e.dataOffset = static_cast<std::uint32_t>(at);
        at = roundUp16(at + e.size);
    }
    totalSize = static_cast<std::uint32_t>(at);
    if (at > 0xFFFFFFFFu) totalSize = 0;

    std::vector<std::uint8_t> out{'M', 'F', 'S', '1', 1, 0, 0};
    put32(out, totalSize);
    put32(out, kIdDirectory);
    put32(out, nameDirectory);
    put32(out, dataArea);
    out.resize(kIdDirectory, 0);
    put32(out, n);
    for (const SPMediaEntry& e : list.entries) {
        put32(out, e.dataOffset);
        put32(out, e.size);
        put32(out, e.id);
    }
    out.resize(nameDirectory, 0);
    put32(out, n);
    for (std::uint32_t r : recordAt) put32(out, r);
    for (const NamedEntry& e : byName) {
        put32(out, e.entry->dataOffset);
        put32(out, e.entry->size);
        put32(out, e.entry->id);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
    }
    out.resize(dataArea, 0);
    return out;
}

/// Copies one listed file, which must still have its recorded size, and pads to 16.
HRESULT copyEntry(base::CPDiskFile& archive, const SPMediaEntry& entry) {
    base::CPDiskFile source;
    if (failed(source.open(entry.path.getTextPtr(), base::kFileRead | base::kFileShareRead))) return E_FAIL;
    std::uint32_t length = 0;
    if (failed(source.getLength(length)) || length != entry.size) return E_FAIL;
    std::uint8_t piece[kCopyPiece];
    std::uint32_t copied = 0;
    while (copied < entry.size) {
        std::uint32_t got = 0;
        if (failed(source.read(piece, std::min(kCopyPiece, entry.size - copied), &got)) || got == 0) return E_FAIL;
        if (failed(archive.writeExact(piece, got))) return E_FAIL;
        copied += got;
    }
    static const std::uint8_t zeros[16] = {};
    const std::uint32_t pad = roundUp16(entry.size) - entry.size;
    return pad ? archive.writeExact(zeros, pad) : S_OK;
}

}  // namespace

HRESULT addMediaFile(SPMediaList& list, const base::CPString& path, const base::CPString& name) {
    base::CPDiskFile file;
    if (failed(file.open(path.getTextPtr(), base::kFileRead | base::kFileShareRead))) return E_FAIL;
    std::uint32_t length = 0;
    if (failed(file.seek(0, base::kSeekEnd)) || failed(file.getLength(length))) return E_FAIL;
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    SPMediaEntry entry;
    entry.id = static_cast<std::uint32_t>(list.nextId++);
    entry.name = name;
    entry.name.makeLower();
    entry.path = path;
    entry.size = length;
    list.entries.push_back(std::move(entry));
    return S_OK;
}

HRESULT writeMfsArchive(const base::CPString& path, SPMediaList& list) {
    if (list.entries.empty()) return E_FAIL;
    std::uint32_t totalSize = 0;
    const std::vector<std::uint8_t> head = buildDirectories(list, totalSize);
    if (totalSize == 0) return E_FAIL;  // beyond what 32-bit offsets can address

    const std::u16string target(path.getTextPtr());
    const std::u16string beside = target + u".tmp";
    base::CPDiskFile archive;
    if (failed(archive.open(beside.c_str(), base::kFileWrite | base::kFileCreate))) return E_FAIL;
    HRESULT hr = archive.writeExact(head.data(), static_cast<std::uint32_t>(head.size()));
    for (const SPMediaEntry& entry : list.entries) {
        if (failed(hr)) break;
        hr = copyEntry(archive, entry);
    }
    std::uint32_t written = 0;
    if (!failed(hr)) hr = archive.getLength(written);
    if (!failed(hr) && written != totalSize) hr = E_FAIL;
    if (!failed(hr)) hr = archive.flush();
    if (failed(archive.close())) hr = E_FAIL;
    if (!failed(hr) && platform::replaceDurably(beside, target)) hr = E_FAIL;
    if (failed(hr)) {
        platform::deleteFile(beside);
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace manager
