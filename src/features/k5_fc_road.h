#pragma once

// The routing-level road of a K5 record: element headers followed by the
// polyline of the whole road in the K3 line coding.
//
// Byte 0: bits 2-7 the element count (0: elements follow until one carries
// the last-element flag), bits 0-1 the byte length of the unit references.
// Each element: header byte 0 (bit 7 last element, bits 5-6 the number of
// route numbers stored, bits 4, 3 and 2: unit, route numbers and name are
// the previous element's), header byte 1 (bits 0-1, 2-3, 4-5 and 6-7 the
// byte lengths of value A, value B, the name and each route number), header
// byte 2 (bits 0-2 the element kind, bits 3-4 the part mode, bit 5 an
// address block follows, bit 6 the element flag); values A and B, then the
// unit, name and route number references that are not inherited; a parts
// block unless the part mode is 1; the address block when flagged. Then a
// bit stream of point counts (4 bits width - 1, then one value per element,
// counting the point shared with the previous element) and the polyline.
//
// Everything is decoded once, on first use, under the decoding lock; texts
// are string-table offsets, units references in the road's own file.

#include "base/codec/byte_view.h"
#include "base/coords/d_point.h"
#include "data/kvdf_compact_implementation.h"
#include "features/fc_road.h"
#include "features/stored_line.h"
#include "geometry/polyline_geometry.h"

#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <vector>

namespace features {

inline constexpr std::uint16_t kClassK5FCRoad = 1456;

/// One address point of an element: three texts and a position.
struct SPFCAddressPoint {
    std::uint32_t houseNumber = 0;
    std::uint32_t middleText = 0;
    std::uint32_t street = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// One element as decoded from its headers. Offsets are from the start of
/// the record's fields.
struct SPFCRoadElement {
    std::uint8_t header0 = 0;
    std::uint8_t header1 = 0;
    std::uint8_t header2 = 0;
    std::uint32_t valueA = 0;
    std::uint32_t valueB = 0;
    std::uint32_t unitRef = 0;
    std::uint16_t firstPoint = 0;
    std::uint16_t lastPoint = 0;
    std::uint32_t nameRef = 0;
    std::uint32_t numberRefs[3] = {0, 0, 0};
    /// 1 to 16 with a parts block, else 0; the part bytes (bits 0-2 the kind).
    std::int32_t partCount = 0;
    std::array<std::uint8_t, 16> partBytes{};
    /// Where the part geometries start; -1 without them.
    std::int32_t partGeometryAt = -1;
    /// The first part's index in the road's part list; -1 without parts.
    std::int16_t firstPartIndex = -1;
    /// Where the address entries start; 0 without an address block.
    std::uint32_t addressBlockAt = 0;
    std::uint32_t addressCount = 0;
    std::vector<SPFCAddressPoint> addresses;
    geometry::CPPOINT boundsMin{};
    geometry::CPPOINT boundsMax{};

    bool inheritsName() const { return (header0 & 0x04) != 0; }
    bool inheritsNumbers() const { return (header0 & 0x08) != 0; }
};

/// A stretch of elements under one street name or one route number.
struct SPFCRoadRun {
    std::uint32_t ref = 0;
    std::uint16_t firstElement = 0;
    std::uint16_t lastElement = 0;
    std::uint16_t firstPoint = 0;
    std::uint16_t lastPoint = 0;
    /// Number runs: the number's position (0 to 2) in its first element.
    std::uint8_t position = 0;
    geometry::CPPOINT boundsMin{};
    geometry::CPPOINT boundsMax{};
};

/// A part geometry of the road and its part kind.
struct SPFCRoadPart {
    std::unique_ptr<geometry::CPPolylineGeometry> line;
    std::vector<geometry::CPPOINT> points;
    int kind = 0;
};

class CPK5FCRoadImpl : public CPStoredLine<data::CPK3LineImpl, CPFCRoad> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK5FCRoadImplClass, kClassK5FCRoad, CPK5FCRoadImpl);
    ~CPK5FCRoadImpl() override;

    const data::CPObjectImplementationClass* getImplementationClass() override;
    /// 145 the implementation, then the routing-level road's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    /// Empty text and E_FAIL: a routing-level road has no one name.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override { return emptyText(text, maxLength); }
    /// By run (mode non-zero): the name of name run `number`. Else element
    /// `number`'s street name ("Droga bez nazwy" without one), or with a
    /// sub-number its address point: street, middle text and house number.
    /// Number and sub-number -1: the empty text. E_FAIL without a buffer.
    HRESULT getDisplayNameEx(char16_t* text, unsigned maxLength, int mode, int number, int subNumber) override;
    /// The names of all name runs, then the texts of all number runs, joined by ", ".
    HRESULT getDescription(char16_t* text, unsigned maxLength) override;
    /// The street name of the selected element; empty without a selection.
    HRESULT getName(char16_t* text, unsigned maxLength) override;

    geometry::CPGeometry* getGeometry() override { return getPolyline(); }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    geometry::CPPolylineGeometry* getPolyline() override;

    // The element view.
    int getElementCount() override;
    HRESULT getElementPointRange(int element, int* first, int* last) override;
    std::uint32_t getElementNameRef(int element) override;
    HRESULT getElementName(int element, char16_t* text, unsigned capacity) override;
    int getElementNumberCount(int element) override;
    HRESULT getElementNumber(int element, int position, char16_t* text, unsigned capacity) override;
    int getElementKind(int element) override;
    bool isElementFlag6(int element) override { return getElementFlag(element) != 0; }
    HRESULT getElementUnit(int element, base::CPSmartPtr<CPAdminUnitAlike>* out) override;
    int getElementAddressCount(int element) override;
    HRESULT getAddressPosition(int element, int point, geometry::CPPOINT* out) override;
    HRESULT getAddressStreet(int element, int point, char16_t* text, unsigned capacity) override;
    HRESULT getAddressNumber(int element, int point, char16_t* text, unsigned capacity) override;
    /// The stored part geometries of every element (`getPartGeometries`).
    HRESULT getOverlayGeometries(std::vector<const geometry::CPPolylineGeometry*>& out) override;

    /// The element record (null for an element out of range).
    const SPFCRoadElement* getElementRecord(int element);
    /// Every element record, in element order.
    std::span<const SPFCRoadElement> getElementRecords();
    std::uint32_t getElementNumberRef(int element, int position) override;
    int getElementPartMode(int element);
    int getElementFlag(int element);
    HRESULT getElementShortName(int element, char16_t* text, unsigned capacity) override;
    int getElementPointCount(int element);
    HRESULT copyElementPoints(int element, geometry::CPPOINT* buffer);
    /// The element's points into `out`, for a caller that reads the element
    /// once: a road whose line is not built has it decoded only as far as the
    /// element ends, and it stays unbuilt. False for a damaged element.
    bool readElementPoints(int element, std::vector<geometry::CPPOINT>& out);
    HRESULT getElementBounds(int element, geometry::CPPOINT* min, geometry::CPPOINT* max);

    /// The element whose bounds hold the point (edges included), else the
    /// first element of the first built name run whose bounds hold it; -1
    /// when none. The element becomes the selected one.
    int selectAtPoint(const base::SPDPoint& point);
    /// As selectAtPoint with rectangle overlap, trying number runs too; a hit
    /// selects mode 0 and no sub-number, no hit selects nothing.
    int selectInRect(const base::SPDRect& rect);

    // Runs, built by the first count query.
    int getNameRunCount();
    HRESULT getNameRunElements(int run, int* first, int* last);
    HRESULT getNameRunName(int run, char16_t* text, unsigned capacity);
    HRESULT getNameRunShortName(int run, char16_t* text, unsigned capacity);
    HRESULT getNameRunUnit(int run, base::CPSmartPtr<CPAdminUnitAlike>* out);
    HRESULT getNameRunBounds(int run, geometry::CPPOINT* min, geometry::CPPOINT* max);
    int getNameRunPointCount(int run);
    HRESULT copyNameRunPoints(int run, geometry::CPPOINT* buffer);
    int getNameRunAddressCount(int run);
    HRESULT copyNameRunAddresses(int run, SPFCAddressPoint* buffer);
    int getNumberRunCount();
    HRESULT getNumberRunElements(int run, int* first, int* last);
    HRESULT getNumberRunText(int run, char16_t* text, unsigned capacity);
    HRESULT getNumberRunBounds(int run, geometry::CPPOINT* min, geometry::CPPOINT* max);
    int getNumberRunPointCount(int run);
    HRESULT copyNumberRunPoints(int run, geometry::CPPOINT* buffer);

    // Address points.
    int getAddressCount();
    HRESULT copyAllAddresses(SPFCAddressPoint* buffer);
    HRESULT copyElementAddresses(int element, SPFCAddressPoint* buffer, int count);
    int hasAddressStreet(int element, int point);
    HRESULT getAddressMiddleText(int element, int point, char16_t* text, unsigned capacity);

    // Points.
    int getRoadPointCount();
    HRESULT copyRoadPoints(geometry::CPPOINT* buffer);
    /// All points whatever the scale: count and points receive them.
    HRESULT getPointsForScale(geometry::CPPOINT* buffer, int scale, int* count, const geometry::CPPOINT** points);

    /// The element nearest to `from`, the point of it nearest to `from`
    /// (integer map units) and `from` itself as the reference point.
    HRESULT getNearestElementFrom(const base::SPDPoint& from, int* element, base::SPDPoint* onRoad,
                                  base::SPDPoint* reference);
    /// The element nearest to the centre of the road's bounds.
    HRESULT getCentreElement(int* element);

    // Parts (bridges, tunnels and the like on the road).
    int getPartCount();
    int getElementPartCount(int element);
    /// The road's part geometries in element order (decoding them all);
    /// answers their number.
    int getPartGeometries(const std::vector<SPFCRoadPart>** parts);
    int getElementParts(int element, int* out);

protected:
    const std::uint8_t* lineBlock() override;

private:
    base::ByteView fields();
    void decodeHeader();
    bool validElement(int element);
    void buildRuns();
    std::vector<SPFCRoadRun> findNameRuns();
    std::vector<SPFCRoadRun> findNumberRuns();
    void closeRun(SPFCRoadRun& run, std::size_t lastElement, std::vector<SPFCRoadRun>& into);
    void computeBounds();
    void decodeAddresses(int element);
    HRESULT decodeParts(int element);
    const SPFCAddressPoint* address(int element, int point);
    HRESULT readText(std::uint32_t ref, char16_t* text, unsigned capacity);
    HRESULT shortForm(char16_t* text, unsigned capacity);
    HRESULT copyRange(int first, int last, geometry::CPPOINT* buffer);

    std::vector<SPFCRoadElement> m_elements;
    std::size_t m_polylineAt = 0;
    std::atomic<bool> m_decoded{false};
    /// Per element, whether its addresses are decoded, then per element whether its parts are: one block,
    /// held in the object for a road of up to kInlineFlags / 2 elements and on the heap for a longer one.
    static constexpr std::size_t kInlineFlags = 32;
    std::array<std::atomic<bool>, kInlineFlags> m_inlineFlags{};
    std::unique_ptr<std::atomic<bool>[]> m_heapFlags;
    std::atomic<bool>* m_elementFlags = nullptr;
    std::atomic<bool>& addressesDecoded(std::size_t element) { return m_elementFlags[element]; }
    std::atomic<bool>& partsDecoded(std::size_t element) { return m_elementFlags[m_elements.size() + element]; }
    std::vector<SPFCRoadRun> m_nameRuns;
    std::vector<SPFCRoadRun> m_numberRuns;
    std::atomic<bool> m_runsBuilt{false};
    std::atomic<bool> m_boundsComputed{false};
    int m_totalParts = 0;
    std::vector<SPFCRoadPart> m_parts;
};

/// The object's K5 road implementation, or null when it is none.
CPK5FCRoadImpl* asK5FCRoad(data::CPObject* object);

}  // namespace features
