#pragma once

// Neighbourhoods: map objects that stand for an area around something - a
// disc round a point, a corridor of fixed half-width round a line, or the
// route corridor (a corridor along the calculated route and a disc round
// each stop), which rebuilds itself whenever the route calculator reports a
// changed route. They answer whether a geometry lies inside and how far it
// is, cut geometries down to the part inside, and are drawn as translucent
// areas. Widths, radii and distances are map units. Each lives in the memory
// cache with a feature code that selects its presentation; the parts of a
// route corridor are owned by it, never registered, and keep object id 0.

#include "base/coords/d_point.h"
#include "data/memory_object_implementation.h"
#include "data/object.h"
#include "geometry/circle_geometry.h"
#include "geometry/polygon_geometry.h"
#include "geometry/route_neighbourhood_geometry.h"
#include "routing/route/route_link.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace routing {

using base::HRESULT;

inline constexpr std::uint16_t kClassRoadNeighbourhood = 437;
inline constexpr std::uint16_t kClassMemRdNeighbourhoodImpl = 438;
inline constexpr std::uint16_t kClassNeighbourhood = 481;
inline constexpr std::uint16_t kClassPointNeighbourhood = 482;
inline constexpr std::uint16_t kClassLineNeighbourhood = 483;
inline constexpr std::uint16_t kClassMemPointNeighbourhoodImpl = 484;
inline constexpr std::uint16_t kClassMemLineNeighbourhoodImpl = 485;
/// Feature codes of the device search's neighbourhoods round a point and along the route.
inline constexpr std::uint16_t kFeatureCodePointNeighbourhood = 15010;
inline constexpr std::uint16_t kFeatureCodeRoadNeighbourhood = 15012;
/// The distance answered when there is nothing to measure.
inline constexpr double kNoDistance = std::numeric_limits<double>::max();

class CPNeighbourhood : public data::CPObject {
public:
    DATA_INTERFACE_CLASS(CPNeighbourhoodClass, kClassNeighbourhood);

    /// 1 when the geometry lies within, with its distance; else 0 and kNoDistance.
    virtual int contains(const geometry::CPGeometry* geometry, double* distance) = 0;
    /// Adds the polygon parts of the area's intersection with the geometry to out.
    virtual HRESULT clip(const geometry::CPGeometry* geometry, geometry::CPPolygonGeometry* out) = 0;
    virtual double distanceTo(const geometry::CPGeometry* geometry) = 0;
    /// The cached bounding rectangle (owned by the neighbourhood), null when empty.
    virtual HRESULT getBoundingRect(base::SPDRect** out) = 0;
    virtual HRESULT setVisible(int visible) = 0;
    virtual int isVisible() = 0;
    virtual HRESULT grow(int delta) = 0;
    /// Narrows by delta, never below 0.
    virtual HRESULT shrink(int delta) = 0;

    /// Tells the data-set manager's subscribers that the object changed; an
    /// object with id 0 tells nobody.
    void notifyChanged();
};

class CPLineNeighbourhood : public CPNeighbourhood {
public:
    DATA_INTERFACE_CLASS(CPLineNeighbourhoodClass, kClassLineNeighbourhood);
    const data::CPObjectClass* getClass() override;

    /// Takes ownership.
    virtual HRESULT setGeometry(geometry::CPRouteNeighbourhoodGeometry* geometry) = 0;
    virtual HRESULT setWidth(int width) = 0;
    virtual geometry::CPRouteNeighbourhoodGeometry* getGeometry() = 0;
    /// The corridor's outline, built on first use and owned; null when it cannot be built.
    virtual geometry::CPPolygonGeometry* getPolygon() = 0;
};

class CPPointNeighbourhood : public CPNeighbourhood {
public:
    DATA_INTERFACE_CLASS(CPPointNeighbourhoodClass, kClassPointNeighbourhood);
    const data::CPObjectClass* getClass() override;

    /// Takes ownership.
    virtual HRESULT setCircle(geometry::CPCircleGeometry* circle) = 0;
    virtual HRESULT setRadius(int radius) = 0;
    virtual int getRadius() = 0;
    /// E_FAIL for anything but a point geometry.
    virtual HRESULT setCentre(const geometry::CPGeometry* centre) = 0;
    virtual geometry::CPCircleGeometry* getCircle() = 0;
};

class CPMemPointNeighbourhoodImpl;
class CPMemLineNeighbourhoodImpl;

class CPRoadNeighbourhood : public CPNeighbourhood {
public:
    DATA_INTERFACE_CLASS(CPRoadNeighbourhoodClass, kClassRoadNeighbourhood);
    const data::CPObjectClass* getClass() override;

    virtual int getPointCount() = 0;
    virtual CPPointNeighbourhood* getPoint(int index) = 0;
    virtual CPLineNeighbourhood* getLine() = 0;
    /// Stores the four values, marks them set and rebuilds the corridor.
    virtual HRESULT setWidths(int lineWidth, int startRadius, int viaRadius, int endRadius) = 0;
    virtual int areWidthsSet() = 0;
    virtual HRESULT setLineWidth(int width) = 0;
    virtual HRESULT setStartRadius(int radius) = 0;
    /// Changes the circle of one via stop (0 < index < count - 1) and stores nothing.
    virtual HRESULT setViaRadius(int index, int radius) = 0;
    virtual HRESULT setAllViaRadii(int radius) = 0;
    virtual HRESULT setEndRadius(int radius) = 0;
    virtual HRESULT setRouteCalculator(const SPRouteLink& calculator) = 0;
    virtual int getLineWidth() = 0;
    virtual int getStartRadius() = 0;
    virtual int getViaRadius() = 0;
    virtual int getEndRadius() = 0;
};

/// What the three implementations share: the memory-object part, the cached
/// rectangle and polygon, and the visible flag. Interface is the kind.
template <class Interface>
class CPMemNeighbourhoodBase : public data::CPMemoryFeature<Interface> {
protected:
    /// The kind for the general id and for the kind's own ids, the memory-object part for its two ids; E_FAIL
    /// for any other.
    HRESULT answer(std::uint16_t classId, void** out, std::initializer_list<std::uint16_t> kindIds) {
        if (classId == kClassNeighbourhood || data::isClassIn(classId, kindIds)) {
            *out = static_cast<Interface*>(this);
            return base::S_OK;
        }
        if (classId == data::kClassObjectImplementation || classId == data::kClassMemoryObjectImplementation) {
            *out = static_cast<data::CPMemoryObjectImplementation*>(this);
            return base::S_OK;
        }
        return base::E_FAIL;
    }
    void dropCaches() {
        m_rect.reset();
        m_polygon.reset();
    }

    std::unique_ptr<base::SPDRect> m_rect;
    std::unique_ptr<geometry::CPPolygonGeometry> m_polygon;
    int m_visible = 1;
};

class CPMemPointNeighbourhoodImpl : public CPMemNeighbourhoodBase<CPPointNeighbourhood> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemPointNeighbourhoodImplClass, kClassMemPointNeighbourhoodImpl,
                                       CPMemPointNeighbourhoodImpl);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    std::uint16_t getClassId() const override { return kClassMemPointNeighbourhoodImpl; }
    HRESULT serialize(base::CPArchive& archive) override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    int contains(const geometry::CPGeometry* geometry, double* distance) override;
    HRESULT clip(const geometry::CPGeometry* geometry, geometry::CPPolygonGeometry* out) override;
    double distanceTo(const geometry::CPGeometry* geometry) override;
    HRESULT getBoundingRect(base::SPDRect** out) override;
    HRESULT setVisible(int visible) override;
    int isVisible() override { return m_visible; }
    HRESULT grow(int delta) override;
    HRESULT shrink(int delta) override;
    HRESULT setCircle(geometry::CPCircleGeometry* circle) override;
    HRESULT setRadius(int radius) override;
    int getRadius() override;
    HRESULT setCentre(const geometry::CPGeometry* centre) override;
    geometry::CPCircleGeometry* getCircle() override { return m_circle.get(); }

    /// The circle's 0.99 approximation as a closed ring, appended to polygon.
    HRESULT addRingTo(geometry::CPPolygonGeometry* polygon) const;

private:
    HRESULT changeRadius(int radius);

    std::unique_ptr<geometry::CPCircleGeometry> m_circle;
};

class CPMemLineNeighbourhoodImpl : public CPMemNeighbourhoodBase<CPLineNeighbourhood> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemLineNeighbourhoodImplClass, kClassMemLineNeighbourhoodImpl,
                                       CPMemLineNeighbourhoodImpl);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    std::uint16_t getClassId() const override { return kClassMemLineNeighbourhoodImpl; }
    HRESULT serialize(base::CPArchive& archive) override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    int contains(const geometry::CPGeometry* geometry, double* distance) override;
    /// A corridor cannot be clipped against: E_FAIL.
    HRESULT clip(const geometry::CPGeometry*, geometry::CPPolygonGeometry*) override { return base::E_FAIL; }
    double distanceTo(const geometry::CPGeometry* geometry) override;
    HRESULT getBoundingRect(base::SPDRect** out) override;
    HRESULT setVisible(int visible) override;
    int isVisible() override { return m_visible; }
    HRESULT grow(int delta) override;
    HRESULT shrink(int delta) override;
    HRESULT setGeometry(geometry::CPRouteNeighbourhoodGeometry* geometry) override;
    HRESULT setWidth(int width) override;
    geometry::CPRouteNeighbourhoodGeometry* getGeometry() override { return m_geometry.get(); }
    geometry::CPPolygonGeometry* getPolygon() override;

private:
    HRESULT changeWidth(int width);

    std::unique_ptr<geometry::CPRouteNeighbourhoodGeometry> m_geometry;
};

class CPMemRdNeighbourhoodImpl : public CPMemNeighbourhoodBase<CPRoadNeighbourhood>,
                                 public CPChangeRouteCalculatorSubscriber {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemRdNeighbourhoodImplClass, kClassMemRdNeighbourhoodImpl,
                                       CPMemRdNeighbourhoodImpl);
    /// Follows the process-wide route calculator when there is one.
    CPMemRdNeighbourhoodImpl();
    ~CPMemRdNeighbourhoodImpl() override;

    const data::CPObjectImplementationClass* getImplementationClass() override;
    std::uint16_t getClassId() const override { return kClassMemRdNeighbourhoodImpl; }
    HRESULT serialize(base::CPArchive& archive) override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    int contains(const geometry::CPGeometry* geometry, double* distance) override;
    HRESULT clip(const geometry::CPGeometry* geometry, geometry::CPPolygonGeometry* out) override;
    double distanceTo(const geometry::CPGeometry* geometry) override;
    HRESULT getBoundingRect(base::SPDRect** out) override;
    HRESULT setVisible(int visible) override;
    int isVisible() override { return m_visible; }
    HRESULT grow(int delta) override;
    HRESULT shrink(int delta) override;

    int getPointCount() override { return static_cast<int>(m_points.size()); }
    CPPointNeighbourhood* getPoint(int index) override { return m_points[static_cast<std::size_t>(index)].get(); }
    CPLineNeighbourhood* getLine() override { return m_line.get(); }
    HRESULT setWidths(int lineWidth, int startRadius, int viaRadius, int endRadius) override;
    int areWidthsSet() override { return m_widthsSet; }
    HRESULT setLineWidth(int width) override;
    HRESULT setStartRadius(int radius) override;
    HRESULT setViaRadius(int index, int radius) override;
    HRESULT setAllViaRadii(int radius) override;
    HRESULT setEndRadius(int radius) override;
    HRESULT setRouteCalculator(const SPRouteLink& calculator) override;
    int getLineWidth() override { return m_lineWidth; }
    int getStartRadius() override { return m_startRadius; }
    int getViaRadius() override { return m_viaRadius; }
    int getEndRadius() override { return m_endRadius; }

    /// Rebuilds the corridor from the calculator's route and stops; always 0.
    HRESULT buildRouteCorridor();
    HRESULT routeChanged(directions::CPSchedule*) override { return buildRouteCorridor(); }
    HRESULT trackingEvent(int, double, int) override { return base::S_OK; }

private:
    void notifyWhileVisible();

    std::vector<std::unique_ptr<CPMemPointNeighbourhoodImpl>> m_points;
    std::unique_ptr<CPMemLineNeighbourhoodImpl> m_line;
    SPRouteLink m_calculator;
    int m_widthsSet = 0;
    int m_lineWidth = 0;
    int m_startRadius = 0;
    int m_viaRadius = 0;
    int m_endRadius = 0;
};

/// Lets archives recreate neighbourhoods by class id and the data-set manager
/// create them by implementation class id.
void registerNeighbourhoodClasses();

}  // namespace routing
