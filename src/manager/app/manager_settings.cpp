/*
 * Reads the program's settings, writes the list of favourites back, appends to the log and keeps
 * the chosen language in the user's registry. Loading fills the settings object from an ini file
 * and then sets the switch that writeLog() tests, so nothing is logged until a load or
 * setLogSwitch() has turned it on. The language is stored apart from the ini file and does not
 * pass through the settings object.
 */
#include "manager/app/manager_settings.h"

#include "base/io/ini_file.h"
#include "base/text/wide_format.h"
#include "config/message_box.h"
#include "config/module_path.h"
#include "manager/app/import_config.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/registry_store.h"

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

namespace manager {

using base::CPString;

namespace {

std::u16string toStd(const CPString& s) {
    return std::u16string(s.getTextPtr(), static_cast<std::size_t>(s.getLength()));
}

CPString folderOr(const CPString& folder) { return folder.isEmpty() ? programFolder() : folder; }

// Reads into a temporary first, so a key that cannot be read leaves the caller's value, usually a
// default, as it was.
void readText(base::CPIniFile& ini, const char16_t* key, CPString& out) {
    CPString value;
    if (base::succeeded(ini.readString(value, key))) out = value;
}

void readInteger(base::CPIniFile& ini, const char16_t* key, std::int32_t& out) {
    CPString value;
    if (base::succeeded(ini.readString(value, key))) out = value.scan(u"%d");
}

// Atomic because writeLog() tests it before taking its lock.
std::atomic<std::int32_t> gLogSwitch{0};

}  // namespace

CPString programFolder() {
    const std::u16string self = kernel::runningModulePath();
    const std::u16string folder = platform::parentFolder(self);
    return CPString(folder.c_str(), static_cast<int>(folder.size()));
}

// Adds a backslash only where the folder does not end in a separator: "C:\a" and "b.ini" give
// "C:\a\b.ini", and "C:\a\" gives the same. An empty folder yields the bare name, not a path from
// the root.
CPString joinPath(const CPString& folder, const CPString& name) {
    if (folder.isEmpty()) return name;
    const char16_t last = folder[folder.getLength() - 1];
    if (last == u'\\' || last == u'/') return folder + name;
    return folder + CPString(u"\\") + name;
}

// Prefers settings.ini and turns to WendarManager.ini only when the first does not exist; the two
// are never merged. Favourites are appended to the list, so the object should be a fresh one.
void CPManagerSettings::load(const CPString& folder) {
    const CPString base = folderOr(folder);
    CPString path = joinPath(base, CPString(u"settings.ini"));
    if (!platform::fileExists(toStd(path))) path = joinPath(base, CPString(u"WendarManager.ini"));
    base::CPIniFile ini(base::kIniTextUtf16);
    if (base::succeeded(ini.load(path))) {
        if (ini.selectSection(u"Settings")) {
            readText(ini, u"FilePath", configPath);
            readText(ini, u"Title", title);
            readText(ini, u"UpdateFile", updateFile);
            readInteger(ini, u"Logger", logger);
            readText(ini, u"ServiceHost", serviceHost);
            readText(ini, u"ServicePass", servicePass);
            readText(ini, u"DeviceFolders", deviceFolders);
        }
        // Stays 0 when the section or its key is missing, and then no favourite is read.
        std::int32_t count = 0;
        if (ini.selectSection(u"ImportPOI")) {
            readText(ini, u"POICategories", categoriesFile);
            readText(ini, u"Destination", dataDestination);
            readText(ini, u"AudiosDestination", soundDestination);
            readText(ini, u"ImagesDestination", pictureDestination);
            readInteger(ini, u"Favourites", count);
        }
        // A count of 2 reads [Favourite0] and [Favourite1]. A missing section is skipped and later
        // entries move up, while a section without a URL still adds an empty entry.
        for (std::int32_t n = 0; n < count; ++n) {
            CPString section;
            section.format(u"Favourite%d", n);
            if (!ini.selectSection(section)) continue;
            CPString url;
            readText(ini, u"URL", url);
            favourites.push_back(url);
        }
        // The file is only read: dropping the changes keeps it as it is.
        ini.clear();
    }
    // Stands outside the block above, so the switch is also set from the object's present value
    // when no file could be loaded.
    setLogSwitch(logger);
}

// Writes to settings.ini alone and never creates it: where only WendarManager.ini exists, nothing
// is saved.
void CPManagerSettings::saveFavourites(const CPString& folder) {
    const CPString path = joinPath(folderOr(folder), CPString(u"settings.ini"));
    if (!platform::fileExists(toStd(path))) return;
    // A settings file kept read-only still takes the favourites: its protection
    // is lifted for the write and put back afterwards, also when the write fails.
    std::uint32_t attributes = 0;
    if (platform::fileAttributes(toStd(path), attributes) != platform::ERROR_SUCCESS) return;
    // Clears just the read-only bit and keeps the others: 0x21 becomes 0x20. The untouched value
    // in attributes is what the last line puts back.
    if (platform::setFileAttributes(toStd(path), attributes & ~platform::FILE_ATTRIBUTE_READONLY) !=
        platform::ERROR_SUCCESS)
        return;
    base::CPIniFile ini(base::kIniTextUtf16);
    if (base::succeeded(ini.load(path)) && ini.createSection(u"ImportPOI")) {
        // The values go into the file's text in memory; only the save below touches the disk.
        (void)ini.writeDWord(static_cast<std::uint32_t>(favourites.size()), u"Favourites");
        // Numbers run from 0, as load() expects. Sections left from a longer list are not removed
        // here, but the new count keeps load() from reaching them: with 2 favourites, an old
        // [Favourite2] is ignored.
        for (std::size_t n = 0; n < favourites.size(); ++n) {
            CPString section;
            section.format(u"Favourite%d", static_cast<int>(n));
            ini.createSection(section);
            (void)ini.writeString(favourites[n], u"URL");
        }
        // Favourites are a convenience: a file that cannot be written keeps the ones it held.
        (void)ini.save();
    }
    ini.clear();
    (void)platform::setFileAttributes(toStd(path), attributes);
}

void CPManagerSettings::applyTo(CPImportPOIConfig& config) const {
    config.dataDestination = dataDestination;
    config.soundDestination = soundDestination;
    config.pictureDestination = pictureDestination;
}

void setLogSwitch(std::int32_t value) { gLogSwitch = value; }

// Formats into a fixed buffer of 2048 units before taking the lock, so only the file name and the
// file itself are guarded. A %s argument must be a char16_t pointer, which is why callers pass
// getTextPtr().
void writeLog(const char16_t* format, ...) {
    if (gLogSwitch == 0 || !format) return;
    char16_t message[2048];
    va_list args;
    va_start(args, format);
    base::formatBounded(message, 2048, format, args);
    va_end(args);

    static std::mutex lock;
    static std::u16string name;
    std::lock_guard<std::mutex> hold(lock);
    const platform::SystemTime now = platform::localTime();
    // The name is chosen at the first message and kept, so one run writes to one file even when
    // the minute or the day changes.
    if (name.empty()) {
        CPString chosen;
        chosen.format(u"Mobiledevice.%02d%02d%02d-%02d%02d.txt", now.year, now.month, now.day, now.hour, now.minute);
        name = toStd(chosen);
    }
    platform::File file;
    const platform::Error error = file.open(name, platform::FileAccess::Write, platform::FileDisposition::OpenAlways);
    // Seeking to the end makes each message an addition to the file. If the file cannot be opened,
    // the message is shown in a box instead, with the error number in its caption.
    if (error != 0 || file.seek(0, platform::SeekOrigin::End) != 0) {
        CPString caption;
        caption.format(u"Failed (%d) create log!", static_cast<int>(error));
        kernel::showMessageBox(message, caption, kernel::kMessageBoxOk);
        return;
    }
    CPString line;
    line.format(u"%02d:%02d:%02d\t%s\r\n", now.hour, now.minute, now.second, message);
    std::string bytes;
    // Writes each UTF-16 unit with its low byte first: "A" (0x0041) becomes the bytes 41 00.
    for (int i = 0; i < line.getLength(); ++i) {
        bytes.push_back(static_cast<char>(line[i] & 0xFF));
        bytes.push_back(static_cast<char>(line[i] >> 8));
    }
    std::uint32_t done = 0;
    file.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), done);
    file.close();
}

namespace {

constexpr char16_t kLanguageKey[] = u"Software\\Wendar\\WendarManager";
constexpr char16_t kLanguageValue[] = u"Language";
constexpr std::uint32_t kRegDword = 4;

}  // namespace

// Gives 0, which is Polish, when the key or the value is missing or the data is not four bytes
// long.
std::int32_t storedLanguage() {
    auto& store = platform::RegistryStore::instance();
    platform::RegistryHandle key = 0;
    if (store.openKey(platform::kRegistryCurrentUser, kLanguageKey, key) != 0) return 0;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    std::uint32_t value = 0;
    // The lowest byte comes first, so 01 00 00 00 reads as 1. The cast on the last byte keeps its
    // shift by 24 out of the sign bit of an int.
    if (store.queryValue(key, kLanguageValue, type, data) == 0 && data.size() == 4)
        value = data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24;
    store.closeKey(key);
    return static_cast<std::int32_t>(value);
}

// The key is made when missing: on a fresh machine the choice would otherwise
// be lost at the next start.
bool storeLanguage(std::int32_t language) {
    auto& store = platform::RegistryStore::instance();
    platform::RegistryHandle key = 0;
    bool created = false;
    if (store.createKey(platform::kRegistryCurrentUser, kLanguageKey, key, created) != 0) return false;
    const std::uint32_t value = static_cast<std::uint32_t>(language);
    // The result is kept so that the key is closed whether or not the write succeeded.
    const bool stored = store.setValue(key, kLanguageValue, kRegDword, &value, 4) == 0;
    store.closeKey(key);
    return stored;
}

}  // namespace manager
