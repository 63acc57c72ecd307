#pragma once

// Disk files for the tests, opened in a translation unit of their own: the
// file layer and the drawing layer spell their error numbers differently and
// do not share one.

#include <memory>
#include <string>

namespace base {
class CPDiskFile;
}  // namespace base

namespace styling::testing {

struct DiskFileCloser {
    void operator()(base::CPDiskFile* file) const;
};
using DiskFilePtr = std::unique_ptr<base::CPDiskFile, DiskFileCloser>;

/// Null when the file does not open.
DiskFilePtr openDiskFile(const std::u16string& path, bool write);

/// The text as UTF-8, for messages.
std::string narrow(const std::u16string& text);

}  // namespace styling::testing
