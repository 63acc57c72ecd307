/*
 * Answers the feature interfaces from values given to the constructors, so a presentation can be
 * tried without stored map data. Shapes lie in flat point vectors; the calls that return them hand
 * out pointers into these vectors and leave the caller's buffers alone, so the pointers hold only
 * while the object lives and its points are unchanged. The classes share boundsOf() for their
 * extents and copyText() for their names. The record builder and the resolver supply the other
 * half of a test: which GL id and pass a feature code gets.
 */
#pragma once

// Hand-made map features for the presentations: drawing lines and areas, administrative units, points and
// address points with their shapes held in memory, and a record builder.

#include "device/engine3d/presentation_record.h"
#include "device/engine3d/presentation_resolver.h"
#include "features/address_point.h"
#include "features/admin_unit.h"
#include "features/drawing_objects.h"
#include "features/road.h"
#include "features/settlement.h"
#include "geometry/point_geometry.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

namespace scenetest {

using base::CPPOINT;
using base::HRESULT;

/// The record of a code: the own entry and attribute entries (index, GL id, priority).
struct RecordSketch {
    // Public, so a test can change fields for which there is no builder call.
    device::IPPresentation record;
    explicit RecordSketch(std::uint16_t code = 1000) { record.featureCode = code; }
    // Takes the code from the record, so the own entry always carries the code given to the
    // constructor. Returning the sketch allows calls to be chained, as in
    // RecordSketch(4000).own(610, 30).
    RecordSketch& own(std::uint16_t gl, std::uint8_t priority) {
        record.own = {record.featureCode, gl, priority};
        return *this;
    }
    // Writes at the current count and then raises it, so the attributes stand in the order of the
    // calls. The caller must not add more than the record's array can hold.
    RecordSketch& attribute(std::uint16_t index, std::uint16_t gl, std::uint8_t priority) {
        record.attributes[record.attributeCount++] = {index, gl, priority};
        return *this;
    }
    // Lets a sketch be passed wherever a record is expected. The reference points into the sketch,
    // so it must not be kept longer than the sketch itself.
    operator const device::IPPresentation&() const { return record; }
};

// Points (100, 400) and (300, 200) give the minimum (100, 200) and the maximum (300, 400): corners
// of the box, not necessarily points of the shape.
inline void boundsOf(const std::vector<CPPOINT>& points, geometry::CPPointGeometry* min,
                     geometry::CPPointGeometry* max) {
    // The start values are the wrong way round so that the first point replaces both. With no
    // points they stay, and the result is an inverted box with its minimum above its maximum.
    CPPOINT lo{INT_MAX, INT_MAX}, hi{INT_MIN, INT_MIN};
    for (const CPPOINT& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    *min = geometry::CPPointGeometry(lo.x, lo.y);
    *max = geometry::CPPointGeometry(hi.x, hi.y);
}

// The size counts characters including the closing zero: "Struga" copied with size 4 becomes
// "Str". With size 0 nothing is written, not even the zero.
inline void copyText(char16_t* text, unsigned size, const std::u16string& value) {
    if (size == 0) return;
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::copy_n(value.data(), n, text);
    text[n] = 0;
}

/// A hand-made line of one of the line families: its points answer the bounds, the count and the points, and it
/// has no geometry object.
template <class Line>
class PointsLine : public Line {
public:
    // The base is a parameter because drawing lines and roads need the same answers from different
    // interfaces; each derived class adds its own code, id and attributes.
    explicit PointsLine(std::vector<CPPOINT> points) : m_points(std::move(points)) {}
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        boundsOf(m_points, min, max);
        return base::S_OK;
    }
    // With no polyline and no geometry object, the code under test has to get the shape through
    // the point calls below.
    geometry::CPPolylineGeometry* getPolyline() override { return nullptr; }
    HRESULT getPointCount(int* count) override {
        *count = static_cast<int>(m_points.size());
        return base::S_OK;
    }
    // Copies the whole line without looking at the incoming count, so the buffer must have room
    // for as many points as getPointCount() reports.
    HRESULT copyPoints(CPPOINT* buffer, int* count, bool) override {
        std::copy(m_points.begin(), m_points.end(), buffer);
        *count = static_cast<int>(m_points.size());
        return base::S_OK;
    }
    // Points at the stored vector instead of filling the buffer, so no copy is made.
    HRESULT getPoints(CPPOINT*, const CPPOINT** points, int* count) override {
        *points = m_points.data();
        *count = static_cast<int>(m_points.size());
        return base::S_OK;
    }

protected:
    std::vector<CPPOINT> m_points;
};

class TestDrawingLine : public PointsLine<features::CPDrawingLine> {
public:
    TestDrawingLine(std::uint16_t code, data::IDObject_t id, std::vector<CPPOINT> points)
        : PointsLine(std::move(points)), m_code(code), m_id(id) {}
    std::uint16_t getFeatureCode() override { return m_code; }
    // Stores the id and returns the caller's own pointer, so the call can be used directly in an
    // expression. The other features here do the same.
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    // The line is its own object, so whoever resolves it from a list gets the same points and id
    // back.
    HRESULT getObject(base::CPSmartPtr<data::CPObject>* out) override {
        *out = this;
        return base::S_OK;
    }

private:
    std::uint16_t m_code;
    data::IDObject_t m_id;
};

/// Rings one after the other.
struct Rings {
    // All rings share one vector and sizes tells them apart: ring 0 takes the first sizes[0]
    // points, ring 1 the next sizes[1]. The sizes must add up to the number of points, which holds
    // as long as rings are added through ring().
    std::vector<CPPOINT> points;
    std::vector<int> sizes;
    // Does not close the ring; the caller repeats the first point at the end, as box() does. Two
    // boxes give sizes {5, 5} and ten points.
    Rings& ring(std::vector<CPPOINT> r) {
        sizes.push_back(static_cast<int>(r.size()));
        points.insert(points.end(), r.begin(), r.end());
        return *this;
    }
    // Starts at the lower left corner and goes round counter-clockwise with y pointing up; the
    // fifth point closes the ring.
    static std::vector<CPPOINT> box(int left, int bottom, int right, int top) {
        return {{left, bottom}, {right, bottom}, {right, top}, {left, top}, {left, bottom}};
    }
};

class TestDrawingArea : public features::CPDrawingArea {
public:
    TestDrawingArea(std::uint16_t code, data::IDObject_t id, Rings rings)
        : m_code(code), m_id(id), m_rings(std::move(rings)) {}
    std::uint16_t getFeatureCode() override { return m_code; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    // Taken over the points of all rings together, so a ring outside the first one widens the
    // bounds.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        boundsOf(m_rings.points, min, max);
        return base::S_OK;
    }
    HRESULT getCounts(int* points, int* rings) override {
        *points = static_cast<int>(m_rings.points.size());
        *rings = static_cast<int>(m_rings.sizes.size());
        return base::S_OK;
    }
    // The two buffers are ignored and both arrays are lent out; the counts come from getCounts(),
    // so the two calls cannot disagree.
    HRESULT getRawGeometry(CPPOINT*, int*, const CPPOINT** points, const int** rings, int* pointCount,
                           int* ringCount) override {
        *points = m_rings.points.data();
        *rings = m_rings.sizes.data();
        return getCounts(pointCount, ringCount);
    }
    HRESULT getObject(base::CPSmartPtr<data::CPObject>* out) override {
        *out = this;
        return base::S_OK;
    }

private:
    std::uint16_t m_code;
    data::IDObject_t m_id;
    Rings m_rings;
};

class TestAdminUnit : public features::CPAdminUnit {
public:
    // The unit's point is not set from the outline: it keeps its default value wherever the
    // outline lies.
    TestAdminUnit(std::u16string name, Rings outline, int flag = 0)
        : m_name(std::move(name)), m_outline(std::move(outline)), m_flag(flag) {}
    std::uint16_t getFeatureCode() override { return 5000; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = 9); }
    geometry::CPGeometry* getGeometry() override { return &m_point; }
    // The bounds follow the outline, although getGeometry() returns the point; a test of
    // visibility is therefore steered by the outline.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        boundsOf(m_outline.points, min, max);
        return base::S_OK;
    }
    HRESULT getPosition(CPPOINT* out) override {
        *out = *m_point.getPoint();
        return base::S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &m_point; }
    // Reports success with a null object, so the caller has to look at the pointer and not only at
    // the result.
    HRESULT getParent(base::CPSmartPtr<data::CPObject>* out) override {
        *out = nullptr;
        return base::S_OK;
    }
    // An empty name fails but still leaves an empty, terminated text in the buffer when the size
    // is above 0.
    HRESULT getName(char16_t* text, unsigned size) override {
        copyText(text, size, m_name);
        return m_name.empty() ? base::E_FAIL : base::S_OK;
    }
    int getLevel() override { return features::kLevelMunicipality; }
    int getFlag() override { return m_flag; }
    HRESULT getMembers(features::CPObjectList&) override { return base::S_OK; }
    int getKind() override { return 0; }
    // Succeeds with zero counts when there is no outline, unlike the settlement below, which
    // reports a failure.
    HRESULT getOutlineCounts(int* points, int* rings) override {
        *points = static_cast<int>(m_outline.points.size());
        *rings = static_cast<int>(m_outline.sizes.size());
        return base::S_OK;
    }
    HRESULT getOutline(CPPOINT*, int*, const CPPOINT** points, const int** rings, int* pointCount,
                       int* ringCount) override {
        *points = m_outline.points.data();
        *rings = m_outline.sizes.data();
        return getOutlineCounts(pointCount, ringCount);
    }

private:
    std::u16string m_name;
    Rings m_outline;
    int m_flag;
    geometry::CPPointGeometry m_point;
};

/// A settlement with its name, flags byte, outline and, unless taken away, its own point.
class TestSettlement : public features::CPSettlement {
public:
    // Point and outline are independent, so a test can place the settlement's point outside its
    // own outline.
    TestSettlement(std::u16string name, Rings outline, CPPOINT at, std::uint8_t flags = 0)
        : m_name(std::move(name)), m_outline(std::move(outline)), m_at(at.x, at.y), m_flags(flags) {}
    std::uint16_t getFeatureCode() override { return 7000; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = 15); }
    // Still returns the point after m_noPoint is set; only getPosition() and getPointGeometry()
    // obey that switch.
    geometry::CPGeometry* getGeometry() override { return &m_at; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        boundsOf(m_outline.points, min, max);
        return base::S_OK;
    }
    HRESULT getPosition(CPPOINT* out) override {
        // Fails without touching the output, so the caller's variable keeps its former value.
        if (m_noPoint) return base::E_FAIL;
        *out = *m_at.getPoint();
        return base::S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return m_noPoint ? nullptr : &m_at; }
    HRESULT getUnitName(char16_t* text, unsigned size) override {
        copyText(text, size, m_name);
        return m_name.empty() ? base::E_FAIL : base::S_OK;
    }
    std::uint8_t getFlags() override { return m_flags; }
    std::int32_t getPopulation() override { return 5000; }
    // The counts are written even when the call fails: an empty outline gives 0 and 0 together
    // with E_FAIL.
    HRESULT getOutlineSize(int* points, int* rings) override {
        *points = static_cast<int>(m_outline.points.size());
        *rings = static_cast<int>(m_outline.sizes.size());
        return m_outline.points.empty() ? base::E_FAIL : base::S_OK;
    }
    // Passes on the result of getOutlineSize(), so it fails for an empty outline as well, after
    // the pointers have been set.
    HRESULT getOutlineData(CPPOINT*, int*, const CPPOINT** points, const int** rings, int* pointCount,
                           int* ringCount) override {
        *points = m_outline.points.data();
        *rings = m_outline.sizes.data();
        return getOutlineSize(pointCount, ringCount);
    }

    // Set by the test after construction, to try the case of a settlement that has only its
    // outline.
    bool m_noPoint = false;

protected:
    data::IDObject_t getParentId() override { return 0; }

private:
    std::u16string m_name;
    Rings m_outline;
    geometry::CPPointGeometry m_at;
    std::uint8_t m_flags;
};

class TestDrawingName : public features::CPDrawingName {
public:
    TestDrawingName(std::u16string text, std::vector<base::CPSmartPtr<data::CPObject>> named)
        : m_text(std::move(text)), m_named(std::move(named)) {}
    std::uint16_t getFeatureCode() override { return 4000; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = 13); }
    // A single point at the origin, whatever the named objects cover; the lines and areas carry
    // the real extents.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        *min = geometry::CPPointGeometry(0, 0);
        *max = geometry::CPPointGeometry(0, 0);
        return base::S_OK;
    }
    HRESULT getName(char16_t* text, unsigned size) override {
        copyText(text, size, m_text);
        return m_text.empty() ? base::E_FAIL : base::S_OK;
    }
    // Keeps the order given to the constructor. The order matters to the presentation, for which
    // an area ends the name and the objects after it are not labelled.
    HRESULT getNamedObjects(features::CPObjectList& out) override {
        for (const auto& object : m_named) out.add(object);
        return base::S_OK;
    }

protected:
    std::uint32_t getNameOffset() override { return 0; }
    int getNamedObjectCount() override { return static_cast<int>(m_named.size()); }
    // Asks the object itself, so the id agrees with the one found through getNamedObjects(). The
    // index must lie between 0 and the count less one.
    data::IDObject_t getNamedObjectId(int index) override {
        data::IDObject_t id = 0;
        m_named[static_cast<std::size_t>(index)]->getId(&id);
        return id;
    }

private:
    std::u16string m_text;
    std::vector<base::CPSmartPtr<data::CPObject>> m_named;
};

/// A point with a name: what the point-of-interest presentations read of their objects.
class TestPoint : public data::CPPoint {
public:
    // The id can be chosen so that several points in one test can be told apart.
    TestPoint(CPPOINT at, std::u16string name, data::IDObject_t id = 11)
        : m_at(at.x, at.y), m_name(std::move(name)), m_id(id) {}
    std::uint16_t getFeatureCode() override { return 6000; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    // Here m_noPoint takes away only the geometry object; position, bounds and point geometry go
    // on answering. In the settlement it is the other way round.
    geometry::CPGeometry* getGeometry() override { return m_noPoint ? nullptr : &m_at; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return m_at.getBounds(min, max);
    }
    HRESULT getPosition(CPPOINT* out) override {
        *out = *m_at.getPoint();
        return base::S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &m_at; }
    // As with the other named features, an empty name is a failure and not an empty success.
    HRESULT getName(char16_t* text, unsigned size) override {
        copyText(text, size, m_name);
        return m_name.empty() ? base::E_FAIL : base::S_OK;
    }
    bool m_noPoint = false;

private:
    geometry::CPPointGeometry m_at;
    std::u16string m_name;
    data::IDObject_t m_id;
};

class TestAddressPoint : public features::CPAddressPoint {
public:
    TestAddressPoint(CPPOINT at, std::u16string number) : m_at(at.x, at.y), m_number(std::move(number)) {}
    std::uint16_t getFeatureCode() override { return 7000; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = 12); }
    geometry::CPGeometry* getGeometry() override { return &m_at; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return m_at.getBounds(min, max);
    }
    HRESULT getPosition(CPPOINT* out) override {
        *out = *m_at.getPoint();
        return base::S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &m_at; }
    HRESULT getHouseNumber(char16_t* text, int size) override { return put(text, size, m_number); }
    // The empty text makes put() fail, so these address points never have an extra text.
    HRESULT getExtraText(char16_t* text, int size) override { return put(text, size, u""); }
    // Both street name calls give the same text, so a test cannot tell from the result which of
    // them was used.
    HRESULT getStreetName(char16_t* text, int size) override { return put(text, size, u"Długa"); }
    HRESULT getStoredStreetName(char16_t* text, int size) override { return put(text, size, u"Długa"); }
    data::IDObject_t getRoadId() override { return 0; }

private:
    // Joins the copy and the result code for all texts of the address point. The size must not be
    // negative, because it is turned into an unsigned number before copying.
    static HRESULT put(char16_t* text, int size, const std::u16string& value) {
        copyText(text, static_cast<unsigned>(size), value);
        return value.empty() ? base::E_FAIL : base::S_OK;
    }
    geometry::CPPointGeometry m_at;
    std::u16string m_number;
};

/// A road element: a line with its names and route numbers.
class TestRoad : public PointsLine<features::CPRoad> {
public:
    // The form is handed back unchanged as the segment type.
    TestRoad(data::IDObject_t id, std::vector<CPPOINT> points, int form = 0)
        : PointsLine(std::move(points)), m_id(id), m_form(form) {}
    std::uint16_t getFeatureCode() override { return 1012; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    int isRoutable() override { return 1; }
    int getSegmentType() override { return m_form; }
    int getAttributeBit5() override { return labelSuppressed; }
    int isPartOfDualCway() override { return 0; }
    HRESULT getHouseNumbersSide1(char16_t*, int) override { return base::E_FAIL; }
    HRESULT getHouseNumbersSide2(char16_t*, int) override { return base::E_FAIL; }
    // Appends to the caller's list without clearing it, and succeeds even when the road has no
    // names; getRoadName() fails in that case.
    HRESULT getRoadNames(features::CPObjectArray& list) override {
        for (const auto& n : names) list.add(n);
        return base::S_OK;
    }
    HRESULT getAdminUnit(base::CPSmartPtr<features::CPAdminUnitAlike>* out) override {
        *out = nullptr;
        return base::E_FAIL;
    }
    int hasName() override { return names.empty() ? 0 : 1; }
    // With several names the first in the list is the one that counts, so the order in which a
    // test fills names matters. Without names the output is null and the call fails.
    HRESULT getRoadName(base::CPSmartPtr<data::CPObject>* out) override {
        *out = names.empty() ? nullptr : names[0];
        return names.empty() ? base::E_FAIL : base::S_OK;
    }
    HRESULT getRouteNumbers(features::CPObjectArray& list) override {
        for (const auto& n : numbers) list.add(n);
        return base::S_OK;
    }

    // Filled by the test after construction. These pointers hold their objects, while a name
    // refers back to its roads by plain pointers, so the two do not keep each other alive.
    std::vector<base::CPSmartPtr<data::CPObject>> names, numbers;
    /// The stored road's flag that its name is not signed.
    int labelSuppressed = 0;

private:
    data::IDObject_t m_id;
    int m_form;
};

/// A street name or route number with the elements it covers.
class TestRoadName : public features::CPRoadName {
public:
    // Only the id and the text are required; by default the name has no second text, is no route
    // number and has code 4201.
    TestRoadName(data::IDObject_t id, std::u16string text, std::u16string second = u"", bool number = false,
                 std::uint16_t code = 4201)
        : m_id(id), m_text(std::move(text)), m_second(std::move(second)), m_number(number), m_code(code) {}
    std::uint16_t getFeatureCode() override { return m_code; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    // Joins the two corners of each element's bounds: elements from (0, 0) to (10, 5) and from
    // (20, -5) to (30, 0) give (0, -5) to (30, 5). With no elements the box is inverted, as
    // boundsOf() leaves it.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        std::vector<CPPOINT> all;
        for (data::CPObject* e : elements) {
            geometry::CPPointGeometry a, b;
            // The cast is unchecked, so elements may hold only spatial objects, such as the roads
            // above.
            base::ignoreResult(static_cast<data::CPSpatialObject*>(e)->getBounds(&a, &b),
                               "setup: the checks that follow see what it did");
            all.push_back({static_cast<int>(a.x()), static_cast<int>(a.y())});
            all.push_back({static_cast<int>(b.x()), static_cast<int>(b.y())});
        }
        boundsOf(all, min, max);
        return base::S_OK;
    }
    int getComponentCount() override { return 0; }
    base::CPSmartPtr<data::CPObject> getComponent(int) override { return nullptr; }
    // Succeeds even for an empty text, unlike the names of the units, settlements and points
    // above.
    HRESULT getName(char16_t* text, unsigned size) override {
        copyText(text, size, m_text);
        return base::S_OK;
    }
    int isRouteNumber() override { return m_number ? 1 : 0; }
    HRESULT getSecondText(char16_t* text, unsigned size) override {
        copyText(text, size, m_second);
        return base::S_OK;
    }
    HRESULT getAdminUnit(base::CPSmartPtr<features::CPAdminUnitAlike>* out) override {
        *out = nullptr;
        return base::E_FAIL;
    }
    HRESULT getListedObjects(features::CPObjectArray&) override { return base::S_OK; }
    // The elements are plain pointers that get wrapped only now, so the roads must still be alive
    // when the name is asked for them.
    HRESULT getRoads(features::CPObjectArray& list) override {
        for (data::CPObject* e : elements) list.add(base::CPSmartPtr<data::CPObject>(e));
        return base::S_OK;
    }

    /// Not held: the roads hold their names, and the test holds the roads.
    std::vector<data::CPObject*> elements;

private:
    data::IDObject_t m_id;
    std::u16string m_text, m_second;
    bool m_number;
    std::uint16_t m_code;
};

/// Resolves the feature codes it was given records for; other codes get an empty record.
class SketchResolver : public device::CPPresentationResolverBase3D {
public:
    // Keeps a copy under the record's feature code; a second record with the same code replaces
    // the first. A RecordSketch can be passed directly through its conversion.
    SketchResolver& add(const device::IPPresentation& record) {
        m_records[record.featureCode] = record;
        return *this;
    }
    void setProfile(int) override {}
    // There is no collector, so this resolver suits presentations that ask for codes through
    // resolveCodes().
    device::CPFeatureCodeCollector3D* createCollector() override { return nullptr; }
    // Answers for the first code only and reports one record, whatever count is passed; scale and
    // rectangles have no influence. The arrays must have room for at least one entry.
    int resolveCodes(int, const std::uint16_t* codes, const device::SPQuadRect*, int, device::IPPresentation* records,
                     int*) override {
        const auto found = m_records.find(codes[0]);
        records[0] = found != m_records.end() ? found->second : device::IPPresentation();
        // Set after the lookup, because the empty record for an unknown code would otherwise not
        // carry the code that was asked for.
        records[0].featureCode = codes[0];
        return 1;
    }

private:
    std::map<std::uint16_t, device::IPPresentation> m_records;
};

}  // namespace scenetest
