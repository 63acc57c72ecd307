#pragma once

// The map data's plain drawings: lines (class 401) and areas (class 402), drawn as geometry with the styles of
// their feature code. Each object is clipped to the enlarged view and simplified with the tolerance of the scale
// before it goes to the style set.

#include "device/engine3d/presentation.h"
#include "device/engine3d/scene_context.h"

namespace device {

class CPDrawingLinePresentation3D : public CPPresentation3D {
public:
    using CPPresentation3D::CPPresentation3D;

    /// Only the line's own entry takes it into a pass, with the record resolved again for the view.
    bool isGeometryInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                          int pass) override;
    int buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                      std::int32_t passThrough) override;
    std::uint16_t getClassId() override { return 401; }
    /// The object's extent.
    SPSceneRect getBounds(data::CPObject* object);
};

class CPDrawingAreaPresentation3D : public CPPresentation3D {
public:
    using CPPresentation3D::CPPresentation3D;

    bool isLabelInPass(const SPObjectSet3D&, const IPPresentation&, CPSceneContext3D&, int) override { return false; }
    int buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                      std::int32_t passThrough) override;
    /// Areas whose larger side is below the minimum area extent are not drawn.
    bool isTooSmallForGeometry(const SPObjectSet3D& set, const SPQuadRect& bounds, CPSceneContext3D& context) override;
    bool isTooSmallForLabels(const SPObjectSet3D&, const SPQuadRect&, CPSceneContext3D&) override { return true; }
    std::uint16_t getClassId() override { return 402; }
    /// The object's extent, also kept in `m_rcBounds`.
    SPSceneRect getBounds(data::CPObject* object);
    /// The same into out; 1.
    int getBounds(data::CPObject* object, SPSceneRect* out);

    SPSceneRect m_rcBounds;
};

}  // namespace device
