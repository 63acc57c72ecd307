/*
 * Supplies the default answers of the object interfaces and their queries by class id. Text
 * queries end in an empty buffer and E_FAIL unless a derived class overrides them, while code page
 * and character set are found through the id: its file index leads to a cache in the manager and
 * to that cache's properties. Spatial objects, lines and areas pass the class ids they answer to
 * one helper.
 */
#include "data/object.h"

#include "data/cache.h"
#include "data/data_flavour.h"
#include "data/object_cache.h"
#include "data/object_implementation.h"
#include "data/shapes.h"

namespace data {

using base::E_FAIL;
using base::S_OK;

const SPObjectIdLayout& objectIdLayout() { return *dataFlavour().objectIds; }

namespace {

const SPCacheProperties* registeredFileProperties(int fileIndex) {
    // In-memory indexes leave before the manager is asked for, so such objects get the defaults
    // and do not cause the manager to be made. Null also stands for a file index without a cache.
    if (isMemoryFileIndex(fileIndex)) return nullptr;
    CPObjectCache* manager = nullptr;
    base::ignoreResult(getObjectCache(&manager), "the cache manager is made on first use and always answered");
    const CPCache* cache = manager->getCache(fileIndex);
    return cache ? &cache->getProperties() : nullptr;
}

}  // namespace

int codePageOfFileIndex(int fileIndex) {
    const SPCacheProperties* properties = registeredFileProperties(fileIndex);
    return properties ? properties->codePage : kDefaultCodePage;
}

std::uint8_t charsetOfFileIndex(int fileIndex) {
    const SPCacheProperties* properties = registeredFileProperties(fileIndex);
    return properties ? static_cast<std::uint8_t>(properties->charset) : kDefaultCharset;
}

HRESULT CPObject::emptyText(char16_t* text, unsigned maxLength) {
    // The check of maxLength keeps the terminator from being written into a buffer of no
    // characters; a null text is allowed.
    if (text && maxLength > 0) text[0] = 0;
    return E_FAIL;
}

const CPObjectClass* CPObject::getClass() { return &CPObjectClass::instance(); }
HRESULT CPObject::queryInterface(std::uint16_t, void**) { return E_FAIL; }
HRESULT CPObject::getDisplayName(char16_t* text, unsigned maxLength) { return emptyText(text, maxLength); }
// The call is virtual, so a class that overrides just getDisplayName has its own name answered
// here too.
HRESULT CPObject::getDisplayNameEx(char16_t* text, unsigned maxLength, int, int, int) {
    return getDisplayName(text, maxLength);
}
HRESULT CPObject::getDescription(char16_t* text, unsigned maxLength) { return emptyText(text, maxLength); }
HRESULT CPObject::getName(char16_t* text, unsigned maxLength) { return emptyText(text, maxLength); }
int CPObject::queryFlag() { return 1; }

int CPObject::getCodePage() {
    IDObject_t id = kNullObjectId;
    return codePageOfFileIndex(fileIndexOf(*getId(&id)));
}

std::uint8_t CPObject::getCharset() {
    IDObject_t id = kNullObjectId;
    return charsetOfFileIndex(fileIndexOf(*getId(&id)));
}

DATA_DEFINE_INTERFACE_CLASS(CPSpatialObject, CPSpatialObjectClass, CPObjectClass)

const CPObjectClass* CPSpatialObject::getClass() { return &CPSpatialObjectClass::instance(); }

HRESULT CPSpatialObject::queryInterface(std::uint16_t classId, void** out) {
    return answerInterface(classId, out, {kClassSpatialObject});
}

// The address stored is that of the CPSpatialObject part, whichever id matched, so a caller that
// casts from void* must allow for it. Derived classes list kClassSpatialObject beside their own
// id, because their override replaces the base's and does not call it.
HRESULT CPSpatialObject::answerInterface(std::uint16_t classId, void** out, std::initializer_list<std::uint16_t> ids) {
    if (isClassIn(classId, ids)) {
        *out = this;
        return S_OK;
    }
    *out = nullptr;
    return E_FAIL;
}

DATA_DEFINE_INTERFACE_CLASS(CPPoint, CPPointClass, CPSpatialObject::CPSpatialObjectClass)
DATA_DEFINE_INTERFACE_CLASS(CPLine, CPLineClass, CPSpatialObject::CPSpatialObjectClass)
DATA_DEFINE_INTERFACE_CLASS(CPArea, CPAreaClass, CPSpatialObject::CPSpatialObjectClass)
DATA_DEFINE_INTERFACE_CLASS(CPCircle, CPCircleClass, CPSpatialObject::CPSpatialObjectClass)
DATA_DEFINE_INTERFACE_CLASS(CPAggregate, CPAggregateClass, CPObjectClass)
DATA_DEFINE_INTERFACE_CLASS(CPComplex, CPComplexClass, CPObjectClass)

const CPObjectClass* CPPoint::getClass() { return &CPPointClass::instance(); }
const CPObjectClass* CPLine::getClass() { return &CPLineClass::instance(); }
const CPObjectClass* CPArea::getClass() { return &CPAreaClass::instance(); }
const CPObjectClass* CPCircle::getClass() { return &CPCircleClass::instance(); }
const CPObjectClass* CPAggregate::getClass() { return &CPAggregateClass::instance(); }
const CPObjectClass* CPComplex::getClass() { return &CPComplexClass::instance(); }

HRESULT CPLine::queryInterface(std::uint16_t classId, void** out) {
    return answerInterface(classId, out, {kClassLine, kClassSpatialObject});
}
HRESULT CPArea::queryInterface(std::uint16_t classId, void** out) {
    return answerInterface(classId, out, {kClassArea, kClassSpatialObject});
}

const CPObjectImplementationClass* CPObjectImplementation::getImplementationClass() {
    return &CPObjectImplementationClass::instance();
}

// The virtual getImplementationClass supplies the descriptor, so the test runs on the object's
// actual class rather than on this base.
bool CPObjectImplementation::isImplementationKindOf(const CPObjectImplementationClass* other) {
    return getImplementationClass()->isKindOf(other);
}

}  // namespace data
