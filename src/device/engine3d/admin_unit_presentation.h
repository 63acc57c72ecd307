#pragma once

// Administrative units (class 501): their boundary and area in the geometry pass and their name, optionally with
// a symbol, at the centre of their extent in the label pass. The record's attributes say which parts appear.

#include "device/engine3d/presentation.h"

namespace features {
class CPAdminUnit;
}

namespace device {

class CPAdminUnitPresentation3D : public CPPresentation3D {
public:
    using CPPresentation3D::CPPresentation3D;

    /// Attribute indexes of the record.
    static constexpr int kBoundary = 4;
    static constexpr int kBoundarySecondary = 6;
    static constexpr int kArea = 3;
    static constexpr int kFont = 1;
    static constexpr int kFontSecondary = 7;
    static constexpr int kSymbol = 2;

    int hasGeometry() override { return 1; }
    int hasLabels() override { return 1; }
    int buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                      std::int32_t passThrough) override;
    int buildLabels(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                    std::int32_t passThrough) override;
    std::uint16_t getClassId() override { return 501; }

private:
    /// Whether the unit is of the secondary kind, which takes other boundary and font entries. No storage
    /// family of the device keeps such units.
    static bool isSecondaryKind(features::CPAdminUnit&) { return false; }
    void drawBoundary(features::CPAdminUnit& unit, const SPPresentationEntry& entry, CPSceneContext3D& context,
                      std::int32_t passThrough);
    void drawArea(features::CPAdminUnit& unit, const SPPresentationEntry& entry, CPSceneContext3D& context,
                  std::int32_t passThrough);
};

}  // namespace device
