#pragma once

// The graphic objects of map objects that stand at one point: points of
// interest, groups of points of interest at one place and address points.
// They draw nothing in the geometry pass. In the label pass a point of
// interest draws its symbol with its name, a group one symbol of its own
// feature code for all its members, and an address point its number (at
// large scales only). Each can draw a legend sample of its feature code and
// the selection drawing of the object the user picked.

#include "mapview/gdb/graphic_object.h"

namespace mapview {

/// Points of interest and groups draw their symbol only when the metadata's show state allows it.
class CPGraphicPointObject : public CPGraphicSpatialObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicPointObjectClass, kClassGraphicPointObject);

    HRESULT drawGeometry(SPDrawContext*) override { return base::S_OK; }
    /// The symbol of attribute 0 at the centre of the rectangle; only for a sample object.
    HRESULT drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::uint16_t featureCode,
                       std::uint32_t scale) override;
    bool isOverlay(std::uint16_t) override { return false; }
    bool isGeometryVisible(CPGraphicDatabase*, std::uint16_t, std::uint32_t, styling::CPPresentationCache*) override {
        return false;
    }
    HRESULT getPriorities(CPGraphicDatabase*, std::uint32_t, base::CPArray<std::int32_t>*, std::int32_t*,
                          styling::CPPresentationCache*, std::uint16_t) override {
        return base::S_OK;
    }
    HRESULT getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                               std::int32_t* count, styling::CPPresentationCache* cache,
                               std::uint16_t featureCode) override;
    bool hasLabels(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override {
        return isVisible(database, featureCode, scale, cache);
    }

protected:
    /// The object's point as doubles; false when its geometry is no point.
    bool position(SPDPoint& out);
};

class CPGraphicPOIObject : public CPGraphicPointObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicPOIObjectClass, kClassGraphicPOIObject);

    HRESULT getRelatedObject(base::CPSmartPtr<data::CPObject>* out) override;
    HRESULT getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                               std::int32_t* count, styling::CPPresentationCache* cache,
                               std::uint16_t featureCode) override;
    HRESULT drawLabels(SPDrawContext* context) override;
    HRESULT drawSelection(std::uint32_t scale, void* reserved, CPGP* view, styling::CPDC* dc,
                          styling::CPPresentationCache* cache, const SPDRect& viewRect, const SPDPoint& anchor,
                          SPDRect* calloutRect) override;
    /// Attribute 0 of the code, or of the code with its top bit cleared, exists at the scale.
    bool isVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override;

protected:
    /// The selection drawing of points of interest and their groups.
    HRESULT drawPointSelection(CPGP* view, styling::CPDC* dc, styling::CPPresentationCache* cache, bool group,
                               SPDRect* calloutRect);
    bool isEmphasised();
};

class CPGraphicMultiPOIObject : public CPGraphicPOIObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicMultiPOIObjectClass, kClassGraphicMultiPOIObject);

    HRESULT getRelatedObject(base::CPSmartPtr<data::CPObject>* out) override;
    HRESULT drawLabels(SPDrawContext* context) override;
    HRESULT drawSelection(std::uint32_t scale, void* reserved, CPGP* view, styling::CPDC* dc,
                          styling::CPPresentationCache* cache, const SPDRect& viewRect, const SPDPoint& anchor,
                          SPDRect* calloutRect) override;
};

class CPGraphicAddressPointObject : public CPGraphicPointObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicAddressPointObjectClass, kClassGraphicAddressPointObject);

    HRESULT getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                               std::int32_t* count, styling::CPPresentationCache* cache,
                               std::uint16_t featureCode) override;
    HRESULT drawLabels(SPDrawContext* context) override;
    HRESULT drawSelection(std::uint32_t scale, void* reserved, CPGP* view, styling::CPDC* dc,
                          styling::CPPresentationCache* cache, const SPDRect& viewRect, const SPDPoint& anchor,
                          SPDRect* calloutRect) override;
    /// Only at scales up to 1:2500, and only where attribute 0 exists.
    bool isVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                   styling::CPPresentationCache* cache) override;
};

/// Crossroads and points given by coordinates are never drawn on the map; they show only when selected.
class CPGraphicSelectionOnlyPointObject : public CPGraphicPointObject {
public:
    HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache* cache,
                          std::uint16_t featureCode) override {
        return CPGraphicObject::getPriorities(database, scale, out, count, cache, featureCode);
    }
    HRESULT drawLabels(SPDrawContext*) override { return base::S_OK; }
    /// The symbol at the object's point and a callout with its description at the anchor.
    HRESULT drawSelection(std::uint32_t scale, void* reserved, CPGP* view, styling::CPDC* dc,
                          styling::CPPresentationCache* cache, const SPDRect& viewRect, const SPDPoint& anchor,
                          SPDRect* calloutRect) override;
    bool isVisible(CPGraphicDatabase*, std::uint16_t, std::uint32_t, styling::CPPresentationCache*) override {
        return false;
    }
};

class CPGraphicCrossroadObject : public CPGraphicSelectionOnlyPointObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicCrossroadObjectClass, kClassGraphicCrossroadObject);
};

class CPGraphicXYObject : public CPGraphicSelectionOnlyPointObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicXYObjectClass, kClassGraphicXYObject);
};

/// Address points are shown only at this scale denominator and below.
inline constexpr std::uint32_t kAddressPointMaxScale = 2500;

}  // namespace mapview
