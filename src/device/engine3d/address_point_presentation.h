#pragma once

// Address points (class 371): a symbol at the point and, when the record gives a font, the house number beside
// it, both in the label pass.

#include "device/engine3d/presentation.h"

namespace device {

class CPAddressPointPresentation3D : public CPPresentation3D {
public:
    using CPPresentation3D::CPPresentation3D;

    bool isGeometryInPass(const SPObjectSet3D&, const IPPresentation&, CPSceneContext3D&, int) override {
        return false;
    }
    /// Only the point's own entry (its symbol) takes it into a pass.
    bool isLabelInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                       int pass) override;
    int hasGeometry() override { return 0; }
    int hasLabels() override { return 1; }
    int buildGeometry(base::CPSmartPtr<data::CPObject>, const IPPresentation&, CPSceneContext3D&,
                      std::int32_t) override {
        return 0;
    }
    /// The text first, then the symbol.
    int buildLabels(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                    std::int32_t passThrough) override;
    bool isTooSmallForGeometry(const SPObjectSet3D&, const SPQuadRect&, CPSceneContext3D&) override { return true; }
    bool isTooSmallForLabels(const SPObjectSet3D&, const SPQuadRect&, CPSceneContext3D&) override { return false; }
    std::uint16_t getClassId() override { return 371; }

    /// The text of the address point being drawn.
    char16_t m_szText[256] = {};
};

}  // namespace device
