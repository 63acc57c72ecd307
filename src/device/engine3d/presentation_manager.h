#pragma once

// The presentations of the scene, one per kernel class, in a table indexed by class id, and the four calls the
// engine makes for every object group and pass.

#include "device/engine3d/presentation.h"

#include <array>
#include <cstdint>
#include <memory>

namespace device {

class CPPresentationManager3D {
public:
    static constexpr std::size_t kClassCount = 4096;

    /// Stores the style set; the table starts empty and the presentations are entered with `addPresentation`.
    explicit CPPresentationManager3D(CPStyleSet3D* styleSet);
    ~CPPresentationManager3D();
    CPPresentationManager3D(const CPPresentationManager3D&) = delete;
    CPPresentationManager3D& operator=(const CPPresentationManager3D&) = delete;

    /// Enters the presentation under its class id, taking it over; one already there is replaced. Returns 1 (0 for
    /// null or a class id beyond the table).
    int addPresentation(std::unique_ptr<CPPresentation3D> presentation);
    CPPresentation3D* find(std::uint32_t classId) const;

    bool isGeometryInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context, int pass);
    bool isLabelInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context, int pass);
    /// 1 when the set's class has a presentation (whatever the pass built), else 0.
    int buildGeometry(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                      std::int32_t passThrough, std::int32_t extra1, std::int32_t extra2);
    int buildLabels(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                    std::int32_t passThrough, std::int32_t extra1, std::int32_t extra2);
    /// Deletes every presentation.
    void destroyPresentations();

    CPStyleSet3D* styleSet() const { return m_pStyleSet; }

private:
    std::array<std::unique_ptr<CPPresentation3D>, kClassCount> m_table;
    CPStyleSet3D* m_pStyleSet;
};

}  // namespace device
