/*
 * Loads, scales and paints the pictures of map points, and moves their settings to and from
 * archives and XML. create() turns the file name into a bitmap in original_, or into a loaded
 * metafile for the vector kind; setBitmap() can supply a bitmap directly. Drawing converts size_,
 * kept in hundredths of a millimetre, to pixels of the target context. drawKeyed() holds the
 * picture at that pixel size in scaled_ and rebuilds it when the size no longer fits. The marks go
 * on after the picture, so they lie on top. release() drops the pictures but keeps the settings,
 * so create() can run again.
 */
#include "styling/gl_symbol.h"

#include "base/file_path.h"
#include "base/text/cp_string.h"
#include "platform/gfx/smooth_graphics.h"
#include "styling/draw_result.h"
#include "styling/drawing_traits.h"
#include "styling/gl.h"
#include "styling/gl_xml.h"

#include <cstdarg>
#include <cstdlib>

namespace styling {

using base::CPArchive;
using base::CPXMLTag;

// Halves are integer divisions, so an odd size leans by a pixel: a box 15 wide centred on x = 100
// starts at 93 and has 7 columns before x and 7 after it. An unknown position counts as top left.
Point anchorPoint(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t position) {
    switch (position) {
    case GL_POS_TL:
        return {x, y};
    case GL_POS_TOP:
        return {x - width / 2, y};
    case GL_POS_TR:
        return {x - width, y};
    case GL_POS_LEFT:
        return {x, y - height / 2};
    case GL_POS_CENTER:
        return {x - width / 2, y - height / 2};
    case GL_POS_RIGHT:
        return {x - width, y - height / 2};
    case GL_POS_BL:
        return {x, y - height};
    case GL_POS_BOTTOM:
        return {x - width / 2, y - height};
    case GL_POS_BR:
        return {x - width, y - height};
    default:
        return {x, y};
    }
}

// Keeps a picture unscaled when the size is nearly right, which saves a stretch and the blur that
// comes with it. With 24 actual pixels, a wanted 29 still gives 24, while 30 gives 30. Width and
// height are snapped separately.
std::int32_t snapSize(std::int32_t actual, std::int32_t wanted) {
    return std::abs(wanted - actual) > 5 ? wanted : actual;
}

// ---- construction, reset and stored forms

void CPGLSymbol::resetSymbol() {
    raster_ = false;
    scalable_ = false;
    original_ = SPSymbolBitmap{};
    size_ = savedSize_ = Size{};
    angle_ = 0;
    angleRelative_ = false;
    useTransparent_ = false;
    keyColour_ = kKeyColour;
    fileName_.clear();
    imageIndex_ = -1;
}

// The call is qualified and resetSymbol() is not virtual, so constructors can use this before a
// derived part exists.
void CPGLSymbol::reset() {
    CPGLObject::reset();
    resetSymbol();
}

CPGLSymbol::CPGLSymbol(CPGL* library, const CPXMLTag* element) : CPGLObject(library, element) {
    readNameFrom(element);
    // The reset has to come before the reading, because readSymbolFeatures() falls back on the
    // present field values for whatever the element leaves out or cannot be read as a number.
    // While this constructor runs, readXMLExtra() resolves to this class's empty version, not to
    // an override in a derived class.
    resetSymbol();
    readSymbolFeatures(element);
    forceBitmapName();
    setGLClass(GL_CLASS_SYMBOL);
}

void CPGLSymbol::forceBitmapName() {
    if (!drawingTraits().bitmapSymbolsOnly || !fileName_.has()) return;
    // Everything from the first dot on becomes ".bmp"; a name without a dot gets the extension added.
    std::u16string name = fileName_.str();
    // The search takes the first dot, not the last: "pin.large.emf" becomes "pin.bmp". Running it
    // again on the result changes nothing.
    const std::size_t dot = name.find(u'.');
    if (dot != std::u16string::npos) name.resize(dot);
    fileName_.set(std::u16string_view(name + u".bmp"));
}

// Without a features element the loop does not run and the size becomes 0 x 0, for which
// setBitmap() later substitutes the picture's own size. Names not known here go to readXMLExtra(),
// so derived classes can add features without replacing this reader.
void CPGLSymbol::readSymbolFeatures(const CPXMLTag* element) {
    const CPXMLTag* features = featuresOf(element);
    // Collected in locals that start at 0, so a missing width or height ends as 0 and not as an
    // earlier size.
    std::int32_t width = 0, height = 0;
    for (const CPXMLTag* c = features ? features->getFirstChild() : nullptr; c; c = c->getNextSibling()) {
        const auto name = glxml::nameOf(c);
        if (name == u"fileName") {
            const auto v = glxml::paramAt(c, 0);
            // An empty name leaves fileName_ unset, and create() then fails before it tries to
            // load anything.
            if (v && !v->empty()) fileName_.set(*v);
            continue;
        }
        const auto v = valueInt(c);
        if (name == u"width")
            width = static_cast<std::int32_t>(v.value_or(width));
        else if (name == u"height")
            height = static_cast<std::int32_t>(v.value_or(height));
        else if (name == u"angle")
            angle_ = static_cast<std::int16_t>(v.value_or(angle_) & 0xFFFF);
        else if (name == u"raster")
            raster_ = v.value_or(raster_) != 0;
        else if (name == u"scalable")
            scalable_ = v.value_or(scalable_) != 0;
        else if (name == u"angleRelative")
            angleRelative_ = v.value_or(angleRelative_) != 0;
        else if (name == u"useTransparent")
            useTransparent_ = v.value_or(useTransparent_) != 0;
        else
            readXMLExtra(name, c);
    }
    size_ = {width, height};
}

// Copies settings only. The bitmaps, the image list index and the saved size stay behind, so a
// clone has to go through create() before it has a picture of its own.
void CPGLSymbol::copySymbolFields(const CPGLSymbol& other) {
    fileName_ = other.fileName_;
    raster_ = other.raster_;
    scalable_ = other.scalable_;
    size_ = other.size_;
    keyColour_ = other.keyColour_;
    useTransparent_ = other.useTransparent_;
    angle_ = other.angle_;
    angleRelative_ = other.angleRelative_;
}

CPGLObject* CPGLSymbol::clone(CPGL* library) const {
    auto* copy = new CPGLSymbol(library, getId(), getName(), getDescription(), getColorIndex());
    copy->copyBase(*this);
    copy->copySymbolFields(*this);
    copy->setLibrary(library);
    return copy;
}

// The archive has no field tags, so storing and loading must list the same eight values in the
// same order and change together. The key colour is not among them; loading puts it back to
// kKeyColour through resetSymbol().
HRESULT CPGLSymbol::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLObject::serialize(archive); base::failed(step)) return step;
    if (archive.isStoring()) {
        archive << base::CPString(fileName_.str().c_str()) << size_.cx << size_.cy << angle_ << raster_ << scalable_
                << angleRelative_ << useTransparent_;
        return base::S_OK;
    }
    // Clears the old picture and image index as well, so nothing of the former symbol outlives the
    // load.
    resetSymbol();
    base::CPString file;
    archive >> file >> size_.cx >> size_.cy >> angle_ >> raster_ >> scalable_ >> angleRelative_ >> useTransparent_;
    if (!file.isEmpty()) fileName_.set(std::u16string_view(file.getTextPtr(), file.getLength()));
    forceBitmapName();
    // The name now ends in ".bmp", so the stored flags are overruled to match a fixed bitmap.
    if (drawingTraits().bitmapSymbolsOnly) {
        raster_ = true;
        scalable_ = false;
    }
    setGLClass(GL_CLASS_SYMBOL);
    return base::S_OK;
}

// Shared by the raster and vector kinds, which differ only in the tag they pass in. The base
// fields go on the element itself and the symbol's own under "features", where
// readSymbolFeatures() looks for them. The features tag is returned so that a caller can append to
// it.
CPXMLTag* CPGLSymbol::writeSymbolContent(CPXMLTag* element) {
    CPGLObject::writeXML(element);
    CPXMLTag* features = glxml::appendTag(element, u"features");
    if (fileName_.has()) {
        glxml::appendTag(features, u"fileName", {{u"fileName", fileName_.str()}});
    } else {
        // A symbol without a name still gets the element, with an empty value.
        glxml::appendValue(features, u"fileName", u"");
    }
    glxml::appendValue(features, u"width", size_.cx);
    glxml::appendValue(features, u"height", size_.cy);
    glxml::appendValue(features, u"angle", angle_);
    glxml::appendValue(features, u"raster", raster_ ? 1 : 0);
    glxml::appendValue(features, u"scalable", scalable_ ? 1 : 0);
    glxml::appendValue(features, u"angleRelative", angleRelative_ ? 1 : 0);
    glxml::appendValue(features, u"useTransparent", useTransparent_ ? 1 : 0);
    writeXMLExtra(features);
    return features;
}

void CPGLSymbol::writeXML(CPXMLTag* parent) { writeSymbolContent(appendElement(parent, u"symbol")); }

// ---- pictures

bool CPGLSymbol::getHandle() const { return (raster_ ? original_.bitmap : scaled_.bitmap) != nullptr; }

std::u16string CPGLSymbol::picturePath() const {
    base::CPString path;
    base::makePath(path, library_ ? library_->getSymbolFolder() : nullptr, fileName_.get(), nullptr);
    return std::u16string(path.getTextPtr(), static_cast<std::size_t>(path.getLength()));
}

// The result depends on the context's scale, so it is worked out anew for each context and not
// stored.
Size CPGLSymbol::getPixelSize(CPDC* dc) const {
    return {dc->himetricToPixels(size_.cx), dc->himetricToPixels(size_.cy)};
}

// Loads the file, lays it over an image list cell if an index is set, and hands the result to
// setBitmap(), which also switches the symbol to raster and to colour-keyed drawing. A missing
// file is no failure while there is a cell to show; with neither, setBitmap() gets null and
// returns E_FAIL.
HRESULT CPGLSymbol::create(CPDC* dc) {
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    if (getHandle()) return kGLAlreadyCreated;
    if (!fileName_.has()) return base::E_FAIL;
    platform::BitmapRef picture = loadBitmapFile(picturePath().c_str());
    if (imageIndex_ != -1 && library_) {
        Size cell;
        if (platform::BitmapRef cellBitmap = library_->drawImageListBitmap(dc, imageIndex_, cell)) {
            // The symbol takes the size of the cell while it uses one. The former size is kept so
            // that setImageIndex(-1) can bring it back.
            savedSize_ = size_;
            const std::int32_t side = dc->pixelsToHimetric(cell.cx);
            size_ = {side, side};
            if (picture) {
                CPDC memory;
                memory.createCompatible(dc);
                memory.selectObject(cellBitmap);
                // Centres the picture by width and uses the same offset downwards: a 16 pixel
                // picture in a 32 pixel cell starts at (8, 8). A picture wider than the cell gets
                // a negative offset and loses its edges.
                const std::int32_t d = (cell.cx - picture->width()) / 2;
                base::ignoreResult(transparentDrawBitmap(&memory, picture, d, d, keyColour_, dc), kRedrawnNextFrame);
            }
            picture = cellBitmap;
        }
    }
    return setBitmap(picture, dc, true, kKeyColour);
}

HRESULT CPGLSymbol::setBitmap(platform::BitmapRef bitmap, CPDC* dc, bool transparent, COLORREF keyColour) {
    // Tested before anything is assigned, so a null bitmap leaves the present picture and flags as
    // they were.
    if (!bitmap) return base::E_FAIL;
    original_.bitmap = std::move(bitmap);
    original_.width = dc->pixelsToHimetric(original_.bitmap->width());
    original_.height = dc->pixelsToHimetric(original_.bitmap->height());
    raster_ = true;
    useTransparent_ = transparent;
    keyColour_ = keyColour;
    // Only a size of 0 in both directions is replaced; a symbol with one side set keeps its size.
    if (size_.cx == 0 && size_.cy == 0) size_ = {original_.width, original_.height};
    // Lets the first draw use the picture as it is when its pixel size already fits.
    scaled_ = original_;
    setInvalid(false);
    return base::S_OK;
}

HRESULT CPGLSymbol::release() {
    original_ = SPSymbolBitmap{};
    scaled_ = SPSymbolBitmap{};
    return base::S_OK;
}

// A new index drops the pictures because the cell is painted into them; otherwise create() would
// find a handle and return kGLAlreadyCreated. An unchanged index returns early and spares that
// work.
HRESULT CPGLSymbol::setImageIndex(std::int32_t index) {
    if (index == imageIndex_) return base::S_OK;
    imageIndex_ = index;
    const HRESULT hr = release();
    if (index == -1 && savedSize_.cx > 0 && savedSize_.cy > 0) size_ = savedSize_;
    return hr;
}

// ---- drawing

HRESULT CPGLSymbol::drawFormatted(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                                  bool focused, Rect* outRect, const char16_t*, ...) {
    // The format and its arguments are not read: a plain symbol has no text, so the call comes
    // down to draw().
    return drawFormattedV(dc, x, y, position, selected, focused, outRect);
}

HRESULT CPGLSymbol::drawFormattedV(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                                   bool focused, Rect* outRect) {
    return draw(dc, x, y, position, selected, focused, outRect);
}

HRESULT CPGLSymbol::draw(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected, bool focused,
                         Rect* outRect) {
    if (!dc) return base::E_POINTER;
    // From here on the picture is copied as a full rectangle, key colour included.
    if (useTransparent_) return drawTransparent(dc, x, y, position, selected, focused, outRect);
    const Size pixels = getPixelSize(dc);
    if (!scaled_.bitmap)
        base::ignoreResult(
            renderToBitmap(dc, pixels.cx, pixels.cy),
            "a symbol whose picture could not be made is drawn as far as the picture got, or not at all");
    const Size actual = scaled_.pixelSize();
    // Snapping decides between copy and stretch. A 24 pixel bitmap wanted at 27 is copied at 24;
    // wanted at 32 it is stretched to 32. The corner is taken from the snapped size, so the anchor
    // fits what is painted.
    const Size wanted{snapSize(actual.cx, pixels.cx), snapSize(actual.cy, pixels.cy)};
    const Point corner = anchorPoint(x, y, wanted.cx, wanted.cy, position);
    if (scaled_.bitmap) {
        CPDC memory;
        if (memory.createCompatible(dc)) {
            memory.selectObject(scaled_.bitmap);
            if (wanted == actual) {
                dc->bitBlt(corner.x, corner.y, actual.cx, actual.cy, &memory, 0, 0, platform::SRCCOPY);
            } else {
                base::ignoreResult(stretchBlt(dc, {corner.x, corner.y, corner.x + wanted.cx, corner.y + wanted.cy},
                                              &memory, {0, 0, actual.cx, actual.cy}, platform::SRCCOPY),
                                   kRedrawnNextFrame);
            }
        }
    }
    // Runs even when no bitmap could be made, so a selected or focused object still shows its
    // marks.
    const HRESULT hr = drawMarks(dc, corner, selected, focused);
    if (outRect) *outRect = {corner.x, corner.y, corner.x + actual.cx, corner.y + actual.cy};
    return hr;
}

// The result is that of the marks; a failed picture is passed over and does not keep them from
// being drawn.
HRESULT CPGLSymbol::drawTransparent(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position, bool selected,
                                    bool focused, Rect* outRect) {
    if (!dc) return base::E_POINTER;
    const Size pixels = getPixelSize(dc);
    const Point corner = anchorPoint(x, y, pixels.cx, pixels.cy, position);
    base::ignoreResult(drawKeyed(dc, corner.x, corner.y), kRedrawnNextFrame);
    const HRESULT hr = drawMarks(dc, corner, selected, focused);
    if (outRect) *outRect = {corner.x, corner.y, corner.x + pixels.cx, corner.y + pixels.cy};
    return hr;
}

// Paints scaled_ without its key colour, first bringing it to the wanted pixel size. Since the
// scaled bitmap is kept, repeated draws at one scale only blit.
HRESULT CPGLSymbol::drawKeyed(CPDC* dc, std::int32_t x, std::int32_t y) {
    dc->setBkColor(0x02FFFFFFu);
    dc->setTextColor(kPaletteFlag);
    Size wanted = getPixelSize(dc);
    // Measured against the original and not the scaled bitmap, so the choice does not depend on
    // earlier draws. A 20 pixel original wanted at 24 stays at 20; wanted at 40 it is stretched to
    // 40.
    if (isRaster() && original_.bitmap) {
        wanted.cx = snapSize(original_.bitmap->width(), wanted.cx);
        wanted.cy = snapSize(original_.bitmap->height(), wanted.cy);
    }
    if (wanted != scaled_.pixelSize()) {
        if (isRaster() && scaled_.bitmap) {
            scaled_.bitmap = platform::DeviceContext::createCompatibleBitmap(dc->getOutputDC(), wanted.cx, wanted.cy);
            if (!scaled_.bitmap) {
                scaled_ = SPSymbolBitmap{};
                return base::E_FAIL;
            }
            CPDC from, to;
            from.createCompatible(dc);
            to.createCompatible(dc);
            // The source is the original, so changing the scale back and forth does not add up
            // stretching losses.
            from.selectObject(original_.bitmap);
            to.selectObject(scaled_.bitmap);
            to.stretchBlt(0, 0, wanted.cx, wanted.cy, &from, 0, 0, original_.bitmap->width(),
                          original_.bitmap->height(), platform::SRCCOPY);
        } else {
            base::ignoreResult(renderToBitmap(dc, wanted.cx, wanted.cy),
                               "a picture that could not be made leaves the symbol unpainted in this frame; the next "
                               "draw makes it again");
        }
    }
    if (scaled_.bitmap)
        base::ignoreResult(transparentDrawBitmap(dc, scaled_.bitmap, x, y, keyColour_), kRedrawnNextFrame);
    return base::S_OK;
}

HRESULT CPGLSymbol::stretchBlt(CPDC* dest, const Rect& d, CPDC* source, const Rect& s, std::uint32_t rop) {
    return dest->stretchBlt(d.left, d.top, d.width(), d.height(), source, s.left, s.top, s.width(), s.height(), rop)
               ? base::S_OK
               : base::E_FAIL;
}

// A plain symbol has nothing to render from; its bitmaps come from setBitmap(). Success here does
// not mean that scaled_ holds a bitmap, so callers test for it afterwards.
HRESULT CPGLSymbol::renderToBitmap(CPDC*, std::int32_t, std::int32_t) { return base::S_OK; }

// The selection mark goes first and the focus mark over it when both apply. Only the result of the
// focus mark is returned.
HRESULT CPGLSymbol::drawMarks(CPDC* dc, Point corner, bool selected, bool focused) {
    if (selected) base::ignoreResult(drawMark(dc, corner, 0x0200FFFFu, false), kRedrawnNextFrame);
    if (focused) return drawMark(dc, corner, 0x02FFFFFFu, true);
    return base::S_OK;
}

// Strokes a half-transparent frame around the symbol's box. h is half of one millimetre in pixels:
// at 4 pixels to the millimetre it is 2, so a 20 x 20 symbol at (50, 50) gets an outline from 48
// to 72.
HRESULT CPGLSymbol::drawMark(CPDC* dc, Point corner, COLORREF colour, bool focusRect) {
    const std::int32_t h = dc->himetricToPixels(100) / 2;
    const Size pixels = getPixelSize(dc);
    Rect box{corner.x - h, corner.y - h, corner.x + pixels.cx + h, corner.y + pixels.cy + h};
    startSmoothDrawing();
    platform::SmoothGraphics g(dc->out());
    g.setLineCap(platform::SmoothGraphics::LineCap::Round);
    const platform::PointF outline[4] = {{float(box.left), float(box.top)},
                                         {float(box.right), float(box.top)},
                                         {float(box.right), float(box.bottom)},
                                         {float(box.left), float(box.bottom)}};
    // The line is centred on the outline, which lies h outside the box, so a width of 2h + 1
    // reaches in to about the symbol's edge. If h rounds down to 0 the line is still one pixel
    // wide.
    g.drawPolygon(outline, argbOf(colour, 128), float(2 * h + 1));
    stopSmoothDrawing();
    if (focusRect) {
        // Moves the focus rectangle another h outwards, to 46 and 74 in the example above.
        box = {box.left - h, box.top - h, box.right + h, box.bottom + h};
        dc->drawFocusRect(box);
    }
    return base::S_OK;
}

// ---- CPGLSymbolVector

CPGLObject* CPGLSymbolVector::clone(CPGL* library) const {
    auto* copy = new CPGLSymbolVector(library, getId(), getName(), getDescription(), getColorIndex());
    copy->copyBase(*this);
    copy->copySymbolFields(*this);
    // The copied flag can be set, since setBitmap() turns it on for vector symbols too.
    // getHandle() reads the field and not isRaster(), so it must be clear for the copy to look at
    // scaled_.
    copy->raster_ = false;
    copy->setLibrary(library);
    return copy;
}

HRESULT CPGLSymbolVector::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLSymbol::serialize(archive); base::failed(step)) return step;
    // The base class has just set the plain symbol class and may have forced the raster flag, so
    // the vector settings must be put back after it.
    if (archive.isLoading()) makeVector();
    return base::S_OK;
}

void CPGLSymbolVector::writeXML(CPXMLTag* parent) { writeSymbolContent(appendElement(parent, u"vector")); }

// Calls CPGLObject::create() and skips CPGLSymbol::create(), which would load the file as a
// bitmap. Both sides must be at least 1, because the drawing is scaled to size_ and no picture
// size is taken in its place.
HRESULT CPGLSymbolVector::create(CPDC* dc) {
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    if (getHandle() || metafile_.isLoaded()) return kGLAlreadyCreated;
    if (!fileName_.has() || size_.cx < 1 || size_.cy < 1) return base::E_FAIL;
    return loadMetafile(picturePath().c_str(), size_, useTransparent_, kKeyColour);
}

// The size, key colour and transparency are set even when loading fails; the result tells only
// about the file.
HRESULT CPGLSymbolVector::loadMetafile(const char16_t* path, Size size, bool transparent, COLORREF keyColour) {
    useTransparent_ = transparent;
    keyColour_ = keyColour;
    const HRESULT hr = metafile_.load(path);
    size_ = size;
    return hr;
}

// Both the metafile and the bitmap rendered from it have to go, as create() takes either one as a
// sign that the symbol is already made.
HRESULT CPGLSymbolVector::release() {
    base::ignoreResult(metafile_.unload(), "teardown: nothing is left to undo when letting go fails");
    return CPGLSymbol::release();
}

// Replaces scaled_ with a new bitmap of exactly the given size and plays the metafile into it.
// drawKeyed() calls this when the pixel size has changed. Without a loaded metafile, scaled_ is
// left as it was.
HRESULT CPGLSymbolVector::renderToBitmap(CPDC* dc, std::int32_t width, std::int32_t height) {
    if (!dc || !metafile_.isLoaded()) return base::E_POINTER;
    scaled_.bitmap = platform::DeviceContext::createCompatibleBitmap(dc->getOutputDC(), width, height);
    if (!scaled_.bitmap) {
        scaled_ = SPSymbolBitmap{};
        return base::E_FAIL;
    }
    return metafile_.drawToBitmap(dc, scaled_.bitmap, false, kKeyColour);
}

HRESULT CPGLSymbolVector::drawTransparent(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t position,
                                          bool selected, bool focused, Rect* outRect) {
    if (!dc) return base::E_POINTER;
    const Size pixels = getPixelSize(dc);
    const Point corner = anchorPoint(x, y, pixels.cx, pixels.cy, position);
    // An enhanced metafile draws only into bitmaps: it then goes through a bitmap of the box's size on the key
    // colour, blitted without that colour, which looks the same as playing it straight.
    if (metafile_.play(dc, corner.x, corner.y, pixels.cx, pixels.cy) == base::E_NOTIMPL) {
        const HRESULT keyed = drawKeyed(dc, corner.x, corner.y);
        if (base::failed(keyed)) return keyed;
    }
    const HRESULT hr = drawMarks(dc, corner, selected, focused);
    if (outRect) *outRect = {corner.x, corner.y, corner.x + pixels.cx, corner.y + pixels.cy};
    return hr;
}

}  // namespace styling
