#pragma once

// The road network of the 3D map. Road aggregates (chains of roads of one class held as one line) and the roads
// that share a name are drawn as cased lines, each in the pass of its class, so that wider roads lie over narrower
// ones; road names also put a shield with their text on every part; bridges and tunnels are drawn with a depth
// layer per part, so that the renderer draws them above or below the roads they cross. Entries of the records are
// chosen by attribute index:
//
//   entry | aggregate   | road name     | bridge or tunnel (own record) | (set record)
//   ------+-------------+---------------+-------------------------------+------------------------------
//     0   | main line   | must exist    | main line                     |
//     1   |             | shield symbol |                               |
//     3   | casing line |               | casing line                   |
//     4   | centre line |               | centre line                   |
//     5   |             | main line     |                               |
//     6   |             | casing line   |                               |
//     7   |             | centre line   |                               | extra pass: raised or sunk parts
//     8   |             | shield pass   |                               |

#include "device/engine3d/presentation.h"
#include "device/engine3d/scene_context.h"

namespace device {

/// Road aggregates (class 344); their styles are those of the road class, under the aggregate's code minus 300.
class CPRoadAggregatePresentation3D : public CPPresentation3D {
public:
    static constexpr std::uint16_t kClassId = 344;
    /// The aggregate's own record lies this far below its feature code.
    static constexpr std::uint16_t kCodeOffset = 300;

    using CPPresentation3D::CPPresentation3D;

    /// The pass of the larger of the main and the casing priority.
    bool isGeometryInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                          int pass) override;
    /// Answers, but the aggregates get no labels: their shields come from the road names.
    bool isLabelInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                       int pass) override;
    int isGenericPresentation() override { return 0; }
    int buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                      std::int32_t passThrough) override;
    std::uint16_t getClassId() override { return kClassId; }

    IPPresentation m_record;

private:
    bool resolveOwn(std::uint16_t featureCode, CPSceneContext3D& context);
};

/// Road names (class 339): the roads of one name as cased lines, and their shields.
class CPRoadNamePresentation3D : public CPPresentation3D {
public:
    static constexpr std::uint16_t kClassId = 339;

    using CPPresentation3D::CPPresentation3D;

    bool isGeometryInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                          int pass) override;
    bool isLabelInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                       int pass) override;
    int isGenericPresentation() override { return 0; }
    int hasLabels() override { return 1; }
    int buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                      std::int32_t passThrough) override;
    /// A shield with the name's text at the middle of every part that shows.
    int buildLabels(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                    std::int32_t passThrough) override;
    std::uint16_t getClassId() override { return kClassId; }
    SPSceneRect getBounds(data::CPObject* object);
};

/// Bridges and tunnels (class 340), styled by the road code they carry (their code minus 10300).
class CPRoadBrunnelPresentation3D : public CPPresentation3D {
public:
    static constexpr std::uint16_t kClassId = 340;

    using CPPresentation3D::CPPresentation3D;

    bool isGeometryInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                          int pass) override;
    int isGenericPresentation() override { return 0; }
    int buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                      std::int32_t passThrough) override;
    std::uint16_t getClassId() override { return kClassId; }
    SPSceneRect getBounds(data::CPObject* object);

    /// The depth layer of a part kind: bridges above (kind 1 highest), tunnels (kind 4) below; -2 keeps the layer.
    static std::int32_t elevationOf(int kind);

    IPPresentation m_record;

private:
    bool resolveOwn(data::CPObject* object, CPSceneContext3D& context);
};

}  // namespace device
