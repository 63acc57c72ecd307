#pragma once

// Watchers of the data-set manager (the map view's graphic database): told
// about updates, changed, added and removed objects, collections and caches.
// Objects and collections come as smart pointers; the collection is the one
// that holds the object.

#include "base/containers/ref_count.h"
#include "data/object.h"
#include "data/object_collection.h"

#include <cstdint>

namespace data {

class CPCache;

/// Every operation answers an int; the base answers 0 and does nothing.
class CPObjectSubscriber {
public:
    virtual int beginUpdate() { return 0; }
    virtual int endUpdate() { return 0; }
    virtual int objectModified(const base::CPSmartPtr<CPObject>&, const base::CPSmartPtr<CPObjectCollection>&,
                               std::uint16_t /*propertyId*/) {
        return 0;
    }
    virtual int objectChanged(const base::CPSmartPtr<CPObject>&, const base::CPSmartPtr<CPObjectCollection>&) {
        return 0;
    }
    virtual int objectAdded(const base::CPSmartPtr<CPObject>&, const base::CPSmartPtr<CPObjectCollection>&) {
        return 0;
    }
    virtual int objectRemoved(const base::CPSmartPtr<CPObject>&, const base::CPSmartPtr<CPObjectCollection>&) {
        return 0;
    }
    virtual int collectionRemoved(const base::CPSmartPtr<CPObjectCollection>&) { return 0; }
    virtual int collectionAdded(const base::CPSmartPtr<CPObjectCollection>&) { return 0; }
    virtual int cacheAdded(CPCache*) { return 0; }
    virtual int cacheRemoved(CPCache*) { return 0; }

protected:
    // Subscribers are never deleted through this interface.
    ~CPObjectSubscriber() = default;
};

}  // namespace data
