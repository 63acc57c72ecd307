/*
 * Opens disk files for the tests and deletes them through a closer compiled where the file type is
 * complete, so callers can do without its definition.
 */
#include "disk_files.h"

#include "base/io/disk_file.h"
#include "platform/os/text.h"

namespace styling::testing {

void DiskFileCloser::operator()(base::CPDiskFile* file) const { delete file; }

DiskFilePtr openDiskFile(const std::u16string& path, bool write) {
    DiskFilePtr file(new base::CPDiskFile());
    const std::uint32_t flags = write ? base::kFileWrite | base::kFileCreate : base::kFileRead;
    // On failure the local pointer deletes the file object as it goes out of scope.
    if (base::failed(file->open(path.c_str(), flags))) return nullptr;
    return file;
}

std::string narrow(const std::u16string& text) { return platform::toUtf8(text); }

}  // namespace styling::testing
