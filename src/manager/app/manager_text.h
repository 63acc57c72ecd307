#pragma once

// Small text and file utilities that every page and worker of the manager
// shares: code-page conversions, size texts, temporary and unique file names
// and the program's product version.

#include "base/text/cp_string.h"

#include <cstdint>
#include <string>

namespace manager {

/// UTF-16 to code page 1250 into `size` bytes, terminator included; false
/// when the result does not fit. Units that the code page cannot write make
/// the conversion fall back to the low byte of every unit.
bool wideToCp1250(const char16_t* text, char* buffer, int size);
/// Code page 1250 to UTF-16 into `size` units, terminator included; false
/// when it does not fit.
bool cp1250ToWide(const char* text, char16_t* buffer, int size);
/// UTF-8 to UTF-16 into `size` units; false when it does not fit or fails.
bool utf8ToWideBuffer(const char* text, char16_t* buffer, int size);
/// False, and `out` unchanged, for a null text or one that is not UTF-8.
bool utf8ToString(const char* text, base::CPString& out);
/// UTF-8 to code page 1250 bytes into `size` bytes.
bool utf8ToCp1250(const char* text, char* buffer, int size);
/// UTF-8 to code page 1250 bytes, each byte then one unit of the string.
bool utf8ToCp1250String(const char* text, base::CPString& out);

/// A new empty file with the prefix "NEW" in the temporary folder; empty
/// when it cannot be made.
base::CPString makeTempFileName();
/// "0.00 kB", "1.50 MB", "3.00 GB": every non-zero count from MB upward.
base::CPString formatSize(std::uint64_t bytes);
/// The product version of this build of the manager.
base::CPString getProductVersion();
/// The text after the last '/' or, when there is none, after the last '\';
/// empty when the path holds neither.
base::CPString fileNameOfPath(const base::CPString& path);
/// When a file exists at the path, replaces it with the first free name of
/// the form "title(n).ext".
void makeUniquePath(base::CPString& path);
/// The whole content of a file (a program path); false when it cannot be read.
bool readWholeFile(const base::CPString& path, std::string& out);
/// The index of the first occurrence of `what` in `text`; -1 when absent or
/// when `what` is null.
int findText(const char16_t* text, const char16_t* what);

}  // namespace manager
