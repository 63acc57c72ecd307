/*
 * Builds the drawable scene for a map area and manages the objects needed for it. Start-up loads
 * the settings, starts the kernel and creates the scene context, style set, presentations and
 * resolver, with the resolver acting as data source of the quadtree cache. Each scene update
 * checks memory, picks the tree of the scale step, prepares the context and loads the groups in
 * view. It then runs through the passes from high to low, resolving a record for each group before
 * the presentations use it. The trees, the context and the current record are shared state that
 * each update overwrites.
 */
#include "device/engine3d/engine.h"
#include "device/engine3d/scene_presentations.h"

#include "attach/resources.h"
#include "config/settings_loader.h"
#include "data/object_cache.h"
#include "device/engine3d/memory_service.h"
#include "kernel/kernel.h"
#include "mapview/window/graphics_module.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace device {

namespace {

// Rounds down to a multiple of 1024: 2047 bytes count as 1024.
std::uint64_t wholeKilobytes(std::uint64_t bytes) { return bytes / 1024 * 1024; }

// The scene rectangle is filled in the order bottom, top, left, right, while the quad rectangle
// below takes left, top, right, bottom. Mixing up the two orders would still compile.
SPSceneRect sceneRectOf(const SPQuadRect& r) {
    return {static_cast<float>(r.bottom), static_cast<float>(r.top), static_cast<float>(r.left),
            static_cast<float>(r.right)};
}

SPQuadRect quadRectOf(const SPSceneRect& r) {
    return {base::truncToInt(r.left), base::truncToInt(r.top), base::truncToInt(r.right), base::truncToInt(r.bottom)};
}

// The margin is added on both sides, so a width of 100 grows to 140 with factor 0.2 and to 300
// with factor 1. The absolute values keep the margin positive if the edges are swapped.
SPSceneRect widened(const SPSceneRect& r, float factor) {
    const float dx = std::fabs(r.right - r.left) * factor;
    const float dy = std::fabs(r.top - r.bottom) * factor;
    return {r.bottom - dy, r.top + dy, r.left - dx, r.right + dx};
}

}  // namespace

CP3DEngine& CP3DEngine::getInstance() {
    // The engine's pools are made first, so that they outlive the engine's trees at exit.
    IPPresentation::objectPool();
    SPFCDataSet::objectPool();
    CPQuadTree::objectPool();
    static CP3DEngine engine;
    return engine;
}

// The cache is released by hand because members are destroyed in reverse order of declaration: the
// resolver would otherwise go before the cache that was given its address.
CP3DEngine::~CP3DEngine() {
    m_treeCache.reset();
    m_scene.reset();
}

void CP3DEngine::initGraphicsModule() {
    base::ignoreResult(mapview::initGraphicsModule(&kernel::kernelResources()),
                       "the graphics module only records its texts and answers S_OK");
}

IPPresentation& CP3DEngine::currentRecord() {
    static IPPresentation record;
    return record;
}

int CP3DEngine::init(const char16_t* folder) {
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    if (!kernel) return 0;
    kernel::CPKernelConfig& config = kernel->getConfig();
    config.setProductName(u"Wendar");
    config.setVersion(u"2.1");
    kernel::CPSettingsLoader::initIniNames();
    if (base::failed(config.load())) return 0;
    std::u16string start = folder ? std::u16string(folder) : std::u16string();
    if (start.empty()) {
        const char16_t* modulePath = config.getModulePath();
        if (modulePath) start = modulePath;
    }
    const std::size_t cut = start.rfind(u'\\');
    if (cut != std::u16string::npos) start.resize(cut);
    if (base::failed(kernel->initialize(start.empty() ? nullptr : start.c_str()))) return 0;
    return createScene();
}

// An existing tree cache is kept and only receives the new resolver as its source; the other scene
// objects are made anew. The style set comes before the presentation manager, which is given its
// raw pointer.
int CP3DEngine::createScene() {
    m_scene = std::make_unique<CPSceneContext3D>();
    m_frameCounter = 0;
    if (!m_treeCache) m_treeCache = std::make_unique<CPQuadTreeCache>();
    m_profileId = -1;
    m_styleSet = std::make_unique<CPStyleSet3D>();
    m_presentations = std::make_unique<CPPresentationManager3D>(m_styleSet.get());
    registerScenePresentations(*m_presentations);
    registerSceneOverlays();
    m_resolver = std::make_unique<CPPresentationResolver3D>();
    m_resolver->setProfile(kStartProfile);
    m_treeCache->setDataSource(m_resolver.get());
    return 1;
}

void CP3DEngine::shutdown() {
    m_styleSet.reset();
    if (m_presentations) m_presentations->destroyPresentations();
    m_presentations.reset();
    if (m_treeCache) {
        // The cache is detached from the resolver before the resolver is deleted, since it was
        // given only a raw pointer. Once the resolver is gone, isInitialized answers false and
        // updateScene returns 0.
        m_treeCache->setDataSource(nullptr);
        m_treeCache->clearAll();
    }
    m_resolver.reset();
    m_currentTree = nullptr;
    m_frameCounter = 0;  // a stopped engine has drawn no frame of its next scene
    setSceneOverlaySource({});
    kernel::CPKernel::deleteInstance();
}

void CP3DEngine::setProfile(int profileId) {
    if (m_treeCache) m_treeCache->resetDataSources();
    if (m_resolver) {
        m_resolver->setProfile(profileId);
        m_profileId = profileId;
    }
}

styling::CPProfile* CP3DEngine::getProfile() const { return m_resolver ? m_resolver->profile().get() : nullptr; }

void CP3DEngine::flush() {
    if (m_treeCache) m_treeCache->clearAll();
    // Restarting the count puts the next periodic flush a full 40 scene builds away, also when low
    // memory caused this one.
    m_frameCounter = 0;
}

void CP3DEngine::flushCaches() { flush(); }

void CP3DEngine::setExtrudeAreas(std::int32_t value) {
    if (m_scene) m_scene->m_bExtrudeAreas = value;
}

float CP3DEngine::metresPerUnit() const {
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    return cache ? static_cast<float>(cache->unitsToMeters(1.0)) : 0.0f;
}

void CP3DEngine::checkMemory() {
    const SPMemoryService& memory = memoryService();
    platform::MemoryStatus status = memory.memoryStatus();
    if (wholeKilobytes(status.availVirtual) < kLowMemory || wholeKilobytes(status.availPhys) < kLowMemory) {
        flush();
        status = memory.memoryStatus();
    }
    SPStoreDivision store;
    if (!memory.storeDivision(&store)) return;
    const std::uint64_t storeSize = store.storePages * store.pageSize;
    // Memory is read again here so that whatever the flush above released is counted.
    const std::uint64_t freePhysical = memory.memoryStatus().availPhys;
    if (freePhysical < kLowPhysicalForStore) {
        // Asks for the used part of the store plus a fifth of all that is free. With a store of 8
        // MB, 3 MB of it free, and 2 MB of free physical memory, that is 5 + 0.2 * 5 = 6 MB. The
        // comparison stops the unsigned subtraction from wrapping, and the clamp keeps the value
        // within 32 bits.
        const double wanted = static_cast<double>(storeSize > store.freeStore ? storeSize - store.freeStore : 0) +
                              0.2 * static_cast<double>(freePhysical + store.freeStore);
        memory.ensureProgramMemory(static_cast<std::uint32_t>(std::clamp(wanted, 0.0, 4294967295.0)));
    }
    if (freePhysical + store.freeStore < kCriticalMemory) flush();
}

namespace {

/// The scene context sets its simplification tolerances and the sizes below which geometry is skipped as one metre
/// of ground per thousand of the scale step. A data set whose map unit is longer than a metre has them converted
/// into its own units: taken as map units they thin neighbouring areas apart, leaving bands of background between
/// them, fold rings into shards and drop the short pieces that main roads are made of. The thresholds of the names
/// stay as they are: they choose which names take their room, not how the ground is drawn.
void measureGeometryInMapUnits(CPSceneContext3D& scene, float metresPerUnit) {
    // A metresPerUnit of 0, the answer without map data, also ends here and never becomes a
    // divisor. With units of 2.5 m a threshold of 10 becomes 4. The values are changed in place,
    // so a second run in the same frame would divide them again.
    if (!(metresPerUnit > 1.0f)) return;
    for (float* threshold : {&scene.m_fTolerance, &scene.m_fAreaTolerance, &scene.m_fAreaTolerance4,
                             &scene.m_fMinExtent, &scene.m_fMinAreaExtent, &scene.m_fLoadExtent})
        *threshold /= metresPerUnit;
}

}  // namespace

int CP3DEngine::updateScene(const SPQuadRect& area, std::int32_t scaleStep, std::int32_t scale,
                            CPGLRenderContext* renderContext) {
    if (!m_resolver || !m_scene || !m_treeCache) return 0;
    checkMemory();
    m_currentTree = m_treeCache->find(scaleStep);
    CPSceneContext3D& scene = *m_scene;
    scene.m_rcView = sceneRectOf(area);
    // For a view 1000 wide the clip rectangle is 1400 wide and the label rectangle 3000. Drawings
    // cut at the clip rectangle thus end outside the visible area.
    scene.m_rcClip = widened(scene.m_rcView, 0.2f);
    scene.m_rcLabel = widened(scene.m_rcView, 1.0f);
    scene.beginFrame(m_resolver.get(), scaleStep, scale, static_cast<float>(scaleStep * 0.001), renderContext);
    measureGeometryInMapUnits(scene, metresPerUnit());

    ++m_frameCounter;
    // Every multiple of 40 is also one of 20, so the flush has to be tested first. Without other
    // flushes, build 20 releases memory, and build 40 flushes and starts the count again.
    if (m_frameCounter % kFlushInterval == 0)
        flush();
    else if (m_frameCounter % kReleaseInterval == 0)
        CPQuadTreeIndex::releaseMemory();

    SPQuadTreeGroup* groups = nullptr;
    int groupCount = 0;
    const SPQuadRect view = quadRectOf(scene.m_rcView);
    m_currentTree->load(view, scene.m_nScale, &groups, &groupCount, nullptr, static_cast<double>(scene.m_fLoadExtent));

    CPPresentationResolverBase3D* source = m_currentTree->getDataSource();
    IPPresentation& record = currentRecord();
    // The presentations compare their priorities with m_nPass, so it is set before any group is
    // visited. Each group is resolved again in each pass because all groups share one record,
    // which the previous group has overwritten. A group whose codes resolve to nothing is skipped.
    for (int pass = kFirstPass; pass >= 1; --pass) {
        scene.m_nPass = pass;
        for (int i = 0; i < groupCount; ++i) {
            const SPQuadTreeGroup& group = groups[i];
            if (!source || source->resolveCodes(1, &group.featureCode, &view, scene.m_nScale, &record, nullptr) == 0)
                continue;
            if (m_presentations->isLabelInPass(group, record, scene, pass))
                m_presentations->buildLabels(group, record, scene, 0, 0, 0);
            if (m_presentations->isGeometryInPass(group, record, scene, pass))
                m_presentations->buildGeometry(group, record, scene, 0, 0, 0);
        }
    }
    return 1;
}

}  // namespace device
