/*
 * Turns a stored description of a font into a platform font and draws text with it, at a point or
 * along a polyline. Creation converts the height to points, corrects it by the metrics of the face
 * and ends in createFromLogFont, which sets font_ and the validity flag. Drawing at a point
 * remakes the font when the angle changes, measures the text and places it by its anchor. Drawing
 * on a path measures with a level font, splits the text into straight runs and makes a font for
 * each. The subclasses add opacity or forced smoothing and reuse the reading, writing and
 * creating.
 */
#include "styling/gl_font.h"

#include "base/text/cp_string.h"
#include "platform/gfx/smooth_graphics.h"
#include "styling/draw_result.h"
#include "styling/drawing_traits.h"
#include "styling/gl.h"
#include "styling/gl_pattern.h"
#include "styling/gl_xml.h"

#include <cmath>
#include <optional>

namespace styling {

using base::CPArchive;
using base::CPXMLTag;
using platform::SmoothGraphics;

namespace {

// Applies only to texts that are turned to upper case; other texts keep their full length.
constexpr std::size_t kMaxUppercase = 255;
constexpr std::uint32_t kTextFlags = platform::DT_NOPREFIX | platform::DT_NOCLIP | platform::DT_SINGLELINE;

struct FaceSubstitute {
    std::u16string_view face;
    std::u16string_view installed;
};
// The keys must be in lower case, since substituteFace lowers the wanted name before it compares.
// Whole names are compared, so "arial narrow" never matches "arial" and the order of the rows does
// not matter.
constexpr FaceSubstitute kSubstitutes[] = {
    {u"arial", u"Liberation Sans"},
    {u"arial black", u"DejaVu Sans"},
    {u"helvetica", u"Liberation Sans"},
    {u"courier new", u"Liberation Mono"},
    {u"courier", u"Liberation Mono"},
    {u"times new roman", u"Liberation Serif"},
    {u"tahoma", u"DejaVu Sans"},
    {u"verdana", u"DejaVu Sans"},
    {u"arial narrow", u"Liberation Sans Narrow"},
};

// Changes ASCII letters only, which is enough to match the table's ASCII keys.
std::u16string lower(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
}

char16_t upper(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
    // Latin-1, and the pairs of Latin Extended-A (which hold the Polish letters).
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    // Dotless i has an odd code inside the first range below; without this line it would turn into
    // U+0130, the capital with a dot.
    if (c == 0x131) return c;
    // In these ranges a capital and its small letter are neighbours, but the small one is odd in
    // some and even in others: U+0105 becomes U+0104, and U+0142 becomes U+0141. Codes between the
    // ranges, such as U+0138, have no such neighbour and stay as they are.
    const bool oddSmall = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool evenSmall = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((oddSmall && (c & 1)) || (evenSmall && !(c & 1))) return static_cast<char16_t>(c - 1);
    return c;
}

// The face is passed separately so that makeFont can try a substitute with all other values
// unchanged. Output precision, clip precision and pitch are not handed on; they are only kept for
// the stored forms.
platform::LogFont toPlatform(const SPLogFont& f, std::u16string face) {
    platform::LogFont p;
    p.height = f.lfHeight;
    p.width = f.lfWidth;
    p.escapement = f.lfEscapement;
    p.orientation = f.lfOrientation;
    p.weight = f.lfWeight;
    p.italic = f.lfItalic != 0;
    p.underline = f.lfUnderline != 0;
    p.strikeOut = f.lfStrikeOut != 0;
    p.charSet = f.lfCharSet;
    p.quality = f.lfQuality;
    p.faceName = std::move(face);
    // A Windows LOGFONT holds 32 characters of face name including the terminator, which leaves
    // 31.
    if (p.faceName.size() > 31) p.faceName.resize(31);
    return p;
}

}  // namespace

// A face without an entry comes back unchanged, in its original case.
std::u16string substituteFace(std::u16string_view face) {
    const std::u16string key = lower(face);
    for (const FaceSubstitute& s : kSubstitutes)
        if (s.face == key) return std::u16string(s.installed);
    return std::u16string(face);
}

// Writes the running distance of each vertex, so `distances` needs room for `count` values; it and
// `length` may be null. Each segment is cut to whole pixels before it is added, so the total can
// fall short of the true length: three steps of (1,1) give 0, 1, 2, 3, not 4.24.
bool measurePath(std::int32_t textWidth, const Point* points, std::int32_t count, std::int32_t* length,
                 std::int32_t* distances) {
    std::int32_t total = 0;
    if (distances && count > 0) distances[0] = 0;
    for (std::int32_t i = 1; i < count; ++i) {
        const double dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
        total += static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy));
        if (distances) distances[i] = total;
    }
    if (length) *length = total;
    // Asks for two pixels to spare: a text 100 wide needs a path of at least 102.
    return total - textWidth - 2 >= 0;
}

// ---- construction and stored forms

CPGLFont::CPGLFont(CPGL* library, const CPXMLTag* element) : CPGLObject(library, element) {
    // Defaults come first, so a feature that is absent or has no readable number keeps its
    // default. If a feature is repeated, the last one counts.
    resetFont();
    readNameFrom(element);
    const CPXMLTag* features = featuresOf(element);
    for (const CPXMLTag* c = features ? features->getFirstChild() : nullptr; c; c = c->getNextSibling()) {
        const auto name = glxml::nameOf(c);
        if (name == u"lfFaceName") {
            const auto v = glxml::paramAt(c, 0);
            if (v) logFont_.lfFaceName = std::u16string(v->substr(0, 31));
            continue;
        }
        const auto v = valueInt(c);
        if (!v) continue;
        const auto n = static_cast<std::int32_t>(*v);
        // The byte fields take the low eight bits only: 238 stays 238, while 256 becomes 0.
        const auto b = static_cast<std::uint8_t>(*v & 0xFF);
        if (name == u"heightA")
            setHeightA(n);
        else if (name == u"borderWidth")
            borderWidth_ = n;
        else if (name == u"uppercase")
            uppercase_ = n != 0;
        else if (name == u"lfWidth")
            logFont_.lfWidth = n;
        else if (name == u"lfEscapement")
            logFont_.lfEscapement = n;
        else if (name == u"lfOrientation")
            logFont_.lfOrientation = n;
        else if (name == u"lfWeight")
            logFont_.lfWeight = n;
        else if (name == u"lfItalic")
            logFont_.lfItalic = b;
        else if (name == u"lfUnderline")
            logFont_.lfUnderline = b;
        else if (name == u"lfStrikeOut")
            logFont_.lfStrikeOut = b;
        else if (name == u"lfCharSet")
            logFont_.lfCharSet = b;
        else if (name == u"lfOutPrecision")
            logFont_.lfOutPrecision = b;
        else if (name == u"lfClipPrecision")
            logFont_.lfClipPrecision = b;
        else if (name == u"lfQuality")
            logFont_.lfQuality = b;
        else if (name == u"lfPitchAndFamily")
            logFont_.lfPitchAndFamily = b;
    }
    // The subclass constructors run after this one and put their own class in its place.
    setGLClass(GL_CLASS_FONT);
}

CPGLFont::CPGLFont(const CPGLFont& other) : CPGLObject(other) { copyFontFields(other); }

// The platform font is not shared with the copy, which must be created before it can draw.
// Resolution 0 makes isCreatedFor false until then.
void CPGLFont::copyFontFields(const CPGLFont& other) {
    heightA_ = other.heightA_;
    height_ = other.height_;
    extra_ = other.extra_;
    uppercase_ = other.uppercase_;
    logFont_ = other.logFont_;
    scalable_ = other.scalable_;
    borderWidth_ = other.borderWidth_;
    font_.reset();
    createdForDpi_ = 0;
}

CPGLObject* CPGLFont::clone(CPGL* library) const { return copyFor(*this, library); }

void CPGLFont::resetFont() {
    logFont_ = SPLogFont{};
    heightA_ = height_ = borderWidth_ = extra_ = 0;
    uppercase_ = false;
    scalable_ = true;
    font_.reset();
    createdForDpi_ = 0;
}

// The archive holds bare values without names, so the reading order below must match the writing
// order field by field. Scaled height, `extra_` and `scalable_` are not stored.
HRESULT CPGLFont::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLObject::serialize(archive); base::failed(step)) return step;
    SPLogFont& f = logFont_;
    if (archive.isStoring()) {
        archive << heightA_ << borderWidth_ << uppercase_ << f.lfWidth << f.lfEscapement << f.lfOrientation
                << f.lfWeight << f.lfItalic << f.lfUnderline << f.lfStrikeOut << f.lfCharSet << f.lfOutPrecision
                << f.lfClipPrecision << f.lfQuality << f.lfPitchAndFamily << base::CPString(f.lfFaceName.c_str());
        return base::S_OK;
    }
    resetFont();
    base::CPString face;
    archive >> heightA_ >> borderWidth_ >> uppercase_ >> f.lfWidth >> f.lfEscapement >> f.lfOrientation >> f.lfWeight >>
        f.lfItalic >> f.lfUnderline >> f.lfStrikeOut >> f.lfCharSet >> f.lfOutPrecision >> f.lfClipPrecision >>
        f.lfQuality >> f.lfPitchAndFamily >> face;
    // The scaled height starts at the nominal one, as if scaled by 100 percent, until scaleHeight
    // changes it.
    height_ = heightA_;
    f.lfFaceName = std::u16string(face.getTextPtr(), static_cast<std::size_t>(std::min(face.getLength(), 31)));
    setGLClass(GL_CLASS_FONT);
    return base::S_OK;
}

// Shared by the subclasses, which pass in their own element. The features tag is handed back
// through `featuresOut` so that a subclass can append values to the same list.
void CPGLFont::writeFontContent(CPXMLTag* element, CPXMLTag** featuresOut) {
    CPGLObject::writeXML(element);
    CPXMLTag* features = glxml::appendTag(element, u"features");
    const SPLogFont& f = logFont_;
    glxml::appendValue(features, u"heightA", heightA_);
    glxml::appendValue(features, u"borderWidth", borderWidth_);
    glxml::appendValue(features, u"uppercase", uppercase_ ? 1 : 0);
    glxml::appendValue(features, u"lfWidth", f.lfWidth);
    glxml::appendValue(features, u"lfEscapement", f.lfEscapement);
    glxml::appendValue(features, u"lfOrientation", f.lfOrientation);
    glxml::appendValue(features, u"lfWeight", f.lfWeight);
    glxml::appendValue(features, u"lfItalic", f.lfItalic);
    glxml::appendValue(features, u"lfUnderline", f.lfUnderline);
    glxml::appendValue(features, u"lfStrikeOut", f.lfStrikeOut);
    glxml::appendValue(features, u"lfCharSet", f.lfCharSet);
    glxml::appendValue(features, u"lfOutPrecision", f.lfOutPrecision);
    glxml::appendValue(features, u"lfClipPrecision", f.lfClipPrecision);
    glxml::appendValue(features, u"lfQuality", f.lfQuality);
    glxml::appendValue(features, u"lfPitchAndFamily", f.lfPitchAndFamily);
    glxml::appendValue(features, u"lfFaceName", f.lfFaceName);
    if (featuresOut) *featuresOut = features;
}

void CPGLFont::writeXML(CPXMLTag* parent) {
    // Only a plain font opens a "text" element here; for another GL class the content goes
    // straight into `parent`.
    writeFontContent(getGLClass() == GL_CLASS_FONT ? appendElement(parent, u"text") : parent, nullptr);
}

// ---- creating

HRESULT CPGLFont::create(CPDC* dc) {
    // A font that exists is kept, even if `dc` has another resolution or the height has been
    // scaled since. To get a new size, call release first and then create.
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    if (font_) return kGLAlreadyCreated;
    return createForHeight(height_, getColorIndex(), dc);
}

HRESULT CPGLFont::release() {
    font_.reset();
    return base::S_OK;
}

// Compares only the resolution of the last creation. It does not tell whether a font is held,
// since release leaves the number as it is.
bool CPGLFont::isCreatedFor(CPDC* dc) const { return dc && createdForDpi_ == dc->getDpiY(); }

// Starts from the nominal height each time, so scalings do not add up: with heightA_ 500, 150
// percent gives 750 and a later 100 percent gives 500 again. The font itself is not remade here.
void CPGLFont::scaleHeight(std::int32_t percent) {
    height_ = scalable_ ? static_cast<std::int32_t>(percent / 100.0 * heightA_) : heightA_;
}

HRESULT CPGLFont::createForHeight(std::int32_t height, std::uint16_t colourIndex, CPDC* dc) {
    // Converts 1/100 mm to whole points: an inch is 2540 of the one and 72 of the other, so 500
    // gives 14.17 and thus 14.
    const std::int32_t points = mulDiv(720, height, 25400);
    const HRESULT hr = checkLogFont(&logFont_);
    if (base::failed(hr)) return hr;
    return createForPointSize(points, colourIndex, dc);
}

// Returns a font only if it has the wanted face or its listed substitute. The platform may answer
// with some other face, which would have other widths, so an inexact match is turned down and the
// result is null.
platform::FontRef CPGLFont::makeFont(const SPLogFont& logFont) const {
    platform::FontRef font = platform::createFontIndirect(toPlatform(logFont, logFont.lfFaceName));
    if (font && !font->isExactFace()) {
        const std::u16string substitute = substituteFace(logFont.lfFaceName);
        platform::LogFont p = toPlatform(logFont, substitute);
        // The heavy face has no free counterpart; the bold cut of the stand-in serves.
        if (lower(logFont.lfFaceName) == u"arial black" && p.weight < platform::FW_BOLD) p.weight = 900;
        if (auto other = platform::createFontIndirect(p); other && other->isExactFace()) return other;
        return nullptr;
    }
    return font;
}

HRESULT CPGLFont::createForPointSize(std::int32_t points, std::uint16_t colourIndex, CPDC* dc) {
    setColorIndex(colourIndex);
    const std::int32_t dpi = dc ? dc->getDpiY() : 96;
    createdForDpi_ = dpi;
    // The metrics of the face at a large em stand for those of its first font.
    SPLogFont probe = logFont_;
    // A negative height asks for the em size rather than the cell height. The probe is unrotated
    // and large, so that rounding to whole pixels hardly affects the proportions read from it.
    probe.lfHeight = -100;
    probe.lfEscapement = probe.lfOrientation = 0;
    const platform::FontRef face = makeFont(probe);
    if (!face) return base::E_FAIL;
    const platform::TextMetrics m = face->metrics();
    const std::int32_t cell = m.height - m.internalLeading;
    // This difference is the divisor below, so zero or less has to stop here.
    if (cell - m.descent <= 0) return base::E_FAIL;
    // Enlarges the em so that the part above the baseline, without the internal leading, gets the
    // wanted point size. With cell 100, descent 20, 12 points and 96 dpi: 100 * 12 / 80 = 15
    // points, then 15 * 96 / 72 = 20 pixels, stored as -20.
    logFont_.lfHeight = -mulDiv(mulDiv(cell, points, cell - m.descent), dpi, 72);
    return createFromLogFont(&logFont_, colourIndex);
}

HRESULT CPGLFont::createFromLogFont(const SPLogFont* source, std::uint16_t colourIndex) {
    // The object counts as invalid and has no colour until the font is made, and a failure leaves
    // it that way. The colour index comes by value, so callers can pass getColorIndex() although
    // it is cleared here.
    setInvalid(true);
    setColorIndex(kColorNone);
    if (source != &logFont_) logFont_ = *source;
    const HRESULT hr = checkLogFont(&logFont_);
    if (base::failed(hr)) return hr;
    font_ = makeFont(logFont_);
    if (!font_) return base::fromWin32(platform::ERROR_INVALID_PARAMETER);
    setColorIndex(colourIndex);
    setInvalid(false);
    return base::S_OK;
}

// Without smooth drawing, a face whose name contains "Arial", in that case, becomes Tahoma; "Arial
// Narrow" is included. Callers pass their own logFont_, so the change lasts and also reaches the
// stored forms.
HRESULT CPGLFont::checkLogFont(SPLogFont* logFont) {
    if (logFont && !drawingTraits().smoothDrawing && logFont->lfFaceName.find(u"Arial") != std::u16string::npos)
        logFont->lfFaceName = u"Tahoma";
    return base::S_OK;
}

namespace {
// Fonts made again for drawing: antialiased on the PC, ClearType on the device.
std::uint8_t drawingQuality() { return drawingTraits().smoothDrawing ? 4 : 5; }
// The PC draws a font without a face in a fixed one; the device leaves the face to the system.
void defaultFace(SPLogFont& f) {
    if (f.lfFaceName.empty() && drawingTraits().smoothDrawing) f.lfFaceName = u"Courier New";
}

/// Strokes and fills in white the outline of what `draw` puts out: the halo under a text.
template <class Draw>
void strokeHalo(CPDC* dc, std::int32_t width, const Draw& draw) {
    // Between beginPath and endPath the output is recorded as an outline instead of being painted,
    // so the caller must have selected the font already. The text itself has to be drawn
    // afterwards, or the halo would cover it.
    dc->out().beginPath();
    draw();
    dc->out().endPath();
    auto oldPen = dc->selectObject(platform::createPen(platform::PS_SOLID, width, 0xFFFFFF));
    auto oldBrush = dc->selectObject(platform::stockBrush(platform::WHITE_BRUSH));
    dc->out().strokeAndFillPath();
    dc->selectObject(oldPen);
    dc->selectObject(oldBrush);
}
}  // namespace

HRESULT CPGLFont::recreateAtAngle(std::int16_t angle, bool antialiased) {
    // An angle that is already set returns at once, without asking whether a font exists;
    // measureText refuses the text if there is none. Remaking a font is costly, so labels at the
    // same angle share one.
    if (angle == logFont_.lfEscapement) return base::S_OK;
    if (!font_) return base::E_FAIL;
    base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
    // The colour index is still intact here, since release drops only the platform font. The
    // escapement must be set before the font is made, because a platform font has its angle built
    // in.
    logFont_.lfEscapement = angle;
    if (antialiased) logFont_.lfQuality = drawingQuality();
    return createFromLogFont(&logFont_, getColorIndex());
}

std::u16string CPGLFont::textToDraw(const char16_t* text) const {
    std::u16string s(text);
    if (uppercase_) {
        if (s.size() > kMaxUppercase) s.resize(kMaxUppercase);
        for (char16_t& c : s) c = upper(c);
    }
    return s;
}

// ---- measuring and drawing

HRESULT CPGLFont::measureText(CPDC* dc, const char16_t* text, Size* size, Size* extent, std::int32_t* internalLeading,
                              std::int32_t* descent) {
    // The outputs are written only on success, and each may be null. `size` and `extent` share the
    // measured width but differ in height: `size` has the style's nominal height, `extent` what
    // the context reports. A width of zero counts as a failure.
    if (!dc || !text || !font_) return base::E_POINTER;
    auto old = dc->selectObject(font_);
    const Size measured = dc->getTextExtent(text);
    const platform::TextMetrics m = dc->getTextMetrics();
    dc->selectObject(old);
    if (measured.cx == 0) return base::fromWin32(platform::ERROR_INVALID_PARAMETER);
    if (extent) *extent = measured;
    if (size) *size = {measured.cx, dc->himetricToPixels(height_)};
    if (internalLeading) *internalLeading = m.internalLeading;
    if (descent) *descent = m.descent;
    return base::S_OK;
}

// Only a missing pattern makes this fail. A pattern that cannot be created or drawn is passed over
// and the raised edge is still drawn.
HRESULT CPGLFont::drawFrame(CPDC* dc, const Rect& frameRect, std::int32_t patternId) {
    CPGLObject* object = nullptr;
    const HRESULT hr = library_ ? library_->getObject(patternId, object) : kErrGLNotFound;
    if (base::failed(hr)) return hr;
    auto* pattern = dynamic_cast<CPGLPattern*>(object);
    if (!pattern) return kErrGLNotFound;
    if (!pattern->getHandle())
        base::ignoreResult(pattern->create(dc),
                           "a drawing object that cannot be made draws nothing now and is made again when next needed");
    base::ignoreResult(pattern->drawRectangle(dc, &frameRect), kRedrawnNextFrame);
    dc->drawEdgeRaised(frameRect);
    return base::S_OK;
}

HRESULT CPGLFont::drawText(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, std::int16_t angle,
                           bool selectFont, const char16_t* text, bool frame, Rect* frameOut) {
    const bool smooth = drawingTraits().smoothDrawing && library_ && library_->isAntialiasTexts();
    return drawAnchoredText(dc, x, y, position, angle, selectFont, text, frame, frameOut, smooth);
}

HRESULT CPGLFont::drawAnchoredText(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, std::int16_t angle,
                                   bool selectFont, const char16_t* text, bool frame, Rect* frameOut, bool smooth) {
    if (!dc) return base::E_POINTER;
    // Must come before the font is remade, since a face that is filled in later would not reach
    // the platform font.
    defaultFace(logFont_);
    HRESULT hr = recreateAtAngle(angle, true);
    if (base::failed(hr)) return hr;
    // Checked after the angle is set, so even an empty text leaves the font turned to the new
    // angle.
    if (!text || !*text) return base::S_OK;
    platform::FontRef old;
    if (selectFont) old = dc->selectObject(font_);
    const std::u16string s = textToDraw(text);
    Size size, extent;
    hr = measureText(dc, s.c_str(), &size, &extent, nullptr, nullptr);
    Rect rect;
    // From here each step runs only if the one before succeeded, instead of returning early, so
    // that the line restoring the caller's font is reached on failure too.
    if (base::succeeded(hr)) hr = getAnchoredRect({x, y}, extent, position, rect);
    if (base::succeeded(hr) && (frame || frameOut)) {
        // The frame is 8 pixels wider on the left and right and 4 above and below: text at
        // (100,50)-(160,70) gives (92,46)-(168,74). The caller gets it through `frameOut` even if
        // no frame is drawn.
        const Rect frameRect{rect.left - 8, rect.top - 4, rect.right + 8, rect.bottom + 4};
        if (frame) hr = drawFrame(dc, frameRect, kIdDefPattern);
        if (frameOut) *frameOut = frameRect;
    }
    if (base::succeeded(hr)) {
        const std::int32_t halo = dc->himetricToPixels(borderWidth_);
        // May run twice, for the halo and for the text. Each run works on its own copy of the
        // rectangle, so the first cannot move the second.
        const auto outline = [&] {
            Rect r = rect;
            dc->drawText(s, r, kTextFlags);
        };
        if (smooth) {
            startSmoothDrawing();
            if (borderWidth_ > 0) {
                // The halo outlines the glyphs with a round white pen one pixel wider than the border.
                auto f = dc->selectObject(font_);
                strokeHalo(dc, halo + 1, outline);
                dc->selectObject(f);
            }
            SmoothGraphics g(dc->out());
            g.drawString(s, *font_, {float(rect.left), float(rect.top)}, argbOf(getColor(), 255));
            stopSmoothDrawing();
        } else {
            // With `selectFont` the font is already selected from above and nothing needs to be
            // put back here.
            auto f = selectFont ? nullptr : dc->selectObject(font_);
            // The device draws no halo around a text at a point.
            if (borderWidth_ > 0 && drawingTraits().smoothDrawing) strokeHalo(dc, halo, outline);
            outline();
            if (f) dc->selectObject(f);
        }
    }
    if (old) dc->selectObject(old);
    return hr;
}

namespace {

struct SPPathPoint {
    double x, y;
};

/// A word laid over a bend needs a chord of at least this share of its width; on a sharper turn it would leave
/// the line.
constexpr double kWordChordShare = 0.9;

/// Escapements are in tenths of a degree. They have always been computed with pi to four digits, and the drawn
/// labels depend on it.
constexpr double kEscapementPi = 3.1415;
constexpr std::int32_t kHalfTurn = 1800;
constexpr std::int32_t kFullTurn = 3600;
/// A run within this many tenths of a degree of level is level, and rows of such runs that lie within
/// kRowSnapPixels of the one before take its row, so that a nearly straight label does not jitter.
constexpr std::int32_t kLevelTolerance = 20;
constexpr double kRowSnapPixels = 2;
constexpr std::int32_t kNoRow = -200;

/// The point at a distance along a path whose vertex distances are `dist` (the ends for distances beyond them).
SPPathPoint pointOnPath(const Point* points, std::int32_t count, const std::int32_t* dist, double at) {
    // `k` is the end vertex of the segment, so the path needs at least two points. With distances
    // 0, 10, 30 and `at` 15, k is 2 and t is 5 / 20 = 0.25. A segment of length zero gives its
    // start point.
    std::int32_t k = 1;
    while (k < count - 1 && dist[k] < at) ++k;
    const double span = dist[k] - dist[k - 1];
    const double t = span > 0 ? std::clamp((at - dist[k - 1]) / span, 0.0, 1.0) : 0.0;
    return {points[k - 1].x + t * (points[k].x - points[k - 1].x),
            points[k - 1].y + t * (points[k].y - points[k - 1].y)};
}

/// How far below the line, in text heights, a label of the anchor position hangs: the top row (1 to 3) on the
/// line, the middle row (4 to 6) about half a height lower, by how each kind of drawing places its glyphs, and the
/// bottom row (7 to 9) a whole height.
double hangOfPosition(std::int32_t position, bool device, bool smooth) {
    if (position >= 4 && position <= 6) return device ? 0.5 : smooth ? 0.75 : 0.625;
    if (position >= 7 && position <= 9) return 1.0;
    return 0.0;
}

/// A piece of a label drawn straight: its characters, its origin and its escapement.
struct SPTextRun {
    std::u16string text;
    double x, y;
    std::int32_t escapement;
};

/// Lays a label out along a path as straight runs, a run to a segment, centred on the path's length and read from
/// left to right whichever way the path runs. Distances are pixels along the path.
class CPPathLayout {
public:
    // The same margin is left at both ends: length 200 and width 120 give 40, so the text runs
    // from 40 to 160. It is reversed when the path lies further right at the start of that stretch
    // than at its end.
    CPPathLayout(const std::u16string& text, const std::vector<std::int32_t>& offset, std::int32_t width,
                 std::int32_t height, const Point* points, std::int32_t count, const std::int32_t* dist,
                 std::int32_t length, double hang)
        : s_(text),
          offset_(offset),
          width_(width),
          height_(height),
          points_(points),
          count_(count),
          dist_(dist),
          length_(length),
          hang_(hang),
          margin_((length - width) / 2),
          reversed_(xAt(margin_) > xAt(length - margin_)),
          k_(reversed_ ? count - 1 : 0) {}

    /// The runs, or nothing when a word cannot follow the line: a text that cannot be drawn whole draws nothing.
    std::optional<std::vector<SPTextRun>> lay() {
        std::vector<SPTextRun> runs;
        for (std::size_t i = 0; i < s_.size();) {
            // Where the character starts, as a distance from the path's first vertex. Reversed
            // text counts from the far end: with length 200, margin 40 and offset 30 it is 130,
            // against 70 for forward text.
            const std::int32_t p = reversed_ ? length_ - offset_[i] - margin_ : offset_[i] + margin_;
            takeSegmentAt(p);
            std::size_t runLength = 1;
            // The largest text offset that still starts on this segment. With the segment ending
            // at 100 and a margin of 40, characters up to offset 60 belong to it. The run has at
            // least one character, so the loop always moves on.
            const std::int32_t limit = reversed_ ? length_ - dist_[k_ - 1] - margin_ : dist_[k_] - margin_;
            while (i + runLength < s_.size() && offset_[i + runLength] <= limit) ++runLength;
            SPPathPoint origin{points_[k_ - 1].x + (p - segStart_) * cosine_,
                               points_[k_ - 1].y + (p - segStart_) * sine_};
            // The whole run goes on the chord, including earlier words on the same segment, and
            // not just the word that crosses the bend.
            if (endsInsideWord(i, runLength)) {
                while (i + runLength < s_.size() && s_[i + runLength] != u' ') ++runLength;
                if (!layOverBend(i, runLength, p, origin)) return std::nullopt;
            }
            runs.push_back(placed(s_.substr(i, runLength), origin));
            i += runLength;
        }
        return runs;
    }

private:
    std::int32_t xAt(std::int32_t at) const {
        std::int32_t k = 1;
        while (k < count_ - 1 && dist_[k] <= at) ++k;
        // At least 1, so that two vertices at the same place do not cause a division by zero.
        const std::int32_t seg = std::max(dist_[k] - dist_[k - 1], 1);
        return points_[k - 1].x + (at - dist_[k - 1]) * (points_[k].x - points_[k - 1].x) / seg;
    }

    /// Moves to the segment that holds the distance and takes its direction.
    void takeSegmentAt(std::int32_t p) {
        // `k_` moves in one direction only, so runs must be asked for in text order: distances
        // grow for forward text and shrink for reversed text. At distance 0 the forward loop does
        // not move, and k_ is lifted to 1 so that k_ - 1 is a valid vertex.
        if (!reversed_) {
            while (k_ < count_ - 1 && p > dist_[k_]) ++k_;
            if (k_ == 0) k_ = 1;
        } else {
            while (k_ > 1 && p < dist_[k_ - 1]) --k_;
        }
        if (k_ == currentK_) return;
        currentK_ = k_;
        direct(std::atan2(double(points_[k_].y - points_[k_ - 1].y), double(points_[k_].x - points_[k_ - 1].x)));
        segStart_ = dist_[k_ - 1];
    }

    void direct(double angle) {
        angle_ = angle;
        sine_ = std::sin(angle);
        cosine_ = std::cos(angle);
    }

    // False at the end of the text, or when a space stands on either side of the cut; such a run
    // can stop at the bend.
    bool endsInsideWord(std::size_t i, std::size_t runLength) const {
        return i + runLength < s_.size() && s_[i + runLength] != u' ' && s_[i + runLength - 1] != u' ';
    }

    // A run that would end inside a word goes on to the word's end and is laid along the chord over the bend,
    // so that no word is broken where the line turns:
    //
    //   Strum          Str
    //        ie   =>      um
    //          n            ien
    //
    // Where the line turns back within a word, the word cannot follow it: false, and the text is left out whole.
    bool layOverBend(std::size_t i, std::size_t runLength, std::int32_t p, SPPathPoint& origin) {
        // There is no offset after the last character, so a run that reaches the end of the text
        // takes the full width instead.
        const std::int32_t width = (i + runLength < s_.size() ? offset_[i + runLength] : width_) - offset_[i];
        const SPPathPoint a = pointOnPath(points_, count_, dist_, p);
        const SPPathPoint b = pointOnPath(points_, count_, dist_, reversed_ ? p - width : p + width);
        // With a width of 100 the chord must be at least 90. A right-angled bend halfway has legs
        // of 50 and 50 and a chord of 70.7, so the text is refused.
        if (std::hypot(b.x - a.x, b.y - a.y) < kWordChordShare * width) return false;
        // The angle is the path's own direction, as for a segment; reversed text turns it round below.
        direct(reversed_ ? std::atan2(a.y - b.y, a.x - b.x) : std::atan2(b.y - a.y, b.x - a.x));
        origin = a;
        currentK_ = -1;  // the next run takes its segment's direction again
        return true;
    }

    /// The run hung below the line by the anchor's share of the height, its escapement, and level runs kept on
    /// one row.
    SPTextRun placed(std::u16string run, const SPPathPoint& origin) {
        // Shifts the origin at right angles to the line. With height 20 and hang 1, a level
        // forward run gets y - 20. For a level reversed run both `h` and the cosine change sign,
        // so it also gets y - 20 and stays on the same side.
        const double h = reversed_ ? height_ : -height_;
        const double px = origin.x - h * sine_ * hang_;
        double py = origin.y + h * cosine_ * hang_;
        // Escapements turn anticlockwise while y grows downwards, hence the minus. The full turn
        // keeps the sum positive before the remainder is taken. A forward line straight down has
        // angle 1.5708, giving 3600 - 900.03 = 2699.97, cut to 2699.
        std::int32_t escapement =
            static_cast<std::int32_t>(-angle_ / kEscapementPi * kHalfTurn + kFullTurn + (reversed_ ? kHalfTurn : 0));
        escapement %= kFullTurn;
        if (escapement < kLevelTolerance || escapement > kFullTurn - kLevelTolerance) {
            // The kept row is not moved when a run snaps to it, so small steps cannot drift: rows
            // at 100, 101.5 and 103 are drawn at 100, 100 and 103.
            if (std::abs(py - lastRow_) <= kRowSnapPixels)
                py = lastRow_;
            else
                lastRow_ = static_cast<std::int32_t>(py);
        } else {
            // A sloping run breaks the row, so the next level run starts one of its own.
            lastRow_ = kNoRow;
        }
        return {std::move(run), px, py, escapement};
    }

    // The text and the offsets are held by reference, and the points and distances by pointer, so
    // the caller's data must outlive the layout.
    const std::u16string& s_;
    const std::vector<std::int32_t>& offset_;
    const std::int32_t width_, height_;
    const Point* points_;
    const std::int32_t count_;
    const std::int32_t* dist_;
    const std::int32_t length_;
    const double hang_;
    const std::int32_t margin_;
    // Calls xAt while the object is being built. Members are initialised in order of declaration,
    // so the points, count, distances and margin must stay above it, and `k_`, which depends on
    // it, below.
    const bool reversed_;

    std::int32_t k_;
    // The segment whose direction is loaded; -1 means that none is, and forces the next run to
    // work it out.
    std::int32_t currentK_ = -1;
    double angle_ = 0, sine_ = 0, cosine_ = 1, segStart_ = 0;
    std::int32_t lastRow_ = kNoRow;
};

}  // namespace

HRESULT CPGLFont::drawTextOnPath(CPDC* dc, const Point* points, std::int32_t count, std::int32_t position, std::int32_t,
                                 const char16_t* text) {
    // Having nothing to draw is not an error: a null argument, an empty text or a single point
    // gives S_OK.
    if (!dc || !points || count < 2 || !text || !*text) return base::S_OK;
    const std::u16string s = textToDraw(text);
    defaultFace(logFont_);
    base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
    // Widths have to be measured with a level font, so the font is rebuilt at angle 0 whatever
    // angle was last used.
    logFont_.lfEscapement = logFont_.lfOrientation = 0;
    logFont_.lfQuality = drawingQuality();
    HRESULT hr = createFromLogFont(&logFont_, getColorIndex());
    if (base::failed(hr)) return hr;
    auto oldFont = dc->selectObject(font_);
    const bool device = !drawingTraits().smoothDrawing;
    const bool smooth = !device && library_ && library_->isAntialiasTexts();

    const std::size_t n = s.size();
    std::vector<std::int32_t> offset(n, 0);
    // Characters are measured one at a time, so kerning between pairs is not counted. Widths 6, 7
    // and 5 give offsets 0, 6 and 13 and a total width of 18.
    for (std::size_t i = 0; i + 1 < n; ++i) offset[i + 1] = offset[i] + dc->getTextExtent(s.substr(i, 1)).cx;
    const Size last = dc->getTextExtent(s.substr(n - 1, 1));
    const std::int32_t width = offset[n - 1] + last.cx;
    std::int32_t* dist = pathDistances_.reserve(count);
    std::int32_t length = 0;
    measurePath(width, points, count, &length, dist);
    std::optional<std::vector<SPTextRun>> runs;
    // The same test as the result of measurePath. It also ensures a margin of at least one pixel
    // at each end.
    if (length >= width + 2) {
        runs = CPPathLayout(s, offset, width, last.cy, points, count, dist, length,
                            hangOfPosition(position, device, smooth))
                   .lay();
    }
    // Reached both when the path is too short and when a word cannot follow a bend. No run has
    // been drawn yet, so the label is left out whole.
    if (!runs) {
        dc->selectObject(oldFont);
        return base::E_FAIL;
    }
    const std::int32_t halo = borderWidth_ > 0 ? dc->himetricToPixels(borderWidth_) : 0;
    for (const SPTextRun& run : *runs) {
        logFont_.lfEscapement = logFont_.lfOrientation = run.escapement;
        // Each run has a font of its own, turned to its slope; font_ remains the level one. A run
        // whose font cannot be made is skipped and the others are still drawn.
        platform::FontRef runFont = makeFont(logFont_);
        if (runFont) drawRunOnPath(dc, runFont, run.text, run.x, run.y, halo, smooth, device);
    }
    dc->selectObject(oldFont);
    return base::S_OK;
}

void CPGLFont::drawRunOnPath(CPDC* dc, const platform::FontRef& runFont, const std::u16string& run, double px,
                             double py, std::int32_t halo, bool smooth, bool device) {
    // The context draws at whole pixels, with the fraction cut off, whereas smooth drawing below
    // uses the exact position.
    const auto x = static_cast<std::int32_t>(px), y = static_cast<std::int32_t>(py);
    if (smooth) {
        if (halo > 0) {
            auto f = dc->selectObject(runFont);
            strokeHalo(dc, halo + 1, [&] { dc->extTextOut(x, y, 0, nullptr, run); });
            dc->selectObject(f);
        }
        startSmoothDrawing();
        SmoothGraphics g(dc->out());
        g.drawString(run, *runFont, {float(px), float(py)}, argbOf(getColor(), 255));
        stopSmoothDrawing();
        return;
    }
    auto f = dc->selectObject(runFont);
    if (device && halo > 0) {
        // A one-pixel halo: the run in white, shifted up-left and down-right, under the run itself.
        const platform::Color text = dc->setTextColor(0x02FFFFFFu);
        dc->extTextOut(x - 1, y - 1, 0, nullptr, run);
        dc->extTextOut(x + 1, y + 1, 0, nullptr, run);
        dc->setTextColor(text);
    } else if (halo > 0) {
        strokeHalo(dc, halo, [&] { dc->extTextOut(x, y, 0, nullptr, run); });
    }
    dc->extTextOut(x, y, 0, nullptr, run);
    dc->selectObject(f);
}

// ---- CPGLFontTransparent

CPGLFontTransparent::CPGLFontTransparent(CPGL* library, const CPXMLTag* element) : CPGLFont(library, element) {
    // The base constructor has already read the shared features; this second pass looks for
    // "alpha" only. Without one the opacity stays 0. An unreadable value keeps the one before it,
    // and a number above 255 loses its higher bits.
    alpha_ = 0;
    const CPXMLTag* features = featuresOf(element);
    for (const CPXMLTag* c = features ? features->getFirstChild() : nullptr; c; c = c->getNextSibling())
        if (glxml::nameOf(c) == u"alpha") alpha_ = static_cast<std::uint8_t>(valueDec(c).value_or(alpha_) & 0xFF);
    prepared_ = false;
    setGLClass(GL_CLASS_FONTTRANSP);
}

HRESULT CPGLFontTransparent::serialize(CPArchive& archive) {
    if (archive.isLoading()) {
        resetFont();
        setGLClass(GL_CLASS_FONT);
        alpha_ = 255;
        prepared_ = false;
    }
    return base::S_OK;
}

void CPGLFontTransparent::writeXML(CPXMLTag* parent) {
    CPXMLTag* element = getGLClass() == GL_CLASS_FONTTRANSP ? appendElement(parent, u"transpText") : parent;
    CPXMLTag* features = nullptr;
    writeFontContent(element, &features);
    // Goes into the features tag that writeFontContent has just filled, where the constructor
    // looks for it.
    glxml::appendValue(features, u"alpha", alpha_);
}

CPGLObject* CPGLFontTransparent::clone(CPGL* library) const {
    auto* copy = new CPGLFontTransparent(library, getId(), getName(), getDescription(), getColorIndex());
    copy->copyBase(*this);
    copy->heightA_ = heightA_;
    copy->height_ = height_;
    copy->extra_ = extra_;
    copy->logFont_ = logFont_;
    copy->alpha_ = alpha_;
    copy->setLibrary(library);
    return copy;
}

// The flag is set only on success, so a failed attempt can be repeated. It is cleared by release,
// which therefore has to come before a new creation.
HRESULT CPGLFontTransparent::create(CPDC* dc) {
    if (prepared_) return kGLAlreadyCreated;
    const HRESULT hr = CPGLFont::create(dc);
    if (base::succeeded(hr)) prepared_ = true;
    return hr;
}

HRESULT CPGLFontTransparent::release() {
    const HRESULT hr = CPGLFont::release();
    prepared_ = false;
    return hr;
}

HRESULT CPGLFontTransparent::drawText(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position,
                                      std::int16_t angle, bool, const char16_t* text, bool frame, Rect* frameOut) {
    if (!dc) return base::E_POINTER;
    defaultFace(logFont_);
    HRESULT hr = recreateAtAngle(angle, false);
    if (base::failed(hr)) return hr;
    if (!text || !*text) return base::S_OK;
    Size size, extent;
    std::int32_t leading = 0;
    hr = measureText(dc, text, &size, &extent, &leading, nullptr);
    if (base::failed(hr)) return hr;
    const std::int32_t w = size.cx, h = size.cy;
    // Positions count from left to right in three rows, and 1 keeps the point as the corner. With
    // w 60 and h 20, position 5 moves (100,100) to (70,90). The height is the nominal one from
    // `size`, not the measured extent.
    switch (position) {
    case 2:
        x -= w / 2;
        break;
    case 3:
        x -= w;
        break;
    case 4:
        y -= h / 2;
        break;
    case 5:
        x -= w / 2, y -= h / 2;
        break;
    case 6:
        x -= w, y -= h / 2;
        break;
    case 7:
        y -= h;
        break;
    case 8:
        x -= w / 2, y -= h;
        break;
    case 9:
        x -= w, y -= h;
        break;
    default:
        break;
    }
    // Raised by the internal leading, the space that a font keeps above its letters, so that the
    // letters and not the cell start at y: y 90 with leading 4 gives a top of 86.
    const Rect rect{x, y - leading, x + extent.cx, y - leading + extent.cy};
    const bool device = !drawingTraits().smoothDrawing;
    if (frame) {
        // The margins differ from those in drawAnchoredText: 8 on the left and top, 4 on the right
        // and bottom. `frameOut` is written only when a frame is asked for, and a frame that fails
        // does not stop the text.
        const Rect frameRect{rect.left - 8, rect.top - 8, rect.right + 4, rect.bottom + 4};
        base::ignoreResult(drawFrame(dc, frameRect, device ? kIdDefPattern : kIdDefPatternTransparent),
                           kRedrawnNextFrame);
        if (frameOut) *frameOut = frameRect;
    }
    if (device) {
        // The device blends the text in software in its colour and opacity.
        if (!library_) return base::E_FAIL;
        CPGLAlphaBlend& blender = library_->getAlphaBlend();
        // The blender is shared through the library, so its extent is raised to this device's full
        // resolution before it is used.
        blender.growExtent(dc->getDeviceCaps(platform::HORZRES), dc->getDeviceCaps(platform::VERTRES));
        return blender.drawText(dc, font_, text, rect, platform::DT_NOPREFIX | platform::DT_SINGLELINE, getColor(),
                                alpha_);
    }
    startSmoothDrawing();
    SmoothGraphics g(dc->out());
    g.drawString(text, *font_, {float(rect.left), float(rect.top)}, argbOf(getColor(), alpha_));
    stopSmoothDrawing();
    return base::S_OK;
}

// ---- CPGLFontWithAntialiasing

CPGLFontWithAntialiasing::CPGLFontWithAntialiasing(CPGL* library, const CPXMLTag* element)
    : CPGLFont(library, element) {
    setGLClass(kGLClassFontAntialias);
}

CPGLObject* CPGLFontWithAntialiasing::clone(CPGL* library) const { return copyFor(*this, library); }

HRESULT CPGLFontWithAntialiasing::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLFont::serialize(archive); base::failed(step)) return step;
    // The base class sets the plain font class when it loads, so this has to follow its call.
    // Otherwise writeXML would no longer open an "antialiasText" element.
    if (archive.isLoading()) setGLClass(kGLClassFontAntialias);
    return base::S_OK;
}

void CPGLFontWithAntialiasing::writeXML(CPXMLTag* parent) {
    writeFontContent(getGLClass() == kGLClassFontAntialias ? appendElement(parent, u"antialiasText") : parent, nullptr);
}

HRESULT CPGLFontWithAntialiasing::drawText(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position,
                                           std::int16_t angle, bool selectFont, const char16_t* text, bool frame,
                                           Rect* frameOut) {
    // Smoothed whenever the drawing is, whether or not the library antialiases its other texts.
    const bool smooth = drawingTraits().smoothDrawing;
    return drawAnchoredText(dc, x, y, position, angle, selectFont, text, frame, frameOut, smooth);
}

}  // namespace styling
