#pragma once

// What the POI searcher reads on the device: the GPS receiver's fix, the
// route calculator's route and the distance travelled along it, and the
// points of interest of the attached data in the region collections that
// meet an area. Every region walked is noted as used, so that the data
// file cache keeps it while the searcher holds its points.

#include "data/object_collection.h"
#include "device/search/poi_searcher.h"

namespace device {

class CPDevicePOIEnvironment : public IPPOIEnvironment {
public:
    void readState(SPPOITrackState& state) override;
    bool getRouteAhead(double length, geometry::CPPolylineGeometry& out) override;
    double metresPerUnit() const override;
    /// Takes the region collections that meet the area once, noting each region as used.
    void beginSearch(const base::SPDRect& area) override;
    void endSearch() override;
    void forEachObject(const base::SPDRect& area, std::uint16_t code,
                       const std::function<void(const SPPOICandidate&)>& visit) override;
    bool hasFeatureCode(std::uint16_t code) override;
    /// The drawing library keeps no display modes for symbols: their points are drawn as the profile says.
    void setSymbolDisplayMode(std::uint16_t, int) override {}

private:
    /// The collections of the area; those of the search under way, or of the last call outside one.
    void gather(const base::SPDRect& area);

    data::CPCollectionArray collections_;
    bool searching_ = false;
};

/// The part of a line from a distance along it, `length` long (map units); empty when the line is shorter.
void cutLineAhead(const geometry::CPPolylineGeometry& line, double from, double length,
                  geometry::CPPolylineGeometry& out);

}  // namespace device
