/*
 * Answers a road's attributes, house numbers, name and route numbers from the bytes of its record,
 * and registers the road-related classes with the object cache. The getters read through
 * getRecordBytes(), which keeps the field constants valid wherever the record's fields begin.
 * Names and route numbers are stored as short references; the file index of the road's own id
 * completes them, and fetch() turns the id into an object. Route numbers are then put in the order
 * that compareRegularRouteNumbers() defines.
 */
#include "features/kvdf_regular_road.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_regular_implementation.h"
#include "data/object_cache.h"
#include "features/address_point.h"
#include "features/address_point_families.h"
#include "features/k3_road.h"
#include "features/k3_road_name.h"
#include "features/k5_fc_road.h"
#include "features/kvdf_pda_road.h"
#include "features/kvdf_road_name.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"
#include "features/road_network_classes.h"
#include "features/route_number_order.h"

#include <cwctype>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRegularRoadImplementation, CPKVDFRegularRoadImplementationClass,
                                          data::CPKVDFLineImplementation::CPKVDFLineImplementationClass)

namespace {

// These offsets count from the start of getRecordBytes(), not of the raw record. The name
// reference fills bytes 4 to 6 and the 16-bit offset of the route number list bytes 7 and 8.
constexpr std::size_t kAttributeField = 3;
constexpr std::size_t kNameField = 4;
constexpr std::size_t kRouteNumberListField = 7;
constexpr std::size_t kTextListField = 9;
constexpr int kRouteNumberTextCapacity = 32;

// The value of the leading digits of text, as a decimal; 0 without digits.
std::int64_t leadingNumber(const char16_t* text) {
    std::int64_t value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + (*text - u'0');
        // Stopping here keeps value * 10 within 64 bits however many digits follow. Numbers above
        // the limit compare as equal.
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    return value;
}

int compareValues(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

// Orders texts by first letter, E, then A, then S, then all others, and by number within each
// group: E40, A2, A10, S8, 7. Only the leading digits count, so A4 and A4a are equal, and a text
// with another first letter, such as B12, ranks as 0. Both texts must be non-null and end in a
// zero; an empty one also ranks as 0.
int compareRegularRouteNumbers(const char16_t* a, const char16_t* b) {
    // The order of the letters is their rank. For S1 against A9 the E pass matches neither, and
    // the A pass finds only the second text and returns 1.
    for (const char16_t letter : {u'E', u'A', u'S'}) {
        const bool first = a[0] == letter, second = b[0] == letter;
        if (first && second) return compareValues(leadingNumber(a + 1), leadingNumber(b + 1));
        if (first) return -1;
        if (second) return 1;
    }
    return compareValues(leadingNumber(a), leadingNumber(b));
}

const data::CPObjectImplementationClass* CPKVDFRegularRoadImplementation::getImplementationClass() {
    return &CPKVDFRegularRoadImplementationClass::instance();
}

// Starting one byte before field 1 puts that field at offset 1 wherever recordField() finds it. If
// no view can be formed the result is empty, and the getters then see missing fields.
ByteView CPKVDFRegularRoadImplementation::getRecordBytes() {
    return getRecordView().from(data::recordField(m_id, 1) - 1).value_or(ByteView());
}

int CPKVDFRegularRoadImplementation::attributes() {
    return getRecordBytes().read<std::uint8_t>(kAttributeField).value_or(0);
}

void CPKVDFRegularRoadImplementation::readString(std::uint32_t offset, char16_t* text, int maxLength) {
    data::CPKVDFCache::readObjectString(m_id, text, maxLength, offset);
}

// Callers test the pointer as well as the result before they use the object.
HRESULT CPKVDFRegularRoadImplementation::fetch(data::IDObject_t id, CPSmartPtr<CPObject>* out) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;
    return cache->getObject(&id, out);
}

HRESULT CPKVDFRegularRoadImplementation::houseNumbers(int side, char16_t* text, int maxLength) {
    if (text == nullptr || maxLength <= 0) return E_FAIL;
    // The text is emptied before the read, since text[0] alone decides between S_OK and E_FAIL
    // below.
    text[0] = 0;
    const ByteView list = SPRelPtr8::get(getRecordBytes(), kTextListField);
    // A missing list or entry names the text at offset 0 of the string table.
    readString(list.empty() ? 0 : getOptionalField24(list, side), text, maxLength);
    return text[0] != 0 ? S_OK : E_FAIL;
}

// On failure out keeps what it held, while the compact road's getRoadName() sets it to null. A
// caller that serves both should start with an empty pointer.
HRESULT CPKVDFRegularRoadImplementation::getRoadName(CPSmartPtr<CPObject>* out) {
    const ByteView record = getRecordBytes();
    const std::uint8_t* reference = record.at(kNameField, kReferenceSize);
    if (reference == nullptr) return E_FAIL;
    // The stored reference carries no file index, so the one in the road's own id is used.
    const data::IDObject_t id = data::unpackObjectId(reference, static_cast<unsigned char>(data::fileIndexOf(m_id)));
    if (id == data::kNullObjectId) return E_FAIL;
    CPSmartPtr<CPObject> name;
    // Only S_OK is accepted here; any other success code counts as a failure, unlike in
    // getRouteNumbers().
    if (fetch(id, &name) != S_OK || !name) return E_FAIL;
    *out = name;
    return S_OK;
}

HRESULT CPKVDFRegularRoadImplementation::getRoadNames(CPObjectArray& list) {
    CPSmartPtr<CPObject> name;
    if (base::failed(getRoadName(&name))) return E_FAIL;
    list.add(name);
    return S_OK;
}

// Also 1 for a road that has a route number list but no name, so getRoadName() may still fail
// after it.
int CPKVDFRegularRoadImplementation::hasName() {
    const ByteView record = getRecordBytes();
    const std::uint8_t* reference = record.at(kNameField, kReferenceSize);
    const bool named = reference != nullptr && (reference[0] | reference[1] | reference[2]) != 0;
    return named || !SPRelPtr16::isNull(record, kRouteNumberListField) ? 1 : 0;
}

// Appends the route numbers and then sorts the whole list, including entries the caller had put in
// before. A road without a route number list returns early and leaves the order alone.
HRESULT CPKVDFRegularRoadImplementation::getRouteNumbers(CPObjectArray& list) {
    const ByteView numbers = SPRelPtr16::get(getRecordBytes(), kRouteNumberListField);
    if (numbers.empty()) return S_OK;
    const int count = numbers.read<std::uint8_t>(0).value_or(0);
    const auto fileIndex = static_cast<unsigned char>(data::fileIndexOf(m_id));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* reference = numbers.at(1 + kReferenceSize * static_cast<std::size_t>(i), kReferenceSize);
        if (reference == nullptr) break;  // the list runs past the record: what was read stays
        CPSmartPtr<CPObject> number;
        if (base::failed(fetch(data::unpackObjectId(reference, fileIndex), &number)) || !number) continue;
        // Only entry 0 has to prove that it is a route number; later entries are taken as they are
        // stored.
        if (i == 0) {
            CPRoadName* name = asRoadName(number.get());
            if (name == nullptr || name->isRouteNumber() == 0) continue;
        }
        list.add(number);
    }
    // The texts are read once before sorting, and indexes are sorted instead of objects, so
    // texts[i] keeps belonging to list[i]. Texts S8, E40 and A2 give the order 1, 2, 0.
    std::vector<std::u16string> texts;
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < list.getSize(); ++i) {
        char16_t text[kRouteNumberTextCapacity] = {};
        // A null entry keeps the empty text and so sorts as number 0, behind the E, A and S
        // numbers.
        if (list[i])
            base::ignoreResult(list[i]->getName(text, kRouteNumberTextCapacity),
                               "a text that cannot be read is left empty, and the empty text is the answer");
        texts.emplace_back(text);
        order.push_back(i);
    }
    sortByComparator(std::span<std::uint32_t>(order), [&texts](std::uint32_t a, std::uint32_t b) {
        return compareRegularRouteNumbers(texts[a].c_str(), texts[b].c_str());
    });
    // A second array is needed because writing straight into the list would overwrite entries
    // still to be read: with the order 1, 2, 0 the first write would replace entry 0, which the
    // last place needs.
    CPObjectArray sorted;
    for (const std::uint32_t i : order) sorted.add(list[i]);
    for (std::uint32_t i = 0; i < sorted.getSize(); ++i) list.setAt(i, sorted[i]);
    return S_OK;
}

// Stops at the first class that fails and returns its error; the classes registered before it are
// not taken back. The road network classes follow only when all of these succeeded.
HRESULT registerRoadClasses() {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;
    for (const data::CPObjectImplementationClass* descriptor :
         std::initializer_list<const data::CPObjectImplementationClass*>{
             &CPKVDFRegularRoadImplementation::CPKVDFRegularRoadImplementationClass::instance(),
             &CPKVDFRoadNameImplementation::CPKVDFRoadNameImplementationClass::instance(),
             &CPKVDFAddressPointImplementation::CPKVDFAddressPointImplementationClass::instance(),
             &CPMemoryAddressPointImplementation::CPMemoryAddressPointImplementationClass::instance(),
             &CPKVDFAddressPointNameImplementation::CPKVDFAddressPointNameImplementationClass::instance(),
             &CPKVDFPDARoadImplementation::CPKVDFPDARoadImplementationClass::instance(),
             &CPK3RoadImpl::CPK3RoadImplClass::instance(),
             &CPKVDFPDARoadNameImplementation::CPKVDFPDARoadNameImplementationClass::instance(),
             &CPK3RoadNameImpl::CPK3RoadNameImplClass::instance(),
             &CPKVDFPDAAddressPointImplementation::CPKVDFPDAAddressPointImplementationClass::instance(),
             &CPK3AddressPointImpl::CPK3AddressPointImplClass::instance(),
             &CPK3AddressPointNameImpl::CPK3AddressPointNameImplClass::instance(),
             &CPK5FCRoadImpl::CPK5FCRoadImplClass::instance()}) {
        const HRESULT hr = cache->registerImplementationClass(descriptor);
        if (base::failed(hr)) return hr;
    }
    return registerRoadNetworkClasses();
}

// Looks the reference up by class and field position, so both must stay in step with the record
// layout that getRoadName() reads.
bool peekRoadNameOfRoad(data::IDObject_t road, data::IDObject_t* name) {
    return data::CPKVDFCache::peekStoredReference(road, kClassKVDFRegularRoad, data::recordField(road, kNameField),
                                                  name);
}

}  // namespace features
