#pragma once

// Text crosses the boundary of the programs here: inside they hold UTF-16
// (char16_t), the host speaks UTF-8 in paths, environment and logs.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

/// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view text);

/// UTF-8 to UTF-16. A malformed sequence becomes U+FFFD, one for each byte it spans.
std::u16string fromUtf8(std::string_view text);

/// The same conversion appended to `out`, whose storage is reused: a reader
/// that fills one string after another allocates only when a text outgrows it.
void appendFromUtf8(std::u16string& out, std::string_view text);

/// The text without the spaces, tabs and line ends at either end, as the host's setting and attribute files are read.
std::string trimmed(std::string_view text);

/// A whole decimal number that spans the whole text; none when the text is empty, holds anything else or
/// overflows T.
template <class T>
std::optional<T> parseWhole(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace platform
