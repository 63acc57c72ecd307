/*
 * Turns the packed date fields into text: the flags choose a separator, a year form and an order,
 * and the three numbers are joined, then widened unit by unit into the caller's buffer. Nothing is
 * written before each flag group has been checked.
 */
#include "base/text/date_time.h"

#include <string>

namespace base {

HRESULT CPDateTime::formatDate(char16_t* buffer, std::int32_t size, std::uint32_t flags) const {
    if (!buffer || size <= 0 || !(flags & kDateWrite)) return E_FAIL;
    char16_t separator;
    if (flags & kDateSeparatorDot)
        separator = u'.';
    else if (flags & kDateSeparatorSpace)
        separator = u' ';
    else if (flags & kDateSeparatorDash)
        separator = u'-';
    else
        return E_FAIL;
    const int y = (flags & kDateFullYear) ? year : year % 100;
    int first, second, third;
    if (flags & kDateOrderYMD)
        first = y, second = month, third = day;
    else if (flags & kDateOrderMDY)
        first = month, second = day, third = y;
    else if (flags & kDateOrderDMY)
        first = day, second = month, third = y;
    else
        return E_FAIL;
    const std::string narrow = std::to_string(first) + static_cast<char>(separator) + std::to_string(second) +
                               static_cast<char>(separator) + std::to_string(third);
    // One unit stays reserved for the terminator: size 5 cuts 2024-1-2 to 2024.
    const size_t n = std::min(narrow.size(), static_cast<size_t>(size - 1));
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<char16_t>(narrow[i]);
    buffer[n] = 0;
    return S_OK;
}

}  // namespace base
