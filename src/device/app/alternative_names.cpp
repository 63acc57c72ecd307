#include "device/app/alternative_names.h"

#include <algorithm>
#include <utility>

#include "base/io/disk_file.h"
#include "base/text/text_routines.h"
#include "config/translation.h"
#include "device/app/base_configuration.h"
#include "device/app/pages/language_page.h"
#include "device/app/qv_app.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr std::uint32_t kMaxLineLength = 198;
constexpr std::uint32_t kLineBuffer = 200;
constexpr char16_t kHeader[] = u"WENDAR_ALT_NAMES";
constexpr std::uint32_t kMessageExclamation = 0x30;

struct SPAlternativeNames {
    std::vector<std::pair<base::CPString, base::CPString>> pairs;
    base::CPString language;
    bool loaded = false;
};

SPAlternativeNames& table() {
    static SPAlternativeNames names;
    return names;
}

/// <0, 0, >0 by the folded units up to the end of the shorter name.
int compareNames(const base::CPString& a, const base::CPString& b) {
    const int n = std::min(a.getLength(), b.getLength());
    for (int i = 0; i < n; ++i) {
        const char16_t x = base::foldCharW(a[i], true), y = base::foldCharW(b[i], true);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

/// The table's order: by folded units, a name before the longer names that it begins. The comparison above cannot
/// order the table: "Ab" and "Ac" both equal "A", yet differ, so a sort by it may leave "A" out of the run of
/// entries that equal "Ab".
bool sortsBefore(const base::CPString& a, const base::CPString& b) {
    const int order = compareNames(a, b);
    return order != 0 ? order < 0 : a.getLength() < b.getLength();
}

void tell(const char16_t* key) {
    CQVApp* app = CQVApp::getApp();
    platform::messageBox(app ? app->getMainWindow() : nullptr, kernel::translate(key), kProductName,
                         kMessageExclamation);
}

/// One line without its line end and leading NULs; false at the end of the file.
bool readLine(base::CPDiskFile& file, base::CPString& line, bool& tooLong) {
    char16_t buffer[kLineBuffer] = {};
    std::uint32_t length = 0;
    const base::HRESULT hr = file.readLine(buffer, kLineBuffer, &length);
    if (base::failed(hr)) return false;
    std::u16string text(buffer, std::min(length, kLineBuffer - 1));
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n')) text.pop_back();
    text.erase(0, text.find_first_not_of(u'\0') == std::u16string::npos ? text.size() : text.find_first_not_of(u'\0'));
    if (!text.empty() && text.front() == u'\uFEFF') text.erase(0, 1);
    tooLong = hr == base::kLineContinues || text.size() > kMaxLineLength;
    line = text.c_str();
    return true;
}

void readPairs(base::CPDiskFile& file, SPAlternativeNames& names) {
    base::CPString line;
    bool tooLong = false;
    if (!readLine(file, line, tooLong)) return;
    if (!line.isEmpty() && (tooLong || line.find(kHeader) < 0)) {
        tell(tooLong ? u"APP_TRANSLATION_FILE_LINE_TOO_LONG" : u"APP_TRANSLATION_FILE_BAD_HEADER");
        return;
    }
    while (readLine(file, line, tooLong) && !line.isEmpty()) {
        if (tooLong) {
            tell(u"APP_TRANSLATION_FILE_LINE_TOO_LONG");
            return;
        }
        const int tab = line.reverseFind(u'\t');
        if (tab <= 0) continue;
        base::CPString name = line.left(tab), alternative = line.mid(tab + 1);
        if (base::wcsCompareFolded(name.getTextPtr(), alternative.getTextPtr(), false) == 0) continue;
        names.pairs.emplace_back(std::move(name), std::move(alternative));
    }
}

}  // namespace

void loadAlternativeNames() {
    SPAlternativeNames& names = table();
    CQVApp* app = CQVApp::getApp();
    const CPBaseConfiguration* config = app ? app->getBaseConfiguration() : nullptr;
    const base::CPString language = config ? config->language : base::CPString();
    if (language != names.language) {
        names.language = language;
        names.loaded = false;
    }
    if (names.loaded) return;
    names.pairs.clear();
    names.loaded = true;
    base::CPString path = language.isEmpty() ? base::CPString() : CPMenuLanguagePg::languageFilePath(language);
    if (path.isEmpty()) return;
    path = path.left(path.reverseFind(u'\\') + 1) + u"AltNames.trn";
    base::CPDiskFile file;
    if (base::failed(file.open(path.getTextPtr(), base::kFileRead, base::kTextUnicode))) return;
    readPairs(file, names);
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    std::stable_sort(names.pairs.begin(), names.pairs.end(),
                     [](const auto& a, const auto& b) { return sortsBefore(a.first, b.first); });
}

void forgetAlternativeNames() { table() = SPAlternativeNames{}; }

void findAlternativeNames(const base::CPString& name, std::vector<base::CPString>& alternatives) {
    if (name.isEmpty()) return;
    // The entries that equal a name are its shorter beginnings, which lie apart in the table, and the run of
    // the longer names that begin with it; the table is small, so every entry is asked, in table order.
    for (const auto& [entry, alternative] : table().pairs)
        if (compareNames(entry, name) == 0) alternatives.push_back(alternative);
}

}  // namespace device
