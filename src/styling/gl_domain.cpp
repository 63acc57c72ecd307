/*
 * Keeps style objects in maps that are keyed by id and own them, and moves whole groups of them to
 * and from XML and a binary archive. Reading XML picks a constructor by section and element name,
 * files each object, then links owners in a second pass, because an owner may come later than the
 * objects that refer to it. Writing goes the other way: the GL class picks the section and the
 * object writes itself there. A domain adds an id and a name and hands the rest to its cache.
 */
#include "styling/gl_domain.h"

#include "base/text/cp_string.h"
#include "styling/gl.h"
#include "styling/gl_complex_line_style.h"
#include "styling/gl_font.h"
#include "styling/gl_label.h"
#include "styling/gl_pattern.h"
#include "styling/gl_xml.h"

#include <functional>

namespace styling {

using base::CPArchive;
using base::CPXMLTag;

// ---- container and cache

CPGLContainer::~CPGLContainer() { deleteAll(); }

// On a miss `out` keeps whatever the caller put there, unlike getObject, which sets it to null.
bool CPGLContainer::lookup(std::int32_t key, CPGLObject*& out) const {
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    out = it->second;
    return true;
}

// A new key first gets a null slot. Entering the same pointer again leaves it in place, because
// only a different object is deleted.
void CPGLContainer::setAt(std::int32_t key, CPGLObject* value) {
    CPGLObject*& slot = map_[key];
    if (slot && slot != value) delete slot;
    slot = value;
}

bool CPGLContainer::removeKey(std::int32_t key) { return map_.erase(key) > 0; }

// Leaves the keys in place with null values, so the count stays the same and loops over items()
// have to test for null. To empty the map, call this first and removeAll after it: removeAll alone
// drops the pointers without freeing the objects.
void CPGLContainer::deleteAll() {
    for (auto& [key, object] : map_) {
        delete object;
        object = nullptr;
    }
}

CPGLObject* CPGLContainer::get(std::int32_t key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : it->second;
}

HRESULT CPGLCache::getObject(std::int32_t id, CPGLObject*& out) const {
    out = get(id);
    return out ? base::S_OK : kErrGLNotFound;
}

// Files the object under its own id, so the id must be set before the call.
HRESULT CPGLCache::addObject(CPGLObject* object) {
    setAt(object->getId(), object);
    return base::S_OK;
}

namespace {

using Maker = std::function<CPGLObject*(CPGL*, const CPXMLTag*)>;

template <class T>
Maker maker() {
    return [](CPGL* library, const CPXMLTag* element) -> CPGLObject* { return new T(library, element); };
}

struct ElementClass {
    std::u16string_view section;
    std::u16string_view element;
    Maker make;
};

// Both names must match: a "stroke" under "areas" makes nothing. An element that is not in the
// table is skipped without an error.
const std::vector<ElementClass>& elementClasses() {
    static const std::vector<ElementClass> table = {
        {u"symbols", u"symbol", maker<CPGLSymbol>()},
        {u"symbols", u"vector", maker<CPGLSymbolVector>()},
        {u"symbols", u"label", maker<CPGLSymbolLabel>()},
        {u"lines", u"stroke", maker<CPGLLSStrokeEx>()},
        {u"lines", u"complex", maker<CPGLComplexLineStyle>()},
        {u"lines", u"transpLine", maker<CPGLLSTransparent>()},
        {u"lines", u"strokeantialias", maker<CPGLLSStrokeWihAntialiasing>()},
        {u"texts", u"text", maker<CPGLFont>()},
        {u"texts", u"transpText", maker<CPGLFontTransparent>()},
        {u"texts", u"antialiasText", maker<CPGLFontWithAntialiasing>()},
        {u"areas", u"area", maker<CPGLPattern>()},
        {u"areas", u"transpArea", maker<CPGLPatternTransparent>()},
        {u"areas", u"antialiasArea", maker<CPGLPatternWithAntialiasing>()},
    };
    return table;
}

// The section that objects of a GL class are written into; -1 for classes that are not written.
int sectionOf(std::int32_t glClass) {
    // The results index kSections and the array in saveXML, so all three must change together.
    switch (glClass) {
    case 1:
    case 6:
    case 12:
        return 0;
    case 5:
    case 7:
    case 9:
    case 13:
        return 1;
    case 3:
    case 11:
    case 14:
        return 2;
    case 4:
    case 10:
    case 15:
        return 3;
    default:
        return -1;
    }
}

constexpr std::u16string_view kSections[] = {u"symbols", u"lines", u"texts", u"areas"};

}  // namespace

HRESULT CPGLCache::loadXML(const CPXMLTag* firstSectionTag) {
    deleteAll();
    removeAll();
    for (const CPXMLTag* section = firstSectionTag; section; section = section->getNextSibling()) {
        const auto sectionName = glxml::nameOf(section);
        for (const CPXMLTag* e = section->getFirstChild(); e; e = e->getNextSibling()) {
            const auto name = glxml::nameOf(e);
            for (const ElementClass& c : elementClasses()) {
                if (c.section != sectionName || c.element != name) continue;
                base::ignoreResult(addObject(c.make(owner_, e)),
                                   "the cache files every object, replacing one of the same id, and answers S_OK");
                break;
            }
        }
    }
    // Owner id 0 means that there is no owner to link. An owner id that this cache lacks gives a
    // null owner.
    for (const auto& [id, object] : items()) {
        if (!object || object->getOwnerId() == 0) continue;
        object->setOwner(get(object->getOwnerId()));
    }
    return base::S_OK;
}

HRESULT CPGLCache::saveXML(CPXMLTag* domainTag) const {
    CPXMLTag* sections[4] = {nullptr, nullptr, nullptr, nullptr};
    for (const auto& [id, object] : items()) {
        if (!object) continue;
        const int s = sectionOf(object->getGLClass());
        if (s < 0) continue;
        // Symbols with ids from kIdUserSymbolLowFirst to 15000, both included, stay out of the
        // file; the other sections have no such gap.
        if (s == 0 && object->getId() >= kIdUserSymbolLowFirst && object->getId() <= 15000) continue;
        if (!sections[s]) sections[s] = glxml::makeTag(kSections[s]);
        object->writeXML(sections[s]);
    }
    // Sections follow the order of kSections, not that of their first objects: with a line at id 5
    // and a symbol at id 9, the symbols still come first.
    for (CPXMLTag* s : sections)
        if (s) domainTag->appendChild(s);
    return base::S_OK;
}

void CPGLCache::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        archive << static_cast<std::int32_t>(getCount());
        for (const auto& [id, object] : items()) archive << static_cast<base::CPSerializableObject*>(object);
        return;
    }
    std::int32_t count = 0;
    archive >> count;
    for (std::int32_t i = 0; i < count; ++i) {
        // Starts as null so that the delete in the handler does nothing if reading throws before
        // there is an object.
        base::CPSerializableObject* raw = nullptr;
        try {
            archive >> raw;
        } catch (...) {
            delete raw;
            throw;
        }
        auto* object = dynamic_cast<CPGLObject*>(raw);
        // The exception is thrown as a pointer, so a handler has to catch a pointer. Objects filed
        // before the failure stay in the cache.
        if (!object) {
            delete raw;
            throw new base::CPException(base::E_FAIL);
        }
        object->setLibrary(owner_);
        base::ignoreResult(addObject(object),
                           "the cache files every object, replacing one of the same id, and answers S_OK");
    }
}

// ---- domain

CPGLDomain::CPGLDomain(CPGL* owner, std::uint16_t id, const char16_t* name)
    : cache_(std::make_unique<CPGLCache>(owner)), id_(id), owner_(owner) {
    CPGLDomain::setName(name);
}

CPGLDomain::~CPGLDomain() = default;

void CPGLDomain::setName(const char16_t* name) {
    if (name && *name) {
        name_.set(name);
    } else {
        name_.clear();
    }
}

HRESULT CPGLDomain::openSource(const void* source) { return cache_->openSource(source, id_); }
HRESULT CPGLDomain::saveSource(void* target) { return cache_->saveSource(target, id_); }

HRESULT CPGLDomain::saveXML(CPXMLTag* parentTag) const {
    const std::u16string id = glxml::toText(id_);
    CPXMLTag* domain = glxml::appendTag(parentTag, u"domain", {{u"id", id}, {u"name", name_.str()}});
    return cache_->saveXML(domain);
}

HRESULT CPGLDomain::loadXML(const CPXMLTag* domainTag) {
    // A domain element without children leaves the cache as it is; handing null on would clear it.
    if (!domainTag->getFirstChild()) return base::S_OK;
    return cache_->loadXML(domainTag->getFirstChild());
}

CPGLDomain* CPGLDomain::clone(CPGL* newOwner) const {
    auto* copy = new CPGLDomain(newOwner, id_, name_.get());
    for (const auto& [key, object] : cache_->items())
        if (object) copy->cache_->setAt(key, object->clone(newOwner));
    return copy;
}

// Stops at the first failure and returns its code; the objects after it are not released.
HRESULT CPGLDomain::releaseResources() {
    HRESULT result = base::S_OK;
    for (const auto& [key, object] : cache_->items()) {
        if (!object) continue;
        result = object->release();
        if (base::failed(result)) break;
    }
    return result;
}

void CPGLDomain::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        // The id travels as a signed 16-bit number and the casts bring it back whole: 40000 is
        // stored as -25536 and read as 40000.
        archive << static_cast<std::int16_t>(id_) << base::CPString(name_.str().c_str());
    } else {
        std::int16_t id = 0;
        base::CPString name;
        archive >> id >> name;
        id_ = static_cast<std::uint16_t>(id);
        setName(name.getTextPtr());
    }
    cache_->serialize(archive);
}

}  // namespace styling
