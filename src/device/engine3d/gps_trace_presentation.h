#pragma once

// The recorded GPS trace as a line over the 3D map, above every other pass, in the fixed trace style.

#include "device/engine3d/presentation.h"
#include "features/run_time_classes.h"

namespace device {

class CPGPSTracePresentation3D : public CPPresentation3D {
public:
    /// The graphics-library line style of the trace.
    static constexpr std::uint16_t kTraceStyle = 11045;
    /// The trace's level and elevation, whatever the profile's priority.
    static constexpr std::int32_t kTracePass = 49;
    static constexpr std::int32_t kTraceElevation = 2;

    using CPPresentation3D::CPPresentation3D;

    int hasGeometry() override { return 1; }
    /// The label operation is the base's, which draws nothing.
    int hasLabels() override { return 1; }
    /// The trace clipped to the view, each piece simplified and drawn.
    int buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                      std::int32_t passThrough) override;
    std::uint16_t getClassId() override { return features::kClassGPSTrace; }
};

}  // namespace device
