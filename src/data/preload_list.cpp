/*
 * Derives the path of a data file's preload list, reads and checks such a list, and produces the
 * text of a new one. The reader takes the whole file into memory, splits it into lines and accepts
 * it only when the signature, the closing line and each name between them pass. Reader and writer
 * share the signature and end constants.
 */
#include "data/preload_list.h"

#include <string_view>

#include "data/data_errors.h"
#include "platform/os/file.h"
#include "platform/os/text.h"

namespace data {
namespace {

/// A name that stays inside the list's folder: no separator, no drive, not "." or "..".
bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The cast matters where char is signed: UTF-8 bytes above 0x7F would otherwise be negative
    // and count as control characters.
    for (const char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

}  // namespace

std::u16string preloadListPathOf(const std::u16string& dataFilePath) {
    const std::size_t slash = dataFilePath.find_last_of(u"\\/");
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const std::size_t dot = dataFilePath.find_last_of(u'.');
    // A dot in a folder name starts no extension: maps.v1/region becomes maps.v1/region.fpi.
    const std::size_t titleEnd = dot == std::u16string::npos || dot < nameStart ? dataFilePath.size() : dot;
    return dataFilePath.substr(0, titleEnd) + kPreloadListExtension;
}

base::HRESULT readPreloadList(const std::u16string& path, std::vector<std::u16string>& names) {
    names.clear();
    platform::File file;
    if (const platform::Error error =
            file.open(path, platform::FileAccess::Read, platform::FileDisposition::OpenExisting);
        error != platform::ERROR_SUCCESS)
        return base::fromWin32(error);
    // One byte more than the cap, so that a file of 65537 bytes shows as too long while one of
    // 65536 passes.
    std::string text(kMaxPreloadListBytes + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        std::uint32_t done = 0;
        const std::uint32_t wanted = static_cast<std::uint32_t>(text.size() - filled);
        if (wanted == 0) break;
        if (const platform::Error error = file.read(text.data() + filled, wanted, done);
            error != platform::ERROR_SUCCESS)
            return base::fromWin32(error);
        if (done == 0) break;
        filled += done;
    }
    if (filled > kMaxPreloadListBytes) return kErrDamagedDataFile;
    text.resize(filled);

    std::vector<std::string_view> lines;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // A last line without its line end is a list cut in the middle of a line.
        if (end == std::string_view::npos) return kErrDamagedDataFile;
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        rest.remove_prefix(end + 1);
    }
    if (lines.size() < 2 || lines.front() != kPreloadListSignature || lines.back() != kPreloadListEnd)
        return kErrDamagedDataFile;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (!isPlainFileName(lines[i])) return kErrDamagedDataFile;
        // Names go out as they are checked, so after a later bad name the caller's vector still
        // holds the earlier ones.
        names.push_back(platform::fromUtf8(lines[i]));
    }
    return base::S_OK;
}

std::string preloadListText(const std::vector<std::string>& names) {
    std::string text = std::string(kPreloadListSignature) + "\n";
    // Names are written unchecked; one that isPlainFileName refuses makes readPreloadList reject
    // the whole list.
    for (const std::string& name : names) text += name + "\n";
    return text + kPreloadListEnd + "\n";
}

}  // namespace data
