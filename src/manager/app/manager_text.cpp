/*
 * Converts text between UTF-8, UTF-16 and code page 1250, and adds helpers for sizes, versions,
 * paths and whole files. UTF-8 input passes through utf8ToString, which checks the bytes before
 * anything is written, and output in code page 1250 goes on through wideToCp1250. The functions
 * that fill a caller's buffer refuse a text that does not fit with its terminator instead of
 * cutting it. No state is kept between calls.
 */
#include "manager/app/manager_text.h"

#include "base/io/disk_file.h"
#include "base/text/code_page.h"
#include "base/text/text_routines.h"
#include "config/module_path.h"
#include "platform/os/file.h"
#include "platform/os/library.h"
#include "platform/os/path.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace manager {

using base::CPString;

namespace {

constexpr int kCp1250 = base::kCodePageCentralEurope;

// Counts UTF-16 units without the terminator, so a surrogate pair counts as two. The text must not
// be null; wideToCp1250 checks that first.
int lengthOf(const char16_t* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

bool wideToCp1250(const char16_t* text, char* buffer, int size) {
    if (!text || !buffer || size <= 0) return false;
    const int n = lengthOf(text);
    if (n + 1 > size) return false;
    // Only a count of n + 1, the text with its terminator, is taken as success. After any other
    // result the loop below rewrites the whole buffer, so "ł" (U+0142) would end as the byte 0x42.
    if (base::wideToCodePage(kCp1250, buffer, text, size) == n + 1) return true;
    // The code page could not be used: keep the low byte of every unit.
    for (int i = 0; i < n; ++i) buffer[i] = static_cast<char>(text[i] & 0xFF);
    buffer[n] = 0;
    return true;
}

bool cp1250ToWide(const char* text, char16_t* buffer, int size) {
    if (!text || !buffer || size <= 0) return false;
    const int n = static_cast<int>(std::strlen(text));
    if (n + 1 > size) return false;
    if (base::codePageToWide(kCp1250, buffer, text, size) == n + 1) return true;
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended: 0xB3 becomes
    // U+00B3, not U+FFB3.
    for (int i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(text[i]);
    buffer[n] = 0;
    return true;
}

bool utf8ToWideBuffer(const char* text, char16_t* buffer, int size) {
    if (!text || !buffer || size <= 0) return false;
    CPString wide;
    if (!utf8ToString(text, wide) || wide.getLength() + 1 > size) return false;
    std::memcpy(buffer, wide.getTextPtr(), (static_cast<std::size_t>(wide.getLength()) + 1) * sizeof(char16_t));
    return true;
}

bool utf8ToString(const char* text, CPString& out) {
    if (!text) return false;
    // Text that is not UTF-8 keeps the old value rather than gaining
    // replacement characters.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        // The lead byte tells how many continuation bytes follow: 0xC5 masked with 0xE0 gives
        // 0xC0, hence one. A stray continuation byte, or a lead byte from 0xF8 up, gives -1.
        int extra = *p < 0x80 ? 0 : (*p & 0xE0) == 0xC0 ? 1 : (*p & 0xF0) == 0xE0 ? 2 : (*p & 0xF8) == 0xF0 ? 3 : -1;
        // 0xC0 and 0xC1 could only begin an overlong form of an ASCII character.
        if (extra < 0 || (extra == 1 && *p < 0xC2)) return false;
        ++p;
        // A sequence cut short by the end of the text stops here, because the terminator is no
        // continuation byte; the pointer therefore never passes it.
        for (; extra > 0; --extra, ++p)
            if ((*p & 0xC0) != 0x80) return false;
    }
    out.fromUtf8(text);
    return true;
}

bool utf8ToCp1250(const char* text, char* buffer, int size) {
    CPString wide;
    return utf8ToString(text, wide) && wideToCp1250(wide.getTextPtr(), buffer, size);
}

bool utf8ToCp1250String(const char* text, CPString& out) {
    CPString wide;
    if (!utf8ToString(text, wide)) return false;
    std::vector<char> narrow(static_cast<std::size_t>(wide.getLength()) + 1);
    if (!wideToCp1250(wide.getTextPtr(), narrow.data(), static_cast<int>(narrow.size()))) return false;
    // Each byte becomes the unit of the same value.
    std::u16string units;
    // The bound leaves out the terminator. For "ł" the narrow byte is 0xB3 and the unit added is
    // U+00B3.
    for (std::size_t i = 0; i + 1 < narrow.size(); ++i) units.push_back(static_cast<unsigned char>(narrow[i]));
    out = CPString(units.c_str(), static_cast<int>(units.size()));
    return true;
}

// The file already exists when its name is returned, and nothing here deletes it again.
CPString makeTempFileName() {
    const std::u16string folder = platform::tempFolder();
    if (folder.size() > 260) return CPString();
    std::u16string path;
    if (platform::createTempFile(folder, u"NEW", path) != 0) return CPString();
    return CPString(path.c_str(), static_cast<int>(path.size()));
}

CPString formatSize(std::uint64_t bytes) {
    float v = static_cast<float>(bytes) / 1024.0f;
    int unit = v > 0 ? 1 : 0;
    // The first pass always divides, so non-zero sizes start at MB: 512000 bytes are 500 kB and
    // come out as "0.49 MB". A further pass needs a quotient above 1: 1572864 bytes stop at "1.50
    // MB", and exactly 1 GB stays "1024.00 MB". Zero leaves after one pass as "0.00 kB".
    for (;;) {
        const float t = v / 1024.0f;
        if (!(t > 1 || unit < 2)) break;
        v = t;
        ++unit;
        if (v < 1 || unit == 3) break;
    }
    static const char16_t* const kUnits[] = {u"bajtów", u"kB", u"MB", u"GB"};
    CPString text;
    text.format(u"%.2f %s", static_cast<double>(v), kUnits[unit]);
    return text;
}

CPString getProductVersion() {
    const std::u16string self = kernel::runningModulePath();
    std::filesystem::path host;
    platform::ModuleVersion version;
    if (self.empty() || platform::paths().toHost(self, host) != 0 || platform::readModuleVersion(host, version) != 0)
        return CPString();
    return CPString(version.productVersion.c_str(), static_cast<int>(version.productVersion.size()));
}

CPString fileNameOfPath(const CPString& path) {
    int at = path.reverseFind(u'/');
    if (at < 0) at = path.reverseFind(u'\\');
    if (at < 0) return CPString();
    return path.mid(at + 1);
}

// Counts upward until no file has the name: "map.txt" becomes "map(1).txt", and if that exists
// too, the number in brackets is read back and gives "map(2).txt".
void makeUniquePath(CPString& path) {
    while (platform::fileExists(std::u16string_view(path.getTextPtr(), static_cast<std::size_t>(path.getLength())))) {
        // Without a separator this is -1, which makes the folder empty and the name the whole
        // path.
        int separator = std::max(path.reverseFind(u'\\'), path.reverseFind(u'/'));
        const CPString folder = path.left(separator + 1);
        const CPString name = path.mid(separator + 1);
        // Searched in the name alone, so that a dot in a folder's name is not taken for the start
        // of an extension.
        const int dot = name.reverseFind(u'.');
        CPString title = dot >= 0 ? name.left(dot) : name;
        const CPString extension = dot >= 0 ? name.mid(dot) : CPString();
        int number = 0;
        const int open = title.find(u'(');
        if (open >= 0 && title.find(u')', open) > open) {
            number = title.mid(open + 1).scan(u"%d");
            title = title.left(open);
        }
        CPString unique;
        unique.format(u"%s(%d)%s", title.getTextPtr(), number + 1, extension.getTextPtr());
        path = folder + unique;
    }
}

int findText(const char16_t* text, const char16_t* what) {
    if (!text || !what) return -1;
    return base::wcsFind(text, what);
}

bool readWholeFile(const CPString& path, std::string& out) {
    base::CPDiskFile file;
    if (base::failed(file.open(path, base::kFileRead))) return false;
    std::uint32_t length = 0;
    if (base::failed(file.getLength(length))) return false;
    // From here on the old content of `out` is gone, even when the read then fails and false is
    // returned. An empty file skips the read and succeeds.
    out.assign(length, '\0');
    const bool ok = length == 0 || base::succeeded(file.readExact(out.data(), length));
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return ok;
}

}  // namespace manager
