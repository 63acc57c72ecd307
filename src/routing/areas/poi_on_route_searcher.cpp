/*
 * Finds points of interest of the chosen feature codes near a route and keeps a record for each
 * route element from which one lies ahead. findPOI takes a window of elements, keeps the records
 * that still fit it and searches the remainder: searchRegions walks the collections around an
 * element, qualify tests each candidate, and extendBackwards copies an accepted record to earlier
 * elements within the look-ahead. All of them share m_results, whose item is an element index and
 * whose along is the distance from that element's start. Codes and distances have to be set before
 * findPOI; rebase renumbers the records when indexes shift.
 */
#include "routing/areas/poi_on_route_searcher.h"

#include "data/cache.h"
#include "data/object_cache.h"
#include "data/object_collection.h"
#include "data/region_usage.h"
#include "features/poi.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

/// Within this many map units of an element's start a point of interest may be one found again.
constexpr float kNearStart = 80.0f;
/// Two sightings of one code closer than this along the route are one point of interest.
constexpr float kSameDistance = 160.0f;
constexpr int kTextLength = 261;
/// The highest file index of a map data file; above it lie the in-memory sources.
constexpr int kLastDataFileIndex = 239;

float lengthOf(const IPRouteElementList& items, int k) { return items.getAt(k)->getLengthInUnits(); }
bool isPoint(const IPRouteElementList& items, int k) { return items.getAt(k)->isPointItem(); }

/// The nearest foot of p on the line (or, when no foot falls on a segment,
/// the nearest vertex): squared distance and length along the line to it.
bool nearestOnLine(const geometry::CPPolylineGeometry& line, const geometry::CPPOINT& p, float* squared, float* along) {
    const auto n = line.getPointCount();
    // An empty line leaves both outputs unwritten. A line of one point has no segment and is
    // answered by the vertex pass, with along 0.
    if (n == 0) return false;
    bool foot = false;
    float best = 0, bestAlong = 0, walked = 0;
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        const float ax = static_cast<float>(line.at(i).x), ay = static_cast<float>(line.at(i).y);
        const float dx = static_cast<float>(line.at(i + 1).x) - ax, dy = static_cast<float>(line.at(i + 1).y) - ay;
        const float length2 = dx * dx + dy * dy;
        const float length = std::sqrt(length2);
        // Two equal points in a row give no direction and would make the division below one by
        // zero; skipping them adds nothing to the walked length.
        if (length2 > 0) {
            // t runs from 0 at the segment's first point to 1 at its second. For the line (0,0),
            // (100,0), (100,50) and p (30,40), the first segment gives t 0.3 and squared distance
            // 1600, the second t 0.8 and 4900, so the answer is 1600 with along 30.
            const float t = ((static_cast<float>(p.x) - ax) * dx + (static_cast<float>(p.y) - ay) * dy) / length2;
            if (t >= 0 && t <= 1) {
                const float fx = ax + t * dx - static_cast<float>(p.x), fy = ay + t * dy - static_cast<float>(p.y);
                const float d = fx * fx + fy * fy;
                if (!foot || d < best) {
                    foot = true;
                    best = d;
                    bestAlong = walked + t * length;
                }
            }
        }
        walked += length;
    }
    if (!foot) {
        // The first pass left walked at the full length, so it starts again for the vertices.
        walked = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (i > 0) {
                const float dx = static_cast<float>(line.at(i).x - line.at(i - 1).x);
                const float dy = static_cast<float>(line.at(i).y - line.at(i - 1).y);
                walked += std::sqrt(dx * dx + dy * dy);
            }
            const float fx = static_cast<float>(line.at(i).x - p.x), fy = static_cast<float>(line.at(i).y - p.y);
            const float d = fx * fx + fy * fy;
            if (i == 0 || d < best) {
                best = d;
                bestAlong = walked;
            }
        }
    }
    *squared = best;
    *along = bestAlong;
    return true;
}

}  // namespace

CPPOIOnRouteSearcher::CPPOIOnRouteSearcher() = default;

CPPOIOnRouteSearcher::~CPPOIOnRouteSearcher() {
    m_results.clear();
    m_featureCodes.clear();
}

// Keeps the low 16 bits, and ignores a code whose low half is 0: 0x1000F is stored as 15, 0x10000
// not at all. The order of adding matters, since a record stores its code's position in this list.
void CPPOIOnRouteSearcher::addFeatureCode(int code) {
    const auto low = static_cast<std::uint16_t>(code & 0xFFFF);
    if (low != 0) m_featureCodes.push_back(low);
}

void CPPOIOnRouteSearcher::setSearchDistance(float metres) {
    data::CPObjectCache* objects = nullptr;
    base::ignoreResult(data::getObjectCache(&objects), "the cache manager is made on first use and always answered");
    m_searchDistance = metres;
    m_searchDistanceSquared = metres * metres;
    // Rectangles and distances to the line are compared in map units, so the conversion is done
    // once here. Without an object cache the metres are taken as units unchanged.
    m_searchDistanceUnits = objects ? static_cast<float>(objects->metersToUnits(metres)) : metres;
    m_searchDistanceUnitsSquared = m_searchDistanceUnits * m_searchDistanceUnits;
}

void CPPOIOnRouteSearcher::setLookAhead(float metres) {
    data::CPObjectCache* objects = nullptr;
    base::ignoreResult(data::getObjectCache(&objects), "the cache manager is made on first use and always answered");
    // The metres go to each record's play info, while extendBackwards measures with the units.
    m_lookAhead = metres;
    m_lookAheadUnits = objects ? static_cast<float>(objects->metersToUnits(metres)) : metres;
}

void CPPOIOnRouteSearcher::sortResults() {
    // Stable, so records of one element stay in the order in which they were found.
    std::stable_sort(m_results.begin(), m_results.end(),
                     [](const SPPOIOnRoute& a, const SPPOIOnRoute& b) { return a.item < b.item; });
}

HRESULT CPPOIOnRouteSearcher::findPOI(const IPRouteElementList* items, int first, int count) {
    data::CPObjectCache* objects = nullptr;
    base::ignoreResult(data::getObjectCache(&objects), "the cache manager is made on first use and always answered");
    if (!items) return E_FAIL;
    m_items = items;
    const int n = items->getCount();
    if (m_featureCodes.empty() || count == 0) {
        m_refresh = 0;
        return S_OK;
    }
    sortResults();
    std::erase_if(m_results, [&](const SPPOIOnRoute& r) { return r.item < first; });
    int end = first + count;
    int start = first;
    // Relies on the sort above. With first 10, count 20 and records on items 12, 25 and 31, the
    // last one below 30 is on 25: the search resumes at 26 and the record on 31 is dropped. base()
    // of the reverse iterator points just past the record found, where the erasing must begin.
    auto last = std::find_if(m_results.rbegin(), m_results.rend(), [&](const SPPOIOnRoute& r) { return r.item < end; });
    if (last == m_results.rend()) {
        m_results.clear();
    } else {
        start = last->item + 1;
        m_results.erase(last.base(), m_results.end());
    }
    if (end >= n) end = n - 1;
    // The end is inclusive, so the element at first + count is searched too when the route has
    // one; its old records were erased above.
    for (int i = std::max(start, 0); i <= end; ++i) {
        const IPRouteElement* element = items->getAt(i);
        if (!element || element->isPointItem() || !element->getLineGeometry()) continue;
        geometry::CPPOINT min{}, max{};
        if (base::failed(element->getBoundingBox(&min, &max))) continue;
        base::SPDRect rect;
        // The element's box widened by the search distance on every side. It selects the
        // collections and is also qualify's first, cheap test.
        rect.left = min.x - m_searchDistanceUnits;
        rect.right = max.x + m_searchDistanceUnits;
        rect.bottom = min.y - m_searchDistanceUnits;
        rect.top = max.y + m_searchDistanceUnits;
        data::CPCollectionArray regions;
        if (objects) {
            const auto& caches = objects->getCaches();
            for (std::uint32_t c = 0; c < caches.getSize(); ++c)
                base::ignoreResult(
                    caches[c]->getObjectsByLayer(kPOILayer, rect, regions),
                    "a list that cannot be read stays empty or short, and what follows works with what it holds");
        }
        searchRegions(i, rect, &regions);
        for (std::uint32_t r = 0; r < regions.getSize(); ++r)
            if (regions[r]) regions[r]->releaseUnused();
        regions.removeAll();
    }
    sortResults();
    m_refresh = 0;
    return S_OK;
}

// gathered must point to a data::CPCollectionArray; it is cast without a check.
void CPPOIOnRouteSearcher::searchRegions(int item, const base::SPDRect& rect, void* gathered) {
    auto& regions = *static_cast<data::CPCollectionArray*>(gathered);
    std::set<data::IDObject_t> seen;
    for (std::uint32_t r = 0; r < regions.getSize(); ++r) {
        auto& region = regions[r];
        if (!region) continue;
        if (region->getFileIndex() >= 0 && region->getFileIndex() <= kLastDataFileIndex)
            data::registerCachedRegion(region->getFileIndex(), region->getRegionKey() & 0x7FFF);
        for (std::size_t code = 0; code < m_featureCodes.size(); ++code) {
            data::SPCollectionPos iterator;
            if (base::failed(region->findFirstOfFeatureCode(&iterator, m_featureCodes[code]))) continue;
            while (iterator.position != 0) {
                // Tells a failed fetch that moved on, which costs one entry, from one that stayed
                // put, which would repeat forever.
                const std::int32_t before = iterator.position;
                base::CPSmartPtr<data::CPObject> object;
                const HRESULT hr = region->getNextOfFeatureCode(&iterator, &object);
                if (base::failed(hr) || !object) {
                    if (iterator.position == before) break;  // a walk that cannot move on ends here
                    continue;
                }
                data::IDObject_t id = 0;
                object->getId(&id);
                // An object met again in another region or under another code is skipped for this
                // element, even if it was rejected the first time. The set is new for each
                // element, so a later element may test the object again.
                if (!seen.insert(id).second) continue;
                auto* poi = dynamic_cast<features::CPPOI*>(object.get());
                geometry::CPPOINT p{};
                if (!poi || base::failed(poi->getPosition(&p))) continue;
                float offRoute = 0, along = 0;
                if (!qualify(item, p, rect, &offRoute, &along, m_featureCodes[code])) continue;
                SPPOIOnRoute record;
                record.item = item;
                record.featureCodePosition = static_cast<int>(code);
                record.along = along;
                record.offRoute = offRoute;
                record.featureCode = m_featureCodes[code];
                record.playInfo = new CPPOIOnRoutePlayInfo(m_lookAhead);
                char16_t text[kTextLength] = {};
                if (base::succeeded(poi->getComment(text, kTextLength))) record.comment = text;
                // Clears the comment text, so that it cannot be taken for the name.
                text[0] = 0;
                if (base::succeeded(poi->getName(text, kTextLength))) record.name = text;
                record.position = p;
                record.id = id;
                m_results.push_back(record);
                extendBackwards(record);
            }
        }
    }
}

// record must not refer into m_results, because push_back may move the elements while it is still
// being read.
void CPPOIOnRouteSearcher::extendBackwards(const SPPOIOnRoute& record) {
    float along = record.along;
    const int count = m_items->getCount();
    // The test uses the distance before element k is added, so the last copy may exceed the
    // look-ahead. With a look-ahead of 1000, along 300 on item 5, and lengths 400, 500 and 600 for
    // items 4, 3 and 2, copies go to item 4 with 700 and item 3 with 1200, then the loop stops.
    for (int k = std::min(record.item, count) - 1; k >= 0 && m_lookAheadUnits > along; --k) {
        along += lengthOf(*m_items, k);
        SPPOIOnRoute copy = record;
        copy.item = k;
        copy.along = along;
        m_results.push_back(copy);
    }
}

bool CPPOIOnRouteSearcher::qualify(int item, const geometry::CPPOINT& p, const base::SPDRect& rect, float* offRoute,
                                   float* along, std::uint16_t featureCode) const {
    if (p.x < rect.left || p.x > rect.right || p.y < rect.bottom || p.y > rect.top) return false;
    const auto* line = m_items->getAt(item)->getLineGeometry();
    float squared = 0;
    if (!line || !nearestOnLine(*line, p, &squared, along)) return false;
    if (squared > m_searchDistanceUnitsSquared) return false;
    // A point near the start of an element may already have been found from the one before. The
    // walk goes back over point items and short elements until acc, the distance from the start of
    // k to the start of item, reaches kNearStart or the route begins.
    if (*along < kNearStart && item > 0) {
        int k = item - 1;
        float acc = lengthOf(*m_items, k);
        while (k > 0 && (isPoint(*m_items, k) || acc < kNearStart)) {
            --k;
            acc += lengthOf(*m_items, k);
        }
        for (const SPPOIOnRoute& r : m_results) {
            if (r.item != k || r.featureCode != featureCode) continue;
            // The distance along the route from the earlier sighting to this one. With acc 200,
            // r.along 150 and along 30 it is 80, so the candidate is dropped; with r.along 20 it
            // is 210 and it stays. Copies made by extendBackwards match as well, as their along is
            // also measured from the start of k.
            const float d = acc - r.along + *along;
            if (-kSameDistance < d && d < kSameDistance) return false;
        }
    }
    *offRoute = std::sqrt(squared);
    return true;
}

// With oldFirst 10 and newFirst 4, a record on item 8 is dropped and one on item 12 moves to item
// 6.
void CPPOIOnRouteSearcher::rebase(int newFirst, int oldFirst) {
    std::erase_if(m_results, [&](const SPPOIOnRoute& r) { return r.item < oldFirst; });
    if (m_results.empty()) return;
    for (SPPOIOnRoute& r : m_results) {
        r.item += newFirst - oldFirst;
        if (r.playInfo) r.playInfo->setFlags(0, 0);
    }
    if (!m_items) return;
    const int lowest = std::min_element(m_results.begin(), m_results.end(), [](const auto& a, const auto& b) {
                           return a.item < b.item;
                       })->item;
    // Copied out first, since extendBackwards appends to m_results and would invalidate a loop
    // over it.
    std::vector<SPPOIOnRoute> lowestRecords;
    for (const SPPOIOnRoute& r : m_results)
        if (r.item == lowest) lowestRecords.push_back(r);
    // No record lies below the lowest item, so extending from there fills only elements that have
    // none. Each copy continues from the along its record already holds. The additions stay
    // unsorted until sortResults runs again.
    for (const SPPOIOnRoute& r : lowestRecords) extendBackwards(r);
}

}  // namespace routing
