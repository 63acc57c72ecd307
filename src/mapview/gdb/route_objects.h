#pragma once

// The route on the PC map: the process's route calculator drawn as its route
// line over the roads, with chevrons along it, an arrow at the current
// manoeuvre and the numbered flags of its stops; and each avoided place drawn
// as a symbol at the middle of its road element, with a label naming it.
// Both are overlay objects: they are drawn once a frame, over the map.

#include "geometry/polyline_geometry.h"
#include "mapview/gdb/graphic_object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace routing {
class CPMemoryRouteCalculatorImplementation;
}

namespace mapview {

class CPGraphicDatabaseManager;

inline constexpr std::uint16_t kClassGraphicRouteCalculatorObject = 433;
inline constexpr std::uint16_t kClassGraphicAvoidedPlaceObject = 434;

class CPGraphicRouteCalculatorObject : public CPGraphicObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicRouteCalculatorObjectClass, kClassGraphicRouteCalculatorObject);

    /// The code's priorities with the flags' priority 49 in front.
    HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache* cache, std::uint16_t featureCode) override;
    HRESULT getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                               std::int32_t* count, styling::CPPresentationCache* cache,
                               std::uint16_t featureCode) override;
    std::int32_t getOverlayOrder() override { return 1; }
    /// The route's extent, widened on every side by the larger side of the first flag.
    const SPDRect* getExtent() override;
    /// The position of the last stop whose flag meets the rectangle; the rectangle's centre when none does.
    /// Without flags drawn, where the stops' flags would stand counts.
    HRESULT getAnchorPoint(const SPDRect& rect, SPDPoint* out) override;
    /// Whether a stop's flag meets the rectangle (drawn, else where it would stand).
    bool hitTest(const SPDRect& rect) override;
    /// The route line in the widths of the roads it follows, then the overlay.
    HRESULT drawGeometry(SPDrawContext* context) override;
    HRESULT drawSample(CPGP*, styling::CPDC*, const SPDRect&, std::uint16_t, std::uint32_t) override {
        return base::S_OK;
    }
    HRESULT drawLabels(SPDrawContext*) override { return base::S_OK; }
    /// Whether the route's style exists at the scale.
    bool isVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override;
    bool isOverlay(std::uint16_t) override { return true; }

    /// Chevrons along the route, the manoeuvre arrow and the stop flags.
    HRESULT drawOverlay(SPDrawContext* context);
    /// The arrow at the current manoeuvre, from the stored arrow state.
    HRESULT drawManoeuvreArrow(SPDrawContext* context);
    /// The flag of every stop that stands exactly at the position.
    HRESULT drawStopLabel(CPGP* view, styling::CPDC* dc, const SPDPoint& position);
    int getShowStops() const { return showStops; }
    void setShowStops(int show) { showStops = show; }
    /// The manoeuvre to point at: the current direction's line, the next one's, and the route line and style
    /// they were taken with.
    void setArrowState(const geometry::CPPolylineGeometry* current, const geometry::CPPolylineGeometry* next,
                       const geometry::CPPolylineGeometry* routeLine, std::int32_t styleId);
    /// The flags drawn in the last overlay, in stop order, in map units.
    const std::vector<SPDRect>& getSymbolRects() const { return m_symbolRects; }

private:
    /// The index of the last stop whose flag meets the rectangle, -1 for none.
    int hitStop(routing::CPMemoryRouteCalculatorImplementation& route, const SPDRect& rect) const;

    struct SPArrowState {
        const geometry::CPPolylineGeometry* current = nullptr;
        const geometry::CPPolylineGeometry* next = nullptr;
        const geometry::CPPolylineGeometry* routeLine = nullptr;
        std::int32_t styleId = 0;
    };

    routing::CPMemoryRouteCalculatorImplementation* calculator();
    HRESULT drawRouteLine(SPDrawContext& context, routing::CPMemoryRouteCalculatorImplementation& route);
    void drawChevrons(SPDrawContext& context, const geometry::CPPolylineGeometry& line);
    void drawStopFlags(CPGP& view, styling::CPDC* dc, routing::CPMemoryRouteCalculatorImplementation& route,
                       const SPDPoint* only);

    geometry::CPPolylineGeometry m_arrowBefore;
    geometry::CPPolylineGeometry m_arrowAfter;
    std::vector<SPDRect> m_symbolRects;
    int showStops = 1;
    SPArrowState m_arrow;
    SPDRect m_extent;
};

class CPGraphicAvoidedPlaceObject : public CPGraphicObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicAvoidedPlaceObjectClass, kClassGraphicAvoidedPlaceObject);

    /// The box of the avoided road element's line, computed once.
    const SPDRect* getExtent() override;
    /// The element's middle point when it lies in the rectangle, else the rectangle's point nearest to it.
    HRESULT getAnchorPoint(const SPDRect& rect, SPDPoint* out) override;
    bool hitTest(const SPDRect& rect) override;
    /// The avoided-place symbol at the element's middle, then its label.
    HRESULT drawGeometry(SPDrawContext* context) override;
    HRESULT drawSample(CPGP*, styling::CPDC*, const SPDRect&, std::uint16_t, std::uint32_t) override {
        return base::S_OK;
    }
    HRESULT drawLabels(SPDrawContext*) override { return base::S_OK; }
    bool isVisible(CPGraphicDatabase*, std::uint16_t, std::uint32_t, styling::CPPresentationCache*) override {
        return true;
    }
    bool isOverlay(std::uint16_t) override { return true; }
    std::int32_t getOverlayOrder() override { return 2; }

    /// "Unikane miejsce: " and the element's name at its middle point.
    HRESULT drawLabel(CPGP* view, styling::CPDC* dc);
    /// The point halfway along the avoided road element; false when it cannot be found.
    bool getMiddlePoint(SPDPoint* out);

private:
    /// The avoided road element's line; empty when the place names no element.
    geometry::CPPolylineGeometry elementLine();

    std::unique_ptr<SPDRect> m_extent;
};

/// The feature code of the style of the route's second kind of direction, and the arrow's and flags' values.
inline constexpr std::uint16_t kAvoidedPlaceObjectType = 440;
inline constexpr std::int32_t kRouteOverlayPriority = 49;
/// Above this scale the route has no chevrons.
inline constexpr std::uint32_t kChevronScaleLimit = 1000000;

/// The width of the route line (hundredths of a millimetre) where it follows a road of the feature code: the mean
/// of the widths of the road's line (attribute 0) and outline (attribute 3) at the context's scale, the line's alone
/// without an outline, and never below 3 mm. Bridges and tunnels take the widths of their road.
std::int32_t routeWidthOnRoad(SPDrawContext& context, std::uint16_t roadCode);

/// Enters the route and avoided-place classes for the generic graphic database.
HRESULT registerRouteGraphicClasses(CPGraphicDatabaseManager* manager);

}  // namespace mapview
