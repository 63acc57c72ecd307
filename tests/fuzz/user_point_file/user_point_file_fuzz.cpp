// User-point files of any bytes: reading ends, every record read has numbers for its coordinates, and the records
// written again read back the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/app/user_point_file.h"

namespace {

using device::CPUserPointFile;
using device::SPUserPointRecord;

/// A value as it is written: its line breaks become blanks.
std::string asWritten(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

bool same(const SPUserPointRecord& a, const SPUserPointRecord& b) {
    return a.featureCode == b.featureCode && a.coordSystem == b.coordSystem && asWritten(a.x) == b.x &&
           asWritten(a.y) == b.y && asWritten(a.name) == b.name && asWritten(a.description) == b.description;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<SPUserPointRecord> records;
    CPUserPointFile::read(bytes, records);
    std::string written;
    for (std::size_t i = 0; i < records.size(); ++i) {
        double x = 0, y = 0;
        if (!CPUserPointFile::readValues(records[i], x, y)) __builtin_trap();
        CPUserPointFile::append(written, records[i], i % 2 == 0);
    }
    std::vector<SPUserPointRecord> back;
    if (!CPUserPointFile::read(written, back) || back.size() != records.size()) __builtin_trap();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!same(records[i], back[i])) __builtin_trap();
    return 0;
}
