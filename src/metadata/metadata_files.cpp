// The two file forms of the object metadata catalogue: the XML document with
// the root "metaData" and the archive of its entries.

#include <memory>

#include "base/error.h"
#include "base/io/xml_parser.h"
#include "base/io/xml_writer.h"
#include "base/text/cp_string.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/xml_fields.h"

namespace metadata {

using base::CPArchive;
using base::CPXMLTag;
using base::E_FAIL;
using base::E_POINTER;
using base::S_OK;
using xml::nameOf;
using xml::paramAt;
using xml::valueOf;

namespace {

// Damaged XML and damaged archives are reported with the same code.
constexpr HRESULT kErrMalformed = base::kErrXmlDamaged;

// The three texts are the fixed frame of the document. saveXML writes them around the object types
// and the category groups, so a tag opened in one is closed in the next, and their order must stay
// as it is.
constexpr char16_t kOpening[] = u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<metaData>\r\n<objectTypes>\r\n";
constexpr char16_t kMiddle[] = u"</objectTypes>\r\n<categories>\r\n";
constexpr char16_t kClosing[] = u"</categories>\r\n</metaData>";

// Used for error texts: characters outside ASCII become a question mark, so the reason stays
// readable without a conversion.
std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Sets the reason and returns the error in one step, so a reader can fail with a single return.
// The text looks like: element "category": attribute "objTypeID" is not a number.
HRESULT malformed(std::string& why, const char* element, const std::string& what) {
    why = std::string("element \"") + element + "\": " + what;
    return kErrMalformed;
}

// The attribute at `index` of an element that must have it.
const base::CPXMLParam* required(const CPXMLTag* tag, int index, const char* element, std::string& why) {
    // The attribute is found by its place and not by its name, so the order of attributes in the
    // file matters. The index counts from 0, while the message counts from 1.
    const base::CPXMLParam* param = paramAt(tag, index);
    if (!param)
        base::ignoreResult(malformed(why, element, "attribute " + std::to_string(index + 1) + " is missing"),
                           "the reason is kept in why, and the caller fails on the missing attribute");
    return param;
}

// The type of out selects the parser: parseWord for a WORD, parseInt for anything else. On failure
// out keeps its value and why holds the reason, so callers can chain several calls with || and
// stop at the first bad attribute.
template <class T>
bool requiredNumber(const CPXMLTag* tag, int index, const char* element, std::string& why, T& out) {
    const base::CPXMLParam* param = required(tag, index, element, why);
    if (!param) return false;
    if constexpr (std::is_same_v<T, WORD>) {
        const auto value = xml::parseWord(valueOf(param));
        if (value) {
            out = *value;
            return true;
        }
    } else {
        const auto value = xml::parseInt(valueOf(param));
        if (value) {
            out = *value;
            return true;
        }
    }
    base::ignoreResult(malformed(why, element, "attribute \"" + narrow(nameOf(param)) + "\" is not a number"),
                       "the reason is kept in why, and the caller fails on the false answer");
    return false;
}

std::int32_t presentationTypeFrom(std::u16string_view text) {
    // Only the first letter counts, and it must be a capital: "Line" and "L" both give a line,
    // while "line" falls through to a point. Empty text is mapped to a null character so that
    // text[0] is not used.
    switch (text.empty() ? u'\0' : text[0]) {
    case u'P':
        return kPresentationPoint;
    case u'L':
        return kPresentationLine;
    case u'A':
        return kPresentationArea;
    case u'T':
        return kPresentationText;
    default:
        return kPresentationPoint;  // unknown kinds read as points
    }
}

// Writes names whose first letters presentationTypeFrom recognises. An unknown type becomes empty
// text and so reads back as a point.
std::u16string presentationTypeName(std::int32_t type) {
    switch (type) {
    case kPresentationPoint:
        return u"Point";
    case kPresentationLine:
        return u"Line";
    case kPresentationArea:
        return u"Area";
    case kPresentationText:
        return u"Text";
    default:
        return u"";
    }
}

std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// A null name is stored as an empty one, so the archive does not tell the two apart.
void writeName(CPArchive& archive, const char16_t* name) { archive << base::CPString(name ? name : u""); }

// The counterpart of writeName; a null text pointer is turned into empty text before the string is
// built.
std::u16string readName(CPArchive& archive) {
    base::CPString name;
    archive >> name;
    return std::u16string(name.getTextPtr() ? name.getTextPtr() : u"");
}

// The list is stored as a 32-bit count followed by the codes, the layout readCodes expects.
void writeCodes(CPArchive& archive, const base::CPArray<WORD>& codes) {
    archive << static_cast<std::int32_t>(codes.getSize());
    for (std::uint32_t i = 0; i < codes.getSize(); ++i) archive << codes[i];
}

// Codes are appended to whatever the array holds, so callers empty it first.
void readCodes(CPArchive& archive, base::CPArray<WORD>& codes) {
    std::int32_t count = 0;
    archive >> count;
    // A negative count can only come from damaged data, and it is raised as an error before any
    // code is read.
    if (count < 0) base::throwError(kErrMalformed, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        WORD code = 0;
        archive >> code;
        codes.add(code);
    }
}

// Reads one object record of the expected class into a new entry owned by the caller.
template <class T>
std::unique_ptr<T> readRecord(CPArchive& archive) {
    // A record that does not yield the expected class gives null here and is raised as an error,
    // so callers can use the result without a test.
    std::unique_ptr<T> typed = base::readObjectAs<T>(archive);
    if (!typed) base::throwError(kErrMalformed, 0);
    return typed;
}

template <class T>
void writeRecord(CPArchive& archive, T* entry) {
    // The cast makes the archive treat the entry as a serializable object, the form that
    // readRecord reads back. The entry stays with its owner.
    archive << static_cast<base::CPSerializableObject*>(entry);
}

}  // namespace

// --- feature codes ---------------------------------------------------------

HRESULT CPFeatureCodeMetadata::readXML(const CPXMLTag* tag, std::string& why) {
    // The attributes are expected in the order name, id, showstate, userDefined. Numbers are
    // parsed into locals and the members set only after all have succeeded, so a bad element
    // leaves the entry as it was.
    const base::CPXMLParam* name = required(tag, 0, "featureCode", why);
    if (!name) return kErrMalformed;
    WORD code = 0;
    std::int32_t show = 0, user = 0;
    if (!requiredNumber(tag, 1, "featureCode", why, code) || !requiredNumber(tag, 2, "featureCode", why, show) ||
        !requiredNumber(tag, 3, "featureCode", why, user))
        return kErrMalformed;
    m_name.set(std::u16string(valueOf(name)).c_str());
    m_code = code;
    m_showState = show;
    m_userDefined = user;
    return S_OK;
}

HRESULT CPFeatureCodeMetadata::writeXML(CPXMLTag** out) const {
    // The attributes must be added in the order in which readXML looks them up by index. The new
    // tag goes to the caller through out.
    xml::replaceTag(out, xml::TagBuilder(u"featureCode")
                             .attribute(u"name", textOf(m_name.get()))
                             .attribute(u"id", m_code)
                             .attribute(u"showstate", m_showState)
                             .attribute(u"userDefined", m_userDefined)
                             .build());
    return S_OK;
}

// One method covers both directions, so each change to the storing branch needs its match in the
// loading branch, in the same order. Failures of the archive arrive as raised errors; the returned
// value is S_OK on both paths.
HRESULT CPFeatureCodeMetadata::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        writeName(archive, m_name.get());
        archive << m_code << m_showState << m_userDefined;
    } else {
        m_name.set(readName(archive).c_str());
        archive >> m_code >> m_showState >> m_userDefined;
    }
    return S_OK;
}

// --- attribute types -------------------------------------------------------

HRESULT CPAttributeTypeMetadata::readXML(const CPXMLTag* tag, std::string& why) {
    // Three attributes are expected in order: name, typeID, presentationType. The members change
    // only when all three are present and the id is a number.
    const base::CPXMLParam* name = required(tag, 0, "attribute", why);
    if (!name) return kErrMalformed;
    WORD id = 0;
    if (!requiredNumber(tag, 1, "attribute", why, id)) return kErrMalformed;
    const base::CPXMLParam* type = required(tag, 2, "attribute", why);
    if (!type) return kErrMalformed;
    m_name.set(std::u16string(valueOf(name)).c_str());
    m_typeId = id;
    // The text itself is not checked: an unknown kind is accepted and becomes a point.
    m_presentationType = presentationTypeFrom(valueOf(type));
    return S_OK;
}

HRESULT CPAttributeTypeMetadata::writeXML(CPXMLTag** out) const {
    // An unknown presentation type is written as an empty attribute and not left out, because
    // readXML requires a third attribute.
    xml::replaceTag(out, xml::TagBuilder(u"attribute")
                             .attribute(u"name", textOf(m_name.get()))
                             .attribute(u"typeID", m_typeId)
                             .attribute(u"presentationType", presentationTypeName(m_presentationType))
                             .build());
    return S_OK;
}

HRESULT CPAttributeTypeMetadata::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        writeName(archive, m_name.get());
        // Here the presentation type is stored as its number, unlike in the XML, where it is a
        // word.
        archive << m_typeId << m_presentationType;
    } else {
        m_name.set(readName(archive).c_str());
        archive >> m_typeId >> m_presentationType;
    }
    return S_OK;
}

// --- object types ----------------------------------------------------------

HRESULT CPObjectTypeMetadata::readXML(const CPXMLTag* tag, std::string& why) {
    // The old lists go before anything is checked, so a failed read leaves the entry without its
    // former attributes and codes.
    clear();
    const base::CPXMLParam* name = required(tag, 0, "objectType", why);
    if (!name) return kErrMalformed;
    WORD id = 0;
    if (!requiredNumber(tag, 1, "objectType", why, id)) return kErrMalformed;
    const base::CPXMLParam* type = required(tag, 2, "objectType", why);
    std::int32_t show = 1;
    if (!type || !requiredNumber(tag, 3, "objectType", why, show)) return kErrMalformed;
    m_name.set(std::u16string(valueOf(name)).c_str());
    m_typeId = id;
    m_presentationType = presentationTypeFrom(valueOf(type));
    m_showState = show;

    // The attribute list is optional and recognised by its name. The element after it, or the
    // first one if there is no attribute list, is taken as the list of feature codes whatever it
    // is called. With neither, both lists stay empty.
    const CPXMLTag* list = tag->getFirstChild();
    if (list && nameOf(list) == u"attributes") {
        for (const CPXMLTag* child = list->getFirstChild(); child; child = child->getNextSibling()) {
            // The unique_ptr frees the entry if its element is malformed; only a complete one is
            // released into the list. The feature codes below follow the same pattern.
            auto attribute = std::make_unique<CPAttributeTypeMetadata>();
            if (base::failed(attribute->readXML(child, why))) return kErrMalformed;
            m_attributes.add(attribute.release());
        }
        list = list->getNextSibling();
    }
    for (const CPXMLTag* child = list ? list->getFirstChild() : nullptr; child; child = child->getNextSibling()) {
        auto code = std::make_unique<CPFeatureCodeMetadata>();
        if (base::failed(code->readXML(child, why))) return kErrMalformed;
        m_featureCodes.add(code.release());
    }
    return S_OK;
}

HRESULT CPObjectTypeMetadata::writeXML(CPXMLTag** out) const {
    CPXMLTag* tag = xml::TagBuilder(u"objectType")
                        .attribute(u"name", textOf(m_name.get()))
                        .attribute(u"typeID", m_typeId)
                        .attribute(u"presentationType", presentationTypeName(m_presentationType))
                        .attribute(u"showstate", m_showState)
                        .build();
    // The tag is handed to out before its children are added. The local pointer still refers to
    // it, so the lists below grow the tree that the caller already holds.
    xml::replaceTag(out, tag);
    // An empty list gets no element at all, which readXML accepts.
    if (!m_attributes.isEmpty()) {
        CPXMLTag* list = tag->appendChild(xml::TagBuilder(u"attributes").build());
        for (std::uint32_t i = 0; i < m_attributes.getSize(); ++i) {
            CPXMLTag* child = nullptr;
            if (const base::HRESULT step = m_attributes[i]->writeXML(&child); base::failed(step)) return step;
            list->appendChild(child);
        }
    }
    if (!m_featureCodes.isEmpty()) {
        CPXMLTag* list = tag->appendChild(xml::TagBuilder(u"featureCodes").build());
        for (std::uint32_t i = 0; i < m_featureCodes.getSize(); ++i) {
            // Codes that isLeftOutOfXml names are skipped here, whereas serialize stores them all.
            // If every code is skipped, an empty featureCodes element remains and reads back as no
            // codes.
            if (isLeftOutOfXml(m_featureCodes[i]->getFeatureCode())) continue;
            CPXMLTag* child = nullptr;
            if (const base::HRESULT step = m_featureCodes[i]->writeXML(&child); base::failed(step)) return step;
            list->appendChild(child);
        }
    }
    return S_OK;
}

// The archive holds the name, the two type numbers, the counted attributes, the counted feature
// codes and last the show state. In the XML the show state stands before the lists, so the two
// orders must not be mixed up.
HRESULT CPObjectTypeMetadata::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        writeName(archive, m_name.get());
        archive << m_typeId << m_presentationType;
        archive << static_cast<std::int32_t>(m_attributes.getSize());
        for (std::uint32_t i = 0; i < m_attributes.getSize(); ++i) writeRecord(archive, m_attributes[i]);
        archive << static_cast<std::int32_t>(m_featureCodes.getSize());
        for (std::uint32_t i = 0; i < m_featureCodes.getSize(); ++i) writeRecord(archive, m_featureCodes[i]);
        archive << m_showState;
        return S_OK;
    }
    // The lists are emptied first because the loops below append to them.
    clear();
    m_name.set(readName(archive).c_str());
    archive >> m_typeId >> m_presentationType;
    std::int32_t count = 0;
    archive >> count;
    // readRecord raises an error on a wrong record, so only whole entries of the right class reach
    // the list. Those read before the error stay in it.
    for (std::int32_t i = 0; i < count; ++i) m_attributes.add(readRecord<CPAttributeTypeMetadata>(archive).release());
    archive >> count;
    for (std::int32_t i = 0; i < count; ++i) m_featureCodes.add(readRecord<CPFeatureCodeMetadata>(archive).release());
    archive >> m_showState;
    return S_OK;
}

// --- aggregates, categories and groups --------------------------------------

HRESULT CPFeatureCodeAggregateMetadata::readXML(const CPXMLTag* tag, std::string& why) {
    // The former codes are dropped even if the element turns out to be malformed.
    m_codes.removeAll();
    const base::CPXMLParam* name = required(tag, 0, "featureCodeAggregate", why);
    if (!name) return kErrMalformed;
    m_name.set(std::u16string(valueOf(name)).c_str());
    for (const CPXMLTag* child = tag->getFirstChild(); child; child = child->getNextSibling()) {
        // Children with other names are skipped. The id is looked up by name without regard to
        // case, so here, unlike for the leading name, the order of attributes does not matter.
        if (!xml::equalsNoCase(nameOf(child), u"featureCode")) continue;
        const auto code = xml::parseWord(valueOf(xml::findParamNoCase(child, u"id")));
        if (!code) return malformed(why, "featureCode", "no numeric attribute \"id\"");
        m_codes.add(*code);
    }
    return S_OK;
}

HRESULT CPFeatureCodeAggregateMetadata::writeXML(CPXMLTag** out) const {
    // An aggregate of exactly one code is written as a bare featureCode element with just the id,
    // so its name does not reach the XML. CPCategoryMetadata::readXML accepts this short form
    // beside the full one. With codes 7 and 9 the result is a featureCodeAggregate with a name and
    // two children.
    if (m_codes.getSize() == 1) {
        xml::replaceTag(out, xml::TagBuilder(u"featureCode").attribute(u"id", m_codes[0]).build());
        return S_OK;
    }
    CPXMLTag* tag = xml::TagBuilder(u"featureCodeAggregate").attribute(u"name", textOf(m_name.get())).build();
    xml::replaceTag(out, tag);
    for (std::uint32_t i = 0; i < m_codes.getSize(); ++i)
        tag->appendChild(xml::TagBuilder(u"featureCode").attribute(u"id", m_codes[i]).build());
    return S_OK;
}

HRESULT CPFeatureCodeAggregateMetadata::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        writeName(archive, m_name.get());
        writeCodes(archive, m_codes);
        return S_OK;
    }
    // readCodes appends, so the list has to be emptied before loading.
    m_codes.removeAll();
    const std::u16string name = readName(archive);
    // writeName stores a missing name as empty text, and this turns it back into a null name. A
    // name that was empty before saving therefore also comes back as null.
    m_name.set(name.empty() ? nullptr : name.c_str());
    readCodes(archive, m_codes);
    return S_OK;
}

// Reads the name and id by position, then an optional object type, then the children in either of
// two forms: aggregates with their own codes, or single codes that go through addFeatureCode.
// Children with other names are ignored. The old content is cleared first, so a failure does not
// bring it back.
HRESULT CPCategoryMetadata::readXML(const CPXMLTag* tag, std::string& why) {
    clear();
    const base::CPXMLParam* name = required(tag, 0, "category", why);
    WORD id = 0;
    if (!name || !requiredNumber(tag, 1, "category", why, id)) return kErrMalformed;
    m_name.set(std::u16string(valueOf(name)).c_str());
    m_id = id;
    // The id is reset so that a category without the third attribute gets 0 and does not keep its
    // previous object type.
    m_objectTypeId = 0;
    // The attribute counts only in third place and under exactly this name. If it is there, it
    // must be numeric.
    if (const base::CPXMLParam* type = paramAt(tag, 2); type && nameOf(type) == u"objTypeID") {
        const auto value = xml::parseWord(valueOf(type));
        if (!value) return malformed(why, "category", "attribute \"objTypeID\" is not a number");
        m_objectTypeId = *value;
    }
    for (const CPXMLTag* child = tag->getFirstChild(); child; child = child->getNextSibling()) {
        if (xml::equalsNoCase(nameOf(child), u"featureCodeAggregate")) {
            auto aggregate = std::make_unique<CPFeatureCodeAggregateMetadata>();
            if (base::failed(aggregate->readXML(child, why))) return kErrMalformed;
            m_aggregates.add(aggregate.release());
        } else if (xml::equalsNoCase(nameOf(child), u"featureCode")) {
            const auto code = xml::parseWord(valueOf(xml::findParamNoCase(child, u"id")));
            if (!code) return malformed(why, "featureCode", "no numeric attribute \"id\"");
            base::ignoreResult(addFeatureCode(*code), "a category adds every code it is given, and answers S_OK");
        }
    }
    return S_OK;
}

// The children come from the aggregates alone; m_featureCodes is stored by serialize but not
// written here as a list of its own.
HRESULT CPCategoryMetadata::writeXML(CPXMLTag** out) const {
    CPXMLTag* tag = xml::TagBuilder(u"category")
                        .attribute(u"name", textOf(m_name.get()))
                        .attribute(u"id", m_id)
                        .attribute(u"objTypeID", m_objectTypeId)
                        .build();
    xml::replaceTag(out, tag);
    for (std::uint32_t i = 0; i < m_aggregates.getSize(); ++i) {
        base::CPArray<WORD>* codes = nullptr;
        base::ignoreResult(m_aggregates[i]->getFeatureCodes(&codes), "an aggregate always hands out its list of codes");
        // The emptiness test must come first, because the second test reads element 0. That first
        // code decides for the whole aggregate whether it is left out.
        if (codes->isEmpty() || isLeftOutOfXml((*codes)[0])) continue;
        CPXMLTag* child = nullptr;
        if (const base::HRESULT step = m_aggregates[i]->writeXML(&child); base::failed(step)) return step;
        tag->appendChild(child);
    }
    return S_OK;
}

// Both branches keep the order id, object type, name, codes, aggregates. The name comes after the
// numbers here, unlike in the other entries with a name.
HRESULT CPCategoryMetadata::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        archive << m_id << m_objectTypeId;
        writeName(archive, m_name.get());
        writeCodes(archive, m_featureCodes);
        archive << static_cast<std::int32_t>(m_aggregates.getSize());
        for (std::uint32_t i = 0; i < m_aggregates.getSize(); ++i) writeRecord(archive, m_aggregates[i]);
        return S_OK;
    }
    // Clearing comes before reading, since both the codes and the aggregates are appended.
    clear();
    archive >> m_id >> m_objectTypeId;
    m_name.set(readName(archive).c_str());
    readCodes(archive, m_featureCodes);
    std::int32_t count = 0;
    archive >> count;
    for (std::int32_t i = 0; i < count; ++i)
        m_aggregates.add(readRecord<CPFeatureCodeAggregateMetadata>(archive).release());
    return S_OK;
}

HRESULT CPCatGroupMetadata::readXML(const CPXMLTag* tag, std::string& why) {
    clear();
    // The id is parsed straight into the member, which keeps its value if the attribute is missing
    // or not a number.
    if (!requiredNumber(tag, 0, "categoriesGroup", why, m_id)) return kErrMalformed;
    for (const CPXMLTag* child = tag->getFirstChild(); child; child = child->getNextSibling()) {
        // Each child is read as a category whatever its element name, so a foreign child fails
        // unless its attributes happen to fit.
        auto category = std::make_unique<CPCategoryMetadata>();
        if (base::failed(category->readXML(child, why))) return kErrMalformed;
        m_categories.add(category.release());
    }
    return S_OK;
}

HRESULT CPCatGroupMetadata::writeXML(CPXMLTag** out) const {
    CPXMLTag* tag = xml::TagBuilder(u"categoriesGroup").attribute(u"id", m_id).build();
    // As with object types, the caller holds the tag from here on and the categories are added to
    // it in place.
    xml::replaceTag(out, tag);
    for (std::uint32_t i = 0; i < m_categories.getSize(); ++i) {
        CPXMLTag* child = nullptr;
        if (const base::HRESULT step = m_categories[i]->writeXML(&child); base::failed(step)) return step;
        tag->appendChild(child);
    }
    return S_OK;
}

HRESULT CPCatGroupMetadata::serialize(CPArchive& archive) {
    // The archive holds the id and the number of categories, followed by one record for each, and
    // the loading branch reads them in that order.
    if (archive.isStoring()) {
        archive << m_id << static_cast<std::int32_t>(m_categories.getSize());
        for (std::uint32_t i = 0; i < m_categories.getSize(); ++i) writeRecord(archive, m_categories[i]);
        return S_OK;
    }
    clear();
    std::int32_t count = 0;
    archive >> m_id >> count;
    for (std::int32_t i = 0; i < count; ++i) m_categories.add(readRecord<CPCategoryMetadata>(archive).release());
    return S_OK;
}

// --- the catalogue ----------------------------------------------------------

HRESULT CPObjMetadataManager::loadXML(base::CPFile* file) {
    if (!file) return E_POINTER;
    m_loadError.clear();
    base::CPXMLParser parser(file);
    HRESULT hr = parser.seekFirstElement();
    if (base::failed(hr)) {
        m_loadError = xml::describeFault(*file, 0, "no element inside the root element");
        return hr;
    }
    std::string why;
    // The position is noted before the list is parsed, because parsing moves the file on. A fault
    // in any entry of the list is therefore described from the place where the list starts.
    std::uint32_t at = xml::positionOf(file);
    CPXMLTag* list = nullptr;
    if (base::failed(hr = parser.parseNextElement(&list))) {
        m_loadError = xml::describeFault(*file, at, "no object type list");
        return hr;
    }
    for (const CPXMLTag* child = list->getFirstChild(); child; child = child->getNextSibling()) {
        auto type = std::make_unique<CPObjectTypeMetadata>();
        if (base::failed(hr = type->readXML(child, why))) {
            m_loadError = xml::describeFault(*file, at, why);
            return hr;
        }
        // The map is asked first and ownership given up only if it accepts the entry; a refused
        // type is freed by its unique_ptr and its feature codes are not mapped.
        if (base::succeeded(m_objectTypes.insert(type->getTypeID(), type.get()))) mapFeatureCodesOf(*type.release());
    }
    at = xml::positionOf(file);
    if (base::failed(hr = parser.parseNextElement(&list))) {
        m_loadError = xml::describeFault(*file, at, "no category list");
        return hr;
    }
    for (const CPXMLTag* child = list->getFirstChild(); child; child = child->getNextSibling()) {
        auto group = std::make_unique<CPCatGroupMetadata>();
        if (base::failed(hr = group->readXML(child, why))) {
            m_loadError = xml::describeFault(*file, at, why);
            return hr;
        }
        // The same handover as for the object types: a group that the map refuses is freed at the
        // end of the pass.
        if (base::succeeded(m_categoryGroups.insert(group->getID(), group.get()))) group.release();
    }
    return S_OK;
}

// Writes the frame texts and between them one tag per entry, each built, written and freed before
// the next, so the whole document is not held in memory. A failure part of the way leaves in the
// file what was already written.
HRESULT CPObjMetadataManager::saveXML(base::CPFile* file) const {
    if (!file) return E_POINTER;
    base::CPXMLWriter writer(file);
    writer.setIndent(true);
    if (base::failed(writer.writeText(kOpening))) return E_FAIL;
    // The loop has no step of its own, since getNextObjectType moves pos on.
    for (auto pos = m_objectTypes.getFirstPosition(); !pos.isNull();) {
        CPObjectTypeMetadata* type = nullptr;
        base::ignoreResult(getNextObjectType(pos, &type),
                           "the loop runs while the position is not null, where the step cannot fail");
        std::unique_ptr<CPXMLTag> tag;
        CPXMLTag* raw = nullptr;
        if (const base::HRESULT step = type->writeXML(&raw); base::failed(step)) return step;
        tag.reset(raw);
        if (base::failed(writer.writeTag(tag.get()))) return E_FAIL;
    }
    if (base::failed(writer.writeText(kMiddle))) return E_FAIL;
    for (auto pos = m_categoryGroups.getFirstPosition(); !pos.isNull();) {
        CPCatGroupMetadata* group = nullptr;
        base::ignoreResult(getNextCategoryGroup(pos, &group),
                           "the loop runs while the position is not null, where the step cannot fail");
        CPXMLTag* raw = nullptr;
        if (const base::HRESULT step = group->writeXML(&raw); base::failed(step)) return step;
        // writeXML leaves the tree to the caller, and the unique_ptr frees it on every way out of
        // this pass.
        std::unique_ptr<CPXMLTag> tag(raw);
        if (base::failed(writer.writeTag(tag.get()))) return E_FAIL;
    }
    if (base::failed(writer.writeText(kClosing))) return E_FAIL;
    return S_OK;
}

// Replaces the catalogue: the entries and the feature code mapping are dropped before reading, so
// a failed load does not bring back the old content. The mapping is not in the archive;
// mapFeatureCodesOf builds it again from each accepted object type.
HRESULT CPObjMetadataManager::loadArchive(base::CPFile* file) {
    if (!file) return E_POINTER;
    clear();
    m_featureCodes.removeAll();
    m_loadError.clear();
    CPArchive archive(file, base::kArchiveLoad);
    return xml::loadArchiveFrom(*file, m_loadError, [&] {
        // The order mirrors saveArchive: a count and the object types, then a count and the
        // groups. readRecord and readCodes raise errors inside this function, so all reading has
        // to stay within it.
        std::int32_t count = 0;
        archive >> count;
        for (std::int32_t i = 0; i < count; ++i) {
            auto type = readRecord<CPObjectTypeMetadata>(archive);
            if (base::succeeded(m_objectTypes.insert(type->getTypeID(), type.get())))
                mapFeatureCodesOf(*type.release());
        }
        archive >> count;
        for (std::int32_t i = 0; i < count; ++i) {
            // A group that the map does not accept is still read in full, which keeps the archive
            // in step for the next record, and is then freed.
            auto group = readRecord<CPCatGroupMetadata>(archive);
            if (base::succeeded(m_categoryGroups.insert(group->getID(), group.get()))) group.release();
        }
    });
}

// Each count is written ahead of its records and must equal the number that follows, because
// loading relies on it to find where the groups begin.
HRESULT CPObjMetadataManager::saveArchive(base::CPFile* file) const {
    if (!file) return E_POINTER;
    CPArchive archive(file, base::kArchiveStore);
    // Writing to the archive reports failure by raising, so it runs inside this wrapper, whose
    // result becomes the method's answer.
    return base::resultOfRaising([&] {
        archive << static_cast<std::int32_t>(m_objectTypes.getCount());
        for (auto pos = m_objectTypes.getFirstPosition(); !pos.isNull();) {
            CPObjectTypeMetadata* type = nullptr;
            base::ignoreResult(getNextObjectType(pos, &type),
                               "the loop runs while the position is not null, where the step cannot fail");
            writeRecord(archive, type);
        }
        archive << static_cast<std::int32_t>(m_categoryGroups.getCount());
        for (auto pos = m_categoryGroups.getFirstPosition(); !pos.isNull();) {
            CPCatGroupMetadata* group = nullptr;
            base::ignoreResult(getNextCategoryGroup(pos, &group),
                               "the loop runs while the position is not null, where the step cannot fail");
            writeRecord(archive, group);
        }
    });
}

}  // namespace metadata
