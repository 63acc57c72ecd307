#pragma once

// A small map scene for drawing graphic objects: a 200 by 200 pixel bitmap at
// 96 dots per inch showing the map square 0..2000 (ten map units a pixel, map
// y upwards), a graphics library with a few styles of known colour and size,
// a profile built case by case, and stand-ins for the map objects.

#include "canvas.h"
#include "features/drawing_objects.h"
#include "features/fc_road.h"
#include "features/poi.h"
#include "geometry/circle_geometry.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"
#include "mapview/gdb/draw_context.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/view/gp.h"
#include "metadata/obj_metadata_manager.h"
#include "styling/gl_font.h"
#include "styling/gl_line_style.h"
#include "styling/gl_pattern.h"
#include "styling/gl_symbol.h"
#include "styling/presentation_cache.h"
#include "styling/profile.h"

#include <map>
#include <string>
#include <vector>

namespace mapviewtest {

using base::CPPOINT;
using base::CPSmartPtr;
using base::HRESULT;
using base::S_OK;

// Styles of the scene's library.
inline constexpr std::int32_t kRedLine = 100;     // 5 pixels wide
inline constexpr std::int32_t kBlueLine = 101;    // 2 pixels wide
inline constexpr std::int32_t kGreenArea = 200;   // solid fill
inline constexpr std::int32_t kBlueSymbol = 300;  // 10 by 10 blue square, centred on its point
inline constexpr std::int32_t kFont = 400;
inline constexpr std::int32_t kRedFont = 401;
// These are colour ids, not pixel values: the styles are created with them, and a test turns them
// into the colour to expect with tableColour.
inline constexpr std::uint16_t kRedId = 116;
inline constexpr std::uint16_t kBlueId = 12;
inline constexpr std::uint16_t kGreenId = 54;

// The mask keeps the low 24 bits, the three colour bytes, so that the result can be compared with
// a pixel read from the canvas.
inline platform::Color tableColour(std::uint16_t id) { return styling::CPGLColor::fromId(id)->getColor() & 0xFFFFFFu; }

/// Pixel of a map point.
inline platform::Point pixelOf(int x, int y) { return {x / 10, (2000 - y) / 10}; }

/// The object type that every feature code of the scene belongs to.
inline constexpr std::uint16_t kSceneType = 900;

/// A database that only answers its profile, for the objects that read the owner's profile.
class ProfileOnlyDatabase : public mapview::CPGraphicDatabase {
public:
    explicit ProfileOnlyDatabase(CPSmartPtr<styling::CPProfile> p) : m_profile(std::move(p)) {}
    const mapview::CPGDBClass* getStaticClass() const override { return nullptr; }
    // Both create methods refuse without writing the out pointer, so a caller has to look at the
    // result before it uses the pointer.
    HRESULT createSample(std::uint16_t, std::uint16_t, mapview::CPGraphicObject**) override { return base::E_NOTIMPL; }
    HRESULT registerObjectClass(const mapview::CPGraphicObjectClass*) override { return S_OK; }
    HRESULT createGraphicObject(const CPSmartPtr<data::CPObject>&, mapview::CPGraphicObject**) override {
        return base::E_NOTIMPL;
    }
    CPSmartPtr<styling::CPProfile> getProfile() override { return m_profile; }
    // Succeeds with a default rectangle, so code that asks for the extent gets an answer that says
    // nothing about the scene's map square.
    HRESULT getExtent(base::SPDRect& out) override {
        out = base::SPDRect();
        return S_OK;
    }

private:
    CPSmartPtr<styling::CPProfile> m_profile;
};

class Scene {
public:
    // `showState` is given to each code in `featureCodes`; the selection tests pass 0 for a code
    // that is not shown on the map. The library and the canvas are built in the initialiser list
    // because fillLibrary, the first call of the body, uses both.
    explicit Scene(std::vector<std::uint16_t> featureCodes = {}, int showState = 1)
        : gl(freshLibrary()), canvas(200, 200, kWhite, 96) {
        fillLibrary();
        fillCatalogue(featureCodes, showState);
        view = std::make_unique<mapview::CPGP>(gl.get());
        base::SPDRect map;
        map.set(0, 2000, 2000, 0);
        // Texts are drawn only inside the clip rectangle: the whole window here.
        const mapview::CPGPRect window(0, 0, 200, 200);
        base::ignoreResult(view->resize(&canvas.dc, 200, 200), "setup: the checks that follow see what it did");
        base::ignoreResult(view->setView(window, map, 0, nullptr, &window),
                           "setup: the checks that follow see what it did");
        profile = CPSmartPtr<styling::CPProfile>(new styling::CPProfile());
        profile->setID(225);
        // The type has no presentation of its own (the null pointer), so what a code looks like
        // comes from the entries that present adds later.
        type = CPSmartPtr<styling::CPObjectTypePresentation>(
            new styling::CPObjectTypePresentation(profile.get(), kSceneType, CPSmartPtr<styling::CPPresentation>()));
        base::ignoreResult(profile->addObjectTypePresentation(kSceneType, type),
                           "setup: the checks that follow see what it did");
        cache.setProfile(profile);
        // The database answers the same profile that the cache was given, so an object that asks
        // its owner and one that asks the cache see the same styles.
        database = std::make_unique<ProfileOnlyDatabase>(profile);
    }

    /// Attribute `attribute` of the code drawn by the GL object at the priority.
    void present(std::uint16_t code, std::uint16_t attribute, std::int32_t glId, std::int32_t priority = 0) {
        // Entries are found by code alone. The first call for a code creates its entry and adds it
        // to the type that is current at that moment; later calls reuse the entry and only add to
        // it or replace its presentation.
        auto& entry = codes[code];
        if (!entry) {
            base::ignoreResult(styling::CPFeatureCodePresentation::create(entry),
                               "setup: the checks that follow see what it did");
            entry->setID(code);
            base::ignoreResult(type->addFeatureCodePresentation(code, entry),
                               "setup: the checks that follow see what it did");
        }
        auto p = ordinary(glId, priority);
        // Attribute 0 stands for the code itself and sets the entry's own presentation. Another
        // number gets an attribute entry under the code: present(100, 0, kBlueSymbol) and then
        // present(100, 2, kFont) give code 100 a symbol of its own and a font as attribute 2.
        if (attribute == 0) {
            entry->setPresentation(p);
        } else {
            CPSmartPtr<styling::CPAttributeTypePresentation> a;
            base::ignoreResult(styling::CPAttributeTypePresentation::create(a),
                               "setup: the checks that follow see what it did");
            a->setID(attribute);
            a->setPresentation(p);
            base::ignoreResult(entry->addAttributePresentation(&attribute, a),
                               "setup: the checks that follow see what it did");
        }
        // The profile has just changed under the cache, which may have been used by an earlier
        // drawing; a test can therefore call present between two drawings.
        cache.invalidate();
    }

    /// The same for a code of another object type, which the catalogue and the profile then both hold.
    void presentAs(std::uint16_t objectType, std::int32_t presentationType, std::uint16_t code, std::uint16_t attribute,
                   std::int32_t glId, std::int32_t priority = 0) {
        using namespace styling;
        // The variable hides the namespace of the same name, but a name before `::` is looked up
        // among namespaces and types only, so `metadata::` below still means the namespace.
        auto* metadata = new metadata::CPObjectTypeMetadata(presentationType, objectType);
        auto* entry = new metadata::CPFeatureCodeMetadata();
        entry->setFeatureCode(code);
        base::ignoreResult(metadata->addFeatureCode(entry, nullptr), "setup: the checks that follow see what it did");
        base::ignoreResult(metadata::getObjMetadataManager()->addObjectType(objectType, metadata),
                           "setup: the checks that follow see what it did");
        // Run after the code has been added to the type, as in fillCatalogue, because it works
        // from the codes that the type holds.
        metadata::getObjMetadataManager()->mapFeatureCodesOf(*metadata);
        CPSmartPtr<CPObjectTypePresentation> other(
            new CPObjectTypePresentation(profile.get(), objectType, CPSmartPtr<CPPresentation>()));
        base::ignoreResult(profile->addObjectTypePresentation(objectType, other),
                           "setup: the checks that follow see what it did");
        otherTypes.push_back(other);
        // present adds a new entry to whatever `type` points to, so the other type takes that
        // place for one call. The second swap puts the scene's own type back; without it, later
        // calls of present would add their codes to the wrong type.
        std::swap(type, other);
        present(code, attribute, glId, priority);
        std::swap(type, other);
    }

    // Sets up the one context member again on each call and returns a reference to it. A second
    // call therefore also changes what a reference from the first call shows, so draw with one
    // context before asking for the next.
    mapview::SPDrawContext& context(std::int32_t level = 0, std::uint32_t scale = 10000) {
        base::SPDRect map;
        map.set(0, 2000, 2000, 0);
        ctx.init(view.get(), &canvas.dc, map, scale, level, &cache, nullptr, 210, mapview::kScratchBufferCount,
                 pointBuffers, mapview::kScratchBufferCount, intBuffers, nullptr);
        return ctx;
    }

    // Map point (500, 1500) is pixel (50, 50). A point with x = 2000 or y = 0 gives column or row
    // 200, one past the bitmap's last, so probe inside the square.
    platform::Color at(int mapX, int mapY) const {
        const auto p = pixelOf(mapX, mapY);
        return canvas.at(p.x, p.y);
    }
    /// Pixels of the colour in the square of `half` pixels around a map point.
    int around(int mapX, int mapY, int half, platform::Color c) const {
        // The end arguments of count are exclusive, hence the + 1: half = 2 covers p.x - 2 to p.x
        // + 2 and the same in y, 25 pixels in all.
        const auto p = pixelOf(mapX, mapY);
        return canvas.count(p.x - half, p.y - half, p.x + half + 1, p.y + half + 1, c);
    }
    /// Pixels that are not white in the pixel rectangle.
    int inked(int x0, int y0, int x1, int y1) const {
        // Whatever is not exactly white counts as ink, blended edges of text included. The area is
        // computed from the arguments, so keep the rectangle inside the bitmap, or pixels that do
        // not exist enter the sum.
        return (x1 - x0) * (y1 - y0) - canvas.count(x0, y0, x1, y1, kWhite);
    }

    // Members are built in the order of declaration and destroyed in reverse. The library comes
    // first so that it outlives the view, which was made from its raw pointer, and the context,
    // which is given raw pointers to the view, the canvas and the cache, goes first.
    std::unique_ptr<styling::CPGL> gl;
    Canvas canvas;
    std::unique_ptr<mapview::CPGP> view;
    CPSmartPtr<styling::CPProfile> profile;
    std::unique_ptr<ProfileOnlyDatabase> database;
    CPSmartPtr<styling::CPObjectTypePresentation> type;
    // Keeps the types made by presentAs referenced for as long as the scene lives.
    std::vector<CPSmartPtr<styling::CPObjectTypePresentation>> otherTypes;
    std::map<std::uint16_t, CPSmartPtr<styling::CPFeatureCodePresentation>> codes;
    styling::CPPresentationCache cache;
    mapview::CPPointScratch pointBuffers[mapview::kScratchBufferCount];
    mapview::CPIntScratch intBuffers[mapview::kScratchBufferCount];
    mapview::SPDrawContext ctx;

private:
    static CPSmartPtr<styling::CPPresentation> ordinary(std::int32_t glId, std::int32_t priority) {
        CPSmartPtr<styling::CPPresentation> p;
        base::ignoreResult(styling::CPOrdinaryPresentation::create(nullptr, &glId, p),
                           "setup: the checks that follow see what it did");
        // create fills a pointer to the base class, while the priority is set through the derived
        // one. The cast holds because the object has just come from the create of that very class.
        static_cast<styling::CPOrdinaryPresentation*>(p.get())->setPriority(priority);
        return p;
    }

    void fillLibrary() {
        auto* domain = new styling::CPGLDomain(gl.get(), 1, u"scene");
        // Adds one line style to the domain. The last argument is a colour id of the table, as in
        // kRedId, not an RGB value.
        auto stroke = [&](std::int32_t id, std::int32_t width, std::uint16_t colour) {
            auto* s = new styling::CPGLLSStroke(gl.get(), id, u"s", u"", colour);
            s->setWidth(width);
            s->setPenStyle(0);
            base::ignoreResult(domain->cache().addObject(s), "setup: the checks that follow see what it did");
        };
        // On the 96 dots per inch canvas, widths 132 and 53 come out as the 5 and 2 pixels noted
        // at the constants.
        stroke(kRedLine, 132, kRedId);
        stroke(kBlueLine, 53, kBlueId);
        base::ignoreResult(
            domain->cache().addObject(new styling::CPGLPattern(gl.get(), kGreenArea, u"a", u"", kGreenId)),
            "setup: the checks that follow see what it did");
        auto* symbol = new styling::CPGLSymbol(gl.get(), kBlueSymbol, u"poi", u"", styling::kColorNone);
        auto picture = platform::Bitmap::make(10, 10);
        // Plain blue, a colour that tests compare with exactly; change it here and the blue they
        // expect has to change too.
        picture->fill(platform::rgb(0, 0, 255));
        base::ignoreResult(symbol->setBitmap(picture, &canvas.dc, true, platform::kKeyMagenta),
                           "setup: the checks that follow see what it did");
        // Centring lets a test probe the map point itself: a symbol at (1000, 1000) lies around
        // pixel (100, 100), so that pixel is blue.
        symbol->setPosition(styling::GL_POS_CENTER);
        base::ignoreResult(domain->cache().addObject(symbol), "setup: the checks that follow see what it did");
        auto* font = new styling::CPGLFont(gl.get(), kFont, u"f", u"", styling::kColorBlack);
        font->getLogFont()->lfFaceName = u"Liberation Sans";
        font->setHeightA(250);
        base::ignoreResult(domain->cache().addObject(font), "setup: the checks that follow see what it did");
        // Same face and height as kFont and only another colour, so a test can tell by colour
        // which of the two fonts drew a text.
        auto* red = new styling::CPGLFont(gl.get(), kRedFont, u"r", u"", kRedId);
        red->getLogFont()->lfFaceName = u"Liberation Sans";
        red->setHeightA(250);
        base::ignoreResult(domain->cache().addObject(red), "setup: the checks that follow see what it did");
        base::ignoreResult(gl->addDomain(domain), "setup: the checks that follow see what it did");
    }

    static void fillCatalogue(const std::vector<std::uint16_t>& featureCodes, int showState) {
        using namespace styling;
        // Releasing the manager before asking for it again keeps the codes of an earlier scene out
        // of this one.
        metadata::releaseObjMetadataManager();
        metadata::CPObjMetadataManager* catalogue = metadata::getObjMetadataManager();
        auto* type = new metadata::CPObjectTypeMetadata(metadata::kPresentationLine, kSceneType);
        for (std::uint16_t code : featureCodes) {
            auto* entry = new metadata::CPFeatureCodeMetadata();
            entry->setFeatureCode(code);
            entry->setShowState(showState);
            base::ignoreResult(type->addFeatureCode(entry, nullptr), "setup: the checks that follow see what it did");
        }
        // Registered under the same kSceneType as the type presentation in the profile; the two
        // have to agree for a code to be known to both.
        base::ignoreResult(catalogue->addObjectType(kSceneType, type), "setup: the checks that follow see what it did");
        catalogue->mapFeatureCodesOf(*type);
    }
};

// ---- stand-ins for map objects

/// The parts every stand-in answers alike: a feature code, an id and a description.
template <class Interface>
class Standing : public Interface {
public:
    std::uint16_t featureCode = 0;
    data::IDObject_t id = 0;
    std::u16string description;

    std::uint16_t getFeatureCode() override { return featureCode; }
    // The assignment yields `*out`, so the pointer returned is the caller's own.
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = id); }
    // An empty description still writes the buffer but returns E_FAIL, which is how a test asks
    // for an object without one: it leaves the field unset.
    HRESULT getDescription(char16_t* text, unsigned maxLength) override {
        features::copyText(text, maxLength, description.c_str());
        return description.empty() ? base::E_FAIL : S_OK;
    }
};

class TestPOI : public Standing<features::CPPOI> {
public:
    TestPOI(std::uint16_t code, int x, int y, std::u16string poiName) : point(x, y), name(std::move(poiName)) {
        // Assigned in the body because the field belongs to the base class and cannot stand in
        // this class's initialiser list.
        featureCode = code;
    }
    geometry::CPPointGeometry point;
    std::u16string name;

    geometry::CPGeometry* getGeometry() override { return &point; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return point.getBounds(min, max);
    }
    HRESULT getPosition(CPPOINT* out) override {
        base::ignoreResult(point.getX(&out->x), "setup: the checks that follow see what it did");
        base::ignoreResult(point.getY(&out->y), "setup: the checks that follow see what it did");
        return S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &point; }
    // Follows the rule of getDescription: the buffer is written either way, and an empty name is
    // reported as E_FAIL.
    HRESULT getName(char16_t* text, unsigned maxLength) override {
        features::copyText(text, maxLength, name.c_str());
        return name.empty() ? base::E_FAIL : S_OK;
    }
    data::IDObject_t* getSettlementId(data::IDObject_t* out) override { return &(*out = 0); }
    HRESULT getStreet(char16_t*, unsigned) override { return base::E_FAIL; }
    HRESULT getStreetNumber(char16_t*, unsigned) override { return base::E_FAIL; }
    HRESULT getPostcode(char16_t*, unsigned) override { return base::E_FAIL; }
    HRESULT getComment(char16_t*, unsigned) override { return base::E_FAIL; }
    HRESULT setFeatureCode(std::uint16_t code) override {
        featureCode = code;
        return S_OK;
    }
    HRESULT setGeometry(geometry::CPPointGeometry*) override { return base::E_NOTIMPL; }
    // The text is copied into the string, so it must be a terminated string and not null, but need
    // not outlive the call.
    HRESULT setName(const char16_t* text) override {
        name = text;
        return S_OK;
    }
    // This setter and those for the address, comment and road accept a value and drop it; the
    // matching getters go on answering 0, a failure or an untouched reference.
    HRESULT setSettlementId(data::IDObject_t) override { return S_OK; }
    HRESULT setStreet(const char16_t*) override { return S_OK; }
    HRESULT setStreetNumber(const char16_t*) override { return S_OK; }
    HRESULT setPostcode(const char16_t*) override { return S_OK; }
    HRESULT setComment(const char16_t*) override { return S_OK; }
    kernel::SPObjectRef* getRoadRef(kernel::SPObjectRef* out) override { return out; }
    HRESULT setRoadRef(const kernel::SPObjectRef&) override { return S_OK; }
    int isFlagged() override { return 0; }
    HRESULT setFlag() override { return S_OK; }
    HRESULT clearFlag() override { return S_OK; }
};

/// A line of points held as they are.
template <class Interface>
class PointsLine : public Standing<Interface> {
public:
    explicit PointsLine(std::vector<CPPOINT> p)
        : points(std::move(p)), line(static_cast<std::uint32_t>(points.size()), points.data(), 1) {}
    // Must stay declared before `line`: members are initialised in this order, and the initialiser
    // of `line` reads the size and data of `points`.
    std::vector<CPPOINT> points;
    geometry::CPPolylineGeometry line;

    geometry::CPGeometry* getGeometry() override { return &line; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return line.getBounds(min, max);
    }
    geometry::CPPolylineGeometry* getPolyline() override { return &line; }
    HRESULT getPointCount(int* count) override {
        *count = static_cast<int>(points.size());
        return S_OK;
    }
    // The buffer needs room for as many points as getPointCount tells; `count` is only written
    // here, so a capacity passed in it has no effect.
    HRESULT copyPoints(CPPOINT* buffer, int* count, bool) override {
        std::copy(points.begin(), points.end(), buffer);
        *count = static_cast<int>(points.size());
        return S_OK;
    }
    // Leaves the caller's buffer unused and hands out the vector's own storage. The pointer holds
    // only while the object lives and `points` is not resized.
    HRESULT getPoints(CPPOINT*, const CPPOINT** out, int* count) override {
        *out = points.data();
        *count = static_cast<int>(points.size());
        return S_OK;
    }
};

class TestDrawingLine : public PointsLine<features::CPDrawingLine> {
public:
    TestDrawingLine(std::uint16_t code, std::vector<CPPOINT> p) : PointsLine(std::move(p)) { featureCode = code; }
};

class TestDrawingArea : public Standing<features::CPDrawingArea> {
public:
    /// One ring, closed back to its first point.
    TestDrawingArea(std::uint16_t code, std::vector<CPPOINT> ring) : points(std::move(ring)) {
        featureCode = code;
        // Needs at least one point, since front() of an empty vector is undefined. Four corners
        // become five points and `counts` becomes {5}, so the closing point has to be added before
        // the count and the outline are taken.
        points.push_back(points.front());
        counts = {static_cast<int>(points.size())};
        outline.setPoints(static_cast<std::uint32_t>(points.size()), points.data(), 1);
    }
    std::vector<CPPOINT> points;
    std::vector<int> counts;
    geometry::CPPolylineGeometry outline;

    geometry::CPGeometry* getGeometry() override { return &outline; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return outline.getBounds(min, max);
    }
    HRESULT getCounts(int* pointCount, int* ringCount) override {
        *pointCount = static_cast<int>(points.size());
        *ringCount = static_cast<int>(counts.size());
        return S_OK;
    }
    // Ignores both buffers and points into the object's own vectors, which stay valid as long as
    // the object does. For a ring of four corners getCounts then reports 5 points and 1 ring.
    HRESULT getRawGeometry(CPPOINT*, int*, const CPPOINT** p, const int** rings, int* pointCount,
                           int* ringCount) override {
        *p = points.data();
        *rings = counts.data();
        return getCounts(pointCount, ringCount);
    }
};

class TestDrawingCircle : public Standing<features::CPDrawingCircle> {
public:
    TestDrawingCircle(std::uint16_t code, int x, int y, int r) {
        featureCode = code;
        base::ignoreResult(circle.setCentre(geometry::CPPointGeometry(x, y)),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(circle.setRadius(&r), "setup: the checks that follow see what it did");
    }
    geometry::CPCircleGeometry circle;

    geometry::CPGeometry* getGeometry() override { return &circle; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return circle.getBounds(min, max);
    }
    geometry::CPCircleGeometry* getCircle() override { return &circle; }
};

/// A routing-level road; each element covers points [first, last] and has a name and numbers.
class TestRoad : public PointsLine<features::CPFCRoad> {
public:
    struct Element {
        // Indices into the road's points, both ends included, so neighbouring elements can share a
        // point: [0, 1] and [1, 2] over three points.
        int first = 0;
        int last = 0;
        std::u16string name;
        std::vector<std::u16string> numbers;
        int kind = 0;
        std::vector<std::pair<CPPOINT, std::u16string>> houses;
    };
    TestRoad(std::uint16_t code, std::vector<CPPOINT> p, std::vector<Element> e)
        : PointsLine(std::move(p)), elements(std::move(e)) {
        featureCode = code;
    }
    std::vector<Element> elements;

    const data::CPObjectClass* getClass() override { return &features::CPFCRoad::CPFCRoadClass::instance(); }
    int getElementCount() override { return static_cast<int>(elements.size()); }
    HRESULT getElementPointRange(int e, int* first, int* last) override {
        *first = elements[e].first;
        *last = elements[e].last;
        return S_OK;
    }
    // Tells only whether there is a name: two elements with different names both answer 1, so the
    // reference cannot be used to compare names.
    std::uint32_t getElementNameRef(int e) override { return elements[e].name.empty() ? 0 : 1; }
    HRESULT getElementName(int e, char16_t* text, unsigned capacity) override {
        features::copyText(text, capacity, elements[e].name.c_str());
        return elements[e].name.empty() ? base::E_FAIL : S_OK;
    }
    /// The data file's substitutes of names; a name without one is its own short form.
    std::map<std::u16string, std::u16string> shortNames;
    HRESULT getElementShortName(int e, char16_t* text, unsigned capacity) override {
        // Looked up by the full name, so one entry serves all elements of that name. Without an
        // entry the result is that of getElementName, its failure for an empty name included.
        const auto found = shortNames.find(elements[e].name);
        if (found == shortNames.end()) return getElementName(e, text, capacity);
        features::copyText(text, capacity, found->second.c_str());
        return S_OK;
    }
    int getElementNumberCount(int e) override { return static_cast<int>(elements[e].numbers.size()); }
    // With two numbers, positions 0 and 1 give 100 and 101, while -1 and 2 give 0 for none. The
    // value depends on the position alone, so number 0 of another element is 100 as well.
    std::uint32_t getElementNumberRef(int e, int position) override {
        return position >= 0 && position < getElementNumberCount(e) ? 100u + static_cast<std::uint32_t>(position) : 0;
    }
    // Does not check the position, unlike getElementNumberRef, so the caller has to stay below
    // getElementNumberCount.
    HRESULT getElementNumber(int e, int position, char16_t* text, unsigned capacity) override {
        features::copyText(text, capacity, elements[e].numbers[position].c_str());
        return S_OK;
    }
    int getElementKind(int e) override { return elements[e].kind; }
    bool isElementFlag6(int) override { return false; }
    HRESULT getElementUnit(int, CPSmartPtr<features::CPAdminUnitAlike>* out) override {
        out->release();
        return base::E_FAIL;
    }
    int getElementAddressCount(int e) override { return static_cast<int>(elements[e].houses.size()); }
    HRESULT getAddressPosition(int e, int p, CPPOINT* out) override {
        *out = elements[e].houses[p].first;
        return S_OK;
    }
    HRESULT getAddressStreet(int, int, char16_t*, unsigned) override { return base::E_FAIL; }
    HRESULT getAddressNumber(int e, int p, char16_t* text, unsigned capacity) override {
        features::copyText(text, capacity, elements[e].houses[p].second.c_str());
        return S_OK;
    }
};

/// Wraps a stand-in (kept alive by the caller's smart pointer) into a new graphic object of type G.
template <class G>
std::unique_ptr<G> graphicOf(data::CPObject* object, mapview::CPGraphicDatabase* owner = nullptr) {
    auto graphic = std::make_unique<G>();
    // The owner is null unless a database is passed; drawings that read the owner's profile need
    // it. It is a raw pointer, so declare the scene before the graphic, as the tests do, and it
    // will be destroyed after it.
    base::ignoreResult(graphic->attach(CPSmartPtr<data::CPObject>(object), owner),
                       "setup: the checks that follow see what it did");
    return graphic;
}

/// A sample object (no map object) of type G owned by the database.
template <class G>
std::unique_ptr<G> sampleOf(mapview::CPGraphicDatabase* owner) {
    auto graphic = std::make_unique<G>();
    // Only the owner is set and nothing is attached, which is what makes this a sample: drawing
    // then has to rely on the code passed to drawSample and the owner's profile.
    base::ignoreResult(graphic->setOwner(owner), "setup: the checks that follow see what it did");
    return graphic;
}

}  // namespace mapviewtest
