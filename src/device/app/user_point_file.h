#pragma once
// The exchange file of user points, "*.ups": 8-bit text in the ANSI code page,
// lines ended by CR LF, one point a record of six tagged lines:
//
//   [FC]14303            feature code, decimal
//   [CS]DBL              coordinate system of the next two lines (may be left out: S92)
//   [LX]19.12123         x: easting in metres, or longitude
//   [LY]52.07561         y: northing in metres, or latitude
//   [NM]Dom              name
//   [DS]opis             description
//
// Coordinate systems: "S92" whole metres of the map's own grid, "BL" decimal
// degrees, "DBL" degrees as DD.MMSSt (whole degrees, two digits of minutes,
// two of seconds, one of tenths of a second). Records may be parted by empty
// lines; two empty lines in a row end the file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace device {

/// One record as the file holds it: texts are bytes of the ANSI code page.
struct SPUserPointRecord {
    std::int32_t featureCode = 0;
    int coordSystem = 1;
    std::string x;
    std::string y;
    std::string name;
    std::string description;
};

class CPUserPointFile {
public:
    enum ECoordSystem : int { kS92 = 1, kBL = 2, kDBL = 3 };
    /// The longest value lines taken, without their tag and line end; a longer line makes the file invalid.
    static constexpr std::size_t kCodeLineLimit = 12;
    static constexpr std::size_t kCoordLineLimit = 2048;
    static constexpr std::size_t kTextLineLimit = 4096;

    /// "S92" 1, "BL" 2, any other text 3.
    static int parseCoordSystem(std::string_view name);
    /// 1 "S92", 2 "BL", anything else "DBL".
    static const char* coordSystemName(int system);

    /// Reads the records of a file's bytes in order. False when the file is invalid (a line without the tag that
    /// its place asks for, a value that is not a number, a line over its limit, a record cut by the end): the
    /// records read before stay in `records`.
    static bool read(std::string_view bytes, std::vector<SPUserPointRecord>& records);
    /// The record's x and y as numbers: whole metres of the grid for S92, degrees (longitude, latitude) else;
    /// false for a value that is not one, or degrees off the globe.
    static bool readValues(const SPUserPointRecord& record, double& x, double& y);
    /// A value of a coordinate system as the file writes it: metres truncated, "%lf" degrees, or DD.MMSSt.
    static std::string formatValue(int system, double value);
    /// Appends the six lines of the record, each ended by CR LF, and an empty line after them when asked; line
    /// breaks inside a value are written as blanks.
    static void append(std::string& out, const SPUserPointRecord& record, bool blankLineAfter);
};

}  // namespace device
