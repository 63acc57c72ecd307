#pragma once

// The base of every shape in the kernel: map objects, drawn shapes, search
// circles, route corridors and the results of the pairwise geometry operations
// are all geometries on integer map coordinates (map units, y growing north).

#include <cstdint>

#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "base/coords/spatial_reference.h"
#include "base/io/archive.h"
#include "base/result.h"
#include "geometry/primitives/point_types.h"

namespace geometry {

using base::HRESULT;

/// Result codes of the geometry operations.
inline constexpr HRESULT kGeomErrFailed = base::resultCode(0xC0042100u);       // cannot be done on this geometry
inline constexpr HRESULT kGeomErrInvalidArg = base::resultCode(0xC0042101u);   // bad argument or invalid geometry
inline constexpr HRESULT kGeomErrNullOutput = base::resultCode(0xC0042102u);   // required out parameter is null
inline constexpr HRESULT kGeomErrNoMemory = base::resultCode(0xC0042103u);     // allocation failed
inline constexpr HRESULT kGeomErrNoFoot = base::resultCode(0xC0042104u);       // no perpendicular foot on the segment
inline constexpr HRESULT kGeomErrNotForKind = base::resultCode(0xC0042105u);   // not available for this kind
inline constexpr HRESULT kGeomErrBeyondLimit = base::resultCode(0xC0042106u);  // farther than the limit
inline constexpr HRESULT kGeomErrNoCommon = base::resultCode(0xC0042107u);     // no common point, nothing inside
inline constexpr HRESULT kGeomErrNotForPair = base::resultCode(0xC0042108u);   // not available for this pair
inline constexpr HRESULT kGeomErrSplitAtEnd = base::resultCode(0xC0042109u);   // a split part is a single point

/// Serial class ids; for the concrete classes they are also the geometry type ids.
enum : uint16_t {
    kClassGeometry = 48,
    kClassPoint = 49,
    kClassPolyline = 50,
    kClassCollection = 51,
    kClassCircle = 52,
    kClassPolygon = 53,
    kClassRouteNeighbourhood = 55,
    kClassLinear = 57,
};

class CPPointGeometry;

/// Abstract base of all geometries. Out parameters are written only on success
/// unless an operation says otherwise.
class CPGeometry : public base::CPSerializableObject {
public:
    CPGeometry() = default;
    CPGeometry(const CPGeometry&) = default;
    CPGeometry& operator=(const CPGeometry&) = default;
    ~CPGeometry() override = default;

    uint16_t getClassId() const override = 0;
    /// Stores or loads the body (after the class id that the archive's object
    /// writer puts in front), by the archive's direction.
    HRESULT serialize(base::CPArchive& archive) override = 0;
    /// The compact record, written only: the 16-bit type first when `withTag`
    /// is non-zero. kGeomErrInvalidArg for a loading archive.
    [[nodiscard]] virtual HRESULT writeCompact(base::CPArchive& archive, int withTag) const = 0;
    /// A new, independent deep copy.
    virtual HRESULT clone(CPGeometry** out) const = 0;
    /// A new empty geometry of the same class.
    virtual HRESULT createEmpty(CPGeometry** out) const = 0;
    /// 1 when the geometry holds a usable shape.
    virtual HRESULT isValid(int* out) const = 0;
    virtual HRESULT getNearestPoint(const CPPointGeometry* p, CPPointGeometry* out) const = 0;
    virtual HRESULT getBounds(CPPointGeometry* min, CPPointGeometry* max) const = 0;
    virtual int getGeometryType() const = 0;
    HRESULT getGeometryType(int* out) const {
        if (!out) return kGeomErrNullOutput;
        *out = getGeometryType();
        return base::S_OK;
    }
    /// Turns every point clockwise (y up) by the angle in radians about the centre.
    virtual HRESULT rotate(const CPPointGeometry* centre, const double* angle) = 0;
    virtual HRESULT scale(const CPPointGeometry* centre, const double* factor) = 0;
    virtual HRESULT move(int dx, int dy) = 0;
    /// Hands the points, in place, to the converter between two reference systems.
    /// The pointer is taken by value, so the call holds a reference throughout.
    virtual HRESULT transform(base::CPSmartPtr<base::CPSpatialConverter> converter) = 0;
    /// 1 when p lies inside the shape (points on the outline count as inside).
    virtual HRESULT contains(const CPPointGeometry* p, int* out) const = 0;
    /// 1 when the geometry meets the rectangle.
    virtual int intersectsRect(const base::SPDRect* rect) const = 0;

    /// Whether the geometry answers 1 to `isValid`.
    bool valid() const {
        int v = 0;
        return base::succeeded(isValid(&v)) && v == 1;
    }
};

}  // namespace geometry
