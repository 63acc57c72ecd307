#pragma once

// The base of the scene builders: one presentation per kernel class turns the objects of that class into
// drawables through the style set. The base holds the pass logic that most presentations share: the priority
// test, and the walk over the objects of a group that skips repeated and too small objects.

#include "base/containers/ref_count.h"
#include "device/engine3d/presentation_record.h"
#include "device/engine3d/quad_tree.h"

#include <cstdint>

namespace device {

class CPSceneContext3D;
class CPStyleSet3D;

/// The object group that a pass works on: the quadtree's group of one feature code.
using SPObjectSet3D = SPQuadTreeGroup;

class CPPresentation3D {
public:
    explicit CPPresentation3D(CPStyleSet3D* styleSet) : m_pStyleSet(styleSet) {}
    virtual ~CPPresentation3D() = default;
    CPPresentation3D(const CPPresentation3D&) = delete;
    CPPresentation3D& operator=(const CPPresentation3D&) = delete;

    /// True when the record's own entry or one of its used attribute entries is drawn in the pass.
    virtual bool isGeometryInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                                  int pass);
    virtual bool isLabelInPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                               int pass);
    /// 0 for the road-network presentations, which pick their entries by attribute index.
    virtual int isGenericPresentation() { return 1; }
    virtual int hasGeometry() { return 1; }
    virtual int hasLabels() { return 0; }
    /// Builds one object; a negative result marks the pass as failed. The base builds nothing.
    virtual int buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                              CPSceneContext3D& context, std::int32_t passThrough);
    virtual int buildLabels(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                            CPSceneContext3D& context, std::int32_t passThrough);
    /// Builds every distinct, large enough object of the set; 0 when a build failed, else 1.
    virtual int buildGeometryPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                                  std::int32_t passThrough, std::int32_t extra1, std::int32_t extra2);
    virtual int buildLabelPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                               std::int32_t passThrough, std::int32_t extra1, std::int32_t extra2);
    /// Whether the larger side of the object's box lies below the context's threshold.
    virtual bool isTooSmallForGeometry(const SPObjectSet3D& set, const SPQuadRect& bounds, CPSceneContext3D& context);
    virtual bool isTooSmallForLabels(const SPObjectSet3D& set, const SPQuadRect& bounds, CPSceneContext3D& context);
    /// The kernel class id the presentation serves.
    virtual std::uint16_t getClassId() = 0;

protected:
    /// Whether the pass number is the priority of an entry of the record.
    static bool hasEntryInPass(const IPPresentation& record, int pass);

    CPStyleSet3D* m_pStyleSet;

private:
    using Builder = int (CPPresentation3D::*)(base::CPSmartPtr<data::CPObject>, const IPPresentation&,
                                              CPSceneContext3D&, std::int32_t);
    using SizeTest = bool (CPPresentation3D::*)(const SPObjectSet3D&, const SPQuadRect&, CPSceneContext3D&);
    int runPass(const SPObjectSet3D& set, const IPPresentation& record, CPSceneContext3D& context,
                std::int32_t passThrough, SizeTest tooSmall, Builder build);
};

}  // namespace device
