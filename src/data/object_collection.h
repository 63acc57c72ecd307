#pragma once

// A group of objects of one source (a region of a data file, a region of the
// memory cache, a collection of the user-data cache), walked with positions.
// A position is an int: 0 is the end, k means that the next element is
// element k - 1.

#include "base/containers/array.h"
#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "data/object.h"
#include "data/region_usage.h"
#include "geometry/primitives/point_types.h"

#include <cstdint>
#include <functional>

namespace data {

/// An integer rectangle: minimum x, minimum y, maximum x, maximum y.
using CPRECT = geometry::SPMinMaxRect;

/// A walk over the objects of one feature code. A collection that keeps its
/// objects in runs of slots notes the code's run in it.
struct SPCollectionPos {
    std::uint16_t featureCode = 0;
    std::int32_t firstSlot = 0;
    std::int32_t lastSlot = -1;
    /// Position of the next object of the code, 0 at the end.
    std::int32_t position = 0;
};

class CPObjectCollection : public base::CPRefCount {
public:
    CPObjectCollection() = default;
    ~CPObjectCollection() override = default;

    int getFileIndex() const { return m_fileIndex; }
    void setFileIndex(int fileIndex) { m_fileIndex = fileIndex; }

    /// 1 when the collection holds objects, else 0.
    virtual int getFirstPosition() = 0;
    /// Hands out the object at the iterator's position and moves the
    /// position to the next object of its code (0 when none).
    virtual HRESULT getNextOfFeatureCode(SPCollectionPos* iterator, base::CPSmartPtr<CPObject>* out) = 0;
    /// As `getNextOfFeatureCode`; bounds receives the object's box when the
    /// object was found and is spatial.
    virtual HRESULT getNextOfFeatureCodeWithBounds(SPCollectionPos* iterator, base::CPSmartPtr<CPObject>* out,
                                                   CPRECT* bounds);
    /// Hands out the object at the position and advances it (0 after the last).
    virtual HRESULT getNext(int* position, base::CPSmartPtr<CPObject>* out) = 0;
    /// Moves the position past the objects in a row from it for which the
    /// collection keeps a bounding rectangle apart from their records and
    /// `passOver` answers true, without creating them; answers whether the
    /// position moved. Collections without such rectangles never move it.
    virtual bool skipByRect(int* position, const std::function<bool(const CPRECT&)>& passOver);
    /// Removes the object before the position; E_FAIL for position 0.
    virtual HRESULT removeAt(int* position) = 0;
    /// The walk over one code, with a filter rectangle and a size threshold
    /// that the collection may keep for the walk; the base ignores both.
    virtual SPCollectionPos findFirstOfFeatureCode(std::uint16_t featureCode, const base::SPDRect* filter,
                                                   std::uint32_t threshold);
    /// Fills the iterator with the code and the position of its first object.
    virtual HRESULT findFirstOfFeatureCode(SPCollectionPos* iterator, std::uint16_t featureCode) = 0;
    /// 1 when the table of feature codes is not empty.
    virtual int getFirstFeatureCodePosition() = 0;
    /// The feature code at the position; advances it.
    virtual std::uint16_t getNextFeatureCode(int* position) = 0;
    virtual HRESULT getExtent(CPRECT* out, bool* valid) = 0;
    /// The file index shifted left by 15, or-ed with the region number.
    virtual int getRegionKey() = 0;
    /// Lets go of objects only the collection holds; 1 when it became empty.
    virtual int releaseUnused();
    /// Lets go of unused objects of one code; returns how many.
    virtual int releaseObjectsOfFeatureCode(std::uint16_t featureCode, base::CPSmartPtr<CPObject>* keep,
                                            int keepCapacity, int* keptCount);
    /// True when one of the collection's feature codes belongs to the object type.
    virtual bool containsObjectType(int objectTypeId);

private:
    int m_fileIndex = -1;
};

using CPCollectionArray = base::CPArray<base::CPSmartPtr<CPObjectCollection>>;

/// Hands every object of the collections to visit, in their order, with the collection it came from; each
/// collection's region is marked used before its objects are read. visit returns false to end the walk.
template <class Visit>
void walkCollectedObjects(const CPCollectionArray& collections, Visit&& visit) {
    for (std::uint32_t c = 0; c < collections.getSize(); ++c) {
        CPObjectCollection* collection = collections[c].get();
        if (collection == nullptr) continue;
        registerCachedRegion(collection->getFileIndex(), collection->getRegionKey() & 0x7FFF);
        int position = collection->getFirstPosition();
        while (position != 0) {
            base::CPSmartPtr<CPObject> object;
            if (base::failed(collection->getNext(&position, &object)) || !object) continue;
            if (!visit(object, *collection)) return;
        }
    }
}

/// As `walkCollectedObjects`, but objects whose stored rectangle `passOver`
/// answers true for are stepped over without being created (`skipByRect`).
template <class Visit>
void walkCollectedObjects(const CPCollectionArray& collections, const std::function<bool(const CPRECT&)>& passOver,
                          Visit&& visit) {
    for (std::uint32_t c = 0; c < collections.getSize(); ++c) {
        CPObjectCollection* collection = collections[c].get();
        if (collection == nullptr) continue;
        registerCachedRegion(collection->getFileIndex(), collection->getRegionKey() & 0x7FFF);
        int position = collection->getFirstPosition();
        while (position != 0) {
            // A step stops at an object that cannot be passed over, or at the end.
            if (passOver && collection->skipByRect(&position, passOver) && position == 0) break;
            base::CPSmartPtr<CPObject> object;
            if (base::failed(collection->getNext(&position, &object)) || !object) continue;
            if (!visit(object, *collection)) return;
        }
    }
}

/// The key of a collection among all sources.
inline constexpr int makeRegionKey(int fileIndex, int region) { return (fileIndex << 15) | region; }

}  // namespace data
