#pragma once

// Small helpers over the XML tag classes for the definitions file: elements
// with a single "value" attribute, attributes taken by position, and the
// number forms of the file ("%i" takes 0x and leading-zero forms, "%d" only
// decimals; text that does not parse leaves the field unchanged).

#include "base/io/xml_tag.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace styling::glxml {

struct Attr {
    std::u16string_view name;
    std::u16string_view value;
};
/// A new element with the attributes in order.
base::CPXMLTag* makeTag(std::u16string_view name, std::initializer_list<Attr> attrs = {});
/// Appends a new element as the last child of parent; answers it.
base::CPXMLTag* appendTag(base::CPXMLTag* parent, std::u16string_view name, std::initializer_list<Attr> attrs = {});
/// Appends <name value="..."/> as the last child of parent; answers it.
base::CPXMLTag* appendValue(base::CPXMLTag* parent, std::u16string_view name, std::u16string_view value);
base::CPXMLTag* appendValue(base::CPXMLTag* parent, std::u16string_view name, std::int64_t value);

std::u16string_view nameOf(const base::CPXMLTag* tag);
/// The value of the attribute at a position (0 the first), or none.
std::optional<std::u16string_view> paramAt(const base::CPXMLTag* tag, int index);

/// "%i": decimal, 0x hexadecimal or 0 octal, with a sign; none when nothing parses.
std::optional<std::int64_t> parseInt(std::u16string_view text);
/// "%d": decimal with a sign.
std::optional<std::int64_t> parseDec(std::u16string_view text);

std::u16string toText(std::int64_t value);

}  // namespace styling::glxml
