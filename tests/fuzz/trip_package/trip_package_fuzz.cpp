// Trip packages of any bytes: every part of the table has no offset, or an offset and a length that lie inside
// the file, and reading the table leaves the file where it stood.

#include <cstddef>
#include <cstdint>

#include "base/io/mem_file.h"
#include "device/app/trip_package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    base::CPMemFile file;
    if (size && base::failed(file.write(data, static_cast<std::uint32_t>(size), nullptr))) return 0;
    const std::int32_t start = static_cast<std::int32_t>(size / 2);
    // An empty memory file has no position to keep.
    const bool positioned = base::succeeded(file.seek(start, base::kSeekBegin));
    for (int part = -1; part <= device::CPTripPackage::kPartCount; ++part) {
        const std::int64_t offset = device::CPTripPackage::getPartOffset(file, part);
        const std::int64_t length = device::CPTripPackage::getPartSize(file, part);
        if (length >= 0 && (offset < 0 || offset + length > static_cast<std::int64_t>(size))) __builtin_trap();
        if (offset < 0 && length >= 0) __builtin_trap();
        std::uint32_t position = 0;
        if (positioned && (base::failed(file.getPosition(position)) || position != static_cast<std::uint32_t>(start)))
            __builtin_trap();
    }
    return 0;
}
