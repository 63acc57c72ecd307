#pragma once

// The printf-style formatter of UTF-16 text used by the strings and the error
// texts. It follows the conventions of the wide formatter of the Windows
// family, which the system's format texts are written for: "%s" and "%ls"
// take UTF-16 text, "%S" and "%hs" take 8-bit text (code page 1250), "%c"
// takes a UTF-16 unit and "%C" an 8-bit one; "I64" and "ll" mark 64-bit
// integers. Numbers never follow the locale.

#include <cstdarg>

namespace base {

/// Formats into at most `capacity` units, the terminator included. Returns
/// the units written before the terminator, or -1 when the whole result did
/// not fit (the destination then holds as much as fits, terminated).
int formatBounded(char16_t* dest, int capacity, const char16_t* format, va_list args);

}  // namespace base
