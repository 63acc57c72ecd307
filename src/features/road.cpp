#include "features/road.h"

#include "features/drawing_objects.h"
#include "styling/metadata/obj_metadata_manager.h"
#include "styling/metadata/object_metadata.h"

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
constexpr char16_t kRouteNumberPrefix[] = u"Droga Nr ";
constexpr char16_t kRoutePrefix[] = u"Droga ";
constexpr char16_t kLineBreak[] = u"\r\n";
// Introduces the name of the road's object type in its description.
constexpr char16_t kObjectTypeLabel[] = u"Typ: ";

std::size_t textLength(const char16_t* text, unsigned capacity) {
    std::size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return n;
}

}  // namespace

void appendText(char16_t* buffer, unsigned capacity, const char16_t* text) {
    if (buffer == nullptr || capacity == 0 || text == nullptr) return;
    std::size_t at = textLength(buffer, capacity);
    if (at >= capacity) {
        buffer[capacity - 1] = 0;
        return;
    }
    while (*text != 0 && at + 1 < capacity) buffer[at++] = *text++;
    buffer[at] = 0;
}

const data::CPObjectClass* CPRoadName::getClass() { return &CPRoadNameClass::instance(); }
const data::CPObjectClass* CPRoad::getClass() { return &CPRoadClass::instance(); }

CPRoadName* asRoadName(CPObject* object) {
    if (object == nullptr) return nullptr;
    void* answer = nullptr;
    if (base::failed(object->queryInterface(kClassRoadName, &answer)) || answer == nullptr) return nullptr;
    return static_cast<CPRoadName*>(answer);
}

HRESULT CPRoad::queryInterface(std::uint16_t classId, void** out) {
    if (base::succeeded(CPLine::queryInterface(classId, out))) return S_OK;
    switch (classId) {
    case kClassRoad:
        *out = this;
        return S_OK;
    case kClassRoadInfo:
        *out = static_cast<IPRoadInfo*>(this);
        return S_OK;
    case kClassRoadInfoExt:
        *out = static_cast<IPRoadInfoExt*>(this);
        return S_OK;
    default:
        *out = nullptr;
        return E_FAIL;
    }
}

bool CPRoad::writeRouteNumbers(char16_t* text, unsigned maxLength, const char16_t* prefix) {
    CPObjectArray numbers;
    getRouteNumbers(numbers);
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
        appendText(text, maxLength, further == 0 ? u" (" : u", ");
        appendText(text, maxLength, number);
        ++further;
    }
    if (further > 0) appendText(text, maxLength, u")");
    return true;
}

HRESULT CPRoad::getName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    CPSmartPtr<CPObject> name;
    if (base::succeeded(getRoadName(&name)) && name) {
        text[0] = 0;
        if (name->getName(text, maxLength) == S_OK) return S_OK;
    }
    if (writeRouteNumbers(text, maxLength, kRouteNumberPrefix)) return S_OK;
    text[0] = 0;
    return E_FAIL;
}

HRESULT CPRoad::getDisplayName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return S_OK;
    if (base::failed(getName(text, maxLength))) copyText(text, maxLength, kUnnamedRoadText);
    return S_OK;
}

HRESULT CPRoad::getRouteName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    if (writeRouteNumbers(text, maxLength, kRoutePrefix)) return S_OK;
    CPSmartPtr<CPObject> name;
    text[0] = 0;
    if (base::succeeded(getRoadName(&name)) && name && name->getName(text, maxLength) == S_OK) return S_OK;
    text[0] = 0;
    return E_FAIL;
}

HRESULT CPRoad::getDescription(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    text[0] = 0;
    bool written = false;
    char16_t piece[kNumberCapacity] = {};
    CPSmartPtr<CPObject> name;
    if (base::succeeded(getRoadName(&name)) && name) {
        piece[0] = 0;
        name->getName(piece, kNumberCapacity);
        appendText(text, maxLength, piece);
        written = true;
    }
    CPObjectArray numbers;
    getRouteNumbers(numbers);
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
    styling::CPFeatureCodeMetadata* metadata = nullptr;
    if (base::failed(styling::getObjMetadataManager()->getFeatureCodeMetadata(getFeatureCode(), &metadata)) ||
        metadata == nullptr) {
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

}  // namespace features
