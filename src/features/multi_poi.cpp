/*
 * Builds the title and description of a group of POIs from its member list, and reads that list
 * from three record layouts. Both texts go through the virtual getMembers, so they do not depend
 * on the layout. Regular and compact records follow a stored offset to the list, while a K3 record
 * opens with two variable-length integers, decoded once and kept, with the references right behind
 * them. After a failed fetch the first two layouts leave a list of full size with empty places,
 * whereas K3 leaves a shorter one.
 */
#include "features/multi_poi.h"

#include "base/text/bounded_text.h"
#include "data/data_access_lock.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "features/poi.h"
#include "features/record_decoders.h"

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

DATA_DEFINE_INTERFACE_CLASS(CPMultiPOI, CPMultiPOIClass, data::CPPoint::CPPointClass)

namespace {

// Accepts an empty pointer, as a partly filled member list holds some. The result is a plain
// pointer that takes no ownership, so the caller keeps the object's smart pointer while using it.
CPPOI* asPOI(const CPSmartPtr<CPObject>& object) {
    void* poi = nullptr;
    if (!object || base::failed(object->queryInterface(kClassPOI, &poi))) return nullptr;
    return static_cast<CPPOI*>(poi);
}

/// The members of a list (16-bit count, 3-byte references) behind the
/// 16-bit self-relative offset at `at`.
HRESULT membersAt(ByteView record, std::size_t at, data::IDObject_t owner, CPObjectList& out) {
    out.setSize(0);
    const ByteView list = SPRelPtr16::get(record, at);
    // A null offset means a group without members, which is a success. An offset that is set but
    // leads to no readable count is a failure.
    if (SPRelPtr16::isNull(record, at)) return S_OK;
    const auto count = list.read<std::uint16_t>(0);
    if (!count) return E_FAIL;
    // The full size is set before the first fetch, so each member lands at its stored index. With
    // a count of 3 and a failure at index 1, the list keeps size 3 with places 1 and 2 empty.
    out.setSize(*count);
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    for (std::uint32_t i = 0; i < *count; ++i) {
        // The count comes from the file, so each reference is checked against the end of the bytes
        // instead of relying on it.
        const std::uint8_t* reference = list.at(2 + 3u * i, 3);
        if (reference == nullptr || cache == nullptr) return E_FAIL;
        const data::IDObject_t id =
            data::unpackObjectId(reference, static_cast<unsigned char>(data::fileIndexOf(owner)));
        CPSmartPtr<CPObject> member;
        if (base::failed(cache->getObject(&id, &member)) || !member) return E_FAIL;
        out[i] = member;
    }
    return S_OK;
}

}  // namespace

const data::CPObjectClass* CPMultiPOI::getClass() { return &CPMultiPOIClass::instance(); }

HRESULT CPMultiPOI::getObject(CPSmartPtr<CPObject>* out) {
    *out = static_cast<CPObject*>(this);
    return S_OK;
}

// Joins the title and the settlement of the first member only. Code 14850 with a settlement gives
// the group title, a comma and the settlement; any code other than the two known ones has no
// title, so the settlement stands alone. The call succeeds even when both parts are missing.
HRESULT CPMultiPOI::getDisplayName(char16_t* text, unsigned maxLength) {
    base::CPBoundedText out(text, maxLength);
    const std::uint16_t code = getFeatureCode();
    const char16_t* title = code == kFeatureCodeObjectGroup ? u"Zespół obiektów"
                            : code == kFeatureCodeSummary   ? u"Informacja zbiorcza"
                                                            : u"";
    out.append(title);
    CPObjectList members;
    base::ignoreResult(getMembers(members),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    // The first place can be empty or hold something other than a POI; both give null here and
    // drop the settlement. The pointer is borrowed from the members list, which must stay alive
    // until the walk is done.
    CPPOI* first = members.getSize() > 0 ? asPOI(members[0]) : nullptr;
    char16_t settlement[255] = {};
    if (first != nullptr && first->settlementWalk(settlement, 255)) {
        if (title[0] != 0) out.append(u", ");
        out.append(settlement);
    }
    return S_OK;
}

// The heading is the same for each feature code, unlike the title in getDisplayName.
HRESULT CPMultiPOI::getDescription(char16_t* text, unsigned maxLength) {
    base::CPBoundedText out(text, maxLength);
    out.append(u"Informacja zbiorcza");
    CPObjectList members;
    base::ignoreResult(getMembers(members),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t i = 0; i < members.getSize(); ++i) {
        // The rule is written before the member is tested, so an empty place still shows as a rule
        // with no text below it.
        out.append(u"\r\n____________________\r\n");
        char16_t info[255] = {};
        if (members[i])
            base::ignoreResult(members[i]->getDescription(info, 255),
                               "a text that cannot be read is left empty, and the empty text is the answer");
        // Ends the text even if the member filled all 255 places, so at most 254 characters of
        // each member are appended.
        info[254] = 0;
        out.append(info);
    }
    return S_OK;
}

// Generates the class object, the interface lookup and the member reading for one storage family.
// The casts in queryInterface matter: the bases lie at different addresses and the void pointer
// loses its type, so each group of ids must give the base its callers cast back to. All storage
// ids, BASE_ID included, yield a CPObjectImplementation pointer. An unknown id leaves out
// unchanged. LIST_AT is the unshifted offset; getMembers adjusts it for the revision.
#define FEATURES_MULTI_POI(NAME, BASE, BASE_ID, LIST_AT)                                                               \
    DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(NAME, NAME##Class, data::BASE::BASE##Class)                              \
    const data::CPObjectImplementationClass* NAME::getImplementationClass() { return &NAME##Class::instance(); }       \
    HRESULT NAME::queryInterface(std::uint16_t classId, void** out) {                                                  \
        if (data::isClassIn(classId, {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation,          \
                                      data::kClassKVDFSpatialImplementation, BASE_ID,                                  \
                                      static_cast<std::uint16_t>(NAME##Class::instance().getClassId())})) {            \
            *out = static_cast<data::CPObjectImplementation*>(this);                                                   \
        } else if (data::isClassIn(                                                                                    \
                       classId, {data::kClassObject, data::kClassSpatialObject, data::kClassPoint, kClassMultiPOI})) { \
            *out = static_cast<CPMultiPOI*>(this);                                                                     \
        } else if (classId == kClassSelectable) {                                                                      \
            *out = static_cast<IPSelectable*>(this);                                                                   \
        } else {                                                                                                       \
            return E_FAIL;                                                                                             \
        }                                                                                                              \
        return S_OK;                                                                                                   \
    }                                                                                                                  \
    HRESULT NAME::getMembers(CPObjectList& out) {                                                                      \
        return membersAt(getRecordView(), data::recordField(m_id, LIST_AT), m_id, out);                                \
    }

FEATURES_MULTI_POI(CPKVDFMultiPOIImplementation, CPKVDFPointImplementation, data::kClassKVDFPointImplementation, 12)
FEATURES_MULTI_POI(CPKVDFPDAMultiPOIImplementation, CPKVDFPDAPointImplementation,
                   data::kClassKVDFPDAPointImplementation, 9)

// The K3 layout.

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3MultiPOIImpl, CPK3MultiPOIImplClass,
                                          data::CPK3PointImpl::CPK3PointImplClass)

const data::CPObjectImplementationClass* CPK3MultiPOIImpl::getImplementationClass() {
    return &CPK3MultiPOIImplClass::instance();
}

// The groups match those of the macro, but the storage side answers to fewer ids: asking for the
// spatial or a point implementation of the other families fails here.
HRESULT CPK3MultiPOIImpl::queryInterface(std::uint16_t classId, void** out) {
    if (data::isClassIn(classId,
                        {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation, kClassK3MultiPOI})) {
        *out = static_cast<data::CPObjectImplementation*>(this);
    } else if (data::isClassIn(classId,
                               {data::kClassObject, data::kClassSpatialObject, data::kClassPoint, kClassMultiPOI})) {
        *out = static_cast<CPMultiPOI*>(this);
    } else if (classId == kClassSelectable) {
        *out = static_cast<IPSelectable*>(this);
    } else {
        return E_FAIL;
    }
    return S_OK;
}

// Double-checked: the acquire load pairs with the release store at the end, so a thread that sees
// the flag set also sees the three fields written before it. The second test, under the lock,
// catches a thread that waited while another one decoded; relaxed order is enough there because
// the mutex already orders the writes.
void CPK3MultiPOIImpl::decodeHeader() {
    if (m_decoded.load(std::memory_order_acquire)) return;
    data::CPDataLockGuard lock(data::dataAccessMutex());
    if (m_decoded.load(std::memory_order_relaxed)) return;
    // The earlier revision keeps two further bytes in front of the integers.
    const std::size_t start = data::recordField(m_id, 0);
    const ByteView record = getRecordView().from(start).value_or(ByteView());
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    const int firstLength = readVarUInt(record, first);
    const int countLength =
        firstLength > 0 ? readVarUInt(record.from(static_cast<std::size_t>(firstLength)).value_or(ByteView()), count)
                        : 0;
    // A length of 0 marks an integer that could not be read. The flag is still set afterwards, so
    // a damaged header is not decoded again.
    if (firstLength == 0 || countLength == 0) {
        // A damaged header lists no members rather than reading past the record.
        first = 0;
        count = 0;
    }
    m_first = first;
    m_memberCount = count;
    // The length counts from the start of the record and includes the revision's extra bytes, so
    // getMembers adds no shift of its own. With a one-byte first integer and a count of 300, which
    // takes two base-128 bytes, it is 3, or 5 in the earlier revision.
    m_headerLength = static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(firstLength + countLength);
    m_decoded.store(true, std::memory_order_release);
}

// The list is not cleared first, so passing one that already holds members adds to it. The header
// must be decoded before the loop, as both the count and the start of the references come from it.
HRESULT CPK3MultiPOIImpl::getMembers(CPObjectList& out) {
    decodeHeader();
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    const ByteView record = getRecordView();
    for (std::uint32_t i = 0; i < m_memberCount; ++i) {
        // Member i starts 3 * i bytes behind the header: with a header of 3 bytes, member 2 is at
        // 9. A count larger than the record can hold ends in kErrPastEnd at the first reference
        // that does not fit.
        const std::uint8_t* reference = record.at(m_headerLength + 3 * static_cast<std::size_t>(i), 3);
        if (reference == nullptr || cache == nullptr) return base::kErrPastEnd;
        const data::IDObject_t id =
            data::unpackObjectId(reference, static_cast<unsigned char>(data::fileIndexOf(m_id)));
        CPSmartPtr<CPObject> member;
        const HRESULT hr = cache->getObject(&id, &member);
        if (base::failed(hr)) return hr;
        if (!member) return E_FAIL;
        out.add(member);
    }
    return S_OK;
}

}  // namespace features
