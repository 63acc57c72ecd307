/*
 * Composes the texts of a road from the name object and the route numbers its storage supplies,
 * and answers which whole road a position or road belongs to. getName, getRouteName and
 * getDescription fetch the name with getRoadName and the numbers through routeNumbersToWrite, then
 * build the text piece by piece in the caller's buffer with appendText. While they call into other
 * objects they hold a NameLookupDepth, because a name's getName may lead back into a road. Wording
 * and number order depend on the program flavour, which roadTexts asks for at each call.
 */
#include "features/road.h"

#include "config/flavour.h"
#include "config/translation.h"
#include "features/drawing_objects.h"
#include "features/fc_road.h"
#include "features/road_search.h"
#include "features/route_number_order.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"

#include <cstring>

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

DATA_DEFINE_INTERFACE_CLASS(CPRoadName, CPRoadNameClass, data::CPComplex::CPComplexClass)
DATA_DEFINE_INTERFACE_CLASS(CPRoad, CPRoadClass, data::CPLine::CPLineClass)

namespace {

constexpr unsigned kNumberCapacity = 255;
constexpr unsigned kSortKeyCapacity = 128;
// Names are looked up through at most this many objects in a row.
constexpr int kMaxNameDepth = 4;

/// Counts the name lookups under way on this thread. A damaged record can give
/// a road (or a bridge, through the road it stands for) itself as its name,
/// directly or through others; the loop ends when the count runs too deep.
class NameLookupDepth {
public:
    // The count goes up before tooDeep is asked, so a refused lookup is counted too and the
    // destructor takes it back on the early return.
    NameLookupDepth() { ++depth(); }
    ~NameLookupDepth() { --depth(); }
    NameLookupDepth(const NameLookupDepth&) = delete;
    NameLookupDepth& operator=(const NameLookupDepth&) = delete;
    // Four nested lookups pass and the fifth is refused. A road that is its own name thus fails at
    // level five, level four falls back to its route numbers, and that text is handed up as the
    // answer of all levels.
    bool tooDeep() const { return depth() > kMaxNameDepth; }

private:
    // The count belongs to the thread and not to an object, since a loop may run through several
    // roads; lookups on other threads do not add to it.
    static int& depth() {
        thread_local int count = 0;
        return count;
    }
};
constexpr char16_t kLineBreak[] = u"\r\n";
// Introduces the name of the road's object type in its description.
constexpr char16_t kObjectTypeLabel[] = u"Typ: ";

// Stops at capacity when there is no terminator; a result equal to capacity therefore means an
// unterminated buffer, which appendText tests for.
std::size_t textLength(const char16_t* text, unsigned capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return n;
}

/// The fixed texts of a road and whether its route numbers are put in
/// their order before they are written. The PC program writes Polish
/// texts; the device program translates message keys and sorts.
struct SPRoadTexts {
    std::u16string routeNumberPrefix;
    std::u16string routePrefix;
    std::u16string unnamed;
    bool sortsNumbers;
};

// The strings are built anew on each call and returned by value. Passing c_str() of a member
// straight into a call is fine, as the temporary lives until that call has returned, but the
// pointer must not be kept longer.
SPRoadTexts roadTexts() {
    if (kernel::flavour().kind == kernel::FlavourKind::pc) return {u"Droga Nr ", u"Droga ", kUnnamedRoadText, false};
    return {std::u16string(kernel::translate(u"APP_ROUTE_NO")) + u" ",
            std::u16string(kernel::translate(u"APP_ROUTE")) + u" ", kernel::translate(u"APP_ROUTE_WO_NAME"), true};
}

}  // namespace

void appendText(char16_t* buffer, unsigned capacity, const char16_t* text) {
    if (buffer == nullptr || capacity == 0 || text == nullptr) return;
    std::size_t at = textLength(buffer, capacity);
    // A buffer without a terminator is already full: it is closed at its last character and
    // nothing is appended.
    if (at >= capacity) {
        buffer[capacity - 1] = 0;
        return;
    }
    while (*text != 0 && at + 1 < capacity) buffer[at++] = *text++;
    // The loop leaves one place for this terminator. With capacity 8 and "abc" in the buffer,
    // appending "defghi" copies four characters and ends as "abcdefg".
    buffer[at] = 0;
}

const data::CPObjectClass* CPRoadName::getClass() { return &CPRoadNameClass::instance(); }
const data::CPObjectClass* CPRoad::getClass() { return &CPRoadClass::instance(); }

// The pointer is not wrapped in a CPSmartPtr, so the caller has to keep the object alive for as
// long as it uses the result.
CPRoadName* asRoadName(CPObject* object) {
    if (object == nullptr) return nullptr;
    void* answer = nullptr;
    if (base::failed(object->queryInterface(kClassRoadName, &answer)) || answer == nullptr) return nullptr;
    return static_cast<CPRoadName*>(answer);
}

CPRoad* asRoad(CPObject* object) {
    if (object == nullptr) return nullptr;
    void* answer = nullptr;
    if (base::failed(object->queryInterface(kClassRoad, &answer)) || answer == nullptr) return nullptr;
    // The road chains drawn by the 3D map answer the same class id with another interface.
    if (asFCRoad(object) != nullptr) return nullptr;
    // This cast relies on queryInterface having stored a CPRoad pointer for kClassRoad; the road
    // chains had to be ruled out before it, as their answer points to another type.
    return static_cast<CPRoad*>(answer);
}

HRESULT CPRoad::queryInterface(std::uint16_t classId, void** out) {
    if (base::succeeded(CPLine::queryInterface(classId, out))) return S_OK;
    switch (classId) {
    case kClassRoad:
        *out = this;
        return S_OK;
    case kClassRoadInfo:
        // The casts pick the matching base part of the road. With several bases these parts lie at
        // different addresses, and a void pointer loses the type that would allow a later
        // adjustment.
        return answerRoadInfo(static_cast<IPRoadInfo*>(this), static_cast<IPWholeRoadInfo*>(this), out);
    case kClassRoadInfoExt:
        *out = static_cast<IPRoadInfoExt*>(this);
        return S_OK;
    default:
        *out = nullptr;
        return E_FAIL;
    }
}

// On the PC the numbers come back as stored. Otherwise a list of indexes is sorted by keys parsed
// once from the texts, and the objects are then gathered in that order.
CPObjectArray CPRoad::routeNumbersToWrite() {
    CPObjectArray numbers;
    base::ignoreResult(getRouteNumbers(numbers),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    if (!roadTexts().sortsNumbers) return numbers;
    std::vector<SPRouteNumberSortItem> keys;
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < numbers.getSize(); ++i) {
        char16_t key[kSortKeyCapacity] = {};
        if (numbers[i])
            base::ignoreResult(numbers[i]->getName(key, kSortKeyCapacity),
                               "a text that cannot be read is left empty, and the empty text is the answer");
        // A key is added even for a null or unreadable entry, so that keys[i] keeps matching
        // numbers[i]; the comparator depends on this.
        keys.push_back(SPRouteNumberSortItem::fromText(key));
        order.push_back(i);
    }
    sortByComparator(std::span<std::uint32_t>(order),
                     [&keys](std::uint32_t a, std::uint32_t b) { return compareRouteNumbers(keys[a], keys[b]); });
    CPObjectArray sorted;
    for (const std::uint32_t i : order) sorted.add(numbers[i]);
    return sorted;
}

// With the prefix "Droga Nr " and the numbers "7", "S8" and "92" the text becomes "Droga Nr 7 (S8,
// 92)". The first number is read before text is touched, so on false the buffer still holds what
// it held.
bool CPRoad::writeRouteNumbers(char16_t* text, unsigned maxLength, const char16_t* prefix) {
    CPObjectArray numbers = routeNumbersToWrite();
    if (numbers.getSize() == 0 || !numbers[0]) return false;
    char16_t number[kNumberCapacity] = {};
    if (base::failed(numbers[0]->getName(number, kNumberCapacity))) return false;
    text[0] = 0;
    appendText(text, maxLength, prefix);
    appendText(text, maxLength, number);
    int further = 0;
    for (std::uint32_t i = 1; i < numbers.getSize(); ++i) {
        number[0] = 0;
        if (!numbers[i] || base::failed(numbers[i]->getName(number, kNumberCapacity))) continue;
        // The bracket depends on the numbers written so far and not on i: when the second number
        // cannot be read, the third still opens the bracket, and without any further number none
        // is opened or closed.
        appendText(text, maxLength, further == 0 ? u" (" : u", ");
        appendText(text, maxLength, number);
        ++further;
    }
    if (further > 0) appendText(text, maxLength, u")");
    return true;
}

HRESULT CPRoad::getAdminUnit(CPSmartPtr<CPAdminUnitAlike>* out) {
    *out = nullptr;
    CPSmartPtr<CPObject> name;
    const HRESULT hr = getRoadName(&name);
    if (base::failed(hr)) return hr;
    // The local smart pointer name holds the object while roadName, a plain pointer to it, is
    // used.
    CPRoadName* roadName = asRoadName(name.get());
    return roadName != nullptr ? roadName->getAdminUnit(out) : E_FAIL;
}

HRESULT CPRoad::getName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    const NameLookupDepth lookup;
    if (lookup.tooDeep()) {
        text[0] = 0;
        return E_FAIL;
    }
    CPSmartPtr<CPObject> name;
    if (base::succeeded(getRoadName(&name)) && name) {
        // The text is emptied before the name writes and again before failing, so no part of a
        // failed attempt reaches the caller. Only S_OK counts here; any other result leads on to
        // the route numbers.
        text[0] = 0;
        if (name->getName(text, maxLength) == S_OK) return S_OK;
    }
    if (writeRouteNumbers(text, maxLength, roadTexts().routeNumberPrefix.c_str())) return S_OK;
    text[0] = 0;
    return E_FAIL;
}

HRESULT CPRoad::getDisplayName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return S_OK;
    if (base::failed(getName(text, maxLength))) copyText(text, maxLength, roadTexts().unnamed.c_str());
    return S_OK;
}

HRESULT CPRoad::getRouteName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    const NameLookupDepth lookup;
    if (lookup.tooDeep()) {
        text[0] = 0;
        return E_FAIL;
    }
    // The reverse order of getName: route numbers win and the name is the fallback. A road named
    // "Polna" with number 7 gives "Droga 7" here on the PC, but "Polna" from getName.
    if (writeRouteNumbers(text, maxLength, roadTexts().routePrefix.c_str())) return S_OK;
    CPSmartPtr<CPObject> name;
    text[0] = 0;
    if (base::succeeded(getRoadName(&name)) && name && name->getName(text, maxLength) == S_OK) return S_OK;
    text[0] = 0;
    return E_FAIL;
}

HRESULT CPRoad::getDescription(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    const NameLookupDepth lookup;
    if (lookup.tooDeep()) {
        text[0] = 0;
        return E_FAIL;
    }
    text[0] = 0;
    // Tells whether a line precedes the next one, so that line breaks stand between lines and not
    // before the first.
    bool written = false;
    char16_t piece[kNumberCapacity] = {};
    CPSmartPtr<CPObject> name;
    if (base::succeeded(getRoadName(&name)) && name) {
        piece[0] = 0;
        base::ignoreResult(name->getName(piece, kNumberCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        appendText(text, maxLength, piece);
        // Set even when the name's text could not be read; the first line is then empty and the
        // route numbers start on the second.
        written = true;
    }
    CPObjectArray numbers = routeNumbersToWrite();
    for (std::uint32_t i = 0; i < numbers.getSize(); ++i) {
        if (!numbers[i]) continue;
        if (written) appendText(text, maxLength, kLineBreak);
        written = true;
        piece[0] = 0;
        if (base::succeeded(numbers[i]->getName(piece, kNumberCapacity))) appendText(text, maxLength, piece);
        CPRoadName* number = asRoadName(numbers[i].get());
        piece[0] = 0;
        if (number != nullptr && base::succeeded(number->getSecondText(piece, kNumberCapacity))) {
            appendText(text, maxLength, u" (");
            appendText(text, maxLength, piece);
            appendText(text, maxLength, u")");
        }
    }
    metadata::CPFeatureCodeMetadata* metadata = nullptr;
    if (base::failed(metadata::getObjMetadataManager()->getFeatureCodeMetadata(getFeatureCode(), &metadata)) ||
        metadata == nullptr) {
        // The name and number lines already written stay in text although the result is E_FAIL.
        return E_FAIL;
    }
    const char16_t* typeName = metadata->getName();
    if (typeName == nullptr || typeName[0] == 0) return S_OK;
    if (written) appendText(text, maxLength, kLineBreak);
    appendText(text, maxLength, kObjectTypeLabel);
    appendText(text, maxLength, typeName);
    return S_OK;
}

void CPRoad::getRoadPtr(CPSmartPtr<CPRoad>* out) { *out = CPSmartPtr<CPRoad>(this); }

HRESULT CPRoad::getNearestRoadElementFrom(const geometry::SPFPoint* from, CPSmartPtr<CPRoad>* road,
                                          geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) {
    if (road != nullptr) *road = CPSmartPtr<CPRoad>(this);
    if (from == nullptr) return S_OK;
    const geometry::CPPolylineGeometry* line = getPolyline();
    geometry::CPPointGeometry nearest;
    // The line works in whole units, so the fraction is cut off for the search, while reference
    // gets the exact point back.
    const geometry::CPPointGeometry at(base::truncToInt(from->x), base::truncToInt(from->y));
    // Each output is optional, and onRoad keeps its old value when there is no line or no nearest
    // point.
    if (onRoad != nullptr && line != nullptr && base::succeeded(line->getNearestPoint(&at, &nearest))) {
        *onRoad = {static_cast<float>(nearest.getPoint()->x), static_cast<float>(nearest.getPoint()->y)};
    }
    if (reference != nullptr) *reference = *from;
    return S_OK;
}

HRESULT CPRoad::getNearestRoadElement(CPSmartPtr<CPRoad>* road) {
    if (road == nullptr) return S_OK;
    *road = nullptr;
    // A road outside routing is replaced by the one found nearest to the point halfway along its
    // line: for a length of 300 the search starts at distance 150. Misses leave road null and
    // still give S_OK, so the caller must test the pointer.
    if (isRoutable() != 0) {
        *road = CPSmartPtr<CPRoad>(this);
        return S_OK;
    }
    const geometry::CPPolylineGeometry* line = getPolyline();
    double length = 0.0;
    geometry::CPPointGeometry middle;
    if (line == nullptr || base::failed(line->getLength(&length))) return S_OK;
    const double half = length / 2.0;
    if (base::failed(line->getPointAtDistance(&half, &middle))) return S_OK;
    base::ignoreResult(findNearestRoadElement(middle.getPoint()->x, middle.getPoint()->y, road, nullptr, kRoadModeAny),
                       "the answer is the road found or none, which the caller tests, as for the misses above");
    return S_OK;
}

}  // namespace features
