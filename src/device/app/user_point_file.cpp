#include "device/app/user_point_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "attach/user_points.h"

namespace device {

namespace {

constexpr std::string_view kTagCode = "[FC]";
constexpr std::string_view kTagSystem = "[CS]";
constexpr std::string_view kTagX = "[LX]";
constexpr std::string_view kTagY = "[LY]";
constexpr std::string_view kTagName = "[NM]";
constexpr std::string_view kTagDescription = "[DS]";
constexpr std::string_view kLineEnd = "\r\n";

/// The lines of a file one at a time: empty lines are passed over, and two of them in a row end the file.
class CPLineReader {
public:
    explicit CPLineReader(std::string_view bytes) : rest_(bytes) {}

    /// The next line that is not empty; false at the end.
    bool next(std::string_view& line) {
        int empty = 0;
        while (!rest_.empty()) {
            const std::size_t end = rest_.find('\n');
            line = rest_.substr(0, end);
            rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!line.empty()) return true;
            if (++empty == 2) rest_ = {};
        }
        return false;
    }

private:
    std::string_view rest_;
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

/// A whole decimal number with blanks around it at most.
template <typename Number>
std::optional<Number> number(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

/// The value of a line that begins with the tag and stays within the limit; none otherwise.
std::optional<std::string_view> tagged(std::string_view line, std::string_view tag, std::size_t limit) {
    if (line.substr(0, tag.size()) != tag) return std::nullopt;
    const std::string_view value = line.substr(tag.size());
    if (value.size() > limit) return std::nullopt;
    return value;
}

/// The degrees of a geographic value in the record's system; none off the globe.
std::optional<double> degrees(int system, const std::string& text, double limit) {
    const std::optional<double> value =
        system == CPUserPointFile::kBL ? number<double>(text) : kernel::parseDmsCoordinate(std::string(trimmed(text)));
    if (!value || std::fabs(*value) > limit) return std::nullopt;
    return value;
}

}  // namespace

int CPUserPointFile::parseCoordSystem(std::string_view name) {
    if (name == "S92") return kS92;
    if (name == "BL") return kBL;
    return kDBL;
}

const char* CPUserPointFile::coordSystemName(int system) {
    if (system == kS92) return "S92";
    if (system == kBL) return "BL";
    return "DBL";
}

bool CPUserPointFile::read(std::string_view bytes, std::vector<SPUserPointRecord>& records) {
    CPLineReader lines(bytes);
    std::string_view line;
    while (lines.next(line)) {
        SPUserPointRecord record;
        const auto code = tagged(line, kTagCode, kCodeLineLimit);
        const auto codeValue = code ? number<std::int32_t>(*code) : std::nullopt;
        if (!codeValue) return false;
        record.featureCode = *codeValue;
        if (!lines.next(line)) return false;
        record.coordSystem = kS92;
        if (const auto system = tagged(line, kTagSystem, kCoordLineLimit)) {
            record.coordSystem = parseCoordSystem(*system);
            if (!lines.next(line)) return false;
        }
        // The remaining lines in their order; the first is in hand already.
        const struct {
            std::string_view tag;
            std::size_t limit;
            std::string* value;
        } fields[] = {{kTagX, kCoordLineLimit, &record.x},
                      {kTagY, kCoordLineLimit, &record.y},
                      {kTagName, kTextLineLimit, &record.name},
                      {kTagDescription, kTextLineLimit, &record.description}};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            if (i > 0 && !lines.next(line)) return false;
            const auto value = tagged(line, fields[i].tag, fields[i].limit);
            if (!value) return false;
            *fields[i].value = std::string(*value);
        }
        double x = 0, y = 0;
        if (!readValues(record, x, y)) return false;
        records.push_back(std::move(record));
    }
    return true;
}

bool CPUserPointFile::readValues(const SPUserPointRecord& record, double& x, double& y) {
    if (record.coordSystem == kS92) {
        const auto easting = number<std::int32_t>(record.x), northing = number<std::int32_t>(record.y);
        if (!easting || !northing) return false;
        x = *easting;
        y = *northing;
        return true;
    }
    const auto longitude = degrees(record.coordSystem, record.x, 180.0);
    const auto latitude = degrees(record.coordSystem, record.y, 90.0);
    if (!longitude || !latitude) return false;
    x = *longitude;
    y = *latitude;
    return true;
}

std::string CPUserPointFile::formatValue(int system, double value) {
    char text[64];
    if (system == kS92) {
        // Whole metres, the fraction cut off; a value beyond the 32-bit range stands at its end.
        constexpr double kLow = std::numeric_limits<std::int32_t>::min();
        constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
        const double metres = std::isnan(value) ? 0.0 : std::fmin(std::fmax(std::trunc(value), kLow), kHigh);
        std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(metres));
        return text;
    }
    if (system == kBL) {
        std::snprintf(text, sizeof text, "%lf", value);
        return text;
    }
    return kernel::formatDmsCoordinate(value);
}

void CPUserPointFile::append(std::string& out, const SPUserPointRecord& record, bool blankLineAfter) {
    // A value is one line: a line break in a name or a (multi-line) description becomes a blank, or the file
    // would not read back.
    const auto line = [&](std::string_view tag, std::string_view value) {
        out.append(tag);
        for (char c : value) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
        out.append(kLineEnd);
    };
    line(kTagCode, std::to_string(record.featureCode));
    line(kTagSystem, coordSystemName(record.coordSystem));
    line(kTagX, record.x);
    line(kTagY, record.y);
    line(kTagName, record.name);
    line(kTagDescription, record.description);
    if (blankLineAfter) out.append(kLineEnd);
}

}  // namespace device
