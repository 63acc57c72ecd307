#include "device/ui/image_cache.h"

#include "base/text/code_page.h"
#include "config/module_path.h"
#include "config/translation.h"
#include "platform/gfx/image_file.h"
#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/storage.h"
#include "platform/window/messages.h"
#include "platform/window/screen_host.h"

#include <algorithm>
#include <mutex>

namespace device {
namespace {

constexpr char16_t kArchiveName[] = u"skins\\graphics.mfs";
constexpr char16_t kApplicationCaption[] = u"WENDAR";
// Archive entry names are 8-bit texts of at most this many bytes.
constexpr int kEntryNameBytes = 510;
constexpr std::int32_t kFaceLimit = 31;
// A picture may take at most this many screens' worth of pixels, and at most
// half the memory the device has free.
constexpr std::uint64_t kPictureScreens = 4;

/// Bytes of pixels a picture of the skin or a point of interest may claim on
/// this device, so that a damaged header cannot make it set aside more.
std::size_t pictureBudget() {
    std::uint64_t budget = platform::Bitmap::kMaxBytes;
    if (const platform::Device* device = platform::currentDevice();
        device && device->screenWidth() > 0 && device->screenHeight() > 0) {
        budget = std::min<std::uint64_t>(
            budget, kPictureScreens * 4 * static_cast<std::uint64_t>(device->screenWidth()) * device->screenHeight());
    }
    if (const std::uint64_t free = platform::memoryStatus().availPhys; free > 0)
        budget = std::min<std::uint64_t>(budget, free / 2);
    return static_cast<std::size_t>(budget);
}

bool contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != text.npos; }

std::u16string translated(const char16_t* key) { return kernel::translate(key); }

/// Fills the first text placeholder (%s or %S) with the name and the first number
/// placeholder (%d or %D) with the number. The format comes from a language file,
/// so it is never handed to a formatter: any other % stays as it is.
std::u16string fillTooLarge(std::u16string_view format, std::u16string_view name, int kilobytes) {
    std::u16string out;
    bool textDone = false, numberDone = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t next = i + 1 < format.size() ? format[i + 1] : 0;
        if (format[i] == u'%' && !textDone && (next == u's' || next == u'S')) {
            out += name;
            textDone = true;
            ++i;
        } else if (format[i] == u'%' && !numberDone && (next == u'd' || next == u'D')) {
            const std::string digits = std::to_string(kilobytes);
            out.append(digits.begin(), digits.end());
            numberDone = true;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::vector<std::uint8_t> readWholeFile(const std::u16string& path) {
    platform::File file;
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    if (file.open(path, platform::FileAccess::Read, platform::FileDisposition::OpenExisting) || file.size(size) ||
        size > platform::Bitmap::kMaxBytes)
        return bytes;
    bytes.resize(static_cast<std::size_t>(size));
    std::uint32_t done = 0;
    if (size && (file.read(bytes.data(), static_cast<std::uint32_t>(size), done) || done != size)) bytes.clear();
    return bytes;
}

void fillEntry(SPImageEntry& entry, const platform::BitmapRef& bitmap) {
    entry.bitmap = bitmap;
    entry.width = bitmap ? bitmap->width() : 0;
    entry.height = bitmap ? bitmap->height() : 0;
    entry.size = bitmap ? static_cast<std::int32_t>(static_cast<std::int64_t>(bitmap->height()) * bitmap->stride()) : 0;
}

}  // namespace

CPImageCache& CPImageCache::instance() {
    static CPImageCache cache;
    return cache;
}

CPImageCache::CPImageCache() = default;

CPImageCache::~CPImageCache() { clear(); }

void CPImageCache::setProgramFolder(std::u16string folder) {
    std::lock_guard lock(uiDrawingLock());
    folder_ = std::move(folder);
    while (!folder_.empty() && (folder_.back() == u'\\' || folder_.back() == u'/')) folder_.pop_back();
    closeImageArchive();
}

std::u16string CPImageCache::getAppFilePath(std::u16string_view name) const {
    if (name.empty()) return {};
    std::u16string folder = folder_.empty() ? platform::parentFolder(kernel::runningModulePath()) : folder_;
    while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    std::u16string path = folder + u'\\';
    path += name.front() == u'\\' ? name.substr(1) : name;
    return path;
}

SPImageEntry* CPImageCache::acquireImage(const base::CPString& name) {
    std::lock_guard lock(uiDrawingLock());
    if (!scratch_) scratch_ = std::make_unique<std::uint8_t[]>(kScratchSize);
    const std::u16string key(name.getTextPtr(), static_cast<std::size_t>(name.getLength()));
    auto found = images_.find(key);
    if (found == images_.end()) {
        auto entry = std::make_unique<SPImageEntry>();
        fillEntry(*entry, loadPicture(key));
        found = images_.emplace(key, std::move(entry)).first;
    }
    ++found->second->references;
    return found->second.get();
}

bool CPImageCache::findImage(const base::CPString& name, SPImageEntry& out) {
    std::lock_guard lock(uiDrawingLock());
    const auto found = images_.find(std::u16string(name.getTextPtr()));
    if (found == images_.end()) return false;
    const std::int32_t references = out.references;
    out = *found->second;
    out.references = references;
    return true;
}

void CPImageCache::releaseImage(const base::CPString& name) {
    std::lock_guard lock(uiDrawingLock());
    const auto found = images_.find(std::u16string(name.getTextPtr()));
    if (found == images_.end()) return;
    if (--found->second->references <= 0) images_.erase(found);
}

void CPImageCache::removeImage(const base::CPString& name) {
    std::lock_guard lock(uiDrawingLock());
    images_.erase(std::u16string(name.getTextPtr()));
}

std::u16string CPImageCache::fontKey(const base::CPString& face, std::int32_t weight, std::int32_t height) {
    std::u16string key(face.getTextPtr());
    const std::string numbers = ":W" + std::to_string(weight) + ":H" + std::to_string(height);
    key.append(numbers.begin(), numbers.end());
    return key;
}

SPFontEntry* CPImageCache::acquireFont(const base::CPString& face, std::int32_t weight, std::int32_t height) {
    std::lock_guard lock(uiDrawingLock());
    const std::u16string key = fontKey(face, weight, height);
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        auto entry = std::make_unique<SPFontEntry>();
        if (!face.isEmpty()) {
            platform::LogFont description;
            description.weight = weight;
            description.height = height;
            description.quality = 5;  // ClearType
            description.faceName.assign(face.getTextPtr(),
                                        static_cast<std::size_t>(std::min(face.getLength(), kFaceLimit)));
            entry->font = platform::createFontIndirect(description);
        }
        found = fonts_.emplace(key, std::move(entry)).first;
    }
    ++found->second->references;
    return found->second.get();
}

void CPImageCache::releaseFont(const base::CPString& face, std::int32_t weight, std::int32_t height) {
    std::lock_guard lock(uiDrawingLock());
    const auto found = fonts_.find(fontKey(face, weight, height));
    if (found == fonts_.end()) return;
    if (--found->second->references <= 0) fonts_.erase(found);
}

void CPImageCache::closeImageArchive() {
    std::lock_guard lock(uiDrawingLock());
    if (archiveOpen_)
        base::ignoreResult(archive_.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
    archiveOpen_ = false;
}

void CPImageCache::clear() {
    std::lock_guard lock(uiDrawingLock());
    images_.clear();
    fonts_.clear();
    closeImageArchive();
    scratch_.reset();
}

platform::BitmapRef CPImageCache::loadPicture(std::u16string_view name) {
    if (!name.empty() && name.front() == u'@') name.remove_prefix(1);
    if (name.empty()) return nullptr;
    const std::u16string path = getAppFilePath(name);
    if (platform::fileExists(path)) return loadFromFolder(name, path);
    return loadFromArchive(name);
}

platform::BitmapRef CPImageCache::loadFromFolder(std::u16string_view name, const std::u16string& path) {
    const bool bmp = contains(name, u".bmp") || contains(name, u".BMP");
    const bool jpeg = contains(name, u".jpg") || contains(name, u".JPG");
    if (!bmp && !jpeg) return nullptr;
    const std::vector<std::uint8_t> bytes = readWholeFile(path);
    platform::BitmapRef bitmap;
    const std::size_t budget = pictureBudget();
    if (bytes.empty() ||
        !(bmp ? platform::decodeBmp(bytes, bitmap, budget) : platform::decodeJpeg(bytes, bitmap, budget)))
        return nullptr;
    return bitmap;
}

platform::BitmapRef CPImageCache::loadFromArchive(std::u16string_view name) {
    if (!archiveOpen_) {
        const std::u16string archive = getAppFilePath(kArchiveName);
        if (platform::fileExists(archive)) archiveOpen_ = base::succeeded(archive_.open(archive.c_str(), 0));
        if (!archiveOpen_) return nullptr;
    }
    base::CPString lower(std::u16string(name).c_str());
    lower.makeLower();
    char entryName[kEntryNameBytes + 1] = {};
    base::wideToAnsi(entryName, lower.getTextPtr(), kEntryNameBytes + 1);
    entryName[kEntryNameBytes] = 0;

    std::uint8_t* buffer = scratch_.get();
    std::uint32_t size = kScratchSize;
    if (base::succeeded(archive_.readByName(entryName, &buffer, &size))) {
        platform::BitmapRef bitmap;
        const std::span<const std::uint8_t> bytes(scratch_.get(), size);
        const bool isBmp = size >= 2 && bytes[0] == 0x42 && bytes[1] == 0x4D;
        const std::size_t budget = pictureBudget();
        if ((isBmp ? platform::decodeBmp(bytes, bitmap, budget) : platform::decodeJpeg(bytes, bitmap, budget)) &&
            bitmap)
            return bitmap;
        platform::messageBox(nullptr, translated(u"APP_CANT_LOAD_GRAPHIC_RESOURCE"), kApplicationCaption,
                             platform::MB_OK | platform::MB_ICONERROR);
        platform::messageBox(nullptr, std::u16string(name), kApplicationCaption,
                             platform::MB_OK | platform::MB_ICONERROR);
        return nullptr;
    }
    if (size > kScratchSize) {
        const std::u16string text =
            fillTooLarge(translated(u"APP_GRAPHICS_TOO_LARGE_%S_%D"), name, static_cast<int>(kScratchSize / 1024));
        platform::messageBox(nullptr, text, translated(u"APP_GRAPHIC_ERROR"), platform::MB_OK | platform::MB_ICONERROR);
        platform::messageBox(nullptr, text, kApplicationCaption, platform::MB_OK | platform::MB_ICONERROR);
    }
    return nullptr;
}

namespace {
class CPImageCacheSource : public CPImageSource {
public:
    platform::BitmapRef acquireImage(const char16_t* name) override {
        if (!name || !*name) return nullptr;
        return CPImageCache::instance().acquireImage(name)->bitmap;
    }
    void releaseImage(const char16_t* name) override {
        if (name && *name) CPImageCache::instance().releaseImage(name);
    }
    platform::FontRef acquireFont(const char16_t* face, std::int32_t weight, std::int32_t height) override {
        if (!face || !*face) return nullptr;
        return CPImageCache::instance().acquireFont(face, weight, height)->font;
    }
    void releaseFont(const char16_t* face, std::int32_t weight, std::int32_t height) override {
        if (face && *face) CPImageCache::instance().releaseFont(face, weight, height);
    }
};
}  // namespace

CPImageSource& imageCacheSource() {
    static CPImageCacheSource source;
    return source;
}

}  // namespace device
