#pragma once

// Labels: a text in a rounded box with a background and a frame, the text
// centred in it, rendered into a bitmap with key-coloured corners and then
// drawn like a symbol. The font, background pattern and frame line style are
// other objects of the library, named by id (0 = the built-in default).

#include "styling/gl_symbol.h"

namespace styling {

class CPGLFont;
class CPGLLineStyle;
class CPGLPattern;

class CPGLSymbolLabel : public CPGLSymbol {
public:
    CPGLSymbolLabel() { applyLabelDefaults(); }
    CPGLSymbolLabel(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                    std::uint16_t colourIndex)
        : CPGLSymbol(library, id, name, description, colourIndex) {
        applyLabelDefaults();
    }
    CPGLSymbolLabel(CPGL* library, const base::CPXMLTag* element);

    std::uint16_t getClassId() const override { return kClassIdSymbolLabel; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    /// Renders a placeholder naming the object when no text was ever given.
    HRESULT create(CPDC* dc) override;
    HRESULT createV(CPDC* dc, const char16_t* format, va_list args) override;
    HRESULT release() override;
    HRESULT drawFormatted(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected, bool focused,
                          Rect* outRect, const char16_t* format, ...) override;
    void writeXMLExtra(base::CPXMLTag* features) override;
    void readXMLExtra(std::u16string_view name, const base::CPXMLTag* child) override;

    void setColors(COLORREF background, COLORREF frame, COLORREF text);
    HRESULT setFontById(std::int32_t id);
    void setFont(CPGLFont* font);
    std::int32_t getFontObjectId() const;
    void setTextHeight(std::int32_t height);
    void setText(const char16_t* text) { text_.set(text); }
    const char16_t* getText() const { return text_.get(); }
    std::int32_t getRadius() const { return radius_; }
    void setRadius(std::int32_t radius) { radius_ = radius; }
    void setFrameId(std::int32_t id) {
        frameId_ = id;
        frame_ = nullptr;
        useFrameColour_ = false;
    }
    std::int32_t getFrameId() const { return frameId_; }
    void setBkId(std::int32_t id) {
        bkId_ = id;
        bk_ = nullptr;
        useBkColour_ = false;
    }
    std::int32_t getBkId() const { return bkId_; }
    void setFontId(std::int32_t id) {
        fontId_ = id;
        font_ = nullptr;
    }
    std::int32_t getFontId() const { return fontId_; }
    bool getUseBkColor() const { return useBkColour_; }
    void setUseBkColor(bool on) { useBkColour_ = on; }
    bool getUseFrameColor() const { return useFrameColour_; }
    void setUseFrameColor(bool on) { useFrameColour_ = on; }
    bool getScalableFont() const { return scalableFont_; }
    void setScalableFont(bool on) { scalableFont_ = on; }
    COLORREF getColorBk() const { return colourBk_; }
    COLORREF getColorFrame() const { return colourFrame_; }
    COLORREF getColorText() const { return colourText_; }
    void setColorBk(COLORREF c) { colourBk_ = c; }
    void setColorFrame(COLORREF c) { colourFrame_ = c; }
    /// Draws the text straight through the smooth path, centred on the point.
    HRESULT drawText(CPDC* dc, std::int32_t x, std::int32_t y, const char16_t* text);
    const char16_t* getRenderedText() const { return rendered_.get(); }
    Size getTextSize() const { return textSize_; }

private:
    void applyLabelDefaults();
    CPGLFont* findFont(CPDC* dc);
    CPGLLineStyle* findFrame(CPDC* dc);
    CPGLPattern* findBackground(CPDC* dc);
    HRESULT render(CPDC* dc, const std::u16string& text);
    COLORREF textColour() const;

    GLText text_;
    GLText rendered_;
    std::int32_t bkId_ = 0;
    std::int32_t fontId_ = 0;
    std::int32_t frameId_ = 0;
    COLORREF colourBk_ = 0x0200FFFFu;
    COLORREF colourFrame_ = kPaletteFlag;
    COLORREF colourText_ = kPaletteFlag;
    bool useBkColour_ = true;
    bool useFrameColour_ = true;
    bool scalableFont_ = true;
    std::int32_t radius_ = 150;
    CPGLLineStyle* frame_ = nullptr;
    CPGLFont* font_ = nullptr;
    CPGLPattern* bk_ = nullptr;
    Size textSize_;
};

}  // namespace styling
