#pragma once

// Settlements (class 503): the area as a filled polygon and its border as a line in the geometry passes, and the
// name at the settlement's point in the label pass, in a font chosen by the settlement's size class and with a
// symbol when the record gives one. Settlements are never left out for being small on the screen.
//
//   entry | use
//   ------+------------------------------------------
//     0   | must exist, else nothing is drawn
//     1   | label font (default)
//     2   | symbol drawn with the label
//     3   | area fill
//     4   | border line
//   6..9  | label font for size classes 1 to 4

#include "device/engine3d/presentation.h"
#include "device/engine3d/scene_context.h"

namespace features {
class CPSettlement;
}

namespace device {

class CPSettlementPresentation3D : public CPPresentation3D {
public:
    static constexpr std::uint16_t kClassId = 503;

    /// Attribute indexes of the record.
    static constexpr int kFont = 1;
    static constexpr int kSymbol = 2;
    static constexpr int kArea = 3;
    static constexpr int kBorder = 4;
    /// The font of size class 1; classes 2 to 4 follow.
    static constexpr int kFirstClassFont = 6;

    using CPPresentation3D::CPPresentation3D;

    int hasGeometry() override { return 1; }
    int hasLabels() override { return 1; }
    int buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                      std::int32_t passThrough) override;
    int buildLabels(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                    std::int32_t passThrough) override;
    bool isTooSmallForGeometry(const SPObjectSet3D&, const SPQuadRect&, CPSceneContext3D&) override { return false; }
    bool isTooSmallForLabels(const SPObjectSet3D&, const SPQuadRect&, CPSceneContext3D&) override { return false; }
    std::uint16_t getClassId() override { return kClassId; }
    SPSceneRect getBounds(data::CPObject* object);

private:
    /// The font entry of the settlement's size class, else entry 1; null when neither exists.
    static const SPPresentationEntry* fontEntry(features::CPSettlement& settlement, const IPPresentation& record);
};

}  // namespace device
