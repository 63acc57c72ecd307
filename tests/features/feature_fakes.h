/*
 * Lets a test set up features without a map data file. The unit answers from plain public members,
 * so a change to them shows at the next call; its parent is kept as an id and looked up in the
 * shared object cache when asked for. The record template owns the bytes it hands to the
 * implementation it derives from, so they live as long as the object.
 */
#pragma once

// Stand-ins shared by the feature tests: an administrative unit kept in
// memory, with the name, level and parent the test gives it, and data-file
// objects read from records the test lays out.

#include "data/memory_object_implementation.h"
#include "data/object_cache.h"
#include "features/admin_unit_alike.h"
#include "features/drawing_objects.h"
#include "geometry/point_geometry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace featuretest {

using base::CPSmartPtr;
using base::E_FAIL;
using base::HRESULT;
using base::S_OK;
using data::CPObject;
using features::CPAdminUnitAlike;

// The result tells whether the value is empty, not whether it fitted; the copy is made in both
// cases.
inline HRESULT copyOut(const std::u16string& value, char16_t* text, unsigned maxLength) {
    features::copyText(text, maxLength, value.c_str());
    return value.empty() ? E_FAIL : S_OK;
}

// The descriptor, getClassId and queryInterface share this number, so the three agree on the
// unit's class.
inline constexpr std::uint16_t kTestUnitClass = 3101;

/// An administrative unit in memory: a name, a level and a parent id.
class TestUnit : public data::CPMemoryObjectImplementation, public CPAdminUnitAlike {
public:
    class Descriptor : public data::CPConcreteImplementationClass<TestUnit> {
    public:
        // Made on first use and never deleted, so it stays valid for objects that are destroyed
        // late at program exit.
        static Descriptor& instance() {
            static Descriptor* const descriptor = new Descriptor();
            return *descriptor;
        }
        int getClassId() const override { return kTestUnitClass; }

    private:
        Descriptor()
            : data::CPConcreteImplementationClass<TestUnit>(
                  data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass::instance()) {}
    };

    std::u16string name;
    int level = 8;
    // Zero means no parent.
    data::IDObject_t parent = 0;
    geometry::CPPointGeometry point;

    const data::CPObjectImplementationClass* getImplementationClass() override { return &Descriptor::instance(); }
    HRESULT getInterface(CPSmartPtr<CPObject>* out) override {
        *out = static_cast<CPAdminUnitAlike*>(this);
        return S_OK;
    }
    std::uint16_t getClassId() const override { return kTestUnitClass; }
    std::uint16_t getFeatureCode() override { return m_value; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return CPMemoryObjectImplementation::getId(out); }
    // The unit has two bases at different addresses, so the pointer is converted to the requested
    // class before it becomes a void pointer. The caller must cast it back to exactly that class.
    HRESULT queryInterface(std::uint16_t classId, void** out) override {
        if (classId == features::kClassAdminUnitAlike) {
            *out = static_cast<CPAdminUnitAlike*>(this);
            return S_OK;
        }
        if (classId == kTestUnitClass) {
            *out = this;
            return S_OK;
        }
        if (classId == data::kClassMemoryObjectImplementation) {
            *out = static_cast<data::CPMemoryObjectImplementation*>(this);
            return S_OK;
        }
        return CPAdminUnitAlike::queryInterface(classId, out);
    }
    geometry::CPGeometry* getGeometry() override { return &point; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return point.getBounds(min, max);
    }
    // The origin, whatever `point` holds.
    HRESULT getPosition(geometry::CPPOINT* out) override {
        *out = {};
        return S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &point; }
    // No parent is a success with an empty result. Otherwise the cache's own result is passed on,
    // so the parent must be obtainable there by its id.
    HRESULT getParent(CPSmartPtr<CPObject>* out) override {
        *out = nullptr;
        if (parent == 0) return S_OK;
        data::CPObjectCache* cache = nullptr;
        base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
        return cache->getObject(&parent, out);
    }
    HRESULT getName(char16_t* t, unsigned n) override { return copyOut(name, t, n); }
    int getLevel() override { return level; }
    int getFlag() override { return 0; }
};

/// A data-file object of the implementation `Stored`, read from a record
/// that the test lays out as if it were mapped from the file.
template <class Stored>
class RecordOf : public Stored {
public:
    // The bytes are moved into the member first, because init gets their address. The vector must
    // not grow or be replaced afterwards, or that address would dangle.
    RecordOf(std::vector<std::uint8_t> record, data::IDObject_t id) : m_bytes(std::move(record)) {
        this->init(m_bytes.data(), id);
    }

protected:
    // The view ends where the test's bytes end, so the record's length is exactly what was laid
    // out.
    base::ByteView getRecordBytes() override { return base::ByteView(m_bytes.data(), m_bytes.size()); }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace featuretest
