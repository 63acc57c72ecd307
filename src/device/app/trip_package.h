#pragma once
// A trip package: one file that carries a prepared trip, the route file and the
// text itinerary that belongs to it, so that the trip reaches the device as a
// single copy. Route import accepts it beside plain route files.
//
// Layout (little-endian, no gaps):
//
//   0   "Wycieczki"   9 bytes, no terminator
//   9   "1.0"         the format's version, 3 bytes
//   12  part table    16 unsigned 32-bit file offsets, 0 = the part is absent
//   76  the parts, one after another
//
// Part 0 is the itinerary text, part 15 the route file; 1 to 14 are unused. A
// part runs from its offset to the next later part that is present, or to the
// end of the file.

#include <cstdint>

#include "base/io/file.h"
#include "base/text/cp_string.h"

namespace device {

class CPTripPackage {
public:
    static constexpr char kSignature[] = "Wycieczki";
    static constexpr char kVersion[] = "1.0";
    static constexpr std::uint32_t kPartTable = 12;
    static constexpr int kPartCount = 16;
    static constexpr int kItineraryPart = 0;
    static constexpr int kRoutePart = 15;

    /// Not used when reading.
    base::CPString folder;
    base::CPString routeExtension = u"qv";
    base::CPString packageExtension = u"wyc";

    /// 1 when the file opens for reading and starts with the signature and the version; else 0.
    static int isPackage(const char16_t* path);
    /// The offset of a part; -1 when the table cannot be read or the offset lies inside the header (so for an
    /// absent part too). The file's position is kept.
    static std::int64_t getPartOffset(base::CPFile& file, int index);
    static std::int64_t getPartOffset(const char16_t* path, int index);
    /// The length of a part up to the next part present or the end of the file; -1 for a part without a valid
    /// offset, an unreadable table, or a later part that starts before it. The file's position is kept.
    static std::int64_t getPartSize(base::CPFile& file, int index);
    static std::int64_t getPartSize(const char16_t* path, int index);

private:
    /// The raw table entry; none when it cannot be read.
    static bool readEntry(base::CPFile& file, int index, std::uint32_t& value);
};

}  // namespace device
