#include "styling/gl_xml.h"

#include <memory>

namespace styling::xml {

using base::CPXMLParam;
using base::CPXMLTag;

CPXMLTag* makeTag(std::u16string_view name, std::initializer_list<Attr> attrs) {
    std::unique_ptr<CPXMLParam> first;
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
    const std::u16string text = toText(value);
    return appendValue(parent, name, text);
}

std::u16string_view nameOf(const CPXMLTag* tag) {
    const char16_t* name = nullptr;
    tag->getName(&name);
    return name ? std::u16string_view(name) : std::u16string_view();
}

std::optional<std::u16string_view> paramAt(const CPXMLTag* tag, int index) {
    const CPXMLParam* p = tag ? tag->getFirstParam() : nullptr;
    for (int i = 0; p && i < index; ++i) p = p->getNext();
    if (!p) return std::nullopt;
    const char16_t* value = nullptr;
    p->getValue(&value);
    return value ? std::u16string_view(value) : std::u16string_view();
}

CPXMLTag* findChild(const CPXMLTag* tag, std::u16string_view name) {
    for (CPXMLTag* c = tag ? tag->getFirstChild() : nullptr; c; c = c->getNextSibling())
        if (nameOf(c) == name) return c;
    return nullptr;
}

namespace {

std::optional<std::int64_t> parseNumber(std::u16string_view text, bool anyBase) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int radix = 10;
    if (anyBase && i < text.size() && text[i] == u'0') {
        if (i + 2 < text.size() + 1 && i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
            radix = 16;
            i += 2;
        } else {
            radix = 8;
        }
    }
    std::int64_t value = 0;
    bool any = radix == 8;  // a lone "0" is a number
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0 || digit >= radix) break;
        if (value < (std::int64_t{1} << 40)) value = value * radix + digit;
        any = true;
    }
    if (!any) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

std::optional<std::int64_t> parseInt(std::u16string_view text) { return parseNumber(text, true); }
std::optional<std::int64_t> parseDec(std::u16string_view text) { return parseNumber(text, false); }

std::u16string toText(std::int64_t value) {
    const std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

}  // namespace styling::xml
