// The searcher base and the result set on objects of the memory cache that
// an index file written in the test lists: the limit of 100 results, the
// query fields, the order of results and the priorities.

#include "base/io/disk_file.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "features/crossroad.h"
#include "features/road_network_classes.h"
#include "manager/writers/qsi_exporter.h"
#include "platform/os/path.h"
#include "search/qsi_files.h"
#include "search/qsi_levels.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using base::CPSmartPtr;
using base::CPString;
using device::CPGUIDKey;
using device::CPQSIResultSet;

namespace {

// Runs road name searches over objects that live only in memory: the fixture creates them in the
// object cache, writes their ids to an index file in a temporary folder, and points data set slot
// 0 at that folder. A search then reads the ids from the file, while counting the results needs
// the objects to be in the cache still. SetUp has to find the memory cache's file index first,
// because the written file carries it as its volume id. The remaining tests check the result set's
// grouping and counting, the splitting of query fields and the sort order of rows without running
// a search.
class MemoryObjects : public ::testing::Test {
protected:
    void SetUp() override {
        base::ignoreResult(data::getObjectCache(&manager_), "setup: the checks that follow see what it did");
        base::ignoreResult(data::initMemoryCache(), "setup: the checks that follow see what it did");
        ASSERT_EQ(features::registerRoadNetworkClasses(), base::S_OK);
        data::CPMemoryCache* memory = nullptr;
        ASSERT_EQ(data::getMemoryCache(&memory), base::S_OK);
        memoryIndex_ = memory->getFileIndex();
        manager_->getDataSetFolders(&slots_);
        // The slot array comes from the manager as a raw pointer, so this write changes the
        // manager's own folder list. TearDown switches the slot off again before it destroys the
        // cache.
        slots_[0].folder = platform::paths().fromHost(folder_.path());
        slots_[0].enabled = 1;
        device::CPQSIFiles::forget();
    }
    void TearDown() override {
        device::CPQSIFiles::forget();
        slots_[0].enabled = 0;
        // The references go before the cache does; as a fixture member the vector would otherwise
        // be emptied only after TearDown.
        objects_.clear();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    }

    /// Objects of the memory cache whose ids the road table lists under "lipowa".
    void listStreets(int count) {
        manager::CPQSIExporter e;
        // The ids belong to the memory cache, so the index has to name that cache's file index as
        // its volume.
        e.volumeId = static_cast<std::uint32_t>(memoryIndex_);
        e.relatedVolumes = {1};
        for (int i = 0; i < count; ++i) {
            CPSmartPtr<data::CPObject> object;
            // ASSERT leaves only this helper, not the calling test, and needs a void function;
            // searchStreets returns an int and therefore uses EXPECT.
            ASSERT_EQ(manager_->createObject(features::kClassMemoryCrossroad, &object, features::kFeatureCodeCrossroad,
                                             nullptr),
                      base::S_OK);
            ASSERT_EQ(manager_->addObject(object), base::S_OK);
            data::IDObject_t id = 0;
            object->getId(&id);
            manager::addToIdList(e.roadWords["lipowa"], id);
            objects_.push_back(object);
        }
        base::CPDiskFile out;
        ASSERT_EQ(out.open(platform::paths().fromHost(folder_ / "m.qsi").c_str(), base::kFileWrite | base::kFileCreate),
                  base::S_OK);
        // Every call writes the same file name, so a test that lists streets twice calls forget in
        // between.
        ASSERT_EQ(manager::writeQsiFile(out, e), base::S_OK);
        base::ignoreResult(out.close(), "setup: the checks that follow see what it did");
    }
    int searchStreets(bool nested, bool* tooGeneral) {
        // A new searcher for each run keeps the nested flag and the too-general flag of one run
        // out of the next.
        CPSmartPtr<device::CPQSIRoadNameSearcher> streets(new device::CPQSIRoadNameSearcher());
        streets->reset();
        streets->m_bGroupByFeatureCode = 0;
        streets->setStreet(CPString(u"lipowa"));
        streets->m_bNested = nested ? 1 : 0;
        CPQSIResultSet found;
        EXPECT_EQ(streets->search(&found, nullptr, true), base::S_OK);
        *tooGeneral = streets->m_bTooGeneral != 0;
        return found.getCount();
    }

    testsupport::TempFolder folder_;
    data::CPObjectCache* manager_ = nullptr;
    data::SPDataSetFolder* slots_ = nullptr;
    int memoryIndex_ = 0;
    std::vector<CPSmartPtr<data::CPObject>> objects_;
};

}  // namespace

TEST_F(MemoryObjects, OneHundredResultsAreTheLimitOfARunThatIsNotNested) {
    listStreets(100);
    // Starts as true so that the EXPECT_FALSE below proves the search wrote it. Exactly 100 hits
    // still fit; the flag needs a 101st.
    bool tooGeneral = true;
    EXPECT_EQ(searchStreets(false, &tooGeneral), 100);
    EXPECT_FALSE(tooGeneral);

    device::CPQSIFiles::forget();
    objects_.clear();
    // The exporter is local to listStreets, so the new index lists these 101 ids and none of the
    // earlier 100.
    listStreets(101);
    EXPECT_EQ(searchStreets(false, &tooGeneral), 100);
    EXPECT_TRUE(tooGeneral);
    EXPECT_EQ(searchStreets(true, &tooGeneral), 101) << "a nested run has no limit";
    EXPECT_FALSE(tooGeneral);
}

TEST_F(MemoryObjects, TheResultSetCountsOnlyObjectsThatCanBeFetched) {
    listStreets(2);
    CPQSIResultSet set;
    CPGUIDKey key;
    const std::uint32_t zero = 0;
    objects_[0]->getId(&key.id);
    key.name = CPString(u"first");
    // 0x8005 without its top bit is 5, so this entry shares a group with the next add, and the
    // third add opens group 7.
    base::ignoreResult(set.add(0x8005, &zero, key), "setup: the checks that follow see what it did");
    objects_[1]->getId(&key.id);
    key.name = CPString(u"second");
    base::ignoreResult(set.add(5, &zero, key), "setup: the checks that follow see what it did");
    // Id 0 stands for no object. The entry is stored and visited by forEach, still named "second",
    // but getCount leaves it out: three entries, count 2.
    key.id = 0;
    base::ignoreResult(set.add(7, &zero, key), "setup: the checks that follow see what it did");
    ASSERT_EQ(set.getGroupCount(), 2);
    EXPECT_EQ(set.getGroups().begin()->first, 5) << "the group is the low 15 bits";
    std::vector<std::u16string> order;
    set.forEach([&](std::uint16_t, std::uint32_t, const CPGUIDKey& k) { order.push_back(k.name.getTextPtr()); });
    EXPECT_EQ(order, (std::vector<std::u16string>{u"second", u"first", u"second"})) << "equal keys: newest first";
    EXPECT_EQ(set.getCount(), 2);
    // The set itself is not touched here, and the test still holds a reference to the object. The
    // count drops from 2 to 1 because getCount asks the cache at each call.
    ASSERT_EQ(manager_->removeObject(objects_[1]), base::S_OK);
    EXPECT_EQ(set.getCount(), 1) << "a removed object is not counted";
    set.clear();
    EXPECT_EQ(set.getGroupCount(), 0);
    EXPECT_EQ(set.getCount(), 0);
}

TEST(Searcher, QueryFieldsStopAtARepeatedItem) {
    device::CPQSIAdminUnitSearcher searcher;
    searcher.setQueryField(1, CPString(u"polska"));
    EXPECT_EQ(std::u16string(searcher.m_strCountry.getTextPtr()), u"polska");
    // Neither the empty item nor anything from the second "a" onwards is kept, so "c" is missing
    // although it occurs once.
    searcher.setQueryField(2, CPString(u"a,b,,a,c"));
    EXPECT_EQ(searcher.m_fieldItems[2], (std::vector<std::u16string>{u"a", u"b"}));
    searcher.setQueryField(8, CPString(u"nowa wies"));
    ASSERT_EQ(searcher.m_fieldItemWords[8].size(), 1u);
    EXPECT_EQ(searcher.m_fieldItemWords[8][0], (device::CPQueryWords{u"nowa", u"wies"}));
    // Field 8 fills two places, the words of each item and the narrow-character settlement words,
    // so clearing the field has to empty both.
    EXPECT_EQ(searcher.m_settlementWords, (device::CPIndexWords{"nowa", "wies"}));
    searcher.clearQueryField(8);
    EXPECT_TRUE(searcher.m_fieldItems[8].empty());
    EXPECT_TRUE(searcher.m_settlementWords.empty());
}

TEST(Searcher, ResultsSortByScoreThenPriorityThenNameWithoutCase) {
    EXPECT_EQ(device::priorityOfFeatureCode(4210), 10);
    EXPECT_EQ(device::priorityOfFeatureCode(4213), 3);
    EXPECT_EQ(device::priorityOfFeatureCode(0), 10);
    const auto row = [](std::uint16_t score, int priority, const char16_t* name) {
        device::SPResultRow r;
        r.key.score = score;
        r.key.priority = priority;
        r.key.name = CPString(name);
        return r;
    };
    // Score 90 wins despite the lowest priority. Among the rows with 80 the higher priority 7
    // comes before 3, and the names decide between the last two.
    std::vector<device::SPResultRow> rows{row(80, 3, u"b"), row(90, 1, u"z"), row(80, 3, u"A"), row(80, 7, u"c")};
    std::qsort(rows.data(), rows.size(), sizeof(device::SPResultRow), device::compareResultsByScore);
    std::vector<std::u16string> names;
    for (const auto& r : rows) names.push_back(r.key.name.getTextPtr());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"z", u"c", u"A", u"b"}));
}
