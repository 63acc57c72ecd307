#pragma once

// Writes a trace of NMEA sentences for a drive along the calculated route,
// one fix per simulated second, with a plausible speed on each road; the
// trace replays like a recorded one.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/coords/coord_converter.h"
#include "base/io/disk_file.h"
#include "platform/os/clock.h"

namespace device {

/// What the generator needs of the calculated route and its map data.
class CPNMEARoute {
public:
    struct Point {
        double x = 0, y = 0;  ///< map units
        bool operator==(const Point&) const = default;
    };
    struct Direction {
        std::int32_t code = 0;  ///< the direction item's code
        double length = 0;      ///< metres
        std::vector<Point> points;
    };

    virtual ~CPNMEARoute() = default;
    virtual int getDirectionCount() = 0;
    virtual bool getDirection(int index, Direction& out) = 0;
    /// The speed in km/h configured for the road of direction `index` nearest
    /// to the point; false when the direction has no road there.
    virtual bool getRoadSpeed(int index, const Point& point, double& kmh) = 0;
    virtual double metresPerMapUnit() = 0;
};

class CPNMEAGenerator {
public:
    struct Settings {
        std::uint32_t demoLimitKm = 1000;
        std::uint32_t stop = 1;
        std::uint32_t stopTime = 0;    ///< fixes
        std::uint32_t distToMan = 25;  ///< metres
        std::uint32_t numVoidMsg = 0;
        std::uint32_t constSpeed = 0;  ///< km/h; 0: by road
        std::uint32_t numSatUsed = 4;
        std::uint32_t numSatInView = 8;
    };
    /// Told the progress in thousandths.
    using Progress = std::function<void(int thousandths)>;

    static constexpr std::size_t kBufferSize = 16384;
    static constexpr std::size_t kFlushAt = 16294;

    /// Reads the settings of the user key "Wendar\NMEAGenerator".
    CPNMEAGenerator(CPNMEARoute& route, const base::CPCoordConverter& converter, Progress progress = {});

    /// Writes the trace to a program path, replacing an existing file. False
    /// when it cannot be created or a write fails.
    bool generate(const char16_t* path);

    Settings& settings() { return settings_; }
    /// The simulated clock starts here; by default at the system time.
    void setStartTime(const platform::SystemTime& time) {
        time_ = time;
        timeSet_ = true;
    }

    static std::string appendChecksum(std::string text);

private:
    struct Geo {
        float latitude = 0, longitude = 0;
    };
    bool generateRoute();
    bool writeSegment(const CPNMEARoute::Point& p, const CPNMEARoute::Point& q, std::uint32_t vp, std::uint32_t vq,
                      bool stop);
    bool writeMotion(Geo from, Geo to, double s0, double s1, int steps);
    bool writeGGA(int satellites, Geo start);
    bool writeGSA(int satellites);
    bool writeGSV(int satellites);
    bool writeRMC(Geo at, double speedKmh);
    bool writeSentence(const std::string& text, bool flush = false);
    Geo gridToGeo(double x, double y);
    void advanceClock();
    std::uint32_t speedAt(int index, const CPNMEARoute::Point& point);

    CPNMEARoute& route_;
    base::CPCoordConverter converter_;
    Progress progress_;
    Settings settings_;
    base::CPDiskFile file_;
    std::string buffer_;
    float course_ = 0;
    platform::SystemTime time_;
    bool timeSet_ = false;
};

}  // namespace device
