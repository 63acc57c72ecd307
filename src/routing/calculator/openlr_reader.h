#pragma once

// OpenLR line locations matched onto the installed road network. A location
// set, one location a CSV line or one XML element, gives each line by its
// first and last reference points (coordinates, bearings) and its length; the
// decoder looks for road elements near both points, runs a route between each
// pair of candidates and keeps the pair whose route best agrees with the
// reference's length and bearings. The decoded locations are written as the
// traffic file that the kernel reads: their names, their lines in map units
// and the road elements they cover with the direction of travel.

#include "base/io/disk_file.h"
#include "base/io/xml_parser.h"
#include "base/text/cp_string.h"
#include "config/small_types.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace routing {

using base::HRESULT;

class CPMemoryRouteCalculatorImplementation;

/// One location as the set gives it; map units, metres and degrees (-1: no bearing).
struct SPOpenLRLocation {
    base::CPString id;
    int x1 = 0, y1 = 0;
    int x2 = 0, y2 = 0;
    float length = 0.0f;
    int bearingFirst = -1;
    int bearingLast = -1;
};

/// A point on a road element near a reference point, where a trial route may start or end.
struct SPOpenLRCandidate {
    double x = 0.0, y = 0.0;
    /// One metre in map units.
    double radius = 0.0;
};

/// Input kinds of a location set, chosen by the file's extension.
inline constexpr int kOpenLRNone = 0;
inline constexpr int kOpenLRCsv = 1;
inline constexpr int kOpenLRXml = 2;

class CPOpenLRReader : public base::CPDiskFile {
public:
    CPOpenLRReader();
    ~CPOpenLRReader() override;

    /// Opens a ".csv" or ".xml" set (an XML set's root must be "OpenLRLocationSet"); any other extension opens
    /// and yields no location.
    [[nodiscard]] HRESULT open(const char16_t* path);
    using base::CPDiskFile::open;
    HRESULT close() override;
    /// The next complete location; E_FAIL at the end of the set. Incomplete locations are passed over.
    HRESULT readNextLocation(SPOpenLRLocation& out);
    int getInputKind() const { return m_inputKind; }

    /// Decodes every location of the input and writes the traffic file at the output path (replaced when it
    /// exists). 0 also when the input cannot be opened; nothing is written then.
    HRESULT decodeOpenLRLocations(const char16_t* inputPath, const char16_t* outputPath);

private:
    struct SPCandidateRoad {
        kernel::SPObjectRef element;
        double distance = 0.0;
        SPOpenLRCandidate point;
    };
    struct SPTrial {
        int first = 0, last = 0;
        double length = -1.0;
        int bearingFirst = 0, bearingLast = 0;
    };

    HRESULT readCsvLocation(SPOpenLRLocation& out);
    HRESULT readXmlLocation(SPOpenLRLocation& out);
    bool toMapUnits(double lat, double lon, int& x, int& y) const;

    HRESULT findCandidates(int x, int y, int mode, std::vector<SPCandidateRoad>& out) const;
    bool runTrialRoute(const SPOpenLRCandidate& from, const SPOpenLRCandidate& to, int mode);
    HRESULT collectLocationPath(int location, double fraction, bool finalRun, const SPOpenLRLocation& reference,
                                geometry::CPPolylineGeometry& line);
    HRESULT decodeLocation(int location, const SPOpenLRLocation& reference, int mode,
                           geometry::CPPolylineGeometry& line);
    std::vector<std::size_t> acceptByBearings(const SPOpenLRLocation& reference, const std::vector<SPTrial>& trials,
                                              std::vector<std::size_t> kept, const std::vector<SPCandidateRoad>& first,
                                              const std::vector<SPCandidateRoad>& last) const;
    [[nodiscard]] HRESULT writeTrafficFile(const char16_t* path) const;

    std::unique_ptr<base::CPXMLParser> m_parser;
    base::CPXMLTag* m_current = nullptr;
    int m_inputKind = kOpenLRNone;

    // One decoding run: the calculator of its trial routes, the decoded locations and the elements they use.
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> m_calculator;
    std::vector<base::CPString> m_ids;
    std::vector<std::unique_ptr<geometry::CPPolylineGeometry>> m_lines;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<int>> m_elementUse;
    std::vector<std::pair<kernel::SPObjectRef, int>> m_pendingUse;
};

/// The bearing (whole degrees from north, clockwise) of a line at its start, or at its end, measured over the
/// first or last 20 metres (given in map units).
int getLineBearing(const geometry::CPPolylineGeometry& line, bool atStart, double twentyMetres);

}  // namespace routing
