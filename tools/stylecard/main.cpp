// stylecard: draws every presentation of a styling set into one PNG: each
// feature code of the catalogue, as the profiles resolve it, in a cell with
// its code, its name and the scale it is drawn at, once for every profile
// side by side (by default the day and the night profile).
//
//   stylecard STYLING_FOLDER OUT.png [PROFILE_ID...]
//
// The folder holds gl.xml, symbols/, metadata.xml and profiles.xml.

#include "base/io/disk_file.h"
#include "command_line.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "styling/file_bytes.h"
#include "styling/gl.h"
#include "styling/gl_complex_line_style.h"
#include "styling/gl_font.h"
#include "styling/gl_label.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "styling/gl_symbol.h"
#include "styling/presentation_cache.h"
#include "styling/profile_manager.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace styling;
using base::CPSmartPtr;
using platform::Point;
using platform::Rect;

// A part is 170 wide and 78 - 14 = 64 high once the caption strip is taken off. The literal
// offsets in drawPart, up to y + 58, are fitted to that area, so a smaller part would have its
// samples cut by the clip.
constexpr int kPartW = 170;
constexpr int kCellH = 78;
constexpr int kCaptionH = 14;
// An upper bound on the card's width, not the width itself: the card is as wide as the whole cells
// that fit, and a single cell wider than this still gets a column of its own.
constexpr int kRowWidth = 1600;

// The map scales tried, from the largest map scale; a code is drawn at the
// first one where its profile shows it.
constexpr UINT kScales[] = {1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000, 1000000, 2000000, 5000000};

// Backgrounds of the day and the night map.
constexpr platform::Color kDayPaper = platform::rgb(242, 239, 233);
constexpr platform::Color kNightPaper = platform::rgb(36, 40, 48);

// Program paths: the host's "/" is "C:\".
std::u16string programPath(const QString& host) {
    // absoluteFilePath resolves a relative path against the working directory first, so the result
    // starts at the root: "/data/set/gl.xml" becomes "C:\data\set\gl.xml".
    std::u16string out = u"C:";
    const QString absolute = QFileInfo(host).absoluteFilePath();
    for (char16_t c : absolute.toStdU16String()) out += c == u'/' ? u'\\' : c;
    return out;
}

// Converts to the locale's 8-bit encoding for printing to stderr. Characters that encoding lacks
// may not survive, so use the result for messages and not for opening files.
std::string narrow(const std::u16string& text) { return QString::fromStdU16String(text).toLocal8Bit().toStdString(); }

// A copy of what the card needs from the catalogue, with the name held by value. The name may be
// empty, in which case drawPart puts a sample word in its place.
struct SPCode {
    WORD code = 0;
    std::int32_t kind = metadata::kPresentationPoint;  // how the code's object type is drawn
    std::u16string name;
};

/// Every feature code of the catalogue, type by type.
std::vector<SPCode> catalogueCodes() {
    // The catalogue must have been loaded before this runs. A code listed under two object types
    // comes back twice, as nothing here merges duplicates.
    std::vector<SPCode> codes;
    metadata::CPObjMetadataManager* catalogue = metadata::getObjMetadataManager();
    for (auto pos = catalogue->getFirstObjectType(); !pos.isNull();) {
        metadata::CPObjectTypeMetadata* type = nullptr;
        // Failure ends the walk instead of skipping the type, because pos is moved on by this very
        // call and might otherwise stay where it is for good. The inner loop can skip a bad code,
        // since i advances regardless.
        if (base::failed(catalogue->getNextObjectType(pos, &type)) || !type) break;
        std::int32_t kind = metadata::kPresentationPoint;
        base::ignoreResult(type->getPresentationType(&kind), "a type that does not say keeps the point kind set above");
        UINT count = 0;
        base::ignoreResult(
            type->getFeatureCodeCount(&count),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        for (UINT i = 0; i < count; ++i) {
            metadata::CPFeatureCodeMetadata* code = nullptr;
            if (base::failed(type->getFeatureCode(i, &code)) || !code) continue;
            // A null name is turned into an empty one, because building a u16string from a null
            // pointer is undefined.
            codes.push_back({code->getFeatureCode(), kind, code->getName() ? code->getName() : u""});
        }
    }
    return codes;
}

// Returns 0 both for no presentation and for one that is not an ordinary presentation, so callers
// see a single "nothing to draw" value.
int glIdOf(CPPresentation* p) {
    if (!p) return 0;
    auto* o = static_cast<CPOrdinaryPresentation*>(p->castTo(kClassOrdinaryPresentation));
    return o ? o->getGLObjID() : 0;
}

/// What one profile draws for a code at a scale: the drawing style of the
/// object and of its name; 0 for nothing.
struct SPResolved {
    int objectId = 0;
    int nameId = 0;
    // Lets main compare whole vectors of parts, which is how it finds the scales where the drawing
    // changes.
    bool operator==(const SPResolved&) const = default;
};

SPResolved resolve(CPPresentationCache& cache, WORD code, UINT scale) {
    base::CPArray<CPSmartPtr<CPPresentation>>* list = nullptr;
    // Entry 0 is read as the object's presentation and entry 1 as its name's, so a shorter list
    // counts as nothing drawn. The list stays the cache's: it is read at once and not released
    // here.
    if (base::failed(cache.getPresentations(code, 1, scale, &list)) || !list || list->getSize() < 2) return {};
    const int object = glIdOf((*list)[0].get());
    // A name without an object is dropped: ids 40 and 7 give {40, 7}, but 0 and 7 give {0, 0}. A
    // change in the name style alone therefore cannot open a cell while the object itself is not
    // drawn.
    return {object, object ? glIdOf((*list)[1].get()) : 0};
}

/// One cell of the card: a code at the first scale of a run of scales over
/// which no profile changes how it draws the code.
struct SPCell {
    // Points into main's vector of codes, which has to stay alive and unresized for as long as the
    // cells are used.
    const SPCode* code = nullptr;
    UINT scale = 0;
    std::vector<SPResolved> parts;  // one per profile
};

// Owns the bitmap and the drawing context, and lays out cells in the order draw is called. The
// size is fixed in the constructor, so draw may be called at most as often as the count given
// there; save then writes the result.
class Card {
public:
    // `codes` is the number of cells, not of feature codes. profiles_ is declared before night_,
    // so the size is read before the vector is moved from; keep that declaration order.
    Card(CPGL* gl, std::vector<bool> night, int codes)
        : gl_(gl), profiles_(static_cast<int>(night.size())), night_(std::move(night)) {
        const int profiles = profiles_;
        cellW_ = kPartW * profiles;
        // Needs at least one profile, or this divides by zero. Two profiles make cells 340 wide,
        // so 1600 / 340 gives 4 columns and a card 1360 wide; ten profiles make 1700, where the
        // division gives 0 and max keeps one column.
        columns_ = std::max(1, kRowWidth / cellW_);
        // Rounds up so that a partly filled last row still gets space: 10 cells in 4 columns give
        // (10 + 3) / 4 = 3 rows.
        const int rows = (codes + columns_ - 1) / columns_;
        bitmap_ = platform::Bitmap::make(columns_ * cellW_, rows * kCellH);
        bitmap_->fill(platform::rgb(255, 255, 255));
        context_.selectObject(bitmap_);
        // An explicit 96 dpi and the bitmap's own size stand in for a screen's metrics.
        SPDeviceMetrics m;
        m.logPixelsX = m.logPixelsY = 96;
        m.horzRes = bitmap_->width();
        m.vertRes = bitmap_->height();
        m.dpiX = m.dpiY = 96;
        dc_.attachWithMetrics(&context_, m);
        caption_ = platform::createFontIndirect({-10, 0, 0, 0, 400, false, false, false, 0, 0, u"DejaVu Sans"});
    }
    // dc_ is merely attached to context_, which the card holds as a member, so the attachment is
    // ended before the members are destroyed.
    ~Card() { dc_.detach(); }

    /// One cell: a part for each profile, then the caption across them.
    void draw(const SPCell& cell) {
        // Fills rows from left to right, then downwards: with 4 columns of 340, index 5 lands at x
        // = 340, y = 78.
        const int x0 = (index_ % columns_) * cellW_, y0 = (index_ / columns_) * kCellH;
        ++index_;
        for (int p = 0; p < profiles_; ++p) {
            const int x = x0 + p * kPartW;
            const Rect part{x, y0, x + kPartW, y0 + kCellH - kCaptionH};
            const bool night = night_[static_cast<std::size_t>(p)];
            dc_.selectObject(platform::stockPen(platform::NULL_PEN));
            dc_.selectObject(platform::createSolidBrush(night ? kNightPaper : kDayPaper));
            // A rectangle drawn with the null pen comes out one pixel smaller on the right and
            // bottom, as in GDI; the + 1 makes the paper cover the whole part.
            dc_.rectangle({part.left, part.top, part.right + 1, part.bottom + 1});
            // The save and restore pair bounds the clip and whatever drawPart selects. Without the
            // restore, the next part would be clipped to this one and come out empty, and the
            // frame and caption would be cut off.
            dc_.saveDC();
            dc_.intersectClipRect(part);
            dc_.setBkMode(platform::TRANSPARENT);
            drawPart(*cell.code, cell.parts[static_cast<std::size_t>(p)], x, y0, night);
            dc_.restoreDC(-1);
        }
        dc_.selectObject(platform::createPen(platform::PS_SOLID, 1, platform::rgb(190, 190, 190)));
        // The empty brush keeps the frame from painting over the parts just drawn.
        dc_.selectObject(platform::stockBrush(platform::NULL_BRUSH));
        // The frame's last column and row fall on the first ones of the neighbouring cells, so
        // adjacent cells share one grey line instead of showing two.
        dc_.rectangle({x0, y0, x0 + cellW_ + 1, y0 + kCellH + 1});
        dc_.selectObject(caption_);
        dc_.setTextColor(platform::rgb(0, 0, 0));
        const std::u16string text = QString::number(cell.code->code).toStdU16String() + u" " + cell.code->name +
                                    u"  from 1:" + QString::number(cell.scale).toStdU16String();
        // The strip below the parts, inset by 3 on both sides. DT_NOPREFIX makes an ampersand in a
        // name print as itself instead of underlining the next letter.
        Rect r{x0 + 3, y0 + kCellH - kCaptionH, x0 + cellW_ - 3, y0 + kCellH};
        dc_.drawText(text, r, platform::DT_SINGLELINE | platform::DT_NOPREFIX);
    }

    bool save(const QString& path) const {
        // This QImage constructor wraps the bitmap's pixels without copying them, which is fine as
        // the image does not outlive the call. The stride is passed because rows need not be
        // packed the way QImage would assume.
        QImage image(bitmap_->bits(), bitmap_->width(), bitmap_->height(), bitmap_->stride(), QImage::Format_RGB32);
        return image.save(path, "PNG");
    }

private:
    // Null for id 0 and for an id that the styling set cannot supply. The caller borrows the
    // pointer and does not release it.
    CPGLObject* object(int id) const {
        CPGLObject* out = nullptr;
        if (id == 0 || base::failed(gl_->getObject(id, out))) return nullptr;
        return out;
    }

    // Chooses a sample by the dynamic type of the object's style: an area, a line, a symbol with
    // or without text, or plain text. (x, y) is the part's top left corner. A style of some other
    // type leaves the paper blank.
    void drawPart(const SPCode& code, const SPResolved& resolved, int x, int y, bool night) {
        CPGLObject* shape = object(resolved.objectId);
        if (!shape) {
            dc_.selectObject(caption_);
            dc_.setTextColor(night ? platform::rgb(200, 200, 200) : platform::rgb(90, 90, 90));
            Rect r{x + 4, y + 4, x + kPartW - 4, y + 20};
            // Tells two cases apart: the profile draws nothing here (id 0), or it names a style
            // that could not be fetched, whose number is then shown.
            dc_.drawText(resolved.objectId ? u"no style " + QString::number(resolved.objectId).toStdU16String()
                                           : std::u16string(u"not drawn"),
                         r, platform::DT_SINGLELINE | platform::DT_NOPREFIX);
            return;
        }
        const std::u16string name = code.name.empty() ? u"Nazwa" : code.name;
        // May be null, which drawName accepts by drawing nothing, so the branches below need no
        // check of their own.
        CPGLObject* label = object(resolved.nameId);
        // A road-like line with gentle bends, as map lines mostly are.
        const Point line[4] = {{x + 8, y + 44}, {x + 60, y + 32}, {x + 112, y + 38}, {x + kPartW - 8, y + 24}};
        if (auto* pattern = dynamic_cast<CPGLPattern*>(shape)) {
            base::ignoreResult(
                pattern->create(&dc_),
                "a drawing object that cannot be made draws nothing now and is made again when next needed");
            const Point area[5] = {{x + 10, y + 6},
                                   {x + kPartW - 14, y + 4},
                                   {x + kPartW - 6, y + 34},
                                   {x + 120, y + 58},
                                   {x + 14, y + 56}};
            base::ignoreResult(
                pattern->drawPolygon(&dc_, area, 5, true),
                "a part that fails to draw stays unpainted in this frame; the next frame draws it again");
            drawName(label, name, x + kPartW / 2, y + 32, GL_POS_CENTER, nullptr);
        } else if (auto* style = dynamic_cast<CPGLLineStyle*>(shape)) {
            base::ignoreResult(
                style->create(&dc_),
                "a drawing object that cannot be made draws nothing now and is made again when next needed");
            base::ignoreResult(
                style->drawPolyline(&dc_, line, 4, true, false, 0, false),
                "a part that fails to draw stays unpainted in this frame; the next frame draws it again");
            drawName(label, name, 0, 0, GL_POS_CENTER, line);
        } else if (auto* symbolLabel = dynamic_cast<CPGLSymbolLabel*>(shape)) {
            // The symbol label is tested before the plain symbol, so an object that passes both
            // casts is drawn with its text. The name is part of this style already, hence no
            // drawName call; it goes through "%s" so that a percent sign in it is not read as a
            // format.
            base::ignoreResult(
                symbolLabel->createF(&dc_, u"%s", name.c_str()),
                "a drawing object that cannot be made draws nothing now and is made again when next needed");
            base::ignoreResult(
                symbolLabel->draw(&dc_, x + kPartW / 2, y + 30, GL_POS_CENTER, false, false),
                "a part that fails to draw stays unpainted in this frame; the next frame draws it again");
        } else if (auto* symbol = dynamic_cast<CPGLSymbol*>(shape)) {
            base::ignoreResult(
                symbol->create(&dc_),
                "a drawing object that cannot be made draws nothing now and is made again when next needed");
            base::ignoreResult(
                symbol->draw(&dc_, x + 30, y + 30, GL_POS_CENTER, false, false),
                "a part that fails to draw stays unpainted in this frame; the next frame draws it again");
            drawName(label, name, x + 50, y + 30, GL_POS_LEFT, nullptr);
        } else if (auto* font = dynamic_cast<CPGLFont*>(shape)) {
            // Here the object's own style is a font, so the name is the whole drawing. The code's
            // kind decides whether it runs along the sample line or sits centred in the part.
            drawName(font, name, x + kPartW / 2, y + 30, GL_POS_CENTER,
                     code.kind == metadata::kPresentationLine ? line : nullptr);
        }
    }

    /// The name with the name's style: along the line when one is given,
    /// else at (x, y) placed as `position` says.
    void drawName(CPGLObject* style, const std::u16string& name, int x, int y, std::int32_t position,
                  const Point* line) {
        if (!style) return;
        if (auto* font = dynamic_cast<CPGLFont*>(style)) {
            // Fonts are shared by many codes: scale each once.
            if (scaled_.insert(font).second) font->scaleHeight(gl_->getTextScale());
            base::ignoreResult(
                font->create(&dc_),
                "a drawing object that cannot be made draws nothing now and is made again when next needed");
            // A font draws in the context's text colour, which the map sets from the font before its names: so
            // does the card, or every name would take the colour of the last caption or symbol drawn.
            const platform::Color previous = dc_.setTextColor(font->getColor());
            // The path call below passes a fixed count of 4, so `line` must point to at least four
            // points, as the array in drawPart does.
            if (line) {
                base::ignoreResult(
                    font->drawTextOnPath(&dc_, line, 4, GL_POS_BL, 0, name.c_str()),
                    "a part that fails to draw stays unpainted in this frame; the next frame draws it again");
            } else {
                base::ignoreResult(
                    font->drawText(&dc_, x, y, position, 0, true, name.c_str(), false, nullptr),
                    "a part that fails to draw stays unpainted in this frame; the next frame draws it again");
            }
            dc_.setTextColor(previous | kPaletteFlag);
        } else if (auto* label = dynamic_cast<CPGLSymbolLabel*>(style)) {
            base::ignoreResult(
                label->createF(&dc_, u"%s", name.c_str()),
                "a drawing object that cannot be made draws nothing now and is made again when next needed");
            base::ignoreResult(
                label->draw(&dc_, x, y, position, false, false),
                "a part that fails to draw stays unpainted in this frame; the next frame draws it again");
        }
    }

    // Borrowed, and it must outlive the card. Its objects are shared, so what drawName does to a
    // font is seen by every later user of that font.
    CPGL* gl_;
    int profiles_;
    std::vector<bool> night_;  // per profile: drawn on the night background
    int cellW_ = 0;
    int columns_ = 1;
    // Members are destroyed in reverse order, so dc_ goes before the context it was attached to,
    // and the context before the bitmap selected into it. Keep these three in this order.
    platform::BitmapRef bitmap_;
    platform::DeviceContext context_;
    CPDC dc_;
    platform::FontRef caption_;
    std::set<CPGLFont*> scaled_;
    int index_ = 0;
};

// Opens for reading and hands ownership to the caller; null means the file could not be opened,
// and both callers test for it before loading.
std::unique_ptr<base::CPDiskFile> openFile(const QString& host) {
    auto file = std::make_unique<base::CPDiskFile>();
    if (base::failed(file->open(programPath(host).c_str(), base::kFileRead | base::kFileShareRead, base::kTextAnsi)))
        return nullptr;
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: stylecard STYLING_FOLDER OUT.png [PROFILE_ID...]\n"
        "  STYLING_FOLDER  a folder of gl.xml, symbols/, metadata.xml and profiles.xml (such as assets/styling)\n"
        "  OUT.png         the card to write\n"
        "  PROFILE_ID      the number of a profile to draw, one column each (default: the day and the night one)\n";
    // A negative result means no option was answered and the run goes on; otherwise the value is
    // the exit code. Below, 2 stands for a wrong command line and 1 for a failure to load, find a
    // profile or write.
    if (const int answered = toolsupport::answerOptions("stylecard", kUsage, argc, argv); answered >= 0)
        return answered;
    if (argc < 3) {
        std::fputs("stylecard: give the styling folder and the card to write\n", stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The card is drawn off screen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to be constructed after the platform variable is set, since Qt reads it here, and before
    // any text is drawn, since Qt's fonts need the application object.
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    std::vector<WORD> profileIds;
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long id = std::strtol(argv[i], &end, 10);
        // The first test rejects "" and "abc", the second "12x". The range test comes before the
        // cast to WORD, which would otherwise quietly turn 70000 into 4464.
        if (end == argv[i] || *end != 0 || id < 0 || id > 0xFFFF) {
            std::fprintf(stderr, "stylecard: a profile id is a number from 0 to 65535, not %s\n", argv[i]);
            return 2;
        }
        profileIds.push_back(static_cast<WORD>(id));
    }
    if (profileIds.empty()) profileIds = {225, 227};  // day, night

    CPGL* gl = getGL();
    // The path built from the folder has no trailing separator, so one is added.
    gl->setSymbolFolder((programPath(folder + "/symbols") + u"\\").c_str());
    const HRESULT hr = loadDefinitionsFile(gl, programPath(folder + "/gl.xml"));
    if (base::failed(hr)) {
        std::fprintf(stderr, "stylecard: %s (0x%08X)\n", narrow(gl->lastLoadError()).c_str(),
                     static_cast<unsigned>(hr));
        return 1;
    }
    // Warnings are printed without stopping the run; a failed load has already returned above.
    for (const std::u16string& warning : gl->loadWarnings())
        std::fprintf(stderr, "stylecard: %s\n", narrow(warning).c_str());

    metadata::registerMetadataClasses();
    registerPresentationClasses();
    // This variable has the same name as the namespace. The metadata:: uses below still compile,
    // because name lookup before :: ignores variables.
    auto metadata = openFile(folder + "/metadata.xml");
    if (!metadata || base::failed(metadata::getObjMetadataManager()->loadXML(metadata.get()))) {
        std::fprintf(stderr, "stylecard: metadata.xml: %s\n",
                     metadata::getObjMetadataManager()->getLoadError().c_str());
        return 1;
    }
    CPProfileManager profiles;
    auto profileFile = openFile(folder + "/profiles.xml");
    if (!profileFile || base::failed(profiles.loadXML(profileFile.get()))) {
        std::fprintf(stderr, "stylecard: profiles.xml: %s\n", profiles.getLoadError().c_str());
        return 1;
    }
    // One cache per profile, in the order of profileIds. That index p is shared by the caches,
    // each cell's parts and the night flags, so all three must keep the same order.
    std::vector<std::unique_ptr<CPPresentationCache>> caches;
    for (WORD id : profileIds) {
        CPSmartPtr<CPProfile> profile;
        if (base::failed(profiles.getProfile(id, profile))) {
            std::fprintf(stderr, "stylecard: no profile %u\n", id);
            return 1;
        }
        caches.push_back(std::make_unique<CPPresentationCache>(profile));
    }

    // A cell wherever a profile starts to draw a code differently.
    const std::vector<SPCode> codes = catalogueCodes();
    std::vector<SPCell> cells;
    int undrawn = 0;
    for (const SPCode& code : codes) {
        // Starts as all zeros, meaning nothing drawn, so the first scale at which some profile
        // draws the code differs from it and opens a cell.
        std::vector<SPResolved> previous(caches.size());
        std::vector<bool> seen(caches.size(), false);
        for (UINT scale : kScales) {
            SPCell cell{&code, scale, {}};
            for (std::size_t p = 0; p < caches.size(); ++p) {
                cell.parts.push_back(resolve(*caches[p], code.code, scale));
                if (cell.parts.back().objectId) seen[p] = true;
            }
            const bool anything =
                std::any_of(cell.parts.begin(), cell.parts.end(), [](const SPResolved& r) { return r.objectId != 0; });
            // If day draws style 10 throughout while night changes from 11 to 12 at 1:50000, the
            // code gets two cells, from 1:1000 and from 1:50000, both showing both profiles. A
            // scale where nothing is drawn adds no cell.
            if (cell.parts != previous && anything) cells.push_back(cell);
            // Updated even when no cell was added, so a code that vanishes and later returns with
            // the same style gets a new cell.
            previous = cell.parts;
        }
        for (bool shown : seen)
            if (!shown) ++undrawn;
    }
    // The night profiles of the set (the others are drawn on the day paper).
    std::vector<bool> night;
    for (WORD id : profileIds) night.push_back(id == 227 || id == 229);
    // Built after the cells are collected, because their number fixes the height of the bitmap.
    Card card(gl, night, static_cast<int>(cells.size()));
    for (const SPCell& cell : cells) card.draw(cell);
    if (!card.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "stylecard: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%zu codes in %zu profiles, %zu cells, drawn into %s; %d codes shown at no scale\n", codes.size(),
                profileIds.size(), cells.size(), argv[2], undrawn);
    metadata::releaseObjMetadataManager();
    return 0;
}
