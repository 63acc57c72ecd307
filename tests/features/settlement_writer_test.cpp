// Settlements written by the point-of-interest file writer read back as K3
// settlements, and the points of interest name them.

#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "features/kvdf_regular_road.h"
#include "features/poi.h"
#include "features/poi_storage.h"
#include "features/settlement.h"
#include "manager/writers/poi_set.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using base::CPSmartPtr;
using base::S_OK;
using namespace features;

namespace {

// The settlement ids, the point ids and registerDataFile must share this index, because the ids
// composed below select objects of the file registered under it.
constexpr int kFileIndex = 56;

manager::SPPOIInput point(const char16_t* name, const char16_t* town, float lon, float lat) {
    manager::SPPOIInput in;
    in.name = base::CPString(name);
    in.settlementName = base::CPString(town);
    in.longitude = lon;
    in.latitude = lat;
    in.featureCode = 7311;
    return in;
}

/// Closes the written file and the data-set manager however the test ends.
class SettlementsOfTheWriter : public ::testing::Test {
protected:
    void TearDown() override {
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
    }
};

}  // namespace

TEST_F(SettlementsOfTheWriter, ReadBackWithTheirNamesAndAreNamedByTheirPoints) {
    testsupport::TempFolder folder;
    manager::CPPOISet set;
    // The three points name only two towns, and Kraków comes twice. The writer therefore has to
    // merge equal settlement names: three points but two distinct names are expected when the file
    // is read back.
    ASSERT_EQ(set.addPOI(point(u"Wawel", u"Kraków", 19.935f, 50.054f)), S_OK);
    ASSERT_EQ(set.addPOI(point(u"Sukiennice", u"Kraków", 19.937f, 50.061f)), S_OK);
    ASSERT_EQ(set.addPOI(point(u"Kopalnia", u"Wieliczka", 20.055f, 49.983f)), S_OK);
    manager::SPPOIFileSettings settings;
    const std::u16string path = platform::paths().fromHost(folder / "poi.kvdf");
    settings.path = base::CPString(path.c_str());
    ASSERT_EQ(set.writeDataFile(settings), S_OK);

    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    data::CPKVDFCache::resetDataIni();
    ASSERT_EQ(data::CPKVDFCache::registerDataFile(path.c_str(), kFileIndex), S_OK);
    ASSERT_EQ(registerRoadClasses(), S_OK);
    ASSERT_EQ(registerPOIClasses(), S_OK);

    std::set<std::u16string> towns;
    for (int slot = 1; slot <= 3; ++slot) {
        const data::IDObject_t id = data::kPcObjectIdLayout.compose(1, slot, kFileIndex);
        CPSmartPtr<data::CPObject> object;
        // A slot that yields no object, or an object that is no settlement, is passed over, so the
        // loop does not depend on which slots the two towns occupy. A town that is lost still
        // shows up, because the comparison of the collected names after the loop would fail.
        if (base::failed(manager->getObject(&id, &object)) || !object) continue;
        CPSettlement* town = asSettlement(object.get());
        if (town == nullptr) continue;
        char16_t name[64] = {};
        ASSERT_EQ(town->getUnitName(name, 64), S_OK);
        towns.insert(name);
        EXPECT_EQ(town->getLevel(), kLevelSettlement);
        EXPECT_EQ(town->isHidden(), 1) << "imported towns are not drawn";
        CPSmartPtr<data::CPObject> parent;
        // An imported town stands alone: asking for its parent has to fail, not return S_OK with
        // an empty pointer.
        EXPECT_EQ(town->getParent(&parent), base::E_FAIL);
        char16_t display[64] = {};
        base::ignoreResult(town->getDisplayName(display, 64), "setup: the checks that follow see what it did");
        // The display name puts a prefix before the stored unit name, so "Kraków" reads as "Wieś
        // Kraków", while getUnitName above gives the bare name.
        EXPECT_EQ(std::u16string(display), u"Wieś " + std::u16string(name));
        // The point lies in the object's own box of the region.
        geometry::CPPOINT at{};
        ASSERT_EQ(town->getPosition(&at), S_OK);
        geometry::CPPointGeometry min, max;
        ASSERT_EQ(town->getBounds(&min, &max), S_OK);
        // The settlement's position has to be exactly the lower corner of its bounds, in the same
        // integer coordinates and without tolerance.
        EXPECT_EQ(at, *min.getPoint());
    }
    EXPECT_EQ(towns, (std::set<std::u16string>{u"Kraków", u"Wieliczka"}));

    std::set<std::u16string> named;
    for (int slot = 1; slot <= 3; ++slot) {
        const data::IDObject_t id = data::kPcObjectIdLayout.compose(2, slot, kFileIndex);
        CPSmartPtr<data::CPObject> object;
        // Points are composed with 2 as the first argument where settlements had 1. Here each of
        // the three slots must hold an object, so a missing one ends the test and is not skipped.
        ASSERT_EQ(manager->getObject(&id, &object), S_OK);
        void* out = nullptr;
        ASSERT_EQ(object->queryInterface(kClassPOI, &out), S_OK);
        char16_t town[64] = {};
        base::ignoreResult(static_cast<CPPOI*>(out)->getSettlementName(town, 64),
                           "setup: the checks that follow see what it did");
        named.insert(town);
    }
    // The set folds the two Kraków points into one entry. This proves that both towns are named by
    // some point, but not which point names which town.
    EXPECT_EQ(named, (std::set<std::u16string>{u"Kraków", u"Wieliczka"}));
}
