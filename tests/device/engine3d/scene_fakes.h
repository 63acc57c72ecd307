/*
 * Feeds hand-made map objects to code that expects a data-set manager, without any map file. A
 * TestDataSet registers itself with the object cache and answers a rectangle query with its one
 * TestCollection; the caller then walks that collection by feature code, and the filter rectangle
 * is applied there, object by object. Two resolvers stand in for the presentation side: one gives
 * records for codes, the other lists codes.
 */
#pragma once

// Stand-ins for the map data that the scene builder reads: plain objects with a code, an id, a class and a box,
// a collection that hands out those of a code meeting the filter rectangle, and a cache that offers the
// collection to the data-set manager for as long as the scope lives.

#include "data/fakes.h"
#include "data/object_cache.h"
#include "device/engine3d/presentation_resolver.h"
#include "device/engine3d/quad_tree.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace scenetest {

using base::CPSmartPtr;
using base::HRESULT;
using device::SPQuadRect;

/// A descriptor answering one class id.
class TestClass : public data::CPObjectClass {
public:
    explicit TestClass(int id) : m_id(id) {}
    int getClassId() const override { return m_id; }

private:
    int m_id;
};

// Creates a descriptor on the first request for an id and keeps it until the program ends, so the
// same id gives the same address each time.
inline const TestClass& classOf(int id) {
    static std::map<int, std::unique_ptr<TestClass>> classes;
    auto& entry = classes[id];
    if (!entry) entry = std::make_unique<TestClass>(id);
    return *entry;
}

class TestObject : public data::CPObject {
public:
    TestObject(std::uint16_t code, data::IDObject_t id, int classId, const SPQuadRect& box)
        : code(code), id(id), classId(classId), box(box) {}
    const data::CPObjectClass* getClass() override { return &classOf(classId); }
    std::uint16_t getFeatureCode() override { return code; }
    data::IDObject_t* getId(data::IDObject_t* out) override {
        *out = id;
        return out;
    }

    std::uint16_t code;
    data::IDObject_t id;
    int classId;
    SPQuadRect box;
};

inline CPSmartPtr<data::CPObject> makeObject(std::uint16_t code, data::IDObject_t id, const SPQuadRect& box,
                                             int classId = 401) {
    return CPSmartPtr<data::CPObject>(new TestObject(code, id, classId, box));
}

/// One region of objects; a walk over a code hands out the objects whose box meets the filter rectangle.
class TestCollection : public data::CPObjectCollection {
public:
    explicit TestCollection(int regionKey) : m_key(regionKey) {}

    void add(const CPSmartPtr<data::CPObject>& object) { m_objects.push_back(object); }
    void clear() { m_objects.clear(); }
    std::size_t size() const { return m_objects.size(); }
    const std::vector<CPSmartPtr<data::CPObject>>& objects() const { return m_objects; }

    // Positions are index plus one, which leaves 0 to mean the end; an empty collection therefore
    // starts at the end.
    int getFirstPosition() override { return m_objects.empty() ? 0 : 1; }
    HRESULT getNextOfFeatureCode(data::SPCollectionPos* it, CPSmartPtr<data::CPObject>* out) override {
        data::CPRECT unused;
        return getNextOfFeatureCodeWithBounds(it, out, &unused);
    }
    HRESULT getNextOfFeatureCodeWithBounds(data::SPCollectionPos* it, CPSmartPtr<data::CPObject>* out,
                                           data::CPRECT* bounds) override {
        // For position 0 the subtraction wraps to a huge index, but the next line rejects
        // positions below 1 before the index is used.
        const std::size_t at = static_cast<std::size_t>(it->position - 1);
        if (it->position <= 0 || at >= m_objects.size()) return base::E_FAIL;
        *out = m_objects[at];
        // The cast is unchecked: add accepts any CPObject, but a walk by code needs each one to be
        // a TestObject, since the box is read from it.
        const auto* object = static_cast<TestObject*>(m_objects[at].get());
        *bounds = {object->box.left, object->box.bottom, object->box.right, object->box.top};
        // Looks ahead to the next match, so the position is 0 as soon as the last one is handed
        // out. With codes 5, 9, 5 a walk over 5 goes through positions 1, 3 and 0.
        it->position = nextOf(it->featureCode, at + 1);
        return base::S_OK;
    }
    HRESULT getNext(int* position, CPSmartPtr<data::CPObject>* out) override {
        if (*position <= 0 || static_cast<std::size_t>(*position) > m_objects.size()) return base::E_FAIL;
        *out = m_objects[static_cast<std::size_t>(*position - 1)];
        *position = static_cast<std::size_t>(*position) < m_objects.size() ? *position + 1 : 0;
        return base::S_OK;
    }
    HRESULT removeAt(int*) override { return base::E_FAIL; }
    data::SPCollectionPos findFirstOfFeatureCode(std::uint16_t code, const base::SPDRect* filter,
                                                 std::uint32_t) override {
        // The filter is kept in the collection, not in the position, so the latest search decides
        // it for walks still under way as well.
        m_filter = filter ? *filter : base::SPDRect();
        m_filtered = filter != nullptr;
        data::SPCollectionPos it;
        it.featureCode = code;
        it.position = nextOf(code, 0);
        return it;
    }
    HRESULT findFirstOfFeatureCode(data::SPCollectionPos* it, std::uint16_t code) override {
        // Without this the rectangle of an earlier search would still limit the walk.
        m_filtered = false;
        it->featureCode = code;
        it->position = nextOf(code, 0);
        return base::S_OK;
    }
    // Collects the distinct codes in order of first appearance. It has to run before
    // getNextFeatureCode, which reads the list built here, and again after objects are added.
    int getFirstFeatureCodePosition() override {
        m_codes.clear();
        for (const auto& object : m_objects) {
            const std::uint16_t code = object->getFeatureCode();
            if (std::find(m_codes.begin(), m_codes.end(), code) == m_codes.end()) m_codes.push_back(code);
        }
        return m_codes.empty() ? 0 : 1;
    }
    std::uint16_t getNextFeatureCode(int* position) override {
        const std::uint16_t code = m_codes[static_cast<std::size_t>(*position - 1)];
        *position = static_cast<std::size_t>(*position) < m_codes.size() ? *position + 1 : 0;
        return code;
    }
    HRESULT getExtent(data::CPRECT*, bool* valid) override {
        *valid = false;
        return base::S_OK;
    }
    int getRegionKey() override { return m_key; }

private:
    int nextOf(std::uint16_t code, std::size_t from) const {
        for (std::size_t i = from; i < m_objects.size(); ++i) {
            const auto* object = static_cast<TestObject*>(m_objects[i].get());
            if (object->code != code) continue;
            // Only boxes wholly outside are passed over; one that merely touches the filter
            // counts. With a filter whose right edge is 100, a box starting at 100 is kept and one
            // at 101 is not.
            if (m_filtered && (object->box.right < m_filter.left || object->box.left > m_filter.right ||
                               object->box.top < m_filter.bottom || object->box.bottom > m_filter.top))
                continue;
            return static_cast<int>(i + 1);
        }
        return 0;
    }

    int m_key;
    std::vector<CPSmartPtr<data::CPObject>> m_objects;
    std::vector<std::uint16_t> m_codes;
    base::SPDRect m_filter;
    bool m_filtered = false;
};

/// A data file of the given extent whose one region is the collection; registered while the scope lives.
class TestDataSet : public datatest::FakeCache {
public:
    // The region key holds the file index above the low 15 bits and 7 in them: index 2 gives 2 *
    // 32768 + 7 = 65543.
    TestDataSet(int fileIndex, std::array<int, 4> box)
        : FakeCache(fileIndex, 1), region(new TestCollection(fileIndex << 15 | 7)) {
        extent = box;
        metresPerUnit = 0.5;
        data::CPObjectCache* cache = nullptr;
        base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
        base::ignoreResult(cache->addCache(this), "setup: the checks that follow see what it did");
    }
    // Takes itself out while the region still exists, as the members are destroyed after this
    // body.
    ~TestDataSet() override {
        data::CPObjectCache* cache = nullptr;
        base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
        base::ignoreResult(cache->removeCache(this), "setup: the checks that follow see what it did");
    }
    // Ignores the rectangle and the filter; narrowing is left to the walk over the region. The
    // count is both the slot to write and the running total, so a second data set asked with the
    // same count appends to the first.
    HRESULT getObjectsInRectCounted(const base::SPDRect&, data::CPCollectionArray& result, data::FeatureCodeFilter,
                                    int* count) override {
        ++asked;
        result.setAtGrow(static_cast<std::uint32_t>(*count), CPSmartPtr<data::CPObjectCollection>(region.get()));
        ++*count;
        return base::S_OK;
    }

    CPSmartPtr<TestCollection> region;
};

/// Records by feature code, as a profile would give them.
class MapResolver : public device::CPPresentationResolverBase3D {
public:
    void setProfile(int) override {}
    device::CPFeatureCodeCollector3D* createCollector() override { return nullptr; }
    // Packs the records found at the front and skips unknown codes, so records[i] need not belong
    // to codes[i]: of three codes with the middle one unknown, records 0 and 1 are filled and 2 is
    // returned.
    int resolveCodes(int count, const std::uint16_t* codes, const device::SPQuadRect*, int,
                     device::IPPresentation* records, int*) override {
        int filled = 0;
        for (int i = 0; i < count; ++i)
            if (auto r = byCode.find(codes[i]); r != byCode.end()) records[filled++] = r->second;
        return filled;
    }
    std::map<std::uint16_t, device::IPPresentation> byCode;
};

/// A data source that draws a fixed list of codes at every scale.
class FixedCodes : public device::CPPresentationResolverBase3D {
public:
    explicit FixedCodes(std::vector<std::uint16_t> codes) : m_list(std::move(codes)) {}
    void setProfile(int) override {}
    device::CPFeatureCodeCollector3D* createCollector() override { return nullptr; }
    int resolveCodes(int, const std::uint16_t*, const device::SPQuadRect*, int, device::IPPresentation*,
                     int*) override {
        return 0;
    }
    // A null codes asks for the count alone. With a buffer at most capacity codes are copied, but
    // the full count is still returned: three codes with room for two copy two and return 3. The
    // capacity must not be negative, as the cast would make it huge.
    int getFeatureCodes(const device::SPQuadRect*, int, std::uint16_t* codes, int capacity, int* maxPriority) override {
        ++asked;
        if (codes)
            std::copy_n(m_list.begin(), std::min<std::size_t>(m_list.size(), static_cast<std::size_t>(capacity)),
                        codes);
        *maxPriority = 7;
        return static_cast<int>(m_list.size());
    }
    void reset() override { ++resets; }

    int asked = 0;
    int resets = 0;

private:
    std::vector<std::uint16_t> m_list;
};

}  // namespace scenetest
