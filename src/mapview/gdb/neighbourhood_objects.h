#pragma once

// The neighbourhoods on the map: a point neighbourhood as a filled
// translucent disc, a line neighbourhood as its filled corridor outline, and
// the route corridor as a wide translucent band along the route with a disc
// round each stop. All fill with the library's neighbourhood pattern and
// belong to the overlay group, drawn after the map.

#include "mapview/gdb/graphic_object.h"

namespace mapview {

inline constexpr std::uint16_t kClassGraphicRoadNeighbourhood = 439;
inline constexpr std::uint16_t kClassGraphicPointNeighbourhood = 482;
inline constexpr std::uint16_t kClassGraphicLineNeighbourhood = 483;
/// The priority the route corridor answers when its presentations give none.
inline constexpr std::int32_t kRoadNeighbourhoodPriority = 14;

/// What the three share: the extent of the neighbourhood and the overlay answers.
class CPGraphicNeighbourhoodBase : public CPGraphicObject {
public:
    /// The neighbourhood's bounding rectangle, or an all-zero one.
    const SPDRect* getExtent() override;
    HRESULT getAnchorPoint(const SPDRect&, SPDPoint*) override { return base::S_OK; }
    HRESULT drawSample(CPGP*, styling::CPDC*, const SPDRect&, std::uint16_t, std::uint32_t) override {
        return base::S_OK;
    }
    HRESULT drawLabels(SPDrawContext*) override { return base::S_OK; }
    bool isVisible(CPGraphicDatabase*, std::uint16_t, std::uint32_t, styling::CPPresentationCache*) override {
        return false;
    }
    bool isOverlay(std::uint16_t) override { return true; }
};

class CPGraphicPointNeighbourhood : public CPGraphicNeighbourhoodBase {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicPointNeighbourhoodClass, kClassGraphicPointNeighbourhood);
    HRESULT drawGeometry(SPDrawContext* context) override;
};

class CPGraphicLineNeighbourhood : public CPGraphicNeighbourhoodBase {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicLineNeighbourhoodClass, kClassGraphicLineNeighbourhood);
    HRESULT drawGeometry(SPDrawContext* context) override;
};

class CPGraphicRoadNeighbourhood : public CPGraphicNeighbourhoodBase {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicRoadNeighbourhoodClass, kClassGraphicRoadNeighbourhood);
    HRESULT drawGeometry(SPDrawContext* context) override;
    HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache* cache, std::uint16_t featureCode) override;
};

class CPGraphicDatabaseManager;
/// Enters the three classes, point, line and road, for the generic database.
HRESULT registerNeighbourhoodGraphicClasses(CPGraphicDatabaseManager* manager);

}  // namespace mapview
