/*
 * Takes the place of a real presentation and draws nothing: both build methods append one entry to
 * a public list and return the result fixed at construction. The list keeps the order of the
 * calls, geometry and labels mixed.
 */
#pragma once

// A presentation that records what it was asked to build.

#include "device/engine3d/presentation.h"
#include "device/engine3d/scene_context.h"

#include <vector>

namespace scenetest {

class RecordingPresentation : public device::CPPresentation3D {
public:
    struct Build {
        int pass;
        data::IDObject_t id;
        bool label;
        std::int32_t classId;
    };

    explicit RecordingPresentation(std::uint16_t classId, int labels = 0, int result = 1)
        : CPPresentation3D(nullptr), m_classId(classId), m_labels(labels), m_result(result) {}

    std::uint16_t getClassId() override { return m_classId; }
    int hasLabels() override { return m_labels; }
    int buildGeometry(base::CPSmartPtr<data::CPObject> object, const device::IPPresentation&,
                      device::CPSceneContext3D& context, std::int32_t) override {
        return note(object, context, false);
    }
    int buildLabels(base::CPSmartPtr<data::CPObject> object, const device::IPPresentation&,
                    device::CPSceneContext3D& context, std::int32_t) override {
        return note(object, context, true);
    }

    std::vector<Build> builds;

private:
    // The object must not be null, since its id is read here. Pass and class id are copied from
    // the context at the time of the call, so later changes to it do not alter the entry. That
    // class id is the context's and may differ from the one this presentation reports.
    int note(const base::CPSmartPtr<data::CPObject>& object, device::CPSceneContext3D& context, bool label) {
        data::IDObject_t id = 0;
        object->getId(&id);
        builds.push_back({context.m_nPass, id, label, context.m_nClassId});
        return m_result;
    }

    std::uint16_t m_classId;
    int m_labels;
    int m_result;
};

}  // namespace scenetest
