/*
 * Builds small road worlds out of plain tables and puts them behind the program's own data
 * interfaces, so that a search or query can run against known contents. A caller fills a
 * SketchRoadCache through its add methods, which file each object under an id and mostly also in a
 * region, and then registers it with InstalledCache. Queries hand back whole regions, whose
 * objects are walked by position, and bruteForceNearest gives an independent answer to compare
 * with. Links between roads come from a TableGraph, made current by InstalledGraph. The guards
 * change process-wide state and undo it on leaving, so the cache or graph they are given must be
 * declared before them and live longer.
 */
#pragma once

// Small road networks held in memory behind the data-set manager: roads
// given as point lists, kept in square regions of a grid and handed out by
// the road layer query for the regions whose extent meets the rectangle.
// Road names and route numbers are plain objects with their texts. Nothing
// here is read from a data file.

#include "base/containers/array.h"
#include "data/cache.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "data/object_collection.h"
#include "data/road_graph.h"
#include "features/address_point.h"
#include "features/fc_road.h"
#include "features/road.h"
#include "features/road_search.h"
#include "geometry/point_geometry.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace roadtest {

using base::CPSmartPtr;
using base::E_FAIL;
using base::HRESULT;
using base::S_OK;
using geometry::CPPOINT;

// The capacity counts the closing zero, so at most capacity - 1 characters of the value are kept:
// with capacity 4, u"Main" is stored as u"Mai" and a zero. Longer text is cut without any sign to
// the caller.
inline void copyOut(char16_t* text, unsigned capacity, const std::u16string& value) {
    // With no room at all even the closing zero cannot be written, and capacity - 1 would wrap
    // round to a huge unsigned number.
    if (capacity == 0) return;
    const std::size_t n = std::min<std::size_t>(value.size(), capacity - 1);
    std::copy_n(value.data(), n, text);
    text[n] = 0;
}

/// A street name or a route number with its texts.
class SketchName : public features::CPRoadName {
public:
    SketchName(data::IDObject_t id, std::u16string text, bool routeNumber, std::u16string second = {})
        : m_id(id), m_text(std::move(text)), m_routeNumber(routeNumber), m_second(std::move(second)) {}

    std::uint16_t getFeatureCode() override { return 0; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    // The cast to the interface class comes before the pointer becomes void*, because a void
    // pointer can no longer be adjusted to the right base. For another class id the output is left
    // untouched.
    HRESULT queryInterface(std::uint16_t classId, void** out) override {
        if (classId != features::kClassRoadName) return E_FAIL;
        *out = static_cast<features::CPRoadName*>(this);
        return S_OK;
    }
    // The buffer is filled even when the result is E_FAIL: an empty text gives a terminated empty
    // string, so a caller may read the buffer in both cases if the capacity is above 0.
    HRESULT getName(char16_t* text, unsigned maxLength) override {
        copyOut(text, maxLength, m_text);
        return m_text.empty() ? E_FAIL : S_OK;
    }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry*, geometry::CPPointGeometry*) override { return E_FAIL; }
    int getComponentCount() override { return 0; }
    CPSmartPtr<data::CPObject> getComponent(int) override { return {}; }
    int isRouteNumber() override { return m_routeNumber ? 1 : 0; }
    HRESULT getListedObjects(features::CPObjectArray&) override { return S_OK; }
    HRESULT getSecondText(char16_t* text, unsigned maxLength) override {
        copyOut(text, maxLength, m_second);
        return m_second.empty() ? E_FAIL : S_OK;
    }
    HRESULT getAdminUnit(CPSmartPtr<features::CPAdminUnitAlike>* out) override {
        *out = nullptr;
        return E_FAIL;
    }

private:
    data::IDObject_t m_id;
    std::u16string m_text;
    bool m_routeNumber;
    std::u16string m_second;
};

/// A road with its line, an optional name and route numbers.
class SketchRoad : public features::CPRoad {
public:
    // The line is set from m_points rather than from the parameter, which has been moved from by
    // the time the body runs. The points are not changed afterwards, so the line and the list keep
    // describing the same road.
    SketchRoad(data::IDObject_t id, std::vector<CPPOINT> points) : m_id(id), m_points(std::move(points)) {
        m_line.setPoints(static_cast<std::uint32_t>(m_points.size()), m_points.data(), 1);
    }

    CPSmartPtr<data::CPObject> name;
    CPSmartPtr<features::CPAdminUnitAlike> unit;
    std::u16string houseNumbers[2];
    std::vector<CPSmartPtr<data::CPObject>> numbers;
    // One packed word behind four getters: bits 0 to 3 are the segment type, bit 4 routable, bit 5
    // its own flag and bit 6 the dual carriageway. The default 0x10 is routable with type 0. A
    // value of 0x53 reads as type 3, routable, bit 5 clear and part of a dual carriageway.
    int attributes = 0x10;
    std::uint16_t featureCode = 0;

    std::uint16_t getFeatureCode() override { return featureCode; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    geometry::CPGeometry* getGeometry() override { return &m_line; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return m_line.getBounds(min, max);
    }
    geometry::CPPolylineGeometry* getPolyline() override { return &m_line; }
    HRESULT getPointCount(int* count) override {
        *count = static_cast<int>(m_points.size());
        return S_OK;
    }
    // The count is output only and is not read as a capacity, so the buffer must have room for
    // getPointCount points. Reversal is done in the buffer and leaves the road's own order alone.
    HRESULT copyPoints(CPPOINT* buffer, int* count, bool reverse) override {
        std::copy(m_points.begin(), m_points.end(), buffer);
        if (reverse) std::reverse(buffer, buffer + m_points.size());
        *count = static_cast<int>(m_points.size());
        return S_OK;
    }
    // Hands out the road's own storage and ignores the buffer argument. The pointer is valid only
    // while the road lives, and the caller must not free it.
    HRESULT getPoints(CPPOINT*, const CPPOINT** points, int* count) override {
        *points = m_points.data();
        *count = static_cast<int>(m_points.size());
        return S_OK;
    }
    const std::vector<CPPOINT>& points() const { return m_points; }

    int isRoutable() override { return (attributes >> 4) & 1; }
    int getSegmentType() override { return attributes & 15; }
    int getAttributeBit5() override { return (attributes >> 5) & 1; }
    int isPartOfDualCway() override { return (attributes >> 6) & 1; }
    HRESULT getHouseNumbersSide1(char16_t* text, int size) override {
        copyOut(text, static_cast<unsigned>(size), houseNumbers[0]);
        return houseNumbers[0].empty() ? E_FAIL : S_OK;
    }
    HRESULT getHouseNumbersSide2(char16_t* text, int size) override {
        copyOut(text, static_cast<unsigned>(size), houseNumbers[1]);
        return houseNumbers[1].empty() ? E_FAIL : S_OK;
    }
    HRESULT getRoadNames(features::CPObjectArray& list) override {
        if (!name) return E_FAIL;
        list.add(name);
        return S_OK;
    }
    // The output is written in both cases, so without a unit it becomes null along with E_FAIL.
    // getRoadName differs: on failure it leaves the output as it was.
    HRESULT getAdminUnit(CPSmartPtr<features::CPAdminUnitAlike>* out) override {
        *out = unit;
        return unit ? S_OK : E_FAIL;
    }
    // Route numbers count as a name here. A road with numbers but no name therefore answers 1
    // while getRoadName and getRoadNames still fail.
    int hasName() override { return name || !numbers.empty() ? 1 : 0; }
    HRESULT getRoadName(CPSmartPtr<data::CPObject>* out) override {
        if (!name) return E_FAIL;
        *out = name;
        return S_OK;
    }
    HRESULT getRouteNumbers(features::CPObjectArray& list) override {
        for (const auto& number : numbers) list.add(number);
        return S_OK;
    }

private:
    data::IDObject_t m_id;
    std::vector<CPPOINT> m_points;
    geometry::CPPolylineGeometry m_line;
};

/// An address point of a sketch element.
struct SketchAddress {
    CPPOINT at;
    std::u16string street;
    std::u16string number;
};

/// One element of a sketch routing-level road.
struct SketchElement {
    // Both ends are indices into the points of the owning road, and both are included. Elements
    // that follow each other share a point, as in 0 to 1 and 1 to 2.
    SketchElement(int from, int to) : first(from), last(to) {}
    int first = 0;
    int last = 0;
    std::u16string name;
    std::vector<std::u16string> numbers;
    CPSmartPtr<features::CPAdminUnitAlike> unit;
    std::vector<SketchAddress> addresses;
};

/// A routing-level road whose elements are given directly.
class SketchFCRoad : public features::CPFCRoad {
public:
    // Starts with a single element over the whole line, so four points give the element 0 to 3.
    // Callers that want other elements change the public list or call splitBySegment.
    SketchFCRoad(data::IDObject_t id, std::vector<CPPOINT> points) : m_id(id), m_points(std::move(points)) {
        m_line.setPoints(static_cast<std::uint32_t>(m_points.size()), m_points.data(), 1);
        elements.emplace_back(0, static_cast<int>(m_points.size()) - 1);
    }

    std::vector<SketchElement> elements;
    const std::vector<CPPOINT>& points() const { return m_points; }
    std::vector<CPPOINT> elementPoints(int e) const {
        // The end of an iterator range is excluded while last is included, hence the + 1: an
        // element from 1 to 2 yields points 1 and 2.
        return {m_points.begin() + elements[e].first, m_points.begin() + elements[e].last + 1};
    }
    /// Splits the road into one element per segment.
    void splitBySegment() {
        // The old elements go together with their names, numbers, units and addresses, so split
        // first and fill in those details afterwards. Four points give 0 to 1, 1 to 2 and 2 to 3;
        // a single point leaves no elements.
        elements.clear();
        for (int i = 1; i < static_cast<int>(m_points.size()); ++i) elements.emplace_back(i - 1, i);
    }

    std::uint16_t getFeatureCode() override { return 0; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    geometry::CPGeometry* getGeometry() override { return &m_line; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return m_line.getBounds(min, max);
    }
    geometry::CPPolylineGeometry* getPolyline() override { return &m_line; }
    HRESULT getPointCount(int* count) override {
        *count = static_cast<int>(m_points.size());
        return S_OK;
    }
    HRESULT copyPoints(CPPOINT* buffer, int* count, bool) override {
        std::copy(m_points.begin(), m_points.end(), buffer);
        *count = static_cast<int>(m_points.size());
        return S_OK;
    }
    HRESULT getPoints(CPPOINT*, const CPPOINT** points, int* count) override {
        *points = m_points.data();
        *count = static_cast<int>(m_points.size());
        return S_OK;
    }

    int getElementCount() override { return static_cast<int>(elements.size()); }
    // The element index is used unchecked here and in the other element getters, so it must lie in
    // 0 to getElementCount() - 1.
    HRESULT getElementPointRange(int e, int* first, int* last) override {
        *first = elements[e].first, *last = elements[e].last;
        return S_OK;
    }
    // Tells only whether there is a name: two elements with different names both answer 1, so
    // equal references do not mean equal names.
    std::uint32_t getElementNameRef(int e) override { return elements[e].name.empty() ? 0 : 1; }
    HRESULT getElementName(int e, char16_t* text, unsigned capacity) override {
        copyOut(text, capacity, elements[e].name);
        return S_OK;
    }
    int getElementNumberCount(int e) override { return static_cast<int>(elements[e].numbers.size()); }
    /// Route number n of every element is text 100 + n of the file.
    std::uint32_t getElementNumberRef(int e, int position) override {
        // A position outside the element's list gives 0, which cannot be mistaken for a number
        // since those start at 100. The reference depends on the position alone, so the first
        // number of two elements gets 100 in both, whatever the texts are.
        if (position < 0 || position >= static_cast<int>(elements[e].numbers.size())) return 0;
        return 100u + static_cast<std::uint32_t>(position);
    }
    // Unlike getElementNumberRef this does not check the position, which must be below
    // getElementNumberCount.
    HRESULT getElementNumber(int e, int position, char16_t* text, unsigned capacity) override {
        copyOut(text, capacity, elements[e].numbers[position]);
        return S_OK;
    }
    int getElementKind(int) override { return 0; }
    bool isElementFlag6(int) override { return false; }
    // A missing unit is reported twice, by a null output and by E_FAIL.
    HRESULT getElementUnit(int e, CPSmartPtr<features::CPAdminUnitAlike>* out) override {
        *out = elements[e].unit;
        return elements[e].unit ? S_OK : E_FAIL;
    }
    int getElementAddressCount(int e) override { return static_cast<int>(elements[e].addresses.size()); }
    HRESULT getAddressPosition(int e, int p, CPPOINT* out) override {
        *out = elements[e].addresses[p].at;
        return S_OK;
    }
    HRESULT getAddressStreet(int e, int p, char16_t* text, unsigned capacity) override {
        copyOut(text, capacity, elements[e].addresses[p].street);
        return S_OK;
    }
    HRESULT getAddressNumber(int e, int p, char16_t* text, unsigned capacity) override {
        copyOut(text, capacity, elements[e].addresses[p].number);
        return S_OK;
    }

private:
    data::IDObject_t m_id;
    std::vector<CPPOINT> m_points;
    geometry::CPPolylineGeometry m_line;
};

/// An address point at a position, with its road reference and texts.
class SketchAddressPoint : public features::CPAddressPoint {
public:
    // The road reference is stored as a bare id and not checked against any cache, so it may name
    // a road that was never added.
    SketchAddressPoint(data::IDObject_t id, CPPOINT at, data::IDObject_t road, std::u16string street,
                       std::u16string number, std::u16string extra = {})
        : m_id(id),
          m_at(at),
          m_road(road),
          m_street(std::move(street)),
          m_number(std::move(number)),
          m_extra(std::move(extra)) {}

    std::uint16_t getFeatureCode() override { return 0; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    geometry::CPGeometry* getGeometry() override { return &m_at; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return m_at.getBounds(min, max);
    }
    HRESULT getPosition(CPPOINT* out) override {
        *out = *m_at.getPoint();
        return S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &m_at; }
    HRESULT getHouseNumber(char16_t* text, int size) override { return put(text, size, m_number); }
    HRESULT getExtraText(char16_t* text, int size) override { return put(text, size, m_extra); }
    HRESULT getStreetName(char16_t* text, int size) override { return put(text, size, m_street); }
    // Gives the same text as getStreetName, so a caller cannot tell from the text which of the two
    // was asked.
    HRESULT getStoredStreetName(char16_t* text, int size) override { return put(text, size, m_street); }
    data::IDObject_t getRoadId() override { return m_road; }

private:
    // Shared by the text getters: the buffer is written first and the result then says whether
    // there was any text, so an empty field gives an empty string and E_FAIL.
    static HRESULT put(char16_t* text, int size, const std::u16string& value) {
        copyOut(text, static_cast<unsigned>(size), value);
        return value.empty() ? E_FAIL : S_OK;
    }
    data::IDObject_t m_id;
    geometry::CPPointGeometry m_at;
    data::IDObject_t m_road;
    std::u16string m_street, m_number, m_extra;
};

/// A settlement or administrative unit at a point, with its level and parent.
class SketchUnit : public features::CPAdminUnitAlike {
public:
    SketchUnit(data::IDObject_t id, std::u16string name, int level, CPPOINT at)
        : m_id(id), m_name(std::move(name)), m_level(level), m_at(at) {}
    CPSmartPtr<data::CPObject> parent;

    std::uint16_t getFeatureCode() override { return 0; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    // Answers two interfaces, each with its own cast, since the two base classes need not start at
    // the same address inside the object.
    HRESULT queryInterface(std::uint16_t classId, void** out) override {
        if (classId == data::kClassSpatialObject) {
            *out = static_cast<data::CPSpatialObject*>(this);
            return S_OK;
        }
        if (classId != features::kClassAdminUnitAlike) return E_FAIL;
        *out = static_cast<features::CPAdminUnitAlike*>(this);
        return S_OK;
    }
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override {
        // The display name carries a prefix that getName does not have, so a check can tell which
        // of the two was used: the unit "Abc" displays as "Gmina Abc".
        copyOut(text, maxLength, u"Gmina " + m_name);
        return S_OK;
    }
    geometry::CPGeometry* getGeometry() override { return &m_at; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return m_at.getBounds(min, max);
    }
    HRESULT getPosition(CPPOINT* out) override {
        *out = *m_at.getPoint();
        return S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &m_at; }
    // Succeeds even for a unit without a parent, so the caller has to test the pointer and not the
    // result.
    HRESULT getParent(CPSmartPtr<data::CPObject>* out) override {
        *out = parent;
        return S_OK;
    }
    HRESULT getName(char16_t* text, unsigned maxLength) override {
        copyOut(text, maxLength, m_name);
        return m_name.empty() ? E_FAIL : S_OK;
    }
    int getLevel() override { return m_level; }
    int getFlag() override { return 0; }

private:
    data::IDObject_t m_id;
    std::u16string m_name;
    int m_level;
    geometry::CPPointGeometry m_at;
};

/// A settlement with a square area.
class SketchSettlement : public SketchUnit {
public:
    // The position is the corner x0, y0 and not the middle of the square, and the level is fixed
    // at 8. The ring repeats its first corner to close: at 0, 0 with side 100 it runs 0,0 then
    // 100,0 then 100,100 then 0,100 then 0,0.
    SketchSettlement(data::IDObject_t id, std::u16string name, int x0, int y0, int side)
        : SketchUnit(id, std::move(name), 8, {x0, y0}),
          m_ring{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}},
          m_area(m_ring, m_counts, 1, 1) {}
    HRESULT queryInterface(std::uint16_t classId, void** out) override {
        // Adds one class id and leaves the others to SketchUnit, so a settlement can also be asked
        // for as a unit or a spatial object.
        if (classId != features::kClassSettlement) return SketchUnit::queryInterface(classId, out);
        *out = static_cast<features::CPAdminUnitAlike*>(this);
        return S_OK;
    }
    geometry::CPGeometry* getGeometry() override { return &m_area; }

private:
    // The ring and its count must stay declared above m_area: members are built in the order of
    // declaration, and the constructor of the area is given both arrays. The count 5 has to match
    // the number of ring points.
    CPPOINT m_ring[5];
    int m_counts[1] = {5};
    geometry::CPPolygonGeometry m_area;
};

/// The roads of one grid square.
class SketchRegion : public data::CPObjectCollection {
public:
    explicit SketchRegion(int key) : m_key(key) {}
    std::vector<CPSmartPtr<data::CPObject>> objects;
    // Starts inside out, with the minimum at the largest value and the maximum at the smallest, so
    // the first point passed to extend sets all four limits.
    CPPOINT min{INT32_MAX, INT32_MAX}, max{INT32_MIN, INT32_MIN};

    void extend(const std::vector<CPPOINT>& points) {
        for (const auto& p : points) {
            min.x = std::min(min.x, p.x), min.y = std::min(min.y, p.y);
            max.x = std::max(max.x, p.x), max.y = std::max(max.y, p.y);
        }
    }
    bool meets(const base::SPDRect& r) const {
        // Edges that only touch count as meeting: an extent ending at x 100 meets a rectangle
        // whose left is 100. The test takes left as the smaller x and bottom as the smaller y.
        return !(max.x < r.left || min.x > r.right || max.y < r.bottom || min.y > r.top);
    }

    // Positions count from 1, because 0 means the end or an empty region. A walk starts here and
    // calls getNext until the position is 0.
    int getFirstPosition() override { return objects.empty() ? 0 : 1; }
    HRESULT getNextOfFeatureCode(data::SPCollectionPos*, CPSmartPtr<data::CPObject>*) override { return E_FAIL; }
    // The position names the object to return and is then moved on. With two objects, 1 gives the
    // first and becomes 2, 2 gives the second and becomes 0, and a further call with 0 fails
    // without touching the output.
    HRESULT getNext(int* position, CPSmartPtr<data::CPObject>* out) override {
        if (*position <= 0 || *position > static_cast<int>(objects.size())) return E_FAIL;
        *out = objects[static_cast<std::size_t>(*position - 1)];
        *position = *position < static_cast<int>(objects.size()) ? *position + 1 : 0;
        return S_OK;
    }
    HRESULT removeAt(int*) override { return E_FAIL; }
    using data::CPObjectCollection::findFirstOfFeatureCode;
    HRESULT findFirstOfFeatureCode(data::SPCollectionPos*, std::uint16_t) override { return E_FAIL; }
    int getFirstFeatureCodePosition() override { return 0; }
    std::uint16_t getNextFeatureCode(int* position) override { return *position = 0; }
    /// The extent the region answers, which need not hold its objects; none when unset.
    std::optional<data::CPRECT> storedExtent;
    // This answer is separate from min and max, which alone decide in meets whether a query finds
    // the region. Setting a stored extent therefore changes what callers read and not which
    // regions they get.
    HRESULT getExtent(data::CPRECT* out, bool* valid) override {
        *valid = storedExtent.has_value();
        if (!storedExtent) return E_FAIL;
        *out = *storedExtent;
        return S_OK;
    }
    int getRegionKey() override { return m_key; }

private:
    int m_key;
};

/// A source of sketch roads at one file index, one metre per map unit.
class SketchRoadCache : public data::CPCache {
public:
    static constexpr int kFileIndex = 200;

    // The cell is the side of a grid square in map units. It must not be 0, since cellOf divides
    // by it, and a smaller cell spreads the same roads over more regions.
    explicit SketchRoadCache(int cell = 2000, int fileKind = 0)
        : data::CPCache(kFileIndex), m_cell(cell), m_fileKind(fileKind) {}

    // One counter serves all kinds of objects, so roads, names and units never share an id; the
    // first slot used is 1. Callers can take an id here for an object they build themselves and
    // pass to addOther.
    data::IDObject_t nextId() { return data::kPcObjectIdLayout.compose(1, ++m_slot, kFileIndex); }

    // The list must hold at least one point, because keep files the road by its first one. The
    // returned pointer and the entry in roads are plain pointers; the cache's smart pointers hold
    // the object.
    SketchFCRoad* addRoad(std::vector<CPPOINT> points) {
        // The points are copied into the road and not moved, as keep still needs them on the next
        // line.
        auto* road = new SketchFCRoad(nextId(), points);
        keep(road, points);
        roads.push_back(road);
        return road;
    }
    /// A road of the plain road interface, kept by id only.
    SketchRoad* addPlainRoad(std::vector<CPPOINT> points) {
        auto* road = new SketchRoad(nextId(), points);
        // With no region entry the road is found by getObject and by nothing else: layer and
        // rectangle queries do not return it.
        m_byId[idOf(road)] = CPSmartPtr<data::CPObject>(road);
        return road;
    }
    /// A road of the plain road interface in the whole-road layer, as the
    /// device's data files hold them.
    SketchRoad* addWholeRoad(std::vector<CPPOINT> points) {
        auto* road = new SketchRoad(nextId(), points);
        keep(road, points, kWholeRoadSet);
        wholeRoads.push_back(road);
        return road;
    }
    /// Puts an object into the whole-road layer's region of a point.
    void addToWholeRoadLayer(data::CPObject* object, const CPPOINT& at) { keep(object, {at}, kWholeRoadSet); }
    SketchName* addName(std::u16string text, bool routeNumber, std::u16string second = {}) {
        auto* name = new SketchName(nextId(), std::move(text), routeNumber, std::move(second));
        m_byId[idOf(name)] = CPSmartPtr<data::CPObject>(name);
        return name;
    }
    /// A unit, kept in the region of its position.
    SketchUnit* addUnit(std::u16string name, int level, CPPOINT at, data::CPObject* parent = nullptr) {
        auto* unit = new SketchUnit(nextId(), std::move(name), level, at);
        unit->parent = parent;
        // Units go into the same set of regions as the routing-level roads, so one query can
        // return a region that mixes both kinds. Code that walks a region must expect that.
        keep(unit, {at});
        return unit;
    }
    /// Has the region of the cell holding a point answer that extent.
    void setRegionExtent(const CPPOINT& at, const data::CPRECT& extent) {
        // Only the first set of regions is searched, and a region exists only once something has
        // been kept in that cell; before that the call does nothing. A road lies in the cell of
        // its first point, so pass that point and not a later one.
        const auto region = m_regions[0].find(keyOf(cellOf(at.x), cellOf(at.y)));
        if (region != m_regions[0].end()) region->second->storedExtent = extent;
    }
    /// Puts an object that is no road into the region of a point.
    void addOther(data::CPObject* object, const CPPOINT& at) { keep(object, {at}); }

    std::vector<SketchFCRoad*> roads;
    std::vector<SketchRoad*> wholeRoads;
    /// How many layer queries asked for the whole roads.
    int wholeRoadQueries = 0;
    /// The layer masks asked for, in order.
    std::vector<int> layerMasks;

    HRESULT getObjectsByLayer(int layer, const base::SPDRect& rect, data::CPCollectionArray& result) override {
        // Recorded before anything is looked up, so queries that find nothing are listed too.
        layerMasks.push_back(layer);
        // Bits 0 and 1 lead to the same regions, and the joint test adds them once: mask 3 gives
        // the same result as 1 or 2, and mask 7 adds the whole-road regions after them. Regions
        // come whole, so they may hold objects outside the rectangle.
        if ((layer & 3) != 0) regionsMeeting(rect, result, 0);  // routing-level roads and settlement areas
        if ((layer & 4) != 0) {
            ++wholeRoadQueries;
            regionsMeeting(rect, result, kWholeRoadSet);
        }
        return S_OK;
    }
    // An unknown id fails and leaves the output as it was. This table also covers plain roads and
    // names, which no region holds.
    HRESULT getObject(const data::IDObject_t* id, CPSmartPtr<data::CPObject>* out) override {
        const auto found = m_byId.find(*id);
        if (found == m_byId.end()) return E_FAIL;
        *out = found->second;
        return S_OK;
    }
    // Succeeds with no collections, as do the other queries by feature code, the counted one and
    // getRegions. Callers see an empty source there and not an error.
    HRESULT getObjectsByFeatureCodes(const base::CPArray<std::uint16_t>&, data::CPCollectionArray&) override {
        return S_OK;
    }
    HRESULT getObjectsByFeatureCode(std::uint16_t, data::CPCollectionArray&) override { return S_OK; }
    HRESULT getObjectsInRectCounted(const base::SPDRect&, data::CPCollectionArray&, data::FeatureCodeFilter,
                                    int*) override {
        return S_OK;
    }
    // Returns both sets without adding to layerMasks or wholeRoadQueries, so those records show
    // layer queries only.
    HRESULT getObjectsInRect(const base::SPDRect& rect, data::CPCollectionArray& result) override {
        regionsMeeting(rect, result, 0);
        regionsMeeting(rect, result, kWholeRoadSet);
        return S_OK;
    }
    HRESULT getRegions(data::CPCollectionArray&) override { return S_OK; }
    HRESULT getExtent(geometry::CPPointGeometry*, geometry::CPPointGeometry*) override { return E_FAIL; }
    HRESULT registerImplementationClass(const data::CPObjectImplementationClass*) override { return E_FAIL; }
    HRESULT getObjectRegion(const CPSmartPtr<data::CPObject>&, CPSmartPtr<data::CPObjectCollection>*) override {
        return E_FAIL;
    }
    int hasFeatureCode(std::uint16_t) override { return 0; }
    int getFeatureCodeCount(std::uint16_t) override { return 0; }
    HRESULT createObject(std::uint16_t, CPSmartPtr<data::CPObject>*, std::uint16_t, const data::IDObject_t*) override {
        return E_FAIL;
    }
    HRESULT addObject(const CPSmartPtr<data::CPObject>&) override { return E_FAIL; }
    HRESULT removeObject(const CPSmartPtr<data::CPObject>&) override { return E_FAIL; }
    HRESULT shutdown() override { return S_OK; }
    int getPriority() override { return data::kPriorityDataFile; }
    int getFileKind() override { return m_fileKind; }

private:
    /// The regions of the whole-road layer lie apart from the others.
    static constexpr int kWholeRoadSet = 1;

    static data::IDObject_t idOf(data::CPObject* object) {
        data::IDObject_t id = 0;
        object->getId(&id);
        return id;
    }
    // Rounding down keeps the cells equally wide on both sides of zero: with a cell of 2000, 1999
    // is in cell 0, 2000 in cell 1 and -1 in cell -1. Cutting off the fraction would put -1 into
    // cell 0 as well.
    int cellOf(double v) const { return static_cast<int>(std::floor(v / m_cell)); }
    // Keeps the low 8 bits of each cell number: cell 1, 2 has key 258 and cell -1, 0 has key
    // 65280. Cells 256 apart share a key and thus a region, whose extent then covers the objects
    // of both.
    static int keyOf(int cx, int cy) { return (cx & 0xFF) << 8 | (cy & 0xFF); }

    /// The regions whose extent meets the rectangle, in key order; only the
    /// cells that a region reaching that far could start in are looked at.
    void regionsMeeting(const base::SPDRect& rect, data::CPCollectionArray& result, int set) {
        auto& regions = m_regions[set];
        const double left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
        const double bottom = std::min(rect.bottom, rect.top), top = std::max(rect.bottom, rect.top);
        // A region is filed under the cell where its objects start but may reach further, so the
        // search is widened by the largest known overhang. With cells of 2000, a road from x 1900
        // to 2500 lies in cell 0 with a spill of 500; a query from 2400 to 2450 starts looking at
        // 1900 and so reaches cell 0. The limits to the used cells keep the loop short.
        const int x0 = std::max(cellOf(left - m_spill), m_minCell.x),
                  x1 = std::min(cellOf(right + m_spill), m_maxCell.x);
        const int y0 = std::max(cellOf(bottom - m_spill), m_minCell.y),
                  y1 = std::min(cellOf(top + m_spill), m_maxCell.y);
        // Over more than 256 cells in one direction the 8-bit keys repeat, and the loop below
        // would add the same region twice. Going through the map visits each region once, already
        // in key order.
        if (x1 - x0 > 255 || y1 - y0 > 255) {
            for (auto& [key, region] : regions) {
                if (region->meets(rect)) result.add(CPSmartPtr<data::CPObjectCollection>(region.get()));
            }
            return;
        }
        std::vector<SketchRegion*> found;
        for (int cx = x0; cx <= x1; ++cx) {
            for (int cy = y0; cy <= y1; ++cy) {
                const auto at = regions.find(keyOf(cx, cy));
                // The cell range only proposes candidates; the region's real extent decides.
                if (at != regions.end() && at->second->meets(rect)) found.push_back(at->second.get());
            }
        }
        // The loop goes by signed cell numbers, while a negative cell has a high key: cell -1, 0
        // is visited before 0, 0 but sorts after it. Sorting gives the same order as the path
        // through the map, so results do not depend on the size of the rectangle.
        std::sort(found.begin(), found.end(),
                  [](SketchRegion* a, SketchRegion* b) { return a->getRegionKey() < b->getRegionKey(); });
        for (auto* region : found) result.add(CPSmartPtr<data::CPObjectCollection>(region));
    }

    // Files the object by its first point only, however far the others reach, so the list must not
    // be empty. The region and the id table each get a smart pointer made from the same raw
    // pointer, which relies on the count being kept in the object.
    void keep(data::CPObject* object, const std::vector<CPPOINT>& points, int set = 0) {
        const CPPOINT& first = points.front();
        const int cx = cellOf(first.x), cy = cellOf(first.y);
        m_minCell = {std::min(m_minCell.x, cx), std::min(m_minCell.y, cy)};
        m_maxCell = {std::max(m_maxCell.x, cx), std::max(m_maxCell.y, cy)};
        for (const auto& p : points) {
            // Takes the largest overhang over the four sides of the cell. For cell 0 of width
            // 2000, x 2500 gives 500 on the right and x -300 gives 300 on the left. The value
            // starts at 0, never shrinks and is shared by both sets, so it can be too wide for a
            // region but not too narrow.
            m_spill = std::max({m_spill, std::abs(double(p.x) - double(cx) * m_cell) - m_cell,
                                std::abs(double(p.y) - double(cy) * m_cell) - m_cell, double(cx) * m_cell - p.x,
                                double(cy) * m_cell - p.y});
        }
        const int key = keyOf(cx, cy);
        auto& region = m_regions[set][key];
        // The region's own key is one above the map key, so it is never 0. The same cell has the
        // same region key in both sets.
        if (!region) region = CPSmartPtr<SketchRegion>(new SketchRegion(key + 1));
        region->objects.push_back(CPSmartPtr<data::CPObject>(object));
        region->extend(points);
        // The table holds one object per id: a second object with an id already in use replaces
        // the first here, while the regions keep both.
        m_byId[idOf(object)] = CPSmartPtr<data::CPObject>(object);
    }

    int m_cell;
    int m_fileKind;
    /// How far any region's extent reaches beyond its cell.
    double m_spill = 0.0;
    CPPOINT m_minCell{INT32_MAX, INT32_MAX}, m_maxCell{INT32_MIN, INT32_MIN};
    int m_slot = 0;
    std::map<int, CPSmartPtr<SketchRegion>> m_regions[2];
    std::map<data::IDObject_t, CPSmartPtr<data::CPObject>> m_byId;
};

/// Registers a sketch cache with the data-set manager for one scope, at one
/// metre per map unit.
class InstalledCache {
public:
    explicit InstalledCache(SketchRoadCache& cache) : m_cache(cache) {
        base::ignoreResult(data::getObjectCache(&m_manager), "setup: the checks that follow see what it did");
        // The scale is read before it is overwritten, because the destructor can restore only what
        // was saved here.
        m_savedMetresPerUnit = m_manager->getStoredMetresPerUnit();
        m_manager->setStoredMetresPerUnit(1.0);
        base::ignoreResult(m_manager->addCache(&m_cache), "setup: the checks that follow see what it did");
    }
    ~InstalledCache() {
        // The manager was given the address of a cache it does not own, so the cache is taken out
        // before this scope ends.
        base::ignoreResult(m_manager->removeCache(&m_cache), "setup: the checks that follow see what it did");
        m_manager->setStoredMetresPerUnit(m_savedMetresPerUnit);
    }
    InstalledCache(const InstalledCache&) = delete;
    InstalledCache& operator=(const InstalledCache&) = delete;

private:
    SketchRoadCache& m_cache;
    data::CPObjectCache* m_manager = nullptr;
    double m_savedMetresPerUnit = 0.0;
};

/// The memory cache for one scope: made when there is none and deleted
/// again on leaving, with the objects it holds. Declare it before anything
/// that holds such objects.
class ScopedMemoryCache {
public:
    ScopedMemoryCache() {
        data::CPMemoryCache* cache = nullptr;
        // This must be asked before initMemoryCache runs. Asked afterwards, the cache would be
        // there in either case and the guard could not tell its own from one made earlier.
        m_made = base::failed(data::getMemoryCache(&cache));
        base::ignoreResult(data::initMemoryCache(), "setup: the checks that follow see what it did");
    }
    ~ScopedMemoryCache() {
        data::CPMemoryCache* cache = nullptr;
        // The cache is fetched again instead of being remembered, so if it is already gone by now
        // nothing is deleted. A cache that existed at entry is left alone.
        if (m_made && base::succeeded(data::getMemoryCache(&cache))) delete cache;
    }
    // A copy would carry the same m_made and delete the cache a second time.
    ScopedMemoryCache(const ScopedMemoryCache&) = delete;
    ScopedMemoryCache& operator=(const ScopedMemoryCache&) = delete;

private:
    bool m_made = false;
};

/// Distance from a point to a segment, in double precision, by projection.
inline double segmentDistance(double px, double py, const CPPOINT& a, const CPPOINT& b) {
    // The first operand is made a double before subtracting, so coordinates far apart cannot
    // overflow an integer.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length2 = dx * dx + dy * dy;
    // t is the place of the foot point along the segment, 0 at a and 1 at b. From 0,0 to 10,0 the
    // point 14,3 gives 1.4, is held at 1 and gets the distance 5 to the end b; the point 5,3 gives
    // 0.5 and the distance 3. Two equal ends would divide by zero, so t is then 0.
    double t = length2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

inline double lineDistance(double px, double py, const std::vector<CPPOINT>& points) {
    double best = 1e300;
    // A single point has no segment and would leave the loop with no result, so it is measured
    // directly. An empty list returns 1e300, which bruteForceNearest never takes as an
    // improvement.
    if (points.size() == 1) return std::hypot(px - points[0].x, py - points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        best = std::min(best, segmentDistance(px, py, points[i - 1], points[i]));
    return best;
}

/// The nearest road element by looking at every element of every road:
/// the road's index and the element; -1 without roads.
inline int bruteForceNearest(const std::vector<SketchFCRoad*>& roads, double x, double y, double* distance,
                             int* element = nullptr) {
    int best = -1;
    *distance = 1e300;
    for (std::size_t i = 0; i < roads.size(); ++i) {
        for (int e = 0; e < roads[i]->getElementCount(); ++e) {
            const double d = lineDistance(x, y, roads[i]->elementPoints(e));
            // The strict comparison keeps the first of equal distances, so where two segments
            // share the nearest point the earlier road and the lower element win. A search
            // compared with this should be judged by distance, or follow the same rule for ties.
            if (d < *distance) {
                *distance = d, best = static_cast<int>(i);
                if (element) *element = e;
            }
        }
    }
    // The result is an index into the list passed in, not an id. When it is -1 the distance is
    // still 1e300 and the element has not been written.
    return best;
}

/// A town of random short streets of 2 to 5 points over a square of side metres.
inline void buildRandomTown(SketchRoadCache& cache, int roadCount, int side, unsigned seed) {
    // The same seed repeats the same town with the same standard library, but the distributions
    // may differ between libraries. Adding or reordering a draw changes every town that follows
    // from a seed.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(0, side), step(-300, 300), length(2, 5);
    for (int i = 0; i < roadCount; ++i) {
        std::vector<CPPOINT> points{{coordinate(random), coordinate(random)}};
        const int n = length(random);
        while (static_cast<int>(points.size()) < n) {
            // Only the first point is held inside the square. Up to four steps of at most 300 in
            // each direction follow, so a street can end up to 1200 units outside.
            points.push_back({points.back().x + step(random), points.back().y + step(random)});
        }
        cache.addRoad(points)->splitBySegment();
    }
}

/// A road graph that answers from tables: links by road, node positions,
/// link lengths and the road of each link.
class TableGraph : public data::CPRoadGraph {
public:
    // Each table is filled by the caller on its own and none is derived from another: links given
    // here do not appear in objectLinks or firstLinks.
    std::map<data::IDObject_t, std::vector<data::IDLinkGlobal_t>> linksOfRoad;
    std::map<data::IDLinkGlobal_t, int> lengths;
    std::map<data::IDLinkGlobal_t, std::pair<CPPOINT, CPPOINT>> ends;
    std::map<data::IDLinkGlobal_t, data::IDObject_t> roads;

    int findRoadLinks(const data::SPRoadLinkRequest& request) override {
        // Indexing adds an empty list for an unknown road, so the answer is 0 links and not an
        // error.
        const auto& links = linksOfRoad[request.road];
        // Never writes more than the caller's maximum; further links are left out and the returned
        // number does not show it.
        const int n = std::min<int>(static_cast<int>(links.size()), request.maximum);
        std::copy_n(links.begin(), n, request.links);
        return n;
    }
    int getLinkLength(data::IDLinkGlobal_t link) override { return lengths[link]; }
    // Node numbers are computed from the link, so no node table is needed: link 7 has the nodes 14
    // and 15. Two links that meet at one place still have different nodes there and agree only in
    // position.
    data::IDNodeGlobal_t getStartNode(data::IDLinkGlobal_t link) override { return link * 2; }
    data::IDNodeGlobal_t getEndNode(data::IDLinkGlobal_t link) override { return link * 2 + 1; }
    HRESULT getNodePosition(data::IDNodeGlobal_t node, std::int32_t* x, std::int32_t* y) override {
        // Undoes the numbering of getStartNode and getEndNode: node 15 gives link 7, and being odd
        // it means the second end.
        const auto& pair = ends[node / 2];
        const CPPOINT& p = node % 2 ? pair.second : pair.first;
        *x = p.x, *y = p.y;
        return S_OK;
    }
    data::IDObject_t getRoad(data::IDLinkGlobal_t link) override { return roads[link]; }

    /// Whole roads: the first link and the further links of each road, the
    /// roads listed as disconnected, and the stored records of links.
    std::map<data::IDObject_t, data::IDLinkGlobal_t> firstLinks;
    std::map<data::IDObject_t, std::vector<data::IDLinkGlobal_t>> objectLinks;
    std::set<data::IDObject_t> disconnectedRoads;
    std::map<data::IDLinkGlobal_t, std::array<std::uint8_t, 12>> records;

    /// Stores a link record: byte 10 the level and the two closed bits,
    /// byte 11 the class and the access code.
    void setLink(data::IDLinkGlobal_t link, int level, int linkClass, bool closedBothWays = false, int access = 0) {
        auto& record = records[link];
        // Clears what an earlier call stored for this link, so calls replace each other and do not
        // add up.
        record.fill(0);
        // The level takes the upper three bits and must be 0 to 7. Level 3 closed both ways gives
        // 0x60 | 0x18, which is 0x78.
        record[10] = static_cast<std::uint8_t>(level << 5 | (closedBothWays ? 0x18 : 0));
        // The class must stay below 16 or it runs into the access code above it: access 2 with
        // class 5 gives 0x25.
        record[11] = static_cast<std::uint8_t>(access << 4 | linkClass);
    }
    data::IDLinkGlobal_t getFirstLink(data::IDObject_t road) override {
        // Uses find and not indexing, so that a road without an entry gives the null link and the
        // table gains no entry from being asked.
        const auto found = firstLinks.find(road);
        return found == firstLinks.end() ? data::kNullLink : found->second;
    }
    int countObjectLinks(data::IDObject_t road) override {
        const auto found = objectLinks.find(road);
        return found == objectLinks.end() ? 0 : static_cast<int>(found->second.size());
    }
    data::IDLinkGlobal_t getObjectLink(data::IDObject_t road, int k) override {
        const auto found = objectLinks.find(road);
        // An unknown road and a k outside the list get the same null link, so k can be counted up
        // from 0 without asking countObjectLinks first.
        if (found == objectLinks.end() || k < 0 || k >= static_cast<int>(found->second.size())) return data::kNullLink;
        return found->second[static_cast<std::size_t>(k)];
    }
    bool isRoadDisconnected(data::IDObject_t road) override { return disconnectedRoads.count(road) != 0; }

    static TableGraph* installed;

protected:
    // A record stored by setLink goes first, and any other link falls back to the base class. The
    // bytes lie in the map itself, where adding further links does not move them, but a new
    // setLink for the same link overwrites them in place.
    base::ByteView linkRecord(data::IDLinkGlobal_t link) override {
        const auto found = records.find(link);
        if (found == records.end()) return data::CPRoadGraph::linkRecord(link);
        return base::ByteView(found->second.data(), found->second.size());
    }
};
inline TableGraph* TableGraph::installed = nullptr;

/// Makes a table graph the road graph singleton for one scope. Link
/// attribute bytes come from loaded volumes only: a table graph has none, so
/// every link reads as open to all with class 0. On leaving, the singleton is
/// dropped and the hooks found at entry are put back, so that no later test
/// meets a graph that no longer exists.
class InstalledGraph {
public:
    // The old hooks are saved in the initializer, before the body replaces them. The current graph
    // is released while they are still in force, so that it is not dropped under the new ones.
    explicit InstalledGraph(TableGraph& graph) : m_saved(data::getRoadGraphHooks()) {
        data::releaseRoadGraph();
        TableGraph::installed = &graph;
        data::SPRoadGraphHooks hooks;
        // The hooks capture nothing and reach the graph through the static pointer, which is why
        // it is set before they are put in place.
        hooks.createRoadGraph = [](int, data::CPRoadGraph** out) {
            *out = TableGraph::installed;
            return S_OK;
        };
        // Deleting does nothing because the graph belongs to the caller, usually as a local
        // variable.
        hooks.deleteRoadGraph = [](data::CPRoadGraph*) {};
        data::setRoadGraphHooks(hooks);
    }
    ~InstalledGraph() {
        // Released before the saved hooks return, so that the caller's graph is dropped under the
        // hook that deletes nothing.
        data::releaseRoadGraph();
        data::setRoadGraphHooks(m_saved);
        // The pointer goes back to null and not to an earlier graph, so only one such guard should
        // be alive at a time.
        TableGraph::installed = nullptr;
    }
    InstalledGraph(const InstalledGraph&) = delete;
    InstalledGraph& operator=(const InstalledGraph&) = delete;

private:
    data::SPRoadGraphHooks m_saved;
};

}  // namespace roadtest
