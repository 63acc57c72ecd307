#pragma once

// The graphic objects of one feature code in one region of a data source: the
// unit that a graphic database gathers, queues by priority and draws. It is
// filled lazily from its kernel collection by the first pass that draws it.

#include "base/containers/array.h"
#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "base/result.h"
#include "data/object.h"
#include "data/object_collection.h"

#include <cstdint>
#include <list>

namespace styling {
class CPPresentationCache;
}

namespace mapview {

using base::HRESULT;
using base::SPDRect;

class CPGraphicDatabase;
class CPGraphicObject;
struct SPDrawContext;

/// Region keys of this value and above belong to the memory and user-data caches.
inline constexpr std::uint32_t kFirstMemoryRegionKey = 240u * 32768u;

class CPGraphicObjectCollection {
public:
    CPGraphicObjectCollection(std::uint16_t featureCode, const base::CPSmartPtr<data::CPObjectCollection>& objects,
                              CPGraphicDatabase* database, std::uint32_t regionKey);
    /// Deletes the graphic objects.
    virtual ~CPGraphicObjectCollection();
    CPGraphicObjectCollection(const CPGraphicObjectCollection&) = delete;
    CPGraphicObjectCollection& operator=(const CPGraphicObjectCollection&) = delete;

    /// The sample object's priorities for the collection's code; E_FAIL without a sample.
    virtual HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                                  std::int32_t* count, styling::CPPresentationCache* cache);
    virtual HRESULT getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale,
                                       base::CPArray<std::int32_t>* out, std::int32_t* count,
                                       styling::CPPresentationCache* cache);

    /// The sample's answers for the code: 1 or 0, E_FAIL (the first two) or 0 (the order) without a sample.
    HRESULT isVisible(CPGraphicDatabase* database, std::uint32_t scale, styling::CPPresentationCache* cache);
    HRESULT isOverlay(CPGraphicDatabase* database);
    std::int32_t getOverlayOrder(CPGraphicDatabase* database);

    const base::CPSmartPtr<data::CPObjectCollection>& getObjects() const { return m_objects; }
    std::uint16_t getFeatureCode() const { return m_featureCode; }
    std::uint32_t getRegionKey() const { return m_regionKey; }
    /// The kernel collection's extent and whether it is valid.
    SPDRect getExtent(bool* valid) const;
    const std::list<CPGraphicObject*>& getGraphicObjects() const { return m_graphicObjects; }

    /// Wraps every object of the code when the list is empty.
    void loadObjects(CPGraphicDatabase* database);
    /// Wraps an object of the collection's code and appends it; null for another code or a failed wrap.
    CPGraphicObject* addObject(const base::CPSmartPtr<data::CPObject>& object, CPGraphicDatabase* database);
    /// Deletes the graphic object of the object's id; E_FAIL when none wraps it.
    HRESULT removeObject(const base::CPSmartPtr<data::CPObject>& object);
    HRESULT resetObjectExtent(const base::CPSmartPtr<data::CPObject>& object);
    /// Whether the database's selected graphic object lies in this collection.
    bool holdsSelection(CPGraphicDatabase* database, base::CPSmartPtr<data::CPObject>* out = nullptr);
    bool isReleasable(CPGraphicDatabase* database) { return !holdsSelection(database); }
    /// Records a data-file region as holding cached objects; true.
    bool registerRegion(CPGraphicDatabase* database);

    HRESULT drawGeometry(SPDrawContext* context);
    HRESULT drawLabels(SPDrawContext* context);

private:
    base::CPSmartPtr<data::CPObjectCollection> m_objects;
    std::uint16_t m_featureCode;
    std::uint32_t m_regionKey;
    std::list<CPGraphicObject*> m_graphicObjects;
};

}  // namespace mapview
