#pragma once

// The symbols of the predefined domain that draw their pictures in code: the
// GPS position arrow with an optional text box, the compass rose, the route
// flags, the route marker and the route direction arrow. Each builds its
// picture on a key-coloured background on its first `create` and then draws
// like any raster symbol; the compass and the route arrow also draw directly.

#include "styling/gl_symbol.h"

namespace styling {

class CPGLFont;

/// Turns a point about a centre by tenths of a degree (clockwise on the screen), each term truncated.
void rotatePoint(Point point, Point centre, std::int32_t angle, Point& out);

class CPGLSymbolDefaultGPS : public CPGLSymbol {
public:
    explicit CPGLSymbolDefaultGPS(CPGL* library);
    HRESULT create(CPDC* dc) override;
    HRESULT createV(CPDC* dc, const char16_t* format, va_list args) override;
    void setColorIndex(std::uint16_t index) override;
    HRESULT release() override;
    HRESULT draw(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected, bool focused,
                 Rect* outRect = nullptr) override;
    const char16_t* getLabelText() const { return label_.get(); }

private:
    GLText label_;
    CPGLFont* labelFont_ = nullptr;
};

class CPGLSymbolDefaultCompass : public CPGLSymbol {
public:
    explicit CPGLSymbolDefaultCompass(CPGL* library);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
    HRESULT create(CPDC* dc) override;
    HRESULT createV(CPDC* dc, const char16_t*, va_list) override { return create(dc); }
    /// Draws the compass in the square of its size at the top-left corner of the context.
    HRESULT drawKeyed(CPDC* dc, std::int32_t x, std::int32_t y) override;
};

class CPGLSymbolFlag : public CPGLSymbolVector {
public:
    CPGLSymbolFlag() = default;
    CPGLSymbolFlag(CPGL* library, std::int32_t id, const char16_t* fileName);
    std::uint16_t getClassId() const override { return kClassIdSymbolFlag; }
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
    HRESULT create(CPDC* dc) override;
    HRESULT createV(CPDC* dc, const char16_t* format, va_list args) override;
    HRESULT release() override;
    HRESULT drawTransparent(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                            bool focused, Rect* outRect = nullptr) override;

    void setVariant(std::int32_t variant);
    std::int32_t getVariant() const { return variant_; }
    HRESULT drawFlagText(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         std::int32_t textTop, std::int32_t textLeft);
    const char16_t* getFlagText() const { return text_.get(); }

private:
    /// Mirrors the picture for the variant and answers the text box offsets.
    void applyVariant(Size pixels, std::int32_t& top, std::int32_t& left);

    GLText text_;
    std::int32_t variant_ = 3;
};

class CPGLSymbolDefaultRouteMarker : public CPGLSymbol {
public:
    explicit CPGLSymbolDefaultRouteMarker(CPGL* library);
    HRESULT create(CPDC* dc) override;
    HRESULT createV(CPDC* dc, const char16_t*, va_list) override { return create(dc); }
    void setColorIndex(std::uint16_t index) override;
};

class CPGLSymbolDefaultRouteArrow : public CPGLSymbol {
public:
    explicit CPGLSymbolDefaultRouteArrow(CPGL* library);
    HRESULT create(CPDC* dc) override;
    HRESULT createV(CPDC* dc, const char16_t*, va_list) override { return create(dc); }
    void setColorIndex(std::uint16_t index) override;
    /// Draws the disc and the arrow straight on the target with (x, y) as the centre.
    HRESULT drawTransparent(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                            bool focused, Rect* outRect = nullptr) override;
};

}  // namespace styling
