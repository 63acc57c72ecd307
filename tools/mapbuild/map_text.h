#pragma once

// Map texts: OpenStreetMap's UTF-8 turned into the UTF-16 text that the
// writers store in code page 1250. Characters that the code page lacks are
// replaced by their nearest Latin letters (or "?") and counted.

#include <cstddef>
#include <string>
#include <string_view>

namespace mapbuild {

/// The longest name the builder keeps, in characters; longer ones are cut.
inline constexpr std::size_t kMaxTextLength = 120;

class CPMapTextEncoder {
public:
    /// The text fit for code page 1250; `cut` tells whether it was shortened.
    std::u16string encode(std::string_view utf8, bool* cut = nullptr);

    std::size_t transliterated() const { return transliterated_; }
    std::size_t invalidBytes() const { return invalid_; }
    std::size_t cutTexts() const { return cut_; }

private:
    bool fits(char16_t c);

    std::size_t transliterated_ = 0;
    std::size_t invalid_ = 0;
    std::size_t cut_ = 0;
    // Code page 1250 membership of the first 0x2200 characters, learnt on use.
    signed char known_[0x2200] = {};
};

}  // namespace mapbuild
