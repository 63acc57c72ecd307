/*
 * Answers questions about one road element (line, texts, ids, way kind, map road, graph links) for
 * two forms of road data. A lookup first tries the element as a routing-level road through
 * routingLevel, and when that fails it falls back to the road object that wholeRoad takes from the
 * object cache. CPRoadElementReader keeps what it found between calls, so an element must be read
 * before its getters give anything, and several free functions just wrap a temporary reader. The
 * last two functions translate between elements and graph links, again trying the routing-level
 * answer first.
 */
#include "routing/directions/road_piece.h"

#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "features/fc_road_el.h"
#include "features/k5_fc_road.h"
#include "features/road.h"
#include "features/road_search.h"
#include "features/route_number_order.h"
#include "routing/directions/polyline_join.h"

#include <algorithm>

namespace directions {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

namespace {

// The result decides which form of road data the caller works with: true means out now holds the
// element's road, false sends the caller to wholeRoad. A null element is false without touching
// out.
bool routingLevel(const kernel::SPObjectRef& element, features::CPFCRoadEl* out) {
    return !element.isNull() && base::succeeded(out->setSourceById(element));
}

/// The whole road a device-form reference names.
CPSmartPtr<data::CPObject> wholeRoad(const kernel::SPObjectRef& element) {
    // A whole road is a single element, so an index other than 0 cannot name one.
    if (element.isNull() || element.index != 0) return nullptr;
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return nullptr;
    CPSmartPtr<data::CPObject> object;
    const data::IDObject_t id = element.id;
    if (base::failed(cache->getObject(&id, &object)) || !object) return nullptr;
    // Objects that are not roads are turned away here, which lets callers use the result of
    // features::asRoad without a null test.
    if (features::asRoad(object.get()) == nullptr) return nullptr;
    return object;
}

// Clears the text and yields the failure code in one step, so a caller can end with a single
// return and never leave stale text in the buffer.
HRESULT emptyText(char16_t* buffer, unsigned size) {
    if (buffer && size) buffer[0] = 0;
    return E_FAIL;
}

}  // namespace

namespace {

// Without a cache, or with a scale that is zero or negative, the answer is 1.0. It is therefore
// above zero in each of these cases, and metresToUnits can divide by it. With a scale of 0.5, 10
// units are 5 metres and 5 metres are 10 units.
double metresPerUnit() {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return 1.0;
    const double scale = cache->getStoredMetresPerUnit();
    return scale > 0.0 ? scale : 1.0;
}

}  // namespace

double unitsToMetres(double units) { return units * metresPerUnit(); }

double metresToUnits(double metres) { return metres / metresPerUnit(); }

void CPRoadElementReader::read(const kernel::SPObjectRef& element) {
    // Must be worked out before m_element is overwritten, since it compares the new id with the
    // old one. It holds only for routing-level roads; a whole road is looked up again on each
    // read.
    const bool sameRoad = m_routingLevel && !element.isNull() && element.id == m_element.id;
    m_element = element;
    // The whole road belongs to the previous element, so both the pointer and its flag are dropped
    // before any getter can run.
    m_wholeRead = false;
    m_whole = nullptr;
    if (sameRoad) {
        // Only the element index moves, for example from element 2 to element 3 of the same road;
        // the road already fetched stays in place and no lookup is made.
        m_routing.setSource(m_routing.getSource(), static_cast<std::uint16_t>(element.index));
        return;
    }
    // A null element would leave the previous road set: nothing may be read of it now.
    if (element.isNull()) m_routing.setSource(nullptr, features::kNoRoadElement);
    m_routingLevel = routingLevel(element, &m_routing);
}

// Fetches the whole road on first use. The flag, not the pointer, records that the lookup was
// made, so a failed one is not repeated. For a routing-level element the answer is null. The
// returned pointer is held by m_whole and is good only until the next read.
data::CPObject* CPRoadElementReader::getWholeRoad() {
    if (!m_wholeRead && !m_routingLevel) m_whole = wholeRoad(m_element);
    m_wholeRead = true;
    return m_whole.get();
}

HRESULT CPRoadElementReader::getLine(geometry::CPPolylineGeometry* out) {
    const geometry::CPPolylineGeometry* line = nullptr;
    // Declared outside the branch because line may point at it until the points have been copied
    // below.
    geometry::CPPolylineGeometry piece;
    if (m_routingLevel) {
        // The element's stretch of its road's line, copied once into the answer.
        features::CPFCRoad* road = m_routing.getSource();
        if (road && base::succeeded(road->getElementPolyline(m_routing.getIndex(), &piece))) line = &piece;
    } else if (data::CPObject* road = getWholeRoad()) {
        void* spatial = nullptr;
        if (base::succeeded(road->queryInterface(data::kClassSpatialObject, &spatial)) && spatial) {
            // The shape is only borrowed from the road object, which m_whole keeps alive while the
            // points are copied. A shape that is not a polyline leaves line null and ends in
            // E_FAIL.
            geometry::CPGeometry* shape = static_cast<data::CPSpatialObject*>(spatial)->getGeometry();
            if (shape && shape->getGeometryType() == geometry::kClassPolyline)
                line = static_cast<const geometry::CPPolylineGeometry*>(shape);
        }
    }
    if (!line || line->getPointCount() == 0) return E_FAIL;
    // The points are copied so that out does not depend on the road or on the local piece. On
    // failure out has not been touched.
    auto* copy = new base::CPPOINT[line->getPointCount()];
    std::copy_n(line->getPoints(), line->getPointCount(), copy);
    out->setPoints(line->getPointCount(), copy, 0);
    return S_OK;
}

HRESULT CPRoadElementReader::getLineOnce(geometry::CPPolylineGeometry* out) {
    features::CPK5FCRoadImpl* stored = m_routingLevel ? features::asK5FCRoad(m_routing.getSource()) : nullptr;
    // Whole roads and routing-level roads of another class have no partial decoding, so they take
    // the ordinary path.
    if (!stored) return getLine(out);
    // Kept per thread, so repeated calls can reuse the vector's memory and threads do not share
    // it. The result still gets its own array, as the next call writes to this one.
    thread_local std::vector<base::CPPOINT> points;
    if (!stored->readElementPoints(m_routing.getIndex(), points) || points.empty()) return E_FAIL;
    auto* copy = new base::CPPOINT[points.size()];
    std::copy(points.begin(), points.end(), copy);
    out->setPoints(static_cast<std::uint32_t>(points.size()), copy, 0);
    return S_OK;
}

base::SPTextId CPRoadElementReader::getNameId() {
    if (m_routingLevel) return m_routing.getNameId();
    // A whole road's name is its road-name object: the object's id stands for the text.
    data::CPObject* road = getWholeRoad();
    if (!road) return {};
    features::CPRoad* whole = features::asRoad(road);
    CPSmartPtr<data::CPObject> name;
    data::IDObject_t id = 0;
    if (!whole->hasName() || base::failed(whole->getRoadName(&name)) || !name) return {};
    name->getId(&id);
    if (id == 0) return {};
    // The object id is split into its low eight bits and the rest: id 0x1234 gives the parts 0x34
    // and 0x12. getNumberId and getRoadElementPreferredNumber split ids the same way, which keeps
    // their results comparable.
    return base::SPTextId(static_cast<std::uint8_t>(id & 0xFFu), id >> 8);
}

base::SPTextId CPRoadElementReader::getNumberId() {
    if (m_routingLevel) return m_routing.getNumberId(0);
    data::CPObject* road = getWholeRoad();
    if (!road) return {};
    features::CPObjectArray numbers;
    base::ignoreResult(features::asRoad(road)->getRouteNumbers(numbers),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    data::IDObject_t id = 0;
    // A failed read leaves the array to be judged by its size, so the size is tested before the
    // first entry is looked at.
    if (numbers.getSize() == 0 || !numbers[0]) return {};
    numbers[0]->getId(&id);
    if (id == 0) return {};
    return base::SPTextId(static_cast<std::uint8_t>(id & 0xFFu), id >> 8);
}

int CPRoadElementReader::getWayKind() const { return m_routingLevel ? m_routing.getSourceValue() : 0; }

HRESULT CPRoadElementReader::getMapRoad(CPSmartPtr<data::CPObject>* out) {
    // A routing-level road has to be asked for its map road, while a whole road is the map road
    // itself.
    if (m_routingLevel) return m_routing.getDetailRoad(out);
    *out = getWholeRoad();
    return *out ? S_OK : E_FAIL;
}

HRESULT getRoadElementLine(const kernel::SPObjectRef& element, geometry::CPPolylineGeometry* out) {
    // The reader lives for this one call, which is the case getLineOnce is meant for.
    return CPRoadElementReader(element).getLineOnce(out);
}

HRESULT getRoadElementName(const kernel::SPObjectRef& element, char16_t* buffer, unsigned size) {
    if (!buffer || size == 0) return E_FAIL;
    // Cleared before any lookup, so a caller who ignores the result still finds a terminated
    // string.
    buffer[0] = 0;
    features::CPFCRoadEl routing;
    if (routingLevel(element, &routing)) return routing.getName(buffer, size);
    const CPSmartPtr<data::CPObject> road = wholeRoad(element);
    if (!road) return emptyText(buffer, size);
    features::CPRoad* whole = features::asRoad(road.get());
    CPSmartPtr<data::CPObject> name;
    if (!whole->hasName() || base::failed(whole->getRoadName(&name)) || !name) return emptyText(buffer, size);
    const HRESULT hr = name->getName(buffer, size);
    buffer[size - 1] = 0;
    // A successful read that yields an empty text counts as having no name, so success here means
    // there is something to show.
    return base::succeeded(hr) && buffer[0] ? S_OK : emptyText(buffer, size);
}

HRESULT getRoadElementDisplayName(const kernel::SPObjectRef& element, char16_t* buffer, unsigned size) {
    if (!buffer || size == 0) return E_FAIL;
    buffer[0] = 0;
    features::CPFCRoadEl routing;
    if (routingLevel(element, &routing)) return routing.getDisplayName(buffer, size);
    const CPSmartPtr<data::CPObject> road = wholeRoad(element);
    if (!road) return emptyText(buffer, size);
    const HRESULT hr = road->getDisplayName(buffer, size);
    buffer[size - 1] = 0;
    return hr;
}

base::SPTextId getRoadElementNameId(const kernel::SPObjectRef& element) {
    return CPRoadElementReader(element).getNameId();
}

base::SPTextId getRoadElementNumberId(const kernel::SPObjectRef& element) {
    return CPRoadElementReader(element).getNumberId();
}

// For a routing-level element this walks every element of its road, not just the one passed in,
// because the answer describes the road as a whole.
std::vector<std::u16string> getRoadTexts(const kernel::SPObjectRef& element) {
    std::vector<std::u16string> texts;
    char16_t text[256];
    // Takes the shared text buffer after each read and keeps it only if the read succeeded, the
    // text is not empty and it is not in the list yet. Reads of "7", "7" and "8" leave "7" and
    // "8". The buffer is emptied before each read so that an earlier text cannot be added again.
    auto add = [&](HRESULT hr) {
        text[255] = 0;
        if (base::succeeded(hr) && text[0] && std::find(texts.begin(), texts.end(), text) == texts.end())
            texts.emplace_back(text);
    };
    features::CPFCRoadEl routing;
    if (routingLevel(element, &routing)) {
        features::CPFCRoad* road = routing.getSource();
        for (int e = 0; e < road->getElementCount(); ++e) {
            text[0] = 0;
            // A zero reference means the element carries no name, so the read is skipped.
            if (road->getElementNameRef(e) != 0) add(road->getElementName(e, text, 256));
            for (int n = 0; n < road->getElementNumberCount(e); ++n) {
                text[0] = 0;
                if (road->getElementNumberRef(e, n) != 0) add(road->getElementNumber(e, n, text, 256));
            }
        }
        return texts;
    }
    const CPSmartPtr<data::CPObject> road = wholeRoad(element);
    if (!road) return texts;
    features::CPRoad* whole = features::asRoad(road.get());
    CPSmartPtr<data::CPObject> name;
    text[0] = 0;
    if (whole->hasName() && base::succeeded(whole->getRoadName(&name)) && name) add(name->getName(text, 256));
    features::CPObjectArray numbers;
    base::ignoreResult(whole->getRouteNumbers(numbers),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    for (std::uint32_t i = 0; i < numbers.getSize(); ++i) {
        text[0] = 0;
        if (numbers[i]) add(numbers[i]->getName(text, 256));
    }
    return texts;
}

HRESULT getRoadEnds(const kernel::SPObjectRef& element, base::CPPOINT* first, base::CPPOINT* last) {
    features::CPFCRoadEl routing;
    const geometry::CPPolylineGeometry* line = nullptr;
    geometry::CPPolylineGeometry own;
    if (routingLevel(element, &routing)) {
        // This is the line of the complete road rather than of the element's stretch. For a whole
        // road the two are the same, so the other branch can use the element's line.
        line = routing.getSource()->getPolyline();
    } else if (base::succeeded(getRoadElementLine(element, &own))) {
        line = &own;
    }
    if (!line || line->getPointCount() == 0) return E_FAIL;
    *first = line->getPoints()[0];
    *last = line->getPoints()[line->getPointCount() - 1];
    return S_OK;
}

base::SPTextId getRoadElementPreferredNumber(const kernel::SPObjectRef& element, char16_t* buffer, unsigned size) {
    if (!buffer || size == 0) return {};
    buffer[0] = 0;
    struct Candidate {
        base::SPTextId id;
        std::u16string text;
    };
    std::vector<Candidate> candidates;
    char16_t text[256];
    features::CPFCRoadEl routing;
    if (routingLevel(element, &routing)) {
        for (int n = 0; n < routing.getRoadNumberCount(); ++n) {
            text[0] = 0;
            base::ignoreResult(routing.getNumber(text, 256, n),
                               "a text that cannot be read is left empty, and the empty text is the answer");
            text[255] = 0;
            candidates.push_back({routing.getNumberId(n), text});
        }
    } else if (const CPSmartPtr<data::CPObject> road = wholeRoad(element)) {
        features::CPObjectArray numbers;
        base::ignoreResult(features::asRoad(road.get())->getRouteNumbers(numbers),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        for (std::uint32_t i = 0; i < numbers.getSize(); ++i) {
            if (!numbers[i]) continue;
            data::IDObject_t id = 0;
            numbers[i]->getId(&id);
            text[0] = 0;
            base::ignoreResult(numbers[i]->getName(text, 256),
                               "a text that cannot be read is left empty, and the empty text is the answer");
            text[255] = 0;
            candidates.push_back({base::SPTextId(static_cast<std::uint8_t>(id & 0xFFu), id >> 8), text});
        }
    }
    // Candidates are compared only after the list is complete, since a pointer into the vector
    // would not survive its growth. The strict comparison keeps the earlier candidate when two
    // rank equally.
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates) {
        if (best == nullptr ||
            features::compareRouteNumbers(features::SPRouteNumberSortItem::fromText(c.text.c_str()),
                                          features::SPRouteNumberSortItem::fromText(best->text.c_str())) < 0)
            best = &c;
    }
    if (!best) return {};
    // One place is reserved for the terminator: with a size of 4, "E30a" is cut to "E30". The id
    // returned is still that of the uncut number.
    const std::size_t n = std::min<std::size_t>(best->text.size(), size - 1);
    std::copy_n(best->text.begin(), n, buffer);
    buffer[n] = 0;
    return best->id;
}

int getRoadElementWayKind(const kernel::SPObjectRef& element) { return CPRoadElementReader(element).getWayKind(); }

HRESULT getRoadElementMapRoad(const kernel::SPObjectRef& element, CPSmartPtr<data::CPObject>* out) {
    return CPRoadElementReader(element).getMapRoad(out);
}

int getRoadElementGraphLinks(data::CPRoadGraph* graph, const kernel::SPObjectRef& element, data::IDLinkGlobal_t* links,
                             int capacity) {
    if (element.isNull() || capacity <= 0) return 0;
    const int count = features::getRoadElementLinks(element, links, capacity);
    // The graph is asked only when the first lookup found nothing, and only for index 0, because
    // it files its links under the road's id without an element index.
    if (count > 0 || !graph || element.index != 0) return count;
    const int whole = std::min(graph->countObjectLinks(element.id), capacity);
    // A road without listed object links may still have a first link, which then stands as its
    // only one. The capacity is at least 1 here, so writing the first entry is within bounds.
    if (whole == 0) {
        const data::IDLinkGlobal_t first = graph->getFirstLink(element.id);
        if (first == data::kNullLink) return 0;
        links[0] = first;
        return 1;
    }
    int n = 0;
    for (int k = 0; k < whole; ++k) {
        const data::IDLinkGlobal_t link = graph->getObjectLink(element.id, k);
        // Null links are left out and the rest closed up: A, null, B becomes A, B with a count of
        // 2.
        if (link != data::kNullLink) links[n++] = link;
    }
    return n;
}

kernel::SPObjectRef getGraphLinkRoadElement(data::CPRoadGraph* graph, data::IDLinkGlobal_t link) {
    if (link == data::kNullLink) return {};
    // The reverse of getRoadElementGraphLinks, with the same order of preference: the
    // routing-level element if there is one, otherwise the graph's road as element 0.
    kernel::SPObjectRef element = features::getLinkRoadElement(link);
    if (!element.isNull() || !graph) return element;
    const data::IDObject_t road = graph->getRoad(link);
    if (road == 0) return {};
    return kernel::SPObjectRef(road, 0);
}

}  // namespace directions
