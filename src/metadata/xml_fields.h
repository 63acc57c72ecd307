#pragma once

// Small helpers shared by the readers and writers of the styling XML files:
// attributes taken by position, numbers read the way the files have always
// been read (leading blanks, a sign, digits, anything after them ignored) and
// numbers written in plain decimal.

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/io/file.h"
#include "base/io/xml_tag.h"

namespace metadata::xml {

/// Number bases of the readers: decimal only, or C-style (0x hexadecimal,
/// a leading 0 octal, else decimal).
enum class NumberBase { kDecimal, kAuto };

/// The attribute at a position (0 first), or null past the end of the list.
const base::CPXMLParam* paramAt(const base::CPXMLTag* tag, int index);
/// The name of a tag or attribute as a view; empty for null.
std::u16string_view nameOf(const base::CPXMLTag* tag);
std::u16string_view nameOf(const base::CPXMLParam* param);
std::u16string_view valueOf(const base::CPXMLParam* param);
/// The first attribute whose name equals `name` without regard to case.
const base::CPXMLParam* findParamNoCase(const base::CPXMLTag* tag, std::u16string_view name);
bool equalsNoCase(std::u16string_view a, std::u16string_view b);

/// The number at the start of the text, kept to its low 32 bits; empty when
/// the text does not start with one.
std::optional<std::int64_t> parseNumber(std::u16string_view text, NumberBase base);
std::optional<std::int32_t> parseInt(std::u16string_view text, NumberBase base = NumberBase::kDecimal);
/// The low 16 bits of a decimal number.
std::optional<std::uint16_t> parseWord(std::u16string_view text);

std::u16string decimal(std::int64_t value);

/// Builds an element with attributes given as name/value pairs in order.
class TagBuilder {
public:
    explicit TagBuilder(const char16_t* name) : name_(name) {}
    TagBuilder& attribute(const char16_t* name, std::u16string value);
    TagBuilder& attribute(const char16_t* name, std::int64_t value) { return attribute(name, decimal(value)); }
    base::CPXMLTag* build();

private:
    std::u16string name_;
    std::unique_ptr<base::CPXMLParam> first_;
};

/// The position of the file, where the parser will read the next record.
std::uint32_t positionOf(base::CPFile* file);
/// "path, line n: what" for a fault in the record that starts at the offset
/// (the path only for a disk file, the line only when it can be counted).
std::string describeFault(base::CPFile& file, std::uint32_t recordStart, const std::string& what);
/// For files without lines (archives).
inline constexpr std::uint32_t kNoLine = 0xFFFFFFFFu;

/// Reads an archive through `body`, which raises on a short or damaged one:
/// the raised code, with `loadError` saying which file, or S_OK.
template <class Body>
[[nodiscard]] base::HRESULT loadArchiveFrom(base::CPFile& file, std::string& loadError, Body&& body) {
    const base::HRESULT hr = base::resultOfRaising(body);
    if (base::failed(hr)) loadError = describeFault(file, kNoLine, "the archive is cut short or damaged");
    return hr;
}

/// Replaces *out by a new tag, freeing one that was there.
void replaceTag(base::CPXMLTag** out, base::CPXMLTag* tag);

}  // namespace metadata::xml
