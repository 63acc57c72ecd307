#pragma once

// The numbers shared by the graphics library and its drawing style objects:
// result codes, GL class numbers, anchor positions, archive class ids and the
// ids of the built-in objects.

#include "base/error.h"
#include "base/result.h"

#include <cstdint>

namespace styling {

using base::HRESULT;

/// Success: the resources of a style object exist already; callers treat it as success.
inline constexpr HRESULT kGLAlreadyCreated = base::resultCode(0x00042201u);
/// No free user-symbol id is left in the range asked for.
inline constexpr HRESULT kErrGLNoFreeUserSymbolId = base::resultCode(0xC0042202u);
/// The library has no user domain (id 2).
inline constexpr HRESULT kErrGLNoUserDomain = base::resultCode(0xC0042203u);
/// An element at the top of a definitions file that the loader does not accept.
inline constexpr HRESULT kErrGLUnexpectedElement = base::resultCode(0xC0042051u);
/// An operation that a class or a domain does not support.
inline constexpr HRESULT kErrGLNotSupported = base::kErrNotImplementedHere;
/// No domain holds the id asked for (ERROR_NOT_FOUND as a result code).
inline constexpr HRESULT kErrGLNotFound = base::fromWin32(1168);
/// A style object refers to itself, directly or through others.
inline constexpr HRESULT kErrGLCyclicReference = base::resultCode(0xC0042204u);

/// The GL class number of a style object; it selects its definitions-file section.
enum GLClass : std::int32_t {
    GL_CLASS_INVALID = 0,
    GL_CLASS_SYMBOL = 1,
    GL_CLASS_LINE = 2,
    GL_CLASS_FONT = 3,
    GL_CLASS_PATTERN = 4,
    GL_CLASS_LSTROKE = 5,
    GL_CLASS_SVECTOR = 6,
    GL_CLASS_COMPLEXL = 7,
    GL_CLASS_LSTROKEEX = 8,
    GL_CLASS_LSTRANSP = 9,
    GL_CLASS_PATTRANSP = 10,
    GL_CLASS_FONTTRANSP = 11,
    GL_CLASS_LABEL = 12,
};
/// The unnamed class numbers of the always-antialiased styles.
inline constexpr std::int32_t kGLClassStrokeAntialias = 13;
inline constexpr std::int32_t kGLClassFontAntialias = 14;
inline constexpr std::int32_t kGLClassPatternAntialias = 15;

/// The corner or edge middle of a drawn box that lies on its anchor point.
enum GLPos : std::int32_t {
    GL_POS_INVALID = 0,
    GL_POS_TL = 1,
    GL_POS_TOP = 2,
    GL_POS_TR = 3,
    GL_POS_LEFT = 4,
    GL_POS_CENTER = 5,
    GL_POS_RIGHT = 6,
    GL_POS_BL = 7,
    GL_POS_BOTTOM = 8,
    GL_POS_BR = 9,
};

/// Archive class ids of the style classes.
enum : std::uint16_t {
    kClassIdGLObject = 80,
    kClassIdLSTransparent = 81,
    kClassIdLineStyle = 82,
    kClassIdComplexLineStyle = 83,
    kClassIdSymbol = 85,
    kClassIdSymbolVector = 86,
    kClassIdSymbolFlag = 87,
    kClassIdLSStroke = 89,
    kClassIdFont = 96,
    kClassIdPattern = 97,
    kClassIdPatternTransparent = 98,
    kClassIdFontTransparent = 99,
    kClassIdSymbolLabel = 100,
    kClassIdLSStrokeEx = 101,
    kClassIdLSStrokeAntialias = 102,
    kClassIdFontAntialias = 103,
    kClassIdPatternAntialias = 104,
};

/// Domain ids with a meaning of their own.
inline constexpr std::uint16_t kDomainPredefined = 0;
inline constexpr std::uint16_t kDomainUser = 2;
inline constexpr std::uint16_t kAllDomains = 0xFFFF;

/// Ids of style objects with a meaning of their own.
enum : std::int32_t {
    kIdGpsLabelFont = 4998,
    kIdUserSymbolLowFirst = 5000,
    kIdUserSymbolLowLast = 14999,
    kIdUserSymbolHighFirst = 15001,
    kIdUserSymbolHighLast = 15999,
    kIdDefSymbol = 32769,
    kIdDefLineStyle = 32770,
    kIdDefPattern = 32771,
    kIdDefFont = 32772,
    kIdDefLabel = 32773,
    kIdDefFontStreet = 32774,
    kIdDefLabelRed = 32775,
    kIdDefLabelGreen = 32776,
    kIdDefSymbolGps = 32777,
    kIdDefRouteLine = 32778,
    kIdDefRouteLineAlt = 32779,
    kIdDefPatternTransparent = 32780,
    kIdDefPatternNeighbourhood = 32781,
    kIdDefSymbolFavourite = 32782,
    kIdDefFontTransparent = 32783,
    kIdDefFontMarker = 32784,
    kIdDefLabelCity = 32786,
    kIdDefFontLabelCity = 32787,
    kIdDefFlagBegin = 32788,
    kIdDefFlagMid = 32789,
    kIdDefFlagEnd = 32790,
    kIdDefFontFlag = 32791,
    kIdDefRouteMarker = 32792,
    kIdDefRouteArrow = 32793,
    kIdDefFontPrintLegend = 32794,
    kIdDefSymbolSelectedRoad = 32795,
    kIdDefCompass = 32796,
    kIdDefLineRouteArrow = 32797,
};

/// The colour-table ids of the entries with a meaning of their own.
enum : std::uint16_t {
    kColorBlack = 10,
    kColorBlue = 12,
    kColorKhaki = 61,
    kColorWhite = 139,
    kColorNone = 256,
    kColorTransparent = 257,
    kColorDerived = 258,
};

/// A colour value as the style files store it: 0x02BBGGRR.
using COLORREF = std::uint32_t;
inline constexpr COLORREF kPaletteFlag = 0x02000000u;
constexpr COLORREF paletteRgb(unsigned r, unsigned g, unsigned b) {
    return kPaletteFlag | (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
/// The key colour of pictures with transparent parts.
inline constexpr COLORREF kKeyColour = 0x00FF00FFu;

/// Integer a × b / c rounded to the nearest; -1 when c is 0.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace styling
