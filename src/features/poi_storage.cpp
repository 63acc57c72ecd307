/*
 * Reads POIs from the records of map-data files in three layouts and turns changes to them into
 * copies in the user's data. The regular implementation carries the common logic; the other two
 * derive from it and replace how positions are found, and the last one also how text offsets and
 * the settlement are. Getters of changeable values ask the user copy first and read the record
 * only while there is none. Setters go through change, which has makeUserCopy create that copy
 * once and then applies the change to it, so the record itself is never written.
 * registerPOIClasses makes the implementation classes known to the object cache.
 */
#include "features/poi_storage.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_compact_implementation.h"
#include "data/kvdf_regular_implementation.h"
#include "data/object_cache.h"
#include "data/packed_coords.h"
#include "features/admin_unit.h"
#include "features/multi_poi.h"
#include "features/record_decoders.h"
#include "features/user_poi.h"

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRegularPOIImplementation, CPKVDFRegularPOIImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDAPOIImplementation, CPKVDFPDAPOIImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3POIImpl, CPK3POIImplClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)

namespace {

// Counted in char16_t units, so the buffer takes 20000 bytes. It limits the length of each text
// that a copy carries over.
constexpr unsigned kCopyCapacity = 10000;

// Null stands both for no object and for an object that is no POI. userCopy relies on the first
// case: while m_userCopy is empty it gives null and the getters read the record. The pointer adds
// no reference, so it is good only as long as the object is held.
CPPOI* asPOI(const CPSmartPtr<CPObject>& object) {
    void* poi = nullptr;
    if (!object || base::failed(object->queryInterface(kClassPOI, &poi))) return nullptr;
    return static_cast<CPPOI*>(poi);
}

}  // namespace

// Works through the virtual getters and setters, so the two POIs may come from different storage
// families. A failure midway leaves the target partly changed; callers should use it only after
// S_OK.
HRESULT copyPOIValues(CPPOI& from, CPPOI& to) {
    if (base::failed(to.setFeatureCode(from.getFeatureCode()))) return E_FAIL;
    geometry::CPPOINT position;
    // The position is the one value that must be readable. Missing texts are copied as empty and a
    // missing settlement as the null id.
    if (base::failed(from.getPosition(&position)) ||
        base::failed(to.setGeometry(new geometry::CPPointGeometry(position)))) {
        return E_FAIL;
    }
    data::IDObject_t settlement = data::kNullObjectId;
    from.getSettlementId(&settlement);
    if (base::failed(to.setSettlementId(settlement))) return E_FAIL;
    // Pairs each getter with its setter so that one loop handles all texts. Calls through these
    // member pointers are still virtual and reach the storage family's own version.
    struct Text {
        HRESULT (CPPOI::*get)(char16_t*, unsigned);
        HRESULT (CPPOI::*set)(const char16_t*);
    };
    const Text texts[] = {{&CPPOI::getName, &CPPOI::setName},
                          {&CPPOI::getStreet, &CPPOI::setStreet},
                          {&CPPOI::getStreetNumber, &CPPOI::setStreetNumber},
                          {&CPPOI::getPostcode, &CPPOI::setPostcode},
                          {&CPPOI::getComment, &CPPOI::setComment}};
    // Too large for the stack, and shared by all copies on one thread; a getter or setter called
    // in the loop must not start another copy.
    static thread_local char16_t buffer[kCopyCapacity];
    for (const Text& text : texts) {
        buffer[0] = 0;
        base::ignoreResult((from.*text.get)(buffer, kCopyCapacity),
                           "the buffer is cleared first, so a text that cannot be read is copied empty");
        if (base::failed((to.*text.set)(buffer))) return E_FAIL;
    }
    kernel::SPObjectRef road;
    from.getRoadRef(&road);
    if (base::failed(to.setRoadRef(road))) return E_FAIL;
    // The flag is cleared explicitly, because the target may already be flagged.
    return from.isFlagged() ? to.setFlag() : to.clearFlag();
}

const data::CPObjectImplementationClass* CPKVDFRegularPOIImplementation::getImplementationClass() {
    return &CPKVDFRegularPOIImplementationClass::instance();
}

HRESULT CPKVDFRegularPOIImplementation::getInterface(CPSmartPtr<CPObject>* out) {
    *out = static_cast<CPPOI*>(this);
    return S_OK;
}

// For the ids listed here the caller gets a CPObjectImplementation pointer and must cast back to
// that type first; the POI's own ids give a CPPOI pointer instead.
HRESULT CPKVDFRegularPOIImplementation::queryInterface(std::uint16_t classId, void** out) {
    return answerStoredPOI(classId, out, static_cast<data::CPObjectImplementation*>(this),
                           {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation,
                            kClassKVDFSpatialImplementation, kClassKVDFPointImplementation, kClassKVDFRegularPOI});
}

ByteView CPKVDFRegularPOIImplementation::getRecordBytes() {
    // The earlier revision keeps every field from byte 1 on one byte later;
    // byte 0 is not read here.
    const std::size_t shift = data::recordField(m_id, 1) - 1;
    // With a shift of 1, the field that readers ask for at byte 5 comes from byte 6 of the stored
    // record. A shift past the end gives an empty view, so reads fail instead of leaving the
    // record.
    return getRecordView().from(shift).value_or(ByteView());
}

CPPOI* CPKVDFRegularPOIImplementation::userCopy() { return asPOI(m_userCopy); }

std::uint16_t CPKVDFRegularPOIImplementation::getFeatureCode() {
    if (CPPOI* copy = userCopy()) return copy->getFeatureCode();
    return data::CPKVDFCache::getFeatureCodeOf(m_id);
}

// Does not ask the user copy: the object keeps the id of its record after a change too.
data::IDObject_t* CPKVDFRegularPOIImplementation::getId(data::IDObject_t* out) {
    *out = m_id;
    return out;
}

// Builds the geometry on first use and keeps it, so the caller must not delete it. Once a user
// copy exists, its geometry is handed out and the one built from the record no longer is.
geometry::CPPointGeometry* CPKVDFRegularPOIImplementation::getPointGeometry() {
    if (CPPOI* copy = userCopy()) return copy->getPointGeometry();
    geometry::CPPointGeometry* built = m_geometry.get();
    if (built != nullptr) return built;
    geometry::CPPOINT position;
    if (base::failed(readPosition(position))) return nullptr;
    auto* fresh = new geometry::CPPointGeometry(position);
    // The pointer that publish gives back is the one to hand out, not `fresh`, so that all callers
    // share the one geometry that was kept.
    return m_geometry.publish(fresh);
}

HRESULT CPKVDFRegularPOIImplementation::getPosition(geometry::CPPOINT* out) {
    if (CPPOI* copy = userCopy()) return copy->getPosition(out);
    return readPosition(*out);
}

// The layouts differ here, so each overrides this method while getPosition and getPointGeometry
// stay common.
HRESULT CPKVDFRegularPOIImplementation::readPosition(geometry::CPPOINT& out) {
    const ByteView record = getRecordBytes();
    const auto x = record.read<std::int32_t>(1);
    const auto y = record.read<std::int32_t>(5);
    // x takes bytes 1 to 4 and y bytes 5 to 8, so a view shorter than 9 bytes fails and leaves the
    // output unchanged.
    if (!x || !y) return base::kErrPastEnd;
    out = geometry::CPPOINT{*x, *y};
    return S_OK;
}

// The compact layout.

const data::CPObjectImplementationClass* CPKVDFPDAPOIImplementation::getImplementationClass() {
    return &CPKVDFPDAPOIImplementationClass::instance();
}

HRESULT CPKVDFPDAPOIImplementation::queryInterface(std::uint16_t classId, void** out) {
    // These ids must be refused before the call to the base class, which would answer them
    // although this record has another layout.
    if (classId == kClassKVDFPointImplementation || classId == kClassKVDFRegularPOI) return E_FAIL;
    if (classId == data::kClassKVDFPDAPointImplementation || classId == kClassKVDFPDAPOI) {
        *out = static_cast<data::CPObjectImplementation*>(this);
        return S_OK;
    }
    return CPKVDFRegularPOIImplementation::queryInterface(classId, out);
}

HRESULT CPKVDFPDAPOIImplementation::readPosition(geometry::CPPOINT& out) {
    data::CPKVDFCache* cache = data::CPKVDFCache::fromObjectId(m_id);
    // The position is stored as a grid point and needs the grid of its data file to become map
    // units. The tests below run in order: the cache, its parameter record and the bytes must
    // exist before decodeGridPoint uses them.
    const auto point = getRecordBytes().from(1);
    if (cache == nullptr || cache->getParameterRecord() == nullptr || !point ||
        !data::decodeGridPoint(*point, data::gridOf(cache->getParameterRecord()), out)) {
        return base::kErrPastEnd;
    }
    return S_OK;
}

HRESULT CPKVDFRegularPOIImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    // Goes through getPointGeometry and not the record, so the bounds follow a POI that was moved
    // in its user copy.
    geometry::CPPointGeometry* point = getPointGeometry();
    if (point == nullptr) return base::kErrPastEnd;
    return point->getBounds(min, max);
}

// Gives the bare 24-bit value without a file index. Both callers take 0 as no reference and must
// test for it before they form an id.
std::uint32_t CPKVDFRegularPOIImplementation::reference(int entry) {
    return getOptionalField24(SPRelPtr8::get(getRecordBytes(), referenceBlockAt()), entry);
}

HRESULT CPKVDFRegularPOIImplementation::readText(int entry, char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    // The result of the read is not looked at; a text still empty afterwards means failure. A
    // missing text and a stored empty one therefore look the same to the caller.
    text[0] = 0;
    data::CPKVDFCache::readObjectString(m_id, text, static_cast<int>(maxLength), textOffset(entry));
    return text[0] != 0 ? S_OK : E_FAIL;
}

// The link comes from the record even when a user copy exists. An object that cannot be fetched is
// reported like a missing link: an empty pointer and S_OK.
HRESULT CPKVDFRegularPOIImplementation::getLinkedObject(CPSmartPtr<CPObject>* out) {
    *out = nullptr;
    const std::uint32_t value = reference(kPOIRefLinked);
    if (value == 0) return S_OK;
    // The file index fills the low byte of the id: value 0x001234 in file 5 gives 0x00123405.
    // References therefore stay within the file of their owner.
    const data::IDObject_t id = (value << 8) | static_cast<std::uint32_t>(data::fileIndexOf(m_id));
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    if (cache == nullptr || base::failed(cache->getObject(&id, out))) *out = nullptr;
    return S_OK;
}

HRESULT CPKVDFRegularPOIImplementation::getName(char16_t* text, unsigned maxLength) {
    if (CPPOI* copy = userCopy()) return copy->getName(text, maxLength);
    return readText(kPOITextName, text, maxLength);
}

data::IDObject_t* CPKVDFRegularPOIImplementation::getSettlementId(data::IDObject_t* out) {
    if (CPPOI* copy = userCopy()) return copy->getSettlementId(out);
    *out = storedSettlement();
    return out;
}

// Only the place of a text differs between layouts, so this is what a layout overrides, while
// readText stays common. A text block past the end of the record is read as an empty view.
std::uint32_t CPKVDFRegularPOIImplementation::textOffset(int entry) {
    return getOptionalField24(getRecordBytes().from(textBlockAt()).value_or(ByteView()), entry);
}

data::IDObject_t CPKVDFRegularPOIImplementation::storedSettlement() {
    const std::uint32_t value = reference(kPOIRefSettlement);
    // The test for 0 must come before the file index is added, or a missing settlement in file 5
    // would turn into id 5 instead of the null id.
    return value == 0 ? data::kNullObjectId : (value << 8) | static_cast<std::uint32_t>(data::fileIndexOf(m_id));
}

HRESULT CPKVDFRegularPOIImplementation::getStreet(char16_t* text, unsigned maxLength) {
    if (CPPOI* copy = userCopy()) return copy->getStreet(text, maxLength);
    return readText(kPOITextStreet, text, maxLength);
}

HRESULT CPKVDFRegularPOIImplementation::getStreetNumber(char16_t* text, unsigned maxLength) {
    if (CPPOI* copy = userCopy()) return copy->getStreetNumber(text, maxLength);
    return readText(kPOITextStreetNumber, text, maxLength);
}

HRESULT CPKVDFRegularPOIImplementation::getPostcode(char16_t* text, unsigned maxLength) {
    if (CPPOI* copy = userCopy()) return copy->getPostcode(text, maxLength);
    return readText(kPOITextPostcode, text, maxLength);
}

HRESULT CPKVDFRegularPOIImplementation::getComment(char16_t* text, unsigned maxLength) {
    if (CPPOI* copy = userCopy()) return copy->getComment(text, maxLength);
    return readText(kPOITextComment, text, maxLength);
}

// The record supplies no road reference; only a user copy can hold one. The reference is reset so
// that no earlier value of the caller's remains.
kernel::SPObjectRef* CPKVDFRegularPOIImplementation::getRoadRef(kernel::SPObjectRef* out) {
    if (CPPOI* copy = userCopy()) return copy->getRoadRef(out);
    *out = kernel::SPObjectRef();
    return out;
}

// Like the road reference, the flag exists only in a user copy, so a POI read from the record is
// never flagged.
int CPKVDFRegularPOIImplementation::isFlagged() {
    if (CPPOI* copy = userCopy()) return copy->isFlagged();
    return 0;
}

// Replaces this object in the cache by a new user POI with the same values. The order matters:
// this object is removed first, and m_userCopy is set only after the copy is filled and added. On
// failure m_userCopy stays empty, so the getters go on reading the record.
HRESULT CPKVDFRegularPOIImplementation::makeUserCopy() {
    if (m_userCopy) return S_OK;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    if (cache == nullptr) return E_FAIL;
    // Holds a reference during the removal; if the cache had the last one, this object would
    // otherwise be destroyed inside its own method.
    CPSmartPtr<CPObject> self(static_cast<CPPOI*>(this));
    base::ignoreResult(cache->removeObject(self),
                       "an object the cache does not hold has nothing to remove; the copy takes its place either way");
    CPSmartPtr<CPObject> created;
    if (base::failed(cache->createObject(kClassUserPOI, &created, getFeatureCode(), nullptr)) || !created) {
        return E_FAIL;
    }
    CPPOI* copy = asPOI(created);
    if (copy == nullptr) return E_FAIL;
    // A user-data POI also keeps the values it starts with as its snapshot.
    void* user = nullptr;
    // The pointer answered for kClassUserPOI is a CPObjectImplementation, so it is cast back to
    // that type before the step down to the concrete class. An object that does not answer this id
    // gets the plain copy of values.
    const HRESULT copied =
        base::succeeded(created->queryInterface(kClassUserPOI, &user)) && user != nullptr
            ? static_cast<CPRWRegularPOIImplementation*>(static_cast<data::CPObjectImplementation*>(user))
                  ->copyFrom(*this)
            : copyPOIValues(*this, *copy);
    if (base::failed(copied)) return E_FAIL;
    if (base::failed(cache->addObject(created))) return E_FAIL;
    // Must come last: the copying above reads this object through its getters, and with m_userCopy
    // already set they would read the new, still empty copy instead.
    m_userCopy = created;
    return S_OK;
}

// The common path of all setters. The copy is made on the first change and reused later. If the
// change itself fails, the copy stays in place with its unchanged values, and any error is
// reported as E_FAIL.
template <class Change>
HRESULT CPKVDFRegularPOIImplementation::change(Change&& apply) {
    if (base::failed(makeUserCopy())) return E_FAIL;
    CPPOI* copy = userCopy();
    if (copy == nullptr || base::failed(apply(*copy))) return E_FAIL;
    return S_OK;
}

HRESULT CPKVDFRegularPOIImplementation::setFeatureCode(std::uint16_t code) {
    return change([&](CPPOI& copy) { return copy.setFeatureCode(code); });
}

HRESULT CPKVDFRegularPOIImplementation::setGeometry(geometry::CPPointGeometry* geometry) {
    // Handing back the geometry this POI already owns changes nothing. Passing it on would give it
    // two owners, and it would be deleted twice.
    if (geometry != nullptr && geometry == getPointGeometry()) return S_OK;
    // The geometry is the POI's from here on, also when the change fails.
    const HRESULT hr = change([&](CPPOI& copy) {
        geometry::CPPointGeometry* given = geometry;
        // Cleared through the captured reference before the call, as the copy now owns the
        // geometry. The delete below then frees it only if no copy could be made and this step was
        // never reached.
        geometry = nullptr;
        return copy.setGeometry(given);
    });
    delete geometry;
    return hr;
}

HRESULT CPKVDFRegularPOIImplementation::setName(const char16_t* text) {
    return change([&](CPPOI& copy) { return copy.setName(text); });
}

// The id is stored as given; nothing here checks that it names an administrative unit.
// getSettlement finds that out when it fetches the object.
HRESULT CPKVDFRegularPOIImplementation::setSettlementId(data::IDObject_t id) {
    return change([&](CPPOI& copy) { return copy.setSettlementId(id); });
}

HRESULT CPKVDFRegularPOIImplementation::setStreet(const char16_t* text) {
    return change([&](CPPOI& copy) { return copy.setStreet(text); });
}

HRESULT CPKVDFRegularPOIImplementation::setStreetNumber(const char16_t* text) {
    return change([&](CPPOI& copy) { return copy.setStreetNumber(text); });
}

HRESULT CPKVDFRegularPOIImplementation::setPostcode(const char16_t* text) {
    return change([&](CPPOI& copy) { return copy.setPostcode(text); });
}

HRESULT CPKVDFRegularPOIImplementation::setComment(const char16_t* text) {
    return change([&](CPPOI& copy) { return copy.setComment(text); });
}

HRESULT CPKVDFRegularPOIImplementation::setRoadRef(const kernel::SPObjectRef& reference) {
    return change([&](CPPOI& copy) { return copy.setRoadRef(reference); });
}

HRESULT CPKVDFRegularPOIImplementation::setFlag() {
    return change([](CPPOI& copy) { return copy.setFlag(); });
}

// Makes a user copy even though a POI without one is already unflagged.
HRESULT CPKVDFRegularPOIImplementation::clearFlag() {
    return change([](CPPOI& copy) { return copy.clearFlag(); });
}

// Refused classes are ignored, so S_OK says only that there was a cache to register with, not that
// it took every class.
HRESULT registerPOIClasses() {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return E_FAIL;
    base::ignoreResult(cache->registerImplementationClass(
                           &CPKVDFRegularPOIImplementation::CPKVDFRegularPOIImplementationClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    base::ignoreResult(
        cache->registerImplementationClass(&CPKVDFPDAPOIImplementation::CPKVDFPDAPOIImplementationClass::instance()),
        "each cache takes the classes of its own kind and refuses the rest");
    base::ignoreResult(cache->registerImplementationClass(&CPK3POIImpl::CPK3POIImplClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    base::ignoreResult(cache->registerImplementationClass(
                           &CPKVDFMultiPOIImplementation::CPKVDFMultiPOIImplementationClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    base::ignoreResult(cache->registerImplementationClass(
                           &CPKVDFPDAMultiPOIImplementation::CPKVDFPDAMultiPOIImplementationClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    base::ignoreResult(cache->registerImplementationClass(&CPK3MultiPOIImpl::CPK3MultiPOIImplClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    base::ignoreResult(cache->registerImplementationClass(
                           &CPRWRegularPOIImplementation::CPRWRegularPOIImplementationClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    base::ignoreResult(cache->registerImplementationClass(
                           &CPKVDFAdminUnitImplementation::CPKVDFAdminUnitImplementationClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    base::ignoreResult(cache->registerImplementationClass(&CPK3AdminUnitImpl::CPK3AdminUnitImplClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    base::ignoreResult(cache->registerImplementationClass(
                           &CPKVDFPDAAdminUnitImplementation::CPKVDFPDAAdminUnitImplementationClass::instance()),
                       "each cache takes the classes of its own kind and refuses the rest");
    return S_OK;
}

// Fields are written as they are read, so after an error the record holds those before its end and
// the defaults for the rest. getDecoded relies on this for records cut short.
HRESULT SPK3POIRecord::decode(ByteView record, std::uint8_t fileIndex) {
    const auto lengths = record.read<std::uint8_t>(0);
    const auto flags = record.read<std::uint8_t>(1);
    if (!lengths || !flags) return base::kErrPastEnd;
    // Each pair of bits is the byte count of one text offset. Lengths 0x1B gives name 3, street 2,
    // street number 1 and postcode 0 bytes; flags 0x05 gives the comment 1 byte. With the two
    // leading bytes the offsets end at byte 9, and the set bit 2 puts the settlement in bytes 9 to
    // 11.
    const int widths[5] = {*lengths & 3, (*lengths >> 2) & 3, (*lengths >> 4) & 3, (*lengths >> 6) & 3, *flags & 3};
    std::uint32_t* offsets[5] = {&name, &street, &streetNumber, &postcode, &comment};
    std::size_t at = 2;
    if (!readUIntsOfLengths(record, at, widths, offsets)) return base::kErrPastEnd;
    data::IDObject_t* references[2] = {&settlement, &second};
    for (int i = 0; i < 2; ++i) {
        // A missing reference takes no space, so `at` must not move for it; otherwise the second
        // reference would be read 3 bytes too late.
        if ((*flags & (4 << i)) == 0) continue;
        const std::uint8_t* bytes = record.at(at, 3);
        if (bytes == nullptr) return base::kErrPastEnd;
        *references[i] = data::unpackObjectId(bytes, fileIndex);
        at += 3;
    }
    // A third reference (bit 4) follows; no operation of the POI reads it.
    return S_OK;
}

// The compact-generation layout.

const data::CPObjectImplementationClass* CPK3POIImpl::getImplementationClass() { return &CPK3POIImplClass::instance(); }

HRESULT CPK3POIImpl::queryInterface(std::uint16_t classId, void** out) {
    // These ids are answered here rather than by the base class. The general implementation ids
    // belong to this layout as well, so they must be matched before the refusal below.
    if (data::isClassIn(classId,
                        {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation, kClassK3POI})) {
        *out = static_cast<data::CPObjectImplementation*>(this);
        return S_OK;
    }
    if (data::isClassIn(classId,
                        {kClassKVDFSpatialImplementation, kClassKVDFPointImplementation, kClassKVDFRegularPOI})) {
        // The base class would answer these ids, but its layouts do not fit this record. The
        // remaining ids, such as those of the POI and its parts, go on to it.
        return E_FAIL;
    }
    return CPKVDFRegularPOIImplementation::queryInterface(classId, out);
}

// Overridden because the inherited version looks for a reference block, which is laid out
// differently in this kind of record.
HRESULT CPK3POIImpl::getLinkedObject(CPSmartPtr<CPObject>* out) {
    *out = nullptr;
    return S_OK;
}

// Decodes the record on first use and keeps the values for later calls. m_values should be read
// only through this method, since before that it holds nothing from the record. The reference
// stays valid as long as the object does.
const SPK3POIRecord& CPK3POIImpl::getDecoded() {
    decodeOnce(m_decoded, [this] {
        // A record cut short keeps what was read before its end.
        SPK3POIRecord values;
        // Takes the record view without the shift of getRecordBytes, because this layout begins
        // with its length and flag bytes at 0 and 1.
        base::ignoreResult(values.decode(getRecordView(), static_cast<std::uint8_t>(data::fileIndexOf(m_id))),
                           "a record cut short keeps what was read before its end");
        m_values = values;
    });
    return m_values;
}

// The record holds no position in this layout. It is taken from the rectangle kept for the object,
// whose lower corner serves as the point.
HRESULT CPK3POIImpl::readPosition(geometry::CPPOINT& out) {
    data::CPRECT rect;
    if (!data::objectRectOf(m_id, &rect, nullptr, nullptr)) return E_FAIL;
    out = geometry::CPPOINT{rect.minX, rect.minY};
    return S_OK;
}

// Gives the decoded offset to the inherited readText, which loads the text itself. An entry that
// is none of the five texts gives 0.
std::uint32_t CPK3POIImpl::textOffset(int entry) {
    const SPK3POIRecord& values = getDecoded();
    switch (entry) {
    case kPOITextName:
        return values.name;
    case kPOITextStreet:
        return values.street;
    case kPOITextStreetNumber:
        return values.streetNumber;
    case kPOITextPostcode:
        return values.postcode;
    case kPOITextComment:
        return values.comment;
    default:
        return 0;
    }
}

// Already a full id, as decode joined it with the file index; shifting it as the regular layout
// does would spoil it.
data::IDObject_t CPK3POIImpl::storedSettlement() { return getDecoded().settlement; }

}  // namespace features
