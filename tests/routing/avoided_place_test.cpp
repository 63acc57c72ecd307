// Avoided places in the user data, and how the search finds their links.

#include "routing/areas/avoided_place.h"

#include "data/graph_sketch.h"
#include "data/object_cache.h"
#include "data/rw_cache.h"
#include "features/user_poi.h"
#include "search_fixture.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using base::CPSmartPtr;
using data::CPObject;
using routing::CPAvoidedPlace;

// Exercises avoided places as objects of the user data, from creation to their use by the route
// search. The fixture opens a writable cache on a file in a temporary folder, and add() creates
// each object through that cache and puts it in. The tests then look at the objects from three
// sides: the link list that the graph knowledge gathers, the file after a save and a fresh start,
// and the answers of the object itself. The caches are shared by the process, so each test builds
// them up and tears them down.
class AvoidedPlaces : public ::testing::Test {
protected:
    // The object cache is fetched first, then the writable cache, then the classes are registered,
    // and the file is opened last. The save test repeats this order after destroying the cache. A
    // failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        data::CPObjectCache* manager = nullptr;
        base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
        ASSERT_EQ(data::initRWCache(), base::S_OK);
        ASSERT_EQ(data::getRWCache(&cache), base::S_OK);
        routing::registerAvoidedPlaceClasses();
        base::ignoreResult(
            cache->registerImplementationClass(&routing::CPRWAvoidedPlaceImpl::CPRWAvoidedPlaceImplClass::instance()),
            "setup: the checks that follow see what it did");
        // Needed for the user point of class 370 in the first test; the save test reopens its file
        // with the avoided place class alone.
        base::ignoreResult(cache->registerImplementationClass(
                               &features::CPRWRegularPOIImplementation::CPRWRegularPOIImplementationClass::instance()),
                           "setup: the checks that follow see what it did");
        // Kept as members because the save test opens the same two paths a second time.
        file = graphtest::programPath(folder / "user.poi");
        backup = graphtest::programPath(folder / "user.poi.bak");
        ASSERT_EQ(cache->open(file.c_str(), backup.c_str(), 0), base::S_OK);
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the temporary folder outlives the cache whose
        // file lies in it.
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    }

    // The link counts only for avoided places; for another class it is ignored. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    CPSmartPtr<CPObject> add(std::uint16_t classId, std::uint16_t code, data::IDLinkGlobal_t link) {
        CPSmartPtr<CPObject> object;
        EXPECT_EQ(cache->createObject(classId, &object, code, nullptr), base::S_OK);
        // The cast is unchecked, so the class id must be tested first. The link is set before
        // addObject, so the object enters the cache complete.
        if (classId == routing::kClassRWAvoidedPlaceImpl)
            base::ignoreResult(static_cast<CPAvoidedPlace*>(object.get())->setLink(link),
                               "setup: the checks that follow see what it did");
        EXPECT_EQ(cache->addObject(object), base::S_OK);
        return object;
    }

    testsupport::TempFolder folder;
    // Not owned here, and stale once the object cache is destroyed; it has to be fetched again
    // then.
    data::CPRWCache* cache = nullptr;
    std::u16string file;
    std::u16string backup;
};

TEST_F(AvoidedPlaces, OnlyAvoidedPlacesOfTheirOwnCodeAreAvoided) {
    // Added in descending order, 0x22 before 0x11, while the list is expected ascending: the
    // reload sorts.
    add(routing::kClassRWAvoidedPlaceImpl, routing::kFeatureCodeAvoidedPlace, 0x03000022u);
    add(routing::kClassRWAvoidedPlaceImpl, routing::kFeatureCodeAvoidedPlace, 0x03000011u);
    add(370, routing::kFeatureCodeAvoidedPlace, 0);  // a user point that carries the code
    routetest::Knowledge knowledge;
    base::ignoreResult(knowledge.reloadAvoidedLinks(), "setup: the checks that follow see what it did");
    EXPECT_EQ(knowledge.getAvoidedLinks(), (std::vector<data::IDLinkGlobal_t>{0x03000011u, 0x03000022u}));
    EXPECT_TRUE(knowledge.isAvoidedLink(0x03000022u));
    // A second reload repeats the ids and changes no answer.
    base::ignoreResult(knowledge.reloadAvoidedLinks(), "setup: the checks that follow see what it did");
    // The list is appended to and not emptied: 2 links from the first reload and 2 from the second
    // make 4. Its size is therefore no count of places.
    EXPECT_EQ(knowledge.getAvoidedLinks().size(), 4u);
    // Lies between the two stored links, so a search that settles for the next larger entry would
    // be caught.
    EXPECT_FALSE(knowledge.isAvoidedLink(0x03000012u));
}

TEST_F(AvoidedPlaces, TheyAreSavedAndLoadedWithTheUserData) {
    const auto place = add(routing::kClassRWAvoidedPlaceImpl, routing::kFeatureCodeAvoidedPlace, 0x05000123u);
    // The id is copied out now because it is the only handle that still leads to the object after
    // the cache is rebuilt.
    data::IDObject_t id = 0;
    place->getId(&id);
    ASSERT_EQ(cache->saveWithBackup(), base::S_OK);
    // Ends the first cache, so what is found later can come only from the file.
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    ASSERT_EQ(data::initRWCache(), base::S_OK);
    ASSERT_EQ(data::getRWCache(&cache), base::S_OK);
    base::ignoreResult(
        cache->registerImplementationClass(&routing::CPRWAvoidedPlaceImpl::CPRWAvoidedPlaceImplClass::instance()),
        "setup: the checks that follow see what it did");
    ASSERT_EQ(cache->open(file.c_str(), backup.c_str(), 0), base::S_OK);
    CPSmartPtr<CPObject> back;
    // Asked of the general object cache, not of the writable one: the id alone must lead to the
    // object in the opened file.
    ASSERT_EQ(manager->getObject(&id, &back), base::S_OK);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getFeatureCode(), routing::kFeatureCodeAvoidedPlace);
    // Must be fatal, since the static_cast below relies on this class.
    ASSERT_TRUE(back->getClass()->isKindOf(&CPAvoidedPlace::CPAvoidedPlaceClass::instance()));
    data::IDLinkGlobal_t link = 0;
    base::ignoreResult(static_cast<CPAvoidedPlace*>(back.get())->getLink(&link),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(link, 0x05000123u);
}

TEST_F(AvoidedPlaces, TheDescriptionNamesTheRoadOrSaysItHasNone) {
    const auto place = add(routing::kClassRWAvoidedPlaceImpl, routing::kFeatureCodeAvoidedPlace, 0x05000123u);
    char16_t text[64];
    ASSERT_EQ(place->getDescription(text, 64), base::S_OK);
    EXPECT_EQ(std::u16string(text), u"Unikane miejsce: Droga bez nazwy") << "a link without a road element";
    // Eight characters leave room for seven and the terminator, which is exactly "Unikane". A
    // short buffer still yields S_OK, so the result does not tell that the text was cut.
    char16_t short_[8];
    ASSERT_EQ(place->getDescription(short_, 8), base::S_OK);
    EXPECT_EQ(std::u16string(short_), u"Unikane") << "cut and terminated";
    void* selectable = nullptr;
    EXPECT_EQ(place->queryInterface(routing::kClassSelectable, &selectable), base::S_OK);
    EXPECT_EQ(place->queryInterface(999, &selectable), base::E_FAIL);
}

}  // namespace
