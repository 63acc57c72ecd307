#pragma once

// The text index files: ten small text files written beside a data file
// while it is written, listing its texts and objects by final id and string
// offset. The search index generator reads them and the import deletes them
// afterwards. One set is open at a time; while none is open the writing
// functions do nothing.

#include "base/result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace manager {

using base::HRESULT;

/// The extensions of the ten files, in the order they are created.
inline constexpr const char16_t* kTextIndexExtensions[10] = {u"ti1", u"ti2", u"ti3", u"ti4", u"ti5",
                                                             u"ti6", u"gi1", u"gi2", u"gi3", u"gi4"};

/// The data file's path with its extension replaced (or added).
std::u16string textIndexPath(const std::u16string& dataFilePath, const char16_t* extension);

/// Creates the ten files beside the data file and writes their headers;
/// E_FAIL at the first that cannot be made, and writing stays off.
[[nodiscard]] HRESULT openTextIndexFiles(const char16_t* dataFilePath);
[[nodiscard]] HRESULT writeTextIndexString(const char* text, std::uint32_t offset);
[[nodiscard]] HRESULT writeTextIndexSettlement(std::uint32_t id, std::uint32_t nameOffset, std::uint32_t rank);
/// A street name with the settlement it lies in (0 for none).
[[nodiscard]] HRESULT writeTextIndexRoad(std::uint32_t id, std::uint32_t nameOffset, std::uint32_t settlementId);
[[nodiscard]] HRESULT writeTextIndexRouteNumber(std::uint32_t id, std::uint32_t nameOffset);
[[nodiscard]] HRESULT writeTextIndexAddressPointName(std::uint32_t id, std::uint32_t nameOffset);
[[nodiscard]] HRESULT writeTextIndexPOI(std::uint32_t id, std::uint32_t nameOffset, std::uint32_t streetOffset,
                                        std::uint32_t settlementId);
/// Lines of the files written on one thread and held back, so that records
/// encoded side by side list their lines in the order they are stored.
class CPTextIndexLines {
public:
    /// Hands the lines to the open files, file by file in the order they
    /// were written; nothing when no set is open.
    [[nodiscard]] HRESULT commit();

    /// Holds a line of one of the files back.
    void add(int slot, const char* line, std::size_t length) {
        lines_[static_cast<std::size_t>(slot)].append(line, length);
    }

private:
    std::array<std::string, 10> lines_;
};

/// While it lives, what the calling thread writes to the open files goes to
/// `into` instead.
class CPTextIndexCapture {
public:
    explicit CPTextIndexCapture(CPTextIndexLines& into);
    ~CPTextIndexCapture();
    CPTextIndexCapture(const CPTextIndexCapture&) = delete;
    CPTextIndexCapture& operator=(const CPTextIndexCapture&) = delete;

private:
    CPTextIndexLines* previous_;
};

/// Switches writing off and closes the files.
HRESULT closeTextIndexFiles();
bool textIndexFilesOpen();

}  // namespace manager
