#pragma once

// The process-wide owner of everything that turns map data into a drawable scene: the quadtrees of loaded objects
// (one per recent scale step), the scene context, the presentation resolver that decides which feature codes are
// drawn how under the current profile, the presentations and the style set. It also starts the map kernel of the
// device program and watches free memory while the map is drawn. Main thread only.

#include "device/engine3d/presentation_manager.h"
#include "device/engine3d/presentation_record.h"
#include "device/engine3d/presentation_resolver.h"
#include "device/engine3d/quad_tree_cache.h"
#include "device/engine3d/scene_context.h"
#include "device/engine3d/style_set.h"

#include <cstdint>
#include <memory>

namespace device {

class CPGLRenderContext;

/// The drawing profile the engine starts with (graphic-database class id).
inline constexpr int kStartProfile = 225;

class CP3DEngine {
public:
    /// Every 40th scene build empties the quadtrees, every 20th otherwise releases cached memory.
    static constexpr std::uint32_t kFlushInterval = 40;
    static constexpr std::uint32_t kReleaseInterval = 20;
    static constexpr std::uint64_t kLowMemory = 0x600000;
    static constexpr std::uint64_t kLowPhysicalForStore = 0x400000;
    static constexpr std::uint64_t kCriticalMemory = 0x200000;
    static constexpr int kFirstPass = 49;

    static CP3DEngine& getInstance();

    /// Starts the kernel on the folder (the program's folder when null) and creates the scene objects; 1 on
    /// success, 0 when the settings, the kernel configuration or the kernel start fail.
    int init(const char16_t* folder);
    /// Creates the scene objects over an already started kernel (the second half of `init`).
    int createScene();
    /// Releases the scene objects and the kernel; the quadtree cache stays, emptied, until exit.
    void shutdown();
    /// Rebuilds the scene of one loaded area (top the larger y) into the render context's scene list; 1 when
    /// built, 0 before `init`.
    int updateScene(const SPQuadRect& area, std::int32_t scaleStep, std::int32_t scale,
                    CPGLRenderContext* renderContext);

    void setProfile(int profileId);
    void reapplyProfile() { setProfile(m_profileId); }
    /// The profile that the resolver holds; null when there is none.
    styling::CPProfile* getProfile() const;
    int profileId() const { return m_profileId; }
    void flushCaches();
    void setExtrudeAreas(std::int32_t value);
    /// Metres in one map unit (0 without map data).
    float metresPerUnit() const;
    /// Hands the program's resources to the kernel's drawing code; once at start, before the document is made.
    void initGraphicsModule();

    bool isInitialized() const { return m_resolver != nullptr; }
    CPQuadTreeIndex* currentTree() const { return m_currentTree; }
    CPSceneContext3D* scene() const { return m_scene.get(); }
    CPQuadTreeCache* treeCache() const { return m_treeCache.get(); }
    CPPresentationManager3D* presentations() const { return m_presentations.get(); }
    CPPresentationResolver3D* resolver() const { return m_resolver.get(); }
    std::uint32_t frameCounter() const { return m_frameCounter; }
    /// The record the resolver fills for each group of the pass loop.
    static IPPresentation& currentRecord();

private:
    CP3DEngine() = default;
    ~CP3DEngine();
    void flush();
    void checkMemory();

    CPQuadTreeIndex* m_currentTree = nullptr;
    std::unique_ptr<CPSceneContext3D> m_scene;
    std::uint32_t m_frameCounter = 0;
    std::int32_t m_profileId = -1;
    std::unique_ptr<CPQuadTreeCache> m_treeCache;
    std::unique_ptr<CPStyleSet3D> m_styleSet;
    std::unique_ptr<CPPresentationManager3D> m_presentations;
    std::unique_ptr<CPPresentationResolver3D> m_resolver;
};

}  // namespace device
