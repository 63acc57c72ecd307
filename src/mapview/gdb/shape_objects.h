#pragma once

// Graphic objects of shaped kernel objects: the abstract line, area and
// circle objects, which fix the kernel class that their subclasses wrap, the
// administrative unit (borders, fill, name, legend sample and selection), and
// the descriptor of aggregates, of which no graphic object is ever made.

#include "mapview/gdb/graphic_object.h"

#include "base/containers/ref_count.h"

namespace data {
class CPLine;
class CPArea;
class CPCircle;
}  // namespace data
namespace features {
class CPAdminUnit;
}

namespace mapview {

class CPGraphicLineObject : public CPGraphicSpatialObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicLineObjectClass, kClassGraphicLineObject);
    /// The wrapped line, refreshed as `getObject` does.
    base::CPSmartPtr<data::CPLine> getLine();
};

class CPGraphicAreaObject : public CPGraphicSpatialObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicAreaObjectClass, kClassGraphicAreaObject);
    base::CPSmartPtr<data::CPArea> getArea();
};

class CPGraphicCircleObject : public CPGraphicSpatialObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicCircleObjectClass, kClassGraphicCircleObject);
    base::CPSmartPtr<data::CPCircle> getCircle();
};

/// Only the descriptor exists: aggregates are drawn through their members.
class CPGraphicAggregateObject {
public:
    class CPGraphicAggregateObjectClass : public CPGraphicObjectClass {
    public:
        static CPGraphicAggregateObjectClass& instance();
        int getClassId() const override { return kClassGraphicAggregateObject; }
        /// S_OK and no object.
        HRESULT createInstance(CPGraphicObject** out) const override;
        const data::CPObjectClass* getObjectClass() const override;

    private:
        CPGraphicAggregateObjectClass();
    };
};

class CPGraphicAdminUnitObject : public CPGraphicObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicAdminUnitObjectClass, kClassGraphicAdminUnitObject);

    CPGraphicAdminUnitObject() = default;
    ~CPGraphicAdminUnitObject() override;

    HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache* cache, std::uint16_t featureCode) override;
    HRESULT getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                               std::int32_t* count, styling::CPPresentationCache* cache,
                               std::uint16_t featureCode) override;
    /// The unit's bounding box, computed once.
    const SPDRect* getExtent() override;
    HRESULT getAnchorPoint(const SPDRect& rect, SPDPoint* out) override;
    bool hitTest(const SPDRect&) override { return false; }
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
    /// The wrapped unit when it is to be drawn (its not-drawn flag clear).
    features::CPAdminUnit* drawnUnit();

    SPDRect* m_pExtent = nullptr;
};

}  // namespace mapview
