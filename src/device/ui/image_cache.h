#pragma once
// The pictures and fonts of the device user interface, shared and counted.
// A picture is loaded once by name, from a file of the program folder or else
// from the skin picture archive "skins\graphics.mfs", and handed to every user
// until the last one gives it back. Fonts are kept the same way by face,
// weight and height. Every operation holds the UI drawing lock.

#include "base/io/mfs_file.h"
#include "base/text/cp_string.h"
#include "device/ui/skin_access.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawing_objects.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace device {

/// A cached picture; callers read it and never free it.
struct SPImageEntry {
    platform::BitmapRef bitmap;  // null when no picture was loaded
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t references = 0;
    /// Bytes of pixel data: height x bytes per row.
    std::int32_t size = 0;
};

struct SPFontEntry {
    platform::FontRef font;  // null when none could be made
    std::int32_t references = 0;
};

class CPImageCache {
public:
    /// The archive entries are read into one block of this size, which bounds an archived picture.
    static constexpr std::uint32_t kScratchSize = 0x60000;

    /// The one cache of the process.
    static CPImageCache& instance();

    CPImageCache();
    ~CPImageCache();
    CPImageCache(const CPImageCache&) = delete;
    CPImageCache& operator=(const CPImageCache&) = delete;

    /// The entry of the name with its count raised; loaded on the first request (also
    /// when loading fails: then without bitmap). A leading "@" is part of the name.
    SPImageEntry* acquireImage(const base::CPString& name);
    /// Copies bitmap, width, height and size of a cached name; false when not cached.
    bool findImage(const base::CPString& name, SPImageEntry& out);
    /// Lowers the count; at zero the picture is freed. Unknown names are ignored.
    void releaseImage(const base::CPString& name);
    /// Frees the picture whatever its count. Unknown names are ignored.
    void removeImage(const base::CPString& name);
    SPFontEntry* acquireFont(const base::CPString& face, std::int32_t weight, std::int32_t height);
    void releaseFont(const base::CPString& face, std::int32_t weight, std::int32_t height);
    /// Closes the archive; the next archive read opens it again.
    void closeImageArchive();
    /// The program path of a name in the program folder; empty for an empty name.
    std::u16string getAppFilePath(std::u16string_view name) const;

    /// The folder pictures are looked up in (a program path); the running program's by default.
    void setProgramFolder(std::u16string folder);
    /// Frees every picture and font, closes the archive and drops the scratch block.
    void clear();
    bool isArchiveOpen() const { return archiveOpen_; }
    std::size_t imageCount() const { return images_.size(); }

private:
    platform::BitmapRef loadPicture(std::u16string_view name);
    platform::BitmapRef loadFromFolder(std::u16string_view name, const std::u16string& path);
    platform::BitmapRef loadFromArchive(std::u16string_view name);
    static std::u16string fontKey(const base::CPString& face, std::int32_t weight, std::int32_t height);

    std::unique_ptr<std::uint8_t[]> scratch_;
    std::map<std::u16string, std::unique_ptr<SPImageEntry>> images_;
    std::map<std::u16string, std::unique_ptr<SPFontEntry>> fonts_;
    base::CPMFSFile archive_;
    bool archiveOpen_ = false;
    std::u16string folder_;
};

/// The process's cache as the controls' picture source: bitmaps and fonts by name, counted like entries.
CPImageSource& imageCacheSource();

}  // namespace device
