/*
 * Creates the pens, brushes and fonts that drawing uses, lends bitmaps to Qt as images, and
 * registers font files at run time. Objects are handed out as shared references, and the factories
 * that can reject their input return null. A font description passes through Font::create into
 * makeQFont, and the resulting QFont answers the later questions about metrics and text size. Font
 * calls need a running Qt application, so the entry points that create or add fonts start one
 * first. One mutex guards the table of added files and the installed-face lookup.
 */
#include "platform/gfx/drawing_objects.h"

#include "platform/gfx/qt_bridge.h"
#include "platform/os/text.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace platform {

// ---- the toolkit

void ensureGuiApplication() {
    static std::once_flag once;
    // Later calls return at once, and threads that arrive during the first call wait until the
    // application exists. An application made by the host program is kept.
    std::call_once(once, [] {
        if (QCoreApplication::instance()) return;
        // QApplication keeps references to argc and argv, so they must be static and outlive this
        // call.
        static int argc = 1;
        static char name[] = "wendar";
        static char* argv[] = {name, nullptr};
        // Without a display the normal platform plugin could not start. This must come before the
        // constructor, which picks the plugin.
        if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Lives as long as the process: Qt must not be torn down by static destructors.
        [[maybe_unused]] static QApplication* const application = new QApplication(argc, argv);
    });
}

namespace {

QImage::Format qtFormat(Bitmap::Format format) {
    switch (format) {
    case Bitmap::Format::Argb32:
        return QImage::Format_ARGB32_Premultiplied;
    case Bitmap::Format::Bgr24:
        return QImage::Format_BGR888;
    default:
        // Any format not named above is presented to Qt as 32-bit pixels without alpha.
        return QImage::Format_RGB32;
    }
}

}  // namespace

QImage wrapBitmap(Bitmap& bitmap) {
    // The image is a view: it neither copies nor owns the bits, so the bitmap must outlive it.
    return QImage(bitmap.bits(), bitmap.width(), bitmap.height(), bitmap.stride(), qtFormat(bitmap.format()));
}

QImage wrapBitmapConst(const Bitmap& bitmap) {
    return QImage(bitmap.bits(), bitmap.width(), bitmap.height(), bitmap.stride(), qtFormat(bitmap.format()));
}

// ---- pens and brushes

PenRef createPen(std::uint32_t style, std::int32_t width, Color color) {
    // Negative widths become 0.
    return std::make_shared<const Pen>(style, std::max(width, 0), color);
}

std::shared_ptr<const Brush> Brush::solid(Color color) {
    return std::shared_ptr<const Brush>(new Brush(Kind::Solid, color, 0, nullptr));
}

std::shared_ptr<const Brush> Brush::hatch(int hatchStyle, Color color) {
    // The range test takes the hatch constants to be consecutive, with these two at the ends.
    if (hatchStyle < HS_HORIZONTAL || hatchStyle > HS_DIAGCROSS) return nullptr;
    return std::shared_ptr<const Brush>(new Brush(Kind::Hatch, color, hatchStyle, nullptr));
}

std::shared_ptr<const Brush> Brush::pattern(BitmapRef bitmap) {
    if (!bitmap) return nullptr;
    return std::shared_ptr<const Brush>(new Brush(Kind::Pattern, 0, 0, std::move(bitmap)));
}

std::shared_ptr<const Brush> Brush::null() {
    // A real object that paints nothing, distinct from the null reference that hatch and pattern
    // return on bad input.
    return std::shared_ptr<const Brush>(new Brush(Kind::Null, 0, 0, nullptr));
}

bool Brush::hatchCovers(int hatchStyle, int x, int y) {
    // The pattern repeats every 8 pixels, and masking also folds negative positions correctly: -1
    // becomes 7. Point (10, 2) folds to (2, 2) and lies on the forward diagonal; (9, 6) folds to
    // (1, 6), whose sum 7 puts it on the backward one.
    x &= 7;
    y &= 7;
    const bool horizontal = y == 0;
    const bool vertical = x == 0;
    const bool forward = x == y;       // top left to bottom right
    const bool backward = x + y == 7;  // bottom left to top right
    switch (hatchStyle) {
    case HS_HORIZONTAL:
        return horizontal;
    case HS_VERTICAL:
        return vertical;
    case HS_FDIAGONAL:
        return forward;
    case HS_BDIAGONAL:
        return backward;
    case HS_CROSS:
        return horizontal || vertical;
    case HS_DIAGCROSS:
        return forward || backward;
    default:
        return false;
    }
}

// ---- fonts

struct Font::Impl {
    QFont font;
    // True when the requested face is installed or no face was named; otherwise Qt substitutes
    // another.
    bool exact = false;
};

namespace {

std::mutex& fontMutex() {
    // A static inside the function is built on first use, so it is ready even for calls made
    // during static initialisation. The mutex is not recursive and must not be held when calling
    // addFontResource.
    static std::mutex m;
    return m;
}

// Faces added from files at run time, by file, with the toolkit's ids.
std::map<std::string, int>& addedFonts() {
    static std::map<std::string, int> fonts;
    return fonts;
}

bool faceInstalled(const QString& face) {
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(),
                       [&](const QString& f) { return f.compare(face, Qt::CaseInsensitive) == 0; });
}

QFont makeQFont(const LogFont& d, const QString& face) {
    QFont font(face.isEmpty() ? QStringLiteral("Liberation Sans") : face);
    // Weight 0 means no preference and leaves Qt's default.
    if (d.weight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(d.weight, 1, 1000)));
    font.setItalic(d.italic);
    font.setUnderline(d.underline);
    font.setStrikeOut(d.strikeOut);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    switch (d.quality) {
    case NONANTIALIASED_QUALITY:
    case DRAFT_QUALITY:
        font.setStyleStrategy(QFont::NoAntialias);
        break;
    case ANTIALIASED_QUALITY:
    case CLEARTYPE_QUALITY:
        font.setStyleStrategy(QFont::PreferAntialias);
        break;
    default:
        break;
    }
    // The sign of the height picks its meaning: negative gives the em size directly, so -16 is 16
    // pixels, positive is a cell height fitted below, and 0 falls back to 12.
    const int requested = d.height == 0 ? 12 : std::abs(d.height);
    font.setPixelSize(std::max(requested, 1));
    if (d.height > 0) {
        // A cell height: shrink the em until ascent plus descent fits it.
        for (int em = requested; em > 1; --em) {
            font.setPixelSize(em);
            const QFontMetrics m(font);
            if (m.ascent() + m.descent() <= requested) break;
        }
    }
    if (d.width > 0) {
        // Measured after the size is settled, because the average width depends on it. A wanted
        // width of 10 against an average of 7 gives a stretch of 142 percent; the limits are the
        // range QFont accepts.
        const QFontMetrics m(font);
        const int average = std::max(m.averageCharWidth(), 1);
        font.setStretch(std::clamp(d.width * 100 / average, 1, 4000));
    }
    return font;
}

}  // namespace

Font::Font(LogFont description, std::unique_ptr<Impl> impl)
    : description_(std::move(description)), impl_(std::move(impl)) {}

// Defined here because destroying the owned Impl needs its complete type.
Font::~Font() = default;

Status Font::create(const LogFont& description, std::shared_ptr<const Font>& out) {
    // Cleared first, so a failed call leaves null and not an earlier font.
    out.reset();
    if (description.faceName.size() > 31)
        return Status::fail(ERROR_INVALID_PARAMETER, "font face name longer than 31 characters");
    if (description.weight < 0 || description.weight > 1000)
        return Status::fail(ERROR_INVALID_PARAMETER, "font weight " + std::to_string(description.weight));
    ensureGuiApplication();
    auto impl = std::make_unique<Impl>();
    const QString face = QString::fromStdU16String(description.faceName);
    {
        std::lock_guard lock(fontMutex());
        // A missing face is no error: the font is still made, and isExactFace reports the
        // difference.
        impl->exact = face.isEmpty() || faceInstalled(face);
    }
    impl->font = makeQFont(description, face);
    out.reset(new Font(description, std::move(impl)));
    return Status::ok();
}

// Gives the family Qt matched, which may differ from the one requested.
std::u16string Font::actualFace() const { return QFontInfo(impl_->font).family().toStdU16String(); }

bool Font::isExactFace() const { return impl_->exact; }

TextMetrics Font::metrics() const {
    const QFontMetrics m(impl_->font);
    TextMetrics t;
    t.ascent = m.ascent();
    t.descent = m.descent();
    t.height = t.ascent + t.descent;
    // The part of the cell beyond the em: ascent 15 and descent 4 at pixel size 16 give height 19
    // and internal leading 3.
    t.internalLeading = std::max(0, t.height - impl_->font.pixelSize());
    t.externalLeading = std::max(0, m.leading());
    t.aveCharWidth = m.averageCharWidth();
    t.maxCharWidth = m.maxWidth();
    t.weight = description_.weight == 0 ? FW_NORMAL : description_.weight;
    return t;
}

Size Font::textExtent(std::u16string_view text) const {
    const QFontMetrics m(impl_->font);
    const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    // The height comes from the font alone, so empty text measures 0 wide but a full line high.
    return {m.horizontalAdvance(s), m.ascent() + m.descent()};
}

const QFont& qtFont(const Font& font) { return font.impl().font; }

FontRef createFontIndirect(const LogFont& description) {
    FontRef out;
    // The status is dropped, so callers see a rejected description only as a null reference.
    Font::create(description, out);
    return out;
}

// ---- stock objects

PenRef stockPen(int index) {
    static const PenRef white = createPen(PS_SOLID, 1, rgb(255, 255, 255));
    static const PenRef black = createPen(PS_SOLID, 1, rgb(0, 0, 0));
    static const PenRef none = createPen(PS_NULL, 1, 0);
    switch (index) {
    case WHITE_PEN:
        return white;
    case BLACK_PEN:
        return black;
    case NULL_PEN:
        return none;
    default:
        return nullptr;
    }
}

BrushRef stockBrush(int index) {
    // The index is used directly as the array position, so the order must follow the stock
    // constants: 3 gives the dark grey of 64.
    static const BrushRef brushes[] = {Brush::solid(rgb(255, 255, 255)), Brush::solid(rgb(192, 192, 192)),
                                       Brush::solid(rgb(128, 128, 128)), Brush::solid(rgb(64, 64, 64)),
                                       Brush::solid(rgb(0, 0, 0)),       Brush::null()};
    if (index < WHITE_BRUSH || index > NULL_BRUSH) return nullptr;
    return brushes[index];
}

FontRef stockFont(int index) {
    // Tested before the statics, so an unsupported index neither builds fonts nor starts Qt. The
    // first accepted index builds both fonts.
    if (index != SYSTEM_FONT && index != DEFAULT_GUI_FONT) return nullptr;
    static const FontRef system = [] {
        LogFont d;
        d.height = -16;
        d.weight = FW_BOLD;
        d.faceName = u"Liberation Sans";
        return createFontIndirect(d);
    }();
    static const FontRef gui = [] {
        LogFont d;
        d.height = -13;
        d.faceName = u"Liberation Sans";
        return createFontIndirect(d);
    }();
    return index == SYSTEM_FONT ? system : gui;
}

// ---- fonts added at run time

int addFontResource(const std::u16string& path) {
    ensureGuiApplication();
    const std::string file = toUtf8(path);
    // Held from the lookup to the insertion, so two threads cannot both load the same file.
    std::lock_guard lock(fontMutex());
    // Adding a file again only reports its family count. No use count is kept, so a single removal
    // undoes repeated adds.
    if (addedFonts().count(file)) return QFontDatabase::applicationFontFamilies(addedFonts()[file]).size();
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file));
    if (id < 0) return 0;
    addedFonts()[file] = id;
    return static_cast<int>(QFontDatabase::applicationFontFamilies(id).size());
}

bool removeFontResource(const std::u16string& path) {
    const std::string file = toUtf8(path);
    std::lock_guard lock(fontMutex());
    const auto it = addedFonts().find(file);
    if (it == addedFonts().end()) return false;
    // An entry exists only after a successful add, so the application is already running here.
    QFontDatabase::removeApplicationFont(it->second);
    addedFonts().erase(it);
    return true;
}

namespace {

// Visits the font files directly inside the folder, not in subfolders, and sums what visit
// returns. A folder that cannot be opened gives an empty walk and 0.
template <class F>
int forEachFontFile(const std::u16string& folder, F&& visit) {
    std::error_code ec;
    const std::filesystem::path dir(toUtf8(folder));
    int total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        // The unsigned parameter matters: tolower is undefined for negative char values, which
        // non-ASCII names can contain.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") total += visit(fromUtf8(entry.path().string()));
    }
    return total;
}

}  // namespace

int addFontFolder(const std::u16string& folder) {
    return forEachFontFile(folder, [](const std::u16string& file) { return addFontResource(file); });
}

int removeFontFolder(const std::u16string& folder) {
    // Counts files, while addFontFolder counts families: a collection with three families adds 3
    // and removes 1. The folder must be spelled as it was when added, since files are looked up by
    // their path text.
    return forEachFontFile(folder, [](const std::u16string& file) { return removeFontResource(file) ? 1 : 0; });
}

}  // namespace platform
