#pragma once

// Road labels (class 338): a road's names along the road elements they cover, or one text at the middle of the
// name for roundabouts and squares, and its route numbers as shields at the middle of a visible piece. Roads are
// drawn as geometry by the road-network presentations; this one only labels them. Every name and route number is
// placed at most once per scene build, however many roads carry it.

#include "device/engine3d/presentation.h"
#include "device/engine3d/scene_context.h"

#include <vector>

namespace features {
class CPRoad;
class CPRoadName;
}  // namespace features

namespace device {

class CPRoadLabelPresentation3D : public CPPresentation3D {
public:
    using CPPresentation3D::CPPresentation3D;

    bool isGeometryInPass(const SPObjectSet3D&, const IPPresentation&, CPSceneContext3D&, int) override {
        return false;
    }
    /// The pass of the names' font (attribute 1) or of the route numbers (attribute 6).
    bool isLabelInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                       int pass) override;
    int isGenericPresentation() override { return 0; }
    int hasGeometry() override { return 0; }
    int hasLabels() override { return 1; }
    int buildGeometry(base::CPSmartPtr<data::CPObject>, const IPPresentation&, CPSceneContext3D&,
                      std::int32_t) override {
        return 0;
    }
    int buildLabels(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                    std::int32_t passThrough) override;
    std::uint16_t getClassId() override { return 338; }
    SPSceneRect getBounds(data::CPObject* object);

    /// The record of a route number's own feature code.
    IPPresentation m_record;
    char16_t m_szName[256] = {};
    char16_t m_szName2[256] = {};
    /// The runs of the name being placed.
    std::vector<std::vector<base::CPPOINT>> m_runs;

private:
    /// false when the road's first name has no text at all (nothing more is labelled on the road then).
    bool labelAtCentre(features::CPRoad& road, std::uint16_t font, int codePage, CPSceneContext3D& context,
                       std::int32_t passThrough);
    void labelAlong(features::CPRoad& road, std::uint16_t font, int codePage, CPSceneContext3D& context,
                    std::int32_t passThrough);
    /// The name's elements joined into `m_runs` where they meet end to end.
    void joinElements(features::CPRoadName& name, CPSceneContext3D& context);
    /// 1 when the text was laid along a visible piece of one of the name's runs of elements.
    int placeAlong(features::CPRoadName& name, const char16_t* text, std::uint16_t font, int codePage,
                   CPSceneContext3D& context, std::int32_t passThrough);
    void labelRouteNumbers(features::CPRoad& road, CPSceneContext3D& context, std::int32_t passThrough);
    /// The name's text (its second text when empty) into `out`.
    static bool readName(features::CPRoadName& name, char16_t* out);
};

}  // namespace device
