#pragma once

// The screen areas taken by labels and icons in the current frame: boxes for icons and texts facing the viewer,
// segments for texts along a road. A new area fits when it touches none taken before, except the area of the object
// it belongs to (a name beside its own icon); texts of one name are also kept apart along a road.

#include "device/renderer/fixed.h"
#include "device/renderer/fixed_vector.h"

#include <cstdint>

namespace device {

class CPGLSceneObject;

inline constexpr std::int32_t kScrObjSegment = 0;
inline constexpr std::int32_t kScrObjBox = 1;

struct SPScrObj {
    static constexpr const char* kPoolName = "SPScrObj";
    SPScrObj* m_pNext = nullptr;
    std::int32_t m_nKind = kScrObjBox;
    /// Normalised screen points: a box's smaller and larger corners, or a segment's ends.
    CPFixedVector2 m_vA{};
    CPFixedVector2 m_vB{};
    CPGLSceneObject* m_pOwner = nullptr;
    CPGLSceneObject* m_pParent = nullptr;
    /// A segment's half thickness (half the height of the text laid along it), normalised screen units.
    CPFixed m_fxHalfWidth{0};
};

struct SPScrObjList {
    /// How near two road texts may come, in normalised screen units.
    CPFixed m_fxThreshold{0};
    SPScrObj* m_pFirst = nullptr;
};

/// 1 when the area fits (it is then taken); with `force` it is taken anyway and the answer stays 0. A segment is
/// `halfWidth` thick on either side. A text fits only when it lies whole on the screen.
int addScreenObject(SPScrObjList& list, std::int32_t kind, const CPFixedVector2& a, const CPFixedVector2& b,
                    CPGLSceneObject* owner, CPGLSceneObject* parent, std::int32_t force,
                    CPFixed halfWidth = CPFixed{0});
void clearScreenObjects(SPScrObjList& list);
int fitsScreenObject(const SPScrObjList& list, const SPScrObj& entry);
bool screenObjectsCollide(const SPScrObjList& list, const SPScrObj& taken, const SPScrObj& entry);
/// 1 when two texts along a road are one name (style kind 3 with one key) and their middles lie within twice the
/// length of the first.
int isNearRepeat(const SPScrObj& l1, const SPScrObj& l2);
/// Areas taken now.
std::int32_t screenObjectCount(const SPScrObjList& list);
/// Whether a normalised screen point lies in a box that the list keeps without an owner (a button or the
/// position symbol), grown by `margin` on every side; edges count as inside.
bool isReservedAt(const SPScrObjList& list, const CPFixedVector2& point, CPFixed margin = CPFixed{0});

}  // namespace device
