#pragma once

// What every command of mapquery shares: the PC program's kernel attached to
// a data folder, the command line, positions in degrees and in map units,
// and the one JSON object that a command prints.

#include "base/result.h"
#include "config/kernel_config.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mapquery {

/// A command's words after its name: the plain ones in order, and the
/// options ("--name" or "--name=VALUE", each given at most once).
struct SPArguments {
    std::vector<std::string> words;
    std::vector<std::string> options;

    bool has(std::string_view option) const;
    /// The value of "--name=VALUE"; nothing when the option is not given.
    std::optional<std::string> value(std::string_view option) const;
};

/// A position in degrees.
struct SPGeoPosition {
    double lat = 0, lon = 0;
};

/// "LAT,LON" in degrees, with a dot for the decimals; nothing for anything else
/// (a number out of range included).
std::optional<SPGeoPosition> parsePosition(std::string_view text);

/// The PC program's kernel over one data folder, from attaching to leaving.
class CPAttachedMap {
public:
    CPAttachedMap();
    ~CPAttachedMap();
    CPAttachedMap(const CPAttachedMap&) = delete;
    CPAttachedMap& operator=(const CPAttachedMap&) = delete;

    /// Attaches the data folder (a host path or a program path) with its
    /// road graph; false with the system's message when it cannot.
    bool attach(const std::string& folder, std::string& message);

    /// Map units of a position; false outside the map's grid.
    bool toMapUnits(const SPGeoPosition& at, std::int32_t& x, std::int32_t& y) const;
    SPGeoPosition toGeo(double x, double y) const;
    double metresPerUnit() const { return metresPerUnit_; }

private:
    /// The PC program's settings, read after the attach for the metadata they name.
    kernel::CPKernelConfig config_;
    bool attached_ = false;
    double metresPerUnit_ = 0;
};

/// One JSON value, written as it is built.
class CPJson {
public:
    static CPJson string(std::u16string_view text);
    static CPJson string(std::string_view utf8);
    static CPJson number(double value);
    static CPJson integer(long long value);
    static CPJson boolean(bool value);
    /// An object of the members in the order given.
    static CPJson object(std::initializer_list<std::pair<std::string_view, CPJson>> members);
    static CPJson array(const std::vector<CPJson>& items);

    /// Appends a member to an object.
    void add(std::string_view name, const CPJson& value);
    std::string text() const { return object_ ? text_ + "}" : text_; }

private:
    // An object's text lacks its closing brace while members may be added.
    std::string text_;
    bool object_ = false;
};

/// Prints the object on one line of standard output.
void print(const CPJson& value);
/// Prints {"error": message} and gives the exit code of a failed command.
int fail(std::string_view message);

/// Milliseconds since `start`, for the figures the commands print.
double millisecondsSince(std::chrono::steady_clock::time_point start);

/// A command: runs on the attached map and gives the exit code.
using Command = int (*)(CPAttachedMap& map, const SPArguments& arguments);

}  // namespace mapquery
