#pragma once

// The graphic object of a settlement: its area and outline in the geometry
// pass, its name (in a font chosen by its size class) with an optional symbol
// in the label pass, and, when selected, its outline and a callout with its
// description. Hidden settlements draw nothing.

#include "mapview/gdb/graphic_object.h"

namespace features {
class CPSettlement;
}

namespace mapview {

class CPGraphicSettlementObject : public CPGraphicObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicSettlementObjectClass, kClassGraphicSettlementObject);

    CPGraphicSettlementObject() = default;
    ~CPGraphicSettlementObject() override;

    /// The extent stays for the object's life once computed.
    void resetExtent() override {}
    HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache* cache, std::uint16_t featureCode) override;
    HRESULT getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                               std::int32_t* count, styling::CPPresentationCache* cache,
                               std::uint16_t featureCode) override;
    const SPDRect* getExtent() override;
    /// The exact centre of the rectangle.
    HRESULT getAnchorPoint(const SPDRect& rect, SPDPoint* out) override;
    bool hitTest(const SPDRect& rect) override;
    HRESULT drawGeometry(SPDrawContext* context) override;
    HRESULT drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::uint16_t featureCode,
                       std::uint32_t scale) override;
    HRESULT drawLabels(SPDrawContext* context) override;
    HRESULT drawSelection(std::uint32_t scale, void* reserved, CPGP* view, styling::CPDC* dc,
                          styling::CPPresentationCache* cache, const SPDRect& viewRect, const SPDPoint& anchor,
                          SPDRect* calloutRect) override;
    bool isVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override;
    bool isOverlay(std::uint16_t) override { return false; }
    bool isGeometryVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                           styling::CPPresentationCache* cache) override;
    bool hasLabels(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override;

private:
    /// The wrapped settlement when it is shown.
    features::CPSettlement* shownSettlement() const;

    SPDRect* m_pExtent = nullptr;
};

}  // namespace mapview
