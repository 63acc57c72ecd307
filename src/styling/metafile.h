#pragma once

// Metafile pictures of vector symbols and flags: Windows metafiles (with or
// without the 22-byte placeable header), played record by record through our
// own filter onto a drawing context, scaled into a box and optionally
// mirrored, and enhanced metafiles, played whole into bitmaps. `CPMetafile` is
// what a symbol owns: it loads a file into the right kind of metafile object
// and forwards drawing to it.

#include "platform/gfx/bitmap.h"
#include "styling/pdc.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Window;
}

namespace styling {

/// The clipboard cannot be opened (there is none to take or give a picture).
inline constexpr HRESULT kErrClipboardCantOpen = base::resultCode(0x800401D0u);
/// The clipboard holds no Windows metafile picture, or a damaged one (ERROR_NOT_FOUND as a result code).
inline constexpr HRESULT kErrClipboardNoMetafile = base::fromWin32(1168);

class CPMF {
public:
    /// Kinds of a loaded Windows metafile.
    enum : std::int32_t { kPlain = 1, kPlaceable = 2, kClipboard = 3 };

    virtual ~CPMF() = default;
    virtual std::int32_t getKind() const { return kind_; }
    [[nodiscard]] virtual HRESULT load(const char16_t* path) = 0;
    virtual HRESULT unload() = 0;
    virtual HRESULT spare() { return base::E_NOTIMPL; }
    /// Draws the picture into the box (x, y, width, height) of the context.
    virtual HRESULT play(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         bool unused) = 0;
    /// Draws the picture over the whole bitmap on a background colour.
    virtual HRESULT drawToBitmap(CPDC* dc, const platform::BitmapRef& bitmap, bool unused, COLORREF background) = 0;
    /// Puts a copy of the picture on the clipboard (the window is the clipboard's owner, unused here).
    virtual HRESULT copyToClipboard(const platform::Window* owner) = 0;
    /// Replaces the picture by the one on the clipboard.
    [[nodiscard]] virtual HRESULT pasteFromClipboard(const platform::Window* owner) = 0;
    virtual std::uint8_t* allocateData(std::uint32_t size);
    virtual HRESULT freeData();
    virtual void setMirror(bool vertical, bool value) { (vertical ? flipVertical_ : flipHorizontal_) = value; }
    bool isMirrored(bool vertical) const { return vertical ? flipVertical_ : flipHorizontal_; }

protected:
    std::int32_t kind_ = 0;
    std::vector<std::uint8_t> data_;
    bool flipVertical_ = false;
    bool flipHorizontal_ = false;
};

/// A Windows metafile: a header and a chain of records, checked when loaded.
class CPWMF : public CPMF {
public:
    [[nodiscard]] HRESULT load(const char16_t* path) override;
    /// Takes the bytes of a metafile file; the same checks as `load`.
    [[nodiscard]] HRESULT loadBytes(std::vector<std::uint8_t> bytes);
    HRESULT unload() override;
    HRESULT play(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                 bool unused) override;
    HRESULT drawToBitmap(CPDC* dc, const platform::BitmapRef& bitmap, bool unused, COLORREF background) override;
    /// Puts the metafile's records on the clipboard as a Windows metafile picture; kErrClipboardCantOpen
    /// without a clipboard, E_POINTER with nothing loaded.
    HRESULT copyToClipboard(const platform::Window* owner) override;
    /// Takes the clipboard's Windows metafile picture (kind 3); without one the clipboard's error, and the
    /// loaded picture stays.
    [[nodiscard]] HRESULT pasteFromClipboard(const platform::Window* owner) override;
    bool isLoaded() const { return loaded_; }

private:
    HRESULT playInto(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    bool loaded_ = false;
    std::size_t recordsAt_ = 0;  // offset of the first record in data_
    bool hasBounds_ = false;
    std::int16_t bounds_[4] = {0, 0, 0, 0};
};

/// An enhanced metafile: a header record, drawing records in logical units and an end record that may
/// carry the picture's palette. It is checked whole when loaded, so that a damaged picture is refused
/// rather than drawn in part, and played whole into bitmaps only.
class CPEMF : public CPMF {
public:
    [[nodiscard]] HRESULT load(const char16_t* path) override;
    /// Takes the bytes of an enhanced metafile file; the same checks as `load`.
    [[nodiscard]] HRESULT loadBytes(std::vector<std::uint8_t> bytes);
    HRESULT unload() override;
    /// An enhanced metafile is drawn only into bitmaps.
    HRESULT play(CPDC*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) override {
        return base::E_NOTIMPL;
    }
    HRESULT drawToBitmap(CPDC* dc, const platform::BitmapRef& bitmap, bool unused, COLORREF background) override;
    /// Enhanced metafiles take no part in the clipboard exchange: both answer 0 and do nothing.
    HRESULT copyToClipboard(const platform::Window*) override { return base::S_OK; }
    [[nodiscard]] HRESULT pasteFromClipboard(const platform::Window*) override { return base::S_OK; }
    bool isLoaded() const { return loaded_; }
    std::int32_t getPaletteEntryCount() const { return paletteEntries_; }
    const platform::PaletteRef& getPalette() const { return palette_; }

private:
    bool loaded_ = false;
    std::int32_t paletteEntries_ = 0;
    platform::PaletteRef palette_;
};

class CPMetafile {
public:
    CPMetafile() = default;
    virtual ~CPMetafile() = default;
    CPMetafile(const CPMetafile&) = delete;
    CPMetafile& operator=(const CPMetafile&) = delete;

    virtual bool isLoaded() const { return metafile_ != nullptr; }
    /// Unloads what is loaded, then tries the file as an enhanced, then as a Windows metafile.
    [[nodiscard]] virtual HRESULT load(const char16_t* path);
    virtual HRESULT unload();
    virtual HRESULT play(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         bool unused = false);
    virtual HRESULT drawToBitmap(CPDC* dc, const platform::BitmapRef& bitmap, bool unused, COLORREF background);
    /// Forwarded to the loaded metafile; E_FAIL when nothing is loaded.
    virtual HRESULT copyToClipboard(const platform::Window* owner);
    [[nodiscard]] virtual HRESULT pasteFromClipboard(const platform::Window* owner);
    virtual void setMirror(bool vertical, bool value) {
        if (metafile_) metafile_->setMirror(vertical, value);
    }
    CPMF* get() const { return metafile_.get(); }

private:
    std::unique_ptr<CPMF> metafile_;
};

}  // namespace styling
