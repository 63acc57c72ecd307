/*
 * Answers questions about one routing-level road from its packed record: names, route numbers,
 * units, bounds, points, part geometries and selection. Decoding is lazy and layered: the header
 * yields the element records, the polyline and the point ranges in them yield element bounds, and
 * the bounds in turn serve runs, hit tests and packed parts. An atomic flag guards each of the
 * steps built here, and callers reach the element, run and part lists only after the step that
 * fills them. Run getters other than the two counts do not build runs, so getNameRunCount or
 * getNumberRunCount has to come first. Texts are kept as references and read into the caller's
 * buffer on request.
 */
#include "features/k5_fc_road.h"

#include "data/bit_reader.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_regular_implementation.h"
#include "data/packed_coords.h"
#include "features/drawing_objects.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"
#include "geometry/calculator_hooks.h"
#include "geometry/point_geometry.h"

#include <algorithm>
#include <limits>
#include <string>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK5FCRoadImpl, CPK5FCRoadImplClass, data::CPK3LineImpl::CPK3LineImplClass)

namespace {

constexpr char16_t kUnnamedElement[] = u"Droga bez nazwy";
constexpr char16_t kJoin[] = u", ";
// Length in char16_t units of the stack buffer for one piece of a composed text. It is also passed
// as the capacity, so buffer and limit stay equal.
constexpr unsigned kRunTextCapacity = 255;
// Matches the 16 entries of partBytes and bounds the part loop whatever count an element holds.
constexpr int kMostParts = 16;

// Edges count as inside, so a point on the joint of two elements lies in both their boxes and the
// caller's search order decides.
bool contains(const CPPOINT& min, const CPPOINT& max, const base::SPDPoint& p) {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

// Touching edges count as overlap. The rectangle must have bottom as its smaller y and top as its
// larger one; swapped, a thin box inside it would be missed.
bool overlaps(const CPPOINT& min, const CPPOINT& max, const base::SPDRect& r) {
    return r.left <= max.x && r.right >= min.x && r.bottom <= max.y && r.top >= min.y;
}

}  // namespace

CPK5FCRoadImpl::~CPK5FCRoadImpl() = default;

const data::CPObjectImplementationClass* CPK5FCRoadImpl::getImplementationClass() {
    return &CPK5FCRoadImplClass::instance();
}

HRESULT CPK5FCRoadImpl::queryInterface(std::uint16_t classId, void** out) { return queryStorageFirst(classId, out); }

// Offsets kept in the element records, such as partGeometryAt, count from the start of this view.
// A record too short for it gives an empty view, so callers need no separate test.
ByteView CPK5FCRoadImpl::fields() { return getRecordView().from(data::recordField(m_id, 0)).value_or(ByteView()); }

// Line operations over the road's polyline.

geometry::CPPolylineGeometry* CPK5FCRoadImpl::getPolyline() {
    // Once built, the line is at hand without finding its block in the record again.
    if (auto* built = builtLine()) return built;
    // The base call is qualified because this class's own getGeometry() hides the overload that
    // takes a block, and itself answers through getPolyline.
    return static_cast<geometry::CPPolylineGeometry*>(CPK3LineImpl::getGeometry(lineBlock()));
}

HRESULT CPK5FCRoadImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    // Qualified on purpose: an unqualified call would be this override again and never end.
    return CPK3LineImpl::getBounds(min, max);
}

int CPK5FCRoadImpl::getRoadPointCount() {
    const geometry::CPPolylineGeometry* line = getPolyline();
    return line != nullptr ? static_cast<int>(line->getPointCount()) : 0;
}

// Both ends are included, so the buffer needs last - first + 1 places: 3 to 5 copies three points.
// A range reaching past the line is refused whole rather than cut short.
HRESULT CPK5FCRoadImpl::copyRange(int first, int last, CPPOINT* buffer) {
    const geometry::CPPolylineGeometry* line = getPolyline();
    if (line == nullptr || buffer == nullptr || first < 0 || last < first ||
        static_cast<std::uint32_t>(last) >= line->getPointCount()) {
        return E_FAIL;
    }
    std::copy(line->getPoints() + first, line->getPoints() + last + 1, buffer);
    return S_OK;
}

HRESULT CPK5FCRoadImpl::copyRoadPoints(CPPOINT* buffer) {
    const int count = getRoadPointCount();
    // An empty road has no last point to name, so it fails here instead of asking for the range 0
    // to -1.
    return count > 0 ? copyRange(0, count - 1, buffer) : E_FAIL;
}

// The scale is ignored. The count is written even on failure, while the points pointer is set only
// on success and then refers to the caller's own buffer, not to the road's storage.
HRESULT CPK5FCRoadImpl::getPointsForScale(CPPOINT* buffer, int, int* count, const CPPOINT** points) {
    *count = getRoadPointCount();
    const HRESULT hr = copyRoadPoints(buffer);
    if (base::succeeded(hr)) *points = buffer;
    return hr;
}

// The reference is the low 24 bits; 0 stands for no name and also answers an element out of range.
std::uint32_t CPK5FCRoadImpl::getElementNameRef(int element) {
    const SPFCRoadElement* e = getElementRecord(element);
    return e != nullptr ? (e->nameRef & 0xFFFFFF) : 0;
}

std::uint32_t CPK5FCRoadImpl::getElementNumberRef(int element, int position) {
    const SPFCRoadElement* e = getElementRecord(element);
    if (e == nullptr || position < 0 || position > 2) return 0;
    return e->numberRefs[position] & 0xFFFFFF;
}

// Searches from the last position down, so the answer is one past the highest position in use:
// references {A, B, 0} give 2.
int CPK5FCRoadImpl::getElementNumberCount(int element) {
    for (int position = 2; position >= 0; --position) {
        if (getElementNumberRef(element, position) != 0) return position + 1;
    }
    return 0;
}

// This getter and the next two unpack header byte 2. For 0x4A (binary 0100 1010) the kind is 2,
// the part mode is 9 & 3 = 1 and the flag is 1.
int CPK5FCRoadImpl::getElementKind(int element) {
    const SPFCRoadElement* e = getElementRecord(element);
    return e != nullptr ? (e->header2 & 7) : 0;
}

int CPK5FCRoadImpl::getElementPartMode(int element) {
    const SPFCRoadElement* e = getElementRecord(element);
    return e != nullptr ? ((e->header2 >> 3) & 3) : 0;
}

int CPK5FCRoadImpl::getElementFlag(int element) {
    const SPFCRoadElement* e = getElementRecord(element);
    return e != nullptr ? ((e->header2 >> 6) & 1) : 0;
}

// Fails only without a buffer. The text is emptied before the read, so reference 0 gives an empty
// text with S_OK, and a failed read is not reported to the caller.
HRESULT CPK5FCRoadImpl::readText(std::uint32_t ref, char16_t* text, unsigned capacity) {
    if (text == nullptr || capacity == 0) return E_FAIL;
    text[0] = 0;
    if (ref != 0) data::CPKVDFCache::readObjectString(m_id, text, static_cast<int>(capacity), ref);
    return S_OK;
}

HRESULT CPK5FCRoadImpl::shortForm(char16_t* text, unsigned capacity) {
    data::CPKVDFCache* cache = data::CPKVDFCache::fromObjectId(m_id);
    if (cache == nullptr || text == nullptr || text[0] == 0) return S_OK;
    // The lookup writes its answer into the same buffer that holds the name, so the key has to be
    // a copy.
    const std::u16string key(text);
    base::ignoreResult(cache->getShortNameIndex().lookup(key.c_str(), text, static_cast<int>(capacity)),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    return S_OK;
}

HRESULT CPK5FCRoadImpl::getElementName(int element, char16_t* text, unsigned capacity) {
    return readText(getElementNameRef(element), text, capacity);
}

HRESULT CPK5FCRoadImpl::getElementShortName(int element, char16_t* text, unsigned capacity) {
    const HRESULT hr = getElementName(element, text, capacity);
    if (base::succeeded(hr))
        base::ignoreResult(shortForm(text, capacity),
                           "shortForm answers S_OK; a name without a short form stays as it was read");
    return hr;
}

HRESULT CPK5FCRoadImpl::getElementNumber(int element, int position, char16_t* text, unsigned capacity) {
    return readText(getElementNumberRef(element, position), text, capacity);
}

HRESULT CPK5FCRoadImpl::getElementUnit(int element, CPSmartPtr<CPAdminUnitAlike>* out) {
    *out = nullptr;
    const SPFCRoadElement* e = getElementRecord(element);
    if (e == nullptr || (e->unitRef & 0xFFFFFF) == 0) return E_FAIL;
    // An object id is the 24-bit reference above an 8-bit file index, and the unit is in the
    // road's own file: reference 0x000123 in file 5 becomes 0x00012305.
    const data::IDObject_t id = ((e->unitRef & 0xFFFFFF) << 8) | static_cast<data::IDObject_t>(data::fileIndexOf(m_id));
    CPSmartPtr<CPObject> unit;
    if (base::failed(fetchObject(id, &unit)) || !unit) return E_FAIL;
    registerCachedRegionOfId(id);
    // queryInterface hands back an untyped pointer, so the cast below is valid only for the class
    // id asked for here. Both a failing call and a null answer count as no unit.
    void* answer = nullptr;
    if (base::failed(unit->queryInterface(kClassAdminUnitAlike, &answer)) || answer == nullptr) return E_FAIL;
    *out = static_cast<CPAdminUnitAlike*>(answer);
    return S_OK;
}

// Bounds.

void CPK5FCRoadImpl::computeBounds() {
    // Quick way out once the bounds exist. The acquire load keeps later reads of the bounds from
    // moving ahead of this check.
    if (m_boundsComputed.load(std::memory_order_acquire)) return;
    decodeHeader();
    // The polyline is built before the lock is taken: building it reads the region.
    const geometry::CPPolylineGeometry* line = getPolyline();
    decodeOnce(m_boundsComputed, [this, line] {
        const std::uint32_t count = line != nullptr ? line->getPointCount() : 0;
        for (SPFCRoadElement& e : m_elements) {
            // The box starts inside out, so the first point replaces both corners. If no point is
            // visited, min.x stays above max.x, which is how the test after the loop recognises an
            // empty element.
            CPPOINT min{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
            CPPOINT max{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
            // The second condition keeps a point range that runs past the decoded line from
            // reading beyond its points. With no line the count is 0 and the loop body never runs.
            for (std::uint32_t i = e.firstPoint; i <= e.lastPoint && i < count; ++i) {
                const CPPOINT& p = line->getPoints()[i];
                min = {std::min(min.x, p.x), std::min(min.y, p.y)};
                max = {std::max(max.x, p.x), std::max(max.y, p.y)};
            }
            if (min.x > max.x) min = max = CPPOINT{};  // an element without points
            e.boundsMin = min;
            e.boundsMax = max;
        }
    });
}

HRESULT CPK5FCRoadImpl::getElementBounds(int element, CPPOINT* min, CPPOINT* max) {
    // The index is checked before the bounds are computed, since the element list is indexed
    // directly afterwards.
    if (!validElement(element)) return E_FAIL;
    computeBounds();
    const SPFCRoadElement& e = m_elements[static_cast<std::size_t>(element)];
    *min = e.boundsMin;
    *max = e.boundsMax;
    return S_OK;
}

// Runs.

void CPK5FCRoadImpl::closeRun(SPFCRoadRun& run, std::size_t lastElement, std::vector<SPFCRoadRun>& into) {
    run.lastElement = static_cast<std::uint16_t>(lastElement);
    run.lastPoint = m_elements[lastElement].lastPoint;
    run.boundsMin = m_elements[run.firstElement].boundsMin;
    run.boundsMax = m_elements[run.firstElement].boundsMax;
    for (std::size_t i = run.firstElement + 1u; i <= lastElement; ++i) {
        run.boundsMin = {std::min(run.boundsMin.x, m_elements[i].boundsMin.x),
                         std::min(run.boundsMin.y, m_elements[i].boundsMin.y)};
        run.boundsMax = {std::max(run.boundsMax.x, m_elements[i].boundsMax.x),
                         std::max(run.boundsMax.y, m_elements[i].boundsMax.y)};
    }
    into.push_back(run);
}

// Splits the elements wherever the name reference changes; elements without a name belong to no
// run. Names 5, 5, 0, 7 give two runs: elements 0 to 1 under 5 and element 3 under 7. A name that
// returns after a gap starts a new run.
std::vector<SPFCRoadRun> CPK5FCRoadImpl::findNameRuns() {
    std::vector<SPFCRoadRun> runs;
    std::uint32_t current = 0;
    SPFCRoadRun open;
    bool isOpen = false;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        // An inherited name is the current one already.
        const std::uint32_t name = m_elements[i].nameRef;
        if (name == current) continue;
        // A run can be open only after an earlier element started it, so i - 1 cannot fall below
        // 0.
        if (isOpen) closeRun(open, i - 1, runs);
        isOpen = name != 0;
        if (isOpen) {
            open = SPFCRoadRun{};
            open.ref = name;
            open.firstElement = static_cast<std::uint16_t>(i);
            open.firstPoint = m_elements[i].firstPoint;
        }
        current = name;
    }
    if (isOpen) closeRun(open, m_elements.size() - 1, runs);
    return runs;
}

// Unlike names, up to three numbers can run side by side, and each run lasts while its number
// stays in the list, at whatever position. With lists {A, B}, inherited, {B}, A covers elements 0
// to 1 and B covers 0 to 2.
std::vector<SPFCRoadRun> CPK5FCRoadImpl::findNumberRuns() {
    const auto holds = [](const std::uint32_t* list, std::uint32_t value) {
        // A list ends at its first 0, so the search stops there as well.
        for (int k = 0; k < 3 && list[k] != 0; ++k) {
            if (list[k] == value) return true;
        }
        return false;
    };
    std::vector<SPFCRoadRun> runs, opened;  // at most three open at a time
    std::uint32_t previous[3] = {0, 0, 0};
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        const SPFCRoadElement& e = m_elements[i];
        // An element that inherits its numbers changes nothing: open runs simply go on across it,
        // and the previous list stays as it was.
        if (e.inheritsNumbers()) continue;
        // Ended runs are closed before new ones are opened, which frees their places under the
        // limit of three.
        for (int k = 0; k < 3 && previous[k] != 0; ++k) {
            if (holds(e.numberRefs, previous[k])) continue;
            const auto run =
                std::find_if(opened.begin(), opened.end(), [&](const SPFCRoadRun& r) { return r.ref == previous[k]; });
            if (run == opened.end()) continue;
            closeRun(*run, i - 1, runs);
            opened.erase(run);
        }
        for (int k = 0; k < 3 && e.numberRefs[k] != 0; ++k) {
            if (holds(previous, e.numberRefs[k]) || opened.size() >= 3) continue;
            SPFCRoadRun run;
            run.ref = e.numberRefs[k];
            run.firstElement = static_cast<std::uint16_t>(i);
            run.firstPoint = e.firstPoint;
            // The position belongs to the first element alone; later elements may list the same
            // number elsewhere. getNumberRunText therefore reads the text from that first element.
            run.position = static_cast<std::uint8_t>(k);
            opened.push_back(run);
        }
        std::copy(std::begin(e.numberRefs), std::end(e.numberRefs), previous);
    }
    // Runs still open at the end reach to the last element. With no elements nothing was opened,
    // so the size minus one is not evaluated.
    for (SPFCRoadRun& run : opened) closeRun(run, m_elements.size() - 1, runs);
    // Runs are found as they end; they are kept in the order in which they start.
    std::stable_sort(runs.begin(), runs.end(),
                     [](const SPFCRoadRun& a, const SPFCRoadRun& b) { return a.firstElement < b.firstElement; });
    return runs;
}

void CPK5FCRoadImpl::buildRuns() {
    if (m_runsBuilt.load(std::memory_order_acquire)) return;
    // Must come first: closeRun copies element bounds into the runs, and runs built earlier would
    // keep empty boxes for good.
    computeBounds();
    decodeOnce(m_runsBuilt, [this] {
        m_nameRuns = findNameRuns();
        m_numberRuns = findNumberRuns();
    });
}

int CPK5FCRoadImpl::getNameRunCount() {
    buildRuns();
    return static_cast<int>(m_nameRuns.size());
}

int CPK5FCRoadImpl::getNumberRunCount() {
    buildRuns();
    return static_cast<int>(m_numberRuns.size());
}

namespace {

// Answers null while the runs are not built, and does not build them. This is why the run getters
// fail until one of the count queries has been made, even for an index that will later be valid.
const SPFCRoadRun* runAt(const std::atomic<bool>& built, const std::vector<SPFCRoadRun>& runs, int run) {
    if (!built.load(std::memory_order_acquire) || run < 0 || static_cast<std::size_t>(run) >= runs.size()) {
        return nullptr;
    }
    return &runs[static_cast<std::size_t>(run)];
}

}  // namespace

HRESULT CPK5FCRoadImpl::getNameRunElements(int run, int* first, int* last) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_nameRuns, run);
    if (r == nullptr) return E_FAIL;
    *first = r->firstElement;
    *last = r->lastElement;
    return S_OK;
}

HRESULT CPK5FCRoadImpl::getNumberRunElements(int run, int* first, int* last) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_numberRuns, run);
    if (r == nullptr) return E_FAIL;
    *first = r->firstElement;
    *last = r->lastElement;
    return S_OK;
}

HRESULT CPK5FCRoadImpl::getNameRunName(int run, char16_t* text, unsigned capacity) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_nameRuns, run);
    if (r == nullptr) {
        // Reference 0 only empties the buffer, so a caller that ignores the failure still finds a
        // terminated text.
        base::ignoreResult(readText(0, text, capacity), "a value that is missing keeps its default");
        return E_FAIL;
    }
    // All elements of a name run share one name reference, so the first can speak for the run.
    return getElementName(r->firstElement, text, capacity);
}

HRESULT CPK5FCRoadImpl::getNameRunShortName(int run, char16_t* text, unsigned capacity) {
    const HRESULT hr = getNameRunName(run, text, capacity);
    if (base::succeeded(hr))
        base::ignoreResult(shortForm(text, capacity),
                           "shortForm answers S_OK; a name without a short form stays as it was read");
    return hr;
}

HRESULT CPK5FCRoadImpl::getNameRunUnit(int run, CPSmartPtr<CPAdminUnitAlike>* out) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_nameRuns, run);
    if (r == nullptr) {
        *out = nullptr;
        return E_FAIL;
    }
    // Runs are split by name and not by unit, so this is the unit of the first element; later
    // elements of the run may have another.
    return getElementUnit(r->firstElement, out);
}

HRESULT CPK5FCRoadImpl::getNumberRunText(int run, char16_t* text, unsigned capacity) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_numberRuns, run);
    if (r == nullptr) {
        base::ignoreResult(readText(0, text, capacity), "a value that is missing keeps its default");
        return E_FAIL;
    }
    return getElementNumber(r->firstElement, r->position, text, capacity);
}

HRESULT CPK5FCRoadImpl::getNameRunBounds(int run, CPPOINT* min, CPPOINT* max) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_nameRuns, run);
    if (r == nullptr) return E_FAIL;
    *min = r->boundsMin;
    *max = r->boundsMax;
    return S_OK;
}

HRESULT CPK5FCRoadImpl::getNumberRunBounds(int run, CPPOINT* min, CPPOINT* max) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_numberRuns, run);
    if (r == nullptr) return E_FAIL;
    *min = r->boundsMin;
    *max = r->boundsMax;
    return S_OK;
}

int CPK5FCRoadImpl::getNameRunPointCount(int run) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_nameRuns, run);
    // Counts from the point range, not by adding up elements, because neighbours share a point.
    // Elements with points 0 to 2 and 2 to 5 make 6 points, where adding 3 and 4 would give 7.
    return r != nullptr ? r->lastPoint - r->firstPoint + 1 : 0;
}

int CPK5FCRoadImpl::getNumberRunPointCount(int run) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_numberRuns, run);
    return r != nullptr ? r->lastPoint - r->firstPoint + 1 : 0;
}

HRESULT CPK5FCRoadImpl::copyNameRunPoints(int run, CPPOINT* buffer) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_nameRuns, run);
    return r != nullptr ? copyRange(r->firstPoint, r->lastPoint, buffer) : E_FAIL;
}

HRESULT CPK5FCRoadImpl::copyNumberRunPoints(int run, CPPOINT* buffer) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_numberRuns, run);
    return r != nullptr ? copyRange(r->firstPoint, r->lastPoint, buffer) : E_FAIL;
}

int CPK5FCRoadImpl::getNameRunAddressCount(int run) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_nameRuns, run);
    int sum = 0;
    if (r != nullptr) {
        for (int e = r->firstElement; e <= r->lastElement; ++e) sum += getElementAddressCount(e);
    }
    return sum;
}

// The buffer needs room for getNameRunAddressCount(run) entries, filled in element order.
HRESULT CPK5FCRoadImpl::copyNameRunAddresses(int run, SPFCAddressPoint* buffer) {
    const SPFCRoadRun* r = runAt(m_runsBuilt, m_nameRuns, run);
    if (r == nullptr || buffer == nullptr) return E_FAIL;
    for (int e = r->firstElement; e <= r->lastElement; ++e) {
        const int count = getElementAddressCount(e);
        base::ignoreResult(
            copyElementAddresses(e, buffer, count),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
        // Advances by the full count even if the copy failed, so the entries of later elements
        // keep their places in the buffer.
        buffer += count;
    }
    return S_OK;
}

// Texts of the whole road.

HRESULT CPK5FCRoadImpl::getDisplayNameEx(char16_t* text, unsigned maxLength, int mode, int number, int subNumber) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    text[0] = 0;
    // Both numbers at -1 ask for nothing, and the empty text is then a success in either mode.
    if (number == -1 && subNumber == -1) return S_OK;
    if (mode != 0) {
        // Called for its side effect: it builds the runs, without which getNameRunName would
        // refuse any number.
        getNameRunCount();
        return getNameRunName(number, text, maxLength);
    }
    if (subNumber == -1) {
        const HRESULT hr = getElementName(number, text, maxLength);
        if (text[0] == 0) copyText(text, maxLength, kUnnamedElement);
        return hr;
    }
    char16_t part[kRunTextCapacity] = {};
    base::ignoreResult(getAddressStreet(number, subNumber, part, kRunTextCapacity),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    appendText(text, maxLength, part);
    for (auto get : {&CPK5FCRoadImpl::getAddressMiddleText, &CPK5FCRoadImpl::getAddressNumber}) {
        base::ignoreResult((this->*get)(number, subNumber, part, kRunTextCapacity),
                           "readText clears the buffer first, and answers S_OK for a buffer given");
        // Skipping an empty piece also skips its blank, so a street with number 12 and no middle
        // text reads as the street, one blank and 12.
        if (part[0] == 0) continue;
        appendText(text, maxLength, u" ");
        appendText(text, maxLength, part);
    }
    return S_OK;
}

// A missing buffer counts as success here, unlike in getDisplayNameEx.
HRESULT CPK5FCRoadImpl::getDescription(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return S_OK;
    text[0] = 0;
    char16_t piece[kRunTextCapacity] = {};
    bool written = false;
    const auto add = [&] {
        // The separator depends on whether a piece was added before, not on the text so far. Names
        // A and B with number 7 give "A, B, 7".
        if (written) appendText(text, maxLength, kJoin);
        appendText(text, maxLength, piece);
        written = true;
    };
    // The count in the loop condition also builds the runs, so the first getNameRunName already
    // finds them.
    for (int run = 0; run < getNameRunCount(); ++run) {
        base::ignoreResult(getNameRunName(run, piece, kRunTextCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        add();
    }
    for (int run = 0; run < getNumberRunCount(); ++run) {
        base::ignoreResult(getNumberRunText(run, piece, kRunTextCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        add();
    }
    return S_OK;
}

HRESULT CPK5FCRoadImpl::getName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return S_OK;
    text[0] = 0;
    int mode = 0, element = -1, sub = -1;
    // The selection's mode and sub-number are not used: the name is that of the selected element
    // in either mode.
    if (getSelection(&mode, &element, &sub) == 0) return S_OK;
    return getElementName(element, text, maxLength);
}

// Selection.

int CPK5FCRoadImpl::selectAtPoint(const base::SPDPoint& point) {
    int mode = 0, selected = -1, sub = -1;
    getSelection(&mode, &selected, &sub);
    sub = selectedSubNumber();
    int found = -1;
    computeBounds();
    for (int e = 0; e < getElementCount() && found < 0; ++e) {
        const SPFCRoadElement& r = m_elements[static_cast<std::size_t>(e)];
        if (contains(r.boundsMin, r.boundsMax, point)) found = e;
    }
    // A run's box can cover ground that none of its elements' boxes do. Boxes (0,0)-(4,1) and
    // (4,1)-(5,9) miss the point (1,8), but their union (0,0)-(5,9) holds it, and the run's first
    // element is chosen. Runs are used only if already built.
    if (found < 0 && m_runsBuilt.load(std::memory_order_acquire)) {
        for (const SPFCRoadRun& run : m_nameRuns) {
            if (!contains(run.boundsMin, run.boundsMax, point)) continue;
            found = run.firstElement;
            break;
        }
    }
    setSelection(mode, found, sub);
    return found;
}

int CPK5FCRoadImpl::selectInRect(const base::SPDRect& rect) {
    int mode = 0, selected = -1, sub = -1;
    getSelection(&mode, &selected, &sub);
    int found = -1;
    computeBounds();
    for (int e = 0; e < getElementCount() && found < 0; ++e) {
        const SPFCRoadElement& r = m_elements[static_cast<std::size_t>(e)];
        if (overlaps(r.boundsMin, r.boundsMax, rect)) found = e;
    }
    // Name runs are tried before number runs. The break leaves just the inner loop, but the same
    // test stops the second list at once after a hit.
    if (m_runsBuilt.load(std::memory_order_acquire)) {
        for (const auto* runs : {&m_nameRuns, &m_numberRuns}) {
            for (const SPFCRoadRun& run : *runs) {
                if (found >= 0) break;
                if (overlaps(run.boundsMin, run.boundsMax, rect)) found = run.firstElement;
            }
        }
    }
    if (found >= 0) {
        setSelection(0, found, -1);
    } else {
        // A miss keeps the mode but clears both element and sub-number.
        setSelection(mode, -1, -1);
    }
    return found;
}

// Nearest element.

HRESULT CPK5FCRoadImpl::getNearestElementFrom(const base::SPDPoint& from, int* element, base::SPDPoint* onRoad,
                                              base::SPDPoint* reference) {
    CPPOINT given;
    from.toPoint(given);
    const geometry::CPPointGeometry point(given.x, given.y);
    // Larger than any distance between integer map points, so the first element that can be
    // measured is taken.
    double best = 1e200;
    int nearest = -1;
    geometry::CPPolylineGeometry piece;
    for (int e = 0; e < getElementCount(); ++e) {
        double distance = 0.0;
        // An element whose line or distance cannot be had is passed over and does not end the
        // search.
        if (base::failed(getElementPolyline(e, &piece)) ||
            base::failed(geometry::pointDistance(point, piece, &distance))) {
            continue;
        }
        // Strictly smaller, so the lower index wins a tie, as at a joint shared by two elements:
        // distances 4, 2, 2 give element 1.
        if (distance < best) {
            best = distance;
            nearest = e;
        }
    }
    if (nearest < 0) return E_FAIL;  // a road without elements or points has none
    if (element != nullptr) *element = nearest;
    geometry::CPPointGeometry onLine;
    // The piece now holds whichever element was read last, so the nearest one has to be read
    // again. If that fails, onRoad is left untouched and the call still succeeds.
    if (onRoad != nullptr && base::succeeded(getElementPolyline(nearest, &piece)) &&
        base::succeeded(piece.getNearestPoint(&point, &onLine))) {
        *onRoad = base::SPDPoint(*onLine.getPoint());
    }
    // This is the position as given, not the integer point used for measuring.
    if (reference != nullptr) *reference = from;
    return S_OK;
}

HRESULT CPK5FCRoadImpl::getCentreElement(int* element) {
    geometry::CPPointGeometry min, max;
    if (base::failed(getBounds(&min, &max))) return E_FAIL;
    const base::SPDPoint centre((min.x() + max.x()) / 2, (min.y() + max.y()) / 2);
    return getNearestElementFrom(centre, element, nullptr, nullptr);
}

// Parts.

int CPK5FCRoadImpl::getPartCount() {
    // The total is filled in by the header decoding, so it would still read 0 before it.
    decodeHeader();
    return m_totalParts;
}

// Fails only for an element out of range. Parts that cannot be decoded keep a null line, which
// users of the part list must test for.
HRESULT CPK5FCRoadImpl::decodeParts(int element) {
    if (!validElement(element)) return E_FAIL;
    const std::size_t i = static_cast<std::size_t>(element);
    if (partsDecoded(i).load(std::memory_order_acquire)) return S_OK;
    // The packed coordinates are scaled to the element's box, so the bounds have to exist before
    // decoding. They and the region's widths are obtained before the guarded step starts.
    computeBounds();
    data::CPRECT rect;
    int widthX = 0, widthY = 0;
    const bool region = data::objectRectOf(m_id, &rect, &widthX, &widthY);
    decodeOnce(partsDecoded(i), [this, i, region, widthX, widthY] {
        const SPFCRoadElement& e = m_elements[i];
        if (e.partGeometryAt < 0 || e.firstPartIndex < 0 || !region) return;
        // Parts are packed relative to the element's own bounds.
        data::CPRECT bounds;
        bounds.minX = e.boundsMin.x;
        bounds.minY = e.boundsMin.y;
        bounds.maxX = e.boundsMax.x;
        bounds.maxY = e.boundsMax.y;
        const ByteView b = fields();
        std::size_t p = static_cast<std::size_t>(e.partGeometryAt);
        // The geometries follow one another, each led by its byte length. With a one-byte length
        // of 12 at offset 40, the block covers 41 to 52 and the next length is at 53.
        for (int k = 0; k < e.partCount && k < kMostParts; ++k) {
            std::uint32_t length = 0;
            const int used = readVarUInt(b.from(p).value_or(ByteView()), length);
            // Without a readable length the start of the next block is unknown, so the remaining
            // parts are given up.
            if (used == 0) break;
            p += static_cast<std::size_t>(used);
            data::SPDecodedShape shape;
            // A length reaching past the record is cut to the bytes left, and the subtraction is
            // made only while p is inside the view, as it would otherwise wrap around.
            const auto block = b.sub(p, std::min<std::size_t>(length, p < b.size() ? b.size() - p : 0));
            // Moves on before the block is judged, so one that does not decode costs only its own
            // part.
            p += length;
            if (!block || !data::decodePackedLine(*block, bounds, widthX, widthY, shape)) continue;
            // An element's parts lie side by side in the road's list: first index 3 with two parts
            // fills places 3 and 4. A skipped part leaves its place empty, and the others do not
            // shift.
            SPFCRoadPart& part = m_parts[static_cast<std::size_t>(e.firstPartIndex + k)];
            part.points = std::move(shape.points);
            part.line = std::make_unique<geometry::CPPolylineGeometry>();
            // Size and address are taken from the part's own points, which must therefore be moved
            // in first; the decoded shape no longer holds them.
            part.line->setPoints(static_cast<std::uint32_t>(part.points.size()), part.points.data(), 1);
        }
    });
    return S_OK;
}

int CPK5FCRoadImpl::getElementPartCount(int element) {
    if (base::failed(decodeParts(element))) return 0;
    // This is the count stored in the header, not the number of geometries that could be decoded.
    return m_elements[static_cast<std::size_t>(element)].partCount;
}

// The pointer handed out refers to the road's own list, so it is good only while the road lives.
// The answer counts all places, including those whose line is null.
int CPK5FCRoadImpl::getPartGeometries(const std::vector<SPFCRoadPart>** parts) {
    for (int e = 0; e < getElementCount(); ++e)
        base::ignoreResult(decodeParts(e),
                           "every element below the count is valid, and decoding one only fills its parts");
    if (parts != nullptr) *parts = &m_parts;
    return m_totalParts;
}

HRESULT CPK5FCRoadImpl::getOverlayGeometries(std::vector<const geometry::CPPolylineGeometry*>& out) {
    out.clear();
    const std::vector<SPFCRoadPart>* parts = nullptr;
    getPartGeometries(&parts);
    if (parts == nullptr) return S_OK;
    // Leaves out parts that did not decode and lines too short to draw. The collected pointers
    // still belong to the road's parts, and the result may be shorter than the part count.
    for (const SPFCRoadPart& part : *parts)
        if (part.line && part.line->getPointCount() >= 2) out.push_back(part.line.get());
    return S_OK;
}

int CPK5FCRoadImpl::getElementParts(int element, int* out) {
    if (out != nullptr) *out = 0;
    return getElementPartCount(element);
}

CPK5FCRoadImpl* asK5FCRoad(CPObject* object) {
    void* implementation = nullptr;
    if (object == nullptr ||
        base::failed(object->queryInterface(data::kClassKVDFObjectImplementation, &implementation)) ||
        implementation == nullptr) {
        return nullptr;
    }
    // The untyped answer is first cast to the implementation base that was asked for, since
    // dynamic_cast cannot start from a void pointer. The dynamic_cast then gives null for an
    // implementation of another kind.
    return dynamic_cast<CPK5FCRoadImpl*>(static_cast<data::CPKVDFObjectImplementation*>(implementation));
}

}  // namespace features
