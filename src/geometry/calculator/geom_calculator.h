#pragma once

// The pairwise operations between geometries of any kind: whether two touch,
// what they have in common, how far apart they are and where they come
// nearest. Each operation looks at the kinds of its two operands and calls one
// worker of a fixed 7 by 7 table (rows and columns for kinds 49 to 55; kind 54
// has no class and its entries do nothing). Beside them stand the small shared
// steps that the workers and the geometry classes call directly: first points,
// box distances, turn angles, ring merging and line joining.
//
// A circle counts as its outline; polygons and route neighbourhoods count as
// areas. Distances are doubles in map units; points found on lines hold whole
// map units (truncated), and distances are measured to those stored points.

#include "geometry/circle_geometry.h"
#include "geometry/geometry_collection.h"
#include "geometry/point_geometry.h"
#include "geometry/polygon_geometry.h"
#include "geometry/polyline_geometry.h"

namespace geometry {

class CPGeomCalculator {
public:
    virtual ~CPGeomCalculator() = default;

    // Pairwise operations, dispatched by kind.
    /// 1 when the two geometries touch or cross.
    static HRESULT intersects(const CPGeometry* first, const CPGeometry* second, int* result);
    /// Adds the common parts to `result`; kGeomErrNoCommon when there are none.
    static HRESULT intersection(const CPGeometry* first, const CPGeometry* second, CPGeometryCollection* result);
    static HRESULT distance(const CPGeometry* first, const CPGeometry* second, double* result);
    static HRESULT distance(const CPGeometry* first, const CPGeometry* second, float* result);
    /// kGeomErrBeyondLimit when the distance is greater than the limit.
    static HRESULT distanceWithin(const CPGeometry* first, const CPGeometry* second, const double* limit,
                                  double* result);
    static HRESULT nearestPoints(const CPGeometry* first, const CPGeometry* second, double* distance,
                                 CPPointGeometry* onFirst, CPPointGeometry* onSecond);
    /// A negative limit means none.
    static HRESULT nearestPointsWithin(const CPGeometry* first, const CPGeometry* second, const double* limit,
                                       double* distance, CPPointGeometry* onFirst, CPPointGeometry* onSecond);
    /// 0 for the kinds 49 to 55, else kGeomErrInvalidArg.
    static HRESULT isKnownKind(const int* kind);

    // Shared steps.
    /// One representative point: a polyline's first vertex, a circle's (cx, cy + r), a polygon's first vertex.
    static HRESULT getFirstPoint(const CPGeometry* geometry, CPPointGeometry* result);
    /// Orders the points by increasing distance from the reference; only strictly nearer points move forward.
    static HRESULT sortByDistance(CPPointGeometry** points, const CPPointGeometry* reference, int count);
    static HRESULT pointToBoxDistance(const CPPointGeometry* point, const CPPointGeometry* min,
                                      const CPPointGeometry* max, double* result);
    static HRESULT boxToBoxDistance(const CPPointGeometry* firstMin, const CPPointGeometry* firstMax,
                                    const CPPointGeometry* secondMin, const CPPointGeometry* secondMax, double* result);
    /// Deviation from straight on at q in degrees (0 to 180); rightTurn 1 for clockwise, straight or reversal.
    static HRESULT turnAngle(const CPPointGeometry* p, const CPPointGeometry* q, const CPPointGeometry* r,
                             double* angle, int* rightTurn);
    /// The point of the outline left of the path p, q, r at q, at the given distance.
    static HRESULT leftOffsetPoint(const CPPointGeometry* p, const CPPointGeometry* q, const CPPointGeometry* r,
                                   double distance, CPPointGeometry* result);
    /// Appends a closed clockwise ring of points at ratio times the radius; the count depends on the ratio only.
    static HRESULT circleToRing(const CPCircleGeometry* circle, double ratio, CPPolylineGeometry* ring);
    static HRESULT segmentThroughRectangle(const CPPointGeometry* start, const CPPointGeometry* end,
                                           const CPPointGeometry* corner, const CPPointGeometry* opposite,
                                           CPGeometryCollection* result);

    // Ring assembly: rings that share edges dissolve into one outline.
    static HRESULT mergeRings(CPGeometryCollection* rings);
    static HRESULT mergeTwoRings(const CPPolylineGeometry* a, const CPPolylineGeometry* b,
                                 CPGeometryCollection* result);
    static HRESULT findSharedEdges(const CPPolylineGeometry* a, const CPPolylineGeometry* b,
                                   CPGeometryCollection* edges);
    static HRESULT isSameSegment(const CPPointGeometry* a1, const CPPointGeometry* a2, const CPPointGeometry* b1,
                                 const CPPointGeometry* b2, int* result);
    static HRESULT cutOutSharedEdges(const CPPolylineGeometry* ring, const CPGeometryCollection* edges,
                                     CPGeometryCollection* pieces);
    static HRESULT splitIntoSegments(const CPGeometryCollection* lines, CPGeometryCollection* segments);
    static HRESULT chainSegments(const CPGeometryCollection* segments, CPGeometryCollection* pieces, int splitFirst);
    static HRESULT closeTwoPieces(const CPPolylineGeometry* a, const CPPolylineGeometry* b, CPPolylineGeometry* result);
    static HRESULT closePieces(const CPGeometryCollection* piecesA, const CPGeometryCollection* piecesB,
                               CPGeometryCollection* rings);

    // Line joining: pieces that meet end to end (within 1 unit) become longer lines.
    /// base::E_FAIL when no end of a is near an end of b.
    static HRESULT joinTwoLines(const CPPolylineGeometry* a, const CPPolylineGeometry* b, CPPolylineGeometry* result);
    static HRESULT joinLines(CPGeometryCollection* lines);
    static HRESULT chainLinesInOrder(CPGeometryCollection* lines);
    static HRESULT endsTouch(const CPPolylineGeometry* a, const CPPolylineGeometry* b, int* result);

    // Line pieces inside a closed shape.
    static HRESULT lineInsideRing(const CPPolylineGeometry* line, const CPPolylineGeometry* ring,
                                  CPGeometryCollection* result);
    /// Mode 1: the piece of every segment inside the disc; mode 0: the crossings with the outline.
    static HRESULT lineAgainstCircle(const CPPolylineGeometry* line, const CPCircleGeometry* circle,
                                     CPGeometryCollection* result, int mode);
    /// The pieces of the segment start-end inside the polygon, as two-point lines.
    static HRESULT segmentPolygonIntersection(const CPPointGeometry* start, const CPPointGeometry* end,
                                              const CPPolygonGeometry* polygon, CPGeometryCollection* result);
    /// The nearest points of one segment and a circle's outline.
    static HRESULT segmentCircleNearestPoints(const CPPointGeometry* start, const CPPointGeometry* end,
                                              const CPCircleGeometry* circle, double* distance,
                                              CPPointGeometry* onSegment, CPPointGeometry* onCircle);
};

// Direct point-to-polyline measures, used for the point and polyline pairs.
double pointSegmentSquaredDistance(const CPPointGeometry& point, const CPPOINT& start, const CPPOINT& end);
float pointSegmentSquaredDistanceF(const CPPointGeometry& point, const CPPOINT& start, const CPPOINT& end);
/// Either vertex output may be null; they receive the ends of the nearest segment (the earliest among equals).
double pointPolylineSquaredDistance(const CPPointGeometry& point, const CPPolylineGeometry& line,
                                    CPPointGeometry* segmentStart, CPPointGeometry* segmentEnd);
float pointPolylineSquaredDistanceF(const CPPointGeometry& point, const CPPolylineGeometry& line,
                                    CPPointGeometry* segmentStart, CPPointGeometry* segmentEnd);
double pointPolylineDistance(const CPPointGeometry& point, const CPPolylineGeometry& line,
                             CPPointGeometry* segmentStart = nullptr, CPPointGeometry* segmentEnd = nullptr);
/// Single precision with the table-driven square root.
float pointPolylineDistanceF(const CPPointGeometry& point, const CPPolylineGeometry& line,
                             CPPointGeometry* segmentStart = nullptr, CPPointGeometry* segmentEnd = nullptr);
HRESULT pointPolylineDistanceWithin(const CPPointGeometry& point, const CPPolylineGeometry& line, double limit,
                                    double* result, CPPointGeometry* segmentStart = nullptr,
                                    CPPointGeometry* segmentEnd = nullptr);

/// Hands the calculator's general operations to the geometry classes that
/// need them (distances to areas, ring merging, line joining).
void registerGeometryCalculator();

}  // namespace geometry
