/*
 * Fills a key-to-name table from an optional text file beside a data file and answers lookups from
 * it. load settles the state once, decodes the file line by line and stores each name in a vector,
 * with a map from the key to its position there; lookup reads both. A missing, unreadable or
 * wrongly headed file is not reported to the caller: load still returns S_OK and the lookups fail
 * instead.
 */
#include "data/short_name_index.h"

#include "base/io/disk_file.h"
#include "base/text/code_page.h"
#include "platform/os/file.h"

#include <algorithm>

namespace data {

namespace {

constexpr char kSignature[] = "TEXT_SHORT_NAME_INDEX_FORMAT_1_0";
constexpr std::uint32_t kLineBuffer = 2048;

// A dot counts as the start of an extension only behind the last backslash: "C:\maps.v2\city"
// becomes "C:\maps.v2\city.tsi", not "C:\maps.tsi".
std::u16string withExtension(const std::u16string& path, const char16_t* extension) {
    const std::size_t slash = path.find_last_of(u'\\');
    const std::size_t dot = path.find_last_of(u'.');
    const std::u16string stem =
        dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash) ? path.substr(0, dot) : path;
    return stem + u"." + extension;
}

std::u16string trim(const std::u16string& text) {
    const auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

HRESULT CPShortNameIndex::load(const char16_t* dataFilePath, int codePage) {
    if (m_state != kNotLoaded) return base::S_OK;
    // Set before any work, so an attempt that finds nothing is final: a second call returns at
    // once, even with another path.
    m_state = kEmpty;
    if (!dataFilePath) return base::S_OK;
    const std::u16string path(dataFilePath);
    if (platform::fileExists(withExtension(path, u"bsi"))) {
        m_state = kBinaryIndex;
        return base::S_OK;
    }
    const std::u16string textPath = withExtension(path, u"tsi");
    if (!platform::fileExists(textPath)) return base::S_OK;
    // The state stays at text index even when opening or the signature check then fails; the map
    // is empty in that case, so lookup fails for want of the key.
    m_state = kTextIndex;
    base::CPDiskFile file;
    if (base::failed(file.open(textPath.c_str(), base::kFileRead | base::kFileShareRead))) return base::S_OK;

    // The whole file is read and cut into lines, so long lines stay whole.
    std::string bytes;
    for (;;) {
        char buffer[kLineBuffer];
        std::uint32_t got = 0;
        if (base::failed(file.read(buffer, kLineBuffer, &got)) || got == 0) break;
        bytes.append(buffer, got);
    }
    std::size_t cursor = 0;
    auto nextLine = [&](std::string& line) {
        if (cursor >= bytes.size()) return false;
        std::size_t end = bytes.find('\n', cursor);
        if (end == std::string::npos) end = bytes.size();
        line.assign(bytes, cursor, end - cursor);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        cursor = end + 1;
        return true;
    };
    std::string line;
    if (!nextLine(line)) return base::S_OK;
    if (line != kSignature) return base::S_OK;
    while (nextLine(line)) {
        std::u16string wide(line.size() + 1, u'\0');
        const int written = base::platformToWide(codePage, wide.data(), static_cast<int>(wide.size()), line.data(),
                                                 static_cast<int>(line.size()));
        if (written < 0) continue;
        wide.resize(static_cast<std::size_t>(written));
        const std::u16string text = trim(wide);
        if (text.empty()) continue;
        // Exactly one semicolon is accepted: "a;b" is kept, "a" and "a;b;c" are skipped. Blanks
        // beside the semicolon stay in the key or the name, since only the ends of the line were
        // trimmed.
        const std::size_t split = text.find(u';');
        if (split == std::u16string::npos || text.find(u';', split + 1) != std::u16string::npos) continue;
        m_values.push_back(text.substr(split + 1));
        // A repeated key moves to the later name; the earlier name stays in the vector
        // unreferenced.
        m_keys[text.substr(0, split)] = m_values.size() - 1;
    }
    return base::S_OK;
}

HRESULT CPShortNameIndex::lookup(const char16_t* key, char16_t* buffer, int capacity) const {
    if (m_state != kTextIndex || !key || !buffer || capacity <= 0) return base::E_FAIL;
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return base::E_FAIL;
    const std::u16string& value = m_values[it->second];
    // With capacity 4 the name "Warsaw" is cut to "War" and the terminator goes to position 3.
    const std::size_t count = std::min<std::size_t>(value.size(), static_cast<std::size_t>(capacity - 1));
    std::copy_n(value.data(), count, buffer);
    buffer[count] = 0;
    buffer[capacity - 1] = 0;
    return base::S_OK;
}

}  // namespace data
