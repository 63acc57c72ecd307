#pragma once

// The built-in drawing objects that every library carries (ids 32769 to
// 32797): the fallbacks for styles that name nothing or a missing object, and
// the fixed styles of the route, its arrows and flags, selections,
// neighbourhoods, city labels, the GPS and compass symbols and the text
// marker. They live in the predefined domain, which is never read from or
// written to a file.

#include "styling/gl_domain.h"
#include "styling/gl_font.h"
#include "styling/gl_label.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "styling/gl_symbol.h"

namespace styling {

class CPGLLineStyleDefault : public CPGLLSStroke {
public:
    explicit CPGLLineStyleDefault(CPGL* library);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
};

class CPGLLineStyleRouteArrowDefault : public CPGLLSStroke {
public:
    explicit CPGLLineStyleRouteArrowDefault(CPGL* library);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
};

class CPGLLineStyleRouteDefault : public CPGLLSTransparent {
public:
    /// Set: id 32779 in colour 23; clear: id 32778 in colour 82.
    CPGLLineStyleRouteDefault(CPGL* library, bool alternate);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
};

class CPGLSymbolDefault : public CPGLSymbol {
public:
    explicit CPGLSymbolDefault(CPGL* library);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
    HRESULT create(CPDC* dc) override;
};

class CPGLFavouriteSymbolDefault : public CPGLSymbol {
public:
    explicit CPGLFavouriteSymbolDefault(CPGL* library);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
    HRESULT create(CPDC* dc) override;
};

class CPGLSymbolDefaultSelectedRoad : public CPGLSymbolVector {
public:
    CPGLSymbolDefaultSelectedRoad(CPGL* library, const char16_t* fileName);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
};

/// A built-in font: face settings written into the logical font before each
/// creation. Each font has two recipes: its fixed face, and the system's face
/// for flavours whose built-in fonts follow the system font.
class CPGLFontPredefined : public CPGLFont {
public:
    /// Where the face name comes from.
    enum class FaceSource : std::uint8_t {
        fixed,        // the recipe's own face
        systemFont,   // the whole logical font of the stock system font
        contextFace,  // the face of the font selected in the context being drawn on
    };
    struct Face {
        const char16_t* face;
        std::int32_t weight;
        std::uint8_t quality;
        std::uint8_t charSet;
        bool setsOrientation;
        FaceSource source = FaceSource::fixed;
        /// The logical font is cleared first.
        bool clears = false;
        /// The height (hundredths of a millimetre) set before each creation; 0 keeps it.
        std::int32_t heightA = 0;
    };
    CPGLFontPredefined(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                       std::int32_t heightA, Face fixedFace, Face systemFace);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
    HRESULT create(CPDC* dc) override;

private:
    Face fixedFace_;
    Face systemFace_;
};

using CPGLFontDefault = CPGLFontPredefined;

/// The text-marker font keeps the font's archive form.
class CPGLFontDefaultTextMarker : public CPGLFontPredefined {
public:
    explicit CPGLFontDefaultTextMarker(CPGL* library);
    HRESULT serialize(base::CPArchive& archive) override { return CPGLFont::serialize(archive); }
};

class CPGLFontTransparentDefault : public CPGLFontTransparent {
public:
    explicit CPGLFontTransparentDefault(CPGL* library);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
    HRESULT create(CPDC* dc) override;
};

class CPGLPatternDefault : public CPGLPattern {
public:
    explicit CPGLPatternDefault(CPGL* library);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
};

class CPGLPatternTransparentDefault : public CPGLPatternTransparent {
public:
    CPGLPatternTransparentDefault(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                                  std::uint16_t colourIndex, std::uint8_t alpha);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
};

class CPGLLabelDefault : public CPGLSymbolLabel {
public:
    explicit CPGLLabelDefault(CPGL* library);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
};

class CPGLLabelCityDefault : public CPGLSymbolLabel {
public:
    explicit CPGLLabelCityDefault(CPGL* library);
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
};

class CPGLDomainPredefined : public CPGLDomain {
public:
    explicit CPGLDomainPredefined(CPGL* owner);
    void setName(const char16_t*) override {}
    [[nodiscard]] HRESULT openSource(const void*) override { return base::E_NOTIMPL; }
    [[nodiscard]] HRESULT saveSource(void*) override { return base::E_NOTIMPL; }
    [[nodiscard]] HRESULT saveXML(base::CPXMLTag*) const override { return base::E_NOTIMPL; }
    [[nodiscard]] HRESULT loadXML(const base::CPXMLTag*) override { return base::E_NOTIMPL; }
};

}  // namespace styling
