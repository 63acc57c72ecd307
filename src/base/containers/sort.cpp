/*
 * Orders UTF-16 names with a bubble sort whose comparison is positive when its first argument
 * comes first.
 */
#include "base/containers/sort.h"

#include <utility>

namespace base::sorting {

int compareNames(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b) {
            if (*a == 0) return 1;
            if (*b == 0) return -1;
            return static_cast<std::uint16_t>(*a) < static_cast<std::uint16_t>(*b) ? 1 : -1;
        }
        if (*a == 0) return 0;
    }
}

void sortNames(const char16_t** names, std::int64_t count) {
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (std::int64_t i = count - 1; i > 0; --i) {
            // Negative means the right-hand name belongs first; equal names give 0 and stay put,
            // so the passes end.
            if (compareNames(names[i - 1], names[i]) < 0) {
                std::swap(names[i - 1], names[i]);
                exchanged = true;
            }
        }
    }
}

}  // namespace base::sorting
