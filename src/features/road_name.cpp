/*
 * Answers questions about a named street by walking its components, the aggregates whose members
 * are the street's roads. getRoads flattens those aggregates into one list, and the display text,
 * the binding to a whole road and the house-number search all start from that list. The joined
 * lines of the components are built on first request, published through an atomic pointer and kept
 * until the street is destroyed. A house-number search reads the numbering text of each road side,
 * works out a position along the road and creates address points there, which are put into the
 * object cache before they reach the caller's list.
 */
#include "features/road.h"

#include "base/text/text_routines.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "features/address_point.h"
#include "features/admin_unit_alike.h"
#include "features/drawing_objects.h"
#include "features/road_aggregate.h"
#include "features/road_search.h"
#include "geometry/polyline_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

namespace {

// Buffers of this size are zeroed before use. getDisplayName offers getName one element less, so
// the last one stays zero and ends the text as long as getName keeps to its limit.
constexpr unsigned kNameCapacity = 256;
constexpr int kSettlementLevel = 8;
// Bounds the climb from a district to its settlement, so that damaged data
// whose parents form a ring cannot hold the caller.
constexpr int kMaxClimb = 16;
constexpr char16_t kParentOpen[] = u" (";
constexpr char16_t kParentClose[] = u")";
constexpr char16_t kPlaceSeparator[] = u", ";

// A street called by a number ("12", "A1") is shown without its place.
bool isNumberLike(const char16_t* text) {
    // The first character may be anything, so "B" alone passes as well as "A1", while "12a" fails
    // on its last character. An empty name is no number.
    if (text[0] == 0) return false;
    for (const char16_t* c = text + 1; *c != 0; ++c) {
        if (*c < u'0' || *c > u'9') return false;
    }
    return true;
}

// The unit's parent as a unit, or null.
CPSmartPtr<CPAdminUnitAlike> parentOf(CPAdminUnitAlike& unit) {
    CPSmartPtr<CPObject> parent;
    // A failed query and a missing parent give the same empty pointer, and so does a parent that
    // is not an admin unit, so callers need a single null test.
    if (base::failed(unit.getParent(&parent)) || !parent) return {};
    return CPSmartPtr<CPAdminUnitAlike>(asAdminUnitAlike(parent.get()));
}

// Writes the settlement of the street's first road, with its parent
// settlement in brackets; false when nothing was written.
bool writePlace(CPRoadName& name, char16_t* text, unsigned maxLength) {
    CPObjectArray roads;
    base::ignoreResult(name.getRoads(roads),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    // The first member alone decides the place: if it is not a road or has no admin unit, later
    // members are not tried. Nothing has been appended yet at any return of false, so the caller's
    // text is unchanged then.
    if (roads.getSize() == 0 || !roads[0]) return false;
    CPRoad* road = asRoad(roads[0].get());
    if (road == nullptr) return false;
    CPSmartPtr<CPAdminUnitAlike> unit;
    if (base::failed(road->getAdminUnit(&unit)) || !unit) return false;
    // Districts and other parts of a settlement lie below it.
    for (int step = 0; step < kMaxClimb && unit->getLevel() > kSettlementLevel; ++step) {
        CPSmartPtr<CPAdminUnitAlike> parent = parentOf(*unit);
        // A unit that names itself as its parent ends the climb at once instead of using up the
        // remaining steps.
        if (!parent || parent.get() == unit.get()) break;
        unit = parent;
    }
    // The climb can end for lack of a parent, by the step limit, or by jumping past the settlement
    // level, so the level is tested again before a name is written.
    if (unit->getLevel() != kSettlementLevel) return false;
    char16_t unitName[kNameCapacity] = {};
    if (unit->getUnitName(unitName, kNameCapacity) != S_OK || unitName[0] == 0) return false;
    appendText(text, maxLength, unitName);
    CPSmartPtr<CPAdminUnitAlike> parent = parentOf(*unit);
    char16_t parentName[kNameCapacity] = {};
    // Brackets appear only when the parent is itself at the settlement level, which gives "Unit
    // (Parent)". The comparison with the unit itself keeps a name from being repeated behind
    // itself.
    if (parent && parent.get() != unit.get() && parent->getLevel() == kSettlementLevel &&
        parent->getUnitName(parentName, kNameCapacity) == S_OK && parentName[0] != 0) {
        appendText(text, maxLength, kParentOpen);
        appendText(text, maxLength, parentName);
        appendText(text, maxLength, kParentClose);
    }
    return true;
}

}  // namespace

HRESULT CPRoadName::queryInterface(std::uint16_t classId, void** out) {
    if (classId == kClassRoadName) {
        *out = this;
        return S_OK;
    }
    if (classId == kClassRoadInfo) {
        // The two casts pick different base parts of this object, each with its own address. The
        // answer travels as a void pointer, so the choice has to be made before the type is lost.
        return answerRoadInfo(static_cast<IPRoadInfo*>(this), static_cast<IPWholeRoadInfo*>(this), out);
    }
    return CPSpatialObject::queryInterface(classId, out);
}

// The text is built front to back as "Unit (Parent), Street". Null text or zero length is accepted
// and leaves nothing written.
HRESULT CPRoadName::getDisplayName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return S_OK;
    text[0] = 0;
    char16_t own[kNameCapacity] = {};
    // The substitute text goes into the same buffer, so a street without a name still gets its
    // place in front of it.
    if (getName(own, kNameCapacity - 1) != S_OK || own[0] == 0) copyText(own, kNameCapacity, kNamelessStreetText);
    // The separator depends on writePlace having written something. A number-like name skips the
    // place lookup altogether.
    if (!isNumberLike(own) && writePlace(*this, text, maxLength)) appendText(text, maxLength, kPlaceSeparator);
    appendText(text, maxLength, own);
    return S_OK;
}

// The street owns the published block, so the vectors handed out by getAggregateGeometries end
// with the street.
CPRoadName::~CPRoadName() { delete m_geometries.load(); }

namespace {

// The joined points of one component, or an empty line when it is no
// aggregate or its points cannot be read.
geometry::CPPolylineGeometry aggregateLine(CPObject* component) {
    // The cast of a null pointer is null, so a component that could not be fetched also ends up as
    // an empty line.
    auto* aggregate = dynamic_cast<data::CPAggregate*>(component);
    if (aggregate == nullptr) return {};
    const int count = aggregate->getPointCount();
    if (count <= 0) return {};
    std::vector<geometry::CPPOINT> points(static_cast<std::size_t>(count));
    if (base::failed(aggregate->copyPoints(points.data()))) return {};
    return geometry::CPPolylineGeometry::copyOf(points.data(), static_cast<std::uint32_t>(count));
}

}  // namespace

// Both vectors are indexed by component number: entry i of one belongs to entry i of the other.
// The pointers stay valid for the life of the street, and the caller must not free them.
HRESULT CPRoadName::getAggregateGeometries(const std::vector<geometry::CPPolylineGeometry>** lines,
                                           const std::vector<base::CPArray<std::int32_t>>** namePoints) {
    if (lines == nullptr || namePoints == nullptr) return base::E_POINTER;
    // The acquire load pairs with the release in the exchange below, so a thread that sees the
    // pointer also sees the finished vectors behind it.
    SPRoadNameGeometries* built = m_geometries.load(std::memory_order_acquire);
    if (built == nullptr) {
        auto block = std::make_unique<SPRoadNameGeometries>();
        const int components = std::max(getComponentCount(), 0);
        block->lines.reserve(static_cast<std::size_t>(components));
        block->namePoints.resize(static_cast<std::size_t>(components));
        for (int i = 0; i < components; ++i) {
            CPSmartPtr<CPObject> component = getComponent(i);
            // An empty line is stored too when the component yields none; leaving it out would
            // shift the later lines away from their name points.
            block->lines.push_back(aggregateLine(component.get()));
            // A failed read may have left some indexes behind, so the entry is emptied rather than
            // kept half filled.
            if (auto* named = dynamic_cast<CPRoadNameAggregate*>(component.get());
                named && base::failed(named->getNamePointIndexes(block->namePoints[static_cast<std::size_t>(i)])))
                block->namePoints[static_cast<std::size_t>(i)].removeAll();
        }
        // The first block published stays; a block built beside it goes.
        SPRoadNameGeometries* expected = nullptr;
        // Two threads may both build a block. The loser's exchange fails and puts the winner's
        // pointer into expected, and its own block is freed by the unique_ptr, so all callers get
        // the same vectors.
        if (m_geometries.compare_exchange_strong(expected, block.get(), std::memory_order_acq_rel))
            built = block.release();
        else
            built = expected;
    }
    *lines = &built->lines;
    *namePoints = &built->namePoints;
    return S_OK;
}

// Members are appended to whatever the list already holds, in component and then member order, and
// repeated members are kept. Null members are dropped, but nothing checks that a member is a road,
// which is why the callers pass each one through asRoad.
HRESULT CPRoadName::getRoads(CPObjectArray& list) {
    const int components = getComponentCount();
    for (int i = 0; i < components; ++i) {
        CPSmartPtr<CPObject> component = getComponent(i);
        auto* aggregate = dynamic_cast<data::CPAggregate*>(component.get());
        if (aggregate == nullptr) continue;
        const int members = aggregate->getMemberCount();
        for (int m = 0; m < members; ++m) {
            CPSmartPtr<CPObject> member = aggregate->getMember(m);
            if (member) list.add(member);
        }
    }
    return S_OK;
}

// Takes the first member that is a road. Without one the result is still S_OK with a null road, so
// callers have to test the pointer and not just the result.
HRESULT CPRoadName::getNearestRoadElement(CPSmartPtr<CPRoad>* road) {
    if (road == nullptr) return S_OK;
    *road = nullptr;
    CPObjectArray roads;
    base::ignoreResult(getRoads(roads),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t i = 0; i < roads.getSize(); ++i) {
        if (CPRoad* first = asRoad(roads[i].get())) {
            *road = CPSmartPtr<CPRoad>(first);
            break;
        }
    }
    return S_OK;
}

HRESULT CPRoadName::getNearestRoadElementFrom(const geometry::SPFPoint* from, CPSmartPtr<CPRoad>* road,
                                              geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) {
    // Cleared first, so that the early failures below leave a null road rather than an old one.
    if (road != nullptr) *road = nullptr;
    CPObjectArray roads;
    base::ignoreResult(getRoads(roads),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    // These are borrowed pointers; the roads list above holds the references and has to outlive
    // them.
    std::vector<CPRoad*> lines;
    for (std::uint32_t i = 0; i < roads.getSize(); ++i) {
        if (CPRoad* member = asRoad(roads[i].get())) lines.push_back(member);
    }
    // A point at exactly (0, 0) is treated like a missing one and takes the branch for the first
    // road.
    if (from != nullptr && (from->x != 0.0f || from->y != 0.0f)) {
        const geometry::CPPointGeometry at(base::truncToInt(from->x), base::truncToInt(from->y));
        for (CPRoad* member : lines) {
            const geometry::CPPolylineGeometry* line = member->getPolyline();
            int on = 0;
            // The point has to lie on a member's line; being near is not enough. A member without
            // a line, or whose test fails, is passed over, and the first one that holds the point
            // gives the answer.
            if (line == nullptr || base::failed(line->isPointOnLine(&at, &on)) || !on) continue;
            return member->getNearestRoadElementFrom(from, road, onRoad, reference);
        }
        return E_FAIL;
    }
    // No point given: the first road, measured from the end of its line.
    if (lines.empty()) return E_FAIL;
    const geometry::CPPolylineGeometry* line = lines.front()->getPolyline();
    double length = 0.0;
    geometry::CPPointGeometry end;
    // The point at a distance equal to the full length is the line's last point, and it becomes
    // the reference from which the first road binds itself.
    if (line == nullptr || base::failed(line->getLength(&length)) ||
        base::failed(line->getPointAtDistance(&length, &end))) {
        return E_FAIL;
    }
    const geometry::SPFPoint last{static_cast<float>(end.getPoint()->x), static_cast<float>(end.getPoint()->y)};
    return lines.front()->getNearestRoadElementFrom(&last, road, onRoad, reference);
}

// Unlike writePlace, this does not climb: a street whose admin unit is a district gives 0, as does
// one without a unit.
std::uint16_t CPRoadName::getSettlementFeatureCode() {
    CPSmartPtr<CPAdminUnitAlike> unit;
    if (base::failed(getAdminUnit(&unit)) || !unit) return 0;
    return unit->getLevel() == kSettlementLevel ? unit->getFeatureCode() : 0;
}

// The street's own id decides which data file is looked up. findHouseNumber refuses to search when
// there is none.
bool CPRoadName::hasDataFileCache() {
    data::IDObject_t id = data::kNullObjectId;
    getId(&id);
    return data::CPKVDFCache::fromObjectId(id) != nullptr;
}

namespace {

constexpr int kNumberingCapacity = 1024;
// Placed points lie this far beside the road, in metres.
constexpr double kSideOffsetMetres = 15.0;
constexpr double kLetterScale = 255.0;

// The number that text starts with; 0 without digits.
double numberOf(std::u16string_view text) {
    // A view into a list such as "12,14" has no terminator of its own, so the piece is copied
    // before the conversion, which takes a bare pointer.
    const std::u16string copy(text);
    return base::wcsToDouble(copy.c_str());
}

// A house number's value: the part before "/" counts; a trailing letter adds
// its code over 255, so that 12a lies between 12 and 13.
double houseValue(std::u16string_view text) {
    text = text.substr(0, text.find(u'/'));
    if (text.empty()) return 0;
    const char16_t last = text.back();
    if (last >= u'0' && last <= u'9') return numberOf(text);
    // With the code of 'a' being 97, "12a" becomes 12 + 97/255, about 12.38, and "12b" about
    // 12.384. Just one trailing character is taken off.
    return numberOf(text.substr(0, text.size() - 1)) + last / kLetterScale;
}

// A range bound: the given part of the item around "/", without a trailing letter.
double boundValue(std::u16string_view item, bool first) {
    const auto slash = item.find(u'/');
    // For the item "12/14" the first bound is 12 and the last is 14. An item without a slash
    // serves as either bound.
    if (slash != std::u16string_view::npos) item = first ? item.substr(0, slash) : item.substr(slash + 1);
    if (!item.empty() && (item.back() < u'0' || item.back() > u'9')) item.remove_suffix(1);
    return numberOf(item);
}

std::vector<std::u16string_view> splitItems(std::u16string_view text) {
    std::vector<std::u16string_view> items;
    // The result has at least one item, even for empty text, so matchList may use front() and
    // back() without a test. Empty pieces are kept: "1,,3" gives three items. The items are views
    // into the caller's text.
    for (std::size_t start = 0;;) {
        const auto comma = text.find(u',', start);
        items.push_back(
            text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start));
        if (comma == std::u16string_view::npos) return items;
        start = comma + 1;
    }
}

long long integerPart(double value) { return static_cast<long long>(value); }

// One house-number request against one road side.
struct HouseNumberMatch {
    // The matcher is filled by position in findHouseNumber, so the order of these fields matters.
    // It holds references and a view, and must not outlive the call that made it.
    CPRoadName& name;
    CPRoad& road;
    std::u16string_view request;
    double low = 0;   // q_lo: the requested number
    double high = 0;  // q_hi: the end of a requested range
    CPObjectArray& results;

    // Places one point at fraction t of the road's length, offset to a side.
    bool place(double t, double offset, const std::u16string& street, const std::u16string& number) {
        // Gives false without touching results when any step fails. The new point is added to
        // results as the last step, after its position, texts and road id are set.
        data::CPObjectCache* cache = nullptr;
        geometry::CPPolylineGeometry* line = road.getPolyline();
        if (base::failed(data::getObjectCache(&cache)) || cache == nullptr || line == nullptr) return false;
        double length = 0;
        if (base::failed(line->getLength(&length))) return false;
        // t is turned into a distance along the line, so 0.25 on a line of length 800 gives 200.
        // The sign of offset selects the side of the road.
        const double distance = t * length, side = cache->metersToUnits(kSideOffsetMetres) * offset;
        geometry::CPPointGeometry at;
        if (base::failed(line->getPointAtDistance(&distance, &side, &at))) return false;
        CPSmartPtr<CPObject> created;
        if (base::failed(
                cache->createObject(kClassMemoryAddressPoint, &created, kFeatureCodePlacedAddressPoint, nullptr)) ||
            !created) {
            return false;
        }
        void* part = nullptr;
        if (base::failed(created->queryInterface(kClassMemoryAddressPoint, &part)) || part == nullptr) return false;
        auto* point = static_cast<CPMemoryAddressPointImplementation*>(part);
        point->setPosition(at);
        point->setTexts(nullptr, street.c_str(), number.c_str());
        data::IDObject_t roadId = data::kNullObjectId;
        road.getId(&roadId);
        point->setRoadId(roadId);
        // A point the memory cache does not hold could not be found again by its id.
        if (base::failed(cache->addObject(created))) return false;
        results.add(created);
        return true;
    }

    // The full form carries the place in front of the street name, the short form the bare name.
    // List matches use the first and range matches the second.
    std::u16string streetText(bool full) {
        char16_t text[kNumberingCapacity] = {};
        if (full) {
            base::ignoreResult(name.getDisplayName(text, kNumberingCapacity),
                               "a text that cannot be read is left empty, and the empty text is the answer");
        } else {
            base::ignoreResult(name.getName(text, kNumberingCapacity),
                               "a text that cannot be read is left empty, and the empty text is the answer");
        }
        return text;
    }

    // Numbers are listed one by one here, so the position comes from the rank of the request and
    // not from its value. In "2,4,6,8" a request for 4 has one smaller item, so t = 2/6; in
    // "8,6,4,2" the same request gives 1 - 2/6, or 4/6. Adding 2 to the count keeps points off
    // both ends of the line.
    int matchList(std::u16string_view list, int side) {
        const auto items = splitItems(list);
        double first = boundValue(items.front(), true), last = boundValue(items.back(), false);
        const bool descending = last < first;
        if (descending) std::swap(first, last);
        if (low < first || low > last) return 0;
        int smaller = 0;
        for (const auto item : items) {
            if (houseValue(item) < low) ++smaller;
        }
        const double n = static_cast<double>(items.size());
        double t = (1 + smaller) / (n + 2);
        if (descending) t = 1 - t;
        bool placed = false;
        for (const auto item : items) {
            // The bounds test above is a quick way out; the decision is by exact text. A 5 within
            // "2,4,6,8" places nothing, and a text that occurs twice is placed twice.
            if (item != request) continue;
            placed |= place(t, side == 1 ? 1.0 : -1.0, streetText(true), std::u16string(item));
        }
        return placed ? 1 : 0;
    }

    // Only the ends of the numbering are given here, and positions are interpolated between them.
    // Without a comma the text is a single number that has to equal the request as text.
    int matchRange(std::u16string_view range, int side, int step) {
        const auto comma = range.find(u',');
        double from = 0, to = 0;
        if (comma == std::u16string_view::npos) {
            if (range != request) return 0;
            from = to = low = high = numberOf(range);
        } else {
            from = numberOf(range.substr(0, comma));
            to = numberOf(range.substr(comma + 1));
        }
        const bool descending = to < from;
        if (descending) std::swap(from, to);
        // With a step of 2 a side holds numbers of one parity, so 12 is turned away from "1,19".
        // Integer parts are compared, which lets 12a count as even.
        if (step == 2 && integerPart(from) % 2 != integerPart(low) % 2) return 0;
        if (low < from || low > to) return 0;
        const double span = static_cast<double>(std::llabs(integerPart(to) - integerPart(from)));
        const std::u16string street = streetText(false);
        // On "1,9" a request of "5/9" visits 5, 7 and 9, with t = 4/10, 6/10 and 8/10. A request
        // that runs past the side's last number stops there.
        for (double v = low; v <= high && v <= to; v += step) {
            double t = (v - from) / (span + 2);
            if (descending) t = 1 - t;
            char digits[32];
            std::snprintf(digits, sizeof digits, "%d", static_cast<int>(v));
            place(t, side == 1 ? -1.0 : 1.0, street,
                  std::u16string(digits, digits + std::char_traits<char>::length(digits)));
        }
        // Reaching this point counts as a match whether or not place succeeded, unlike matchList,
        // which reports a match only when a point was placed.
        return 1;
    }

    int match(std::u16string_view numbering, int side) {
        if (request.empty() || numbering.empty()) return 0;
        const char16_t scheme = numbering.front();
        const bool digit = scheme >= u'0' && scheme <= u'9';
        if (!digit) numbering.remove_prefix(1);
        if (numbering.empty()) return 0;
        if (scheme == u'I') return matchList(numbering, side);
        if (scheme == u'M') return matchRange(numbering, side, 1);
        if (scheme == u'R' || digit) return matchRange(numbering, side, 2);
        return 0;
    }
};

}  // namespace

// Appends to results and stops at the first road side that matches. The returned value is that of
// the last numbering read, not of the match, so callers learn of a hit from results. If no member
// is a road, E_FAIL remains.
HRESULT CPRoadName::findHouseNumber(const char16_t* houseNumber, CPObjectArray& results) {
    if (!hasDataFileCache()) return base::E_POINTER;
    CPObjectArray roads;
    base::ignoreResult(getRoads(roads),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    if (roads.getSize() == 0) return E_FAIL;
    const std::u16string_view request = houseNumber != nullptr ? houseNumber : u"";
    const auto slash = request.find(u'/');
    const double low = houseValue(request);
    // "12/14" gives low 12 and high 14; without a slash both are the same.
    const double high = slash == std::u16string_view::npos ? low : houseValue(request.substr(slash + 1));
    HRESULT last = E_FAIL;
    for (std::uint32_t i = 0; i < roads.getSize(); ++i) {
        CPRoad* road = asRoad(roads[i].get());
        if (road == nullptr) continue;
        // A new matcher for each road starts from the original bounds, since matchRange may
        // overwrite low and high.
        HouseNumberMatch matcher{*this, *road, request, low, high, results};
        char16_t numbering[kNumberingCapacity] = {};
        last = road->getHouseNumbersSide1(numbering, kNumberingCapacity);
        if (matcher.match(numbering, 1) == 1) break;
        // Emptied so that a failed read of the second side cannot leave the first side's text to
        // be matched again.
        numbering[0] = 0;
        last = road->getHouseNumbersSide2(numbering, kNumberingCapacity);
        if (matcher.match(numbering, 0) == 1) break;
    }
    return last;
}

}  // namespace features
