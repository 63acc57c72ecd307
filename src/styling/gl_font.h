#pragma once

// Fonts: the text styles of the graphics library. A font draws a text at a
// point with an anchor position, a frame and a white halo, or along a
// polyline (street names), run by run, each run turned along its segment. The
// size is the part of the em above the baseline, in hundredths of a
// millimetre, so a text measures the same on a screen and on paper.

#include "base/memory/scratch_buffer.h"
#include "platform/gfx/drawing_objects.h"
#include "styling/gl_object.h"

#include <string>

namespace styling {

using platform::Point;
using platform::Rect;
using platform::Size;

/// The logical font as the definitions store it.
struct SPLogFont {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    std::u16string lfFaceName;  // at most 31 units
};

/// The installed face that stands in for a face name the machine lacks (the
/// free metric-compatible families); the name itself when none is known.
std::u16string substituteFace(std::u16string_view face);

/// Distances of each vertex from the first (segment lengths truncated) and the
/// total; true when a text of `textWidth` fits (length − textWidth − 2 ≥ 0).
bool measurePath(std::int32_t textWidth, const Point* points, std::int32_t count, std::int32_t* length,
                 std::int32_t* distances);

class CPGLFont : public CPGLObject {
public:
    CPGLFont() { setGLClass(GL_CLASS_FONT); }
    explicit CPGLFont(CPGL* library) : CPGLObject(library) { setGLClass(GL_CLASS_FONT); }
    CPGLFont(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
             std::uint16_t colourIndex)
        : CPGLObject(library, id, GL_CLASS_FONT, name, description, colourIndex) {}
    CPGLFont(CPGL* library, const base::CPXMLTag* element);
    CPGLFont(const CPGLFont& other);

    std::uint16_t getClassId() const override { return kClassIdFont; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT create(CPDC* dc) override;
    bool getHandle() const override { return font_ != nullptr; }
    HRESULT release() override;

    virtual HRESULT setExtra(std::int32_t value) {
        extra_ = value;
        return base::S_OK;
    }
    /// Size as measured with its height replaced by the font's height in pixels; extent as measured.
    virtual HRESULT measureText(CPDC* dc, const char16_t* text, Size* size, Size* extent, std::int32_t* internalLeading,
                                std::int32_t* descent);
    virtual HRESULT drawTextOnPath(CPDC* dc, const Point* points, std::int32_t count, std::int32_t position,
                                   std::int32_t unused, const char16_t* text);
    virtual HRESULT drawText(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, std::int16_t angle,
                             bool selectFont, const char16_t* text, bool frame, Rect* frameOut);
    virtual std::int32_t getHeightA() const { return heightA_; }
    virtual std::int32_t getHeight() const { return height_; }
    virtual void setHeightA(std::int32_t height) { heightA_ = height_ = height; }
    virtual std::int32_t getBorderWidth() const { return borderWidth_; }
    virtual void setBorderWidth(std::int32_t width) { borderWidth_ = width; }
    virtual bool isUppercase() const { return uppercase_; }
    virtual void setUppercase(bool on) { uppercase_ = on; }
    virtual HRESULT createForHeight(std::int32_t height, std::uint16_t colourIndex, CPDC* dc);
    virtual HRESULT createForPointSize(std::int32_t points, std::uint16_t colourIndex, CPDC* dc);
    virtual void scaleHeight(std::int32_t percent);
    virtual SPLogFont* getLogFont() { return &logFont_; }
    virtual void resetFont();
    /// On the device a face whose name holds "Arial" becomes "Tahoma"; elsewhere nothing changes.
    virtual HRESULT checkLogFont(SPLogFont* logFont);
    virtual HRESULT createFromLogFont(const SPLogFont* source, std::uint16_t colourIndex);

    bool isCreatedFor(CPDC* dc) const;
    bool isScalable() const { return scalable_; }
    void setScalable(bool on) { scalable_ = on; }
    const platform::FontRef& getFont() const { return font_; }

    /// The text as the font draws it: the upper-cased copy of at most 255 characters, or the text itself.
    /// Whoever sizes a text's box measures this form.
    std::u16string textToDraw(const char16_t* text) const;
    /// The raised box of a framed text, filled with the library's pattern.
    HRESULT drawFrame(CPDC* dc, const Rect& frameRect, std::int32_t patternId);

protected:
    void writeFontContent(base::CPXMLTag* element, base::CPXMLTag** featuresOut);
    void copyFontFields(const CPGLFont& other);
    HRESULT recreateAtAngle(std::int16_t angle, bool antialiased);
    /// A text at an anchor point, in its frame when asked: smoothed with a halo one pixel wider than the border, or
    /// drawn by the device context, with a halo only where the drawing is smoothed.
    HRESULT drawAnchoredText(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, std::int16_t angle,
                             bool selectFont, const char16_t* text, bool frame, Rect* frameOut, bool smooth);
    platform::FontRef makeFont(const SPLogFont& logFont) const;
    /// One straight run of a label on a path, with its halo, in the way the drawing asks for.
    void drawRunOnPath(CPDC* dc, const platform::FontRef& runFont, const std::u16string& run, double px, double py,
                       std::int32_t halo, bool smooth, bool device);

    base::CPScratchBuffer<std::int32_t> pathDistances_;
    SPLogFont logFont_;
    std::int32_t heightA_ = 0;
    std::int32_t height_ = 0;
    std::int32_t borderWidth_ = 0;
    std::int32_t extra_ = 0;
    bool uppercase_ = false;
    bool scalable_ = true;
    platform::FontRef font_;
    std::int32_t createdForDpi_ = 0;
};

class CPGLFontTransparent : public CPGLFont {
public:
    CPGLFontTransparent() { setGLClass(GL_CLASS_FONTTRANSP); }
    CPGLFontTransparent(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                        std::uint16_t colourIndex)
        : CPGLFont(library, id, name, description, colourIndex) {
        setGLClass(GL_CLASS_FONTTRANSP);
    }
    CPGLFontTransparent(CPGL* library, const base::CPXMLTag* element);

    std::uint16_t getClassId() const override { return kClassIdFontTransparent; }
    /// Only the class id is stored: a loaded object holds a plain font's initial values.
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT create(CPDC* dc) override;
    bool getHandle() const override { return prepared_; }
    HRESULT release() override;
    HRESULT drawTextOnPath(CPDC*, const Point*, std::int32_t, std::int32_t, std::int32_t, const char16_t*) override {
        return base::E_NOTIMPL;
    }
    HRESULT drawText(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, std::int16_t angle,
                     bool selectFont, const char16_t* text, bool frame, Rect* frameOut) override;
    std::uint8_t getAlpha() const { return alpha_; }
    void setAlpha(std::uint8_t alpha) { alpha_ = alpha; }

private:
    std::uint8_t alpha_ = 255;
    bool prepared_ = false;
};

class CPGLFontWithAntialiasing : public CPGLFont {
public:
    CPGLFontWithAntialiasing() { setGLClass(kGLClassFontAntialias); }
    CPGLFontWithAntialiasing(CPGL* library, const base::CPXMLTag* element);
    CPGLFontWithAntialiasing(const CPGLFontWithAntialiasing& other) : CPGLFont(other) {}

    std::uint16_t getClassId() const override { return kClassIdFontAntialias; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT drawText(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, std::int16_t angle,
                     bool selectFont, const char16_t* text, bool frame, Rect* frameOut) override;
};

}  // namespace styling
