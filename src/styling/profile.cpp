/*
 * Finds the presentation for a feature code and attribute, and moves the tree of entries behind it
 * to and from XML and archives. A profile maps object types to entries, and these map feature
 * codes and attribute ids to further entries that hold presentations. A lookup turns the code into
 * its object type, tries the code's own entry and then falls back to the type's. Owner pointers
 * handed down by setProfile let changes climb back to the profile, which tells its subscribers at
 * once or, between beginUpdate and endUpdate, once at the end.
 */
#include "styling/profile.h"

#include <memory>

#include "base/error.h"
#include "base/io/xml_parser.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/xml_fields.h"

namespace styling {

namespace xml = metadata::xml;

using base::CPArchive;
using base::CPPosition;
using base::CPSmartPtr;
using base::CPXMLTag;
using base::E_FAIL;
using base::S_OK;

namespace {

constexpr HRESULT kErrMalformed = base::kErrXmlDamaged;

// Why some results of the entries below need no answer.
constexpr const char* kFirstEntryStays = "a second entry of the same id is dropped and the first one read stays";
constexpr const char* kKeysFromOneMap =
    "the keys come from a map that holds each once, so the fresh copy has none of them yet";
constexpr const char* kCloneOnlyCopies = "a presentation or entry clone only copies, and answers S_OK";
constexpr const char* kEntryTransferThrows =
    "an attribute entry answers S_OK; a failed transfer throws from the archive instead";

// Sets `why` and returns the code in one go, so that a reader can leave with a single return
// statement. For example "attribute" and "no presentation" give: element "attribute": no
// presentation. Callers further out put their ids in front of it.
HRESULT malformed(std::string& why, const char* element, const std::string& what) {
    why = std::string("element \"") + element + "\": " + what;
    return kErrMalformed;
}

// An entry that holds no presentation is stored with a hidden one: both file
// forms expect a presentation in every entry, and a hidden presentation draws
// nothing, as the empty one did.
CPSmartPtr<CPPresentation> storedPresentation(const CPSmartPtr<CPPresentation>& presentation) {
    // The hidden presentation is made anew for the write and is not put into the entry, so writing
    // leaves an empty entry empty. Once read back, though, the entry does hold a presentation,
    // with visibility 0.
    if (presentation) return presentation;
    auto* hidden = new CPOrdinaryPresentation();
    hidden->setVisibility(kVisibilityHidden);
    return CPSmartPtr<CPPresentation>(hidden);
}

// storedPresentation does not give null, so the call through it needs no test. Its temporary
// result lives until the statement ends, which keeps a newly made hidden presentation alive while
// its tag is written.
CPXMLTag* presentationTag(const CPSmartPtr<CPPresentation>& presentation) {
    CPXMLTag* tag = nullptr;
    base::ignoreResult(storedPresentation(presentation)->writeXML(&tag),
                       "a miss leaves the output empty, which the lines below test");
    return tag;
}

// Iteration over one of the ordered maps: the entry at the position, which moves on.
template <class MAP, class VALUE>
HRESULT nextOf(const MAP& map, CPPosition& position, VALUE& out) {
    // The end shows one call after the last entry: with two entries the calls give the first, then
    // the second with the position already null, then kIterationEnd with an empty `out`. Loops
    // that test the position before each call do not reach this branch.
    if (position.isNull()) {
        out = nullptr;
        return kIterationEnd;
    }
    // getNextKey moves the position, so the old one is saved first; the moved position would no
    // longer lead to this entry's value.
    const CPPosition current = position;
    WORD key = 0;
    base::ignoreResult(map.getNextKey(position, key),
                       "the walk ends on the position or count it keeps, not on this answer");
    base::ignoreResult(map.getValueAt(current, out),
                       "the walk ends on the position or count it keeps, not on this answer");
    return S_OK;
}

// An empty map leaves out the whole "attributes" element, not just its children. The readers allow
// for that: a feature code takes a missing list as no entries, and an object type checks the
// element's name before reading it as attributes.
template <class MAP>
void writeAttributeEntries(const MAP& map, CPXMLTag* parent) {
    if (map.isEmpty()) return;
    CPXMLTag* list = parent->appendChild(xml::TagBuilder(u"attributes").build());
    for (CPPosition pos = map.getFirstPosition(); !pos.isNull();) {
        CPSmartPtr<CPAttributeTypePresentation> entry;
        base::ignoreResult(nextOf(map, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        CPXMLTag* child = nullptr;
        base::ignoreResult(entry->writeXML(&child), "an attribute entry writes its tag and answers S_OK");
        list->appendChild(child);
    }
}

// A null list counts as an empty one. Entries are added to whatever the map already holds, and a
// malformed entry stops the walk with the earlier ones still inserted.
HRESULT readAttributeEntries(const CPXMLTag* list, CPProfile* owner, CPAttributePresentationMap& map,
                             std::string& why) {
    for (const CPXMLTag* child = list ? list->getFirstChild() : nullptr; child; child = child->getNextSibling()) {
        CPSmartPtr<CPAttributeTypePresentation> entry(new CPAttributeTypePresentation(owner));
        if (const HRESULT hr = entry->readXML(child, owner, why); base::failed(hr)) return hr;
        base::ignoreResult(map.insert(entry->getID(), entry), kFirstEntryStays);
    }
    return S_OK;
}

// Stores a 32-bit count and then the entries; loading reads the same sequence, so the two branches
// must change together. Unlike the XML reader, loading empties the map first. A count of zero or
// less loads nothing.
void serializeAttributeEntries(CPArchive& archive, CPAttributePresentationMap& map, CPProfile* owner) {
    if (archive.isStoring()) {
        archive << static_cast<std::int32_t>(map.getCount());
        for (CPPosition pos = map.getFirstPosition(); !pos.isNull();) {
            CPSmartPtr<CPAttributeTypePresentation> entry;
            base::ignoreResult(nextOf(map, pos, entry),
                               "the walk ends on the position or count it keeps, not on this answer");
            base::ignoreResult(entry->serialize(archive), kEntryTransferThrows);
        }
        return;
    }
    map.removeAll();
    std::int32_t count = 0;
    archive >> count;
    for (std::int32_t i = 0; i < count; ++i) {
        // The owner has to be in the entry before it loads, because the entry's serialize passes
        // that owner on to the presentation it reads.
        CPSmartPtr<CPAttributeTypePresentation> entry(new CPAttributeTypePresentation(owner));
        base::ignoreResult(entry->serialize(archive), kEntryTransferThrows);
        base::ignoreResult(map.insert(entry->getID(), entry), kFirstEntryStays);
    }
}

// Clones the entries instead of sharing them, so that a later change to a presentation under one
// map does not show under the other.
template <class MAP>
void cloneAttributeEntries(const MAP& from, MAP& to) {
    for (CPPosition pos = from.getFirstPosition(); !pos.isNull();) {
        // Taken before nextOf, which moves `pos` on to the following entry.
        const WORD key = from.keyAt(pos);
        CPSmartPtr<CPAttributeTypePresentation> entry, copy;
        base::ignoreResult(nextOf(from, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        base::ignoreResult(entry->clone(copy), kCloneOnlyCopies);
        base::ignoreResult(to.insert(key, copy), kKeysFromOneMap);
    }
}

}  // namespace

// --- attribute entries ------------------------------------------------------

HRESULT CPAttributeTypePresentation::create(CPSmartPtr<CPAttributeTypePresentation>& out) {
    out = new CPAttributeTypePresentation();
    return S_OK;
}

// An entry without a presentation gives a copy without one; the hidden presentation comes in only
// when an entry is written.
HRESULT CPAttributeTypePresentation::clone(CPSmartPtr<CPAttributeTypePresentation>& out) const {
    auto* copy = new CPAttributeTypePresentation();
    copy->m_id = m_id;
    if (m_presentation) base::ignoreResult(m_presentation->clone(copy->m_presentation), kCloneOnlyCopies);
    out = copy;
    return S_OK;
}

// Gives the entry's own object and not a copy, so a change made through `out` changes the entry.
// An empty entry answers S_OK as well, so callers have to test `out`.
HRESULT CPAttributeTypePresentation::getPresentation(CPSmartPtr<CPPresentation>& out) const {
    out = m_presentation;
    return S_OK;
}

// The presentation keeps an owner of its own and reports its changes there. Setting only the
// entry's owner would leave it reporting to the previous profile.
void CPAttributeTypePresentation::setProfile(CPProfile* owner) {
    m_owner = owner;
    if (m_presentation) m_presentation->setProfile(owner);
}

HRESULT CPAttributeTypePresentation::readXML(const CPXMLTag* tag, CPProfile* owner, std::string& why) {
    m_owner = owner;
    const auto id = xml::parseInt(xml::valueOf(xml::paramAt(tag, 0)));
    if (!id) return malformed(why, "attribute", "the first attribute must be the attribute type id");
    // Narrowing keeps the low 16 bits, so 65537 is taken as 1.
    m_id = static_cast<WORD>(*id);
    if (!tag->getFirstChild()) return malformed(why, "attribute", "no presentation");
    return CPPresentation::readXML(tag->getFirstChild(), owner, m_presentation, why);
}

HRESULT CPAttributeTypePresentation::writeXML(CPXMLTag** out) const {
    CPXMLTag* tag = xml::TagBuilder(u"attribute").attribute(u"ID", m_id).build();
    xml::replaceTag(out, tag);
    tag->appendChild(presentationTag(m_presentation));
    return S_OK;
}

// The layout is the id followed by one presentation record. For loading, m_owner must be set
// beforehand, because the record is read with that owner.
HRESULT CPAttributeTypePresentation::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        archive << m_id;
        CPPresentation::writeRecord(archive, storedPresentation(m_presentation).get());
    } else {
        archive >> m_id;
        m_presentation = CPPresentation::readRecord(archive, m_owner);
    }
    return S_OK;
}

// --- feature-code entries ---------------------------------------------------

HRESULT CPFeatureCodePresentation::create(CPSmartPtr<CPFeatureCodePresentation>& out) {
    out = new CPFeatureCodePresentation();
    return S_OK;
}

// Copies the values, the presentation and the attribute entries, but not the entry's m_owner.
// Whoever puts the copy into a profile must follow with setProfile, as addVariantTwins does.
HRESULT CPFeatureCodePresentation::clone(CPSmartPtr<CPFeatureCodePresentation>& out) const {
    auto* copy = new CPFeatureCodePresentation();
    copy->m_code = m_code;
    copy->m_reserved = m_reserved;
    copy->m_threshold = m_threshold;
    if (m_presentation) base::ignoreResult(m_presentation->clone(copy->m_presentation), kCloneOnlyCopies);
    cloneAttributeEntries(m_attributes, copy->m_attributes);
    out = copy;
    return S_OK;
}

HRESULT CPFeatureCodePresentation::getThreshold(UINT* out) const {
    *out = m_threshold;
    return S_OK;
}

HRESULT CPFeatureCodePresentation::getPresentation(CPSmartPtr<CPPresentation>& out) const {
    out = m_presentation;
    return S_OK;
}

// Attribute 0 stands for the feature code itself. For other ids the result separates two cases:
// E_FAIL with `out` untouched means there is no entry, and the object type goes on searching; S_OK
// means an entry was found, even an empty one, and ends the search.
HRESULT CPFeatureCodePresentation::getPresentation(const WORD* attribute, CPSmartPtr<CPPresentation>& out) const {
    if (*attribute == 0) return getPresentation(out);
    CPSmartPtr<CPAttributeTypePresentation> entry;
    if (base::failed(m_attributes.lookup(*attribute, entry))) return E_FAIL;
    out = entry->presentation();  // an entry without a presentation gives nothing
    return S_OK;
}

// The entry must not be null, since the walks in this class dereference the values without a test.
// Its owner is left as it is, unlike in CPProfile::addObjectTypePresentation, which passes the
// owner down.
HRESULT CPFeatureCodePresentation::addAttributePresentation(const WORD* id,
                                                            const CPSmartPtr<CPAttributeTypePresentation>& entry) {
    return m_attributes.insert(*id, entry);
}

HRESULT CPFeatureCodePresentation::removeAttributePresentation(const WORD* id) { return m_attributes.remove(*id); }

// On an empty map this gives kIterationEnd and an empty `out`. Otherwise the position has already
// moved past the entry given out, so it can go straight into getNextAttributePresentation.
HRESULT CPFeatureCodePresentation::getFirstAttributePresentation(CPPosition& position,
                                                                 CPSmartPtr<CPAttributeTypePresentation>& out) const {
    position = m_attributes.getFirstPosition();
    return nextOf(m_attributes, position, out);
}

HRESULT CPFeatureCodePresentation::getNextAttributePresentation(CPPosition& position,
                                                                CPSmartPtr<CPAttributeTypePresentation>& out) const {
    return nextOf(m_attributes, position, out);
}

void CPFeatureCodePresentation::setProfile(CPProfile* owner) {
    m_owner = owner;
    if (m_presentation) m_presentation->setProfile(owner);
    for (CPPosition pos = m_attributes.getFirstPosition(); !pos.isNull();) {
        CPSmartPtr<CPAttributeTypePresentation> entry;
        base::ignoreResult(nextOf(m_attributes, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        entry->setProfile(owner);
    }
}

// The entry has no visibility of its own; the value goes into its presentation and those of its
// attributes, and where there is none it is not kept. Each presentation reports its change to its
// owner, so a change to many entries belongs between beginUpdate and endUpdate.
void CPFeatureCodePresentation::setVisibility(int visibility) {
    if (m_presentation) m_presentation->setVisibility(visibility);
    for (CPPosition pos = m_attributes.getFirstPosition(); !pos.isNull();) {
        CPSmartPtr<CPAttributeTypePresentation> entry;
        base::ignoreResult(nextOf(m_attributes, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        if (entry->presentation()) entry->presentation()->setVisibility(visibility);
    }
}

HRESULT CPFeatureCodePresentation::readXML(const CPXMLTag* tag, CPProfile* owner, std::string& why) {
    m_owner = owner;
    const auto code = xml::parseNumber(xml::valueOf(xml::paramAt(tag, 0)), xml::NumberBase::kAuto);
    const auto threshold = xml::parseInt(xml::valueOf(xml::paramAt(tag, 1)), xml::NumberBase::kAuto);
    if (!code || !threshold) return malformed(why, "featureCode", "ID and threshold must be two numbers");
    m_code = static_cast<WORD>(static_cast<std::uint64_t>(*code));
    // The threshold is unsigned but passes through XML as a signed number: writeXML turns
    // 4294967295 into -1, and this cast turns -1 back into 4294967295.
    m_threshold = static_cast<UINT>(*threshold);
    const CPXMLTag* first = tag->getFirstChild();
    if (!first) return malformed(why, "featureCode", "no presentation for code " + std::to_string(m_code));
    HRESULT hr = CPPresentation::readXML(first, owner, m_presentation, why);
    if (base::succeeded(hr)) {
        // The threshold is an attribute of the featureCode element and not of the presentation's,
        // so it is passed on here. This waits for the success test because a failed read may leave
        // no presentation to call.
        m_presentation->setThreshold(m_threshold);
        // The element after the presentation is taken as the attribute list without a look at its
        // name, so nothing else may stand in that place.
        hr = readAttributeEntries(first->getNextSibling(), owner, m_attributes, why);
    }
    // Each level puts its own id in front, so a fault under code 40 of type 3 in profile 5 finally
    // reads: profile 5: objectType 3: featureCode 40: and then the fault itself.
    if (base::failed(hr)) why = "featureCode " + std::to_string(m_code) + ": " + why;
    return hr;
}

HRESULT CPFeatureCodePresentation::writeXML(CPXMLTag** out) const {
    CPXMLTag* tag = xml::TagBuilder(u"featureCode")
                        .attribute(u"ID", m_code)
                        .attribute(u"threshold", static_cast<std::int32_t>(m_threshold))
                        .build();
    xml::replaceTag(out, tag);
    tag->appendChild(presentationTag(m_presentation));
    writeAttributeEntries(m_attributes, tag);
    return S_OK;
}

// Both directions use the same order: code, reserved word, threshold, presentation record,
// attribute entries. The XML form has no place for m_reserved, so only the archive form carries
// it.
HRESULT CPFeatureCodePresentation::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        archive << m_code << m_reserved << m_threshold;
        CPPresentation::writeRecord(archive, storedPresentation(m_presentation).get());
    } else {
        archive >> m_code >> m_reserved >> m_threshold;
        m_presentation = CPPresentation::readRecord(archive, m_owner);
    }
    serializeAttributeEntries(archive, m_attributes, m_owner);
    return S_OK;
}

// --- object-type entries ----------------------------------------------------

CPObjectTypePresentation::CPObjectTypePresentation(CPProfile* owner, WORD id,
                                                   const CPSmartPtr<CPPresentation>& presentation)
    : m_owner(owner), m_id(id), m_presentation(presentation) {}

// Copies the whole subtree: the default presentation, the feature-code entries with their
// attributes, and the type's own attributes. m_owner is not copied; CPProfile::clone supplies it
// through addObjectTypePresentation.
HRESULT CPObjectTypePresentation::clone(CPSmartPtr<CPObjectTypePresentation>& out) const {
    auto* copy = new CPObjectTypePresentation();
    copy->m_id = m_id;
    copy->m_reserved = m_reserved;
    if (m_presentation) base::ignoreResult(m_presentation->clone(copy->m_presentation), kCloneOnlyCopies);
    for (CPPosition pos = m_featureCodes.getFirstPosition(); !pos.isNull();) {
        const WORD key = m_featureCodes.keyAt(pos);
        CPSmartPtr<CPFeatureCodePresentation> entry, entryCopy;
        base::ignoreResult(nextOf(m_featureCodes, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        base::ignoreResult(entry->clone(entryCopy), kCloneOnlyCopies);
        base::ignoreResult(copy->m_featureCodes.insert(key, entryCopy), kKeysFromOneMap);
    }
    cloneAttributeEntries(m_attributes, copy->m_attributes);
    out = copy;
    return S_OK;
}

// Asks only for an entry of the code itself. A code that getPresentation would answer with the
// type's default still gives 0 here.
int CPObjectTypePresentation::hasFeatureCodePresentation(WORD code) const {
    return m_featureCodes.findPosition(code).isNull() ? 0 : 1;
}

HRESULT CPObjectTypePresentation::getPresentation(CPSmartPtr<CPPresentation>& out) const {
    out = m_presentation;
    return S_OK;
}

// Searches from the special to the general. If code 40 has an entry without attribute 7, the
// request (40, 7) goes on to the type's own attribute 7 and gives E_FAIL when that is missing too.
// The request (40, 0) ends at the entry, and (41, 0), with no entry for 41, gets the type's
// default. An attribute other than 0 does not fall back to the default.
HRESULT CPObjectTypePresentation::getPresentation(const WORD* featureCode, const WORD* attribute,
                                                  CPSmartPtr<CPPresentation>& out) const {
    CPSmartPtr<CPFeatureCodePresentation> entry;
    if (base::succeeded(m_featureCodes.lookup(*featureCode, entry))) {
        if (*attribute == 0) return entry->getPresentation(out);  // an empty one hides the default
        if (base::succeeded(entry->getPresentation(attribute, out))) return S_OK;
    }
    if (*attribute != 0) {
        CPSmartPtr<CPAttributeTypePresentation> attributeEntry;
        if (base::failed(m_attributes.lookup(*attribute, attributeEntry))) return E_FAIL;
        return attributeEntry->getPresentation(out);
    }
    out = m_presentation;
    return S_OK;
}

// `out` is emptied first, so a miss does not leave the caller's earlier entry in it. The map's own
// failure code is replaced, so callers see kIterationEnd for a code that is not there.
HRESULT CPObjectTypePresentation::findFeatureCodePresentation(WORD code,
                                                              CPSmartPtr<CPFeatureCodePresentation>& out) const {
    out = nullptr;
    return base::succeeded(m_featureCodes.lookup(code, out)) ? S_OK : kIterationEnd;
}

HRESULT CPObjectTypePresentation::addFeatureCodePresentation(WORD code,
                                                             const CPSmartPtr<CPFeatureCodePresentation>& entry) {
    return m_featureCodes.insert(code, entry);
}

HRESULT CPObjectTypePresentation::removeFeatureCodePresentation(const WORD* code) {
    return m_featureCodes.remove(*code);
}

HRESULT CPObjectTypePresentation::addAttributePresentation(WORD id,
                                                           const CPSmartPtr<CPAttributeTypePresentation>& entry) {
    return m_attributes.insert(id, entry);
}

HRESULT CPObjectTypePresentation::removeAttributePresentation(const WORD* id) { return m_attributes.remove(*id); }

HRESULT CPObjectTypePresentation::getFirstFeatureCodePresentation(CPPosition& position,
                                                                  CPSmartPtr<CPFeatureCodePresentation>& out) const {
    position = m_featureCodes.getFirstPosition();
    return nextOf(m_featureCodes, position, out);
}

HRESULT CPObjectTypePresentation::getNextFeatureCodePresentation(CPPosition& position,
                                                                 CPSmartPtr<CPFeatureCodePresentation>& out) const {
    return nextOf(m_featureCodes, position, out);
}

HRESULT CPObjectTypePresentation::getFirstAttributePresentation(CPPosition& position,
                                                                CPSmartPtr<CPAttributeTypePresentation>& out) const {
    position = m_attributes.getFirstPosition();
    return nextOf(m_attributes, position, out);
}

HRESULT CPObjectTypePresentation::getNextAttributePresentation(CPPosition& position,
                                                               CPSmartPtr<CPAttributeTypePresentation>& out) const {
    return nextOf(m_attributes, position, out);
}

void CPObjectTypePresentation::setProfile(CPProfile* owner) {
    m_owner = owner;
    if (m_presentation) m_presentation->setProfile(owner);
    for (CPPosition pos = m_featureCodes.getFirstPosition(); !pos.isNull();) {
        CPSmartPtr<CPFeatureCodePresentation> entry;
        base::ignoreResult(nextOf(m_featureCodes, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        // The entry passes the owner on to its presentation and its attribute entries, so they
        // need no walk here.
        entry->setProfile(owner);
    }
    for (CPPosition pos = m_attributes.getFirstPosition(); !pos.isNull();) {
        CPSmartPtr<CPAttributeTypePresentation> entry;
        base::ignoreResult(nextOf(m_attributes, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        if (entry->presentation()) entry->presentation()->setProfile(owner);
    }
}

// Reaches the feature-code entries and the attributes below them. The type's default presentation
// and its own attribute entries keep their visibility.
void CPObjectTypePresentation::resetVisibilities() {
    for (CPPosition pos = m_featureCodes.getFirstPosition(); !pos.isNull();) {
        CPSmartPtr<CPFeatureCodePresentation> entry;
        base::ignoreResult(nextOf(m_featureCodes, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        entry->setVisibility(kVisibilityByScale);
    }
}

// Gives a plain code a copy of its entry under the same code with the variant bit set, unless that
// variant has an entry already. With entries for 5, for 6 and for the variant of 6, only 5 gets a
// twin: 6 has its variant, and the variant itself is passed over.
void CPObjectTypePresentation::addVariantTwins() {
    // The twins are collected here and inserted after the walk, so the map does not change while a
    // position in it is in use.
    std::vector<CPSmartPtr<CPFeatureCodePresentation>> twins;
    for (CPPosition pos = m_featureCodes.getFirstPosition(); !pos.isNull();) {
        const WORD code = m_featureCodes.keyAt(pos);
        CPSmartPtr<CPFeatureCodePresentation> entry;
        base::ignoreResult(nextOf(m_featureCodes, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        const auto variant = static_cast<WORD>(code | metadata::kFeatureCodeVariantBit);
        if ((code & metadata::kFeatureCodeVariantBit) || hasFeatureCodePresentation(variant)) continue;
        CPSmartPtr<CPFeatureCodePresentation> twin;
        base::ignoreResult(entry->clone(twin), kCloneOnlyCopies);
        twin->setID(variant);
        // The entry's clone does not carry the owner, so the twin and the presentations below it
        // get it here.
        twin->setProfile(m_owner);
        twins.push_back(twin);
    }
    for (const auto& twin : twins)
        base::ignoreResult(m_featureCodes.insert(twin->getID(), twin),
                           "each twin is for a code found absent, and distinct codes have distinct twins");
}

HRESULT CPObjectTypePresentation::readXML(const CPXMLTag* tag, CPProfile* owner, std::string& why) {
    m_owner = owner;
    const auto id = xml::parseInt(xml::valueOf(xml::paramAt(tag, 0)), xml::NumberBase::kAuto);
    if (!id) return malformed(why, "objectType", "the first attribute must be the object type id");
    m_id = static_cast<WORD>(*id);
    const CPXMLTag* child = tag->getFirstChild();
    if (!child) return malformed(why, "objectType", "no default presentation");
    if (const HRESULT hr = CPPresentation::readXML(child, owner, m_presentation, why); base::failed(hr)) return hr;
    child = child->getNextSibling();
    // The children are read by their order: the default presentation, the attributes, the feature
    // codes. The name is checked only here because the attributes may be missing, and then the
    // feature-code list stands in this place.
    if (child && xml::nameOf(child) == u"attributes") {
        if (const HRESULT hr = readAttributeEntries(child, owner, m_attributes, why); base::failed(hr)) return hr;
        child = child->getNextSibling();
    }
    for (const CPXMLTag* code = child ? child->getFirstChild() : nullptr; code; code = code->getNextSibling()) {
        CPSmartPtr<CPFeatureCodePresentation> entry(new CPFeatureCodePresentation());
        if (const HRESULT hr = entry->readXML(code, owner, why); base::failed(hr)) {
            why = "objectType " + std::to_string(m_id) + ": " + why;
            return hr;
        }
        base::ignoreResult(m_featureCodes.insert(entry->getID(), entry), kFirstEntryStays);
    }
    // Done after the loop so that an entry given for a variant further down in the list wins over
    // a twin. Loading from an archive has no such step, since the archive form stores all
    // feature-code entries, twins included.
    if (m_id == metadata::kObjectTypePOI) addVariantTwins();
    return S_OK;
}

HRESULT CPObjectTypePresentation::writeXML(CPXMLTag** out) const {
    CPXMLTag* tag = xml::TagBuilder(u"objectType").attribute(u"ID", m_id).build();
    // The element goes into `out` before its children are built, so when an entry fails the caller
    // gets the error along with a partly filled element.
    xml::replaceTag(out, tag);
    tag->appendChild(presentationTag(m_presentation));
    writeAttributeEntries(m_attributes, tag);
    if (!m_featureCodes.isEmpty()) {
        CPXMLTag* list = tag->appendChild(xml::TagBuilder(u"featureCodes").build());
        for (CPPosition pos = m_featureCodes.getFirstPosition(); !pos.isNull();) {
            CPSmartPtr<CPFeatureCodePresentation> entry;
            base::ignoreResult(nextOf(m_featureCodes, pos, entry),
                               "the walk ends on the position or count it keeps, not on this answer");
            // nextOf has already moved the position, so the loop goes on with the next code. If
            // all entries are left out here, an empty "featureCodes" element remains, which reads
            // back as no entries.
            if (metadata::isLeftOutOfXml(entry->getID())) continue;
            CPXMLTag* child = nullptr;
            if (const base::HRESULT step = entry->writeXML(&child); base::failed(step)) return step;
            list->appendChild(child);
        }
    }
    return S_OK;
}

// The order differs from the XML form: here the feature codes come before the type's attributes.
// The codes that writeXML leaves out are stored here too.
HRESULT CPObjectTypePresentation::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        archive << m_id << m_reserved;
        CPPresentation::writeRecord(archive, storedPresentation(m_presentation).get());
        archive << static_cast<std::int32_t>(m_featureCodes.getCount());
        for (CPPosition pos = m_featureCodes.getFirstPosition(); !pos.isNull();) {
            CPSmartPtr<CPFeatureCodePresentation> entry;
            base::ignoreResult(nextOf(m_featureCodes, pos, entry),
                               "the walk ends on the position or count it keeps, not on this answer");
            if (const base::HRESULT step = entry->serialize(archive); base::failed(step)) return step;
        }
    } else {
        archive >> m_id >> m_reserved;
        m_presentation = CPPresentation::readRecord(archive, m_owner);
        m_featureCodes.removeAll();
        std::int32_t count = 0;
        archive >> count;
        for (std::int32_t i = 0; i < count; ++i) {
            CPSmartPtr<CPFeatureCodePresentation> entry(new CPFeatureCodePresentation());
            // This constructor call passes no owner, and the entry's serialize needs it for the
            // presentation and the attribute entries it loads, so it is set in between.
            entry->m_owner = m_owner;
            if (const base::HRESULT step = entry->serialize(archive); base::failed(step)) return step;
            base::ignoreResult(m_featureCodes.insert(entry->getID(), entry), kFirstEntryStays);
        }
    }
    serializeAttributeEntries(archive, m_attributes, m_owner);
    return S_OK;
}

// --- the profile ------------------------------------------------------------

int CPProfile::hasFeatureCodePresentation(WORD featureCode) const {
    WORD type = 0;
    if (base::failed(metadata::getObjMetadataManager()->getObjectTypeOfFeatureCode(featureCode, &type))) return 0;
    CPSmartPtr<CPObjectTypePresentation> entry;
    if (base::failed(m_objectTypes.lookup(type, entry))) return 0;
    return entry->hasFeatureCodePresentation(featureCode);
}

// E_FAIL means that the code has no object type or that the profile has no entry for that type.
// After that the answer is S_OK whatever the entry finds, so callers should pass an empty `out`
// and test it afterwards.
HRESULT CPProfile::getPresentation(const WORD* featureCode, const WORD* attribute,
                                   CPSmartPtr<CPPresentation>& out) const {
    WORD type = 0;
    if (base::failed(metadata::getObjMetadataManager()->getObjectTypeOfFeatureCode(*featureCode, &type))) return E_FAIL;
    CPSmartPtr<CPObjectTypePresentation> entry;
    if (base::failed(m_objectTypes.lookup(type, entry))) return E_FAIL;
    base::ignoreResult(
        entry->getPresentation(featureCode, attribute, out),
        "the profile answers 0 also when the entry resolves to nothing, out then left as the caller passed it");
    return S_OK;
}

// Gives the code's own entry without falling back to the type's default. When it returns E_FAIL,
// `out` is left as it was passed.
HRESULT CPProfile::getFeatureCodePresentation(const WORD* featureCode,
                                              CPSmartPtr<CPFeatureCodePresentation>& out) const {
    WORD type = 0;
    if (base::failed(metadata::getObjMetadataManager()->getObjectTypeOfFeatureCode(*featureCode, &type))) return E_FAIL;
    CPSmartPtr<CPObjectTypePresentation> entry;
    if (base::failed(m_objectTypes.lookup(type, entry))) return E_FAIL;
    base::ignoreResult(entry->findFeatureCodePresentation(*featureCode, out),
                       "the profile answers 0 also when the type has no entry for the code, out then empty");
    return S_OK;
}

// Lets a caller that needs several attributes of one code find the type's entry once and then ask
// that entry directly, as CPPresentationCache does.
HRESULT CPProfile::findObjectTypePresentation(WORD type, CPSmartPtr<CPObjectTypePresentation>& out) const {
    out = nullptr;
    return base::succeeded(m_objectTypes.lookup(type, out)) ? S_OK : kIterationEnd;
}

HRESULT CPProfile::getFirstObjectTypePresentation(CPPosition& position,
                                                  CPSmartPtr<CPObjectTypePresentation>& out) const {
    position = m_objectTypes.getFirstPosition();
    return nextOf(m_objectTypes, position, out);
}

HRESULT CPProfile::getNextObjectTypePresentation(CPPosition& position,
                                                 CPSmartPtr<CPObjectTypePresentation>& out) const {
    return nextOf(m_objectTypes, position, out);
}

HRESULT CPProfile::addObjectTypePresentation(WORD type, const CPSmartPtr<CPObjectTypePresentation>& entry) {
    // Tested ahead of setProfile, so that a refused entry keeps the owner it had and does not
    // start reporting to this profile.
    if (!m_objectTypes.findPosition(type).isNull()) return base::kErrKeyExists;
    entry->setProfile(this);
    return m_objectTypes.insert(type, entry);
}

HRESULT CPProfile::removeObjectTypePresentation(const WORD* type) { return m_objectTypes.remove(*type); }

HRESULT CPProfile::isProfileOf(const WORD* id, bool* out) const {
    // An id of 0 means that the profile has none. The question then has no answer, so the caller
    // gets an error and an untouched `out` instead of false.
    if (m_gdbClassID == 0) return kErrProfileWithoutId;
    *out = *id == m_gdbClassID;
    return S_OK;
}

HRESULT CPProfile::clone(CPSmartPtr<CPProfile>& out) const {
    CPSmartPtr<CPProfile> copy(new CPProfile());
    copy->m_gdbClassID = m_gdbClassID;
    for (CPPosition pos = m_objectTypes.getFirstPosition(); !pos.isNull();) {
        const WORD key = m_objectTypes.keyAt(pos);
        CPSmartPtr<CPObjectTypePresentation> entry, entryCopy;
        base::ignoreResult(nextOf(m_objectTypes, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        base::ignoreResult(entry->clone(entryCopy), kCloneOnlyCopies);
        // Added through this method and not by a plain insert because the cloned presentations
        // still carry the source's owner. The setProfile call inside points them to the copy, so
        // their changes are reported there. Subscribers are not copied.
        base::ignoreResult(copy->addObjectTypePresentation(key, entryCopy), kKeysFromOneMap);
    }
    out = copy;
    return S_OK;
}

// m_updating is a flag and not a count, so updates do not nest: the first endUpdate ends the
// holding back, however many beginUpdate calls came before it.
void CPProfile::beginUpdate() {
    m_updating = 1;
    m_pending = 0;
}

void CPProfile::endUpdate() {
    m_updating = 0;
    if (m_pending) {
        // Cleared before the call, so that if a subscriber begins an update of its own while it is
        // told, the mark of that update is not wiped out afterwards.
        m_pending = 0;
        notifyChanged();
    }
}

// The profile counts as modified at once, even while notices are held back. Inside an update ten
// changes leave one mark, and so endUpdate sends one profileChanged.
void CPProfile::notifyChanged() {
    m_modified = 1;
    if (m_updating) {
        m_pending = 1;
        return;
    }
    for (std::size_t i = 0; i < m_subscribers.size(); ++i) m_subscribers[i]->profileChanged();
}

// The pending mark does not remember the type. A change to one type inside an update therefore
// arrives as profileChanged and not as objectTypeChanged, and subscribers must take it as possibly
// concerning all types.
void CPProfile::notifyTypeChanged(WORD type) {
    m_modified = 1;
    if (m_updating) {
        m_pending = 1;
        return;
    }
    for (std::size_t i = 0; i < m_subscribers.size(); ++i) m_subscribers[i]->objectTypeChanged(type);
}

// Without the surrounding update each presentation that is set would send its own notice; with it
// the subscribers hear at most once, after all entries have their new value.
void CPProfile::resetFeatureCodeVisibilities() {
    beginUpdate();
    for (CPPosition pos = m_objectTypes.getFirstPosition(); !pos.isNull();) {
        CPSmartPtr<CPObjectTypePresentation> entry;
        base::ignoreResult(nextOf(m_objectTypes, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        entry->resetVisibilities();
    }
    endUpdate();
}

// Ends the update without endUpdate, which would tell the subscribers about changes that the
// reading itself caused. The profile then counts as unmodified, also when the read failed.
void CPProfile::finishRead() {
    m_updating = 0;
    m_pending = 0;
    m_modified = 0;
}

// The old entries are removed before anything is checked, so a failed read does not bring them
// back: the profile is left with the entries read ahead of the faulty one.
HRESULT CPProfile::readXML(const CPXMLTag* tag, std::string& why) {
    m_objectTypes.removeAll();
    // The entries have this profile as their owner while they are read, so a change they report in
    // that time is only marked, and finishRead drops the mark.
    beginUpdate();
    const auto id = xml::parseInt(xml::valueOf(xml::paramAt(tag, 0)), xml::NumberBase::kAuto);
    if (!id) {
        finishRead();
        return malformed(why, "profile", "the first attribute must be gdbClassID");
    }
    m_gdbClassID = static_cast<WORD>(*id);
    for (const CPXMLTag* child = tag->getFirstChild(); child; child = child->getNextSibling()) {
        CPSmartPtr<CPObjectTypePresentation> entry(new CPObjectTypePresentation(this));
        if (const HRESULT hr = entry->readXML(child, this, why); base::failed(hr)) {
            why = "profile " + std::to_string(m_gdbClassID) + ": " + why;
            finishRead();
            return hr;
        }
        base::ignoreResult(m_objectTypes.insert(entry->getID(), entry), kFirstEntryStays);
    }
    finishRead();
    return S_OK;
}

HRESULT CPProfile::writeXML(CPXMLTag** out) const {
    CPXMLTag* tag = xml::TagBuilder(u"profile").attribute(u"gdbClassID", m_gdbClassID).build();
    xml::replaceTag(out, tag);
    for (CPPosition pos = m_objectTypes.getFirstPosition(); !pos.isNull();) {
        CPSmartPtr<CPObjectTypePresentation> entry;
        base::ignoreResult(nextOf(m_objectTypes, pos, entry),
                           "the walk ends on the position or count it keeps, not on this answer");
        CPXMLTag* child = nullptr;
        if (const base::HRESULT step = entry->writeXML(&child); base::failed(step)) return step;
        tag->appendChild(child);
    }
    return S_OK;
}

HRESULT CPProfile::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        archive << m_gdbClassID << static_cast<std::int32_t>(m_objectTypes.getCount());
        for (CPPosition pos = m_objectTypes.getFirstPosition(); !pos.isNull();) {
            CPSmartPtr<CPObjectTypePresentation> entry;
            base::ignoreResult(nextOf(m_objectTypes, pos, entry),
                               "the walk ends on the position or count it keeps, not on this answer");
            if (const base::HRESULT step = entry->serialize(archive); base::failed(step)) return step;
        }
        return S_OK;
    }
    // Loading drops the subscribers, which readXML does not, so whoever wants notices has to
    // subscribe after the load.
    m_subscribers.clear();
    m_objectTypes.removeAll();
    beginUpdate();
    try {
        std::int32_t count = 0;
        archive >> m_gdbClassID >> count;
        for (std::int32_t i = 0; i < count; ++i) {
            CPSmartPtr<CPObjectTypePresentation> entry(new CPObjectTypePresentation(this));
            if (const base::HRESULT step = entry->serialize(archive); base::failed(step)) return step;
            base::ignoreResult(m_objectTypes.insert(entry->getID(), entry), kFirstEntryStays);
        }
    } catch (...) {
        // The archive reports damage by throwing. Without this call the update would stay open
        // after the exception, and later changes would be marked as pending instead of being sent.
        // The entries loaded before the throw stay in the profile.
        finishRead();
        throw;
    }
    finishRead();
    return S_OK;
}

}  // namespace styling
