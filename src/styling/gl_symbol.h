#pragma once

// Symbols: the style of a point on the map, a small picture placed at a
// screen point by one of nine anchor positions. A raster symbol shows a
// bitmap from the symbol folder (optionally over a cell of the library's
// image list); a vector symbol a metafile scaled to its size. Both draw
// colour-keyed and draw the marks of selected and focused objects.

#include "platform/gfx/bitmap.h"
#include "styling/gl_object.h"
#include "styling/metafile.h"

namespace styling {

using platform::Point;
using platform::Rect;
using platform::Size;

/// A symbol's picture and its size in hundredths of a millimetre when it was set.
struct SPSymbolBitmap {
    platform::BitmapRef bitmap;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Size pixelSize() const { return bitmap ? bitmap->size() : Size{}; }
};

/// The top-left corner of a box of the size whose point named by `position` lies on (x, y).
Point anchorPoint(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t position);
/// The wanted pixel size when it differs from the actual one by more than 5 pixels, else the actual.
std::int32_t snapSize(std::int32_t actual, std::int32_t wanted);

class CPGLSymbol : public CPGLObject {
public:
    CPGLSymbol() {
        CPGLSymbol::reset();
        setGLClass(GL_CLASS_SYMBOL);
    }
    explicit CPGLSymbol(CPGL* library) : CPGLObject(library) {
        CPGLSymbol::reset();
        setGLClass(GL_CLASS_SYMBOL);
    }
    CPGLSymbol(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
               std::uint16_t colourIndex)
        : CPGLObject(library, id, GL_CLASS_SYMBOL, name, description, colourIndex) {
        resetSymbol();
    }
    CPGLSymbol(CPGL* library, const base::CPXMLTag* element);

    std::uint16_t getClassId() const override { return kClassIdSymbol; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT create(CPDC* dc) override;
    void reset() override;
    bool getHandle() const override;
    HRESULT release() override;

    virtual HRESULT setImageIndex(std::int32_t index);
    virtual std::int32_t getImageIndex() const { return imageIndex_; }
    virtual bool isRaster() const { return raster_; }
    virtual void setRaster(bool on) { raster_ = on; }
    virtual Size getPixelSize(CPDC* dc) const;
    virtual Size getSize() const { return size_; }
    virtual void setSize(Size size) { size_ = size; }
    virtual bool isScalable() const { return scalable_; }
    virtual void setScalable(bool on) { scalable_ = on; }
    virtual HRESULT setBitmap(platform::BitmapRef bitmap, CPDC* dc, bool transparent, COLORREF keyColour);
    virtual HRESULT drawFormatted(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                                  bool focused, Rect* outRect, const char16_t* format, ...);
    virtual HRESULT draw(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected, bool focused,
                         Rect* outRect = nullptr);
    virtual HRESULT drawKeyed(CPDC* dc, std::int32_t x, std::int32_t y);
    virtual HRESULT stretchBlt(CPDC* dest, const Rect& destRect, CPDC* source, const Rect& sourceRect,
                               std::uint32_t rop);
    virtual HRESULT renderToBitmap(CPDC* dc, std::int32_t width, std::int32_t height);
    virtual HRESULT drawTransparent(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                                    bool focused, Rect* outRect = nullptr);
    virtual HRESULT drawMarks(CPDC* dc, Point corner, bool selected, bool focused);
    virtual HRESULT drawMark(CPDC* dc, Point corner, COLORREF colour, bool focusRect);
    virtual void writeXMLExtra(base::CPXMLTag*) {}
    virtual void readXMLExtra(std::u16string_view, const base::CPXMLTag*) {}

    const char16_t* getFileName() const { return fileName_.get(); }
    void setFileName(const char16_t* name) { fileName_.set(name); }
    bool getUseTransparent() const { return useTransparent_; }
    void setUseTransparent(bool on) { useTransparent_ = on; }
    std::int16_t getAngle() const { return angle_; }
    void setAngle(std::int16_t angle) { angle_ = angle; }
    bool isAngleRelative() const { return angleRelative_; }
    void setAngleRelative(bool on) { angleRelative_ = on; }
    COLORREF getKeyColour() const { return keyColour_; }
    const SPSymbolBitmap& original() const { return original_; }
    const SPSymbolBitmap& scaled() const { return scaled_; }

protected:
    void resetSymbol();
    /// On devices that show bitmaps only, a stored picture name gets the ".bmp" extension.
    void forceBitmapName();
    void copySymbolFields(const CPGLSymbol& other);
    base::CPXMLTag* writeSymbolContent(base::CPXMLTag* element);
    void readSymbolFeatures(const base::CPXMLTag* element);
    HRESULT drawFormattedV(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected, bool focused,
                           Rect* outRect);
    /// The path of a picture file: the symbol folder and the name, joined by a backslash.
    std::u16string picturePath() const;

    GLText fileName_;
    bool raster_ = false;
    bool scalable_ = false;
    Size size_;
    Size savedSize_;
    COLORREF keyColour_ = kKeyColour;
    bool useTransparent_ = false;
    SPSymbolBitmap original_;
    SPSymbolBitmap scaled_;
    std::int16_t angle_ = 0;
    bool angleRelative_ = false;
    std::int32_t imageIndex_ = -1;
};

class CPGLSymbolVector : public CPGLSymbol {
public:
    CPGLSymbolVector() { makeVector(); }
    explicit CPGLSymbolVector(CPGL* library) : CPGLSymbol(library) { makeVector(); }
    CPGLSymbolVector(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                     std::uint16_t colourIndex)
        : CPGLSymbol(library, id, name, description, colourIndex) {
        makeVector();
    }
    CPGLSymbolVector(CPGL* library, const base::CPXMLTag* element) : CPGLSymbol(library, element) { makeVector(); }
    ~CPGLSymbolVector() override {
        base::ignoreResult(metafile_.unload(), "teardown: nothing is left to undo when letting go fails");
    }

    std::uint16_t getClassId() const override { return kClassIdSymbolVector; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT create(CPDC* dc) override;
    HRESULT release() override;
    bool isRaster() const override { return false; }
    void setRaster(bool) override {}
    HRESULT renderToBitmap(CPDC* dc, std::int32_t width, std::int32_t height) override;
    HRESULT drawTransparent(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                            bool focused, Rect* outRect = nullptr) override;

    [[nodiscard]] virtual HRESULT loadMetafile(const char16_t* path, Size size, bool transparent, COLORREF keyColour);
    virtual HRESULT closeMetafile() { return metafile_.unload(); }
    virtual void setMetafileFlag(bool vertical, bool value) { metafile_.setMirror(vertical, value); }
    CPMetafile& metafile() { return metafile_; }

private:
    void makeVector() {
        raster_ = false;
        scalable_ = true;
        setGLClass(GL_CLASS_SVECTOR);
    }

    CPMetafile metafile_;
};

}  // namespace styling
