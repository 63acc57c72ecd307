/*
 * Builds and reads the XML elements of the definitions file: attributes are chained in the order
 * given, so a reader can take them back by position.
 */
#include "styling/gl_xml.h"

#include "metadata/xml_fields.h"

#include <memory>

namespace styling::glxml {

namespace xml = metadata::xml;

using base::CPXMLParam;
using base::CPXMLTag;

CPXMLTag* makeTag(std::u16string_view name, std::initializer_list<Attr> attrs) {
    std::unique_ptr<CPXMLParam> first;
    // The first attribute becomes the head of the chain handed to the tag, and later ones are
    // appended behind it. An empty list hands over a null chain.
    for (const Attr& a : attrs) {
        auto* param = new CPXMLParam(std::u16string(a.name), std::u16string(a.value));
        if (!first) {
            first.reset(param);
        } else {
            first->append(param);
        }
    }
    return new CPXMLTag(std::u16string(name), std::move(first));
}

CPXMLTag* appendTag(CPXMLTag* parent, std::u16string_view name, std::initializer_list<Attr> attrs) {
    return parent->appendChild(makeTag(name, attrs));
}

CPXMLTag* appendValue(CPXMLTag* parent, std::u16string_view name, std::u16string_view value) {
    return appendTag(parent, name, {{u"value", value}});
}

CPXMLTag* appendValue(CPXMLTag* parent, std::u16string_view name, std::int64_t value) {
    // Attr holds a view, so the text needs a named string that lives through the call; makeTag
    // copies it.
    const std::u16string text = toText(value);
    return appendValue(parent, name, text);
}

std::u16string_view nameOf(const CPXMLTag* tag) { return xml::nameOf(tag); }

std::optional<std::u16string_view> paramAt(const CPXMLTag* tag, int index) {
    // A null tag and a missing position both give none, which keeps an absent attribute distinct
    // from an empty value.
    const base::CPXMLParam* p = tag ? xml::paramAt(tag, index) : nullptr;
    if (!p) return std::nullopt;
    return xml::valueOf(p);
}

std::optional<std::int64_t> parseInt(std::u16string_view text) {
    return xml::parseNumber(text, xml::NumberBase::kAuto);
}
std::optional<std::int64_t> parseDec(std::u16string_view text) {
    return xml::parseNumber(text, xml::NumberBase::kDecimal);
}

std::u16string toText(std::int64_t value) { return xml::decimal(value); }

}  // namespace styling::glxml
