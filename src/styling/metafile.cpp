/*
 * Checks the record chain of a Windows metafile once at load, then replays it onto a drawing
 * context, scaled into a box and optionally mirrored. CPWMF keeps the raw bytes and the offset of
 * the first record; for a draw it sets up a Mapping and gives both to a short-lived Player. The
 * Player walks the chain without checking record sizes again, so drawing depends on loadBytes
 * having accepted the bytes. CPMetafile tries the enhanced form before the Windows form and
 * forwards calls to the object that loaded.
 */
#include "styling/metafile.h"

#include "base/codec/byte_view.h"
#include "platform/window/clipboard.h"
#include "styling/file_bytes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <string_view>

namespace styling {

using base::ByteView;
using platform::Point;
using platform::Rect;

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kMaxObjects = 4096;

// Record functions played by the filter.
enum : std::uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_DELETEOBJECT = 0x01F0,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
};

HRESULT readWholeFile(const char16_t* path, std::vector<std::uint8_t>& out) { return readFileBytes(path, out); }

// Whether the bytes from `at` are a Windows metafile: a header and records up to the end record.
bool checkRecords(ByteView bytes, std::size_t at) {
    const auto type = bytes.read<std::uint16_t>(at);
    const auto headerWords = bytes.read<std::uint16_t>(at + 2);
    // The header size counts 16-bit words: 9 words are the 18 bytes of kHeaderSize.
    if (!type || !headerWords || (*type != 1 && *type != 2) || *headerWords != 9) return false;
    std::size_t p = at + kHeaderSize;
    while (true) {
        const auto size = bytes.read<std::uint32_t>(p);
        const auto function = bytes.read<std::uint16_t>(p + 4);
        // A record size also counts words and includes the 6 bytes of size and function, so 3 is
        // the least. Refusing smaller sizes makes the walk advance every time, and Player::run
        // relies on this check when it steps through the same chain.
        if (!size || !function || *size < 3 || !bytes.has(p, std::size_t{*size} * 2)) return false;
        if (*function == META_EOF) return true;
        p += std::size_t{*size} * 2;
    }
}

// The mapping of a playback: window (logical) onto viewport (device).
struct Mapping {
    double winX = 0, winY = 0, winW = 1, winH = 1;
    double vpX = 0, vpY = 0, vpW = 1, vpH = 1;
    // Takes the offset from the window origin, scales it and adds the viewport origin. With winX
    // 0, winW 100, vpX 10 and vpW 50, x = 40 gives 10 + 40 * 50 / 100 = 30. A negative viewport
    // extent mirrors the axis; a window extent must not be 0.
    Point map(double x, double y) const {
        return {static_cast<std::int32_t>(std::lround(vpX + (x - winX) * vpW / winW)),
                static_cast<std::int32_t>(std::lround(vpY + (y - winY) * vpH / winH))};
    }
    // Scales by the horizontal ratio and drops the sign, so a mirrored picture still gets positive
    // pen widths.
    std::int32_t length(double n) const { return static_cast<std::int32_t>(std::lround(std::fabs(n * vpW / winW))); }
};

// One slot of the object table. A create record fills one of the two members and leaves the other
// null, which is how selection tells pens from brushes.
struct Object {
    platform::PenRef pen;
    platform::BrushRef brush;
};

// Plays one metafile onto one context. Coordinates are mapped here before drawing, so the context
// receives device units and the window and viewport records change map_ rather than the context.
class Player {
public:
    Player(CPDC* dc, Mapping mapping) : dc_(dc), map_(mapping) {}

    // Needs bytes that passed checkRecords: the reads are dereferenced untested, and the end
    // record is the loop's way out.
    void run(ByteView bytes, std::size_t first) {
        // The saved level is restored after the last record, so the pens, brushes, modes and
        // colours chosen by the picture do not leak to the caller.
        const int saved = dc_->saveDC();
        dc_->selectObject(platform::stockPen(platform::BLACK_PEN));
        dc_->selectObject(platform::stockBrush(platform::WHITE_BRUSH));
        std::size_t p = first;
        while (true) {
            const std::uint32_t size = *bytes.read<std::uint32_t>(p);
            const std::uint16_t function = *bytes.read<std::uint16_t>(p + 4);
            if (function == META_EOF) break;
            // Keeps just the parameters. A record of 3 words has 3 * 2 - 6 = 0 bytes of them, and
            // word() then reads 0.
            record_ = *bytes.sub(p + 6, std::size_t{size} * 2 - 6);
            play(function);
            p += std::size_t{size} * 2;
        }
        dc_->restoreDC(saved);
    }

private:
    // Index n counts parameter words from 0. A parameter beyond the end of a short record reads as
    // 0 instead of failing.
    std::int16_t word(std::size_t n) const { return record_.read<std::int16_t>(n * 2).value_or(0); }
    // A colour spans two words starting at word n; the mask drops its top byte.
    std::uint32_t colour(std::size_t n) const { return record_.read<std::uint32_t>(n * 2).value_or(0) & 0xFFFFFFu; }
    std::size_t words() const { return record_.size() / 2; }

    std::vector<Point> points(std::size_t first, std::size_t count) const {
        std::vector<Point> out;
        // Limits the count to the point pairs the record really holds: 5 words, first = 1 and a
        // stated count of 9 give (5 - 1) / 2 = 2. The inner min keeps the unsigned subtraction
        // from wrapping when first lies past the end. Unlike single coordinates, points in a list
        // are stored x before y.
        count = std::min(count, (words() - std::min(words(), first)) / 2);
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) out.push_back(map_.map(word(first + 2 * i), word(first + 2 * i + 1)));
        return out;
    }

    Rect rect() const {
        // Rectangles are stored bottom, right, top, left.
        const Point a = map_.map(word(3), word(2)), b = map_.map(word(1), word(0));
        // Mirroring or negative extents can swap the mapped corners, so the edges are sorted
        // again.
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }

    void addObject(Object object) {
        // The lowest free slot is reused: with slots 0, 1 and 2 taken and 1 deleted, the next
        // object goes into 1. Once kMaxObjects slots are full, a new object is dropped.
        std::size_t slot = 0;
        while (objects_.count(slot)) ++slot;
        if (slot < kMaxObjects) objects_[slot] = std::move(object);
    }

    /// Plays one record; records outside the pictures' needs are left out.
    void play(std::uint16_t function) {
        // Each group answers true when it handled the function, which stops the search. The result
        // of the last group is ignored, so an unknown record is passed over.
        if (playDeviceState(function) || playMapping(function) || playObjects(function)) return;
        playDrawing(function);
    }

    /// The saved mappings and the context's modes and colours.
    bool playDeviceState(std::uint16_t function) {
        switch (function) {
        case META_SAVEDC:
            // The stack holds mappings and leaves the context's own save levels alone, so the
            // level that run() restores at the end stays valid.
            saved_.push_back(map_);
            return true;
        case META_RESTOREDC:
            // A restore without a matching save keeps the current mapping.
            if (!saved_.empty()) {
                map_ = saved_.back();
                saved_.pop_back();
            }
            return true;
        case META_SETBKMODE:
            dc_->setBkMode(word(0));
            return true;
        case META_SETROP2:
            dc_->setROP2(word(0));
            return true;
        case META_SETPOLYFILLMODE:
            dc_->out().setPolyFillMode(word(0));
            return true;
        // Accepted without effect, since map() works from the window and viewport values alone.
        case META_SETMAPMODE:
            return true;
        case META_SETBKCOLOR:
            dc_->setBkColor(colour(0));
            return true;
        case META_SETTEXTCOLOR:
            dc_->setTextColor(colour(0));
            return true;
        default:
            return false;
        }
    }

    /// The window and viewport of the mapping.
    bool playMapping(std::uint16_t function) {
        switch (function) {
        case META_SETWINDOWORG:
            // Single coordinates are stored y first, so word(1) is x and word(0) is y; the same
            // holds for the other origin, extent, move and line records.
            map_.winX = word(1), map_.winY = word(0);
            return true;
        case META_SETWINDOWEXT:
            // A zero extent is ignored, because map() and length() divide by it. Parameters 200,
            // 100 set winH to 200 and winW to 100.
            if (word(1) != 0 && word(0) != 0) map_.winW = word(1), map_.winH = word(0);
            return true;
        case META_SETVIEWPORTORG:
            map_.vpX = word(1), map_.vpY = word(0);
            return true;
        case META_SETVIEWPORTEXT:
            if (word(1) != 0 && word(0) != 0) map_.vpW = word(1), map_.vpH = word(0);
            return true;
        case META_OFFSETVIEWPORTORG:
            map_.vpX += word(1), map_.vpY += word(0);
            return true;
        case META_SCALEWINDOWEXT:
            // The words are y divisor, y factor, x divisor, x factor. With winW 100, a factor of 3
            // and a divisor of 2 give 150. A zero divisor on either axis leaves both extents as
            // they were.
            if (word(2) != 0 && word(0) != 0) {
                map_.winW = map_.winW * word(3) / word(2);
                map_.winH = map_.winH * word(1) / word(0);
            }
            return true;
        case META_SCALEVIEWPORTEXT:
            if (word(2) != 0 && word(0) != 0) {
                map_.vpW = map_.vpW * word(3) / word(2);
                map_.vpH = map_.vpH * word(1) / word(0);
            }
            return true;
        default:
            return false;
        }
    }

    /// Pens and brushes: made into the first free slot of the object table, selected and deleted by slot.
    bool playObjects(std::uint16_t function) {
        switch (function) {
        case META_CREATEPENINDIRECT: {
            const auto style = static_cast<std::uint16_t>(word(0));
            // The width is scaled by the mapping in force now, so a later window or viewport
            // record does not change this pen. Word 2, the second half of the stored width point,
            // is not used; the colour begins at word 3.
            addObject({platform::createPen(style, map_.length(word(1)), colour(3)), nullptr});
            return true;
        }
        case META_CREATEBRUSHINDIRECT: {
            const auto style = static_cast<std::uint16_t>(word(0));
            platform::BrushRef brush;
            // Style 1 draws no fill and style 2 a hatch chosen by word 3; other styles fall back
            // to a solid brush in the record's colour.
            if (style == 1)
                brush = platform::Brush::null();
            else if (style == 2)
                brush = platform::createHatchBrush(word(3), colour(1));
            else
                brush = platform::createSolidBrush(colour(1));
            addObject({nullptr, brush});
            return true;
        }
        case META_SELECTOBJECT: {
            auto it = objects_.find(static_cast<std::uint16_t>(word(0)));
            // An unknown slot leaves the current pen and brush selected.
            if (it == objects_.end()) return true;
            if (it->second.pen) dc_->selectObject(it->second.pen);
            if (it->second.brush) dc_->selectObject(it->second.brush);
            return true;
        }
        case META_DELETEOBJECT:
            // Frees the slot for the next create record; erasing an empty slot does nothing.
            objects_.erase(static_cast<std::uint16_t>(word(0)));
            return true;
        default:
            return false;
        }
    }

    /// The shapes, in the device units of the mapping.
    bool playDrawing(std::uint16_t function) {
        switch (function) {
        case META_MOVETO: {
            const Point p = map_.map(word(1), word(0));
            dc_->moveTo(p.x, p.y);
            return true;
        }
        case META_LINETO: {
            const Point p = map_.map(word(1), word(0));
            dc_->lineTo(p.x, p.y);
            return true;
        }
        case META_POLYGON:
            // Word 0 is the point count, read as unsigned so that a large count cannot turn
            // negative; the points start at word 1.
            dc_->polygon(points(1, static_cast<std::uint16_t>(word(0))));
            return true;
        case META_POLYLINE:
            dc_->polyline(points(1, static_cast<std::uint16_t>(word(0))));
            return true;
        case META_POLYPOLYGON: {
            const std::size_t rings = static_cast<std::uint16_t>(word(0));
            // The ring count is followed by one length per ring, so a record too short for those
            // lengths is skipped before they are read.
            if (rings + 1 > words()) return true;
            std::vector<std::int32_t> counts;
            std::size_t total = 0;
            for (std::size_t i = 0; i < rings; ++i) {
                counts.push_back(static_cast<std::uint16_t>(word(1 + i)));
                total += counts.back();
            }
            // The points follow the lengths. Two rings of 3 and 4 points put the first point at
            // word 3 and need 7 points.
            const auto all = points(1 + rings, total);
            // points() may return fewer than asked for. The lengths would then reach past the
            // list, so the shape is left out.
            if (all.size() == total) dc_->polyPolygon(all, counts);
            return true;
        }
        case META_RECTANGLE:
            dc_->rectangle(rect());
            return true;
        case META_ELLIPSE:
            dc_->ellipse(rect());
            return true;
        case META_ROUNDRECT: {
            // Words 0 and 1 hold the height and width of the corner ellipse, which moves the box
            // to words 2 to 5.
            const Point a = map_.map(word(5), word(4)), b = map_.map(word(3), word(2));
            const Rect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            dc_->roundRect(r, map_.length(word(1)), map_.length(word(0)));
            return true;
        }
        default:
            return false;
        }
    }

    CPDC* dc_;
    Mapping map_;
    std::vector<Mapping> saved_;
    std::map<std::size_t, Object> objects_;
    // Views the parameters of the record being played, inside the bytes given to run(), and does
    // not own them.
    ByteView record_;
};

}  // namespace

// The buffer is zero-filled and replaces the old contents. The pointer is good until data_ is next
// resized, replaced or freed.
std::uint8_t* CPMF::allocateData(std::uint32_t size) {
    data_.assign(size, 0);
    return data_.data();
}

HRESULT CPMF::freeData() {
    data_.clear();
    data_.shrink_to_fit();
    return base::S_OK;
}

// A file that cannot be read leaves the loaded picture in place, while bytes that are read but
// refused do not, because loadBytes unloads first.
HRESULT CPWMF::load(const char16_t* path) {
    std::vector<std::uint8_t> bytes;
    const HRESULT hr = readWholeFile(path, bytes);
    if (base::failed(hr)) return hr;
    return loadBytes(std::move(bytes));
}

HRESULT CPWMF::loadBytes(std::vector<std::uint8_t> bytes) {
    const HRESULT unloaded = unload();
    if (base::failed(unloaded)) return unloaded;
    const ByteView view(bytes);
    // The placeable header's key is not compared: the data behind it are tried first.
    if (bytes.size() > kPlaceableSize && checkRecords(view, kPlaceableSize)) {
        kind_ = kPlaceable;
        // Records begin at 22 + 18 = 40 here, and at 18 in the plain case.
        recordsAt_ = kPlaceableSize + kHeaderSize;
        // The key decides whether the stored bounds are used, not whether the file is accepted.
        // The bounds are four signed words at bytes 6 to 12: left, top, right, bottom.
        hasBounds_ = view.read<std::uint32_t>(0) == kPlaceableKey;
        for (int i = 0; i < 4; ++i) bounds_[i] = view.read<std::int16_t>(6 + 2 * i).value_or(0);
    } else if (checkRecords(view, 0)) {
        kind_ = kPlain;
        recordsAt_ = kHeaderSize;
        hasBounds_ = false;
    } else {
        return base::E_FAIL;
    }
    // The move comes after the last use of view, which looks into bytes.
    data_ = std::move(bytes);
    loaded_ = true;
    return base::S_OK;
}

// Unloading twice is harmless. The mirror flags are kept, so they also apply to a picture loaded
// into this object later.
HRESULT CPWMF::unload() {
    if (!loaded_) return base::S_OK;
    base::ignoreResult(freeData(), "teardown: nothing is left to undo when letting go fails");
    loaded_ = false;
    kind_ = 0;
    return base::S_OK;
}

// Callers ensure that a picture is loaded and that the box has no zero side, as the box can become
// the window extent that map() divides by.
HRESULT CPWMF::playInto(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    Mapping m;
    // Usable bounds become the window, which fits the whole picture into the box. Without them the
    // window starts at the size of the box, one unit to a pixel, until the picture's own window
    // records change it.
    if (hasBounds_ && bounds_[2] != bounds_[0] && bounds_[3] != bounds_[1]) {
        m.winX = bounds_[0], m.winY = bounds_[1];
        m.winW = bounds_[2] - bounds_[0], m.winH = bounds_[3] - bounds_[1];
    } else {
        m.winW = std::abs(width), m.winH = std::abs(height);
    }
    // A mirrored axis starts at the far edge and runs backwards: x = 10 and width = 100 give vpX
    // 110 and vpW -100, so the left edge of the picture lands on 110 and the right edge on 10.
    m.vpW = flipHorizontal_ ? -width : width;
    m.vpH = flipVertical_ ? -height : height;
    m.vpX = flipHorizontal_ ? x + width : x;
    m.vpY = flipVertical_ ? y + height : y;
    Player(dc, m).run(ByteView(data_), recordsAt_);
    return base::S_OK;
}

HRESULT CPWMF::play(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool) {
    // An empty box counts as success even when nothing is loaded, because this test comes first.
    if (width == 0 || height == 0) return base::S_OK;
    if (!loaded_ || data_.empty() || !dc) return base::E_POINTER;
    return playInto(dc, x, y, width, height);
}

HRESULT CPWMF::drawToBitmap(CPDC* dc, const platform::BitmapRef& bitmap, bool, COLORREF background) {
    if (!bitmap || bitmap->width() == 0 || bitmap->height() == 0) return base::E_FAIL;
    if (!loaded_ || data_.empty()) return base::E_POINTER;
    // The given context serves as the model for a memory context; the drawing itself goes into the
    // bitmap selected there.
    CPDC memory;
    if (!memory.createCompatible(dc)) return base::E_FAIL;
    memory.selectObject(bitmap);
    memory.fillSolidRect(Rect{0, 0, bitmap->width() + 1, bitmap->height() + 1}, background);
    return playInto(&memory, 0, 0, bitmap->width(), bitmap->height());
}

namespace {

// A Windows metafile picture on the clipboard travels as the metafile's own bytes, header and records.
constexpr std::string_view kWindowsMetafileFormat = "image/x-wmf";

}  // namespace

HRESULT CPWMF::copyToClipboard(const platform::Window*) {
    if (!loaded_ || data_.empty()) return base::E_POINTER;
    // Steps back from the first record to the header, which leaves out a placeable header: 40 - 18
    // = 22, or 0 for a plain metafile.
    const std::size_t from = recordsAt_ - kHeaderSize;
    const std::span<const std::uint8_t> records(data_.data() + from, data_.size() - from);
    return platform::setClipboardData(kWindowsMetafileFormat, records) ? base::S_OK : kErrClipboardCantOpen;
}

HRESULT CPWMF::pasteFromClipboard(const platform::Window*) {
    std::vector<std::uint8_t> bytes;
    if (!platform::getClipboardData(kWindowsMetafileFormat, bytes)) return kErrClipboardNoMetafile;
    // Checked before unloading, so a damaged clipboard picture leaves the loaded one untouched.
    if (!checkRecords(ByteView(bytes), 0)) return kErrClipboardNoMetafile;
    const HRESULT hr = unload();
    if (base::failed(hr)) return hr;
    const HRESULT loaded = loadBytes(std::move(bytes));
    if (base::failed(loaded)) return loaded;
    // Set last, because loadBytes has just stored the plain or placeable kind.
    kind_ = kClipboard;
    return base::S_OK;
}

HRESULT CPMetafile::load(const char16_t* path) {
    if (metafile_) {
        const HRESULT hr = unload();
        if (base::failed(hr)) return hr;
    }
    // The new object is stored in metafile_ after its load succeeds, so isLoaded() stays false
    // when both forms fail. The error then returned is the one from the Windows form. A new object
    // starts unmirrored, so setMirror has to follow load.
    auto emf = std::make_unique<CPEMF>();
    HRESULT hr = emf->load(path);
    if (base::succeeded(hr)) {
        metafile_ = std::move(emf);
        return hr;
    }
    auto wmf = std::make_unique<CPWMF>();
    hr = wmf->load(path);
    if (base::succeeded(hr)) metafile_ = std::move(wmf);
    return hr;
}

HRESULT CPMetafile::unload() {
    if (!metafile_) return base::S_OK;
    const HRESULT hr = metafile_->unload();
    // The object is let go even when its unload fails, and its mirror flags go with it.
    metafile_.reset();
    return hr;
}

HRESULT CPMetafile::play(CPDC* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         bool unused) {
    // An enhanced metafile answers E_NOTIMPL here; drawToBitmap is its way to be drawn.
    return metafile_ ? metafile_->play(dc, x, y, width, height, unused) : base::E_FAIL;
}

HRESULT CPMetafile::copyToClipboard(const platform::Window* owner) {
    return metafile_ ? metafile_->copyToClipboard(owner) : base::E_FAIL;
}

HRESULT CPMetafile::pasteFromClipboard(const platform::Window* owner) {
    // Pasting goes into the object already loaded; none is created for it, so an empty CPMetafile
    // cannot take a picture this way.
    return metafile_ ? metafile_->pasteFromClipboard(owner) : base::E_FAIL;
}

HRESULT CPMetafile::drawToBitmap(CPDC* dc, const platform::BitmapRef& bitmap, bool unused, COLORREF background) {
    return metafile_ ? metafile_->drawToBitmap(dc, bitmap, unused, background) : base::E_FAIL;
}

}  // namespace styling
