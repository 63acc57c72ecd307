/*
 * Keeps one shared table of colours and resolves ids and exact colour values to entries in it.
 * fromId and fromValue fill the fixed part on first use, and fromValue adds a value that no entry
 * holds to a map under a rising id. Overrides arrive from XML or a binary archive; both paths go
 * through fromId and update, so an entry is marked modified just when its value really changes.
 * That mark decides what writeXMLColours writes back, while serializeColours stores its range
 * whatever the mark says. Entries borrow their name text, except those built by readXML, which own
 * a copy.
 */
#include "styling/gl_color.h"

#include "base/io/archive.h"
#include "styling/gl_xml.h"

#include <array>
#include <map>
#include <memory>

namespace styling {

namespace {

// A row has no id of its own: its position gives it, index 0 being id 3 and index 139 id 142.
// Inserting or moving a row changes the ids of the rows after it, and with them the colour that
// stored ids refer to.
struct NamedColour {
    const char16_t* name;
    std::uint8_t r, g, b;
};

// Ids 3 to 142, in id order.
constexpr NamedColour kNamed[] = {
    {u"aliceblue", 240, 248, 255},
    {u"antiquewhite", 250, 235, 215},
    {u"aqua", 0, 255, 255},
    {u"aquamarine", 127, 255, 212},
    {u"azure", 240, 255, 255},
    {u"beige", 245, 245, 220},
    {u"bisque", 255, 228, 196},
    {u"black", 0, 0, 0},
    {u"blanchedalmond", 255, 235, 205},
    {u"blue", 0, 0, 255},
    {u"blueviolet", 138, 43, 226},
    {u"brown", 165, 42, 42},
    {u"burlywood", 222, 184, 135},
    {u"cadetblue", 95, 158, 160},
    {u"chartreuse", 127, 255, 0},
    {u"chocolate", 210, 105, 30},
    {u"coral", 255, 127, 80},
    {u"cornflower", 100, 149, 237},
    {u"cornsilk", 255, 248, 220},
    {u"crimson", 220, 20, 60},
    {u"cyan", 0, 255, 255},
    {u"darkblue", 0, 0, 139},
    {u"darkcyan", 0, 139, 139},
    {u"darkgoldenrod", 184, 134, 11},
    {u"darkgray", 169, 169, 169},
    {u"darkgreen", 0, 100, 0},
    {u"darkkhaki", 189, 183, 107},
    {u"darkmagenta", 139, 0, 139},
    {u"darkolivegreen", 85, 107, 47},
    {u"darkorange", 255, 140, 0},
    {u"darkorchid", 153, 50, 204},
    {u"darkred", 139, 0, 0},
    {u"darksalmon", 233, 150, 122},
    {u"darkseagreen", 143, 188, 139},
    {u"darkslateblue", 72, 61, 139},
    {u"darkslategray", 47, 79, 79},
    {u"darkturquoise", 0, 206, 209},
    {u"darkviolet", 148, 0, 211},
    {u"deeppink", 255, 20, 147},
    {u"deepskyblue", 0, 191, 255},
    {u"dimgray", 105, 105, 105},
    {u"dodgerblue", 30, 144, 255},
    {u"firebrick", 178, 34, 34},
    {u"floralwhite", 255, 250, 240},
    {u"forestgreen", 34, 139, 34},
    {u"fuchsia", 255, 0, 255},
    {u"gainsboro", 220, 220, 220},
    {u"ghostwhite", 248, 248, 255},
    {u"gold", 255, 215, 0},
    {u"goldenrod", 218, 165, 32},
    {u"gray", 128, 128, 128},
    {u"green", 0, 128, 0},
    {u"greenyellow", 173, 255, 47},
    {u"honeydew", 240, 255, 240},
    {u"hotpink", 255, 105, 180},
    {u"indianred", 205, 92, 92},
    {u"indigo", 75, 0, 130},
    {u"ivory", 255, 255, 240},
    {u"khaki", 240, 230, 140},
    {u"lavender", 230, 230, 250},
    {u"lavenderblush", 255, 240, 245},
    {u"lawngreen", 124, 252, 0},
    {u"lemonchiffon", 255, 250, 205},
    {u"lightblue", 173, 216, 230},
    {u"lightcoral", 240, 128, 128},
    {u"lightcyan", 224, 255, 255},
    {u"lightgoldenrodyellow", 250, 250, 210},
    {u"lightgreen", 144, 238, 144},
    {u"lightgrey", 211, 211, 211},
    {u"lightpink", 255, 182, 193},
    {u"lightsalmon", 255, 160, 122},
    {u"lightseagreen", 32, 178, 170},
    {u"lightskyblue", 135, 206, 250},
    {u"lightslategray", 119, 136, 153},
    {u"lightsteelblue", 176, 196, 222},
    {u"lightyellow", 255, 255, 224},
    {u"lime", 0, 255, 0},
    {u"limegreen", 50, 205, 50},
    {u"linen", 250, 240, 230},
    {u"magenta", 255, 0, 255},
    {u"maroon", 128, 0, 0},
    {u"mediumaquamarine", 102, 205, 170},
    {u"mediumblue", 0, 0, 205},
    {u"mediumorchid", 186, 85, 211},
    {u"mediumpurple", 147, 112, 219},
    {u"mediumseagreen", 60, 179, 113},
    {u"mediumslateblue", 123, 104, 238},
    {u"mediumspringgreen", 0, 250, 154},
    {u"mediumturquoise", 72, 209, 204},
    {u"mediumvioletred", 199, 21, 133},
    {u"midnightblue", 25, 25, 112},
    {u"mintcream", 245, 255, 250},
    {u"mistyrose", 255, 228, 225},
    {u"moccasin", 255, 228, 181},
    {u"navajowhite", 255, 222, 173},
    {u"navy", 0, 0, 128},
    {u"oldlace", 253, 245, 230},
    {u"olive", 128, 128, 0},
    {u"olivedrab", 107, 142, 35},
    {u"orange", 255, 165, 0},
    {u"orangered", 255, 69, 0},
    {u"orchid", 218, 112, 214},
    {u"palegoldenrod", 238, 232, 170},
    {u"palegreen", 152, 251, 152},
    {u"paleturquoise", 175, 238, 238},
    {u"palevioletred", 219, 112, 147},
    {u"papayawhip", 255, 239, 213},
    {u"peachpuff", 255, 218, 185},
    {u"peru", 205, 133, 63},
    {u"pink", 255, 192, 203},
    {u"plum", 221, 160, 221},
    {u"powderblue", 176, 224, 230},
    {u"purple", 128, 0, 128},
    {u"red", 255, 0, 0},
    {u"rosybrown", 188, 143, 143},
    {u"royalblue", 65, 105, 225},
    {u"saddlebrown", 139, 69, 19},
    {u"salmon", 250, 128, 114},
    {u"sandybrown", 244, 164, 96},
    {u"seagreen", 46, 139, 87},
    {u"seashell", 255, 245, 238},
    {u"sienna", 160, 82, 45},
    {u"silver", 192, 192, 192},
    {u"skyblue", 135, 206, 235},
    {u"slateblue", 106, 90, 205},
    {u"slategray", 112, 128, 144},
    {u"snow", 255, 250, 250},
    {u"springgreen", 0, 255, 127},
    {u"steelblue", 70, 130, 180},
    {u"tan", 210, 180, 140},
    {u"teal", 0, 128, 128},
    {u"thistle", 216, 191, 216},
    {u"tomato", 255, 99, 71},
    {u"turquoise", 64, 224, 208},
    {u"violet", 238, 130, 238},
    {u"wheat", 245, 222, 179},
    {u"white", 255, 255, 255},
    {u"whitesmoke", 245, 245, 245},
    {u"yellow", 255, 255, 0},
    {u"yellowgreen", 154, 205, 50},
};
// Catches a lost or extra row, but not two rows that changed places.
static_assert(std::size(kNamed) == 140, "ids 3 to 142");

constexpr std::uint16_t kFirstNamed = 3;
constexpr std::uint16_t kFirstRunTime = 259;
// Follows directly on the last named id, 142; the binary section starts here.
constexpr std::uint16_t kFirstStored = 143;

// Fixed entries are found by index, run-time entries by id in the map. Both stay at the same
// address while they exist, so the pointers handed out remain usable until the run-time part is
// cleared or an entry is replaced.
struct Table {
    std::array<CPGLColor, kFixedColourCount> fixed;
    std::map<std::uint32_t, std::unique_ptr<CPGLColor>> runTime;
    std::uint16_t nextId = kFirstRunTime;
    bool built = false;
};

// A function-local static is constructed on the first call, so lookups work even during the
// start-up of other translation units. Its entries get their values later, in buildColourTable.
Table& table() {
    static Table t;
    return t;
}

// The palette byte is part of the stored value of every entry except the "user" slots.
COLORREF stored(COLORREF rgb) { return kPaletteFlag | (rgb & 0xFFFFFFu); }

}  // namespace

// Computes a * b / c with a 64-bit product, rounding halves away from zero: mulDiv(-7, 1, 2) works
// on 7, gets (7 + 1) / 2 = 4 and answers -4. A zero divisor or a result outside 32 bits gives -1,
// which is also a legal result, so callers that must tell them apart have to check the divisor and
// range first.
std::int32_t mulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) return -1;
    const std::int64_t p = static_cast<std::int64_t>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const std::int64_t ap = p < 0 ? -p : p;
    // Widened before the negation, because the negative of INT32_MIN does not fit in 32 bits.
    const std::int64_t ac = c < 0 ? -static_cast<std::int64_t>(c) : c;
    const std::int64_t q = (ap + ac / 2) / ac;
    const std::int64_t r = negative ? -q : q;
    if (r > INT32_MAX || r < INT32_MIN) return -1;
    return static_cast<std::int32_t>(r);
}

CPGLColor::CPGLColor() = default;

// set is virtual, but during construction the version of this class runs, whatever a derived class
// overrides.
CPGLColor::CPGLColor(std::uint16_t id, const char16_t* name, COLORREF rgb, bool transparent, bool secondFlag) {
    set(id, name, rgb, transparent, secondFlag);
}

// Borrows the name pointer even when the source owns the text, so a copy of such an entry must not
// use its name after the source is gone. The modified mark is not copied; it starts at 0.
CPGLColor::CPGLColor(const CPGLColor& other)
    : name_(other.name_),
      colour_(other.colour_),
      transparent_(other.transparent_),
      secondFlag_(other.secondFlag_),
      id_(other.id_) {}

// Goes through set, so a name this entry owned is freed and the other's is borrowed. The modified
// mark of this entry stays as it was.
CPGLColor& CPGLColor::operator=(const CPGLColor& other) {
    if (this != &other) set(other.id_, other.name_, other.colour_, other.transparent_ != 0, other.secondFlag_ != 0);
    return *this;
}

CPGLColor::~CPGLColor() {
    if (ownsName_) delete[] name_;
}

// The caller must keep the name alive as long as the entry uses it; string literals do. The
// modified mark is left alone, which is why buildColourTable clears it separately.
CPGLColor& CPGLColor::set(std::uint16_t id, const char16_t* name, COLORREF rgb, bool transparent, bool secondFlag) {
    if (ownsName_ && name_ != name) delete[] name_;
    ownsName_ = 0;
    name_ = name;
    colour_ = stored(rgb);
    transparent_ = transparent ? 1 : 0;
    secondFlag_ = secondFlag ? 1 : 0;
    id_ = id;
    return *this;
}

// Takes the value as it is, without adding the palette byte as set does. buildColourTable relies
// on this to give the user slots a bare 0.
void CPGLColor::update(COLORREF colour, bool modifiedFlag) {
    if (colour == colour_) return;
    colour_ = colour;
    modified_ = modifiedFlag ? 1 : 0;
}

// The order id, rgb, name is binding, since readXML takes the parameters by position. Red is the
// low byte of the value, then green, then blue.
void CPGLColor::writeXML(base::CPXMLTag* outTag) const {
    const std::u16string id = glxml::toText(id_);
    const std::u16string rgb = glxml::toText(colour_ & 0xFF) + u"," + glxml::toText((colour_ >> 8) & 0xFF) + u"," +
                               glxml::toText((colour_ >> 16) & 0xFF);
    glxml::appendTag(outTag, u"color", {{u"id", id}, {u"rgb", rgb}, {u"name", name_ ? name_ : u""}});
}

CPGLColor CPGLColor::readXML(const base::CPXMLTag* tag) {
    CPGLColor entry;
    // Text that is not a number gives id 0; with no parameter at all the entry keeps the default
    // id, kColorNone.
    if (auto id = glxml::paramAt(tag, 0)) entry.id_ = static_cast<std::uint16_t>(glxml::parseDec(*id).value_or(0));
    unsigned parts[3] = {0, 0, 0};
    if (auto rgb = glxml::paramAt(tag, 1)) {
        std::u16string_view rest = *rgb;
        // Parts that are missing or unreadable stay 0, and larger numbers keep their low byte:
        // "10,300" gives 10, 300 & 0xFF = 44, and 0.
        for (unsigned& part : parts) {
            const auto n = glxml::parseDec(rest);
            if (!n) break;
            part = static_cast<unsigned>(*n) & 0xFFu;
            const std::size_t comma = rest.find(u',');
            if (comma == std::u16string_view::npos) break;
            rest = rest.substr(comma + 1);
        }
    }
    entry.colour_ = paletteRgb(parts[0], parts[1], parts[2]);
    if (auto name = glxml::paramAt(tag, 2)) {
        // The parameter text belongs to the tag, so the entry takes a terminated copy of its own,
        // which the destructor frees because ownsName_ is set.
        auto* copy = new char16_t[name->size() + 1];
        std::copy(name->begin(), name->end(), copy);
        copy[name->size()] = 0;
        entry.name_ = copy;
        entry.ownsName_ = 1;
    }
    entry.modified_ = 1;
    return entry;
}

// Can be called again to undo overrides: set puts back the built-in value of each fixed entry. It
// must not call fromId or fromValue, which call it while built is still false.
void buildColourTable() {
    Table& t = table();
    for (std::uint16_t id = 0; id < 3; ++id) t.fixed[id].set(id, u"user", 0, true, true);
    for (std::uint16_t i = 0; i < std::size(kNamed); ++i) {
        const NamedColour& c = kNamed[i];
        t.fixed[kFirstNamed + i].set(kFirstNamed + i, c.name, paletteRgb(c.r, c.g, c.b), false, false);
    }
    for (std::uint16_t id = kFirstStored; id < kColorNone; ++id) t.fixed[id].set(id, u"user", 0, false, false);
    // The user slots hold a bare 0, without the palette byte.
    for (std::uint16_t id = 0; id < kColorNone; ++id)
        if (id < 3 || id >= kFirstStored) t.fixed[id].update(0, false);
    t.fixed[kColorNone].set(kColorNone, u"No color", 0, true, true);
    // Has the same RGB as fuchsia, which comes earlier in the table, so fromValue answers fuchsia
    // for this value as long as neither is overridden.
    t.fixed[kColorTransparent].set(kColorTransparent, u"Transparent", 0xFF00FF, true, false);
    t.fixed[kColorDerived].set(kColorDerived, u"Derived", 0, false, true);
    // Needed on a rebuild, where entries overridden earlier still carry the mark and would
    // otherwise be written out as changed.
    for (CPGLColor& c : t.fixed) c.modified_ = 0;
    t.nextId = kFirstRunTime;
    t.built = true;
}

// Pointers to run-time entries dangle after this. The id counter is not set back, so colours added
// later get new ids.
void deleteRunTimeColours() { table().runTime.clear(); }
std::size_t runTimeColourCount() { return table().runTime.size(); }

// An id that is neither fixed nor in the map resolves to "No color", so callers need no null
// check.
CPGLColor* CPGLColor::fromId(std::uint32_t id) {
    Table& t = table();
    if (!t.built) buildColourTable();
    if (id < kFixedColourCount) return &t.fixed[id];
    auto it = t.runTime.find(id);
    if (it != t.runTime.end()) return it->second.get();
    return &t.fixed[kColorNone];
}

// Compares the whole value, palette byte included, so a plain RGB does not match a named entry of
// the same colour. The lowest id wins among equals: aqua (5) and cyan (23) share a value, and aqua
// is returned.
CPGLColor* CPGLColor::fromValue(COLORREF colour) {
    Table& t = table();
    if (!t.built) buildColourTable();
    for (CPGLColor& c : t.fixed)
        if (c.getColor() == colour) return &c;
    for (auto& [id, c] : t.runTime)
        if (c->getColor() == colour) return c.get();
    // The counter has 16 bits and wraps to 0 after id 65535. From then on new values resolve to
    // "No color" instead of taking over fixed ids.
    if (t.nextId < kColorDerived) return &t.fixed[kColorNone];
    const std::uint16_t id = t.nextId++;
    auto entry = std::make_unique<CPGLColor>(id, u"", 0, false, false);
    // Written past set, which would force the palette byte in. The entry would then not match the
    // value asked for, and each further lookup of it would add another one.
    entry->colour_ = colour;
    CPGLColor* raw = entry.get();
    t.runTime[id] = std::move(entry);
    return raw;
}

// A null tag applies nothing, and children with another element name are skipped.
void readXMLColours(const base::CPXMLTag* colorsTag) {
    for (const base::CPXMLTag* c = colorsTag ? colorsTag->getFirstChild() : nullptr; c; c = c->getNextSibling()) {
        if (glxml::nameOf(c) != u"color") continue;
        const CPGLColor entry = CPGLColor::readXML(c);
        CPGLColor* target = CPGLColor::fromId(entry.getId());
        // Takes over just the value; the name in the file is ignored. A value equal to the current
        // one leaves the entry unmarked, so it is not written back.
        target->update(entry.getColor(), true);
    }
}

bool writeXMLColours(base::CPXMLTag* rootTag) {
    Table& t = table();
    if (!t.built) buildColourTable();
    base::CPXMLTag* colors = nullptr;
    for (const CPGLColor& c : t.fixed) {
        if (!c.isModified()) continue;
        // Created at the first modified entry, so an untouched table leaves no empty element in
        // the root.
        if (!colors) colors = glxml::appendTag(rootTag, u"colors");
        c.writeXML(colors);
    }
    return colors != nullptr;
}

void serializeColours(base::CPArchive& archive) {
    Table& t = table();
    if (!t.built) buildColourTable();
    if (archive.isStoring()) {
        // 259 - 143 = 116 entries.
        archive << std::int32_t{kFixedColourCount - kFirstStored};
        for (std::uint16_t id = kFirstStored; id < kFixedColourCount; ++id)
            archive << static_cast<std::uint8_t>(id & 0xFF) << t.fixed[id].getColor();
        return;
    }
    std::int32_t count = 0;
    archive >> count;
    // The count comes from the archive, not from the constant used for storing; zero or less
    // applies nothing.
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t id = 0;
        std::uint32_t value = 0;
        archive >> id >> value;
        CPGLColor::fromId(id)->update(value, true);
    }
}

}  // namespace styling
