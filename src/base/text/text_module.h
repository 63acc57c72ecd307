#pragma once

// A table of texts by number: what a module's string resources are to the
// programs. The error texts and the formats that `CPString::formatResource`
// loads come from one.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace base {

class CPTextModule {
public:
    void setString(std::uint32_t id, std::u16string_view text) { texts_[id] = std::u16string(text); }

    /// The text, or null when the module has none of that number.
    const std::u16string* find(std::uint32_t id) const {
        const auto it = texts_.find(id);
        return it == texts_.end() ? nullptr : &it->second;
    }

    /// Copies the text, cut to size - 1 units and terminated, and returns the
    /// units copied; 0 (and an empty buffer) when the text does not exist.
    int loadString(std::uint32_t id, char16_t* buffer, int size) const {
        if (!buffer || size <= 0) return 0;
        buffer[0] = 0;
        const std::u16string* text = find(id);
        if (!text) return 0;
        const int n = static_cast<int>(std::min<size_t>(text->size(), static_cast<size_t>(size - 1)));
        text->copy(buffer, static_cast<size_t>(n));
        buffer[n] = 0;
        return n;
    }

private:
    std::map<std::uint32_t, std::u16string> texts_;
};

}  // namespace base
