#pragma once

// The shape interfaces of map objects: points, lines, areas, circles,
// aggregates of other objects and complexes of parts. Their bodies come from
// the storage families and the feature classes.

#include "base/containers/ref_count.h"
#include "data/object.h"
#include "geometry/primitives/point_types.h"

namespace geometry {
class CPCircleGeometry;
class CPPolylineGeometry;
}  // namespace geometry

namespace data {

class CPPoint : public CPSpatialObject {
public:
    DATA_INTERFACE_CLASS(CPPointClass, kClassPoint);

    const CPObjectClass* getClass() override;
    virtual HRESULT getPosition(geometry::CPPOINT* out) = 0;
    virtual geometry::CPPointGeometry* getPointGeometry() = 0;
};

class CPLine : public CPSpatialObject {
public:
    DATA_INTERFACE_CLASS(CPLineClass, kClassLine);

    const CPObjectClass* getClass() override;
    /// Answers 294 and 292.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    virtual geometry::CPPolylineGeometry* getPolyline() = 0;
    virtual HRESULT getPointCount(int* count) = 0;
    /// Copies the points into buffer, which holds getPointCount points; count
    /// receives the number written. With reverse the last point comes first.
    virtual HRESULT copyPoints(geometry::CPPOINT* buffer, int* count, bool reverse) = 0;
    /// The points in place when the storage holds them as they are, else
    /// decoded into buffer; points receives where they are.
    virtual HRESULT getPoints(geometry::CPPOINT* buffer, const geometry::CPPOINT** points, int* count) = 0;
};

class CPArea : public CPSpatialObject {
public:
    DATA_INTERFACE_CLASS(CPAreaClass, kClassArea);

    const CPObjectClass* getClass() override;
    /// Answers 295 and 292.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    virtual HRESULT getCounts(int* pointCount, int* ringCount) = 0;
    /// The point array and the table of points per ring, in place or decoded
    /// into the caller's buffers.
    virtual HRESULT getRawGeometry(geometry::CPPOINT* pointBuffer, int* ringBuffer, const geometry::CPPOINT** points,
                                   const int** rings, int* pointCount, int* ringCount) = 0;
};

class CPCircle : public CPSpatialObject {
public:
    DATA_INTERFACE_CLASS(CPCircleClass, kClassCircle);

    const CPObjectClass* getClass() override;
    /// The same object as `getGeometry`.
    virtual geometry::CPCircleGeometry* getCircle() = 0;
};

/// A group of objects (its members) with a joined point sequence. Its
/// descriptor hangs directly below the root.
class CPAggregate : public CPSpatialObject {
public:
    DATA_INTERFACE_CLASS(CPAggregateClass, kClassAggregate);

    const CPObjectClass* getClass() override;
    virtual int getMemberCount() = 0;
    /// The member, or an empty pointer when it cannot be fetched.
    virtual base::CPSmartPtr<CPObject> getMember(int index) = 0;
    virtual IDObject_t getMemberId(int index) = 0;
    virtual int getPointCount() = 0;
    /// Writes the joined points into buffer, which holds getPointCount points.
    virtual HRESULT copyPoints(geometry::CPPOINT* buffer) = 0;
    /// The points for a scale (in the unit of the generalisation table's base
    /// scale), in place or copied into buffer.
    virtual HRESULT getPointsForScale(geometry::CPPOINT* buffer, double scale, int* count,
                                      const geometry::CPPOINT** points) = 0;
};

/// An object made of parts. Its descriptor hangs directly below the root.
class CPComplex : public CPSpatialObject {
public:
    DATA_INTERFACE_CLASS(CPComplexClass, kClassComplex);

    const CPObjectClass* getClass() override;
    virtual int getComponentCount() = 0;
    virtual base::CPSmartPtr<CPObject> getComponent(int index) = 0;
};

}  // namespace data
