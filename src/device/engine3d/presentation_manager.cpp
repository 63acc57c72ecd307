/*
 * Routes the calls for an object group to the presentation entered under the group's class id, and
 * answers false or 0 when there is none. The build calls also write the class id into the scene
 * context before the pass starts, so that it is in place while the builders run. The table owns
 * its presentations; callers get plain pointers.
 */
#include "device/engine3d/presentation_manager.h"

#include "device/engine3d/scene_context.h"

namespace device {

CPPresentationManager3D::CPPresentationManager3D(CPStyleSet3D* styleSet) : m_pStyleSet(styleSet) {}

CPPresentationManager3D::~CPPresentationManager3D() { destroyPresentations(); }

int CPPresentationManager3D::addPresentation(std::unique_ptr<CPPresentation3D> presentation) {
    if (!presentation) return 0;
    const std::uint32_t classId = presentation->getClassId();
    // Class ids have 16 bits while the table has 4096 slots, so 4095 is the last id accepted.
    if (classId >= kClassCount) return 0;
    // The assignment deletes a presentation already in the slot, so a pointer that find gave out
    // for this class earlier is then dangling.
    m_table[classId] = std::move(presentation);
    return 1;
}

CPPresentation3D* CPPresentationManager3D::find(std::uint32_t classId) const {
    return classId < kClassCount ? m_table[classId].get() : nullptr;
}

bool CPPresentationManager3D::isGeometryInPass(const SPObjectSet3D& set, const IPPresentation& record,
                                               CPSceneContext3D& context, int pass) {
    CPPresentation3D* presentation = find(set.classId);
    return presentation && presentation->isGeometryInPass(set, record, context, pass);
}

bool CPPresentationManager3D::isLabelInPass(const SPObjectSet3D& set, const IPPresentation& record,
                                            CPSceneContext3D& context, int pass) {
    CPPresentation3D* presentation = find(set.classId);
    return presentation && presentation->isLabelInPass(set, record, context, pass);
}

int CPPresentationManager3D::buildGeometry(const SPObjectSet3D& set, const IPPresentation& record,
                                           CPSceneContext3D& context, std::int32_t passThrough, std::int32_t extra1,
                                           std::int32_t extra2) {
    CPPresentation3D* presentation = find(set.classId);
    if (!presentation) return 0;
    context.m_nClassId = set.classId;
    // The result of the pass is dropped: a failed builder still yields 1 here.
    presentation->buildGeometryPass(set, record, context, passThrough, extra1, extra2);
    return 1;
}

int CPPresentationManager3D::buildLabels(const SPObjectSet3D& set, const IPPresentation& record,
                                         CPSceneContext3D& context, std::int32_t passThrough, std::int32_t extra1,
                                         std::int32_t extra2) {
    CPPresentation3D* presentation = find(set.classId);
    if (!presentation) return 0;
    context.m_nClassId = set.classId;
    presentation->buildLabelPass(set, record, context, passThrough, extra1, extra2);
    return 1;
}

void CPPresentationManager3D::destroyPresentations() {
    // The slots stay, now null, so find keeps working and new presentations can be entered
    // afterwards.
    for (auto& entry : m_table) entry.reset();
}

}  // namespace device
