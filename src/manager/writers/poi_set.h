#pragma once

// Imported points of interest on their way into a map data file: the set
// collects settlements (one per distinct town name, placed at the first
// point that named it) and points with their ids, feature codes and texts,
// and writes them as a data file through the write model.

#include "base/coords/coord_converter.h"
#include "base/text/cp_string.h"
#include "manager/writers/object_w.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace manager {

/// The feature code of every imported settlement.
inline constexpr std::uint16_t kPOISettlementCode = 16036;

/// Settings of one generation.
class CPKVDFFile;

/// What a caller that adds its own objects to a set's data file needs: the
/// file's map units for a geographic position and its texts in the file's
/// code page.
class CPMapObjectContext {
public:
    CPMapObjectContext(CPKVDFFile& model, base::CPCoordConverter& converter, const SPPrepareParams& params,
                       int codePage)
        : model(model), params(params), converter_(converter), codePage_(codePage) {}

    /// The position in the file's grid units before scaling (objects are
    /// scaled by `prepareGeometry` with `params`), chosen so that the scaled
    /// value is the stored unit nearest to the position; false when it gives
    /// no usable coordinates.
    bool toMapUnits(double latitude, double longitude, base::SPIntPoint& out) const;
    /// The temporary string id of a text, stored in the file's code page.
    std::uint32_t addText(const base::CPString& text) const;

    CPKVDFFile& model;
    const SPPrepareParams params;

private:
    base::CPCoordConverter& converter_;
    int codePage_;
};

/// Adds further objects (and the layers that take them) to a data file
/// before it is prepared; a failure stops the write.
using FPAddMapObjects = std::function<HRESULT(const CPMapObjectContext&)>;

struct SPPOIFileSettings {
    base::CPString path;
    std::uint32_t albumId = 23;
    std::uint32_t volumeId = 0;
    std::uint32_t codePage = 1250;
    std::uint32_t charset = 238;
    std::vector<std::uint32_t> volumeIds;
    std::int32_t scaleNumerator = 2, scaleDenominator = 5;
    std::int32_t unitNumerator = 5, unitDenominator = 2;
    std::uint32_t projectionKind = 1;
    double projectionScale = 0.9993;
    double centralMeridian = 19.0;
    std::int32_t falseEasting = -500000;
    std::int32_t falseNorthing = 5300000;
    std::uint32_t indexParam1 = 2, indexParam2 = 10, indexParam3 = 30, indexParam4 = 0;
    std::uint16_t indexParam5 = 100;
    /// Objects other than settlements and points of interest; none when empty.
    FPAddMapObjects addMapObjects;
    /// The target lies in a working folder that replaces a data set only
    /// once all of it is written: the data file then takes its name before
    /// it is on disk, and the wait for the disk runs beside the index's
    /// generation. The write still succeeds only once the file is on disk.
    bool targetInWorkingFolder = false;
    /// Called once the data file holds every object, before they are given
    /// up and the rest (the road graph, the search index) is written.
    std::function<void()> objectsWritten;
};

struct SPPOISettlement {
    std::uint16_t featureCode = kPOISettlementCode;
    std::uint32_t id = 0;
    base::CPString name;
    float longitude = 0, latitude = 0;  // degrees
};

struct SPPOIEntry {
    base::CPString name;
    base::CPString mediaText;
    float longitude = 0, latitude = 0;
    std::uint16_t featureCode = 0;
    std::uint32_t id = 0;
    std::uint32_t settlementId = 0;  // 0: none
};

/// One waypoint as the import hands it over.
struct SPPOIInput {
    base::CPString name, description;
    std::vector<base::CPString> images;
    base::CPString audio, phone, email, www, settlementName;
    float longitude = 0, latitude = 0;
    std::uint16_t featureCode = 0;
};

/// Builds the search index of a written data file from its text index
/// files.
class IPSearchIndexGenerator {
public:
    virtual ~IPSearchIndexGenerator() = default;
    virtual HRESULT generate(const SPPOIFileSettings& settings) = 0;
};

/// The search index file beside the data file, made by `CPQSIGenerator`
/// with the settings' index parameters.
class CPQSIIndexStep : public IPSearchIndexGenerator {
public:
    HRESULT generate(const SPPOIFileSettings& settings) override;
};

/// What a generation left out of the file, and why.
struct SPPOIWriteReport {
    std::uint32_t settlementsWritten = 0, poisWritten = 0;
    std::uint32_t skippedBadPosition = 0;  // no usable position on the map
    std::uint32_t skippedUnknownSettlement = 0;
    std::uint32_t skippedRefused = 0;  // feature code of another class
};

class CPPOISet {
public:
    HRESULT addPOI(const SPPOIInput& input);
    HRESULT addSettlement(const SPPOISettlement& settlement);
    HRESULT insertPOI(const SPPOIEntry& entry);
    /// Writes the data file beside `settings.path` and renames it over the
    /// target when it is complete, then has the generator (the search index
    /// file when none is given) build the index and deletes the text index
    /// files. A failed write leaves the target as it was.
    [[nodiscard]] HRESULT writeDataFile(const SPPOIFileSettings& settings, IPSearchIndexGenerator* generator = nullptr,
                                        SPPOIWriteReport* report = nullptr);

    const std::vector<SPPOISettlement>& getSettlements() const { return settlements_; }
    const std::vector<SPPOIEntry>& getPOIs() const { return pois_; }
    const std::set<std::uint16_t>& getSettlementCodes() const { return settlementCodes_; }
    const std::set<std::uint16_t>& getPOICodes() const { return poiCodes_; }

private:
    std::vector<SPPOISettlement> settlements_;
    std::set<std::uint16_t> settlementCodes_;
    std::vector<SPPOIEntry> pois_;
    std::set<std::uint16_t> poiCodes_;
    std::unordered_set<std::uint32_t> usedIds_;  // nothing walks it, so it needs no order
    std::int32_t nextId_ = 1;
    std::map<std::u16string, std::uint32_t> settlementIds_;
};

/// The settlement name that a postal address gives (empty when none).
base::CPString settlementNameFromAddress(const base::CPString& address);
/// The file name of a link: behind its last '/' or '\' (empty without one, or for a dot name).
base::CPString linkFileName(const base::CPString& link);
/// The media text of a point: its six schemes with their values.
base::CPString makeMediaText(const SPPOIInput& input);

}  // namespace manager
