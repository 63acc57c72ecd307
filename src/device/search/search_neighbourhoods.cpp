/*
 * Supplies the filters a neighbourhood search tests objects against, and reads the stops and the
 * line of the current route for the search pages. CPSearchArea wraps a neighbourhood that is
 * registered in the object cache for as long as the wrapper lives. CPCalculatedSearchRoute keeps
 * no line of its own but asks the route calculator at each test, so it follows a recalculated
 * route. Its one piece of state, travelled, must be set before a forward-only search.
 */
#include "device/search/search_neighbourhoods.h"

#include "data/object.h"
#include "data/object_cache.h"
#include "geometry/circle_geometry.h"
#include "geometry/point_geometry.h"
#include "routing/calculator/route_calculator.h"

#include <algorithm>
#include <cmath>

namespace device {

using base::SPDPoint;
using base::SPDRect;

namespace {

// Gives a null pointer when there is no calculator, so callers have to test the result before use.
base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator() {
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    if (base::failed(routing::getRouteCalculator(&calc))) return {};
    return calc;
}

SPDRect lineBounds(const geometry::CPPolylineGeometry& line, double widen) {
    geometry::CPPOINT low{}, high{};
    base::ignoreResult(
        line.getBoundingBox(&low, &high),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    SPDRect r(SPDPoint(low.x, low.y), SPDPoint(high.x, high.y));
    r.inflate(widen, widen);
    return r;
}

}  // namespace

bool getObjectCentre(data::CPObject& object, SPDPoint& out) {
    auto* spatial = objectAs<data::CPSpatialObject>(&object, data::kClassSpatialObject);
    geometry::CPPointGeometry low, high;
    if (!spatial || base::failed(spatial->getBounds(&low, &high))) return false;
    // The middle of the bounding box stands for the object. Dividing by 2.0 keeps halves: x from
    // 10 to 25 gives 17.5.
    const int x0 = low.x(), y0 = low.y(), x1 = high.x(), y1 = high.y();
    out = SPDPoint((x0 + x1) / 2.0, (y0 + y1) / 2.0);
    return true;
}

bool isRouteCalculated() {
    auto calc = calculator();
    return calc && calc->isRouteValid() && calc->getRouteLine();
}

// Does not ask whether the route is valid, so stops can be returned while isRouteCalculated is
// still false.
std::vector<SPSearchStop> getRouteStops() {
    std::vector<SPSearchStop> out;
    auto calc = calculator();
    if (!calc) return out;
    for (int i = 0; i < calc->getStopCount(); ++i) {
        const routing::CPStop* stop = calc->getStop(i);
        if (!stop) continue;
        SPSearchStop s;
        s.position = stop->getPosition();
        s.name = stop->getName();
        out.push_back(s);
    }
    return out;
}

// The line is borrowed from the calculator. Callers here fetch it anew for each use and do not
// store it.
const geometry::CPPolylineGeometry* getRouteLine() {
    auto calc = calculator();
    return calc && calc->isRouteValid() ? calc->getRouteLine() : nullptr;
}

// area_ is a second, typed view of the object that object_ keeps alive. It is read from object_
// because the parameter has been moved from, which relies on object_ being declared before area_.
CPSearchArea::CPSearchArea(base::CPSmartPtr<data::CPObject> object)
    : object_(std::move(object)), area_(dynamic_cast<routing::CPNeighbourhood*>(object_.get())) {}

CPSearchArea::~CPSearchArea() {
    data::CPObjectCache* objects = data::existingObjectCache();
    // A manager that no longer holds it has let it go already.
    if (objects && object_) (void)objects->removeObject(object_);
}

namespace {

/// A neighbourhood of the class made and held by the data-set manager, hidden; null when it cannot be.
base::CPSmartPtr<data::CPObject> createHidden(std::uint16_t classId, std::uint16_t featureCode) {
    data::CPObjectCache* objects = nullptr;
    if (base::failed(data::getObjectCache(&objects)) || !objects) return {};
    // The device registers no routing classes at start: the neighbourhoods' classes are entered here, and the
    // route neighbourhood finds the route calculator to follow through the route link.
    routing::registerNeighbourhoodClasses();
    routing::installRouteLink();
    base::CPSmartPtr<data::CPObject> object;
    // The class is checked before addObject, so an object that is no neighbourhood is not entered
    // in the cache.
    if (base::failed(objects->createObject(classId, &object, featureCode, nullptr)) || !object ||
        !dynamic_cast<routing::CPNeighbourhood*>(object.get()) || base::failed(objects->addObject(object)))
        return {};
    if (base::failed(dynamic_cast<routing::CPNeighbourhood*>(object.get())->setVisible(0))) return {};
    return object;
}

}  // namespace

CPSearchArea* CPSearchArea::createPoint() {
    base::CPSmartPtr<data::CPObject> object =
        createHidden(routing::kClassMemPointNeighbourhoodImpl, routing::kFeatureCodePointNeighbourhood);
    auto* point = dynamic_cast<routing::CPPointNeighbourhood*>(object.get());
    if (!point) return nullptr;
    // From here the wrapper answers for the cache entry: deleting it when the circle cannot be set
    // also takes the object out of the cache.
    auto* area = new CPSearchArea(object);
    if (base::failed(point->setCircle(new geometry::CPCircleGeometry(geometry::CPPointGeometry(0, 0), 0)))) {
        delete area;
        return nullptr;
    }
    return area;
}

CPSearchArea* CPSearchArea::createRoute() {
    base::CPSmartPtr<data::CPObject> object =
        createHidden(routing::kClassMemRdNeighbourhoodImpl, routing::kFeatureCodeRoadNeighbourhood);
    auto* road = dynamic_cast<routing::CPRoadNeighbourhood*>(object.get());
    if (!road) return nullptr;
    auto* area = new CPSearchArea(object);
    if (base::failed(road->setWidths(0, 0, 0, 0))) {
        delete area;
        return nullptr;
    }
    return area;
}

// The cast tells the kinds apart: on an area made by createRoute this gives null, as road() does
// on one made by createPoint.
routing::CPPointNeighbourhood* CPSearchArea::point() const {
    return dynamic_cast<routing::CPPointNeighbourhood*>(area_);
}
routing::CPRoadNeighbourhood* CPSearchArea::road() const { return dynamic_cast<routing::CPRoadNeighbourhood*>(area_); }

SPDRect CPSearchArea::getBounds() {
    SPDRect* bounds = nullptr;
    if (!area_ || base::failed(area_->getBoundingRect(&bounds)) || !bounds) return SPDRect();
    return *bounds;
}

// distance may be null, and it is written only when the point lies inside.
bool CPSearchArea::contains(const geometry::CPPOINT& point, double* distance) {
    if (!area_) return false;
    const geometry::CPPointGeometry at(point);
    double d = 0.0;
    if (!area_->contains(&at, &d)) return false;
    if (distance) *distance = d;
    return true;
}

SPDRect CPCalculatedSearchRoute::getBounds() {
    const geometry::CPPolylineGeometry* line = getRouteLine();
    // The box is that of the bare line, with no search distance added around it.
    return line ? lineBounds(*line, 0.0) : SPDRect();
}

int CPCalculatedSearchRoute::isNear(data::CPObject& object, double maxDistance, double* distance, int forwardOnly) {
    const geometry::CPPolylineGeometry* line = getRouteLine();
    SPDPoint at;
    if (!line || !getObjectCentre(object, at)) return 0;
    SPDPoint foot;
    float along = 0.0f;
    // projectPoint yields the squared distance, so an answer of 250000 means 500 map units. along
    // receives the position of the nearest point on the line.
    const double across =
        std::sqrt(static_cast<double>(line->projectPoint(&at, &foot, &along, nullptr, nullptr, nullptr)));
    if (across > maxDistance) return 0;
    // An object level with the vehicle still passes. With travelled at 12000, one at 11900 is
    // dropped and one at 12000 is kept.
    if (forwardOnly && along < travelled) return 0;
    if (distance) *distance = across;
    return 1;
}

CPCalculatedSearchRoute& getCalculatedSearchRoute() {
    // One object lives until the process ends, so the pointer that storeInput puts into the search
    // parameters stays valid.
    static CPCalculatedSearchRoute route;
    return route;
}

}  // namespace device
