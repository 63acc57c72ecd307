/*
 * Holds the pass logic that presentations inherit: whether a record takes part in a pass, and how
 * a group's objects are walked and built. The geometry and label passes first ask whether the
 * presentation has such output at all, then hand runPass a size test and a builder as member
 * pointers. Both are virtual, so the shared walk reaches a derived class's overrides. Thresholds
 * come from the scene context, which in turn receives the id of the object at hand.
 */
#include "device/engine3d/presentation.h"

#include "device/engine3d/scene_context.h"

#include <algorithm>

namespace device {

using base::CPSmartPtr;

bool CPPresentation3D::hasEntryInPass(const IPPresentation& record, int pass) {
    if (record.own.priority == pass) return true;
    // The count is a byte read from the record and may exceed the array, so it is cut to the
    // array's size before it bounds the loop.
    const int used = std::min<int>(record.attributeCount, IPPresentation::kMaxAttributes);
    for (int i = 0; i < used; ++i)
        if (record.attributes[i].priority == pass) return true;
    return false;
}

bool CPPresentation3D::isGeometryInPass(const SPObjectSet3D&, const IPPresentation& record, CPSceneContext3D&,
                                        int pass) {
    return hasEntryInPass(record, pass);
}

bool CPPresentation3D::isLabelInPass(const SPObjectSet3D&, const IPPresentation& record, CPSceneContext3D&, int pass) {
    return hasEntryInPass(record, pass);
}

int CPPresentation3D::buildGeometry(CPSmartPtr<data::CPObject>, const IPPresentation&, CPSceneContext3D&,
                                    std::int32_t) {
    return 0;
}

int CPPresentation3D::buildLabels(CPSmartPtr<data::CPObject>, const IPPresentation&, CPSceneContext3D&, std::int32_t) {
    return 0;
}

namespace {

// The sides are taken in 64 bits because a box spanning the whole coordinate range overflows 32. A
// box 30 wide and 200 high gives 200, so against a threshold of 150 it is kept although it is
// narrow.
float largerSide(const SPQuadRect& r) {
    const auto w = static_cast<float>(std::int64_t{r.right} - r.left);
    const auto h = static_cast<float>(std::int64_t{r.top} - r.bottom);
    return std::max(w, h);
}

}  // namespace

bool CPPresentation3D::isTooSmallForGeometry(const SPObjectSet3D&, const SPQuadRect& bounds,
                                             CPSceneContext3D& context) {
    return largerSide(bounds) < context.m_fMinExtent;
}

bool CPPresentation3D::isTooSmallForLabels(const SPObjectSet3D&, const SPQuadRect& bounds, CPSceneContext3D& context) {
    return largerSide(bounds) < context.m_fMinLabelExtent;
}

int CPPresentation3D::runPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                              std::int32_t passThrough, SizeTest tooSmall, Builder build) {
    // The smallest of the three counts keeps the index valid in both arrays, even when objectCount
    // is out of step with them.
    const std::size_t count = std::min<std::size_t>({set.objectCount, set.objects.size(), set.objectBounds.size()});
    bool failed = false;
    std::vector<data::IDObject_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const CPSmartPtr<data::CPObject>& object = set.objects[i];
        data::IDObject_t id = 0;
        if (object) object->getId(&id);
        ids.push_back(id);
        if (!object) continue;
        // Set before the size test and the builder run, so both can read the current id from the
        // context.
        context.m_idObject = id;
        // A group may hold one object several times; it is built once.
        if (std::find(ids.begin(), ids.end() - 1, id) != ids.end() - 1) continue;
        if ((this->*tooSmall)(set, set.objectBounds[i], context)) continue;
        // A failed object does not end the walk: the rest are still built, and only the result
        // reports it.
        if ((this->*build)(object, record, context, passThrough) < 0) failed = true;
    }
    return failed ? 0 : 1;
}

int CPPresentation3D::buildGeometryPass(const SPObjectSet3D& set, const IPPresentation& record,
                                        CPSceneContext3D& context, std::int32_t passThrough, std::int32_t,
                                        std::int32_t) {
    // Having nothing to build counts as success, unlike a failed builder, which gives 0.
    if (!hasGeometry()) return 1;
    return runPass(set, record, context, passThrough, &CPPresentation3D::isTooSmallForGeometry,
                   &CPPresentation3D::buildGeometry);
}

int CPPresentation3D::buildLabelPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                                     std::int32_t passThrough, std::int32_t, std::int32_t) {
    if (!hasLabels()) return 1;
    return runPass(set, record, context, passThrough, &CPPresentation3D::isTooSmallForLabels,
                   &CPPresentation3D::buildLabels);
}

}  // namespace device
