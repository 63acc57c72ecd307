/*
 * Finds attributes and parses numbers in XML tags, builds new tags and words fault messages that
 * name a file and line. Lookups turn a missing tag, attribute or text into null or an empty view,
 * so calls can be chained unchecked and an absent attribute ends as an empty optional from the
 * parsers. parseInt and parseWord both narrow the 64-bit result of parseNumber.
 */
#include "metadata/xml_fields.h"

#include <algorithm>
#include <memory>

#include "base/io/disk_file.h"
#include "platform/os/text.h"

namespace metadata::xml {

// Walks the list from its head. With three attributes, index 2 gives the last and index 3 gives
// null; a negative index gives the first.
const base::CPXMLParam* paramAt(const base::CPXMLTag* tag, int index) {
    if (!tag) return nullptr;
    const base::CPXMLParam* param = tag->getFirstParam();
    for (int i = 0; param && i < index; ++i) param = param->getNext();
    return param;
}

std::u16string_view nameOf(const base::CPXMLTag* tag) {
    if (!tag) return {};
    const char16_t* name = nullptr;
    tag->getName(&name);
    return name ? std::u16string_view(name) : std::u16string_view();
}

std::u16string_view nameOf(const base::CPXMLParam* param) {
    if (!param) return {};
    const char16_t* name = nullptr;
    param->getName(&name);
    return name ? std::u16string_view(name) : std::u16string_view();
}

std::u16string_view valueOf(const base::CPXMLParam* param) {
    if (!param) return {};
    const char16_t* value = nullptr;
    param->getValue(&value);
    return value ? std::u16string_view(value) : std::u16string_view();
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

const base::CPXMLParam* findParamNoCase(const base::CPXMLTag* tag, std::u16string_view name) {
    for (const base::CPXMLParam* p = tag ? tag->getFirstParam() : nullptr; p; p = p->getNext())
        if (equalsNoCase(nameOf(p), name)) return p;
    return nullptr;
}

namespace {

int digitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    // Larger than every radix used here, so a character that is no digit ends the loop in
    // parseNumber.
    return 99;
}

}  // namespace

// Ignores what follows the last digit, so " 12px" gives 12 and "px" gives an empty result. With
// kAuto "0x1F" gives 31 and "010" gives 8, where kDecimal gives 0 and 10.
std::optional<std::int64_t> parseNumber(std::u16string_view text, NumberBase numberBase) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int radix = 10;
    if (numberBase == NumberBase::kAuto && i < text.size() && text[i] == u'0') {
        // The prefix counts only when a hexadecimal digit follows; "0xg" falls to the octal
        // branch, which reads the 0 and stops at the x.
        if (i + 2 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X') && digitValue(text[i + 2]) < 16) {
            radix = 16;
            i += 2;
        } else {
            // The 0 stays in place as a digit, so a lone "0" yields 0 and not an empty result.
            radix = 8;
        }
    }
    // The value is kept modulo 2^64; only its low 32 bits are ever used.
    std::uint64_t value = 0;
    const std::size_t start = i;
    while (i < text.size() && digitValue(text[i]) < radix) {
        value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digitValue(text[i]));
        ++i;
    }
    if (i == start) return std::nullopt;
    // Unsigned negation wraps and cannot overflow: "-1" becomes 2^64 - 1, which the cast turns
    // back into -1.
    if (negative) value = ~value + 1;
    return static_cast<std::int64_t>(value);
}

std::optional<std::int32_t> parseInt(std::u16string_view text, NumberBase numberBase) {
    const auto value = parseNumber(text, numberBase);
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*value)));
}

std::optional<std::uint16_t> parseWord(std::u16string_view text) {
    const auto value = parseNumber(text, NumberBase::kDecimal);
    if (!value) return std::nullopt;
    // Wraps rather than rejects: "65537" gives 1 and "-1" gives 65535.
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(*value));
}

std::u16string decimal(std::int64_t value) {
    const std::string narrow = std::to_string(value);
    return std::u16string(narrow.begin(), narrow.end());
}

TagBuilder& TagBuilder::attribute(const char16_t* name, std::u16string value) {
    auto* param = new base::CPXMLParam(std::u16string(name), std::move(value));
    if (first_)
        first_->append(param);
    else
        first_.reset(param);
    return *this;
}

// Moves the name and the attributes out, so a builder is good for one tag; the caller owns it.
base::CPXMLTag* TagBuilder::build() { return new base::CPXMLTag(std::move(name_), std::move(first_)); }

std::uint32_t positionOf(base::CPFile* file) {
    std::uint32_t position = 0;
    (void)file->getPosition(position);  // a position that cannot be read is the start
    return position;
}

std::string describeFault(base::CPFile& file, std::uint32_t recordStart, const std::string& what) {
    std::string text;
    if (const auto* disk = dynamic_cast<const base::CPDiskFile*>(&file); disk && !disk->getPath().empty())
        text = platform::toUtf8(disk->getPath());
    else
        text = "file";
    // Lines counted up to the start of the faulty record (the parser hands out whole records).
    int line = 0;
    if (recordStart != kNoLine && base::succeeded(file.seek(0, base::kSeekBegin))) {
        line = 1;
        std::uint8_t buffer[4096];
        for (std::uint32_t done = 0; done < recordStart;) {
            std::uint32_t got = 0;
            const std::uint32_t want = std::min<std::uint32_t>(sizeof buffer, recordStart - done);
            if (base::failed(file.read(buffer, want, &got)) || got == 0) break;
            line += static_cast<int>(std::count(buffer, buffer + got, std::uint8_t{'\n'}));
            done += got;
        }
    }
    if (line > 0) text += ", line " + std::to_string(line);
    return text + ": " + what;
}

void replaceTag(base::CPXMLTag** out, base::CPXMLTag* tag) {
    delete *out;
    *out = tag;
}

}  // namespace metadata::xml
