#include "device/search/search_neighbourhoods.h"

#include "data/object.h"
#include "geometry/point_geometry.h"
#include "routing/calculator/route_calculator.h"

#include <algorithm>
#include <cmath>

namespace device {

using base::SPDPoint;
using base::SPDRect;

namespace {

base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator() {
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    if (base::failed(routing::getRouteCalculator(&calc))) return {};
    return calc;
}

SPDRect around(const SPDPoint& centre, double radius) {
    return SPDRect(SPDPoint(centre.x - radius, centre.y - radius), SPDPoint(centre.x + radius, centre.y + radius));
}

void unite(SPDRect& into, const SPDRect& r, bool& set) {
    if (set)
        into.unite(r);
    else
        into = r;
    set = true;
}

double distanceBetween(const SPDPoint& a, const geometry::CPPOINT& b) {
    return std::hypot(a.x - static_cast<double>(b.x), a.y - static_cast<double>(b.y));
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
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    base::ignoreResult(
        low.getX(&x0),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        low.getY(&y0),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        high.getX(&x1),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        high.getY(&y1),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    out = SPDPoint((x0 + x1) / 2.0, (y0 + y1) / 2.0);
    return true;
}

bool isRouteCalculated() {
    auto calc = calculator();
    return calc && calc->isRouteValid() && calc->getRouteLine();
}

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

const geometry::CPPolylineGeometry* getRouteLine() {
    auto calc = calculator();
    return calc && calc->isRouteValid() ? calc->getRouteLine() : nullptr;
}

SPDRect CPPointNeighbourhood::getBounds() { return around(centre, radius); }

bool CPPointNeighbourhood::contains(const geometry::CPPOINT& point, double* distance) {
    if (!visible || radius <= 0.0) return false;
    const double d = distanceBetween(centre, point);
    if (d > radius) return false;
    if (distance) *distance = d;
    return true;
}

void CPRouteNeighbourhood::refresh() {
    stops_ = getRouteStops();
    const geometry::CPPolylineGeometry* line = getRouteLine();
    line_.reset(line ? new geometry::CPPolylineGeometry(*line) : nullptr);
}

SPDRect CPRouteNeighbourhood::getBounds() {
    SPDRect bounds;
    bool set = false;
    if (!stops_.empty() && fromStart > 0.0) unite(bounds, around(stops_.front().position, fromStart), set);
    if (stops_.size() >= 2 && fromEnd > 0.0) unite(bounds, around(stops_.back().position, fromEnd), set);
    if (middleStop >= 0 && middleStop < static_cast<int>(stops_.size()) && fromMiddle > 0.0)
        unite(bounds, around(stops_[static_cast<std::size_t>(middleStop)].position, fromMiddle), set);
    if (line_ && alongRoute > 0.0) unite(bounds, lineBounds(*line_, alongRoute), set);
    return bounds;
}

bool CPRouteNeighbourhood::contains(const geometry::CPPOINT& point, double* distance) {
    if (!visible) return false;
    const auto within = [&](const SPDPoint& centre, double radius) {
        if (radius <= 0.0) return false;
        const double d = distanceBetween(centre, point);
        if (d > radius) return false;
        if (distance) *distance = d;
        return true;
    };
    if (!stops_.empty() && within(stops_.front().position, fromStart)) return true;
    if (stops_.size() >= 2 && within(stops_.back().position, fromEnd)) return true;
    if (middleStop >= 0 && middleStop < static_cast<int>(stops_.size()) &&
        within(stops_[static_cast<std::size_t>(middleStop)].position, fromMiddle))
        return true;
    if (!line_ || alongRoute <= 0.0) return false;
    const SPDPoint p(point.x, point.y);
    SPDPoint foot;
    const double d = std::sqrt(static_cast<double>(line_->projectPoint(&p, &foot, nullptr, nullptr, nullptr, nullptr)));
    if (d > alongRoute) return false;
    if (distance) *distance = d;
    return true;
}

SPDRect CPCalculatedSearchRoute::getBounds() {
    const geometry::CPPolylineGeometry* line = getRouteLine();
    return line ? lineBounds(*line, 0.0) : SPDRect();
}

int CPCalculatedSearchRoute::isNear(data::CPObject& object, double maxDistance, double* distance, int forwardOnly) {
    const geometry::CPPolylineGeometry* line = getRouteLine();
    SPDPoint at;
    if (!line || !getObjectCentre(object, at)) return 0;
    SPDPoint foot;
    float along = 0.0f;
    const double across =
        std::sqrt(static_cast<double>(line->projectPoint(&at, &foot, &along, nullptr, nullptr, nullptr)));
    if (across > maxDistance) return 0;
    if (forwardOnly && along < travelled) return 0;
    if (distance) *distance = across;
    return 1;
}

CPCalculatedSearchRoute& getCalculatedSearchRoute() {
    static CPCalculatedSearchRoute route;
    return route;
}

}  // namespace device
