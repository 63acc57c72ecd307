/*
 * Keeps a text label, a line of text centred in a coloured or patterned box, and puts it on a
 * device context in one of two ways. When the library asks for smoothed texts, createV only
 * prepares the font and a size, and drawText paints box, outline and text on every call. Otherwise
 * createV hands the formatted text to render, which paints it once into a bitmap for the base
 * symbol to draw. The rendered text is remembered to tell whether that bitmap still fits, and
 * release forgets it. Font, line style and pattern are looked up in the library on first use and
 * then kept as pointers.
 */
#include "styling/gl_label.h"

#include "base/text/wide_format.h"
#include "platform/gfx/smooth_graphics.h"
#include "styling/draw_result.h"
#include "styling/gl.h"
#include "styling/gl_font.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "styling/gl_xml.h"

#include <cstdarg>

namespace styling {

using base::CPArchive;
using base::CPXMLTag;

namespace {
// Capacity in char16_t units of the stack buffers for formatted text. They are read back up to
// their zero, so the terminator has to fit in as well.
constexpr int kFormatCapacity = 512;
// DT_VCENTER takes effect only together with DT_SINGLELINE. DT_NOPREFIX keeps an ampersand as a
// character, so "R&D" is drawn as it stands.
constexpr std::uint32_t kLabelTextFlags =
    platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX;
}  // namespace

// Runs before stored values are read, in the XML constructor and in serialize, so a value that was
// not stored keeps its default. The cached pointers become null, which makes the find methods look
// the objects up again by the ids read afterwards.
void CPGLSymbolLabel::applyLabelDefaults() {
    setGLClass(GL_CLASS_LABEL);
    raster_ = true;
    scalable_ = false;
    setPosition(GL_POS_CENTER);
    text_.clear();
    rendered_.clear();
    bkId_ = fontId_ = frameId_ = 0;
    colourBk_ = 0x0200FFFFu;
    colourFrame_ = kPaletteFlag;
    colourText_ = kPaletteFlag;
    useBkColour_ = useFrameColour_ = true;
    frame_ = nullptr;
    font_ = nullptr;
    bk_ = nullptr;
    useTransparent_ = true;
    keyColour_ = kKeyColour;
    radius_ = 150;
    scalableFont_ = true;
}

// While the base constructor runs, a virtual call cannot reach this class's readXMLExtra, so the
// features are walked here, after the defaults are in place.
CPGLSymbolLabel::CPGLSymbolLabel(CPGL* library, const CPXMLTag* element) : CPGLSymbol(library, element) {
    applyLabelDefaults();
    const CPXMLTag* features = featuresOf(element);
    for (const CPXMLTag* c = features ? features->getFirstChild() : nullptr; c; c = c->getNextSibling())
        readXMLExtra(glxml::nameOf(c), c);
    // A zero size tells drawText to fill in the size of the box it draws.
    size_ = {0, 0};
}

// A child without an integer value leaves its field alone, and an unknown name is ignored.
void CPGLSymbolLabel::readXMLExtra(std::u16string_view name, const CPXMLTag* child) {
    const auto v = valueInt(child);
    if (!v) return;
    const auto n = static_cast<std::int32_t>(*v);
    if (name == u"useBkColor")
        useBkColour_ = n != 0;
    else if (name == u"useFrameColor")
        useFrameColour_ = n != 0;
    else if (name == u"idBk")
        bkId_ = n;
    else if (name == u"idFrame")
        frameId_ = n;
    else if (name == u"idFont")
        fontId_ = n;
    else if (name == u"colorBk")
        colourBk_ = static_cast<COLORREF>(*v);
    else if (name == u"colorFrame")
        colourFrame_ = static_cast<COLORREF>(*v);
    else if (name == u"colorText")
        colourText_ = static_cast<COLORREF>(*v);
    else if (name == u"radius")
        radius_ = n;
    else if (name == u"scalableFont")
        scalableFont_ = n != 0;
}

void CPGLSymbolLabel::writeXMLExtra(CPXMLTag* features) {
    glxml::appendValue(features, u"useBkColor", useBkColour_ ? 1 : 0);
    glxml::appendValue(features, u"useFrameColor", useFrameColour_ ? 1 : 0);
    glxml::appendValue(features, u"idBk", bkId_);
    glxml::appendValue(features, u"idFrame", frameId_);
    glxml::appendValue(features, u"idFont", fontId_);
    // Colours go out as signed numbers, so one with its top bit set is written as a negative
    // value. The default 0x0200FFFF becomes 33619967. readXMLExtra casts back to COLORREF.
    glxml::appendValue(features, u"colorBk", static_cast<std::int32_t>(colourBk_));
    glxml::appendValue(features, u"colorFrame", static_cast<std::int32_t>(colourFrame_));
    glxml::appendValue(features, u"colorText", static_cast<std::int32_t>(colourText_));
    glxml::appendValue(features, u"radius", radius_);
    glxml::appendValue(features, u"scalableFont", scalableFont_ ? 1 : 0);
}

void CPGLSymbolLabel::writeXML(CPXMLTag* parent) { writeSymbolContent(appendElement(parent, u"label")); }

// The base part comes first, and the fields are read in exactly the order they are written.
// Changing one list without the other shifts every later value.
HRESULT CPGLSymbolLabel::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLSymbol::serialize(archive); base::failed(step)) return step;
    if (archive.isStoring()) {
        archive << textSize_.cx << textSize_.cy << useBkColour_ << useFrameColour_ << bkId_ << frameId_ << fontId_
                << colourBk_ << colourFrame_ << colourText_ << radius_ << scalableFont_;
        return base::S_OK;
    }
    // Has to come before the reads below, as it would overwrite the ids, colours and radius just
    // loaded.
    applyLabelDefaults();
    archive >> textSize_.cx >> textSize_.cy >> useBkColour_ >> useFrameColour_ >> bkId_ >> frameId_ >> fontId_ >>
        colourBk_ >> colourFrame_ >> colourText_ >> radius_ >> scalableFont_;
    return base::S_OK;
}

// The copy is made with new and handed to the caller as a raw pointer. The rendered text goes
// along, because createV compares the next text with it.
CPGLObject* CPGLSymbolLabel::clone(CPGL* library) const {
    auto* copy = new CPGLSymbolLabel(library, getId(), getName(), getDescription(), getColorIndex());
    copy->copyBase(*this);
    copy->copySymbolFields(*this);
    copy->text_ = text_;
    copy->rendered_ = rendered_;
    copy->textSize_ = textSize_;
    copy->radius_ = radius_;
    copy->scalableFont_ = scalableFont_;
    copy->setLibrary(library);
    return copy;
}

// With both flags on, render uses these colours and does not look up the line style or the
// pattern. The release drops the remembered text, so the next createV renders again even for the
// same text.
void CPGLSymbolLabel::setColors(COLORREF background, COLORREF frame, COLORREF text) {
    colourBk_ = background;
    colourFrame_ = frame;
    colourText_ = text;
    useBkColour_ = useFrameColour_ = true;
    frame_ = nullptr;
    bk_ = nullptr;
    base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
}

HRESULT CPGLSymbolLabel::setFontById(std::int32_t id) {
    CPGLObject* object = nullptr;
    const HRESULT hr = library_ ? library_->getObject(id, object) : kErrGLNotFound;
    if (base::failed(hr)) return hr;
    // An object that is not a font casts to null. The label then has no font until findFont looks
    // up fontId_ or the default, and the result is still S_OK. fontId_ itself does not change
    // here.
    setFont(dynamic_cast<CPGLFont*>(object));
    return base::S_OK;
}

void CPGLSymbolLabel::setFont(CPGLFont* font) {
    if (font == font_) return;
    font_ = font;
    base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
}

std::int32_t CPGLSymbolLabel::getFontObjectId() const { return font_ ? font_->getId() : -1; }

void CPGLSymbolLabel::setTextHeight(std::int32_t height) {
    if (textSize_.cy == height) return;
    textSize_ = {0, height};
    base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
}

// The label's own fields are cleared even when the base release fails, and that failure is
// returned. The cached font, frame and pattern pointers stay, so the next render finds them
// without a lookup.
HRESULT CPGLSymbolLabel::release() {
    const HRESULT hr = CPGLSymbol::release();
    text_.clear();
    rendered_.clear();
    textSize_ = {0, 0};
    return hr;
}

namespace {

// A referenced object of the library: the id, else (for 0 or a missing id) the default.
template <class T>
T* findReferenced(CPGL* library, std::int32_t id, std::int32_t defaultId, CPDC* dc) {
    if (!library) return nullptr;
    CPGLObject* object = nullptr;
    T* found = nullptr;
    // An id that names an object of another class casts to null, so the default is tried just as
    // for a missing id.
    if (id != 0 && base::succeeded(library->getObject(id, object))) found = dynamic_cast<T*>(object);
    if (!found && base::succeeded(library->getObject(defaultId, object))) found = dynamic_cast<T*>(object);
    // A failed creation does not turn the result into null, so a returned object may still lack a
    // handle.
    if (found && !found->getHandle())
        base::ignoreResult(found->create(dc),
                           "a drawing object that cannot be made draws nothing now and is made again when next needed");
    return found;
}

}  // namespace

// Once the pointer is cached, the handle is no longer looked at here. That is why createV, render
// and drawText check it again themselves.
CPGLFont* CPGLSymbolLabel::findFont(CPDC* dc) {
    if (!font_) font_ = findReferenced<CPGLFont>(library_, fontId_, kIdDefFont, dc);
    return font_;
}
CPGLLineStyle* CPGLSymbolLabel::findFrame(CPDC* dc) {
    if (!frame_) frame_ = findReferenced<CPGLLineStyle>(library_, frameId_, kIdDefLineStyle, dc);
    return frame_;
}
CPGLPattern* CPGLSymbolLabel::findBackground(CPDC* dc) {
    if (!bk_) bk_ = findReferenced<CPGLPattern>(library_, bkId_, kIdDefPattern, dc);
    return bk_;
}

// The font's own colour counts only when the label names a font by id and that font has been
// looked up, so findFont has to run first. In all other cases colourText_ is used.
COLORREF CPGLSymbolLabel::textColour() const { return fontId_ != 0 && font_ ? font_->getColor() : colourText_; }

HRESULT CPGLSymbolLabel::create(CPDC* dc) {
    // Without a text of its own the label shows the low 32 bits of its address: an object at
    // 0x7F12A0B4C3D0 reads "Label at 0xA0B4C3D0".
    const auto identity = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this) & 0xFFFFFFFFu);
    return createF(dc, u"Label at 0x%08X", identity);
}

HRESULT CPGLSymbolLabel::createV(CPDC* dc, const char16_t* format, va_list args) {
    if (!dc) return base::E_POINTER;
    HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    char16_t buffer[kFormatCapacity];
    if (!format) format = u"";
    va_list copy;
    // Formatting uses up a va_list, so it works on a copy and the caller's list stays usable.
    va_copy(copy, args);
    base::formatBounded(buffer, kFormatCapacity, format, copy);
    va_end(copy);
    const std::u16string text(buffer);
    // No bitmap is made on this branch and the remembered text is not touched.
    if (library_ && library_->isAntialiasTexts()) {
        CPGLFont* font = findFont(dc);
        if (!font) return kErrGLNotFound;
        // A font made for a different device is let go first, so that the handle check below makes
        // it again for this one.
        if (font->getHandle() && !font->isCreatedFor(dc)) {
            base::ignoreResult(font->release(), "teardown: nothing is left to undo when letting go fails");
            size_ = {0, 0};
        }
        if (!font->getHandle())
            base::ignoreResult(
                font->create(dc),
                "a drawing object that cannot be made draws nothing now and is made again when next needed");
        Size extent;
        hr = font->measureText(dc, format, nullptr, &extent, nullptr, nullptr);
        if (base::failed(hr)) return hr;
        // The extra pixel each way matches the box in drawText, which is also one wider and one
        // higher than the measured extent.
        size_ = {dc->pixelsToHimetric(extent.cx + 1), dc->pixelsToHimetric(extent.cy + 1)};
        return base::S_OK;
    }
    // The same text keeps its bitmap and returns kGLAlreadyCreated. For a different text the old
    // bitmap is released, and text_ is carried across because release empties it.
    if (rendered_.has()) {
        if (rendered_.str() == text) return kGLAlreadyCreated;
        const GLText keep = text_;
        base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
        text_ = keep;
    }
    rendered_.set(std::u16string_view(text));
    return render(dc, text);
}

HRESULT CPGLSymbolLabel::render(CPDC* dc, const std::u16string& text) {
    CPGLFont* font = findFont(dc);
    if (!font) return kErrGLNotFound;
    if (!scalableFont_) {
        base::ignoreResult(font->release(), "teardown: nothing is left to undo when letting go fails");
        font->scaleHeight(120);
    }
    SPLogFont* lf = font->getLogFont();
    // The box is upright, so the text has to be level. lf points at the font's own fields, so this
    // also levels the font for whoever else uses the same object. The release makes the new angles
    // take effect when the font is next created.
    if (lf->lfEscapement != 0 || lf->lfOrientation != 0) {
        base::ignoreResult(font->release(), "teardown: nothing is left to undo when letting go fails");
        lf->lfEscapement = lf->lfOrientation = 0;
    }
    if (!font->getHandle()) {
        // A font given through setFont works without a library, and its scale is then 100 percent.
        font->scaleHeight(library_ ? library_->getTextScale() : 100);
        base::ignoreResult(font->create(dc),
                           "a drawing object that cannot be made draws nothing now and is made again when next needed");
    }
    Size extent;
    HRESULT hr = font->measureText(dc, text.c_str(), nullptr, &extent, nullptr, nullptr);
    if (base::failed(hr)) {
        // Otherwise the next createV with this text would return kGLAlreadyCreated although no
        // bitmap had been made.
        rendered_.clear();
        return hr;
    }
    textSize_ = {dc->pixelsToHimetric(extent.cx), dc->pixelsToHimetric(extent.cy)};
    CPGLLineStyle* frame = useFrameColour_ ? nullptr : findFrame(dc);
    CPGLPattern* background = useBkColour_ ? nullptr : findBackground(dc);
    // The margin is 25 hundredths of a millimetre in pixels with the label's own frame colour,
    // else the width of the line style, or 0 when none is found.
    const std::int32_t m = useFrameColour_ ? dc->himetricToPixels(25) : (frame ? frame->getWidth() : 0);
    // The centred text gets two margins on its left and right and one above and below. An extent
    // of 60 by 14 with a margin of 2 gives a box of 68 by 18.
    const Rect box{0, 0, extent.cx + 4 * m, extent.cy + 2 * m};
    platform::BitmapRef bitmap =
        platform::DeviceContext::createCompatibleBitmap(dc->getOutputDC(), box.width(), box.height());
    CPDC memory;
    if (!bitmap || !memory.createCompatible(dc)) return base::E_OUTOFMEMORY;
    memory.selectObject(bitmap);
    // Pixels outside the rounded corners keep this fill. setBitmap is given kKeyColour below to
    // tell them from the label.
    memory.fillRect(box, library_ ? library_->getKeyBrush() : platform::createSolidBrush(kKeyColour));
    const std::int32_t r = dc->himetricToPixels(radius_);
    memory.setBkMode(platform::TRANSPARENT);
    memory.setTextColor(textColour());
    memory.selectObject(font->getFont());
    if (useBkColour_ && useFrameColour_) {
        // The mask removes the high byte, which carries flags and not colour: 0x0200FFFF becomes
        // 0x00FFFF.
        memory.selectObject(platform::createSolidBrush(colourBk_ & 0xFFFFFFu));
        memory.selectObject(platform::createPen(platform::PS_SOLID, 0, colourFrame_ & 0xFFFFFFu));
        memory.roundRect(box, r, r);
    } else if (background) {
        base::ignoreResult(background->drawRoundRect(&memory, &box, r), kRedrawnNextFrame);
    }
    // One pixel is left free on each side so that the text stays off the border.
    Rect inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    memory.drawText(text, inner, kLabelTextFlags);
    size_ = {0, 0};
    // createV relies on the remembered text matching the bitmap, so it is held in a copy while
    // setBitmap runs and put back afterwards.
    const std::u16string keepRendered = rendered_.str();
    hr = setBitmap(bitmap, dc, true, kKeyColour);
    rendered_.set(std::u16string_view(keepRendered));
    return hr;
}

// Only the smoothed way formats the arguments here, and it leaves outRect unwritten. The other way
// draws the bitmap as it is, so a new text has to pass through createV first.
HRESULT CPGLSymbolLabel::drawFormatted(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                                       bool focused, Rect* outRect, const char16_t* format, ...) {
    if (library_ && library_->isAntialiasTexts()) {
        char16_t buffer[kFormatCapacity];
        va_list args;
        va_start(args, format);
        base::formatBounded(buffer, kFormatCapacity, format ? format : u"", args);
        va_end(args);
        return drawText(dc, x, y, buffer);
    }
    return draw(dc, x, y, position, selected, focused, outRect);
}

// The point is the middle of the text in width, and in height the middle of the font's height, not
// of the measured box. With x 100, y 50, an extent of 60 by 16 and a font height of 12 pixels, the
// box starts at 70, 44 and measures 61 by 17.
HRESULT CPGLSymbolLabel::drawText(CPDC* dc, std::int32_t x, std::int32_t y, const char16_t* text) {
    if (!dc || !text) return base::E_POINTER;
    CPGLFont* font = findFont(dc);
    if (!font) return kErrGLNotFound;
    if (font->getHandle() && !font->isCreatedFor(dc))
        base::ignoreResult(font->release(), "teardown: nothing is left to undo when letting go fails");
    if (!font->getHandle())
        base::ignoreResult(font->create(dc),
                           "a drawing object that cannot be made draws nothing now and is made again when next needed");
    Size extent;
    const HRESULT hr = font->measureText(dc, text, nullptr, &extent, nullptr, nullptr);
    if (base::failed(hr)) return hr;
    const std::int32_t w = extent.cx, h = dc->himetricToPixels(font->getHeight());
    const float left = float(x - w / 2), top = float(y - h / 2);
    const platform::RectF box{left, top, float(w + 1), float(extent.cy + 1)};
    // No return stands between this call and stopSmoothDrawing, so the two stay paired.
    startSmoothDrawing();
    platform::SmoothGraphics g(dc->out());
    g.fillRectangle(box, argbOf(colourBk_, 255));
    // The right and bottom lines lie one pixel inside the box's far edges, on its last column and
    // row. A box at 70 that is 61 wide gets its right line at 130.
    const platform::PointF outline[4] = {{box.x, box.y},
                                         {box.x + box.width - 1, box.y},
                                         {box.x + box.width - 1, box.y + box.height - 1},
                                         {box.x, box.y + box.height - 1}};
    g.drawPolygon(outline, argbOf(colourFrame_, 255), 1.0f);
    g.drawString(text, *font->getFont(), {left, top}, argbOf(textColour(), 255));
    stopSmoothDrawing();
    // A size already set by createV is kept. Only an empty one takes the size of the box just
    // drawn.
    if (size_.cx == 0 && size_.cy == 0)
        size_ = {dc->pixelsToHimetric(int(box.width)), dc->pixelsToHimetric(int(box.height))};
    return base::S_OK;
}

}  // namespace styling
