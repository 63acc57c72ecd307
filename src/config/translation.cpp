/*
 * Fills one process-wide table from a UTF-16 file of KEY=text lines and looks texts up in it.
 * Loading joins the pieces of long lines, and each complete line is stored with its included file
 * and line breaks resolved. Lookups hand out pointers into the table and add an entry for a key
 * they do not find. Such a pointer therefore lasts until the table is cleared, which loading a
 * different path also does. The table has no lock, so threads must not use it at the same time.
 */
#include "config/translation.h"

#include <string>
#include <unordered_map>

#include "base/io/disk_file.h"
#include "base/text/cp_string.h"

namespace kernel {

using base::CPDiskFile;
using base::CPString;

namespace {

constexpr int kUtf16Text = base::kTextUnicode;
constexpr std::uint32_t kOpenForReading = base::kFileRead;
constexpr std::uint32_t kLineCapacity = 1024;
// Counted in bytes: the block holds half as many UTF-16 units, 512.
constexpr std::uint32_t kIncludeBlockBytes = 1024;
constexpr char16_t kIncludePrefix[] = u"file://";
constexpr int kIncludePrefixLength = 7;

struct TranslationTable {
    std::unordered_map<std::u16string, CPString> entries;
    bool loaded = false;
    CPString lastPath;
};

TranslationTable& table() {
    static TranslationTable instance;
    return instance;
}

// True for three capitals and an underscore, as in "TXT_OPEN". A terminator fails the range test,
// so a shorter text ends the loop before anything past its end is read.
bool isKey(const char16_t* text) {
    for (int i = 0; i < 3; ++i)
        if (text[i] < u'A' || text[i] > u'Z') return false;
    return text[3] == u'_';
}

/// The folder part of a path, with its trailing separator; empty when it has none.
CPString folderOf(const CPString& path) {
    int cut = -1;
    for (int i = 0; i < path.getLength(); ++i)
        if (path[i] == u'\\' || path[i] == u'/') cut = i;
    // "lang\en.txt" has its last separator at 4, so the first 5 characters, "lang\", are kept and
    // a file name can be appended directly.
    return cut < 0 ? CPString() : path.left(cut + 1);
}

/// An included text names a file beside the language file; anything that could lead out of that folder is refused.
bool isPlainFileName(const CPString& name) {
    if (name.isEmpty() || name.find(u"..") >= 0) return false;
    for (int i = 0; i < name.getLength(); ++i)
        if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':') return false;
    return true;
}

// A refused name or a file that does not open gives an empty text; a read that fails midway keeps
// what came before it.
CPString readIncludedText(const CPString& folder, const CPString& name) {
    CPString text;
    if (!isPlainFileName(name)) return text;
    CPDiskFile file;
    const CPString path = folder + name;
    if (base::failed(file.open(path, kOpenForReading, kUtf16Text))) return text;
    char16_t block[kIncludeBlockBytes / 2];
    for (;;) {
        std::uint32_t got = 0;
        if (base::failed(file.read(block, kIncludeBlockBytes, &got)) || got == 0) break;
        // `got` counts bytes, and each UTF-16 unit takes two.
        text += CPString(block, static_cast<int>(got / 2));
    }
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return text;
}

/// Backslash and n stand for a line break.
CPString expandLineBreaks(const CPString& text) {
    if (text.find(u"\\n") < 0) return text;
    std::u16string out;
    for (int i = 0; i < text.getLength(); ++i) {
        // The bounds test comes before the look at the next character, so a backslash at the very
        // end is copied as it is.
        if (text[i] == u'\\' && i + 1 < text.getLength() && text[i + 1] == u'n') {
            out += u"\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return CPString(out.c_str(), static_cast<int>(out.size()));
}

void takeLine(const CPString& line, const CPString& folder) {
    // The length test must stay first, because it makes the looks at positions 0 and 3 valid.
    // Lines starting with ";" are skipped as comments.
    if (line.getLength() <= 4 || line[0] == u';' || line[3] != u'_') return;
    // The first "=" divides the line, so "ABC_X=a=b" gives the key "ABC_X" and the text "a=b".
    const int equals = line.find(u'=');
    if (equals < 0) return;
    const CPString key = line.left(equals);
    CPString text = line.mid(equals + 1);
    if (text.find(kIncludePrefix) >= 0) text = readIncludedText(folder, text.mid(kIncludePrefixLength));
    // A key that occurs twice keeps its last text. Line breaks are expanded in included texts too.
    table().entries.insert_or_assign(std::u16string(key.getTextPtr(), key.getLength()), expandLineBreaks(text));
}

}  // namespace

int loadTranslationFile(const char16_t* path) {
    auto& state = table();
    const CPString requested(path);
    if (requested == state.lastPath) return 1;
    clearTranslations();
    // Set after the clearing, which empties `lastPath` as well.
    state.lastPath = requested;

    CPDiskFile file;
    if (base::failed(file.open(requested, kOpenForReading, kUtf16Text))) return 0;
    const CPString folder = folderOf(requested);
    char16_t buffer[kLineCapacity];
    CPString line;
    for (;;) {
        std::uint32_t count = 0;
        const base::HRESULT hr = file.readLine(buffer, kLineCapacity, &count);
        if (hr != base::S_OK && hr != base::kLineContinues) break;
        line += CPString(buffer, static_cast<int>(count));
        // A line longer than the buffer arrives in several pieces; they are collected in `line`
        // until a read reports its end.
        if (hr == base::kLineContinues) continue;
        takeLine(line, folder);
        line.empty();
    }
    // Takes a last line whose pieces were collected but whose end was never reported.
    if (!line.isEmpty()) takeLine(line, folder);
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    state.loaded = true;
    return 1;
}

const char16_t* translate(const char16_t* text) {
    if (!text) return u"TRANSLATION_ERROR";
    if (!*text || !text[1] || !text[2] || !text[3] || !isKey(text)) return text;
    auto& entries = table().entries;
    const std::u16string key(text);
    const auto found = entries.find(key);
    if (found != entries.end()) return found->second.getTextPtr();
    // Skips the prefix of three letters and underscore: an unknown "TXT_OPEN" is shown as "open".
    CPString fallback(text + 4);
    fallback.makeLower();
    // Stored so that the returned pointer outlives this call. Later insertions do not move the
    // map's elements, so pointers handed out earlier stay valid.
    return entries.emplace(key, fallback).first->second.getTextPtr();
}

void clearTranslations() {
    table().entries.clear();
    table().loaded = false;
    // Forgetting the path lets the same file be loaded again.
    table().lastPath.empty();
}

bool isTranslationLoaded() { return table().loaded; }

}  // namespace kernel
