// Enhanced metafiles: a chain of records, each a 32-bit type and a 32-bit size in bytes (a multiple of four),
// from the header record (type 1, " EMF" at byte 40) to the end record (type 14). Coordinates are logical units
// of the device the picture was recorded on; the header gives the picture's frame in hundredths of a
// millimetre and that device's size in pixels and millimetres, from which the frame is found in its pixels.
// Playing maps that frame onto the target bitmap.

#include "styling/metafile.h"

#include "base/codec/byte_view.h"
#include "styling/file_bytes.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace styling {

using base::ByteView;
using platform::Point;
using platform::Rect;

namespace {

// Only these record types are acted on; Player::record answers true for any other, so a picture
// with unknown records still loads and plays without them.
enum : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_LINETO = 54,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_EXTCREATEPEN = 95,
};

constexpr std::uint32_t kSignature = 0x464D4520u;  // " EMF"
constexpr std::size_t kMinHeaderSize = 88;
constexpr std::uint32_t kStockObject = 0x80000000u;
constexpr std::uint32_t kMaxHandles = 65535;
constexpr std::uint32_t kMaxPaletteEntries = 4096;
// Mapping modes whose extents scale the logical units; the others keep one logical unit a device pixel.
constexpr std::int32_t kIsotropic = 7;
constexpr std::int32_t kAnisotropic = 8;
// Brush styles of a logical brush.
constexpr std::uint32_t kBrushNull = 1;
constexpr std::uint32_t kBrushHatched = 2;

/// What the header tells: the frame in the recording device's pixels and the size of the object table.
struct Header {
    double left = 0, top = 0, width = 0, height = 0;
    std::uint32_t handles = 0;
    std::uint32_t bytes = 0;
};

// Checks type, claimed size and signature, then takes the frame from the frame rectangle or,
// failing that, from the bounds. Device sizes past the file's end read as 0, which rules out the
// frame and leaves the bounds.
std::optional<Header> readHeader(ByteView file) {
    const auto type = file.read<std::uint32_t>(0);
    const auto size = file.read<std::uint32_t>(4);
    const auto signature = file.read<std::uint32_t>(40);
    if (!type || *type != EMR_HEADER || !size || *size < kMinHeaderSize || !signature || *signature != kSignature)
        return std::nullopt;
    Header h;
    h.bytes = file.read<std::uint32_t>(48).value_or(0);
    h.handles = file.read<std::uint16_t>(56).value_or(0);
    const std::int32_t bounds[4] = {file.read<std::int32_t>(8).value_or(0), file.read<std::int32_t>(12).value_or(0),
                                    file.read<std::int32_t>(16).value_or(0), file.read<std::int32_t>(20).value_or(0)};
    const std::int32_t frame[4] = {file.read<std::int32_t>(24).value_or(0), file.read<std::int32_t>(28).value_or(0),
                                   file.read<std::int32_t>(32).value_or(0), file.read<std::int32_t>(36).value_or(0)};
    const std::int32_t devicePixels[2] = {file.read<std::int32_t>(72).value_or(0),
                                          file.read<std::int32_t>(76).value_or(0)};
    const std::int32_t deviceMm[2] = {file.read<std::int32_t>(80).value_or(0), file.read<std::int32_t>(84).value_or(0)};
    if (devicePixels[0] > 0 && devicePixels[1] > 0 && deviceMm[0] > 0 && deviceMm[1] > 0 && frame[2] > frame[0] &&
        frame[3] > frame[1]) {
        // The frame is inclusive, in hundredths of a millimetre.
        const double px = devicePixels[0] / (deviceMm[0] * 100.0), py = devicePixels[1] / (deviceMm[1] * 100.0);
        // A device 1920 pixels and 480 mm wide has 1920 / 48000 = 0.04 pixels to a hundredth of a
        // millimetre, so a frame from 1000 to 6000 starts at pixel 40 and is 200 wide.
        h.left = frame[0] * px;
        h.top = frame[1] * py;
        h.width = (static_cast<double>(frame[2]) - frame[0]) * px;
        h.height = (static_cast<double>(frame[3]) - frame[1]) * py;
    } else if (bounds[2] >= bounds[0] && bounds[3] >= bounds[1]) {
        // Without a usable frame the bounds (inclusive, in pixels) stand for it.
        h.left = bounds[0];
        h.top = bounds[1];
        // Both edges count: bounds from 10 to 19 cover 19 - 10 + 1 = 10 pixels. The subtraction is
        // done in double, where extreme 32-bit values cannot overflow.
        h.width = static_cast<double>(bounds[2]) - bounds[0] + 1;
        h.height = static_cast<double>(bounds[3]) - bounds[1] + 1;
    }
    // Width and height are still 0 when neither rectangle served. drawToBitmap divides by both, so
    // a header that gets past this line has them above 0.
    if (!(h.width > 0) || !(h.height > 0)) return std::nullopt;
    return h;
}

/// Walks the records from the header to the end record; false when a record runs past the file, has an
/// impossible size, or the end record is missing. `each` may refuse a record by answering false.
template <class F>
bool forEachRecord(ByteView file, F each) {
    std::size_t at = 0;
    while (true) {
        const auto type = file.read<std::uint32_t>(at);
        const auto size = file.read<std::uint32_t>(at + 4);
        if (!type || !size || *size < 8 || *size % 4 != 0 || !file.has(at, *size)) return false;
        const auto record = file.sub(at, *size);
        // The callback runs before the test for the end record, so it sees that record too;
        // loadBytes takes the palette from it.
        if (!record || !each(*type, *record)) return false;
        if (*type == EMR_EOF) return true;
        at += *size;
    }
}

/// The logical mapping inside the picture (window onto viewport) and the placement of the recording
/// device's frame onto the target.
struct Mapping {
    std::int32_t mapMode = 1;
    double winX = 0, winY = 0, winW = 1, winH = 1;
    double vpX = 0, vpY = 0, vpW = 1, vpH = 1;

    bool scales() const { return mapMode == kIsotropic || mapMode == kAnisotropic; }
    // With a window 1000 wide at 0 and a viewport 200 wide at 50, x = 500 gives 50 + 500 × 200 /
    // 1000 = 150; in a mode that does not scale, the extents are ignored and it gives 550. winW
    // starts at 1 and mapping() refuses 0, so the division holds.
    double deviceX(double x) const { return scales() ? vpX + (x - winX) * vpW / winW : x - winX + vpX; }
    double deviceY(double y) const { return scales() ? vpY + (y - winY) * vpH / winH : y - winY + vpY; }
    double lengthScale() const { return scales() ? std::fabs(vpW / winW) : 1.0; }
};

// Where the frame begins in device pixels, and how many target pixels each device pixel takes.
struct Placement {
    double frameX = 0, frameY = 0, scaleX = 1, scaleY = 1;
};

struct Object {
    platform::PenRef pen;
    platform::BrushRef brush;
};

/// Plays the records onto a context, or with no context only checks that each known record holds what it
/// says it holds. Records of types it does not draw are passed over.
class Player {
public:
    Player(CPDC* dc, const Header& header, Placement placement)
        : dc_(dc), place_(placement), objects_(std::min(header.handles, kMaxHandles)) {}

    // Keeps the record in record_ for the helpers, whose offsets count from the start of the
    // record: type and size take bytes 0 to 7, so the first parameter is at 8. A false answer ends
    // the walk and fails the load or the drawing.
    bool record(std::uint32_t type, ByteView r) {
        record_ = r;
        switch (type) {
        case EMR_HEADER:
        case EMR_EOF:
            return true;
        case EMR_SETWINDOWEXTEX:
        case EMR_SETWINDOWORGEX:
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SETVIEWPORTORGEX:
        case EMR_SETMAPMODE:
            return mapping(type);
        case EMR_SETBKMODE:
        case EMR_SETPOLYFILLMODE:
        case EMR_SETROP2:
        case EMR_SETTEXTCOLOR:
        case EMR_SETBKCOLOR:
        case EMR_SAVEDC:
        case EMR_RESTOREDC:
            return state(type);
        case EMR_SELECTOBJECT:
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN:
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_DELETEOBJECT:
            return objects(type);
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
            return poly(type == EMR_POLYGON || type == EMR_POLYGON16, type == EMR_POLYGON16 || type == EMR_POLYLINE16);
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON16:
        case EMR_POLYPOLYLINE16:
            return polyPoly(type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16,
                            type == EMR_POLYPOLYGON16 || type == EMR_POLYPOLYLINE16);
        case EMR_MOVETOEX:
        case EMR_LINETO:
        case EMR_ELLIPSE:
        case EMR_RECTANGLE:
        case EMR_ROUNDRECT:
            return shape(type);
        default:
            return true;
        }
    }

private:
    std::optional<std::int32_t> i32(std::size_t at) const { return record_.read<std::int32_t>(at); }
    std::optional<std::uint32_t> u32(std::size_t at) const { return record_.read<std::uint32_t>(at); }

    // Logical units go to device pixels, then relative to the frame, then to target pixels. With a
    // frame at 40 and a scale of 0.5, a device x of 140 lands on (140 - 40) × 0.5 = 50.
    Point toTarget(double x, double y) const {
        const double dx = (map_.deviceX(x) - place_.frameX) * place_.scaleX;
        const double dy = (map_.deviceY(y) - place_.frameY) * place_.scaleY;
        return {saturate(dx), saturate(dy)};
    }
    std::int32_t length(double n) const { return saturate(std::fabs(n * map_.lengthScale() * place_.scaleY)); }
    static std::int32_t saturate(double v) {
        // Only NaN differs from itself; clamp would let it through and lround has no defined
        // result for it.
        if (!(v == v)) return 0;
        // The limit keeps the rounded value well inside 32 bits, so a wild coordinate lands far
        // outside the bitmap instead of wrapping round into it.
        return static_cast<std::int32_t>(std::lround(std::clamp(v, -1.0e9, 1.0e9)));
    }
    // The caller must have checked that 16 bytes follow the offset. A mirrored mapping can swap
    // the corners, so they are put in order again.
    Rect rectAt(std::size_t at) const {
        const Point a = toTarget(*i32(at), *i32(at + 4)), b = toTarget(*i32(at + 8), *i32(at + 12));
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    static platform::Color colour(std::uint32_t c) { return c & 0xFFFFFFu; }

    bool mapping(std::uint32_t type) {
        const auto a = i32(8), b = i32(12);
        // The map mode record has a single parameter, so the second may be absent there; the other
        // four need both.
        if (!a || (type != EMR_SETMAPMODE && !b)) return false;
        switch (type) {
        case EMR_SETMAPMODE:
            map_.mapMode = *a;
            break;
        case EMR_SETWINDOWEXTEX:
            // A zero extent would be a divisor in deviceX or deviceY, so such a record leaves the
            // earlier extents in force.
            if (*a != 0 && *b != 0) map_.winW = *a, map_.winH = *b;
            break;
        case EMR_SETWINDOWORGEX:
            map_.winX = *a, map_.winY = *b;
            break;
        case EMR_SETVIEWPORTEXTEX:
            if (*a != 0 && *b != 0) map_.vpW = *a, map_.vpH = *b;
            break;
        default:
            map_.vpX = *a, map_.vpY = *b;
            break;
        }
        return true;
    }

    // Save and restore act on two stacks: map_ is this class's own and the rest of the state is
    // the context's. The two must move together, or shapes after a restore would be placed by the
    // wrong mapping.
    bool state(std::uint32_t type) {
        if (type == EMR_SAVEDC) {
            saved_.push_back(map_);
            if (dc_) savedDC_.push_back(dc_->saveDC());
            return true;
        }
        const auto v = u32(8);
        if (!v) return false;
        if (type == EMR_RESTOREDC) {
            // A relative level: -1 the last saved state, -2 the one before.
            const auto back = static_cast<std::int32_t>(*v);
            // Levels of 0 or above, and those reaching back past the first save, change nothing
            // and do not fail the picture. Widening to 64 bits lets the lowest 32-bit value be
            // negated without overflow.
            if (back >= 0 || static_cast<std::size_t>(-std::int64_t{back}) > saved_.size()) return true;
            // With three states saved, level -1 gives keep = 2: saved_[2] comes back and two
            // entries stay. Level -3 gives keep = 0 and empties the stack.
            const std::size_t keep = saved_.size() - static_cast<std::size_t>(-std::int64_t{back});
            map_ = saved_[keep];
            saved_.resize(keep);
            if (dc_) {
                const int level = savedDC_[keep];
                savedDC_.resize(keep);
                if (!dc_->restoreDC(level)) return true;  // the state stays as it is, as a context would keep it
            }
            return true;
        }
        if (!dc_) return true;
        switch (type) {
        case EMR_SETBKMODE:
            dc_->setBkMode(static_cast<int>(*v));
            break;
        case EMR_SETPOLYFILLMODE:
            dc_->out().setPolyFillMode(static_cast<int>(*v));
            break;
        case EMR_SETROP2:
            dc_->setROP2(static_cast<int>(*v));
            break;
        case EMR_SETTEXTCOLOR:
            dc_->setTextColor(colour(*v));
            break;
        default:
            dc_->setBkColor(colour(*v));
            break;
        }
        return true;
    }

    // Creating and deleting fill and empty objects_ in both passes; selecting is done only with a
    // context. Pens and brushes share one table, so creating over a used slot replaces what was
    // there.
    bool objects(std::uint32_t type) {
        const auto index = u32(8);
        if (!index) return false;
        if (type == EMR_SELECTOBJECT) {
            if (!dc_) return true;
            if (*index & kStockObject) {
                const int stock = static_cast<int>(*index & ~kStockObject);
                if (auto pen = platform::stockPen(stock)) dc_->selectObject(pen);
                if (auto brush = platform::stockBrush(stock)) dc_->selectObject(brush);
                return true;
            }
            if (*index >= objects_.size()) return true;
            if (objects_[*index].pen) dc_->selectObject(objects_[*index].pen);
            if (objects_[*index].brush) dc_->selectObject(objects_[*index].brush);
            return true;
        }
        // Slot 0 is the picture itself; a table slot past the header's count cannot be made.
        if (*index == 0 || *index >= objects_.size()) return type == EMR_DELETEOBJECT;
        if (type == EMR_DELETEOBJECT) {
            objects_[*index] = Object{};
            return true;
        }
        if (type == EMR_CREATEPEN) {
            // The width is a pair of numbers and only the first counts, which is why the colour is
            // read from 24 and not from 20.
            const auto style = u32(12), c = u32(24);
            const auto width = i32(16);
            if (!style || !width || !c) return false;
            // The width is scaled with the mapping in force now; a later mapping record does not
            // change pens already made.
            objects_[*index] = {platform::createPen(*style, length(*width), colour(*c)), nullptr};
            return true;
        }
        if (type == EMR_EXTCREATEPEN) {
            const auto style = u32(28), width = u32(32), c = u32(40);
            if (!style || !width || !c) return false;
            // The mask leaves only the line style, because the style word of an extended pen also
            // carries its kind, caps and joins.
            objects_[*index] = {
                platform::createPen(*style & platform::PS_STYLE_MASK, length(static_cast<double>(*width)), colour(*c)),
                nullptr};
            return true;
        }
        const auto style = u32(12), c = u32(16), hatch = u32(20);
        if (!style || !c || !hatch) return false;
        platform::BrushRef brush = *style == kBrushNull ? platform::Brush::null()
                                   : *style == kBrushHatched
                                       ? platform::createHatchBrush(static_cast<int>(*hatch), colour(*c))
                                       : platform::createSolidBrush(colour(*c));
        objects_[*index] = {nullptr, brush};
        return true;
    }

    /// The points of a record from `at`: 32-bit or 16-bit pairs; nothing when they run past the record.
    std::optional<std::vector<Point>> points(std::size_t at, std::uint64_t count, bool small) const {
        const std::size_t each = small ? 4 : 8;
        // Testing the count against the record's size first keeps the product small: 1000 points
        // of 8 bytes cannot fit a record of 4000 bytes, and 4000 / 8 = 500 refuses them before any
        // multiplication.
        if (count > record_.size() / each || !record_.has(at, static_cast<std::size_t>(count) * each))
            return std::nullopt;
        std::vector<Point> out;
        // For the checking pass an empty list means the points fit; only nullopt is a failure.
        if (!dc_) return out;
        out.reserve(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t p = at + i * each;
            const double x = small ? *record_.read<std::int16_t>(p) : *record_.read<std::int32_t>(p);
            const double y = small ? *record_.read<std::int16_t>(p + 2) : *record_.read<std::int32_t>(p + 4);
            out.push_back(toTarget(x, y));
        }
        return out;
    }

    bool poly(bool closed, bool small) {
        const auto count = u32(24);
        if (!count) return false;
        const auto pts = points(28, *count, small);
        if (!pts) return false;
        if (dc_) closed ? dc_->polygon(*pts) : dc_->polyline(*pts);
        return true;
    }

    // Ring count at 24, point total at 28, then one count for each ring, then all points in one
    // run. With three rings the points start at 32 + 4 × 3 = 44.
    bool polyPoly(bool closed, bool small) {
        const auto rings = u32(24), total = u32(28);
        if (!rings || !total || *rings > record_.size() / 4 || !record_.has(32, std::size_t{*rings} * 4)) return false;
        std::vector<std::int32_t> counts;
        std::vector<std::uint32_t> ucounts;
        // Summed in 64 bits, so counts that would wrap in 32 cannot pass for the total.
        std::uint64_t sum = 0;
        for (std::uint32_t i = 0; i < *rings; ++i) {
            const std::uint32_t n = *u32(32 + 4 * std::size_t{i});
            sum += n;
            // The two drawing calls take counts of different signedness, so both lists are filled.
            // The cap keeps the signed one from going negative; points() later refuses a total
            // that large unless the record really holds it.
            counts.push_back(static_cast<std::int32_t>(std::min<std::uint32_t>(n, 0x7FFFFFFF)));
            ucounts.push_back(n);
        }
        // The drawing calls split the point list by these counts, so a sum above the total would
        // make them read past its end.
        if (sum != *total) return false;
        const auto pts = points(32 + 4 * std::size_t{*rings}, *total, small);
        if (!pts) return false;
        if (dc_) closed ? dc_->polyPolygon(*pts, counts) : dc_->polyPolyline(*pts, ucounts);
        return true;
    }

    // Points need 8 bytes after the type and size, rectangles 16, and a round rectangle 24 for its
    // corner size. This check covers each dereference in the cases below.
    bool shape(std::uint32_t type) {
        const bool isRect = type != EMR_MOVETOEX && type != EMR_LINETO;
        if (!record_.has(8, isRect ? (type == EMR_ROUNDRECT ? 24 : 16) : 8)) return false;
        if (!dc_) return true;
        switch (type) {
        case EMR_MOVETOEX: {
            const Point p = toTarget(*i32(8), *i32(12));
            dc_->moveTo(p.x, p.y);
            break;
        }
        case EMR_LINETO: {
            const Point p = toTarget(*i32(8), *i32(12));
            dc_->lineTo(p.x, p.y);
            break;
        }
        case EMR_ELLIPSE:
            dc_->ellipse(rectAt(8));
            break;
        case EMR_RECTANGLE:
            dc_->rectangle(rectAt(8));
            break;
        default:
            dc_->roundRect(rectAt(8), length(*i32(24)), length(*i32(28)));
            break;
        }
        return true;
    }

    CPDC* dc_;
    Placement place_;
    Mapping map_;
    // Mappings at each save record; savedDC_ holds the context's levels in the same order and
    // stays empty without one.
    std::vector<Mapping> saved_;
    std::vector<int> savedDC_;
    std::vector<Object> objects_;
    ByteView record_;
};

/// The palette that the end record carries (entries of red, green, blue and flags).
std::vector<platform::Color> paletteOf(ByteView eof) {
    // The offset counts from the start of the end record. A count or offset that does not fit
    // gives an empty palette and not a failed load, so the picture is drawn without one.
    const auto count = eof.read<std::uint32_t>(8);
    const auto offset = eof.read<std::uint32_t>(12);
    std::vector<platform::Color> out;
    if (!count || !offset || *count == 0 || *count > kMaxPaletteEntries || !eof.has(*offset, std::size_t{*count} * 4))
        return out;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::size_t at = *offset + 4 * std::size_t{i};
        out.push_back(platform::rgb(*eof.read<std::uint8_t>(at), *eof.read<std::uint8_t>(at + 1),
                                    *eof.read<std::uint8_t>(at + 2)));
    }
    return out;
}

}  // namespace

// A file that cannot be read leaves the picture loaded before in place, since only loadBytes
// unloads it.
HRESULT CPEMF::load(const char16_t* path) {
    std::vector<std::uint8_t> bytes;
    const HRESULT hr = readFileBytes(path, bytes);
    if (base::failed(hr)) return hr;
    return loadBytes(std::move(bytes));
}

// Drops the old picture, checks the new one from end to end and only then keeps its bytes. After a
// failed check nothing is loaded, so drawToBitmap works on records that have passed once already.
HRESULT CPEMF::loadBytes(std::vector<std::uint8_t> bytes) {
    const HRESULT hr = unload();
    if (base::failed(hr)) return hr;
    const ByteView file(bytes);
    const auto header = readHeader(file);
    // A file shorter than its header says has been cut.
    if (!header || header->bytes > bytes.size()) return base::E_FAIL;
    Player checker(nullptr, *header, {});
    std::vector<platform::Color> palette;
    const bool whole = forEachRecord(file, [&](std::uint32_t type, ByteView record) {
        if (type == EMR_EOF) palette = paletteOf(record);
        return checker.record(type, record);
    });
    if (!whole) return base::E_FAIL;
    data_ = std::move(bytes);
    loaded_ = true;
    paletteEntries_ = static_cast<std::int32_t>(palette.size());
    if (!palette.empty()) palette_ = std::make_shared<platform::Palette>(std::move(palette));
    return base::S_OK;
}

HRESULT CPEMF::unload() {
    if (!loaded_) return base::S_OK;
    const HRESULT hr = freeData();
    if (base::failed(hr)) return hr;
    loaded_ = false;
    palette_.reset();
    paletteEntries_ = 0;
    return base::S_OK;
}

// Fills the bitmap with the background, then plays the records into a temporary context with the
// picture's frame stretched over the whole bitmap. Width and height scale separately, so the
// proportions follow the bitmap and not the picture.
HRESULT CPEMF::drawToBitmap(CPDC* dc, const platform::BitmapRef& bitmap, bool, COLORREF background) {
    if (!bitmap || bitmap->width() == 0 || bitmap->height() == 0) return base::E_FAIL;
    if (!loaded_ || data_.empty()) return base::E_POINTER;
    CPDC memory;
    if (!memory.createCompatible(dc)) return base::E_FAIL;
    memory.selectObject(bitmap);
    if (memory.getCurrentBitmap() != bitmap) return base::E_FAIL;
    const std::int32_t width = bitmap->width(), height = bitmap->height();
    // The parts that the picture leaves free keep the background: symbols pass their key colour here and
    // rely on it, so no frame is drawn over it.
    memory.fillSolidRect(Rect{0, 0, width, height}, background);
    platform::PaletteRef previousPalette;
    if (palette_) {
        previousPalette = memory.selectPalette(palette_, false);
        memory.realizePalette();
    }
    const ByteView file(data_);
    const auto header = readHeader(file);
    if (!header) return base::E_FAIL;
    Placement place;
    place.frameX = header->left;
    place.frameY = header->top;
    place.scaleX = width / header->width;
    place.scaleY = height / header->height;
    // The records may change pens, brushes and modes and may leave saves unmatched; going back to
    // this level undoes all of it at once.
    const int saved = memory.saveDC();
    // A picture expects a black pen and a white brush until it selects its own.
    memory.selectObject(platform::stockPen(platform::BLACK_PEN));
    memory.selectObject(platform::stockBrush(platform::WHITE_BRUSH));
    Player player(&memory, *header, place);
    const bool played =
        forEachRecord(file, [&](std::uint32_t type, ByteView record) { return player.record(type, record); });
    memory.restoreDC(saved);
    if (previousPalette) memory.selectPalette(previousPalette, false);
    return played ? base::S_OK : base::E_FAIL;
}

}  // namespace styling
