/*
 * Supplies scriptable doubles for tests that need a cache, a subscriber or an object. FakeCache
 * answers from public fields that a test sets beforehand and tallies some calls in others that it
 * reads afterwards, while RecordingSubscriber turns notifications into one string.
 * TestMemoryObject joins an implementation part and an interface part in one object and hands out
 * a descriptor shared by its instantiation, the kind of pointer whose class id FakeCache records
 * on registration. No counter or log is reset here, so a test that reuses a double has to clear
 * them itself.
 */
#pragma once

// Small stand-ins shared by the map data tests: a configurable cache and a
// memory object class with its descriptor.

#include "data/cache.h"
#include "data/memory_object_implementation.h"
#include "data/object_cache.h"
#include "data/object_subscriber.h"
#include "geometry/point_geometry.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace datatest {

using base::CPSmartPtr;
using base::HRESULT;
using data::CPCollectionArray;

/// A cache whose answers the test sets; it records what it was asked.
class FakeCache : public data::CPCache {
public:
    FakeCache(int fileIndex, int priority) : CPCache(fileIndex), m_priority(priority) {}

    HRESULT getObjectsByLayer(int, const base::SPDRect&, CPCollectionArray&) override { return answer; }
    HRESULT getObjectsByFeatureCodes(const base::CPArray<std::uint16_t>&, CPCollectionArray&) override {
        return answer;
    }
    HRESULT getObjectsByFeatureCode(std::uint16_t, CPCollectionArray&) override { return answer; }
    // Adds one to the caller's count instead of setting it, so count must be non-null and
    // initialised: two such caches asked in turn from 0 leave 2. This happens even when answer is
    // a failure.
    HRESULT getObjectsInRectCounted(const base::SPDRect&, CPCollectionArray&, data::FeatureCodeFilter,
                                    int* count) override {
        ++asked;
        ++*count;
        return answer;
    }
    HRESULT getObjectsInRect(const base::SPDRect&, CPCollectionArray&) override {
        ++asked;
        return answer;
    }
    HRESULT getRegions(CPCollectionArray&) override { return answer; }
    // Fails with min and max untouched until a test sets extent. The values are read as min x, min
    // y, max x, max y, so {1, 2, 30, 40} gives the corners (1, 2) and (30, 40).
    HRESULT getExtent(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        if (!extent) return base::E_FAIL;
        base::ignoreResult(min->setX((*extent)[0]), "setup: the checks that follow see what it did");
        base::ignoreResult(min->setY((*extent)[1]), "setup: the checks that follow see what it did");
        base::ignoreResult(max->setX((*extent)[2]), "setup: the checks that follow see what it did");
        base::ignoreResult(max->setY((*extent)[3]), "setup: the checks that follow see what it did");
        return base::S_OK;
    }
    // Notes the class id before deciding, so offered also lists refused classes, in call order and
    // with repeats.
    HRESULT registerImplementationClass(const data::CPObjectImplementationClass* descriptor) override {
        offered.push_back(descriptor->getClassId());
        return acceptsClasses ? base::S_OK : base::E_FAIL;
    }
    HRESULT getObjectRegion(const CPSmartPtr<data::CPObject>&, CPSmartPtr<data::CPObjectCollection>*) override {
        return base::E_FAIL;
    }
    // Goes through getFeatureCodeCount so that both agree. As usedCode starts at 0, code 0 is
    // reported as present until a test changes it.
    int hasFeatureCode(std::uint16_t code) override { return getFeatureCodeCount(code) > 0; }
    int getFeatureCodeCount(std::uint16_t code) override { return code == usedCode ? 1 : 0; }
    // Leaves the object pointer unwritten, so with createAnswer set to S_OK the caller sees
    // success and whatever its pointer held before.
    HRESULT createObject(std::uint16_t, CPSmartPtr<data::CPObject>*, std::uint16_t, const data::IDObject_t*) override {
        ++asked;
        return createAnswer;
    }
    HRESULT addObject(const CPSmartPtr<data::CPObject>&) override { return base::E_FAIL; }
    HRESULT removeObject(const CPSmartPtr<data::CPObject>&) override { return base::E_FAIL; }
    HRESULT shutdown() override {
        ++shutdowns;
        return shutdownAnswer;
    }
    int notUsedForRequest() override {
        ++skipped;
        return 0;
    }
    int getPriority() override { return m_priority; }
    HRESULT getMetresPerUnit(double* out) override {
        if (!metresPerUnit) return base::E_FAIL;
        *out = *metresPerUnit;
        return base::S_OK;
    }
    HRESULT extensionRequest(std::uint32_t, std::uint32_t) override { return extensionAnswer; }
    int getFileKind() override { return fileKind; }

    HRESULT answer = base::S_OK;
    HRESULT createAnswer = base::E_FAIL;
    HRESULT shutdownAnswer = base::S_OK;
    HRESULT extensionAnswer = 1;
    std::optional<std::array<int, 4>> extent;
    std::optional<double> metresPerUnit;
    std::uint16_t usedCode = 0;
    int fileKind = 0;
    bool acceptsClasses = false;
    // Grows in getObjectsInRectCounted, getObjectsInRect and createObject; the layer, feature code
    // and region queries return answer without being counted.
    int asked = 0;
    int skipped = 0;
    int shutdowns = 0;
    std::vector<int> offered;

private:
    int m_priority;
};

/// Records the names of the notifications it hears.
class RecordingSubscriber : public data::CPObjectSubscriber {
public:
    int beginUpdate() override { return note("begin"); }
    int endUpdate() override { return note("end"); }
    int objectAdded(const CPSmartPtr<data::CPObject>&, const CPSmartPtr<data::CPObjectCollection>&) override {
        return note("added");
    }
    int objectRemoved(const CPSmartPtr<data::CPObject>&, const CPSmartPtr<data::CPObjectCollection>&) override {
        return note("removed");
    }
    int objectChanged(const CPSmartPtr<data::CPObject>&, const CPSmartPtr<data::CPObjectCollection>&) override {
        return note("changed");
    }
    int cacheAdded(data::CPCache*) override { return note("cacheAdded"); }
    int cacheRemoved(data::CPCache*) override { return note("cacheRemoved"); }

    std::string heard;

private:
    // Puts a space only between names, so beginUpdate, objectAdded and endUpdate leave "begin
    // added end" in heard.
    int note(const char* what) {
        if (!heard.empty()) heard += ' ';
        heard += what;
        return 0;
    }
};

inline constexpr std::uint16_t kTestMemoryClass = 3001;
inline constexpr std::uint16_t kTestTransientClass = 3002;

/// A memory object: the implementation part first, the interface part second,
/// as the concrete classes of the system are built. Its feature code is the
/// value given at creation.
template <std::uint16_t CLASS_ID, bool STORED>
class TestMemoryObject : public data::CPMemoryObjectImplementation, public data::CPObject {
public:
    class Descriptor : public data::CPConcreteImplementationClass<TestMemoryObject> {
    public:
        // Built on first use, once per instantiation, and never deleted, so pointers to it stay
        // valid even while static objects are destroyed at exit.
        static Descriptor& instance() {
            static Descriptor* const descriptor = new Descriptor();
            return *descriptor;
        }
        int getClassId() const override { return CLASS_ID; }

    private:
        Descriptor()
            : data::CPConcreteImplementationClass<TestMemoryObject>(
                  data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass::instance()) {}
    };

    const data::CPObjectImplementationClass* getImplementationClass() override { return &Descriptor::instance(); }
    HRESULT getInterface(CPSmartPtr<data::CPObject>* out) override {
        *out = static_cast<data::CPObject*>(this);
        return base::S_OK;
    }
    bool isStored() override { return STORED; }
    std::uint16_t getClassId() const override { return CLASS_ID; }

    std::uint16_t getFeatureCode() override { return m_value; }
    // The qualifier is needed: an unqualified getId would call this override again without end.
    data::IDObject_t* getId(data::IDObject_t* out) override { return CPMemoryObjectImplementation::getId(out); }
    // The cast must come before the conversion to void*, because the two base parts lie at
    // different addresses and a void* can no longer be adjusted.
    HRESULT queryInterface(std::uint16_t classId, void** out) override {
        if (classId != data::kClassMemoryObjectImplementation) return CPObject::queryInterface(classId, out);
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
        return base::S_OK;
    }
};

using StoredObject = TestMemoryObject<kTestMemoryClass, true>;
using TransientObject = TestMemoryObject<kTestTransientClass, false>;

// The object must be non-null; the result is 0 if getId leaves its argument unwritten.
inline data::IDObject_t idOf(const CPSmartPtr<data::CPObject>& object) {
    data::IDObject_t id = 0;
    object->getId(&id);
    return id;
}

}  // namespace datatest
