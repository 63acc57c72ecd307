#pragma once

// What a road read in place from a data-file record does the same way in
// every storage family built on a line implementation: it answers for its
// geometry through the line it is built on, counts points as ints, reads
// the segment type and the routing bits from the attribute byte (bits 0-3
// segment type, 4 routable, 5 a flag of the writer, 6 one carriageway of a
// dual carriageway) and names the house-number texts of its two sides.
// The family supplies where the attribute byte and the texts lie.

#include "features/road.h"
#include "features/stored_line.h"

#include <cstdint>

namespace features {

template <class Line>
class CPKVDFRoadBase : public CPStoredLine<Line, CPRoad> {
public:
    /// The storage implementation part, then the road's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override { return this->queryStorageFirst(classId, out); }

    geometry::CPGeometry* getGeometry() override { return Line::getGeometry(); }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return Line::getBounds(min, max);
    }
    geometry::CPPolylineGeometry* getPolyline() override {
        return static_cast<geometry::CPPolylineGeometry*>(Line::getGeometry());
    }

    int getSegmentType() override { return attributes() & 0x0F; }
    int isRoutable() override { return (attributes() >> 4) & 1; }
    int getAttributeBit5() override { return (attributes() >> 5) & 1; }
    int isPartOfDualCway() override { return (attributes() >> 6) & 1; }
    HRESULT getHouseNumbersSide1(char16_t* text, int maxLength) override { return houseNumbers(0, text, maxLength); }
    HRESULT getHouseNumbersSide2(char16_t* text, int maxLength) override { return houseNumbers(1, text, maxLength); }

protected:
    /// The record's attribute byte; 0 when it cannot be read.
    virtual int attributes() = 0;
    /// The house-number text of side 0 or 1; E_FAIL, with an empty text,
    /// without one.
    virtual HRESULT houseNumbers(int side, char16_t* text, int maxLength) = 0;
};

}  // namespace features
