#pragma once

// Fetching the objects that feature records refer to.

#include "base/containers/ref_count.h"
#include "data/object.h"
#include "data/object_cache.h"

namespace features {

/// The object with the id from the data-set manager: its answer, or E_FAIL
/// without a manager.
inline base::HRESULT fetchObject(data::IDObject_t id, base::CPSmartPtr<data::CPObject>* out) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || cache == nullptr) return base::E_FAIL;
    return cache->getObject(&id, out);
}

/// The size of a reference to another object in a feature record.
inline constexpr std::size_t kReferenceSize = 3;

/// The 3-byte reference at `at` of the bytes completed with the owner's
/// file index; the null id when it lies outside them.
inline data::IDObject_t storedReference(base::ByteView bytes, std::size_t at, data::IDObject_t owner) {
    const std::uint8_t* stored = bytes.at(at, kReferenceSize);
    if (stored == nullptr) return data::kNullObjectId;
    return data::unpackObjectId(stored, static_cast<unsigned char>(data::fileIndexOf(owner)));
}

}  // namespace features
