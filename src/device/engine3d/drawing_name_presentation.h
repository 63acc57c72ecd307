#pragma once

// Drawing names (class 404): the text of a name laid along every visible piece of the lines it names, or inside
// the first area it names, along a chord through the area's middle or, where that chord misses the area, along a
// path sampled across it.

#include "device/engine3d/presentation.h"
#include "device/engine3d/scene_context.h"

namespace data {
class CPArea;
class CPLine;
}  // namespace data
namespace features {
class CPDrawingName;
}
namespace geometry {
class CPPolygonGeometry;
}

namespace device {

class CPDrawingNamePresentation3D : public CPPresentation3D {
public:
    using CPPresentation3D::CPPresentation3D;

    int hasGeometry() override { return 0; }
    int hasLabels() override { return 1; }
    int buildGeometry(base::CPSmartPtr<data::CPObject>, const IPPresentation&, CPSceneContext3D&,
                      std::int32_t) override {
        return 0;
    }
    /// 0, or E_OUTOFMEMORY when the working arrays for a named area cannot be had.
    int buildLabels(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                    std::int32_t passThrough) override;
    std::uint16_t getClassId() override { return 404; }
    /// The name's extent.
    SPSceneRect getBounds(data::CPObject* object);

    /// Lays the text along the midpoints of ten chords across the area; the style set's answer, 0 when nothing
    /// was placed.
    int placeInArea(features::CPDrawingName& name, CPSceneContext3D& context, std::int32_t passThrough,
                    const IPPresentation& record, const geometry::CPPolygonGeometry& area);

    /// The text of the name being placed.
    char16_t m_szText[256] = {};

private:
    bool readText(features::CPDrawingName& name);
    void labelLine(data::CPLine& line, std::uint16_t font, int codePage, CPSceneContext3D& context,
                   std::int32_t passThrough);
    /// 1 when the name was placed in (or given up for) the area, 0 when the area had nothing to show, or
    /// E_OUTOFMEMORY.
    int labelArea(features::CPDrawingName& name, data::CPArea& area, const IPPresentation& record,
                  CPSceneContext3D& context, std::int32_t passThrough);
};

}  // namespace device
