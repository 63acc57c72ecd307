#pragma once

// Text for a DOM parser that steps over a UTF-8 character by the length its
// first byte claims: at a character cut short by the end of the text, it
// lands up to three bytes past the terminator before it looks again. The text
// handed to it carries that many zero bytes more, so that every such step
// stays inside the buffer and ends on a zero.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::size_t kXmlParserPadding = 4;

/// The text with the padding behind it; its `c_str()` is what the parser takes.
inline std::string paddedXmlText(std::string_view text) {
    std::string padded(text);
    padded.append(kXmlParserPadding, '\0');
    return padded;
}

}  // namespace base
