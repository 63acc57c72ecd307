#pragma once

// Where the storage implementations of drawing objects, POIs and administrative units get their memory: the
// device program takes them from one fixed-size pool per class, named after the class; the PC manager keeps the
// general heap. The choice is the feature flavour's and is made at each allocation.

#include "base/memory/object_pool.h"

namespace features {

/// Asks the feature flavour whether the objects come from their pools.
struct SPFeaturePoolChoice {
    static bool usesPool();
};

/// Base of a pooled feature class T (which also names its pool, see FEATURES_POOLED).
template <class T>
using CPFeaturePooled = base::CPSwitchedPooledObject<T, SPFeaturePoolChoice>;

}  // namespace features

// In the public part of a class NAME that derives from CPFeaturePooled<NAME>: names the pool after the class and
// lets the class's own pool win over that of a pooled base class.
#define FEATURES_POOLED(NAME)                                 \
    static constexpr const char* kPoolName = #NAME;           \
    using ::features::CPFeaturePooled<NAME>::operator new;    \
    using ::features::CPFeaturePooled<NAME>::operator delete; \
    using ::features::CPFeaturePooled<NAME>::objectPool
