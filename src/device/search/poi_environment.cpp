/*
 * Supplies the POI searcher with the vehicle's state, the stretch of route ahead and the points of
 * a feature code in an area. Positions and lengths along the line are in map units, while the
 * route distance put into the state is in metres. Between beginSearch and endSearch the
 * collections of one area are held and shared by the object walks; outside that pair each walk
 * fetches its own and drops them afterwards.
 */
#include "device/search/poi_environment.h"

#include "data/object_cache.h"
#include "data/object_collection.h"
#include "data/region_usage.h"
#include "data/shapes.h"
#include "device/search/search_page.h"
#include "device/services/gps_manager.h"
#include "features/poi.h"
#include "routing/calculator/route_calculator.h"
#include "search/qsi_searcher.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace device {

namespace {

constexpr int kLastDataFileIndex = 239;
// Keeps the low 15 bits of a region key: 0x8005 becomes 5.
constexpr int kRegionNumberBits = 0x7FFF;
constexpr int kOptimisationNoRoads = 7;
constexpr unsigned kTextCapacity = 256;

// Gives an empty pointer when the calculator cannot be had; readState and getRouteAhead test for
// it and then act as if there were no route.
base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator() {
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    if (base::failed(routing::getRouteCalculator(&calc))) return {};
    return calc;
}

base::CPString textOf(features::CPPOI& poi, bool description) {
    std::vector<char16_t> text(kTextCapacity, u'\0');
    const base::HRESULT hr =
        description ? poi.getDescription(text.data(), kTextCapacity) : poi.getName(text.data(), kTextCapacity);
    if (base::failed(hr)) return {};
    text.back() = 0;
    return base::CPString(text.data());
}

/// How far along the route line the vehicle is, in map units: where its position meets the line.
double travelledAlong(const geometry::CPPolylineGeometry& line, const SPPOITrackState& state) {
    const base::SPDPoint at(state.x, state.y);
    base::SPDPoint foot;
    float along = 0.0f;
    line.projectPoint(&at, &foot, &along, nullptr, nullptr, nullptr);
    return along;
}

}  // namespace

// Walks the segments, adding up their lengths, and copies what lies between from and from +
// length. For the points (0,0), (100,0), (200,0) with from 50 and length 100 the end is at 150,
// and out becomes (50,0), (100,0), (150,0). A line that ends inside the stretch gives a shorter
// part.
void cutLineAhead(const geometry::CPPolylineGeometry& line, double from, double length,
                  geometry::CPPolylineGeometry& out) {
    std::vector<geometry::CPPOINT> points;
    const geometry::CPPOINT* p = line.getPoints();
    double walked = 0.0;
    const double to = from + length;
    for (std::uint32_t i = 1; i < line.getPointCount() && walked < to; ++i) {
        const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y;
        const double step = std::hypot(dx, dy);
        const auto at = [&](double along) {
            // Two equal points make a step of 0; t is then 0, which avoids a division by zero.
            const double t = step > 0.0 ? (along - walked) / step : 0.0;
            return geometry::CPPOINT{static_cast<std::int32_t>(std::lround(p[i - 1].x + dx * t)),
                                     static_cast<std::int32_t>(std::lround(p[i - 1].y + dy * t))};
        };
        if (walked + step >= from) {
            // The first kept segment adds its entry point too; later ones add just their end, as
            // their start is already in the list.
            if (points.empty()) points.push_back(at(std::max(from, walked)));
            points.push_back(walked + step <= to ? p[i] : at(to));
        }
        walked += step;
    }
    // Fewer than two points make no line, so out is emptied rather than left with earlier content.
    if (points.size() < 2) {
        out.setPoints(0, nullptr, 0);
        return;
    }
    // The line owns its array.
    auto* owned = new geometry::CPPOINT[points.size()];
    std::copy(points.begin(), points.end(), owned);
    out.setPoints(static_cast<std::uint32_t>(points.size()), owned, 0);
}

void CPDevicePOIEnvironment::readState(SPPOITrackState& state) {
    const CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
    state.fixValid = gps.isFixValid();
    float x = 0.0f, y = 0.0f;
    gps.getMapPosition(x, y);
    state.x = x;
    state.y = y;
    state.heading = gps.course;
    gps.getSpeed(state.speed);
    auto calc = calculator();
    const geometry::CPPolylineGeometry* line = calc && calc->isRouteValid() ? calc->getRouteLine() : nullptr;
    state.routeExists = line != nullptr;
    // travelledAlong projects state.x and state.y, so the position has to be stored before this
    // line.
    state.routeDistance = line ? static_cast<float>(mapUnitsToMetres(travelledAlong(*line, state))) : 0.0f;
    // calc is read only when a route exists, which implies that the pointer is set.
    state.freeMode = !state.routeExists || calc->getRouteSettings().m_optimizationType == kOptimisationNoRoads;
}

bool CPDevicePOIEnvironment::getRouteAhead(double length, geometry::CPPolylineGeometry& out) {
    auto calc = calculator();
    const geometry::CPPolylineGeometry* line = calc && calc->isRouteValid() ? calc->getRouteLine() : nullptr;
    if (!line) return false;
    SPPOITrackState state;
    readState(state);
    cutLineAhead(*line, travelledAlong(*line, state), length, out);
    return out.getPointCount() > 0;
}

double CPDevicePOIEnvironment::metresPerUnit() const { return mapUnitsToMetres(1.0); }

void CPDevicePOIEnvironment::gather(const base::SPDRect& area) {
    collections_.removeAll();
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return;
    // A cache that fails leaves the collections of those before it.
    base::ignoreResult(cache->getObjectsInRect(area, collections_),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t c = 0; c < collections_.getSize(); ++c) {
        data::CPObjectCollection* collection = collections_[c].get();
        if (collection && collection->getFileIndex() >= 0 && collection->getFileIndex() <= kLastDataFileIndex)
            data::noteRegionUsed(collection->getFileIndex(), collection->getRegionKey() & kRegionNumberBits);
    }
}

void CPDevicePOIEnvironment::beginSearch(const base::SPDRect& area) {
    gather(area);
    searching_ = true;
}

void CPDevicePOIEnvironment::endSearch() {
    searching_ = false;
    collections_.removeAll();
}

void CPDevicePOIEnvironment::forEachObject(const base::SPDRect& area, std::uint16_t code,
                                           const std::function<void(const SPPOICandidate&)>& visit) {
    // During a search the area argument is not looked at: the collections taken by beginSearch are
    // walked, so its area has to cover what the categories need.
    if (!searching_) gather(area);
    for (std::uint32_t c = 0; c < collections_.getSize(); ++c) {
        data::CPObjectCollection* collection = collections_[c].get();
        if (!collection) continue;
        data::SPCollectionPos walk;
        if (base::failed(collection->findFirstOfFeatureCode(&walk, code))) continue;
        while (walk.position != 0) {
            base::CPSmartPtr<data::CPObject> object;
            // A failed step ends the walk of this collection; the next one is still visited.
            if (base::failed(collection->getNextOfFeatureCode(&walk, &object))) break;
            if (!object) continue;
            SPPOICandidate candidate;
            object->getId(&candidate.id);
            auto* poi = objectAs<features::CPPOI>(object.get(), features::kClassPOI);
            geometry::CPPOINT at{};
            candidate.isPOI = poi && base::succeeded(poi->getPosition(&at));
            if (candidate.isPOI) {
                candidate.x = at.x;
                candidate.y = at.y;
                candidate.name = textOf(*poi, false);
                candidate.description = textOf(*poi, true);
            }
            // Objects that are no POI or have no position are passed on too, with isPOI false and
            // no position or text, so the visitor has to test the flag.
            visit(candidate);
        }
    }
    if (!searching_) collections_.removeAll();
}

bool CPDevicePOIEnvironment::hasFeatureCode(std::uint16_t code) {
    data::CPObjectCache* cache = nullptr;
    return base::succeeded(data::getObjectCache(&cache)) && cache && cache->isFeatureCodeUsed(code);
}

}  // namespace device
