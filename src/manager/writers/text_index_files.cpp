/*
 * Writes the ten text index files through one process-wide set of open files and in-memory
 * buffers. A write function formats one line and passes it to appendLine, which either holds it in
 * the calling thread's CPTextIndexLines or appends it to the buffer of its file. Held lines join
 * the buffers on commit, and a buffer goes to disk when it is large enough or when the set is
 * closed. Opening comes first, since lines written while no set is on are dropped with S_OK. The
 * set has no lock, so uncaptured writes and commits must be made one at a time.
 */
#include "manager/writers/text_index_files.h"

#include "base/io/disk_file.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

// The headers are byte-exact: "\\t" is the two characters backslash and t,
// and the third line of the manoeuvre file has no leading ';'.
constexpr const char* kHeaders[10] = {
    ";ti1v1.0.0\r\n;Text Index: String table\r\n;STRING\\tSTRID\r\n;\r\n",
    ";ti2v1.0.0\r\n;Text Index: Road names\r\n;ROADID\\tSTRID\\tSETTLEMENTID\r\n;\r\n",
    ";ti3v1.1.0\r\n;Text Index: Settlement names\r\n;SETTLEMENTID\\tSTRID\\tRANK\r\n;\r\n",
    ";ti4v1.0.0\r\n;Text Index: Route numbers\r\n;ROUTENUMBERID\\tSTRID\r\n;\r\n",
    ";ti5v1.0.0\r\n;Text Index: Address point names\r\n;ADDRESSPOINTNAMEID\\tSTRID\r\n;\r\n",
    ";ti6v1.0.0\r\n;Text Index: POI information\r\n;POIID\\tNAMESTRID\\tSTREETSTRID\\tSETTLEMENTID\r\n;\r\n",
    ";gi1v1.1.0\r\n;Text Index: Link array\r\n;ROADID\\tFROMJUNCTID\\tTOJUNCTID\\tROADATTRIB\\tCALCATTRIB\r\n;\r\n",
    ";gi2v1.0.0\r\n;Text Index: Node array\r\n;JUNCTID\\tXCOORD\\tYCOORD\\tEXTERNALID\\tOUTROADID1\\t...\r\n;\r\n",
    ";gi3v1.0.0\r\n;Text Index: Manouver array\r\nMANID\\tMANFEATCODE\\tGDFIDCOUNT\\tCATID\\tGDFID\\t...\r\n;\r\n",
    ";gi4v1.0.0\r\n;Text Index: Renumarating road index\r\n;ROADID\\tKVDFROADID\r\n;\r\n",
};

// The values index files, pending, kHeaders and kTextIndexExtensions alike, so their orders must
// agree. The write functions here use slots 0 to 5; slots 6 to 9 get just their headers from this
// code.
enum FileSlot { kStrings = 0, kRoads = 1, kSettlements = 2, kRouteNumbers = 3, kAddressPointNames = 4, kPOIs = 5 };

// The set of open files; writes are buffered and reach the disk when the set
// is closed, or earlier when a buffer fills.
struct TextIndexSet {
    std::array<std::unique_ptr<base::CPDiskFile>, 10> files;
    std::array<std::string, 10> pending;
    // Set once all ten files are open with their headers written; a half-opened set stays off and
    // takes no lines.
    bool on = false;
};

TextIndexSet& textIndexSet() {
    static TextIndexSet set;
    return set;
}

// A threshold, not a limit: a buffer of 65,530 bytes that takes a 10-byte line reaches 65,540 and
// is then written whole.
constexpr std::size_t kFlushAt = 64 * 1024;

HRESULT flushSlot(TextIndexSet& set, int slot) {
    std::string& buffer = set.pending[slot];
    if (buffer.empty() || !set.files[slot]) return S_OK;
    const HRESULT hr = set.files[slot]->writeExact(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    // Emptied even when the write failed, so the same bytes are not sent twice; the caller learns
    // of the loss from the result alone.
    buffer.clear();
    return failed(hr) ? hr : S_OK;
}

// The lines that the calling thread holds back, if any.
thread_local CPTextIndexLines* capturing = nullptr;

HRESULT appendToFiles(int slot, const char* line, std::size_t length) {
    TextIndexSet& set = textIndexSet();
    if (!set.on) return S_OK;
    set.pending[slot].append(line, length);
    return set.pending[slot].size() >= kFlushAt ? flushSlot(set, slot) : S_OK;
}

HRESULT appendLine(int slot, const char* line, std::size_t length) {
    if (!capturing) return appendToFiles(slot, line, length);
    // With no set open the line is dropped here, so the holder does not grow for nothing.
    if (textIndexSet().on) capturing->add(slot, line, length);
    return S_OK;
}

void closeAll(TextIndexSet& set) {
    for (int i = 0; i < 10; ++i) {
        // Buffered lines are flushed just for a set that is still on; after a failed open there
        // are files to close but no lines to save.
        if (set.on)
            base::ignoreResult(flushSlot(set, i),
                               "only a set left open by an earlier run is flushed here; closing the files flushes them "
                               "first and reports that");
        set.pending[i].clear();
        if (set.files[i])
            base::ignoreResult(set.files[i]->close(),
                               "closing a file that was only read, or whose writes were checked, loses nothing");
        set.files[i].reset();
    }
    set.on = false;
}

}  // namespace

// Calls appendToFiles directly, so lines committed while a capture is active are not captured
// again. A failure in one slot does not stop the others, and any failure is reported as E_FAIL.
HRESULT CPTextIndexLines::commit() {
    HRESULT result = S_OK;
    for (std::size_t slot = 0; slot < lines_.size(); ++slot) {
        std::string& lines = lines_[slot];
        if (!lines.empty() && failed(appendToFiles(static_cast<int>(slot), lines.data(), lines.size())))
            result = E_FAIL;
        // Swapping with an empty string also gives the memory back, and a second commit finds
        // nothing to add.
        std::string().swap(lines);
    }
    return result;
}

// Keeping the previous target lets captures nest. They must end in reverse order, on the thread
// that began them, and the lines object must outlive the capture.
CPTextIndexCapture::CPTextIndexCapture(CPTextIndexLines& into) : previous_(capturing) { capturing = &into; }

CPTextIndexCapture::~CPTextIndexCapture() { capturing = previous_; }

std::u16string textIndexPath(const std::u16string& dataFilePath, const char16_t* extension) {
    const std::size_t slash = dataFilePath.find_last_of(u"\\/");
    const std::size_t dot = dataFilePath.find_last_of(u'.');
    std::u16string path = dataFilePath;
    // A dot counts only after the last separator: maps/a.b.dat becomes maps/a.b.ti1, while
    // data.v1/map keeps its folder name and becomes data.v1/map.ti1.
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) path.resize(dot);
    return path + u"." + extension;
}

HRESULT openTextIndexFiles(const char16_t* dataFilePath) {
    TextIndexSet& set = textIndexSet();
    // Any earlier set is closed before the path is checked, so a null path also ends the set that
    // was open.
    closeAll(set);
    if (!dataFilePath) return E_FAIL;
    const std::u16string base(dataFilePath);
    for (int i = 0; i < 10; ++i) {
        auto file = std::make_unique<base::CPDiskFile>();
        const std::u16string path = textIndexPath(base, kTextIndexExtensions[i]);
        if (failed(file->open(path.c_str(), base::kFileWrite | base::kFileCreate))) return E_FAIL;
        // Stored before the header is written, so that after a failure the next closeAll still
        // finds the file and closes it.
        set.files[i] = std::move(file);
        if (failed(set.files[i]->writeExact(kHeaders[i], static_cast<std::uint32_t>(std::strlen(kHeaders[i])))))
            return E_FAIL;
    }
    set.on = true;
    return S_OK;
}

HRESULT writeTextIndexString(const char* text, std::uint32_t offset) {
    if (!textIndexSet().on) return S_OK;
    std::string line(text ? text : "");
    // These three characters would split the line or add a column. The text A, tab, B with offset
    // 17 is written as A, space, B, tab, 17.
    for (char& c : line)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    // The longest case is a tab, ten digits, CR, LF and the terminator, 14 bytes.
    char number[16];
    const int n = std::snprintf(number, sizeof(number), "\t%u\r\n", offset);
    line.append(number, static_cast<std::size_t>(n));
    return appendLine(kStrings, line.data(), line.size());
}

HRESULT writeTextIndexSettlement(std::uint32_t id, std::uint32_t nameOffset, std::uint32_t rank) {
    char line[48];
    // Three ten-digit numbers with two tabs, CR LF and the terminator take 35 bytes, so the line
    // is never cut and n is its true length.
    const int n = std::snprintf(line, sizeof(line), "%u\t%u\t%u\r\n", id, nameOffset, rank);
    return appendLine(kSettlements, line, static_cast<std::size_t>(n));
}

HRESULT writeTextIndexRoad(std::uint32_t id, std::uint32_t nameOffset, std::uint32_t settlementId) {
    char line[48];
    const int n = std::snprintf(line, sizeof(line), "%u\t%u\t%u\r\n", id, nameOffset, settlementId);
    return appendLine(kRoads, line, static_cast<std::size_t>(n));
}

HRESULT writeTextIndexRouteNumber(std::uint32_t id, std::uint32_t nameOffset) {
    char line[32];
    const int n = std::snprintf(line, sizeof(line), "%u\t%u\r\n", id, nameOffset);
    return appendLine(kRouteNumbers, line, static_cast<std::size_t>(n));
}

HRESULT writeTextIndexAddressPointName(std::uint32_t id, std::uint32_t nameOffset) {
    char line[32];
    const int n = std::snprintf(line, sizeof(line), "%u\t%u\r\n", id, nameOffset);
    return appendLine(kAddressPointNames, line, static_cast<std::size_t>(n));
}

HRESULT writeTextIndexPOI(std::uint32_t id, std::uint32_t nameOffset, std::uint32_t streetOffset,
                          std::uint32_t settlementId) {
    char line[64];
    const int n = std::snprintf(line, sizeof(line), "%u\t%u\t%u\t%u\r\n", id, nameOffset, streetOffset, settlementId);
    return appendLine(kPOIs, line, static_cast<std::size_t>(n));
}

HRESULT closeTextIndexFiles() {
    TextIndexSet& set = textIndexSet();
    HRESULT result = S_OK;
    if (set.on)
        for (int i = 0; i < 10; ++i) result = base::firstFailure(result, flushSlot(set, i));
    // Switched off before closeAll, which would otherwise flush again and discard the result.
    set.on = false;
    closeAll(set);
    return result;
}

bool textIndexFilesOpen() { return textIndexSet().on; }

}  // namespace manager
