#pragma once

// What a feature read in place from a data-file record does the same way in
// every storage family: it hands itself out as its interface, is never a
// forwarder, and takes its feature code and its id from the record's id.
// Storage is the family's record implementation, Interface the feature it
// stands for.

#include "data/kvdf_cache.h"
#include "data/kvdf_object_implementation.h"

#include <cstdint>
#include <initializer_list>

namespace features {

template <class Storage, class Interface>
class CPStoredFeature : public Storage, public Interface {
public:
    using Storage::Storage;

    base::HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override {
        *out = static_cast<Interface*>(this);
        return base::S_OK;
    }
    bool isForwarder() override { return false; }

    std::uint16_t getFeatureCode() override { return data::CPKVDFCache::getFeatureCodeOf(this->m_id); }
    data::IDObject_t* getId(data::IDObject_t* out) override {
        *out = this->m_id;
        return out;
    }

protected:
    /// The storage part for 145 and for the family's own ids, then what the
    /// feature answers.
    base::HRESULT queryStorageFirst(std::uint16_t classId, void** out,
                                    std::initializer_list<std::uint16_t> ownIds = {}) {
        if (classId == data::kClassKVDFObjectImplementation || data::isClassIn(classId, ownIds)) {
            *out = static_cast<data::CPKVDFObjectImplementation*>(this);
            return base::S_OK;
        }
        return Interface::queryInterface(classId, out);
    }
};

}  // namespace features
