/*
 * Implements the writable POI, which holds its own texts, point, road and settlement. Setters
 * store a value and then notify the base class, so that the change is known; the position is
 * cached from the owned geometry whenever that is replaced. copyFrom fills a POI from another one
 * and, for a source that is not of this class, keeps a second object as snapshot, against which
 * isSameAsSnapshot later compares. serialize writes and reads the values in one fixed order and
 * binds stale references again, while writeClassText and writeText produce the journal's heading
 * and rows.
 */
#include "features/user_poi.h"

#include "base/coords/spatial_reference.h"
#include "base/io/disk_file.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "features/drawing_objects.h"
#include "features/feature_flavour.h"
#include "features/road_search.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPRWRegularPOIImplementation, CPRWRegularPOIImplementationClass,
                                          data::CPRWObjectImplementation::CPRWObjectImplementationClass)

namespace {

// Runs during static initialisation, so that an archive can create the object from class id 370.
// The cast names the base through which the serializable object is reached.
const bool g_registered = base::registerClassCreator(370, [](void*) -> base::CPSerializableObject* {
    return static_cast<data::CPRWObjectImplementation*>(new CPRWRegularPOIImplementation());
});

// A missing or zero-length buffer is an error, while an empty value is copied as a success.
HRESULT copyOut(const base::CPString& value, char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    copyText(text, maxLength, value);
    return S_OK;
}

/// The 16-byte identifier of the data file that holds an id; zeros when no
/// such file is registered.
void fileIdentifierOf(data::IDObject_t id, std::uint8_t out[16]) {
    std::memset(out, 0, 16);
    if (id == data::kNullObjectId) return;
    if (data::CPKVDFCache* cache = data::CPKVDFCache::fromObjectId(id)) cache->getFileIdentifier(out);
}

// The attached file is looked up first because fileIdentifierOf answers zeros without one, and
// those would match an identifier that was itself stored as zeros.
bool sameFile(data::IDObject_t id, const std::uint8_t stored[16]) {
    if (data::CPKVDFCache::fromObjectId(id) == nullptr) return false;
    std::uint8_t now[16];
    fileIdentifierOf(id, now);
    return std::memcmp(now, stored, 16) == 0;
}

HRESULT writeUnits(base::CPDiskFile& file, const std::u16string& text) {
    // The length is in bytes: a line end of 2 units is written as 4 bytes, without a terminating
    // zero.
    return file.writeExact(text.data(), static_cast<std::uint32_t>(text.size() * sizeof(char16_t)));
}

std::u16string number(long long value) {
    const std::string digits = std::to_string(value);
    // Digits and the minus sign have the same codes in UTF-16, so widening each character is
    // enough.
    return std::u16string(digits.begin(), digits.end());
}

/// The reference of the road nearest to a point: an element of a
/// routing-level road on the PC, a whole road on the device; null when none
/// is near.
kernel::SPObjectRef nearestRoadRef(int x, int y) {
    const SPFeatureFlavour& flavour = featureFlavour();
    if (flavour.bindsWholeRoads) {
        data::IDObject_t nearest = data::kNullObjectId;
        if (base::succeeded(flavour.findNearestRoad(x, y, &nearest, nullptr, kRoadModeAny)))
            return kernel::SPObjectRef(nearest, 0);
        return {};
    }
    kernel::SPObjectRef element;
    if (base::succeeded(findNearestRoadElement(x, y, &element, nullptr, kAccessAny))) return element;
    return {};
}

/// The id of the settlement whose area holds a point (or that lies nearest
/// around it); the null id when there is none.
data::IDObject_t areaAt(int x, int y) {
    CPSmartPtr<CPObject> area;
    data::IDObject_t id = data::kNullObjectId;
    // Success alone is not enough: without an area object the id stays null.
    if (base::succeeded(findAreaAtPoint(x, y, &area, nullptr, nullptr)) && area) area->getId(&id);
    return id;
}

// Texts longer than this are cut in the journal.
constexpr std::size_t kJournalTextLimit = 1023;

}  // namespace

// The POI owns both objects; the snapshot in turn deletes its own geometry.
CPRWRegularPOIImplementation::~CPRWRegularPOIImplementation() {
    delete m_snapshot;
    delete m_geometry;
}

const data::CPObjectImplementationClass* CPRWRegularPOIImplementation::getImplementationClass() {
    return &CPRWRegularPOIImplementationClass::instance();
}

// The object serves as its own interface, so no separate POI object is made.
HRESULT CPRWRegularPOIImplementation::getInterface(CPSmartPtr<CPObject>* out) {
    *out = static_cast<CPPOI*>(this);
    return S_OK;
}

HRESULT CPRWRegularPOIImplementation::queryInterface(std::uint16_t classId, void** out) {
    // A void pointer carries no base class, so the address of the wanted base must be picked by a
    // cast here. copyFrom relies on 370 being in this list to recognise a POI of this class.
    return answerStoredPOI(classId, out, static_cast<data::CPObjectImplementation*>(this),
                           {data::kClassObjectImplementation, data::kClassRWObjectImplementation, 296, 297, 370});
}

HRESULT CPRWRegularPOIImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    if (m_geometry == nullptr) return E_FAIL;
    return m_geometry->getBounds(min, max);
}

// Answers from the cached coordinates, so it succeeds even before a geometry is set and then gives
// 0, 0.
HRESULT CPRWRegularPOIImplementation::getPosition(geometry::CPPOINT* out) {
    *out = geometry::CPPOINT{m_x, m_y};
    return S_OK;
}

HRESULT CPRWRegularPOIImplementation::getName(char16_t* text, unsigned maxLength) {
    return copyOut(m_name, text, maxLength);
}
HRESULT CPRWRegularPOIImplementation::getStreet(char16_t* text, unsigned maxLength) {
    return copyOut(m_street, text, maxLength);
}
HRESULT CPRWRegularPOIImplementation::getStreetNumber(char16_t* text, unsigned maxLength) {
    return copyOut(m_streetNumber, text, maxLength);
}
HRESULT CPRWRegularPOIImplementation::getPostcode(char16_t* text, unsigned maxLength) {
    return copyOut(m_postcode, text, maxLength);
}
HRESULT CPRWRegularPOIImplementation::getComment(char16_t* text, unsigned maxLength) {
    return copyOut(m_comment, text, maxLength);
}

// Null is stored as an empty text. The notification is sent even when the new text equals the old
// one.
HRESULT CPRWRegularPOIImplementation::storeText(base::CPString& field, const char16_t* text) {
    field = text ? text : u"";
    notifyModified();
    return S_OK;
}

HRESULT CPRWRegularPOIImplementation::setName(const char16_t* text) { return storeText(m_name, text); }
HRESULT CPRWRegularPOIImplementation::setStreet(const char16_t* text) { return storeText(m_street, text); }
HRESULT CPRWRegularPOIImplementation::setStreetNumber(const char16_t* text) { return storeText(m_streetNumber, text); }
HRESULT CPRWRegularPOIImplementation::setPostcode(const char16_t* text) { return storeText(m_postcode, text); }
HRESULT CPRWRegularPOIImplementation::setComment(const char16_t* text) { return storeText(m_comment, text); }

HRESULT CPRWRegularPOIImplementation::setSettlementId(data::IDObject_t id) {
    m_settlement = id;
    notifyModified();
    return S_OK;
}

HRESULT CPRWRegularPOIImplementation::setRoadRef(const kernel::SPObjectRef& reference) {
    m_road = reference;
    notifyModified();
    return S_OK;
}

// Takes ownership of the geometry on success. The only failure is null, which leaves the present
// point in place.
HRESULT CPRWRegularPOIImplementation::setGeometry(geometry::CPPointGeometry* geometry) {
    if (geometry == nullptr) return E_FAIL;
    // Passing the geometry already held must not delete it; its coordinates are still read again
    // below, so a point changed in place can be set once more to refresh the cache.
    if (geometry != m_geometry) {
        delete m_geometry;
        m_geometry = geometry;
    }
    base::ignoreResult(
        m_geometry->getX(&m_x),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        m_geometry->getY(&m_y),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    notifyModified();
    return S_OK;
}

// The new code is in place before the notification, which therefore has to be given the old one.
void CPRWRegularPOIImplementation::changeFeatureCode(std::uint16_t code) {
    const std::uint16_t old = m_nType;
    m_nType = code;
    notifyFeatureCodeChanged(old, code);
}

HRESULT CPRWRegularPOIImplementation::setFeatureCode(std::uint16_t code) {
    changeFeatureCode(code);
    return S_OK;
}

HRESULT CPRWRegularPOIImplementation::setFlag() {
    // Code 0x0123 becomes 0x8123. A POI already flagged is left alone, so no notification is sent
    // without a change.
    if (!isFlagged()) changeFeatureCode(static_cast<std::uint16_t>(m_nType | kUserPOIFlagBit));
    return S_OK;
}

HRESULT CPRWRegularPOIImplementation::clearFlag() {
    // Code 0x8123 goes back to 0x0123; the other 15 bits are kept.
    if (isFlagged()) changeFeatureCode(static_cast<std::uint16_t>(m_nType & ~kUserPOIFlagBit));
    return S_OK;
}

// The geometry comes first, so a source without a usable point fails before anything here is
// changed. A text that the source fails to give leaves the present one as it is.
HRESULT CPRWRegularPOIImplementation::copyFrom(CPPOI& source) {
    geometry::CPGeometry* shape = source.getGeometry();
    geometry::CPGeometry* clone = nullptr;
    if (shape == nullptr || base::failed(shape->clone(&clone)) || clone == nullptr) return E_FAIL;
    // A clone of another shape kind is refused; it still belongs to this method and is deleted
    // here.
    auto* point = dynamic_cast<geometry::CPPointGeometry*>(clone);
    if (point == nullptr || base::failed(setGeometry(point))) {
        delete clone;
        return E_FAIL;
    }
    char16_t text[256];
    // Emptied before each getter, so that one which succeeds without writing cannot pass on the
    // previous field's text.
    text[0] = 0;
    if (base::succeeded(source.getName(text, 256)) && base::failed(setName(text))) return E_FAIL;
    data::IDObject_t settlement = data::kNullObjectId;
    source.getSettlementId(&settlement);
    if (base::failed(setSettlementId(settlement))) return E_FAIL;
    text[0] = 0;
    if (base::succeeded(source.getStreet(text, 256)) && base::failed(setStreet(text))) return E_FAIL;
    text[0] = 0;
    if (base::succeeded(source.getStreetNumber(text, 256)) && base::failed(setStreetNumber(text))) return E_FAIL;
    text[0] = 0;
    if (base::succeeded(source.getPostcode(text, 256)) && base::failed(setPostcode(text))) return E_FAIL;
    text[0] = 0;
    if (base::succeeded(source.getComment(text, 256)) && base::failed(setComment(text))) return E_FAIL;
    // An earlier snapshot describes an earlier source and must not survive a new copy.
    delete m_snapshot;
    m_snapshot = nullptr;
    void* own = nullptr;
    // A source that answers 370 is itself a user POI, so the copy gets no snapshot.
    if (base::failed(source.queryInterface(370, &own))) {
        auto* snapshot = new CPRWRegularPOIImplementation();
        if (snapshot == nullptr) return base::E_OUTOFMEMORY;
        // Copying from this object, not from the source, gives the snapshot exactly the texts
        // stored here, including any cut to the 256-unit buffer. The nested call makes no further
        // snapshot, because this object answers 370.
        if (base::failed(snapshot->copyFrom(*this))) {
            delete snapshot;
            return E_FAIL;
        }
        // copyFrom does not carry the id and feature code, yet isSameAsSnapshot compares both, so
        // they are set separately.
        snapshot->init(m_id, m_nType);
        m_snapshot = snapshot;
    }
    return S_OK;
}

// A POI without a snapshot is never the same, which keeps user-made ones from being dropped at
// shutdown. The road reference and the alternate name are not compared.
bool CPRWRegularPOIImplementation::isSameAsSnapshot() {
    const CPRWRegularPOIImplementation* s = m_snapshot;
    if (s == nullptr) return false;
    if (s->m_id != m_id || s->m_nType != m_nType) return false;
    if ((s->m_geometry == nullptr) != (m_geometry == nullptr)) return false;
    // Positions are compared by nearness, not by equality; two missing geometries count as equal.
    if (m_geometry != nullptr && !m_geometry->isNear(s->m_geometry)) return false;
    return s->m_name == m_name && s->m_settlement == m_settlement && s->m_street == m_street &&
           s->m_streetNumber == m_streetNumber && s->m_postcode == m_postcode && s->m_comment == m_comment;
}

// Storing and loading must keep the same order and widths. The snapshot is not written, so a POI
// created from an archive has none.
HRESULT CPRWRegularPOIImplementation::serialize(base::CPArchive& archive) {
    HRESULT hr = CPRWObjectImplementation::serialize(archive);
    if (base::failed(hr)) return hr;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    CPSmartPtr<base::CPSpatialReferenceSystem> current = cache ? cache->getSpatialReferenceSystem() : nullptr;
    const base::CPString empty;
    if (archive.isStoring()) {
        if (current) {
            archive << *current;
        } else {
            // Stands in when no reference system is attached, so that the reader finds one at this
            // place in any case.
            archive << base::CPSpatialReferenceSystem(1.0, nullptr, false);
        }
        archive << static_cast<base::CPSerializableObject*>(m_geometry);
        // The empty text fills a slot between the two names; the reader takes it into a variable
        // it discards, and removing either side would shift all later fields.
        archive << m_name << empty << m_alternateName << m_street << m_streetNumber << m_postcode << m_comment;
        std::uint8_t identifier[16];
        fileIdentifierOf(m_road.id.value, identifier);
        for (std::uint8_t b : identifier) archive << b;
        // The id takes 32 bits and the index 16, the widths that the loading branch reads back.
        archive << static_cast<std::uint32_t>(m_road.id.value) << static_cast<std::uint16_t>(m_road.index);
        fileIdentifierOf(m_settlement, identifier);
        for (std::uint8_t b : identifier) archive << b;
        archive << static_cast<std::uint32_t>(m_settlement);
        return S_OK;
    }
    CPSmartPtr<base::CPSpatialReferenceSystem> stored;
    archive >> stored;
    std::unique_ptr<geometry::CPPointGeometry> point = base::readObjectAs<geometry::CPPointGeometry>(archive);
    // Fails before the present geometry is touched.
    if (!point) return E_FAIL;
    // The point was stored in the units of its own reference system. It is scaled before the
    // coordinates are cached, since the searches below use them to bind stale references.
    if (stored && current && stored->getUnitSize() != current->getUnitSize()) {
        CPSmartPtr<base::CPSpatialConverter> converter = base::createScaleOnlyConverter(stored, current);
        if (converter)
            base::ignoreResult(point->transform(converter),
                               "a scale-only converter scales every point, and answers S_OK");
    }
    delete m_geometry;
    m_geometry = point.release();
    base::ignoreResult(
        m_geometry->getX(&m_x),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        m_geometry->getY(&m_y),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::CPString dropped;
    archive >> m_name >> dropped >> m_alternateName >> m_street >> m_streetNumber >> m_postcode >> m_comment;
    std::uint8_t roadFile[16];
    for (std::uint8_t& b : roadFile) archive >> b;
    std::uint32_t roadId = 0;
    std::uint16_t roadIndex = 0;
    archive >> roadId >> roadIndex;
    std::uint8_t settlementFile[16];
    for (std::uint8_t& b : settlementFile) archive >> b;
    std::uint32_t settlement = 0;
    archive >> settlement;
    // References into another data set than the one attached now are stale:
    // the point is bound again from its position, to the nearest road and to
    // the settlement whose area holds it. A reference that was never set stays
    // unset. The device binds to whole roads and keeps no element.
    const SPFeatureFlavour& flavour = featureFlavour();
    m_road = kernel::SPObjectRef();
    if (roadId != 0 && sameFile(roadId, roadFile)) {
        // The stored index is kept only where roads are bound by element; whole roads use 0.
        m_road = kernel::SPObjectRef(roadId, flavour.bindsWholeRoads ? 0 : roadIndex);
    } else if (roadId != 0) {
        m_road = nearestRoadRef(m_x, m_y);
    }
    m_settlement = data::kNullObjectId;
    if (settlement != 0 && sameFile(settlement, settlementFile)) {
        m_settlement = settlement;
    } else if (settlement != 0) {
        m_settlement = areaAt(m_x, m_y);
    }
    return S_OK;
}

// Names twelve columns, in the order in which writeText emits its six numbers and six texts; a
// change to one needs the same change in the other.
HRESULT CPRWRegularPOIImplementation::writeClassText(base::CPDiskFile& file) {
    return writeUnits(file, u"Class Id = " + number(370) +
                                u"\tRegion Id\tObject Id\tFeature Code\tX Coordinate\tY Coordinate\tName "
                                u"Official\tName Alternate\tStreet\tStreet Number\tPostcode\tComment\t\r\n");
}

HRESULT CPRWRegularPOIImplementation::writeText(base::CPDiskFile& file) {
    std::u16string line;
    // The id is split by bits: 0x61234 gives region 3 (shifted by 17) and object 18 (shifted by 8,
    // low 9 bits). Its lowest 8 bits are not printed.
    for (long long value :
         {370LL, static_cast<long long>(m_id >> 17), static_cast<long long>((m_id >> 8) & 511),
          static_cast<long long>(m_nType), static_cast<long long>(m_x), static_cast<long long>(m_y)}) {
        line += number(value);
        line += u'\t';
    }
    HRESULT hr = writeUnits(file, line);
    if (base::failed(hr)) return hr;
    for (const base::CPString* text :
         {&m_name, &m_alternateName, &m_street, &m_streetNumber, &m_postcode, &m_comment}) {
        std::u16string field(text->getTextPtr() ? text->getTextPtr() : u"");
        if (field.size() > kJournalTextLimit) field.resize(kJournalTextLimit);
        // Tabs and line breaks would split the row, so they are replaced one for one: a tab by a
        // space, a carriage return or line feed by a backslash. A break made of both becomes two
        // backslashes.
        for (char16_t& c : field) {
            if (c == u'\t') c = u' ';
            if (c == u'\r' || c == u'\n') c = u'\\';
        }
        field += u'\t';
        hr = writeUnits(file, field);
        if (base::failed(hr)) return hr;
    }
    return writeUnits(file, u"\r\n");
}

}  // namespace features
