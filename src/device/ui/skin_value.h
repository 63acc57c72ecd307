#pragma once
// A number of a skin written as text: a plain integer, or an integer
// expression over the skin's named constants ("(PX-W)/2"). Plain numbers are
// read once; expressions are evaluated again at every use, so that they see
// the page size that is being laid out at that moment.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace device {

/// Named integer constants of one skin; names are case-sensitive.
using SPSkinConstants = std::map<std::u16string, std::int32_t, std::less<>>;

class SPSkinValue {
public:
    SPSkinValue() = default;
    /// A value read from a skin file: evaluated on first use.
    explicit SPSkinValue(std::u16string text) : text_(std::move(text)), pending_(true) {}
    /// A value set from an integer: never evaluated.
    explicit SPSkinValue(std::int32_t value) : pending_(false), last_(value) {}

    /// The value against the constants (none: every name is 0). A text that
    /// cannot be evaluated gives 0 from then on.
    std::int32_t evaluate(const SPSkinConstants* constants);

    const std::u16string& getText() const { return text_; }
    bool isPending() const { return pending_; }
    std::int32_t getLastValue() const { return last_; }

private:
    std::u16string text_;
    bool pending_ = false;
    std::int32_t last_ = 0;
};

/// Two values of one element: x and y of a Position, cx and cy of a Size.
struct SPSkinValuePair {
    SPSkinValue first;
    SPSkinValue second;
};

/// Reads a decimal integer with an optional sign after leading blanks, up to
/// the first other character; no digits give 0. Wraps on overflow.
std::int32_t parseSkinInteger(std::u16string_view text);

}  // namespace device
