/*
 * Fills a kernel configuration from the machine key, its draw-set sub-keys and the user key, or
 * from the text of a registry export, and writes part of it back. load consults a process-wide
 * result and calls loadFromRegistry only while that result is a failure. Both sources store texts
 * through setText under the names valueName gives, and both finish with checkBinaryFallbacks,
 * which decides the answer once the values are in. One loader serves several keys in turn and is
 * closed before it opens the next.
 */
#include "config/kernel_config.h"

#include <algorithm>
#include <string>

#include "base/io/disk_file.h"
#include "config/message_box.h"
#include "config/module_path.h"
#include "platform/os/file.h"

namespace kernel {

using base::CPString;
using base::E_FAIL;
using base::failed;
using base::HRESULT;
using base::kHKeyCurrentUser;
using base::kHKeyLocalMachine;
using base::S_OK;
using base::succeeded;
using Text = CPKernelConfig::Text;

namespace {

constexpr std::uint32_t kTextUnits = 260;
constexpr std::uint32_t kVolumesUnits = 256;
constexpr std::uint32_t kRegFileBytes = 10000;
constexpr char16_t kDrawSetKey[] = u"DrawSet";
constexpr char16_t kVolumesValue[] = u"Volumes";
constexpr char16_t kDivScaleValue[] = u"DivScale";
constexpr char16_t kUsePOIFileValue[] = u"UsePOIFile";
constexpr char16_t kRWCacheStatusValue[] = u"RWCacheStatus";
constexpr char16_t kDontReducePOIValue[] = u"DontReducePOI";
constexpr char16_t kAutoRunValue[] = u"AutoRun";
// The minus sign separates too, so "3-5" is the two volumes 3 and 5, not a range, and no piece can
// carry a sign.
constexpr char16_t kVolumeSeparators[] = u" \t;,-=:";
constexpr char16_t kProfileNotFound[] = u"Nie znaleziono profilu: ";
constexpr char16_t kMessageCaption[] = u"WENDAR";

/// Value names of the texts; the application folder's name depends on the program.
const char16_t* valueName(Text which) {
    // Reading, writing and the export search all take their names from here, so a new text needs a
    // case here and a place in the order lists below. The enumerator count is no text and falls
    // through to the empty name.
    switch (which) {
    case Text::applicationDir:
        return flavour().applicationDirValue;
    case Text::glPath:
        return u"GLPath";
    case Text::profilePath:
        return u"ProfilePath";
    case Text::metaPath:
        return u"MetaPath";
    case Text::objectCacheInit:
        return u"ObjectCacheInit";
    case Text::objectRWFile:
        return u"ObjectRWFile";
    case Text::objectRWBackupFile:
        return u"ObjectRWBackupFile";
    case Text::rasterPath:
        return u"RasterPath";
    case Text::defaultProfilePath:
        return u"DefaultProfilePath";
    case Text::defaultProfileBinaryPath:
        return u"DefaultProfileBinaryPath";
    case Text::customPath:
        return u"CustomPath";
    case Text::defaultGLPath:
        return u"DefaultGLPath";
    case Text::defaultGLBinaryPath:
        return u"DefaultGLBinaryPath";
    case Text::defaultMetaPath:
        return u"DefaultMetaPath";
    case Text::defaultMetaBinaryPath:
        return u"DefaultMetaBinaryPath";
    case Text::symbolPath:
        return u"SymbolPath";
    case Text::resource3DPath:
        return u"3DResourcePath";
    case Text::autoKVDF:
        return u"AutoKVDF";
    case Text::autoRoute:
        return u"AutoRoute";
    case Text::count:
        break;
    }
    return u"";
}

// The orders in which the values are read and written; stored configurations and exports depend on none of them,
// but they are kept as the programs have always used them.
constexpr Text kTextsBeforeStatus[] = {Text::glPath,          Text::profilePath,  Text::metaPath,
                                       Text::objectCacheInit, Text::objectRWFile, Text::objectRWBackupFile};
constexpr Text kTextsAfterStatus[] = {
    Text::rasterPath,    Text::defaultProfilePath,  Text::defaultProfileBinaryPath, Text::customPath,
    Text::defaultGLPath, Text::defaultGLBinaryPath, Text::defaultMetaPath,          Text::defaultMetaBinaryPath,
    Text::symbolPath,    Text::resource3DPath,
};
constexpr Text kSavedBeforeStatus[] = {Text::applicationDir,    Text::glPath,          Text::profilePath,
                                       Text::metaPath,          Text::objectCacheInit, Text::objectRWFile,
                                       Text::objectRWBackupFile};
// save writes fewer texts than a load reads: customPath, defaultProfileBinaryPath and
// defaultGLBinaryPath are in neither save list.
constexpr Text kSavedAfterStatus[] = {Text::rasterPath,      Text::defaultProfilePath,    Text::defaultGLPath,
                                      Text::defaultMetaPath, Text::defaultMetaBinaryPath, Text::symbolPath,
                                      Text::resource3DPath};
constexpr Text kRequiredForSave[] = {Text::applicationDir, Text::glPath, Text::profilePath, Text::metaPath,
                                     Text::defaultProfilePath};
constexpr Text kBinaryFallbacks[] = {Text::defaultProfileBinaryPath, Text::defaultGLBinaryPath,
                                     Text::defaultMetaBinaryPath};

/// The process-wide result of the last load.
HRESULT& lastLoadResult() {
    // One object for all instances. It starts as a failure so that the first load reads, and it is
    // handed out by reference so that load, forgetLoadResult and markLoaded can assign to it.
    static HRESULT result = E_FAIL;
    return result;
}

void readText(CPSettingsLoader& loader, CPKernelConfig& config, Text which) {
    char16_t buffer[kTextUnits];
    // A failed read leaves the text as it was: null on a fresh object, the earlier value on a
    // repeated load.
    if (succeeded(loader.readStringToBuffer(buffer, valueName(which), kTextUnits))) config.setText(which, buffer);
}

std::vector<std::int32_t> parseVolumes(const std::u16string& text) {
    std::vector<std::int32_t> volumes;
    std::size_t start = 0;
    // Takes one number from each non-empty piece. In "1, 2" the piece "1" ends at 1, the blank at
    // 2 gives an empty piece that is skipped, and "2" runs from 3 to the end at 4; start then
    // becomes 5 and the loop stops. An empty text gives an empty list.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(kVolumeSeparators, start);
        if (end == std::u16string::npos) end = text.size();
        if (end > start) {
            const CPString piece(text.c_str() + start, static_cast<int>(end - start));
            volumes.push_back(piece.scan(u"%d"));
        }
        start = end + 1;
    }
    return volumes;
}

std::u16string textOf(const CPString& s) { return std::u16string(s.getTextPtr(), s.getLength()); }

}  // namespace

// A product or version that is not set counts as empty. loadFromRegFile searches the export for
// this exact text, so a change here also changes which exports are recognised.
std::u16string CPKernelConfig::machineKeyPath() const {
    return std::u16string(kCompanyKey) + u"\\" + (getProductName() ? getProductName() : u"") + u"\\" +
           (getVersion() ? getVersion() : u"");
}

char16_t* CPKernelConfig::getKeyPath(char16_t* buffer, std::uint32_t size) const {
    if (!buffer || size == 0) return buffer;
    const std::u16string path = machineKeyPath();
    // One unit is kept for the terminator, and a longer path is cut without notice: a size of 5
    // yields "SOFT".
    const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
    std::copy(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
    return buffer;
}

// Null switches the files off, and so does "ok", since the comparison respects case.
void CPKernelConfig::setUsePOIFile(const char16_t* text) { usePOIFile_ = text && std::u16string_view(text) == u"OK"; }

const char16_t* CPKernelConfig::getModulePath() {
    // An empty first unit means "not found yet". A path needs room for its terminator, so at most
    // 259 units fit; a longer one leaves the buffer empty, and the next call asks again.
    if (modulePath_[0] == 0) {
        // The kernel is linked into the program, so its module is the program's file.
        const std::u16string path = runningModulePath();
        if (path.empty() || path.size() >= modulePath_.size()) return nullptr;
        std::copy(path.begin(), path.end(), modulePath_.begin());
        modulePath_[path.size()] = 0;
    }
    return modulePath_.data();
}

void CPKernelConfig::forgetLoadResult() { lastLoadResult() = E_FAIL; }
void CPKernelConfig::markLoaded() { lastLoadResult() = S_OK; }

HRESULT CPKernelConfig::load() {
    HRESULT& result = lastLoadResult();
    if (succeeded(result)) return result;
    // The stored result includes the check of the fallback files. When one of them is missing, the
    // next load reads everything again and may show the message again.
    result = loadFromRegistry();
    return result;
}

HRESULT CPKernelConfig::checkBinaryFallbacks() const {
    if (!flavour().requiresBinaryFallbacks) return S_OK;
    // Stops at the first fallback that fails, so one call shows at most one message. The message
    // names the path when one is configured but has no file, and the value name when nothing is
    // configured.
    for (Text which : kBinaryFallbacks) {
        const char16_t* path = getText(which);
        const bool missing = !path || !*path;
        if (!missing && platform::fileExists(path)) continue;
        const std::u16string message = std::u16string(kProfileNotFound) + (missing ? valueName(which) : path);
        showMessageBox(message.c_str(), kMessageCaption, kMessageBoxIconError);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CPKernelConfig::loadFromRegistry() {
    const std::u16string machineKey = machineKeyPath();
    CPSettingsLoader loader;
    // The key must be there to be read: asking whether it exists would make an empty one.
    if (failed(loader.openSettings(kHKeyLocalMachine, machineKey.c_str(), base::kKeyRead))) return E_FAIL;
    // From here on a missing value is no error: only the machine key itself and the fallback check
    // can make this method fail.
    readText(loader, *this, Text::applicationDir);
    char16_t usePoi[kTextUnits];
    if (succeeded(loader.readStringToBuffer(usePoi, kUsePOIFileValue, kTextUnits))) setUsePOIFile(usePoi);
    for (Text which : kTextsBeforeStatus) readText(loader, *this, which);
    base::ignoreResult(loader.readDWord(rwCacheStatus_, kRWCacheStatusValue),
                       "a value that is missing keeps its default");
    for (Text which : kTextsAfterStatus) readText(loader, *this, which);
    base::ignoreResult(loader.readDWord(dontReducePOI_, kDontReducePOIValue),
                       "a value that is missing keeps its default");
    base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");

    loadDrawSets(machineKey);

    // The user key is optional. Without it the auto-run switch and the two user texts keep what
    // the object already holds.
    if (succeeded(loader.openSettings(kHKeyCurrentUser, machineKey.c_str(), base::kKeyRead))) {
        base::ignoreResult(loader.readDWord(autoRun_, kAutoRunValue), "a value that is missing keeps its default");
        readText(loader, *this, Text::autoKVDF);
        readText(loader, *this, Text::autoRoute);
        base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
    }
    // Checked last, so a failure here still leaves the values that were read in the object.
    return checkBinaryFallbacks();
}

void CPKernelConfig::loadDrawSets(const std::u16string& machineKey) {
    const std::u16string drawSetKey = machineKey + u"\\" + kDrawSetKey;
    CPSettingsLoader loader;
    // Returns before the list is cleared, so without the key the draw sets already held remain.
    if (failed(loader.openSettings(kHKeyLocalMachine, drawSetKey.c_str(), base::kKeyRead))) return;
    base::CPArray<CPString> names;
    base::ignoreResult(
        loader.enumKeyNames(names),
        "where the sub-keys cannot be listed, as on the device, the list stays empty and there are no draw sets");
    // The names are collected first because the same loader goes on to open each sub-key.
    base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
    drawSets_.clear();
    // Every sub-key yields a set, in the order listed. One that cannot be opened keeps its id,
    // with no volumes and a divisor of 0; a sub-key "12" gets id 12.
    for (const CPString& name : names) {
        SPDrawSet set;
        set.id = name.scan(u"%d");
        const std::u16string key = drawSetKey + u"\\" + textOf(name);
        if (succeeded(loader.openSettings(kHKeyLocalMachine, key.c_str(), base::kKeyRead))) {
            char16_t volumes[kVolumesUnits];
            if (succeeded(loader.readStringToBuffer(volumes, kVolumesValue, kVolumesUnits)))
                set.volumes = parseVolumes(volumes);
            std::uint32_t divScale = 0;
            if (succeeded(loader.readDWord(divScale, kDivScaleValue)))
                set.divScale = static_cast<std::int32_t>(divScale);
            base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
        }
        drawSets_.push_back(std::move(set));
    }
}

HRESULT CPKernelConfig::save() {
    // Checked before createKey, so a refused save leaves the store untouched. Only null is
    // refused: a text that is set but empty passes.
    for (Text which : kRequiredForSave)
        if (!getText(which)) return E_FAIL;
    const std::u16string machineKey = machineKeyPath();
    CPSettingsLoader loader;
    HRESULT hr = loader.createKey(kHKeyLocalMachine, machineKey.c_str());
    if (failed(hr)) return hr;
    // A null text goes out as an empty one. The lambda uses whichever key the loader has open,
    // which lets the machine and the user texts share it.
    auto write = [&](Text which) {
        const char16_t* text = getText(which);
        hr = loader.writeString(text ? text : u"", valueName(which), base::kRegExpandString);
    };
    for (Text which : kSavedBeforeStatus) write(which);
    hr = loader.writeDWord(rwCacheStatus_, kRWCacheStatusValue);
    for (Text which : kSavedAfterStatus) write(which);
    hr = loader.closeSettings(true);

    // The user values lie under the same path in the other root, so the machine key is closed
    // first.
    if (succeeded(loader.openSettings(kHKeyCurrentUser, machineKey.c_str(), base::kKeyAllAccess))) {
        hr = loader.writeDWord(autoRun_, kAutoRunValue);
        write(Text::autoKVDF);
        write(Text::autoRoute);
        hr = loader.closeSettings(true);
    }
    return hr;
}

// Leaves the process-wide result alone: after this call load still reads the registry unless
// markLoaded is called. User values, draw sets and the two point-of-interest switches are not
// taken from the export.
HRESULT CPKernelConfig::loadFromRegFile(const char16_t* path) {
    base::CPDiskFile file;
    if (!path || failed(file.open(path, base::kFileRead, base::kTextAnsi))) return E_FAIL;
    std::u16string text(kRegFileBytes, u'\0');
    std::uint32_t got = 0;
    const HRESULT read = file.readText(text.data(), kRegFileBytes, &got);
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    if (failed(read)) return E_FAIL;
    // Cut to what was read; otherwise the zero units that fill the rest of the buffer would count
    // as text in the searches and bounds below.
    text.resize(got);

    // Lookups start at the key's first appearance, so entries above it are ignored.
    const auto keyAt = text.find(machineKeyPath());
    if (keyAt == std::u16string::npos) return E_FAIL;
    // Names are looked up with their quotes, so that "GLPath" is not found inside "DefaultGLPath".
    auto findName = [&](const char16_t* name) {
        std::u16string quoted(1, u'"');
        quoted.append(name);
        quoted.push_back(u'"');
        const auto at = text.find(quoted, keyAt);
        return at == std::u16string::npos ? at : at + quoted.size();
    };
    auto readValue = [&](Text which) {
        const auto end = findName(valueName(which));
        if (end == std::u16string::npos) return;
        // If "GLPath" with its quotes starts at 100, its 8 units end at 108, where the equals sign
        // stands; the opening quote is at 109 and the value starts at 110.
        const auto start = end + 2;  // past "=" and the opening quote
        if (start > text.size()) return;
        const auto close = text.find(u'"', start);
        // An unclosed or empty value leaves the text as it was.
        if (close == std::u16string::npos || close == start) return;
        setText(which, text.substr(start, close - start).c_str());
    };
    readValue(Text::applicationDir);
    for (Text which : kTextsBeforeStatus) readValue(which);
    if (const auto end = findName(kRWCacheStatusValue); end != std::u16string::npos) {
        const auto dword = text.find(u"dword:", end);
        // The prefix takes 6 units and the number 8 hex digits, and all 14 must lie within the
        // text. For "dword:0000000a" the piece is "0000000a", which reads as 10.
        if (dword != std::u16string::npos && dword + 6 + 8 <= text.size()) {
            const CPString hex(text.c_str() + dword + 6, 8);
            rwCacheStatus_ = static_cast<std::uint32_t>(hex.scan(u"%x"));
        }
    }
    for (Text which : kTextsAfterStatus) readValue(which);
    return checkBinaryFallbacks();
}

}  // namespace kernel
