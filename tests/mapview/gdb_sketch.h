/*
 * Gives a test a small map it can fill and then read back after drawing. Two process-wide statics
 * steer it: `markerCodes()` decides while objects are added which of them become markers, and
 * `styles()` says at which levels a code is drawn and collects the record of draws. A test takes
 * regions from `Source`, adds objects to them, and a view query then hands out the whole set of
 * regions. `SquareGraphic` looks up its object's code in `styles()` and appends to the lists
 * there. Nothing here empties either static, so entries and records last from one test to the next
 * unless the test clears them.
 */
#pragma once

// A data source drawn by hand for the graphic database: regions of one source,
// each holding square objects of a few feature codes, a cache that hands the
// regions to the data-set manager, and a graphic class that paints each object
// as a filled square in a colour of its pass level and records what it drew.

#include "data/cache.h"
#include "data/object_cache.h"
#include "geometry/point_geometry.h"
#include "mapview/gdb/draw_context.h"
#include "mapview/gdb/generic_graphic_database.h"
#include "mapview/gdb/graphic_object.h"
#include "mapview/view/gp.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "styling/pdc.h"

#include <map>
#include <string>
#include <vector>

namespace gdbtest {

using base::CPSmartPtr;
using base::HRESULT;
using base::S_OK;

inline constexpr std::uint16_t kSquareClass = 3100;
inline constexpr std::uint16_t kMarkerClass = 3101;
// Goes into the low byte of each object id and into the region keys, so it has to stay below 256.
inline constexpr std::int32_t kSource = 3;

/// A square map object of one feature code.
class Square : public data::CPSpatialObject {
public:
    DATA_INTERFACE_CLASS(SquareClass, kSquareClass);

    Square(std::uint16_t code, data::IDObject_t id, int x, int y, int side)
        : m_code(code), m_id(id), m_x(x), m_y(y), m_side(side) {}
    const data::CPObjectClass* getClass() override;
    std::uint16_t getFeatureCode() override { return m_code; }
    // Changes only the code. `Region` reads codes afresh on each walk, so the object is found
    // under its new code at once, but a `Square` does not become a `Marker` this way.
    void setFeatureCode(std::uint16_t code) { m_code = code; }
    data::IDObject_t* getId(data::IDObject_t* out) override {
        *out = m_id;
        return out;
    }
    HRESULT queryInterface(std::uint16_t classId, void** out) override {
        return answerInterface(classId, out, {data::kClassSpatialObject, kSquareClass});
    }
    // There is no shape to hand out; position and size are told through `getBounds` alone.
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    // The position is the corner with the smallest coordinates: x 100, y 200 and side 50 give min
    // (100, 200) and max (150, 250).
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        base::ignoreResult(min->setX(m_x), "setup: the checks that follow see what it did");
        base::ignoreResult(min->setY(m_y), "setup: the checks that follow see what it did");
        base::ignoreResult(max->setX(m_x + m_side), "setup: the checks that follow see what it did");
        base::ignoreResult(max->setY(m_y + m_side), "setup: the checks that follow see what it did");
        return S_OK;
    }

protected:
    std::uint16_t m_code;
    data::IDObject_t m_id;
    int m_x, m_y, m_side;
};

/// A square of the run-time kind (a position marker, a route): drawn in the overlay group.
class Marker : public Square {
public:
    DATA_INTERFACE_CLASS(MarkerClass, kMarkerClass);
    using Square::Square;
    const data::CPObjectClass* getClass() override { return &MarkerClass::instance(); }
};

/// The codes of markers.
inline std::vector<std::uint16_t>& markerCodes() {
    // Must be filled before `Region::add` runs, since that is where the list is consulted; a later
    // change leaves existing objects as they are.
    static std::vector<std::uint16_t> codes;
    return codes;
}

// Packs the source into bits 0 to 7, the slot into bits 8 to 16 and the region from bit 17 up.
// Region 2, slot 5 gives 3 + 1280 + 262144 = 263427. A slot has nine bits, so ids stay distinct
// only up to slot 511; slot 512 would run into the region's bits.
inline data::IDObject_t idIn(int region, int slot) {
    return static_cast<data::IDObject_t>(kSource) | (static_cast<data::IDObject_t>(slot) << 8) |
           (static_cast<data::IDObject_t>(region) << 17);
}

/// One region of the source with its objects, walked by feature code.
class Region : public data::CPObjectCollection {
public:
    explicit Region(int number) : m_number(number) { setFileIndex(kSource); }

    void add(std::uint16_t code, int x, int y, int side) {
        // The slot is the current length of the list, so it must be taken before the push. A
        // shared object uses up a slot number too, although it keeps the id from its own region.
        const data::IDObject_t id = idIn(m_number, static_cast<int>(m_objects.size()));
        const bool marker = std::find(markerCodes().begin(), markerCodes().end(), code) != markerCodes().end();
        m_objects.push_back(
            CPSmartPtr<data::CPObject>(marker ? new Marker(code, id, x, y, side) : new Square(code, id, x, y, side)));
    }
    /// Lists an object of another region as well.
    void share(const CPSmartPtr<data::CPObject>& object) { m_objects.push_back(object); }
    // Lists each code once, in the order of first appearance, and is rebuilt from the objects on
    // every call.
    std::vector<std::uint16_t> codes() const {
        std::vector<std::uint16_t> out;
        for (const auto& o : m_objects)
            if (std::find(out.begin(), out.end(), o->getFeatureCode()) == out.end()) out.push_back(o->getFeatureCode());
        return out;
    }

    // Positions in this class count from 1, because 0 means that nothing is left to walk.
    int getFirstPosition() override { return m_objects.empty() ? 0 : 1; }
    // Returns the object at the position and moves on to the next one of the same code. With codes
    // A, B, A a walk for A starts at 1, moves to 3 and then to 0; a further call fails and leaves
    // `out` and the position untouched.
    HRESULT getNextOfFeatureCode(data::SPCollectionPos* it, CPSmartPtr<data::CPObject>* out) override {
        const int at = it->position - 1;
        if (at < 0 || at >= static_cast<int>(m_objects.size())) return base::E_FAIL;
        *out = m_objects[static_cast<std::size_t>(at)];
        it->position = nextOf(it->featureCode, at + 1);
        return S_OK;
    }
    // Walks the objects whatever their code. With two objects the position goes 1, 2, 0.
    HRESULT getNext(int* position, CPSmartPtr<data::CPObject>* out) override {
        const int at = *position - 1;
        if (at < 0 || at >= static_cast<int>(m_objects.size())) return base::E_FAIL;
        *out = m_objects[static_cast<std::size_t>(at)];
        *position = at + 1 < static_cast<int>(m_objects.size()) ? at + 2 : 0;
        return S_OK;
    }
    HRESULT removeAt(int*) override { return base::E_FAIL; }
    using data::CPObjectCollection::findFirstOfFeatureCode;
    // Succeeds even when no object has the code; the caller learns that from the position being 0.
    HRESULT findFirstOfFeatureCode(data::SPCollectionPos* it, std::uint16_t code) override {
        it->featureCode = code;
        it->position = nextOf(code, 0);
        return S_OK;
    }
    int getFirstFeatureCodePosition() override { return codes().empty() ? 0 : 1; }
    // The position must come from `getFirstFeatureCodePosition` or an earlier call here and must
    // not be 0, as it is used as an index without a check.
    std::uint16_t getNextFeatureCode(int* position) override {
        const std::vector<std::uint16_t> all = codes();
        const std::uint16_t code = all[static_cast<std::size_t>(*position - 1)];
        *position = *position < static_cast<int>(all.size()) ? *position + 1 : 0;
        return code;
    }
    // Reports no extent and leaves the rectangle unset, so callers have to look at `valid` first.
    HRESULT getExtent(data::CPRECT*, bool* valid) override {
        *valid = false;
        return S_OK;
    }
    int getRegionKey() override { return data::makeRegionKey(kSource, m_number); }

    const std::vector<CPSmartPtr<data::CPObject>>& objects() const { return m_objects; }

private:
    // Takes an index counted from 0 and returns a position counted from 1, or 0 if no object from
    // there on has the code. That is why `getNextOfFeatureCode` can pass `at + 1` to skip the
    // object it just returned.
    int nextOf(std::uint16_t code, int from) const {
        for (int i = from; i < static_cast<int>(m_objects.size()); ++i)
            if (m_objects[static_cast<std::size_t>(i)]->getFeatureCode() == code) return i + 1;
        return 0;
    }

    int m_number;
    std::vector<CPSmartPtr<data::CPObject>> m_objects;
};

/// The source: every region meets every view.
class Source : public data::CPCache {
public:
    Source() : CPCache(kSource) {}

    // Finds the region by its key or creates it on first use, so asking twice for one number
    // yields the same object and what was added to it stays.
    CPSmartPtr<Region> region(int number) {
        for (auto& r : regions)
            if (r->getRegionKey() == data::makeRegionKey(kSource, number)) return r;
        regions.push_back(CPSmartPtr<Region>(new Region(number)));
        return regions.back();
    }

    HRESULT getObjectsInRectCounted(const base::SPDRect&, data::CPCollectionArray& out, data::FeatureCodeFilter,
                                    int* count) override {
        // The filtered and the plain query both end up here, so `views` goes up by exactly one per
        // rectangle query. `getRegions` does not count.
        ++views;
        for (auto& r : regions) out.add(CPSmartPtr<data::CPObjectCollection>(r.get()));
        // Adds to the caller's value instead of setting it, so the caller must start it at a known
        // number. Null means that no count is wanted.
        if (count) *count += static_cast<int>(regions.size());
        return S_OK;
    }
    HRESULT getObjectsInRect(const base::SPDRect& rect, data::CPCollectionArray& out) override {
        int n = 0;
        return getObjectsInRectCounted(rect, out, nullptr, &n);
    }
    HRESULT getObjectsInRectFiltered(const base::SPDRect& rect, data::CPCollectionArray& out,
                                     data::FeatureCodeFilter) override {
        return getObjectsInRect(rect, out);
    }
    HRESULT getObjectsByLayer(int, const base::SPDRect&, data::CPCollectionArray&) override { return S_OK; }
    HRESULT getObjectsByFeatureCodes(const base::CPArray<std::uint16_t>&, data::CPCollectionArray&) override {
        return S_OK;
    }
    HRESULT getObjectsByFeatureCode(std::uint16_t, data::CPCollectionArray&) override { return S_OK; }
    HRESULT getRegions(data::CPCollectionArray& out) override {
        for (auto& r : regions) out.add(CPSmartPtr<data::CPObjectCollection>(r.get()));
        return S_OK;
    }
    // A fixed square from (0, 0) to (2000, 2000), whatever the regions hold; objects placed
    // outside it do not widen it.
    HRESULT getExtent(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        base::ignoreResult(min->setX(0), "setup: the checks that follow see what it did");
        base::ignoreResult(min->setY(0), "setup: the checks that follow see what it did");
        base::ignoreResult(max->setX(2000), "setup: the checks that follow see what it did");
        base::ignoreResult(max->setY(2000), "setup: the checks that follow see what it did");
        return S_OK;
    }
    HRESULT registerImplementationClass(const data::CPObjectImplementationClass*) override { return S_OK; }
    HRESULT getObjectRegion(const CPSmartPtr<data::CPObject>&, CPSmartPtr<data::CPObjectCollection>*) override {
        return base::E_FAIL;
    }
    // Claims to have any code, so a caller cannot use this answer to tell which codes are really
    // in the regions.
    int hasFeatureCode(std::uint16_t) override { return 1; }
    int getFeatureCodeCount(std::uint16_t) override { return 1; }
    HRESULT createObject(std::uint16_t, CPSmartPtr<data::CPObject>*, std::uint16_t, const data::IDObject_t*) override {
        return base::E_FAIL;
    }
    HRESULT addObject(const CPSmartPtr<data::CPObject>&) override { return base::E_FAIL; }
    HRESULT removeObject(const CPSmartPtr<data::CPObject>&) override { return base::E_FAIL; }
    HRESULT shutdown() override { return S_OK; }
    int getPriority() override { return data::kPriorityDataFile; }
    int getFileKind() override { return 0; }

    std::vector<CPSmartPtr<Region>> regions;
    int views = 0;
};

/// What a pass drew: level, object id and the collection that drew it.
struct Drawn {
    int level;
    std::uint32_t id;
    bool operator==(const Drawn&) const = default;
};

/// Per feature code: the priority levels at which its squares are drawn.
struct Styles {
    // A code without an entry is invisible unless its graphic is an overlay.
    std::map<std::uint16_t, std::vector<int>> levels;
    // Both lists grow in drawing order, so comparing them with an expected list checks the order
    // of the passes too.
    std::vector<Drawn> geometry;
    std::vector<Drawn> labels;
};
inline Styles& styles() {
    static Styles s;
    return s;
}

/// The colour of a level in the picture.
inline platform::Color levelColour(int level) { return platform::rgb(10 * level, 255 - 5 * level, 40); }

class SquareGraphic : public mapview::CPGraphicSpatialObject {
public:
    MAPVIEW_GRAPHIC_CLASS(SquareGraphicClass, 3200);

    HRESULT getPriorities(mapview::CPGraphicDatabase*, std::uint32_t, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache*, std::uint16_t code) override {
        // Appends after the `*count` entries already present, growing the array by one when it is
        // full, so the levels of several codes can gather in one array.
        for (int level : styles().levels[code]) {
            if (static_cast<std::uint32_t>(*count) >= out->getSize()) out->setSize(*count + 1);
            (*out)[static_cast<std::uint32_t>((*count)++)] = level;
        }
        return S_OK;
    }
    HRESULT getLabelPriorities(mapview::CPGraphicDatabase* db, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                               std::int32_t* count, styling::CPPresentationCache* cache, std::uint16_t code) override {
        // Labels use the same levels as the geometry; there is no separate list for them.
        return getPriorities(db, scale, out, count, cache, code);
    }
    HRESULT drawGeometry(mapview::SPDrawContext* c) override {
        const std::uint16_t code = peekObject()->getFeatureCode();
        const auto& levels = styles().levels[code];
        // Overlay objects skip this test and are painted at whatever level the pass has. Other
        // objects are left out, without a record, when their code does not list the level.
        if (!isOverlay(code) && std::find(levels.begin(), levels.end(), c->level) == levels.end()) return S_OK;
        // Recorded before the square is mapped to the screen, so a square that ends up outside the
        // picture still counts as drawn.
        styles().geometry.push_back({c->level, getObjectId()});
        platform::Point corners[2];
        base::ignoreResult(c->view->mapRectToScreen(*getExtent(), corners),
                           "setup: the checks that follow see what it did");
        c->dc->fillRect(platform::Rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y},
                        platform::createSolidBrush(levelColour(c->level)));
        return S_OK;
    }
    HRESULT drawLabels(mapview::SPDrawContext* c) override {
        // Records the label without checking the level and paints nothing, so the list shows each
        // call that was made.
        styles().labels.push_back({c->level, getObjectId()});
        return S_OK;
    }
    HRESULT drawSample(mapview::CPGP*, styling::CPDC*, const base::SPDRect&, std::uint16_t, std::uint32_t) override {
        return S_OK;
    }
    bool isVisible(mapview::CPGraphicDatabase*, std::uint16_t code, std::uint32_t,
                   styling::CPPresentationCache*) override {
        // An entry in the map is enough, even one with an empty list of levels.
        return styles().levels.count(code) || isOverlay(code);
    }
    bool isOverlay(std::uint16_t) override { return false; }
};

/// Markers draw in the overlay group, after the overlay classes of a smaller key.
class MarkerGraphic : public SquareGraphic {
public:
    MAPVIEW_GRAPHIC_CLASS(MarkerGraphicClass, 3201);
    bool isOverlay(std::uint16_t) override { return true; }
    std::int32_t getOverlayOrder() override { return 1; }
};

/// The catalogue: the object types of squares and markers with their codes.
inline void catalogue(const std::map<std::uint16_t, std::vector<std::uint16_t>>& types) {
    using namespace styling;
    // Drops the old manager first, so each call starts from an empty catalogue and types of an
    // earlier call do not linger. Pointers to the earlier manager must not be used afterwards.
    metadata::releaseObjMetadataManager();
    metadata::CPObjMetadataManager* m = metadata::getObjMetadataManager();
    for (const auto& [id, codes] : types) {
        auto* type = new metadata::CPObjectTypeMetadata(metadata::kPresentationArea, id);
        for (std::uint16_t code : codes) {
            auto* entry = new metadata::CPFeatureCodeMetadata();
            entry->setFeatureCode(code);
            base::ignoreResult(type->addFeatureCode(entry, nullptr), "setup: the checks that follow see what it did");
        }
        base::ignoreResult(m->addObjectType(id, type), "setup: the checks that follow see what it did");
        // Comes after the inner loop because the mapping is made from the codes the type holds by
        // then.
        m->mapFeatureCodesOf(*type);
    }
}

}  // namespace gdbtest
