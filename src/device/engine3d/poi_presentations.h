#pragma once

// Points of interest as symbols in the label pass: single points (class 369) with their name beside the symbol
// when the record gives a font, grouped points (class 357) as a symbol alone.

#include "device/engine3d/presentation.h"

namespace device {

class CPPOIPresentation3D : public CPPresentation3D {
public:
    using CPPresentation3D::CPPresentation3D;

    /// Only the point's own entry (its symbol) takes it into a pass.
    bool isLabelInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                       int pass) override;
    int hasGeometry() override { return 0; }
    int hasLabels() override { return 1; }
    int buildGeometry(base::CPSmartPtr<data::CPObject>, const IPPresentation&, CPSceneContext3D&,
                      std::int32_t) override {
        return 0;
    }
    int buildLabels(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                    std::int32_t passThrough) override;
    bool isTooSmallForGeometry(const SPObjectSet3D&, const SPQuadRect&, CPSceneContext3D&) override { return true; }
    /// Points are never too small for their symbol.
    bool isTooSmallForLabels(const SPObjectSet3D&, const SPQuadRect&, CPSceneContext3D&) override { return false; }
    std::uint16_t getClassId() override { return 369; }
};

class CPMultiPOIPresentation3D : public CPPresentation3D {
public:
    using CPPresentation3D::CPPresentation3D;

    int hasGeometry() override { return 0; }
    int hasLabels() override { return 1; }
    int buildLabels(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                    std::int32_t passThrough) override;
    /// A group is a point too: its symbol is never skipped for its size.
    bool isTooSmallForLabels(const SPObjectSet3D&, const SPQuadRect&, CPSceneContext3D&) override { return false; }
    std::uint16_t getClassId() override { return 357; }
};

}  // namespace device
