/*
 * Wraps the kernel objects of the cached regions in drawable graphic objects, grouped into one
 * collection per region and feature code. Cache notifications add, move and delete wrappers in the
 * map and overlay lists, while a per-region state word records what has been built. Searches and
 * drawings borrow a work area, fill it with the regions and codes that matter, and return it at
 * the end. The selection is a plain pointer into a collection or to a separately owned wrapper, so
 * it has to be cleared before that owner goes. The class table and the profile are shared by the
 * databases of the process and released with the last one. A step drawing runs from a begin call
 * through repeated stepDraw calls to endStepDraw, which frees its job.
 */
#include "mapview/gdb/generic_graphic_database.h"

#include "data/cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "geometry/point_geometry.h"
#include "mapview/gdb/draw_steps.h"
#include "mapview/gdb/graphic_object.h"
#include "mapview/gdb/graphic_object_collection.h"
#include "mapview/view/gp.h"
#include "mapview/window/gp_wnd.h"
#include "metadata/obj_metadata_manager.h"
#include "platform/os/clock.h"
#include "styling/draw_result.h"
#include "styling/pdc.h"
#include "styling/profile_manager.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace mapview {

using base::CPPosition;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_FALSE;
using base::S_OK;

namespace {

// Maps a 16-bit kernel class id to the graphic class that draws it. The table is either empty or
// 65536 entries long, so users test for empty first and can then index it with any 16-bit id.
std::vector<const CPGraphicObjectClass*>& objectClasses() {
    static std::vector<const CPGraphicObjectClass*> table;
    return table;
}
// The profile that the databases share. A function-local static is built on first use, so it does
// not depend on the initialisation order of other files.
CPSmartPtr<styling::CPProfile>& sharedProfile() {
    static CPSmartPtr<styling::CPProfile> profile;
    return profile;
}
// Counts the living databases; the destructor that brings it to zero releases the shared profile
// and the class table.
int& instances() {
    static int count = 0;
    return count;
}
// Serialises attachDefaultProfile, where several callers may find the shared profile not yet
// attached.
std::mutex& profileLock() {
    static std::mutex lock;
    return lock;
}

/// Whether the kernel class is the class of that id or descends from it.
bool isKindOfId(const data::CPObjectClass* c, std::uint16_t id) {
    // Climbs from the class to its parents. A class that is not a derived one has no parent to
    // ask, which ends the walk with false, as a null class does at once.
    while (c) {
        if (static_cast<std::uint16_t>(c->getClassId()) == id) return true;
        const auto* derived = dynamic_cast<const data::CPDerivedObjectClass*>(c);
        c = derived ? derived->getParent() : nullptr;
    }
    return false;
}

/// The first registered graphic class that wraps a kind of the object type: the metadata names plain lines and
/// areas, while the data files hold drawing lines and areas, which descend from them.
const CPGraphicObjectClass* drawerOfKind(std::uint16_t objectType) {
    // Scans the whole table in order of class id, so the lowest fitting id wins. It is the slow
    // way, taken by createSample only when the direct lookup finds nothing.
    for (const CPGraphicObjectClass* d : objectClasses())
        if (d && d->getObjectClass() && isKindOfId(d->getObjectClass(), objectType)) return d;
    return nullptr;
}

/// Kernel class ids of the point-like objects that pass the size rule of rectangle selection.
constexpr std::uint16_t kClassPOI = 369;
constexpr std::uint16_t kClassMultiPOI = 357;
constexpr std::uint16_t kClassSettlement = 503;
constexpr std::uint16_t kClassAdminUnitAlike = 508;
/// The tooltip's tolerance: 2 mm.
constexpr std::int32_t kTooltipTolerance = 200;
// Size in characters of the buffer that getTooltipText hands to getDisplayName.
constexpr std::uint32_t kNameCapacity = 1024;

// Tells whether the object answers to the class id. A successful call that yields no pointer
// counts as no, and a null object is accepted and answers false.
bool answers(data::CPObject* object, std::uint16_t classId) {
    void* out = nullptr;
    return object && base::succeeded(object->queryInterface(classId, &out)) && out;
}

// Gives 0 for a null object, and also when getId leaves its output untouched.
std::uint32_t idOf(const CPSmartPtr<data::CPObject>& object) {
    data::IDObject_t id = 0;
    if (object) object->getId(&id);
    return id;
}

}  // namespace

/// A step-by-step drawing of one layer.
struct SPStepJob {
    SPStepJob* self = nullptr;
    platform::WindowHandle window = 0;
    // Set once when the job begins; stepDraw measures its first 50 ms of undisturbed drawing from
    // here.
    std::uint32_t startTick = 0;
    // Starts at 0, so the time since the last copy normally looks long and the first step shows
    // its picture at once.
    std::uint32_t lastBlitTick = 0;
    // Borrowed by beginStepDraw and kept until endStepDraw returns it, because the context below
    // points into its buffers.
    SPPoolStructure* workArea = nullptr;
    // With index, the cursor over the level queues: it names the collection that the next stepDraw
    // call draws.
    std::int32_t level = 0;
    std::int32_t index = 0;
    // The entries of all level queues together; drawn counts up to it, which gives the progress
    // bar its length and tells when the picture is complete.
    std::int32_t total = 0;
    std::int32_t drawn = 0;
    bool levelChanged = false;
    std::unique_ptr<SPDrawContext> context;
    // The off-screen picture in which the steps add up. Without a usable one the steps draw
    // straight to target.
    styling::CPDC memory;
    // The caller's device context, which may be null; the job uses it but does not delete it.
    styling::CPDC* target = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    platform::BrushRef geometryBrush;
    platform::BrushRef labelBrush;
    // Set when continueDrawing asks to stop, and handed to the caller by endStepDraw.
    bool aborted = false;
};

// ---- class descriptor

HRESULT CPGenericGraphicDatabase::CPGenericGraphicDatabaseClass::createInstance(CPGraphicDatabase** out) const {
    *out = new CPGenericGraphicDatabase();
    return S_OK;
}

CPGenericGraphicDatabase::CPGenericGraphicDatabaseClass&
CPGenericGraphicDatabase::CPGenericGraphicDatabaseClass::instance() {
    // Allocated once and not deleted, so the reference stays valid until the process ends, even
    // for users that run during static destruction.
    static CPGenericGraphicDatabaseClass* const descriptor = new CPGenericGraphicDatabaseClass();
    return *descriptor;
}

// ---- construction

CPGenericGraphicDatabase::CPGenericGraphicDatabase() {
    ++instances();
    // Gives each 16-bit class id an empty slot, so graphic classes are registered after the
    // database has been constructed.
    objectClasses().assign(65536, nullptr);
}

// Takes things down in order of dependence: jobs before the work areas their contexts point into,
// the selection before the wrappers it points to, and the profile subscription before the shared
// pointer is released.
CPGenericGraphicDatabase::~CPGenericGraphicDatabase() {
    for (SPStepJob* job : m_jobs) deleteStepJob(job);
    m_jobs.clear();
    // The selection does not own its wrapper, which belongs to m_pSelectedObjectGraphic or to one
    // of the collections deleted below.
    m_selection.object = nullptr;
    m_pSelectedObjectGraphic.reset();
    CPPosition pos = m_mapCollections.getHeadPosition();
    while (pos) delete m_mapCollections.getNext(pos);
    m_mapCollections.removeAll();
    for (CPGraphicObjectCollection* c : m_overlayCollections) delete c;
    m_overlayCollections.clear();
    if (m_bProfileAttached && sharedProfile()) sharedProfile()->unsubscribe(this);
    // Only the last database lets go of the shared state. shrink_to_fit asks for the memory back,
    // and registerObjectClass allocates the table anew if it is needed again.
    if (--instances() == 0) {
        sharedProfile().release();
        objectClasses().clear();
        objectClasses().shrink_to_fit();
    }
    // The data-set manager may be gone already (the kernel stops it first).
    if (data::CPObjectCache* cache = data::existingObjectCache(); cache && m_bProfileAttached)
        base::ignoreResult(cache->unsubscribe(this), "teardown: nothing is left to undo when letting go fails");
    destroyWorkAreas();
}

const std::vector<const CPGraphicObjectClass*>& CPGenericGraphicDatabase::getObjectClassTable() {
    return objectClasses();
}

// ---- classes and objects

HRESULT CPGenericGraphicDatabase::registerObjectClass(const CPGraphicObjectClass* descriptor) {
    // A graphic class that wraps no kernel class has no id to be filed under and is refused.
    if (!descriptor || !descriptor->getObjectClass()) return E_FAIL;
    if (objectClasses().empty()) objectClasses().assign(65536, nullptr);
    // A later registration for the same class id replaces the earlier one.
    objectClasses()[static_cast<std::uint16_t>(descriptor->getObjectClass()->getClassId())] = descriptor;
    return S_OK;
}

// Wraps an object in the graphic class registered for exactly its kernel class, without the search
// for related kinds that createSample makes. The caller owns the result.
HRESULT CPGenericGraphicDatabase::createGraphicObject(const CPSmartPtr<data::CPObject>& object, CPGraphicObject** out) {
    if (!out) return base::E_POINTER;
    *out = nullptr;
    if (!object || objectClasses().empty()) return E_FAIL;
    const data::CPObjectClass* kernelClass = object->getClass();
    if (!kernelClass) return E_FAIL;
    const CPGraphicObjectClass* descriptor = objectClasses()[static_cast<std::uint16_t>(kernelClass->getClassId())];
    if (!descriptor) return E_FAIL;
    CPGraphicObject* graphic = nullptr;
    const HRESULT hr = descriptor->createInstance(&graphic);
    if (base::failed(hr) || !graphic) return base::failed(hr) ? hr : E_FAIL;
    *out = graphic;
    // The wrapper is handed out before it is attached, so a failure here still leaves it in the
    // output. Callers therefore delete the pointer on failure too.
    return graphic->attach(object, this);
}

// Makes a wrapper with an owner but no object, used to ask how a feature code behaves. As in
// createGraphicObject, a failure of the last call leaves the new wrapper with the caller.
HRESULT CPGenericGraphicDatabase::createSample(std::uint16_t, std::uint16_t objectType, CPGraphicObject** out) {
    if (!out) return base::E_POINTER;
    *out = nullptr;
    if (objectClasses().empty()) return E_FAIL;
    // The type is 16 bits wide and the table is not empty here, so the index is in range. A direct
    // entry wins over the search by kind.
    const CPGraphicObjectClass* descriptor = objectClasses()[objectType];
    if (!descriptor) descriptor = drawerOfKind(objectType);
    if (!descriptor) return E_FAIL;
    CPGraphicObject* sample = nullptr;
    const HRESULT hr = descriptor->createInstance(&sample);
    if (base::failed(hr) || !sample) return base::failed(hr) ? hr : E_FAIL;
    *out = sample;
    return sample->setOwner(this);
}

HRESULT CPGenericGraphicDatabase::createSampleForCode(std::uint16_t featureCode, CPGraphicObject** out) {
    metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    std::uint16_t type = 0;
    // The metadata are asked without the top bit of the code, so 32868 (0x8064) is looked up as
    // 100. The code is passed on to createSample with that bit intact.
    if (!metadata || base::failed(metadata->getObjectTypeOfFeatureCode(featureCode & 0x7FFFu, &type))) {
        if (out) *out = nullptr;
        return E_FAIL;
    }
    return createSample(featureCode, type, out);
}

// ---- profile

void CPGenericGraphicDatabase::attachDefaultProfile() {
    // The early test spares later calls the lock. The same test under the lock catches an
    // attachment completed while this call waited, which would otherwise subscribe the database
    // twice.
    if (m_bProfileAttached) return;
    std::lock_guard<std::mutex> lock(profileLock());
    if (m_bProfileAttached) return;
    styling::CPProfileManager* manager = styling::getProfileManager();
    CPSmartPtr<styling::CPProfile> profile;
    if (manager)
        base::ignoreResult(manager->getProfile(kClassGenericGraphicDatabase, profile),
                           "a profile that the manager lacks leaves the pointer empty, which the next line tests");
    // When the manager has no such profile, one that another database already shared stays in use.
    if (profile) sharedProfile() = profile;
    if (sharedProfile()) sharedProfile()->subscribe(this);
    m_presentationCache.setProfile(sharedProfile());
    if (m_pObjectCache)
        base::ignoreResult(m_pObjectCache->subscribe(this),
                           "subscribing appends to the cache's list and always answers success");
    // Set last, and also when no profile was found. It marks that the cache subscription has been
    // dealt with, which attachProfile and the destructor rely on.
    m_bProfileAttached = true;
}

// Replaces the shared profile, whether or not one was attached before. A profile the manager lacks
// leaves the shared pointer empty, whereas attachDefaultProfile would keep the old one.
void CPGenericGraphicDatabase::attachProfile(std::uint16_t profileId) {
    styling::CPProfileManager* manager = styling::getProfileManager();
    CPSmartPtr<styling::CPProfile> profile;
    if (manager)
        base::ignoreResult(manager->getProfile(profileId, profile),
                           "a profile that the manager lacks leaves the pointer empty, which the next line tests");
    // The subscription to the old profile has to end first, because the next statement overwrites
    // the shared pointer through which it is reached.
    if (m_bProfileAttached && sharedProfile()) sharedProfile()->unsubscribe(this);
    sharedProfile() = profile;
    if (profile) profile->subscribe(this);
    m_presentationCache.setProfile(profile);
    // The cache subscription does not depend on the profile, so it is made only on the first
    // attachment; repeating it would deliver each notification twice.
    if (m_pObjectCache && !m_bProfileAttached)
        base::ignoreResult(m_pObjectCache->subscribe(this),
                           "subscribing appends to the cache's list and always answers success");
    m_bProfileAttached = true;
}

CPSmartPtr<styling::CPProfile> CPGenericGraphicDatabase::getProfile() {
    // Attaches the default profile on first demand. The result can still be empty when the manager
    // has none to give.
    if (!sharedProfile()) attachDefaultProfile();
    return sharedProfile();
}

// The stored scale and the cached presentations were worked out under the old profile settings.
// Both are dropped before the repaint is requested, or it would draw with stale presentations.
void CPGenericGraphicDatabase::profileChanged() {
    m_nGeometryScale = 0;
    m_presentationCache.invalidate();
    setModified(true);
    base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
}

// ---- the document

HRESULT CPGenericGraphicDatabase::refreshWindows() {
    // Between beginUpdate and the matching endUpdate requests are put off, so a batch of changes
    // ends in one repaint instead of one per object.
    if (m_nUpdateDepth != 0) return kRefreshDeferred;
    return CPGraphicDatabase::refreshWindows();
}

// On failure, or without an object cache, the output rectangle is left as the caller had it.
HRESULT CPGenericGraphicDatabase::getExtent(SPDRect& out) {
    if (!m_pObjectCache) return E_FAIL;
    geometry::CPPointGeometry min, max;
    const HRESULT hr = m_pObjectCache->getExtent(&min, &max);
    if (base::failed(hr)) return hr;
    out = rectBetween(min, max);
    return S_OK;
}

// ---- notifications

CPGraphicObjectCollection* CPGenericGraphicDatabase::collectionOf(std::uint16_t code,
                                                                  const data::CPObjectCollection* region) {
    // A collection is identified by its feature code together with its region, compared by
    // pointer. The same code occurs once for each region that holds it, so the code alone would
    // not do.
    CPPosition pos = m_mapCollections.getHeadPosition();
    while (pos) {
        CPGraphicObjectCollection* c = m_mapCollections.getNext(pos);
        if (c->getFeatureCode() == code && c->getObjects().get() == region) return c;
    }
    for (CPGraphicObjectCollection* c : m_overlayCollections)
        if (c->getFeatureCode() == code && c->getObjects().get() == region) return c;
    return nullptr;
}

bool CPGenericGraphicDatabase::isOverlayCode(CPGraphicObjectCollection* collection) {
    // E_FAIL (no sample) counts as an overlay: such a change redraws only the top layer.
    return collection->isOverlay(this) != 0;
}

void CPGenericGraphicDatabase::flagModified(CPGraphicObjectCollection* collection) {
    // Overlay changes do not mark the map as modified, which confines their redraw to the top
    // layer.
    if (!isOverlayCode(collection)) setModified(true);
}

void CPGenericGraphicDatabase::clearSelectionOf(const CPSmartPtr<data::CPObject>& object, bool* cleared) {
    if (cleared) *cleared = false;
    // Compares ids rather than pointers, because the selected wrapper may be the separate one made
    // by selectObjectAt and not the one in the collection. The cleared flag lets objectModified
    // select the object again under its new wrapper.
    if (m_selection.object && m_selection.object->getObjectId() == idOf(object)) {
        m_selection.object = nullptr;
        if (cleared) *cleared = true;
    }
}

// Updates nest: after two calls only the second endUpdate asks for the repaint.
int CPGenericGraphicDatabase::beginUpdate() {
    ++m_nUpdateDepth;
    return 0;
}

int CPGenericGraphicDatabase::endUpdate() {
    // A call without a matching beginUpdate changes nothing, since the depth is not taken below
    // zero.
    if (m_nUpdateDepth > 0 && --m_nUpdateDepth == 0)
        base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
    return 0;
}

// Moves the wrapper of an object whose feature code changed from the collection of oldCode to that
// of the present code. The object already carries the new code when this is called.
int CPGenericGraphicDatabase::objectModified(const CPSmartPtr<data::CPObject>& object,
                                             const CPSmartPtr<data::CPObjectCollection>& region,
                                             std::uint16_t oldCode) {
    if (!object || !region) return 0;
    const std::uint16_t code = object->getFeatureCode();
    // A change that kept the code, or of an object the database never wrapped under the old code, moves nothing:
    // wrapping the object again would draw it twice.
    CPGraphicObjectCollection* old = oldCode != code ? collectionOf(oldCode, region.get()) : nullptr;
    if (!old) return objectChanged(object, region);
    bool cleared = false;
    // Has to come before the removal, since the selection may point at the very wrapper that is
    // about to go.
    clearSelectionOf(object, &cleared);
    base::ignoreResult(old->removeObject(object),
                       "an object that the collection does not wrap is not removed, and nothing changes");
    flagModified(old);
    CPGraphicObjectCollection* current = collectionOf(code, region.get());
    if (!current) {
        // The sample has to exist before isOverlayCode is asked, because without one the answer is
        // an error that counts as overlay and would put the collection in the wrong list.
        ensureSample(code);
        current = new CPGraphicObjectCollection(code, region, this, static_cast<std::uint32_t>(region->getRegionKey()));
        placeCollection(current, isOverlayCode(current), true);
    }
    CPGraphicObject* graphic = current->addObject(object, this);
    // Only an object that was selected before the move becomes selected again, now through its new
    // wrapper.
    if (cleared) m_selection.object = graphic;
    flagModified(current);
    base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
    return 0;
}

int CPGenericGraphicDatabase::objectChanged(const CPSmartPtr<data::CPObject>& object,
                                            const CPSmartPtr<data::CPObjectCollection>& region) {
    if (!object || !region) return 0;
    // Objects whose code has no collection in this region are not shown from here, so their
    // changes need no repaint. For the others the stored extent is reset, since the shape may have
    // moved or grown.
    if (CPGraphicObjectCollection* c = collectionOf(object->getFeatureCode(), region.get())) {
        flagModified(c);
        base::ignoreResult(c->resetObjectExtent(object),
                           "an object that the collection does not wrap has no extent to reset, and nothing changes");
        base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
    }
    return 0;
}

// Adds a wrapper to the collection of the object's code and region, creating that collection when
// the object is the first of its code there.
int CPGenericGraphicDatabase::objectAdded(const CPSmartPtr<data::CPObject>& object,
                                          const CPSmartPtr<data::CPObjectCollection>& region) {
    if (!object || !region) return 0;
    const std::uint16_t code = object->getFeatureCode();
    if (CPGraphicObjectCollection* c = collectionOf(code, region.get())) {
        c->addObject(object, this);
        flagModified(c);
        base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
        return 0;
    }
    ensureSample(code);
    // A code for which no sample can be made has no graphic class to draw it, so no collection is
    // created and the object is passed over.
    if (!getSample(code)) return 0;
    const std::uint32_t key = static_cast<std::uint32_t>(region->getRegionKey());
    auto* c = new CPGraphicObjectCollection(code, region, this, key);
    placeCollection(c, isOverlayCode(c), true);
    c->addObject(object, this);
    const std::uint16_t state = getRegionState(key);
    // The high byte of the state counts the region's collections and the low byte marks it as
    // built. State 0x0201 becomes 0x0301, and 0 becomes 0x0101. At 255 the count stops, as one
    // more would overflow the 16 bits.
    if ((state >> 8) < 255) setRegionState(key, static_cast<std::uint16_t>((((state >> 8) + 1) << 8) | 1));
    flagModified(c);
    base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
    return 0;
}

int CPGenericGraphicDatabase::objectRemoved(const CPSmartPtr<data::CPObject>& object,
                                            const CPSmartPtr<data::CPObjectCollection>& region) {
    if (!object || !region) return 0;
    CPGraphicObjectCollection* c = collectionOf(object->getFeatureCode(), region.get());
    if (!c) return 0;
    // Clears the selection while the wrapper still exists; the removal below may destroy it.
    clearSelectionOf(object, nullptr);
    base::ignoreResult(c->removeObject(object),
                       "an object that the collection does not wrap is not removed, and nothing changes");
    // Overlay collections stay in their list even when they run empty; only map collections are
    // dropped and counted down here.
    if (!isOverlayCode(c)) {
        setModified(true);
        if (c->getGraphicObjects().empty()) {
            CPPosition pos = m_mapCollections.getHeadPosition();
            while (pos) {
                // getNext moves pos on, so the position of the current entry is kept aside for
                // removeAt.
                const CPPosition at = pos;
                if (m_mapCollections.getNext(pos) != c) continue;
                const std::uint32_t key = c->getRegionKey();
                const std::uint16_t state = getRegionState(key);
                const std::uint16_t count = state >> 8;
                // Counts down the high byte and keeps the built mark: 0x0301 becomes 0x0201. With
                // the last collection the state falls to 0, so buildRegions treats the region as
                // not built.
                setRegionState(key, count <= 1 ? 0 : static_cast<std::uint16_t>(((count - 1) << 8) | (state & 0xFFu)));
                m_mapCollections.removeAt(at);
                delete c;
                break;
            }
        }
    }
    base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
    return 0;
}

// Deletes the wrappers made for one region in both lists. The region state is left alone, so
// callers reset it themselves.
void CPGenericGraphicDatabase::deleteCollectionsOf(const data::CPObjectCollection* region, bool) {
    CPPosition pos = m_mapCollections.getHeadPosition();
    while (pos) {
        const CPPosition at = pos;
        CPGraphicObjectCollection* c = m_mapCollections.getNext(pos);
        if (c->getObjects().get() != region) continue;
        // The selection is dropped when its wrapper belongs to this collection, as the pointer
        // would dangle after the delete below.
        if (m_selection.object && std::find(c->getGraphicObjects().begin(), c->getGraphicObjects().end(),
                                            m_selection.object) != c->getGraphicObjects().end())
            m_selection.object = nullptr;
        m_mapCollections.removeAt(at);
        delete c;
    }
    for (auto it = m_overlayCollections.begin(); it != m_overlayCollections.end();) {
        if ((*it)->getObjects().get() != region) {
            ++it;
            continue;
        }
        delete *it;
        // erase yields the entry after the removed one, so the loop must not advance on this path.
        it = m_overlayCollections.erase(it);
    }
}

int CPGenericGraphicDatabase::collectionRemoved(const CPSmartPtr<data::CPObjectCollection>& region) {
    if (!region) return 0;
    const std::uint32_t key = static_cast<std::uint32_t>(region->getRegionKey());
    if (m_selection.object) {
        const std::uint32_t id = m_selection.object->getObjectId();
        // An object id holds the source number in its low 8 bits and the region number from bit 17
        // up. Id 655363 is 5 * 131072 + 3, so it belongs to region 5 of source 3.
        if (regionKeyOf(id & 0xFFu, id >> 17) == key) m_selection.object = nullptr;
    }
    deleteCollectionsOf(region.get(), true);
    // Work areas can hold region lists and queued list positions that name the collections just
    // deleted, so they are discarded rather than reused.
    destroyWorkAreas();
    base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
    // A state of 0 lets buildRegions build the region again if it comes back.
    setRegionState(key, 0);
    return 0;
}

// Feeds the objects of the region one by one through objectAdded, which asks for a repaint each
// time; a surrounding beginUpdate and endUpdate reduces that to one.
int CPGenericGraphicDatabase::collectionAdded(const CPSmartPtr<data::CPObjectCollection>& region) {
    if (!region) return 0;
    int position = region->getFirstPosition();
    while (position) {
        CPSmartPtr<data::CPObject> object;
        const int before = position;
        if (base::failed(region->getNext(&position, &object))) break;
        if (object) objectAdded(object, region);
        // A getNext that succeeds without moving the position would repeat the same object for
        // ever.
        if (position == before) break;
    }
    return 0;
}

int CPGenericGraphicDatabase::cacheAdded(data::CPCache* cache) {
    if (cache) addSource(cache->getFileIndex());
    return 0;
}

// Removes what was built from one data file: the selection, the collections of its listed regions,
// any leftovers, and then the source itself.
int CPGenericGraphicDatabase::cacheRemoved(data::CPCache* cache) {
    if (!cache) return 0;
    // Reduced to 8 bits to match the source number in the low byte of an object id.
    const std::int32_t source = cache->getFileIndex() & 0xFF;
    if (m_selection.object && static_cast<std::int32_t>(m_selection.object->getObjectId() & 0xFFu) == source)
        base::ignoreResult(selectGraphic(nullptr, nullptr), "clearing the selection always answers success");
    data::CPCollectionArray regions;
    base::ignoreResult(cache->getRegions(regions),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t i = 0; i < regions.getSize(); ++i) {
        if (!regions[i]) continue;
        deleteCollectionsOf(regions[i].get(), true);
        setRegionState(static_cast<std::uint32_t>(regions[i]->getRegionKey()), 0);
    }
    // Collections of the source that the cache no longer lists go as well.
    CPPosition pos = m_mapCollections.getHeadPosition();
    while (pos) {
        const CPPosition at = pos;
        CPGraphicObjectCollection* c = m_mapCollections.getNext(pos);
        // The part of a region key above its low 15 bits is the source number: key 98309 / 32768
        // gives source 3.
        if (static_cast<std::int32_t>(c->getRegionKey() / 32768u) != source) continue;
        m_mapCollections.removeAt(at);
        delete c;
    }
    dropSource(source);
    destroyWorkAreas();
    return 0;
}

// ---- selection

HRESULT CPGenericGraphicDatabase::selectGraphic(CPGraphicObject* graphic, const SPDRect* rect) {
    // The last hit test struck the mark of this same selection, so its anchor and Escape
    // registration stay as they are.
    if (m_bSelectionHit && graphic && graphic == m_selection.object) return S_OK;
    unregisterEscape();
    m_selection.anchor = SPDPoint();
    if (graphic && rect)
        base::ignoreResult(graphic->getAnchorPoint(*rect, &m_selection.anchor),
                           "the anchor is a member, never null, the only point a graphic refuses");
    // Borrowed, not owned: the wrapper must outlive the selection or be cleared from it first, as
    // the removal methods above do.
    m_selection.object = graphic;
    if (graphic) {
        const std::uint32_t id = graphic->getObjectId();
        // Records the use of the region only for sources below 240 and for a wrapper that still
        // has its object. findObjectsInRect likewise asks the cache only about sources below 240.
        if ((id & 0xFFu) < 240 && graphic->peekObject())
            data::registerCachedRegion(static_cast<int>(id & 0xFFu), static_cast<int>(id >> 17));
    }
    base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
    registerEscape();
    return S_OK;
}

HRESULT CPGenericGraphicDatabase::selectObject(const CPSmartPtr<data::CPObject>& object, const SPDRect* rect) {
    // Leaves the selection alone when the last hit test struck the selection mark; selectObjectAt
    // makes the change regardless.
    if (m_bSelectionHit) return S_OK;
    return selectObjectAt(object, rect);
}

// Selects an object through a wrapper of its own, held by m_pSelectedObjectGraphic, so the object
// needs no collection in the database. When it names a related object, that one is selected
// instead.
HRESULT CPGenericGraphicDatabase::selectObjectAt(const CPSmartPtr<data::CPObject>& object, const SPDRect* rect) {
    // A related object that names another related object is followed a few steps only, so that a cycle ends.
    CPSmartPtr<data::CPObject> target = object;
    // At most eight wrappers are made. If the eighth still names another object, the method fails
    // with nothing selected.
    for (int step = 0; step < 8; ++step) {
        // Cleared first, because it may point at the wrapper that the reset below destroys.
        m_selection.object = nullptr;
        m_pSelectedObjectGraphic.reset();
        CPGraphicObject* graphic = nullptr;
        const HRESULT hr = createGraphicObject(target, &graphic);
        if (base::failed(hr)) {
            // createGraphicObject can fail and still hand out a wrapper; deleting null when it did
            // not is harmless.
            delete graphic;
            return hr;
        }
        m_pSelectedObjectGraphic.reset(graphic);
        CPSmartPtr<data::CPObject> related;
        base::ignoreResult(graphic->getRelatedObject(&related),
                           "a miss leaves the output empty, which the lines below test");
        // An object that names itself as related ends the walk here instead of using up the
        // remaining steps.
        if (related && related.get() != target.get()) {
            target = related;
            continue;
        }
        m_selection.anchor = SPDPoint();
        // A settlement is anchored at the middle of its extent, whatever rectangle was passed:
        // left 10 and right 30 give x = 20. Other objects find their own anchor from the
        // rectangle, and keep the default point without one.
        if (answers(target.get(), kClassSettlement)) {
            const SPDRect* e = graphic->getExtent();
            if (e) m_selection.anchor = SPDPoint((e->left + e->right) / 2, (e->bottom + e->top) / 2);
        } else if (rect) {
            base::ignoreResult(graphic->getAnchorPoint(*rect, &m_selection.anchor),
                               "the anchor is a member, never null, the only point a graphic refuses");
        }
        m_selection.object = graphic;
        base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
        return S_OK;
    }
    return E_FAIL;
}

bool CPGenericGraphicDatabase::escapeAction() {
    unregisterEscape();
    m_selection.object = nullptr;
    base::ignoreResult(refreshWindows(), "a repaint request; a missed one is caught by the next");
    return true;
}

// Having no selection is not an error: the output is emptied and the call succeeds.
HRESULT CPGenericGraphicDatabase::getSelectedObject(CPSmartPtr<data::CPObject>* out) {
    if (!out) return base::E_POINTER;
    out->release();
    if (m_selection.object) *out = m_selection.object->getObject();
    return S_OK;
}

const base::CPArray<std::uint32_t>* CPGenericGraphicDatabase::getSelectedParts() const {
    return m_selection.object ? &m_selection.object->getSelectedParts() : nullptr;
}

// Answers -1 when nothing is selected, which differs from 0 for a selected object without selected
// parts.
std::int32_t CPGenericGraphicDatabase::getSelectedPartCount() const {
    const auto* parts = getSelectedParts();
    return parts ? static_cast<std::int32_t>(parts->getSize()) : -1;
}

std::uint32_t CPGenericGraphicDatabase::getSelectedPart(std::uint32_t* out, std::int32_t index) const {
    const auto* parts = getSelectedParts();
    // A result of 0 also stands for no selection or an index out of range, and the output is then
    // left untouched. Check the index against getSelectedPartCount to tell the cases apart.
    if (!parts || index < 0 || static_cast<std::uint32_t>(index) >= parts->getSize()) return 0;
    if (out) *out = (*parts)[static_cast<std::uint32_t>(index)];
    return (*parts)[static_cast<std::uint32_t>(index)];
}

// ---- hit tests and searches

bool CPGenericGraphicDatabase::hits(CPGraphicObject* graphic, const SPDRect& rect) {
    // A wrapper without an extent cannot be hit. The extent settles the clear cases, and the shape
    // itself is tested only when the boxes overlap without deciding the matter.
    const SPDRect* e = graphic->getExtent();
    if (!e) return false;
    if (isInside(*e, rect)) return true;
    return e->intersects(rect) && graphic->hitTest(rect);
}

bool CPGenericGraphicDatabase::passesRegionTest(CPGraphicObjectCollection* collection, const SPDRect& rect) {
    bool valid = false;
    const SPDRect e = collection->getExtent(&valid);
    // A collection without a valid extent cannot be ruled out, so it passes and its objects are
    // tested one by one.
    return !valid || e.intersects(rect);
}

// Keeps objects too small to be seen out of a rectangle selection. Point-like objects pass, since
// the size of their extent says nothing about the size of their symbol.
bool CPGenericGraphicDatabase::passesSizeRule(CPGraphicObject* graphic) {
    data::CPObject* object = graphic->peekObject();
    if (answers(object, kClassPOI) || answers(object, kClassMultiPOI) || answers(object, kClassSettlement) ||
        answers(object, data::kClassPoint))
        return true;
    // The size is measured in the first window of the map; without a window, or without an extent,
    // there is nothing to measure and the object passes.
    base::CPPosition pos = m_windows.getStartPosition();
    if (!pos) return true;
    platform::WindowHandle handle = 0;
    CPGPWnd* window = nullptr;
    m_windows.getNextAssoc(pos, handle, window);
    if (!window) return true;
    const SPDRect* e = graphic->getExtent();
    if (!e) return true;
    platform::Point corners[2];
    base::ignoreResult(window->getView()->mapRectToScreen(*e, corners),
                       "a transform by the current view, which cannot fail");
    // More than one pixel in either direction is enough: an extent of 2 by 0 pixels passes, one of
    // 1 by 1 does not.
    return std::abs(corners[1].x - corners[0].x) > 1 || std::abs(corners[1].y - corners[0].y) > 1;
}

// Tests what is already wrapped and shown, without loading regions. The results are the live
// wrappers, which stay with their owners, so they must not be deleted or kept beyond the next
// change of the collections.
HRESULT CPGenericGraphicDatabase::hitTestShown(const SPDRect& rect, std::vector<CPGraphicObject*>& out) {
    out.clear();
    // The drawn selection mark lies above the map, so a hit on it wins over everything below. The
    // flag set here makes a following selectObject leave the selection as it is.
    if (m_selection.object && rect.intersects(m_selectionRect) && !m_selectionRect.isDegenerate()) {
        out.push_back(m_selection.object);
        m_bSelectionHit = true;
        return S_OK;
    }
    m_bSelectionHit = false;
    if (m_mapCollections.isEmpty()) return E_FAIL;
    CPPosition pos = m_mapCollections.getHeadPosition();
    while (pos) {
        CPGraphicObjectCollection* c = m_mapCollections.getNext(pos);
        bool valid = false;
        const SPDRect e = c->getExtent(&valid);
        if (valid && !e.intersects(rect)) continue;
        // Only the answer 1 means visible; any other value, an error included, leaves the
        // collection out.
        if (c->isVisible(this, m_nGeometryScale, &m_presentationCache) != 1) continue;
        for (CPGraphicObject* g : c->getGraphicObjects())
            if (hits(g, rect)) out.push_back(g);
    }
    for (CPGraphicObjectCollection* c : m_overlayCollections)
        for (CPGraphicObject* g : c->getGraphicObjects())
            if (hits(g, rect)) out.push_back(g);
    return S_OK;
}

// Searches the regions of the rectangle at the given scale, including those without collections in
// the database. Apart from the selection case, the results are new wrappers that the caller owns.
HRESULT CPGenericGraphicDatabase::selectObjectsInRect(const SPDRect& rect, std::vector<CPGraphicObject*>& out,
                                                      std::uint32_t scale, std::int32_t) {
    // There is nothing to search at scale 0; the output is not touched, so it is not emptied
    // either.
    if (scale == 0) return S_OK;
    if (m_selection.object && rect.intersects(m_selectionRect) && !m_selectionRect.isDegenerate()) {
        out.clear();
        // This is the selected wrapper itself, not a copy like the results gathered further down;
        // m_bSelectionHit tells the two cases apart.
        out.push_back(m_selection.object);
        m_bSelectionHit = true;
        return S_OK;
    }
    if (!beginDataAccess()) return E_FAIL;
    SPPoolStructure* area = borrowWorkArea(false);
    buildSampleTable();
    // Marks, by feature code, what shows its shape or its labels at this scale. getObjectsInView
    // receives the table as its filter.
    for (const SPSampleFCObject& s : m_samples)
        area->codeVisible[s.featureCode] =
            (s.sample->isGeometryVisible(this, s.featureCode, scale, &m_presentationCache) ||
             s.sample->hasLabels(this, s.featureCode, scale, &m_presentationCache))
                ? 1
                : 0;
    // The work area is reused, so its list may still name the regions of an earlier search.
    area->regions.setSize(0);
    int count = 0;
    if (m_pObjectCache)
        base::ignoreResult(
            m_pObjectCache->getObjectsInView(rect, scale, area->regions, area->codeVisible.get(), &count),
            "the objects of the regions that could be read are offered; a region that failed is asked for again at the "
            "next tap");
    std::vector<CPGraphicObjectCollection*> overlays, others, temporary;
    for (std::uint32_t i = 0; i < area->regions.getSize(); ++i) {
        const CPSmartPtr<data::CPObjectCollection>& region = area->regions[i];
        if (!region) continue;
        const std::uint32_t key = static_cast<std::uint32_t>(region->getRegionKey());
        int pos = region->getFirstFeatureCodePosition();
        while (pos) {
            const std::uint16_t code = region->getNextFeatureCode(&pos);
            CPGraphicObject* sample = getSample(code);
            if (!sample) continue;
            CPGraphicObjectCollection* c = findCollection(key, code);
            if (!c) {
                // A code of a region that the database has not wrapped gets a collection for this
                // search only; it is noted in temporary so that it is deleted at the end.
                c = new CPGraphicObjectCollection(code, region, this, key);
                temporary.push_back(c);
            }
            c->loadObjects(this);
            if (sample->isOverlay(code)) {
                const std::int32_t order = c->getOverlayOrder(this);
                // Inserts before the first overlay with a higher order, which keeps the list
                // ascending and equal orders in the sequence they arrived. With 2 and 5 present,
                // another 2 goes between them.
                auto at = std::find_if(overlays.begin(), overlays.end(),
                                       [&](CPGraphicObjectCollection* o) { return o->getOverlayOrder(this) > order; });
                overlays.insert(at, c);
            } else {
                others.push_back(c);
            }
        }
    }
    m_bSelectionHit = false;
    out.clear();
    HRESULT result = S_OK;
    if (overlays.empty() && others.empty()) {
        result = E_FAIL;
    } else {
        auto collect = [&](CPGraphicObjectCollection* c) {
            for (CPGraphicObject* g : c->getGraphicObjects()) {
                if (!hits(g, rect) || !passesSizeRule(g)) continue;
                // The caller gets wrappers of its own, because those of a temporary collection do
                // not outlast this call.
                CPGraphicObject* copy = nullptr;
                if (base::succeeded(createGraphicObject(g->getObject(), &copy)) && copy)
                    out.push_back(copy);
                else
                    delete copy;
            }
        };
        for (CPGraphicObjectCollection* c : others)
            if (passesRegionTest(c, rect) && c->isVisible(this, scale, &m_presentationCache) == 1) collect(c);
        // Overlays come after the other collections and skip the region and visibility tests;
        // their objects still have to pass the hit and size tests.
        for (CPGraphicObjectCollection* c : overlays) collect(c);
    }
    // Only the collections made for this search are deleted; those found by findCollection still
    // belong to the database.
    for (CPGraphicObjectCollection* c : temporary) delete c;
    returnWorkArea(area, false);
    return result;
}

HRESULT CPGenericGraphicDatabase::findObjectsInRect(const SPDRect& rect, std::vector<CPGraphicObject*>& out,
                                                    std::uint32_t scale, const CPSmartPtr<styling::CPProfile>& profile,
                                                    std::int32_t) {
    // A separate cache for the given profile, so the visibility of the collections is judged by it
    // while the database keeps its own presentations.
    styling::CPPresentationCache cache(profile);
    SPPoolStructure* area = borrowWorkArea(false);
    buildSampleTable();
    for (const SPSampleFCObject& s : m_samples)
        area->codeVisible[s.featureCode] =
            (s.sample->isGeometryVisible(this, s.featureCode, scale, &m_presentationCache) ||
             s.sample->hasLabels(this, s.featureCode, scale, &m_presentationCache))
                ? 1
                : 0;
    data::CPCollectionArray regions;
    if (m_pObjectCache)
        base::ignoreResult(
            m_pObjectCache->getObjectsInRect(rect, regions),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
    std::vector<CPGraphicObjectCollection*> temporary;
    for (std::uint32_t i = 0; i < regions.getSize(); ++i) {
        const CPSmartPtr<data::CPObjectCollection>& region = regions[i];
        if (!region) continue;
        const std::uint32_t key = static_cast<std::uint32_t>(region->getRegionKey());
        const std::int32_t source = static_cast<std::int32_t>(key / 32768u);
        if (source < 240 && m_pObjectCache) {
            data::CPCache* c = m_pObjectCache->getCache(source);
            // Regions from files of a kind other than 0 are skipped. Sources from 240 up are not
            // looked up in the cache and pass this test.
            if (c && c->getFileKind() != 0) continue;
        }
        int pos = region->getFirstFeatureCodePosition();
        while (pos) {
            const std::uint16_t code = region->getNextFeatureCode(&pos);
            CPGraphicObject* sample = getSample(code);
            if (!sample || sample->isOverlay(code) || !area->codeVisible[code]) continue;
            // Unlike selectObjectsInRect, this search wraps each region afresh and does not look
            // for existing collections, so all of them can be deleted at the end.
            auto* c = new CPGraphicObjectCollection(code, region, this, key);
            c->loadObjects(this);
            temporary.push_back(c);
        }
    }
    m_bSelectionHit = false;
    out.clear();
    // Fails only when no region offered a usable code. Success with an empty output means that
    // there were candidates but none was hit.
    HRESULT result = temporary.empty() ? E_FAIL : S_OK;
    for (CPGraphicObjectCollection* c : temporary) {
        if (!passesRegionTest(c, rect) || c->isVisible(this, scale, &cache) != 1) continue;
        for (CPGraphicObject* g : c->getGraphicObjects()) {
            if (!hits(g, rect)) continue;
            CPGraphicObject* copy = nullptr;
            if (base::succeeded(createGraphicObject(g->getObject(), &copy)) && copy)
                out.push_back(copy);
            else
                delete copy;
        }
    }
    for (CPGraphicObjectCollection* c : temporary) delete c;
    returnWorkArea(area, false);
    return result;
}

HRESULT CPGenericGraphicDatabase::buildRegions(const SPDRect& rect) {
    data::CPCollectionArray regions;
    if (m_pObjectCache)
        base::ignoreResult(
            m_pObjectCache->getObjectsInRect(rect, regions),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t i = 0; i < regions.getSize(); ++i) {
        const CPSmartPtr<data::CPObjectCollection>& region = regions[i];
        if (!region) continue;
        const std::uint32_t key = static_cast<std::uint32_t>(region->getRegionKey());
        // A non-zero low byte marks a region that is already built; building it again would wrap
        // and draw its objects twice.
        if (getRegionState(key) & 0xFFu) continue;
        std::uint32_t n = 0;
        int pos = region->getFirstFeatureCodePosition();
        while (pos) {
            const std::uint16_t code = region->getNextFeatureCode(&pos);
            auto* c = new CPGraphicObjectCollection(code, region, this, key);
            placeCollection(c, c->isOverlay(this) != 0, false);
            ++n;
        }
        // Three codes give 3 * 256 + 1 = 769, or 0x0301. The count is capped at 255 to fit its
        // byte, and a region without codes still gets state 1, so it is not examined again.
        setRegionState(key, static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 255) * 256 + 1));
    }
    return S_OK;
}

// ---- tooltip

HRESULT CPGenericGraphicDatabase::getTooltipText(CPGP* view, styling::CPDC* dc, const SPDPoint& point, std::int32_t,
                                                 std::u16string& out) {
    // Prefers the name of the first object hit that is not of the administrative kind, and falls
    // back to the first administrative name. It searches the map collections, not the overlays,
    // and succeeds with an empty text when nothing is found.
    out.clear();
    std::u16string fallback;
    // The tolerance is in hundredths of a millimetre, so its size in pixels depends on the device;
    // without a device 8 pixels are assumed.
    const std::int32_t pixels = dc ? dc->himetricToPixels(kTooltipTolerance) : 8;
    const double w = view ? view->pixelSizeToMap(pixels, pixels).right : 0.0;
    // A square centred on the point: at x = 100 with a width of 4 it runs from 98 to 102. Without
    // a view the width is 0 and only the point itself is tested.
    SPDRect tolerance(SPDPoint(point.x - w / 2, point.y - w / 2), SPDPoint(point.x + w / 2, point.y + w / 2));
    CPPosition pos = m_mapCollections.getHeadPosition();
    while (pos) {
        CPGraphicObjectCollection* c = m_mapCollections.getNext(pos);
        bool valid = false;
        const SPDRect e = c->getExtent(&valid);
        if (valid && !e.intersects(tolerance)) continue;
        if (c->isVisible(this, m_nGeometryScale, &m_presentationCache) != 1) continue;
        for (CPGraphicObject* g : c->getGraphicObjects()) {
            const SPDRect* ge = g->getExtent();
            if (!ge || !ge->intersects(tolerance) || !g->hitTest(tolerance)) continue;
            data::CPObject* object = g->peekObject();
            if (!object) continue;
            // Zeroed for each object, so a failed read shows up as an empty name and not as
            // leftover characters.
            char16_t name[kNameCapacity] = {};
            base::ignoreResult(object->getDisplayName(name, kNameCapacity),
                               "a text that cannot be read is left empty, and the empty text is the answer");
            if (!name[0]) continue;
            if (!answers(object, kClassAdminUnitAlike)) {
                out = name;
                return S_OK;
            }
            // Only the first name is kept; the loop goes on, because an object of another kind may
            // still follow and takes precedence.
            if (fallback.empty()) fallback = name;
        }
    }
    out = fallback;
    return S_OK;
}

// ---- step-by-step drawing

std::intptr_t CPGenericGraphicDatabase::beginStepDraw(int layer, platform::WindowHandle window, std::int32_t width,
                                                      std::int32_t height, CPGP* view, styling::CPDC* dc,
                                                      const SPDRect& rect, std::int32_t scale, std::int32_t spare) {
    // A refused drawing answers -1, the value that the other step methods reject as a handle.
    if (scale <= 0) return -1;
    SPGathering gathering;
    SPPoolStructure* area = borrowWorkArea(false);
    const HRESULT hr = gather(PassKind::steps, layer == 1, &m_presentationCache, view, rect,
                              static_cast<std::uint32_t>(scale), spare, area, gathering);
    // Anything but S_OK ends the attempt, success codes such as S_FALSE included. The area has to
    // go back here because no job will return it.
    if (hr != S_OK) {
        returnWorkArea(area, false);
        return -1;
    }
    auto* job = new SPStepJob();
    job->self = job;
    job->window = window;
    job->workArea = area;
    job->width = width;
    job->height = height;
    job->target = dc;
    job->context = std::make_unique<SPDrawContext>();
    // The context keeps pointers into the work area, which is why the area stays borrowed for the
    // life of the job.
    job->context->init(view, dc, gathering.rect, static_cast<std::uint32_t>(scale), 0, &m_presentationCache, this,
                       gathering.pixelExtent, kScratchBufferCount, area->pointBuffers, kScratchBufferCount,
                       area->intBuffers, &area->drawn);
    // hitTestShown and getTooltipText judge visibility at this scale, so that they agree with the
    // picture being drawn.
    m_nGeometryScale = static_cast<std::uint32_t>(scale);
    for (std::int32_t level = 0; level < kPriorityLevels; ++level) job->total += area->levelCounts[level];
    if (dc) job->memory.createCompatible(dc);
    // The bitmap is made to match the target, not the new memory context: in GDI a fresh memory
    // context holds a one-pixel monochrome bitmap, and a bitmap compatible with it would have no
    // colours.
    if (job->memory.getOutputDC())
        job->memory.selectObject(platform::DeviceContext::createCompatibleBitmap(dc->getOutputDC(), width, height));
    // Colours of the progress bar: blue while shapes are drawn, cyan while labels are drawn.
    job->geometryBrush = platform::createSolidBrush(platform::rgb(0, 0, 255));
    job->labelBrush = platform::createSolidBrush(platform::rgb(0, 255, 255));
    job->startTick = platform::tickCount();
    // The handle is the address of the job. It is valid only while the job is in this list, which
    // the other step methods check before they use the pointer.
    m_jobs.push_back(job);
    return reinterpret_cast<std::intptr_t>(job);
}

std::intptr_t CPGenericGraphicDatabase::beginGeometrySteps(platform::WindowHandle window, std::int32_t width,
                                                           std::int32_t height, CPGP* view, styling::CPDC* dc,
                                                           const SPDRect& rect, std::int32_t scale,
                                                           std::int32_t spare) {
    return beginStepDraw(0, window, width, height, view, dc, rect, scale, spare);
}

std::intptr_t CPGenericGraphicDatabase::beginLabelSteps(platform::WindowHandle window, std::int32_t width,
                                                        std::int32_t height, CPGP* view, styling::CPDC* dc,
                                                        const SPDRect& rect, std::int32_t scale, std::int32_t spare) {
    return beginStepDraw(1, window, width, height, view, dc, rect, scale, spare);
}

// Gives the off-screen context of a running job, or null for a handle that is not in the list. The
// context belongs to the job and ends with endStepDraw.
styling::CPDC* CPGenericGraphicDatabase::getStepDC(std::intptr_t handle) {
    auto* job = reinterpret_cast<SPStepJob*>(handle);
    if (handle == -1 || !job || std::find(m_jobs.begin(), m_jobs.end(), job) == m_jobs.end()) return nullptr;
    return &job->memory;
}

// Draws one queued collection per call and answers true while the caller should go on. False means
// finished, stopped or an unknown handle; endStepDraw tells a stop from a regular end.
bool CPGenericGraphicDatabase::stepDraw(int layer, std::intptr_t handle) {
    auto* job = reinterpret_cast<SPStepJob*>(handle);
    if (handle == -1 || !job || std::find(m_jobs.begin(), m_jobs.end(), job) == m_jobs.end()) return false;
    SPPoolStructure* area = job->workArea;
    if (job->level >= kPriorityLevels) return false;
    // Passes over used-up and empty levels, several in a row if need be. Running out of levels is
    // the regular end and leaves the aborted flag unset.
    while (job->index >= area->levelCounts[job->level]) {
        ++job->level;
        job->index = 0;
        job->levelChanged = true;
        if (job->level >= kPriorityLevels) return false;
    }
    // The queues hold positions in m_mapCollections, so an entry is good only as long as its
    // collection stays in that list.
    const CPPosition at = area->levelQueues[job->level][static_cast<std::size_t>(job->index)];
    CPGraphicObjectCollection* c = m_mapCollections.getAt(at);
    job->context->level = job->level;
    const std::uint32_t now = platform::tickCount();
    // Copying after each collection would cost more than it shows. A copy is due after more than
    // 500 ms, or after at least 201 ms when a level has just begun: 250 ms is enough at a level
    // change, but not within a level.
    const bool copy = now - job->lastBlitTick > 500 || (job->levelChanged && now - job->lastBlitTick >= 201);
    job->levelChanged = false;
    job->context->dc = job->memory.getOutputDC() ? &job->memory : job->target;
    if (layer == 1)
        base::ignoreResult(c->drawLabels(job->context.get()), styling::kRedrawnNextFrame);
    else
        base::ignoreResult(c->drawGeometry(job->context.get()), styling::kRedrawnNextFrame);
    // The context is pointed away from the memory picture again, so that between steps it refers
    // to the caller's device.
    job->context->dc = job->target;
    ++job->drawn;
    styling::CPDC* target = job->target;
    if (target && job->memory.getOutputDC()) {
        // The last collection forces a copy whatever the time, and without a bar, so the finished
        // picture covers the bar of the copy before.
        if (job->drawn >= job->total) {
            target->bitBlt(0, 0, job->width, job->height, &job->memory, 0, 0, platform::SRCCOPY);
        } else if (copy) {
            target->bitBlt(0, 0, job->width, job->height, &job->memory, 0, 0, platform::SRCCOPY);
            job->lastBlitTick = now;
            // The bar grows with the share of collections drawn: at width 401 with 3 of 12 done,
            // it ends at 400 * 3 / 12 = 100.
            const std::int32_t right = job->total ? (job->width - 1) * job->drawn / job->total : 0;
            // Drawn on the target and not into the memory picture, so the next copy wipes it. It
            // fills the rows from height - 6 up to height - 1.
            target->fillRect(platform::Rect{1, job->height - 6, right, job->height - 1},
                             layer == 1 ? job->labelBrush : job->geometryBrush);
        }
    }
    // A feature code can be queued on several levels, so its collection is reported as done only
    // at the last of them.
    if (area->codeLastLevels[c->getFeatureCode()] == job->level) collectionLeftView(1, c, at);
    ++job->index;
    // In the first 50 ms of the job the window is not asked, so short drawings run through. After
    // that each step asks whether to continue, and a refusal is recorded for endStepDraw.
    if (platform::tickCount() - job->startTick <= 50 || continueDrawing(job->window)) return true;
    job->aborted = true;
    return false;
}

// Frees the job alone: taking it off the list and returning its work area are up to the caller.
// Null is accepted.
void CPGenericGraphicDatabase::deleteStepJob(SPStepJob* job) {
    if (!job) return;
    job->memory.deleteDC();
    delete job;
}

bool CPGenericGraphicDatabase::endStepDraw(int, std::intptr_t handle) {
    auto* job = reinterpret_cast<SPStepJob*>(handle);
    const auto it = std::find(m_jobs.begin(), m_jobs.end(), job);
    if (handle == -1 || !job || it == m_jobs.end()) return false;
    // Off the list first, so the handle is refused from here on and a second call for it answers
    // false.
    m_jobs.erase(it);
    // The record of drawn items belongs to the reused work area and must not carry over into the
    // next drawing that borrows it.
    job->workArea->drawn.removeAll(false);
    returnWorkArea(job->workArea, false);
    // Read before the job is deleted. The result is true only for a drawing that was stopped
    // early.
    const bool aborted = job->aborted;
    deleteStepJob(job);
    return aborted;
}

}  // namespace mapview
