/*
 * Draws map regions in passes: it turns the regions that the object cache finds in a rectangle
 * into one collection per region and feature code, sorts these into priority levels and paints
 * level by level. A geometry or label pass runs gather, then drawQueues, then finishPass, with a
 * work area that the caller gives or a pool lends. Collections outlive the pass in a map list and
 * an overlay list, and a state word per region tells the next pass whether they are already built.
 * The overlay pass gathers nothing itself and paints what earlier passes put in the overlay list.
 * A region key holds the source above the low 15 bits and the region's index in them: 98309 is 3 *
 * 32768 + 5, so source 3, index 5. The two mutexes cover just the work-area pools, not the
 * collections or region states.
 */
#include "mapview/gdb/graphic_database.h"

#include "data/cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "mapview/gdb/graphic_database_manager.h"
#include "mapview/gdb/graphic_object.h"
#include "mapview/gdb/graphic_object_collection.h"
#include "mapview/view/gp.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "styling/draw_result.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mapview {

using base::CPPosition;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_FALSE;
using base::S_OK;

namespace {
/// Buckets of the drawn-objects map.
constexpr std::uint32_t kDrawnBuckets = 10001;
}  // namespace

// ---- work areas

SPPoolStructure::SPPoolStructure()
    : codePriorities(new std::unique_ptr<base::CPArray<std::int32_t>>[kFeatureCodeCount]),
      codePriorityCounts(new std::int32_t[kFeatureCodeCount]()),
      codeVisible(new int[kFeatureCodeCount]()),
      codeLastLevels(new std::uint8_t[kFeatureCodeCount]()),
      drawn(10) {
    drawn.initHashTable(kDrawnBuckets);
}

// Frees the tables but not the collections in the prepared list, which are plain pointers;
// clearPrepared has to run before an area is deleted.
SPPoolStructure::~SPPoolStructure() = default;

// ---- construction

CPGraphicDatabase::CPGraphicDatabase() : m_sampleTable(kFeatureCodeCount, nullptr) {
    // An object cache that already exists is preferred; one is created only when there is none.
    // Everything below copes with a null cache, and then simply finds no regions.
    m_pObjectCache = data::existingObjectCache();
    if (!m_pObjectCache)
        base::ignoreResult(data::getObjectCache(&m_pObjectCache),
                           "the cache manager is made on first use and always answered");
    // Source 0 gets its table even when no cache is listed, so it has states from the start; the
    // other sources get theirs from addSource or on first write.
    m_regionStates[0].reset(new std::uint16_t[kRegionsPerSource]());
    if (m_pObjectCache)
        for (data::CPCache* cache : m_pObjectCache->getCaches())
            if (cache) addSource(cache->getFileIndex());
}

CPGraphicDatabase::~CPGraphicDatabase() {
    for (const SPSampleFCObject& s : m_samples) delete s.sample;
    // A sample entered under both the plain and the variant code is deleted once: the list holds every entry.
    m_samples.clear();
    // The manager is looked up without creating one, and the database leaves its list while its
    // members still exist.
    if (CPGraphicDatabaseManager* manager = existingGraphicDatabaseManager()) manager->removeDatabase(this);
    destroyWorkAreas();
}

// Starts a source with an all-zero state table, replacing one it already had, so its regions count
// as not yet built. The number is cut to its low byte, as it indexes arrays by source. The source
// word stays 0 without a cache, and releaseCollection then refuses the source's collections when
// asked to check it.
void CPGraphicDatabase::addSource(std::int32_t source) {
    source &= 0xFF;
    m_sourceWords[source] = 0;
    m_regionStates[source].reset(new std::uint16_t[kRegionsPerSource]());
    data::CPCache* cache = m_pObjectCache ? m_pObjectCache->getCache(source) : nullptr;
    if (cache) m_sourceWords[source] = cache->getProperties().secondValue;
}

// Zeroes the states but keeps the table allocated. A zero state means neither built nor holding
// collections, so the next gather walks the source's regions again; the collections themselves are
// not touched here.
void CPGraphicDatabase::dropSource(std::int32_t source) {
    source &= 0xFF;
    if (m_regionStates[source]) std::memset(m_regionStates[source].get(), 0, kRegionsPerSource * sizeof(std::uint16_t));
}

// The writing side of the state tables: a missing table is made, zeroed, on demand. getRegionState
// is const and answers 0 for a missing table instead.
std::uint16_t* CPGraphicDatabase::regionStates(std::int32_t source) {
    source &= 0xFF;
    if (!m_regionStates[source]) m_regionStates[source].reset(new std::uint16_t[kRegionsPerSource]());
    return m_regionStates[source].get();
}

// The answer packs two values: a non-zero low byte says that the region's collections are
// complete, and the high byte counts them. 769, which is 3 * 256 + 1, means complete with three
// collections.
std::uint16_t CPGraphicDatabase::getRegionState(std::uint32_t key) const {
    const auto& states = m_regionStates[(key / 32768u) & 0xFFu];
    return states ? states[key % 32768u] : 0;
}

void CPGraphicDatabase::setRegionState(std::uint32_t key, std::uint16_t state) {
    regionStates(static_cast<std::int32_t>(key / 32768u))[key % 32768u] = state;
}

// Asks the object cache for the conversion when there is one and falls back on the document's
// static one, so lengths can be converted without map data. metresToUnits follows the same rule.
double CPGraphicDatabase::unitsToMetres(double units) {
    return m_pObjectCache ? m_pObjectCache->unitsToMeters(units) : CPGPDoc::unitsToMetres(units);
}

double CPGraphicDatabase::metresToUnits(double metres) {
    return m_pObjectCache ? m_pObjectCache->metersToUnits(metres) : CPGPDoc::metresToUnits(metres);
}

// ---- samples

void CPGraphicDatabase::buildSampleTable() {
    // Runs once, even if no metadata was there: the flag at the end is set either way, and a code
    // missed then can only be added by ensureSample.
    if (m_bSamplesBuilt) return;
    metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    if (metadata) {
        base::CPPosition pos = metadata->getFirstObjectType();
        while (pos) {
            metadata::CPObjectTypeMetadata* type = nullptr;
            if (base::failed(metadata->getNextObjectType(pos, &type)) || !type) continue;
            styling::UINT count = 0;
            base::ignoreResult(
                type->getFeatureCodeCount(&count),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
            for (styling::UINT i = 0; i < count; ++i) {
                metadata::CPFeatureCodeMetadata* code = nullptr;
                if (base::failed(type->getFeatureCode(i, &code)) || !code) continue;
                const std::uint16_t plain = code->getFeatureCode() & 0x7FFFu;
                // Each code is entered twice, plain and with the top bit set: 467 gives 467 and
                // 33235. Both entries get an object of their own, though both are created from the
                // plain code.
                for (const std::uint16_t entry : {plain, static_cast<std::uint16_t>(plain | 0x8000u)}) {
                    // The first object type that claims a code keeps it; a later type with the
                    // same code is passed over.
                    if (m_sampleTable[entry]) continue;
                    CPGraphicObject* sample = nullptr;
                    if (base::succeeded(createSample(plain, type->getTypeID(), &sample)) && sample) {
                        // The list owns the sample and the table only points to it for lookup by
                        // code, so both must be filled together and only the list is used for
                        // deleting.
                        m_samples.push_back({entry, sample});
                        m_sampleTable[entry] = sample;
                    } else {
                        delete sample;
                    }
                }
            }
        }
    }
    m_bSamplesBuilt = true;
}

// Adds a sample for exactly the code given, without its plain or variant partner. Type and sample
// are looked up with the top bit removed, while the entry keeps it. Nothing changes if the code is
// already entered or has no object type.
void CPGraphicDatabase::ensureSample(std::uint16_t featureCode) {
    if (m_sampleTable[featureCode]) return;
    metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    std::uint16_t type = 0;
    if (!metadata || base::failed(metadata->getObjectTypeOfFeatureCode(featureCode & 0x7FFFu, &type))) return;
    CPGraphicObject* sample = nullptr;
    if (base::succeeded(createSample(featureCode & 0x7FFFu, type, &sample)) && sample) {
        m_samples.push_back({featureCode, sample});
        m_sampleTable[featureCode] = sample;
    } else {
        delete sample;
    }
}

// Answers null for a code without a sample; callers take that as a code that cannot be drawn and
// make no collection for it. The database keeps ownership.
CPGraphicObject* CPGraphicDatabase::getSample(std::uint16_t featureCode) {
    if (!m_bSamplesBuilt) buildSampleTable();
    return m_sampleTable[featureCode];
}

// ---- collections

CPGraphicObjectCollection* CPGraphicDatabase::findCollection(std::uint32_t regionKey, std::uint16_t featureCode) {
    // A linear search through the map list and then the overlay list, since a collection sits in
    // one or the other depending on its sample. gatherRegions avoids the call when a region has no
    // collections yet.
    CPPosition pos = m_mapCollections.getHeadPosition();
    while (pos) {
        CPGraphicObjectCollection* c = m_mapCollections.getNext(pos);
        if (c->getRegionKey() == regionKey && c->getFeatureCode() == featureCode) return c;
    }
    for (CPGraphicObjectCollection* c : m_overlayCollections)
        if (c->getRegionKey() == regionKey && c->getFeatureCode() == featureCode) return c;
    return nullptr;
}

// Called for collections that a pass does not need or has finished painting. Here it keeps them
// and answers 0, so they stay for the next frame.
int CPGraphicDatabase::collectionLeftView(int, CPGraphicObjectCollection*, CPPosition) { return 0; }

// Deletes a collection and answers 1, or answers 0 and leaves it alone when it is null, not
// releasable or, with checkSource, from a source whose word is 0. The position must be the
// collection's own in the map list; without one no list is changed, so the caller must make sure
// none still holds the pointer.
int CPGraphicDatabase::releaseCollection(bool checkSource, CPGraphicObjectCollection* collection, CPPosition position) {
    if (!collection) return 0;
    const std::uint32_t key = collection->getRegionKey();
    if (checkSource && m_sourceWords[(key / 32768u) & 0xFFu] == 0) return 0;
    if (!collection->isReleasable(this)) return 0;
    collection->registerRegion(this);
    if (position) m_mapCollections.removeAt(position);
    // The count goes down by one and the low byte is cleared: 769 (three, complete) becomes 512
    // (two, incomplete). The next gather then walks the region again, keeps the two that remain
    // and builds the missing one. Were the low byte kept, the released collection would not come
    // back.
    const std::uint16_t state = getRegionState(key);
    std::uint16_t count = state >> 8;
    if (count == 0) count = 1;
    setRegionState(key, count == 1 ? 0 : static_cast<std::uint16_t>((count - 1) << 8));
    delete collection;
    return 1;
}

int CPGraphicDatabase::releaseAllCollections() {
    CPPosition pos = m_mapCollections.getHeadPosition();
    while (pos) {
        // The position is saved and the walk moved on before the release, which removes the node.
        // Collections that are not releasable stay in the list, and the overlay list is not
        // walked.
        const CPPosition at = pos;
        CPGraphicObjectCollection* c = m_mapCollections.getNext(pos);
        releaseCollection(false, c, at);
    }
    return 1;
}

void CPGraphicDatabase::placeCollection(CPGraphicObjectCollection* collection, bool overlay, bool ordered) {
    if (!overlay) {
        m_mapCollections.addTail(collection);
        return;
    }
    if (!ordered) {
        m_overlayCollections.push_back(collection);
        return;
    }
    // Goes in before the first collection with a higher order, so equal orders keep their order of
    // arrival. With 0 and 10 in the list, a new 0 lands between them and is painted after the old
    // 0 and under the 10.
    const std::int32_t order = collection->getOverlayOrder(this);
    auto at = std::find_if(m_overlayCollections.begin(), m_overlayCollections.end(),
                           [&](CPGraphicObjectCollection* c) { return c->getOverlayOrder(this) > order; });
    m_overlayCollections.insert(at, collection);
}

// ---- work-area pools

SPPoolStructure* CPGraphicDatabase::borrowWorkArea(bool labelPool) {
    std::lock_guard<std::mutex> lock(labelPool ? m_csLabelPool : m_csGeometryPool);
    auto& pool = labelPool ? m_labelPool : m_geometryPool;
    if (pool.empty()) return new SPPoolStructure();
    SPPoolStructure* area = pool.front();
    pool.erase(pool.begin());
    return area;
}

void CPGraphicDatabase::returnWorkArea(SPPoolStructure* workArea, bool labelPool) {
    if (!workArea) return;
    // The region list is emptied before the lock is taken, as the area still belongs to the caller
    // alone; a pooled area thus holds no regions from its last pass.
    workArea->regions.setSize(0);
    std::lock_guard<std::mutex> lock(labelPool ? m_csLabelPool : m_csGeometryPool);
    (labelPool ? m_labelPool : m_geometryPool).push_back(workArea);
}

// The area owns its prepared collections. They are in neither list of the database, so deleting
// them needs no change to the lists or region states.
void CPGraphicDatabase::clearPrepared(SPPoolStructure* workArea) {
    for (CPGraphicObjectCollection* c : workArea->prepared) delete c;
    workArea->prepared.clear();
}

// Reaches only areas that are back in their pool; one that is still lent out, or was supplied by a
// caller, is not destroyed here.
void CPGraphicDatabase::destroyWorkAreas() {
    for (const bool label : {false, true}) {
        std::lock_guard<std::mutex> lock(label ? m_csLabelPool : m_csGeometryPool);
        auto& pool = label ? m_labelPool : m_geometryPool;
        for (SPPoolStructure* area : pool) {
            clearPrepared(area);
            delete area;
        }
        pool.clear();
    }
}

std::size_t CPGraphicDatabase::getPoolSize(bool labelPool) const {
    std::lock_guard<std::mutex> lock(labelPool ? m_csLabelPool : m_csGeometryPool);
    return (labelPool ? m_labelPool : m_geometryPool).size();
}

// ---- gathering

std::int32_t CPGraphicDatabase::pixelExtentOf(CPGP* view, const SPDRect& rect) {
    if (!view) return 10;
    platform::Point corners[2];
    base::ignoreResult(view->mapRectToScreen(rect, corners), "a transform by the current view, which cannot fail");
    const std::int32_t w = std::abs(corners[1].x - corners[0].x);
    const std::int32_t h = std::abs(corners[1].y - corners[0].y);
    return std::max(w, h) + 10;
}

HRESULT CPGraphicDatabase::gather(PassKind kind, bool labelLayer, styling::CPPresentationCache* cache, CPGP* view,
                                  const SPDRect& rect, std::uint32_t scale, std::int32_t, SPPoolStructure* given,
                                  SPGathering& out) {
    // Both early returns come before a work area is borrowed, so a caller that gets E_FAIL or
    // S_FALSE has nothing to give back and must not call finishPass.
    if (!beginDataAccess()) return E_FAIL;
    if (scale == 0) return S_FALSE;
    const bool labels = kind == PassKind::labels || (kind == PassKind::steps && labelLayer);
    out.workArea = given;
    out.borrowed = !given;
    if (!given) out.workArea = borrowWorkArea(kind == PassKind::labels);
    SPPoolStructure* area = out.workArea;
    if (m_pObjectCache)
        for (data::CPCache* c : m_pObjectCache->getCaches()) {
            if (!c) continue;
            // These flags tell which regions this pass has seen. They belong to the area and
            // survive from its last use, so they are cleared first; otherwise buildQueues would
            // take regions of an earlier view as visible.
            auto& flags = area->regionFlags[c->getFileIndex() & 0xFF];
            if (!flags) flags.reset(new std::uint8_t[kRegionsPerSource]);
            std::memset(flags.get(), 0, kRegionsPerSource);
        }
    if (!m_bProfileAttached) attachDefaultProfile();
    out.pixelExtent = pixelExtentOf(view, rect);
    out.rect = rect;
    if (kind != PassKind::labels) {
        // Widens the rectangle by about ten pixels in map units on each side: a side of 8100 units
        // over an extent of 810 gives a margin of 100. Objects just outside the edge are thereby
        // fetched too. Label passes keep the rectangle as given.
        const double side = std::max(std::fabs(rect.right - rect.left), std::fabs(rect.top - rect.bottom));
        const double margin = 10.0 * (side / out.pixelExtent);
        out.rect.inflate(margin, margin);
    }
    buildSampleTable();
    // Asks each sample on behalf of all objects of its code whether the code shows at this scale.
    // The cache query below and buildQueues both read the answer, so this has to come first.
    for (const SPSampleFCObject& s : m_samples) {
        area->codeVisible[s.featureCode] = (labels ? s.sample->hasLabels(this, s.featureCode, scale, cache)
                                                   : s.sample->isGeometryVisible(this, s.featureCode, scale, cache))
                                               ? 1
                                               : 0;
        // A zero count makes buildQueues ask for the code's levels afresh, since they depend on
        // the scale and on whether labels or geometry are drawn.
        area->codePriorityCounts[s.featureCode] = 0;
    }
    std::fill(std::begin(area->levelCounts), std::end(area->levelCounts), 0);
    for (auto& q : area->levelQueues) q.clear();
    area->regions.setSize(0);
    if (m_pObjectCache) {
        int count = 0;
        base::ignoreResult(
            m_pObjectCache->getObjectsInView(out.rect, scale, area->regions, area->codeVisible.get(), &count),
            "the regions that could be read are drawn; one that failed is not marked, and is asked for again at the "
            "next frame");
    }
    gatherRegions(kind, cache, scale, area);
    buildQueues(labels, cache, scale, area);
    return S_OK;
}

void CPGraphicDatabase::gatherRegions(PassKind kind, styling::CPPresentationCache*, std::uint32_t,
                                      SPPoolStructure* area) {
    for (std::uint32_t i = 0; i < area->regions.getSize(); ++i) {
        const CPSmartPtr<data::CPObjectCollection>& region = area->regions[i];
        if (!region) continue;
        const std::uint32_t key = static_cast<std::uint32_t>(region->getRegionKey());
        const std::uint32_t source = (key / 32768u) & 0xFFu;
        auto& flags = area->regionFlags[source];
        if (!flags) flags.reset(new std::uint8_t[kRegionsPerSource]());
        const std::uint16_t state = getRegionState(key);
        // The region's collections are complete, so marking it as seen is enough; this is the
        // usual case while the view stays over the same regions.
        if (state & 0xFFu) {
            flags[key % 32768u] = 1;
            continue;
        }
        std::uint8_t n = static_cast<std::uint8_t>(state >> 8);
        int pos = region->getFirstFeatureCodePosition();
        while (pos) {
            const std::uint16_t code = region->getNextFeatureCode(&pos);
            // With a count of 0 the region has no collections and the search is skipped. Otherwise
            // it is a region that lost some of them, and those still there must not be built a
            // second time.
            if (n != 0 && findCollection(key, code)) continue;
            CPGraphicObject* sample = getSample(code);
            if (!sample) continue;
            auto* collection = new CPGraphicObjectCollection(code, region, this, key);
            // Built for each code that has a sample, even one hidden at this scale; buildQueues
            // filters by visibility, so a change of scale needs no new walk through the region.
            placeCollection(collection, sample->isOverlay(code), kind != PassKind::labels);
            ++n;
        }
        flags[key % 32768u] = 1;
        // Count in the high byte, complete mark in the low one: three collections give 769.
        // Written only after the walk, when the count is final.
        setRegionState(key, static_cast<std::uint16_t>(n * 256 + 1));
    }
}

void CPGraphicDatabase::buildQueues(bool labels, styling::CPPresentationCache* cache, std::uint32_t scale,
                                    SPPoolStructure* area) {
    // A collection is left out when its region was not seen in this pass or its code is hidden.
    // Both are table lookups, cheap enough to repeat for the whole list.
    auto outOfView = [&](CPGraphicObjectCollection* c) {
        const std::uint32_t key = c->getRegionKey();
        const auto& flags = area->regionFlags[(key / 32768u) & 0xFFu];
        return !flags || !flags[key % 32768u] || !area->codeVisible[c->getFeatureCode()];
    };
    const std::size_t total = static_cast<std::size_t>(m_mapCollections.getCount());
    CPPosition pos = m_mapCollections.getHeadPosition();
    while (pos) {
        const CPPosition at = pos;
        CPGraphicObjectCollection* c = m_mapCollections.getNext(pos);
        if (outOfView(c)) {
            collectionLeftView(1, c, at);
            continue;
        }
        const std::uint16_t code = c->getFeatureCode();
        // The first collection of a code fetches the levels for all others of that code in this
        // pass. If it reports none, the count stays 0 and the next collection is asked again.
        if (area->codePriorityCounts[code] == 0) {
            auto& levels = area->codePriorities[code];
            if (!levels) {
                levels = std::make_unique<base::CPArray<std::int32_t>>();
                levels->setSize(10);
            }
            std::int32_t count = 0;
            if (labels)
                base::ignoreResult(c->getLabelPriorities(this, scale, levels.get(), &count, cache),
                                   "what cannot be found adds nothing, and the count read below says what was added");
            else
                base::ignoreResult(c->getPriorities(this, scale, levels.get(), &count, cache),
                                   "what cannot be found adds nothing, and the count read below says what was added");
            for (std::int32_t i = 0; i < count; ++i) {
                // Remembers the highest level of the code, after which drawQueues knows that its
                // collections are finished.
                const std::int32_t level = (*levels)[i];
                if (level > area->codeLastLevels[code] && level < kPriorityLevels)
                    area->codeLastLevels[code] = static_cast<std::uint8_t>(level);
            }
            area->codePriorityCounts[code] = count;
        }
        const auto& levels = area->codePriorities[code];
        for (std::int32_t i = 0; i < area->codePriorityCounts[code]; ++i) {
            const std::int32_t level = (*levels)[i];
            if (level < 0 || level >= kPriorityLevels) continue;
            auto& queue = area->levelQueues[level];
            // A collection's levels are queued in one go, so a repeat can only be at the back of
            // the queue: levels 3, 3 and 5 queue it once at 3 and once at 5. Without this it would
            // be painted twice in one level.
            if (!queue.empty() && queue.back() == at) continue;
            // Room for a tenth of all collections, set aside when a level gets its first entry:
            // 250 collections reserve 26 places. Levels that stay empty cost nothing.
            if (queue.empty()) queue.reserve(total / 10 + 1);
            queue.push_back(at);
            ++area->levelCounts[level];
        }
    }
    pos = m_mapCollections.getHeadPosition();
    while (pos) {
        const CPPosition at = pos;
        CPGraphicObjectCollection* c = m_mapCollections.getNext(pos);
        if (outOfView(c)) collectionLeftView(1, c, at);
    }
}

void CPGraphicDatabase::drawQueues(bool labels, SPDrawContext& context, SPPoolStructure* area) {
    // Levels run upwards, so a higher level paints over a lower one; within a level the order of
    // the map list holds. The queues store list positions, so no queued collection may leave the
    // list before its last level is painted.
    for (std::int32_t level = 0; level < kPriorityLevels; ++level) {
        for (const CPPosition& at : area->levelQueues[level]) {
            CPGraphicObjectCollection* c = m_mapCollections.getAt(at);
            context.level = level;
            if (labels)
                base::ignoreResult(c->drawLabels(&context), styling::kRedrawnNextFrame);
            else
                base::ignoreResult(c->drawGeometry(&context), styling::kRedrawnNextFrame);
            // Offered only after the code's last level: with levels 3 and 5 the collection is
            // still needed after 3, and a release there would leave a dead position in queue 5.
            if (area->codeLastLevels[c->getFeatureCode()] == level) collectionLeftView(1, c, at);
        }
    }
}

// The drawn-objects map is emptied even for an area the caller supplied, so the next pass with it
// starts without marks. Only a borrowed area goes back, and labelPool must name the pool that
// gather took it from.
void CPGraphicDatabase::finishPass(SPGathering& gathering, bool labelPool) {
    gathering.workArea->drawn.removeAll(false);
    if (gathering.borrowed) returnWorkArea(gathering.workArea, labelPool);
}

// ---- the passes

HRESULT CPGraphicDatabase::drawPass(bool labels, styling::CPPresentationCache* cache, CPGP* view, styling::CPDC* dc,
                                    const SPDRect& rect, std::uint32_t scale, std::int32_t spare,
                                    SPPoolStructure* workArea) {
    SPGathering gathering;
    const HRESULT hr = gather(labels ? PassKind::labels : PassKind::geometry, labels, cache, view, rect, scale, spare,
                              workArea, gathering);
    if (hr == E_FAIL) return E_FAIL;
    // A scale of 0 counts as a pass with nothing to paint, hence success.
    if (hr == S_FALSE) return S_OK;
    SPPoolStructure* area = gathering.workArea;
    SPDrawContext context;
    // The context borrows the area's scratch buffers and drawn map, so the area must not be
    // returned until drawQueues is done.
    context.init(view, dc, gathering.rect, scale, 0, cache, this, gathering.pixelExtent, kScratchBufferCount,
                 area->pointBuffers, kScratchBufferCount, area->intBuffers, &area->drawn);
    drawQueues(labels, context, area);
    if (!labels) m_nGeometryScale = scale;
    finishPass(gathering, labels);
    // After the labels, the regions that the frame did not use are released.
    if (labels) data::purgeUnusedRegions();
    return S_OK;
}

HRESULT CPGraphicDatabase::drawGeometryPass(styling::CPPresentationCache* cache, CPGP* view, styling::CPDC* dc,
                                            const SPDRect& rect, std::uint32_t scale, std::int32_t spare,
                                            SPPoolStructure* workArea) {
    return drawPass(false, cache, view, dc, rect, scale, spare, workArea);
}

HRESULT CPGraphicDatabase::drawLabelPass(styling::CPPresentationCache* cache, CPGP* view, styling::CPDC* dc,
                                         const SPDRect& rect, std::uint32_t scale, std::int32_t spare,
                                         SPPoolStructure* workArea) {
    return drawPass(true, cache, view, dc, rect, scale, spare, workArea);
}

HRESULT CPGraphicDatabase::drawObjects(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                                       std::int32_t spare) {
    base::ignoreResult(
        drawGeometryPass(&m_presentationCache, view, dc, rect, static_cast<std::uint32_t>(scale), spare, nullptr),
        "the map pass answers success whatever its drawing gave; a part that fails stays unpainted until the next "
        "frame");
    return S_OK;
}

HRESULT CPGraphicDatabase::drawLabels(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                                      std::int32_t spare) {
    return drawLabelPass(&m_presentationCache, view, dc, rect, static_cast<std::uint32_t>(scale), spare, nullptr);
}

HRESULT CPGraphicDatabase::drawOverlay(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale) {
    const std::uint32_t s = static_cast<std::uint32_t>(scale);
    if (m_selection.object)
        base::ignoreResult(m_selection.object->drawSelection(s, nullptr, view, dc, &m_presentationCache, rect,
                                                             m_selection.anchor, &m_selectionRect),
                           "the overlay pass answers success whatever the selection's drawing gave; a part that fails "
                           "stays unpainted until the next frame");
    // Scratch buffers and drawn map are local, so this pass needs no work area and leaves the
    // pools alone. The selection is painted before the overlay collections and so lies beneath
    // them.
    CPPointScratch points[kScratchBufferCount];
    CPIntScratch ints[kScratchBufferCount];
    CPDrawnObjectMap drawn(10);
    drawn.initHashTable(kDrawnBuckets);
    SPDrawContext context;
    context.init(view, dc, rect, s, 0, &m_presentationCache, this, pixelExtentOf(view, rect), kScratchBufferCount,
                 points, kScratchBufferCount, ints, &drawn);
    for (CPGraphicObjectCollection* c : m_overlayCollections)
        base::ignoreResult(c->drawGeometry(&context), styling::kRedrawnNextFrame);
    return S_OK;
}

// Fills an area with collections of its own for a wider rectangle, without touching the lists or
// region states of the database. They stay in the area until the next call with it or until
// destroyWorkAreas deletes them.
HRESULT CPGraphicDatabase::prepareObjects(styling::CPPresentationCache* cache, const SPDRect& rect, std::uint32_t scale,
                                          SPPoolStructure* area) {
    clearPrepared(area);
    SPDRect wide = rect;
    // Half the width and height is added on each side, which doubles both: 1000 by 600 becomes
    // 2000 by 1200.
    wide.inflate(std::fabs(rect.right - rect.left) / 2, std::fabs(rect.top - rect.bottom) / 2);
    buildSampleTable();
    // One fetch serves geometry and labels here, so a code counts as visible if either would show;
    // gather asks for only one of them.
    for (const SPSampleFCObject& s : m_samples)
        area->codeVisible[s.featureCode] = (s.sample->isGeometryVisible(this, s.featureCode, scale, cache) ||
                                            s.sample->hasLabels(this, s.featureCode, scale, cache))
                                               ? 1
                                               : 0;
    area->regions.setSize(0);
    if (m_pObjectCache) {
        int count = 0;
        base::ignoreResult(
            m_pObjectCache->getObjectsInView(wide, scale, area->regions, area->codeVisible.get(), &count),
            "the regions that could be read are drawn; one that failed is not marked, and is asked for again at the "
            "next frame");
    }
    for (std::uint32_t i = 0; i < area->regions.getSize(); ++i) {
        const CPSmartPtr<data::CPObjectCollection>& region = area->regions[i];
        if (!region) continue;
        const std::uint32_t key = static_cast<std::uint32_t>(region->getRegionKey());
        int pos = region->getFirstFeatureCodePosition();
        while (pos) {
            const std::uint16_t code = region->getNextFeatureCode(&pos);
            CPGraphicObject* sample = getSample(code);
            // Overlay codes are left out because they are not painted by priority level, and
            // hidden codes are dropped now, unlike in gatherRegions, as these collections serve
            // this one scale.
            if (!sample || sample->isOverlay(code) || !area->codeVisible[code]) continue;
            area->prepared.push_back(new CPGraphicObjectCollection(code, region, this, key));
        }
    }
    for (CPGraphicObjectCollection* c : area->prepared) {
        std::int32_t count = 0;
        auto& levels = area->codePriorities[c->getFeatureCode()];
        if (!levels) levels = std::make_unique<base::CPArray<std::int32_t>>();
        base::ignoreResult(c->getPriorities(this, scale, levels.get(), &count, cache),
                           "what cannot be found adds nothing, and the count read below says what was added");
        area->codePriorityCounts[c->getFeatureCode()] = count;
    }
    return S_OK;
}

// ---- database class descriptor root

HRESULT CPGDBClass::createInstance(CPGraphicDatabase** out) const {
    *out = nullptr;
    // The root descriptor stands for no concrete database, so it makes none; the output is set to
    // null first, so the caller never reads a stale pointer.
    return kErrAbstractGraphicClass;
}

CPGDBClass& CPGDBClass::instance() {
    // Made on first use and never deleted, so the reference stays valid even while other static
    // objects are being destroyed at exit.
    static CPGDBClass* const descriptor = new CPGDBClass();
    return *descriptor;
}

}  // namespace mapview
