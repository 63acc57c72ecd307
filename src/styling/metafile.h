#pragma once

// Metafile pictures of vector symbols and flags: Windows metafiles (with or
// without the 22-byte placeable header), played record by record through our
// own filter onto a drawing context, scaled into a box and optionally
// mirrored. `CPMetafile` is what a symbol owns: it loads a file into the right
// kind of metafile object and forwards drawing to it.

#include "platform/gfx/bitmap.h"
#include "styling/pdc.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace styling {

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
    bool isLoaded() const { return loaded_; }

private:
    HRESULT playInto(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    bool loaded_ = false;
    std::size_t recordsAt_ = 0;  // offset of the first record in data_
    bool hasBounds_ = false;
    std::int16_t bounds_[4] = {0, 0, 0, 0};
};

/// Enhanced metafiles are recognised by their header but have no player here.
class CPEMF : public CPMF {
public:
    [[nodiscard]] HRESULT load(const char16_t* path) override;
    HRESULT unload() override;
    HRESULT play(CPDC*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) override {
        return base::E_NOTIMPL;
    }
    HRESULT drawToBitmap(CPDC*, const platform::BitmapRef&, bool, COLORREF) override { return base::E_NOTIMPL; }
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
    virtual void setMirror(bool vertical, bool value) {
        if (metafile_) metafile_->setMirror(vertical, value);
    }
    CPMF* get() const { return metafile_.get(); }

private:
    std::unique_ptr<CPMF> metafile_;
};

}  // namespace styling
