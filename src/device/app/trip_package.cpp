#include "device/app/trip_package.h"

#include <cstring>

#include "base/io/disk_file.h"

namespace device {

namespace {

constexpr std::uint32_t kSignatureLength = sizeof(CPTripPackage::kSignature) - 1;
constexpr std::uint32_t kVersionLength = sizeof(CPTripPackage::kVersion) - 1;

/// Runs a reading of the file and puts its position back afterwards.
template <typename Read>
auto keepingPosition(base::CPFile& file, Read read) {
    std::uint32_t position = 0;
    const bool known = base::succeeded(file.getPosition(position));
    auto result = read();
    // A position the file gave is one it can go back to.
    if (known) (void)file.seek(static_cast<std::int32_t>(position), base::kSeekBegin);
    return result;
}

/// Opens a package for reading; false when it cannot be opened.
bool openPackage(base::CPDiskFile& file, const char16_t* path) {
    return path && base::succeeded(file.open(path, base::kFileRead | base::kFileShareRead));
}

}  // namespace

int CPTripPackage::isPackage(const char16_t* path) {
    base::CPDiskFile file;
    if (!openPackage(file, path)) return 0;
    char head[kSignatureLength + kVersionLength] = {};
    std::uint32_t read = 0;
    if (base::failed(file.read(head, sizeof head, &read)) || read != sizeof head) return 0;
    return std::memcmp(head, kSignature, kSignatureLength) == 0 &&
                   std::memcmp(head + kSignatureLength, kVersion, kVersionLength) == 0
               ? 1
               : 0;
}

bool CPTripPackage::readEntry(base::CPFile& file, int index, std::uint32_t& value) {
    if (index < 0 || index >= kPartCount) return false;
    return keepingPosition(file, [&] {
        std::uint8_t bytes[4] = {};
        std::uint32_t read = 0;
        if (base::failed(file.seek(static_cast<std::int32_t>(kPartTable + 4 * index), base::kSeekBegin)) ||
            base::failed(file.read(bytes, 4, &read)) || read != 4)
            return false;
        value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        return true;
    });
}

std::int64_t CPTripPackage::getPartOffset(base::CPFile& file, int index) {
    std::uint32_t offset = 0;
    if (!readEntry(file, index, offset) || offset < kPartTable) return -1;
    return offset;
}

std::int64_t CPTripPackage::getPartSize(base::CPFile& file, int index) {
    const std::int64_t offset = getPartOffset(file, index);
    if (offset < 0) return -1;
    std::int64_t end = -1;
    for (int next = index + 1; next < kPartCount && end < 0; ++next) {
        std::uint32_t value = 0;
        if (!readEntry(file, next, value)) return -1;
        if (value != 0) end = value;
    }
    std::uint32_t length = 0;
    if (base::failed(file.getLength(length))) return -1;
    if (end < 0) end = length;
    // A damaged table may name a later part before this one, or an end past the file's: such a part has no size.
    if (end < offset || end > length) return -1;
    return end - offset;
}

std::int64_t CPTripPackage::getPartOffset(const char16_t* path, int index) {
    base::CPDiskFile file;
    return openPackage(file, path) ? getPartOffset(file, index) : -1;
}

std::int64_t CPTripPackage::getPartSize(const char16_t* path, int index) {
    base::CPDiskFile file;
    return openPackage(file, path) ? getPartSize(file, index) : -1;
}

}  // namespace device
