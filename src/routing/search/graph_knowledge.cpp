/*
 * Answers the cost questions of the path search: what a turnaround costs, how much time is left to
 * the target, and whether a link is avoided or preferred. The costs rest on the effective speeds
 * and the map scale of the options manager, so computeSearchSpeeds has to run before they are
 * asked for. The link lists are plain vectors looked up by binary search and must be sorted after
 * each filling. Changes to a class speed or flag mark the first searcher for a refresh, drop the
 * route and notify the calculator.
 */
#include "routing/search/graph_knowledge.h"

#include "data/rw_cache.h"
#include "geometry/numeric.h"
#include "routing/areas/avoided_place.h"

#include <algorithm>

namespace routing {

using base::S_OK;

namespace {

constexpr float kFarSearchDistance = 1500.0f;
/// How far (metres) to the sides of the route the first searcher looks.
constexpr float kPoiSideDistance = 50.0f;
constexpr int kFirstPoiSearcherKind = 7;
constexpr int kSecondPoiSearcherKind = 8;
/// Beyond this distance (metres) from the target a preferred link always gets the full preference.
constexpr double kPreferenceRampLimit = 30000.0;

}  // namespace

CPPoiMgr::CPPoiMgr() {
    m_poiSearcher.setSearchDistance(kPoiSideDistance);
    m_poiSearcher.setLookAhead(kFarSearchDistance);
    m_poiSearcher.setKind(kFirstPoiSearcherKind);
    // The second searcher gets only its kind here; its distances stay as its own class sets them.
    m_secondPoiSearcher.setKind(kSecondPoiSearcherKind);
}

IGraphKnowledge::IGraphKnowledge() = default;

float IGraphKnowledge::turnaroundCost(const SPLinkAttributes& attributes) const {
    // The penalty acts as a distance in metres, so turning costs less on fast roads: 300 at 25 m/s
    // is 12 seconds.
    return m_turnaroundPenalty / getEffectiveClassSpeed(attributes.getRoadClass());
}

float IGraphKnowledge::preferredLinkMultiplier(float d) const {
    const float x = m_preferenceRampDistance;
    const double units = getMetresPerUnit() > 0.0 ? kPreferenceRampLimit / getMetresPerUnit() : kPreferenceRampLimit;
    // Squared because d is a squared distance in map units; this spares a root for every link
    // asked about.
    const float limit = static_cast<float>(units * units);
    const float p = m_preferredLinkFactor;
    // The limit is tested before the lower bound of the ramp, so far from the target the full
    // preference holds however long the ramp is. A ramp of 0 also ends here for every d from 0 up,
    // which keeps the division below from meeting zero.
    if (d >= 4.0f * x || d >= limit) return p;
    if (d < 2.0f * x) return 1.0f;
    // Falls evenly from 1 at 2x to p at 4x. With x = 100, p = 0.5 and d = 300 the result is 0.5 +
    // 0.5 * (1 - 100 / 200) = 0.75.
    return p + (1.0f - p) * (1.0f - (d - 2.0f * x) / (4.0f * x - 2.0f * x));
}

float IGraphKnowledge::heuristic(float squaredDistance) const {
    if (squaredDistance <= 0.0f) return 0.0f;
    const float metres = static_cast<float>(geometry::fastSqrt(squaredDistance) * getMetresPerUnit());
    // Dividing by the largest speed gives the shortest possible time over the straight line, which
    // the factor then raises. 3000 metres at 30 m/s with a factor of 1.6 give 160 seconds.
    return metres / getMaxEffectiveSpeed() * getHeuristicFactor();
}

float IGraphKnowledge::heuristicBetween(float x1, float y1, float x2, float y2) const {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return heuristic(dx * dx + dy * dy);
}

float IGraphKnowledge::heuristicToPoint(IDNodeGlobal_t node, float x, float y) const {
    float nx = 0.0f;
    float ny = 0.0f;
    base::ignoreResult(
        getRoadGraphMgr().getNodeCoordinates(node, &nx, &ny),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    return heuristicBetween(nx, ny, x, y);
}

void IGraphKnowledge::invalidateRoute() {
    // Cleared before the notification, so that an override of optionsChanged does not take the old
    // route for a valid one.
    getRunState().routeValid = 0;
    optionsChanged();
}

HRESULT IGraphKnowledge::changeClassSpeed(int roadClass, double speed) {
    // Reaches the stored options only; the effective speed follows with the next
    // computeSearchSpeeds, whereas changeClassFlag changes the effective flag at once.
    base::ignoreResult(getOptions().setClassSpeed(roadClass, speed), "a setter of a plain value, which cannot fail");
    getPoiSearcher().setRefreshFlag(1);
    invalidateRoute();
    return S_OK;
}

HRESULT IGraphKnowledge::changeClassFlag(int roadClass, int flag) {
    base::ignoreResult(setOptionClassFlag(roadClass, flag), "a setter of a plain value, which cannot fail");
    getPoiSearcher().setRefreshFlag(1);
    invalidateRoute();
    return S_OK;
}

HRESULT IGraphKnowledge::reloadAvoidedLinks() {
    base::ignoreResult(collectAvoidedLinks(m_avoidedLinks),
                       "collecting the avoided links answers S_OK; a missing user cache adds none");
    // The new links were appended behind the sorted ones, so the whole list is sorted again. It is
    // not emptied first; duplicates do not disturb the lookup.
    std::sort(m_avoidedLinks.begin(), m_avoidedLinks.end());
    return S_OK;
}

HRESULT IGraphKnowledge::collectAvoidedLinks(std::vector<IDLink_t>& links) {
    data::CPRWCache* cache = nullptr;
    if (base::failed(data::getRWCache(&cache)) || !cache) return S_OK;
    data::CPCollectionArray collections;
    base::ignoreResult(cache->getObjectsByFeatureCode(kFeatureCodeAvoidedPlace, collections),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    const data::CPObjectClass* avoided = &CPAvoidedPlace::CPAvoidedPlaceClass::instance();
    for (std::uint32_t i = 0; i < collections.getSize(); ++i) {
        data::CPObjectCollection* collection = collections[i].get();
        if (!collection) continue;
        data::SPCollectionPos iterator;
        base::ignoreResult(
            collection->findFirstOfFeatureCode(&iterator, kFeatureCodeAvoidedPlace),
            "a collection that cannot be loaded leaves the position at 0, and the loop reads nothing of it");
        while (iterator.position != 0) {
            base::CPSmartPtr<data::CPObject> object;
            // Leaves this collection on a failure, since the loop would otherwise go on for as
            // long as the position is not 0; links found so far are kept.
            if (base::failed(collection->getNextOfFeatureCode(&iterator, &object))) break;
            if (!object || object->getFeatureCode() != kFeatureCodeAvoidedPlace) continue;
            const data::CPObjectClass* cls = object->getClass();
            // The class check is what permits the static_cast below; the feature code alone does
            // not prove the type.
            if (!cls || !cls->isKindOf(avoided)) continue;
            IDLink_t link = data::kNullLink;
            base::ignoreResult(static_cast<CPAvoidedPlace*>(object.get())->getLink(&link),
                               "an avoided place answers the link it holds");
            links.push_back(link);
        }
    }
    return S_OK;
}

void IGraphKnowledge::sortLinkArrays() {
    std::sort(m_avoidedLinks.begin(), m_avoidedLinks.end());
    std::sort(m_preferredLinks.begin(), m_preferredLinks.end());
}

bool IGraphKnowledge::contains(const std::vector<IDLink_t>& sorted, IDLink_t link) {
    // The empty test must come first, because front and back need an element. The range test then
    // spares the search for outsiders: with 10, 20 and 30 in the list, 5 is turned down at once.
    if (sorted.empty() || link < sorted.front() || link > sorted.back()) return false;
    return std::binary_search(sorted.begin(), sorted.end(), link);
}

}  // namespace routing
