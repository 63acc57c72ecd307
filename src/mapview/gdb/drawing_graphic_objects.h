#pragma once

// The graphic objects of the drawing layers: lines, areas and circles draw
// their shapes with the presentations of their feature code; a drawing name
// lays its text along the visible line parts it names, or inside the visible
// area parts.

#include "mapview/gdb/shape_objects.h"

namespace geometry {
class CPPolygonGeometry;
}
namespace features {
class CPDrawingArea;
class CPDrawingLine;
}  // namespace features

namespace mapview {

/// Drawing lines of this feature code keep every point of their shape.
inline constexpr std::uint16_t kUnsimplifiedLineCode = 12401;

/// What the drawing lines, areas and circles share over their shape class `Base`: they are seen wherever
/// their feature code has a presentation at the scale, carry no labels of their own and mark a selection
/// with the selection symbol at the anchor.
template <class Base>
class CPGraphicDrawingShapeObject : public Base {
public:
    HRESULT getLabelPriorities(CPGraphicDatabase*, std::uint32_t, base::CPArray<std::int32_t>*, std::int32_t*,
                               styling::CPPresentationCache*, std::uint16_t) override {
        return base::S_OK;
    }
    HRESULT drawLabels(SPDrawContext*) override { return base::S_OK; }
    /// The selection mark at the anchor.
    HRESULT drawSelection(std::uint32_t scale, void* reserved, CPGP* view, styling::CPDC* dc,
                          styling::CPPresentationCache* cache, const SPDRect& viewRect, const SPDPoint& anchor,
                          SPDRect* calloutRect) override;
    bool isVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override;
    bool isOverlay(std::uint16_t) override { return false; }
    bool hasLabels(CPGraphicDatabase*, std::uint16_t, std::uint32_t, styling::CPPresentationCache*) override {
        return false;
    }
};

extern template class CPGraphicDrawingShapeObject<CPGraphicLineObject>;
extern template class CPGraphicDrawingShapeObject<CPGraphicAreaObject>;
extern template class CPGraphicDrawingShapeObject<CPGraphicCircleObject>;

class CPGraphicDrawingLineObject : public CPGraphicDrawingShapeObject<CPGraphicLineObject> {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicDrawingLineObjectClass, kClassGraphicDrawingLineObject);

    HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache* cache, std::uint16_t featureCode) override;
    HRESULT drawGeometry(SPDrawContext* context) override;
    HRESULT drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::uint16_t featureCode,
                       std::uint32_t scale) override;
};

class CPGraphicDrawingAreaObject : public CPGraphicDrawingShapeObject<CPGraphicAreaObject> {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicDrawingAreaObjectClass, kClassGraphicDrawingAreaObject);

    HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache* cache, std::uint16_t featureCode) override;
    HRESULT drawGeometry(SPDrawContext* context) override;
    HRESULT drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::uint16_t featureCode,
                       std::uint32_t scale) override;
};

class CPGraphicDrawingCircleObject : public CPGraphicDrawingShapeObject<CPGraphicCircleObject> {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicDrawingCircleObjectClass, kClassGraphicDrawingCircleObject);

    HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache* cache, std::uint16_t featureCode) override;
    HRESULT drawGeometry(SPDrawContext* context) override;
    HRESULT drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::uint16_t featureCode,
                       std::uint32_t scale) override;
};

class CPGraphicDrawingNameObject : public CPGraphicSpatialObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicDrawingNameObjectClass, kClassGraphicDrawingNameObject);

    HRESULT getPriorities(CPGraphicDatabase*, std::uint32_t, base::CPArray<std::int32_t>*, std::int32_t*,
                          styling::CPPresentationCache*, std::uint16_t) override {
        return base::S_OK;
    }
    HRESULT drawGeometry(SPDrawContext*) override { return base::S_OK; }
    HRESULT drawSample(CPGP*, styling::CPDC*, const SPDRect&, std::uint16_t, std::uint32_t) override {
        return base::S_OK;
    }
    HRESULT drawLabels(SPDrawContext* context) override;
    HRESULT drawSelection(std::uint32_t scale, void* reserved, CPGP* view, styling::CPDC* dc,
                          styling::CPPresentationCache* cache, const SPDRect& viewRect, const SPDPoint& anchor,
                          SPDRect* calloutRect) override;
    /// Names of code c are shown where the sample object of code c - 500 is visible.
    bool isVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override;
    bool isOverlay(std::uint16_t) override { return false; }
    bool isGeometryVisible(CPGraphicDatabase*, std::uint16_t, std::uint32_t, styling::CPPresentationCache*) override {
        return false;
    }
    bool hasLabels(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override {
        return isVisible(database, featureCode, scale, cache);
    }

    /// Places the name across the middle of an area along a skeleton of cuts through it.
    virtual HRESULT placeNameBySkeleton(SPDrawContext* context, features::CPDrawingArea* area,
                                        const geometry::CPPolygonGeometry& polygon);
    /// Draws the text on a horizontal stretch of `width` around `point` that lies inside the polygon;
    /// E_FAIL when there is none.
    virtual HRESULT placeNameInside(SPDrawContext* context, const char16_t* text, double width,
                                    const base::CPPOINT& point, std::int32_t fontId,
                                    const geometry::CPPolygonGeometry& polygon);

private:
    bool nameOnLine(SPDrawContext* context, features::CPDrawingLine* line, const char16_t* text, std::int32_t font);
    HRESULT nameInArea(SPDrawContext* context, features::CPDrawingArea* area, const char16_t* text, std::int32_t font,
                       bool& placed);
};

}  // namespace mapview
