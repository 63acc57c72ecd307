/*
 * Holds the behaviour that drawing objects share whatever their storage: class descriptors, the
 * selection part's way back to the object, and the texts and shape of drawing names. A drawing
 * name asks its storage class for a name offset and for object ids, then reads the text through
 * CPKVDFCache and fetches the objects through the object cache. Its geometry is that of its first
 * named object.
 */
#include "features/drawing_objects.h"

#include "data/kvdf_cache.h"
#include "data/object_cache.h"

namespace features {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;

// The second class is the parent descriptor. A drawing name hangs directly under CPSpatialObject
// because it has no shape type of its own.
DATA_DEFINE_INTERFACE_CLASS(CPDrawingLine, CPDrawingLineClass, data::CPLine::CPLineClass)
DATA_DEFINE_INTERFACE_CLASS(CPDrawingArea, CPDrawingAreaClass, data::CPArea::CPAreaClass)
DATA_DEFINE_INTERFACE_CLASS(CPDrawingCircle, CPDrawingCircleClass, data::CPCircle::CPCircleClass)
DATA_DEFINE_INTERFACE_CLASS(CPDrawingName, CPDrawingNameClass, data::CPSpatialObject::CPSpatialObjectClass)

const data::CPObjectClass* CPDrawingLine::getClass() { return &CPDrawingLineClass::instance(); }
const data::CPObjectClass* CPDrawingArea::getClass() { return &CPDrawingAreaClass::instance(); }
const data::CPObjectClass* CPDrawingCircle::getClass() { return &CPDrawingCircleClass::instance(); }
const data::CPObjectClass* CPDrawingName::getClass() { return &CPDrawingNameClass::instance(); }

// A caller holding only the IPSelectable part cannot cast to the object itself; here this is the
// full drawing line, so the cast finds its CPObject part.
HRESULT CPDrawingLine::getObject(CPSmartPtr<CPObject>* out) {
    *out = static_cast<CPObject*>(this);
    return S_OK;
}

HRESULT CPDrawingArea::getObject(CPSmartPtr<CPObject>* out) {
    *out = static_cast<CPObject*>(this);
    return S_OK;
}

HRESULT CPDrawingCircle::getObject(CPSmartPtr<CPObject>* out) {
    *out = static_cast<CPObject*>(this);
    return S_OK;
}

HRESULT CPDrawingName::getObject(CPSmartPtr<CPObject>* out) {
    *out = static_cast<CPObject*>(this);
    return S_OK;
}

void copyText(char16_t* buffer, unsigned capacity, const char16_t* text) {
    if (buffer == nullptr || capacity == 0) return;
    unsigned i = 0;
    // Testing i + 1 keeps one place for the terminator: with capacity 4, "Hello" becomes "Hel" and
    // a 0. A null text gives an empty string.
    for (; text != nullptr && text[i] != 0 && i + 1 < capacity; ++i) buffer[i] = text[i];
    buffer[i] = 0;
}

namespace {

constexpr unsigned kNameCapacity = 255;

}  // namespace

HRESULT CPDrawingName::getDisplayName(char16_t* text, unsigned maxLength) {
    // Reads into a local buffer because getName empties its target first, which would wipe the
    // caller's text when there is no name. The zeroed extra character keeps the name terminated
    // even at full length.
    char16_t name[kNameCapacity + 1] = {};
    if (base::succeeded(getName(name, kNameCapacity)) && name[0] != 0) copyText(text, maxLength, name);
    return S_OK;
}

HRESULT CPDrawingName::getDescription(char16_t* text, unsigned maxLength) { return getDisplayName(text, maxLength); }

HRESULT CPDrawingName::getName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    // Emptied before the read, since success is judged below by whether any text arrived, not by
    // what the reader answers.
    text[0] = 0;
    data::IDObject_t id = data::kNullObjectId;
    getId(&id);
    data::CPKVDFCache::readObjectString(id, text, static_cast<int>(maxLength), getNameOffset());
    return text[0] != 0 ? S_OK : E_FAIL;
}

geometry::CPGeometry* CPDrawingName::getGeometry() {
    CPSmartPtr<CPObject> first;
    // Only S_OK with an object will do here, since getFirstNamedObject passes on the cache's own
    // code.
    if (getFirstNamedObject(&first) != S_OK || !first) return nullptr;
    void* spatial = nullptr;
    if (base::failed(first->queryInterface(data::kClassSpatialObject, &spatial)) || spatial == nullptr) return nullptr;
    return static_cast<data::CPSpatialObject*>(spatial)->getGeometry();
}

HRESULT CPDrawingName::getNamedObjects(CPObjectList& out) {
    const int count = getNamedObjectCount();
    // No named objects is a success here, while getFirstNamedObject answers E_FAIL for it.
    if (count <= 0) return S_OK;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    for (int i = 0; i < count; ++i) {
        const data::IDObject_t id = getNamedObjectId(i);
        CPSmartPtr<CPObject> object;
        const HRESULT hr = cache ? cache->getObject(&id, &object) : E_FAIL;
        // With a positive code such as 1 and an object, the loose mode appends the object and goes
        // on; the strict mode stops and answers 1. S_OK without an object ends the walk with
        // E_FAIL in both modes.
        const bool fetched = strictFetch() ? hr == S_OK : base::succeeded(hr);
        if (!fetched || !object) return strictFetch() && hr != S_OK ? hr : E_FAIL;
        out.add(object);
    }
    return S_OK;
}

HRESULT CPDrawingName::getFirstNamedObject(CPSmartPtr<CPObject>* out) {
    *out = nullptr;
    if (getNamedObjectCount() <= 0) return E_FAIL;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    if (cache == nullptr) return E_FAIL;
    const data::IDObject_t id = getNamedObjectId(0);
    return cache->getObject(&id, out);
}

}  // namespace features
