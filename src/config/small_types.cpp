/*
 * Formats the variadic arguments straight into the new string through `formatV`.
 */
#include "config/small_types.h"

namespace kernel {

CPFString::CPFString(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    formatV(format, args);
    va_end(args);
}

}  // namespace kernel
