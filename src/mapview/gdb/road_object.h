#pragma once

// The graphic object of a routing-level road: a chain of elements with their
// own kind, street name and road numbers. It draws the road line in up to
// three line layers, street names along the road, centred names of special
// elements, road-number shields and, at large scales, the house numbers of
// its elements; when selected, the element under the anchor with a callout
// naming it.

#include "geometry/polyline_geometry.h"
#include "mapview/gdb/graphic_object.h"

#include <string>
#include <vector>

namespace data {
class CPLine;
}

namespace features {
class CPFCRoad;
class CPRoad;
}  // namespace features

namespace mapview {

class CPPresentationSet;

/// Presentations of this feature code name the font of house numbers along roads.
inline constexpr std::uint16_t kRoadPointLabelCode = 14900;
/// House numbers along roads are shown at this scale denominator and below.
inline constexpr std::uint32_t kRoadPointLabelMaxScale = 2500;
/// The presentations of a road's overlay sections lie at its feature code plus this.
inline constexpr std::uint16_t kRoadOverlayCodeOffset = 200;

/// The shield feature code of a road-number text.
std::uint16_t shieldFeatureCode(const char16_t* number);

/// The stretch of a street that carries its name through a stored road: the chain among the street's chains that
/// holds the road's first segment, continued at either end through every junction where exactly one other chain
/// of the street ends. Empty when no chain holds the road.
std::vector<base::CPPOINT> streetRunThrough(const std::vector<geometry::CPPolylineGeometry>& chains,
                                            const base::CPPOINT* road, int count);

class CPGraphicFCRoadObject : public CPGraphicSpatialObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicFCRoadObjectClass, kClassGraphicFCRoadObject);

    CPGraphicFCRoadObject() = default;
    ~CPGraphicFCRoadObject() override;

    HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache* cache, std::uint16_t featureCode) override;
    HRESULT getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                               std::int32_t* count, styling::CPPresentationCache* cache,
                               std::uint16_t featureCode) override;
    /// The road's bounding box, computed once.
    const SPDRect* getExtent() override;
    HRESULT getAnchorPoint(const SPDRect& rect, SPDPoint* out) override;
    /// Also selects the element that the rectangle meets.
    bool hitTest(const SPDRect& rect) override;
    HRESULT drawGeometry(SPDrawContext* context) override { return drawRoadLines(context); }
    HRESULT drawSample(CPGP*, styling::CPDC*, const SPDRect&, std::uint16_t, std::uint32_t) override {
        return base::S_OK;
    }
    HRESULT drawLabels(SPDrawContext* context) override;
    HRESULT drawSelection(std::uint32_t scale, void* reserved, CPGP* view, styling::CPDC* dc,
                          styling::CPPresentationCache* cache, const SPDRect& viewRect, const SPDPoint& anchor,
                          SPDRect* calloutRect) override;
    bool isVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override {
        return isGeometryVisible(database, featureCode, scale, cache);
    }
    bool isOverlay(std::uint16_t) override { return false; }
    bool isGeometryVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                           styling::CPPresentationCache* cache) override;
    bool hasLabels(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override;
    /// The geometry pass.
    virtual HRESULT drawRoadLines(SPDrawContext* context);

    /// A maximal sequence of consecutive elements with one text (a name or a road number).
    struct SPRun {
        int first = 0;
        int last = 0;
    };
    static std::vector<SPRun> nameRuns(features::CPFCRoad& road);
    static std::vector<SPRun> numberRuns(features::CPFCRoad& road);
    /// The first element whose box holds the point, else the first element of the first
    /// name run whose box holds it; the road keeps it as its selected element. -1 for none.
    static int pickRoadElementAt(features::CPFCRoad& road, const SPDPoint& point);

private:
    /// The road as a line: a routing-level road or a plain road of the map data.
    data::CPLine* roadLine() const;
    features::CPFCRoad* road() const;
    /// The road's line in the layer of this pass; false when the road has no line worth drawing.
    bool drawLayer(SPDrawContext& context, data::CPLine& road, const CPPresentationSet& p, double pixel);
    /// The road's overlay sections in the style of the layer whose overlay presentation is in this pass.
    void drawOverlaySections(SPDrawContext& context, const CPPresentationSet& p, const CPPresentationSet& q);
    void drawStreetNames(SPDrawContext& context, features::CPFCRoad& road, const CPPresentationSet& p);
    void drawShields(SPDrawContext& context, features::CPFCRoad& road);
    /// A street name along the points, with the font of the road's street-name presentation.
    void drawNameAlong(SPDrawContext& context, const CPPresentationSet& p, const std::u16string& text,
                       const base::CPPOINT* points, int count);
    /// The view rectangle less 2% on each side, where shields may stand.
    static SPDRect shieldRect(const SPDrawContext& context);
    /// A shield at the middle of the first visible piece of the points; the drawing's result, E_FAIL when
    /// no piece is visible.
    HRESULT drawShieldOn(SPDrawContext& context, const SPDRect& inner, std::int32_t label, const std::u16string& text,
                         const base::CPPOINT* points, int count);
    /// The labels of a plain road of the map data: its street name and a shield of its route number.
    void drawPlainRoadLabels(SPDrawContext& context, features::CPRoad& road, const CPPresentationSet& p);
    void drawPointLabels(SPDrawContext& context, features::CPFCRoad& road);

    /// The points a plain road's name is laid along: its street's run through it, else its own line.
    const std::vector<base::CPPOINT>& plainNameRun(features::CPRoad& road, data::CPObject* name);

    SPDRect* m_pRoadExtent = nullptr;
    // A plain road's name run, found on its first label pass and kept for the object's life, as the extent is.
    std::vector<base::CPPOINT> m_plainNameRun;
    bool m_plainNameRunKnown = false;
};

}  // namespace mapview
