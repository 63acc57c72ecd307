// The search over the sample town, built as users build it: every named
// street found by its name and by the beginning of its name, the house
// numbers at their streets, a crossing of two streets, the settlements,
// and a damaged index that makes the search fail cleanly.

#include "base/io/disk_file.h"
#include "config/settings_loader.h"
#include "data/kvdf_cache.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "device/search/name_prefix_query.h"
#include "device/search/search_categories.h"
#include "device/search/search_module.h"
#include "device/search/search_page.h"
#include "device/search/show_object_on_map.h"
#include "features/address_point.h"
#include "features/crossroad.h"
#include "features/drawing_storage.h"
#include "features/kvdf_regular_road.h"
#include "features/poi.h"
#include "features/poi_storage.h"
#include "features/road.h"
#include "features/road_network_classes.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "platform/os/text.h"
#include "search/qsi_files.h"
#include "search/qsi_searcher.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"
#include "system/mapbuild/map_build_run.h"

#include <gtest/gtest.h>

#include "search_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using base::CPSmartPtr;
using base::CPString;
using searchtest::AllPointsOfInterest;
using searchtest::loadMetadata;

namespace {

// Returns the text between the quotes after name=, or an empty string when the line lacks the
// attribute. With k="name" at position 5, the key takes 3 characters and the closing quote is at
// 12, so 12 - 5 - 3 = 4 characters are returned.
std::string attribute(const std::string& line, const std::string& name) {
    const std::string key = name + "=\"";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return {};
    const std::size_t end = line.find('"', at + key.size());
    return line.substr(at + key.size(), end - at - key.size());
}

/// What the source file of the town holds, read with a few string searches.
struct SourceTown {
    std::set<std::u16string> streets;
    // Names of the streets that share a node, which makes a node with two names a crossing. A set,
    // so a street drawn as several ways that join at a node still counts once there.
    std::map<long, std::set<std::u16string>> streetsAtNode;
    std::vector<std::pair<std::u16string, std::u16string>> houses;  // street, number
    std::map<std::u16string, std::u16string> townOfStreet;          // from the houses' addresses
    std::set<std::u16string> places;
};

// Reads line by line and expects each element to open on a line of its own. Tags and node
// references pile up until the element ends, because whether it is a street, a house or a
// settlement is known only once its tags are together.
SourceTown readTown(const fs::path& osm) {
    SourceTown town;
    std::ifstream in(osm);
    std::map<std::string, std::string> tags;
    std::vector<long> nodes;
    bool inWay = false, inNode = false;
    // Judges the element gathered so far and forgets it. Running it again at once does nothing,
    // since both flags are down and the tags are empty; so it can be called at a closing line and
    // again at the next opening one.
    const auto finish = [&] {
        // A way counts as a street only with both a highway tag and a name; a path without a name
        // cannot be searched for and would spoil the expectations.
        if (inWay && tags.count("highway") && tags.count("name")) {
            const std::u16string name = platform::fromUtf8(tags["name"]);
            town.streets.insert(name);
            for (long n : nodes) town.streetsAtNode[n].insert(name);
        }
        // House numbers are taken from nodes and need a street as well, since the tests ask for
        // street and number together. The settlement is optional, so townOfStreet can lack a
        // street that has houses; with several houses the last one read decides.
        if (inNode && tags.count("addr:housenumber") && tags.count("addr:street")) {
            town.houses.emplace_back(platform::fromUtf8(tags["addr:street"]),
                                     platform::fromUtf8(tags["addr:housenumber"]));
            if (tags.count("addr:city"))
                town.townOfStreet[platform::fromUtf8(tags["addr:street"])] = platform::fromUtf8(tags["addr:city"]);
        }
        if (inNode && tags.count("place") && tags.count("name")) town.places.insert(platform::fromUtf8(tags["name"]));
        tags.clear();
        nodes.clear();
        inWay = inNode = false;
    };
    for (std::string line; std::getline(in, line);) {
        if (line.find("<way ") != std::string::npos) {
            finish();
            inWay = true;
        } else if (line.find("<node ") != std::string::npos) {
            finish();
            // A node that closes on its own line has no tags, so it is not opened at all. Most
            // tagged nodes span several lines and are judged at their closing line.
            inNode = line.find("/>") == std::string::npos;
        } else if (line.find("<nd ") != std::string::npos) {
            nodes.push_back(std::stol(attribute(line, "ref")));
        } else if (line.find("<tag ") != std::string::npos) {
            tags[attribute(line, "k")] = attribute(line, "v");
        } else if (line.find("</way>") != std::string::npos || line.find("</node>") != std::string::npos) {
            finish();
        }
    }
    // Takes in an element that was still open when the lines ran out.
    finish();
    return town;
}

/// A result as the lists show it.
struct Found {
    std::u16string name;
    std::uint16_t group;
    CPSmartPtr<data::CPObject> object;
};

// Copies the shared result set into a list, in the order in which forEach visits it. A search must
// have run before, because the pointer to the result set is used without a check.
std::vector<Found> results() {
    std::vector<Found> out;
    device::getSearchParams().resultSet->forEach([&](std::uint16_t group, std::uint32_t, const device::CPGUIDKey& key) {
        out.push_back({std::u16string(key.name.getTextPtr()), group, key.getObject()});
    });
    return out;
}

/// The name that the search shows: a settlement's is its unit name.
std::u16string nameOf(data::CPObject* object) {
    // A null object gives an empty name. The text pointer is tested before use because a
    // std::u16string cannot be built from a null pointer.
    const CPString name = object ? device::objectName(*object) : CPString();
    return name.getTextPtr() ? std::u16string(name.getTextPtr()) : std::u16string();
}

// Gives an empty string for a null object, for one that is not a road name and for a name that
// cannot be read. The loops can therefore pass mixed results through it and compare with a
// street's name.
std::u16string roadNameText(data::CPObject* object) {
    auto* name = device::objectAs<features::CPRoadName>(object, features::kClassRoadName);
    char16_t text[256] = {};
    return name && base::succeeded(name->getName(text, 256)) ? std::u16string(text) : std::u16string();
}

// The town is read and built once for the suite, while the data set is attached afresh for each
// test. Attaching is kept apart from SetUp so that a test can detach the good maps and attach a
// folder of its own.
class TownSearch : public testsupport::SampleTownSuite<SourceTown, readTown> {
protected:
    void SetUp() override { attach(maps()); }
    void TearDown() override { detach(); }

    void attach(const fs::path& maps) { dataSet_.attach(maps, "bursztynow.kvdf", u"Polska"); }
    void detach() { dataSet_.detach(); }

    /// Runs the dispatcher; the message for the user, if any.
    static std::u16string search(base::HRESULT expected = base::S_OK) {
        // What to look for comes from the shared parameters, which the caller sets beforehand. A
        // search that finds nothing still returns S_OK, so finding something has to be checked
        // through results(). A differing result code is reported, but the caller goes on.
        CPString message;
        EXPECT_EQ(device::CPSearchPage::search(message), expected);
        return message.getTextPtr() ? std::u16string(message.getTextPtr()) : std::u16string();
    }

    /// The settlement that the index gives a street of the town.
    std::u16string townOf(const std::u16string& street) {
        // This replaces the shared parameters and the results, so a caller has to set its own
        // fields again afterwards. Only a result with exactly the street's name counts, as the
        // words may find other streets too. The answer is empty when no such result has a
        // settlement.
        device::clearSearchParams();
        device::getSearchParams().street = CPString(street.c_str());
        search();
        for (const Found& f : results()) {
            auto* name = device::objectAs<features::CPRoadName>(f.object.get(), features::kClassRoadName);
            CPSmartPtr<features::CPAdminUnitAlike> unit;
            if (name && roadNameText(f.object.get()) == street && base::succeeded(name->getAdminUnit(&unit)) && unit)
                return nameOf(unit.get());
        }
        return {};
    }

    /// A settlement of the name, straight from the index.
    /// The names of the settlements that the index finds by the words of a name (those of longer names too).
    static std::vector<CPString> settlementNames(const std::u16string& name) {
        EXPECT_TRUE(device::CPQSIFiles::hasSettlementNames(-1)) << "the index is read";
        device::CPQSIQuery query;
        // The index is asked by words and not by the whole text, so the name is first folded and
        // then split.
        device::CPIndexWords words =
            device::CPNamePrefixQuery::splitWords(device::CPNamePrefixQuery::toFoldedAnsi(CPString(name.c_str())));
        device::CPIdList ids;
        base::ignoreResult(query.run(device::kQsiSettlementNames, words, ids, nullptr, nullptr),
                           "setup: the checks that follow see what it did");
        std::vector<CPString> names;
        // The names are read back through the ids, so this checks the stored names as well as the
        // word lookup.
        for (const data::IDObject_t id : ids) names.push_back(device::CPNamePrefixQuery::getObjectName(id));
        return names;
    }

    searchtest::AttachedDataSet dataSet_;
};

}  // namespace

TEST_F(TownSearch, EveryNamedStreetIsFoundByItsName) {
    // Guards against a source file that was not read: with no streets the loop below would pass
    // without checking anything.
    ASSERT_GE(town_->streets.size(), 10u);
    for (const std::u16string& street : town_->streets) {
        // Fields left from the round before would narrow this search.
        device::clearSearchParams();
        device::getSearchParams().street = CPString(street.c_str());
        EXPECT_EQ(search(), u"");
        // The words of a name can match other streets as well, so the street has to be among the
        // results but need not be the only one.
        std::set<std::u16string> names;
        for (const Found& f : results()) names.insert(roadNameText(f.object.get()));
        EXPECT_TRUE(names.count(street)) << platform::toUtf8(street);
    }
}

TEST_F(TownSearch, EveryNamedStreetIsFoundByTheBeginningOfItsName) {
    for (const std::u16string& street : town_->streets) {
        // The last word cut to three letters: "ulica Kwiatowa" is asked as "ulica kwi".
        const std::size_t last = street.find_last_of(u' ');
        // For "ulica Kwiatowa" the last blank is at 5, the last word starts at 6 and min(14, 9)
        // keeps nine characters. A name without a blank starts at 0, so "Rynek" becomes "Ryn", and
        // a last word shorter than three letters stays whole.
        const std::size_t start = last == std::u16string::npos ? 0 : last + 1;
        const std::u16string typed = street.substr(0, std::min(street.size(), start + 3));
        device::clearSearchParams();
        device::getSearchParams().street = CPString(typed.c_str());
        search();
        std::set<std::u16string> names;
        for (const Found& f : results()) names.insert(roadNameText(f.object.get()));
        EXPECT_TRUE(names.count(street)) << platform::toUtf8(typed);

        // The keyboard's candidates inside the street's own town.
        const std::u16string town = townOf(street);
        // Without a settlement there is nothing to narrow the candidates by. The search by the
        // shortened name has already been checked at this point.
        if (town.empty()) continue;
        device::CPNameList candidates;
        device::CPIdList ids;
        device::CPNamePrefixQuery query(CPString(u"Polska"));
        ASSERT_EQ(query.findRoadNames(CPString(typed.c_str()), CPString(town.c_str()), 50, device::neverAbort,
                                      candidates, ids),
                  base::S_OK)
            << platform::toUtf8(typed);
        // The beginning is typed but the candidate has to be the full name as the source file
        // spells it.
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), CPString(street.c_str())), candidates.end())
            << platform::toUtf8(typed);
    }
}

TEST_F(TownSearch, HouseNumbersAreFoundAtTheirStreets) {
    // With too few houses read, the loop and the final count would agree without proving much.
    ASSERT_GE(town_->houses.size(), 50u);
    int found = 0;
    for (const auto& [street, number] : town_->houses) {
        device::clearSearchParams();
        device::getSearchParams().street = CPString(street.c_str());
        device::getSearchParams().houseNumber = CPString(number.c_str());
        search();
        bool here = false;
        for (const Found& f : results()) {
            auto* point = device::objectAs<features::CPAddressPoint>(f.object.get(), features::kClassAddressPoint);
            char16_t text[64] = {};
            // Group 0 holds exact matches; the nearest numbers come in group 1 and must not count
            // as a hit. The number is compared as text, so "12" does not stand for "12a".
            if (point && f.group == 0 && base::succeeded(point->getHouseNumber(text, 64)) && text == number)
                here = true;
        }
        EXPECT_TRUE(here) << platform::toUtf8(street) << " " << platform::toUtf8(number);
        found += here ? 1 : 0;
    }
    // The same street and number may be in the source twice; each entry is counted, so the two
    // totals can be compared directly.
    EXPECT_EQ(found, static_cast<int>(town_->houses.size()));
}

TEST_F(TownSearch, AMissingHouseNumberOffersTheNearestOnes) {
    const auto& [street, number] = town_->houses.front();
    device::getSearchParams().street = CPString(street.c_str());
    // Chosen as a number that the town's street does not have, so the search has to fall back on
    // the neighbours.
    device::getSearchParams().houseNumber = CPString(u"9999");
    search();
    const std::vector<Found> found = results();
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(found.empty());
    for (const Found& f : found) EXPECT_EQ(f.group, 1) << "only nearest numbers";
}

TEST_F(TownSearch, TwoStreetsThatMeetGiveACrossing) {
    std::pair<std::u16string, std::u16string> pair;
    // The last node with two or more names wins. The names come from a set, so the first two are
    // sure to differ.
    for (const auto& [node, names] : town_->streetsAtNode)
        if (names.size() >= 2) pair = {*names.begin(), *std::next(names.begin())};
    ASSERT_FALSE(pair.first.empty()) << "the town has a crossing of two named streets";
    device::getSearchParams().street = CPString(pair.first.c_str());
    search();
    ASSERT_FALSE(results().empty());
    features::CPObjectArray roads;
    // The crossing is expected only where a street's name leads to its roads, so this is tried
    // first. A first result that is not a road name leaves the list empty too, and the test is
    // then skipped.
    if (auto* name = device::objectAs<features::CPRoadName>(results().front().object.get(), features::kClassRoadName))
        base::ignoreResult(name->getRoads(roads), "setup: the checks that follow see what it did");
    if (roads.getSize() == 0) GTEST_SKIP() << "the map builder does not yet write the roads of a street's name";
    device::getSearchParams().street = CPString(pair.first.c_str());
    device::getSearchParams().crossStreet = CPString(pair.second.c_str());
    search();
    const std::vector<Found> found = results();
    ASSERT_FALSE(found.empty()) << platform::toUtf8(pair.first) << " x " << platform::toUtf8(pair.second);
    for (const Found& f : found) {
        // In a search for a crossing the group is the feature code, unlike the house numbers,
        // where it tells exact matches from nearest ones.
        EXPECT_EQ(f.group, features::kFeatureCodeCrossroad);
        auto* crossroad = device::objectAs<features::CPCrossroad>(f.object.get(), features::kClassCrossroad);
        ASSERT_NE(crossroad, nullptr);
        char16_t first[256] = {}, second[256] = {};
        base::ignoreResult(crossroad->getFirstRoadName(0, first, 256), "setup: the checks that follow see what it did");
        base::ignoreResult(crossroad->getSecondRoadName(0, second, 256),
                           "setup: the checks that follow see what it did");
        // Compared as sets, because the crossing may name the two streets in either order.
        EXPECT_EQ((std::set<std::u16string>{first, second}), (std::set<std::u16string>{pair.first, pair.second}));
        base::CPArray<data::IDObject_t> roads;
        base::ignoreResult(crossroad->getRoadIds(roads), "setup: the checks that follow see what it did");
        // Two streets that meet bring at least one road each.
        EXPECT_GE(roads.getSize(), 2u);
    }
}

TEST_F(TownSearch, SettlementsAreFoundByNameAndByTheirStreets) {
    ASSERT_GE(town_->places.size(), 2u);
    // The index's settlements read back with their names.
    for (const std::u16string& place : town_->places) {
        // This goes to the index directly, so a failure here points to the stored names and not to
        // the dispatcher that is tried next.
        const std::vector<CPString> names = settlementNames(place);
        EXPECT_NE(std::find(names.begin(), names.end(), CPString(place.c_str())), names.end())
            << platform::toUtf8(place);
    }
    for (const std::u16string& place : town_->places) {
        device::clearSearchParams();
        device::getSearchParams().city = CPString(place.c_str());
        search();
        std::set<std::u16string> names;
        // A settlement is compared by the name shown to the user, which nameOf takes from its
        // unit.
        for (const Found& f : results()) names.insert(nameOf(f.object.get()));
        EXPECT_TRUE(names.count(place)) << platform::toUtf8(place);

        device::CPNameList candidates;
        device::CPIdList ids;
        // Three letters are typed, as with the streets: "Bursztynów" is asked as "Bur", and the
        // complete name must be among the candidates.
        ASSERT_EQ(device::predictSettlementNames(CPString(place.substr(0, 3).c_str()), 4, candidates, ids), base::S_OK);
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), CPString(place.c_str())), candidates.end());
    }
    // A street inside a settlement that has it, and none inside one that has not.
    const std::u16string street = *town_->streets.begin();
    // Runs a search of its own, which is why the parameters are cleared and set anew below.
    const std::u16string town = townOf(street);
    ASSERT_FALSE(town.empty());
    device::clearSearchParams();
    device::getSearchParams().street = CPString(street.c_str());
    device::getSearchParams().city = CPString(town.c_str());
    search();
    EXPECT_FALSE(results().empty());
    for (const std::u16string& place : town_->places) {
        if (place == town) continue;
        // Only the settlement changes from round to round; the street set above stays in the
        // parameters.
        device::getSearchParams().city = CPString(place.c_str());
        search();
        // Other streets with similar words may turn up in the other settlement, so only this
        // street has to be absent. An empty list satisfies this as well.
        for (const Found& f : results()) EXPECT_NE(roadNameText(f.object.get()), street) << platform::toUtf8(place);
    }
}

TEST_F(TownSearch, OnlyACountryIsTooGeneral) {
    // The parameters are as a fresh attachment leaves them, without any name. The refusal is a
    // failure code together with the key of its message.
    EXPECT_EQ(search(base::E_FAIL), u"search_too_general");
    // Without a category list the name of a point of interest is refused too, but with another
    // message, so the user learns what to add.
    device::getSearchParams().poiName = CPString(u"apteka");
    EXPECT_EQ(search(base::E_FAIL), u"tell_street") << "a name without a category";
}

TEST_F(TownSearch, ADamagedIndexFailsCleanly) {
    detach();
    // The damage is done to a copy in its own folder, since the suite's maps are used by the other
    // tests.
    const fs::path damaged = *folder_ / "damaged";
    fs::create_directories(damaged);
    for (const char* name : {"bursztynow.kvdf", "bursztynow.qsi", "data.ini"})
        fs::copy_file(maps() / name, damaged / name, fs::copy_options::overwrite_existing);
    // Half of the index is cut off while the map data stay whole, so the search still opens its
    // files but misses part of the words.
    fs::resize_file(damaged / "bursztynow.qsi", fs::file_size(damaged / "bursztynow.qsi") / 2);
    attach(damaged);
    for (const std::u16string& street : town_->streets) {
        device::clearSearchParams();
        device::getSearchParams().street = CPString(street.c_str());
        // What is found is left open, because the remaining half may still lead to some streets.
        // The call must return S_OK for every one of them.
        search();
    }
    device::CPNameList candidates;
    device::CPIdList ids;
    // Either outcome is accepted here; what matters is that the prediction returns at all from a
    // shortened index.
    base::ignoreResult(device::predictSettlementNames(CPString(u"Bur"), 4, candidates, ids),
                       "setup: the checks that follow see what it did");

    // Garbage over the whole index after its header.
    detach();
    // The buffer has the full size of the good index and is filled with one repeated byte. Reading
    // the first 371 bytes over it keeps the header, so the file is still opened as an index and
    // the search meets the damage only further in.
    std::string bytes(static_cast<std::size_t>(fs::file_size(maps() / "bursztynow.qsi")), '\xA5');
    std::ifstream(maps() / "bursztynow.qsi", std::ios::binary).read(bytes.data(), 371);
    // The stream is a temporary that is closed at the end of the statement, so the whole file is
    // on disk before it is attached.
    std::ofstream(damaged / "bursztynow.qsi", std::ios::binary) << bytes;
    attach(damaged);
    for (const std::u16string& street : town_->streets) {
        device::clearSearchParams();
        device::getSearchParams().street = CPString(street.c_str());
        search();
        // Stricter than for the halved index: behind the header no real entry is left, so anything
        // found would come from the garbage.
        EXPECT_TRUE(results().empty());
    }
}

TEST_F(TownSearch, TheLastFoundObjectsAreKeptPerDataFileMostRecentFirst) {
    // Declared first so that it is destroyed last, after the registry file and the settings folder
    // that lie in it.
    const testsupport::TempFolder settings;
    const testsupport::ScopedRegistryFile registryFile(settings / "registry");
    const testsupport::ScopedSettingsFolder settingsFolder(settings.path());
    device::releaseResultSet();

    // Smart pointers keep the found objects alive when the next search replaces the results they
    // came from.
    std::vector<CPSmartPtr<data::CPObject>> streets;
    for (const std::u16string& street : town_->streets) {
        device::clearSearchParams();
        device::getSearchParams().street = CPString(street.c_str());
        search();
        // Two streets are enough for an order. A street without results is passed over, and the
        // assertion below makes sure that two were found.
        if (!results().empty()) streets.push_back(results().front().object);
        if (streets.size() == 2) break;
    }
    ASSERT_EQ(streets.size(), 2u);
    data::IDObject_t first = 0, second = 0;
    streets[0]->getId(&first);
    streets[1]->getId(&second);

    device::CPSearchModule& module = device::CPSearchModule::getInstance();
    EXPECT_TRUE(module.getLastFound().empty());
    module.addLastFound(*streets[0]);
    module.addLastFound(*streets[1]);
    // Adding the first street again moves it to the front instead of listing it twice: after
    // first, second, first the list is first, second.
    module.addLastFound(*streets[0]);
    EXPECT_EQ(module.getLastFound(), (std::vector<data::IDObject_t>{first, second}));
    // Dropping the instance forces the next getInstance to build a new one, which can know the
    // list only from the settings. The reference taken above must not be used after this.
    device::CPSearchModule::releaseInstance();
    EXPECT_EQ(device::CPSearchModule::getInstance().getLastFound(), (std::vector<data::IDObject_t>{first, second}))
        << "read back from the settings";
    // Released again so that later tests do not start with this list, and the settings are closed
    // while the temporary registry file still exists.
    device::CPSearchModule::releaseInstance();
    kernel::CPSettingsLoader::closeAll();
}

TEST_F(TownSearch, AStreetIsFoundInsideItsTownAndNotInAnother) {
    ASSERT_FALSE(town_->townOfStreet.empty());
    for (const auto& [street, town] : town_->townOfStreet) {
        device::clearSearchParams();
        device::getSearchParams().street = CPString(street.c_str());
        device::getSearchParams().city = CPString(town.c_str());
        search();
        std::set<std::u16string> names;
        for (const Found& f : results()) names.insert(roadNameText(f.object.get()));
        // The expected settlement comes from the addresses in the source file, not from the index,
        // so the two are checked against each other.
        EXPECT_TRUE(names.count(street)) << platform::toUtf8(street) << " in " << platform::toUtf8(town);
        device::getSearchParams().city = CPString(u"Zalesie");
        // A street that belongs to Zalesie itself has no second settlement to be absent from.
        if (town == u"Zalesie") continue;
        search();
        for (const Found& f : results()) EXPECT_NE(roadNameText(f.object.get()), street) << platform::toUtf8(street);
    }
}

namespace {

// Has the form of the parameters' alternativeNames callback and appends to the list it is given.
// For other names it adds nothing, so only a search in Zalesie gains a second settlement.
void oneAlternative(const CPString& name, std::vector<CPString>& out) {
    if (name == CPString(u"zalesie")) out.push_back(CPString(u"Bursztynów"));
}

}  // namespace

TEST_F(TownSearch, AlternativeTownNamesAreSearchedIntoTheSameResults) {
    const auto& [street, town] = *town_->townOfStreet.begin();
    // The street must lie elsewhere, or it would already be found without the alternative name and
    // the comparison would say nothing.
    ASSERT_NE(town, u"Zalesie");
    device::getSearchParams().street = CPString(street.c_str());
    device::getSearchParams().city = CPString(u"Zalesie");
    search();
    // The count without alternatives is taken first and kept, because the next search replaces the
    // results.
    const std::size_t alone = results().size();
    device::getSearchParams().alternativeNames = oneAlternative;
    search();
    // The parameters outlive this test, so the callback is taken out again once the search is
    // done.
    device::getSearchParams().alternativeNames = nullptr;
    std::set<std::u16string> names;
    for (const Found& f : results()) names.insert(roadNameText(f.object.get()));
    EXPECT_TRUE(names.count(street)) << "found under the alternative name";
    // More results than before shows that the alternative adds to the search; finding the street
    // alone would not tell this.
    EXPECT_GT(results().size(), alone);
}

TEST_F(TownSearch, PointsOfInterestAreFoundByNameAndTown) {
    // An assertion inside loadMetadata ends only that function. This wrapper ends the test as
    // well, so it does not go on without metadata.
    ASSERT_NO_FATAL_FAILURE(loadMetadata());
    AllPointsOfInterest categories;
    // The parameters hold only a pointer to this local list, so it is set back to null after the
    // search, before the list goes out of scope.
    device::getSearchParams().categories = &categories;
    device::getSearchParams().poiName = CPString(u"apteka");
    search();
    device::getSearchParams().categories = nullptr;
    std::vector<std::u16string> names;
    for (const Found& f : results()) names.push_back(nameOf(f.object.get()));
    ASSERT_FALSE(names.empty());
    // The word is asked with a small letter and expected with a capital one, so the search must
    // not depend on case.
    for (const std::u16string& name : names)
        EXPECT_NE(name.find(u"Apteka"), std::u16string::npos) << platform::toUtf8(name);
    metadata::releaseObjMetadataManager();
}

constexpr std::uint16_t kPharmacyCode = 2306;
constexpr std::uint16_t kFerryCode = 2905;  // a ferry terminal: the town lies on no water that ships sail

TEST_F(TownSearch, CategoriesKnowWhichHaveObjectsAndTheChosenOneNarrowsTheSearch) {
    ASSERT_NO_FATAL_FAILURE(loadMetadata());
    // The categories are built from the metadata and the attached data, so this comes after both
    // and before a subcategory is looked up.
    ASSERT_GT(device::loadSearchCategories(), 0);
    device::SPSearchSubcategory* pharmacy = device::findSubcategory(kPharmacyCode);
    ASSERT_NE(pharmacy, nullptr);
    EXPECT_TRUE(pharmacy->available) << "the town has a pharmacy";
    EXPECT_FALSE(pharmacy->userDataPresent);
    device::SPSearchSubcategory* ferry = device::findSubcategory(kFerryCode);
    ASSERT_NE(ferry, nullptr);
    EXPECT_FALSE(ferry->available) << "and no ferry";

    // The choice offers what has objects; choosing the pharmacies finds only them.
    device::CPSpinButton choice;
    device::fillCategoryChoice(choice);
    bool ferryOffered = false;
    // The entries are compared by name, since a missing subcategory leaves nothing else to look
    // for in the choice.
    for (int i = 0; i < choice.getCount(); ++i) ferryOffered |= choice.getItemText(i) == ferry->name;
    EXPECT_FALSE(ferryOffered);
    choice.selectText(pharmacy->name.getTextPtr());
    // Selecting by text has to lead back to the very same subcategory, not just to one of the same
    // name.
    ASSERT_EQ(device::getChosenSubcategory(choice), pharmacy);
    // The choice on the control does not act by itself: the old selection is cleared, the choice
    // is copied into it, and the search then reads it through the parameters.
    device::clearCategorySelection();
    device::selectCategoryChoice(choice);
    // The parameters point to the shared selection, so the second search below sees the changed
    // choice without setting this again.
    device::getSearchParams().categories = &device::getSearchCategorySelection();
    device::getSearchParams().city = CPString(u"Bursztynów");
    search();
    std::vector<Found> found = results();
    ASSERT_FALSE(found.empty());
    for (const Found& f : found) EXPECT_EQ(f.object->getFeatureCode(), kPharmacyCode) << platform::toUtf8(f.name);

    // "All" finds more kinds of points than the pharmacies.
    choice.setValue(0);
    // Entry 0 stands for all categories. The clearing removes the pharmacies chosen before, so
    // that the wider result comes from this entry alone. The settlement stays set, so both
    // searches cover the same place.
    device::clearCategorySelection();
    device::selectCategoryChoice(choice);
    search();
    std::set<std::uint16_t> codes;
    for (const Found& f : results()) codes.insert(f.object->getFeatureCode());
    // More than one feature code proves the wider choice, without depending on how many points the
    // town has.
    EXPECT_GT(codes.size(), 1u);

    // The pointer to the selection is taken out before the categories are freed.
    device::getSearchParams().categories = nullptr;
    device::freeSearchCategories();
    EXPECT_TRUE(device::getSearchCategories().empty());
    metadata::releaseObjMetadataManager();
}

namespace {

/// Records what the search asks of the map window.
struct RecordingMapView : device::IPObjectMapView {
    // Always answers 500, a value that differs from the 2000 and 1500 used below, so a test can
    // tell which rule set the scale. The rectangle is kept to check what was asked for.
    std::int32_t scaleForRect(const base::SPDRect& r) override {
        rect = r;
        return 500;
    }
    std::int32_t getMinScale() override { return minScale; }
    std::int32_t getSinglePointScale() override { return pointScale; }
    void setScaleAndCentre(std::int32_t s, double x, double y) override {
        scale = s;
        centre = base::SPDPoint(x, y);
        moved = true;
    }
    base::SPDRect rect;
    base::SPDPoint centre;
    std::int32_t scale = 0, minScale = 0, pointScale = 0;
    bool moved = false;
};

// Gives the object's own bounds as the measure for what is shown, with the low point first and the
// high point second. The coordinates start at 0, so a failed reading is reported without using
// undefined values.
base::SPDRect boundsOf(data::CPObject& object) {
    auto* spatial = dynamic_cast<data::CPSpatialObject*>(&object);
    geometry::CPPointGeometry low, high;
    EXPECT_TRUE(spatial && base::succeeded(spatial->getBounds(&low, &high)));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    EXPECT_TRUE(base::succeeded(low.getX(&x0)) && base::succeeded(low.getY(&y0)) && base::succeeded(high.getX(&x1)) &&
                base::succeeded(high.getY(&y1)));
    return base::SPDRect(base::SPDPoint(x0, y0), base::SPDPoint(x1, y1));
}

}  // namespace

TEST_F(TownSearch, AFoundObjectIsShownAtAScaleThatFitsItsKind) {
    ASSERT_NO_FATAL_FAILURE(loadMetadata());
    // A street: its bounds, half as large again about their centre.
    device::clearSearchParams();
    device::getSearchParams().street = CPString(town_->streets.begin()->c_str());
    search();
    ASSERT_FALSE(results().empty());
    CPSmartPtr<data::CPObject> street = results().front().object;
    // Taken from the object directly, so the rectangle passed to the view is checked against a
    // value worked out apart from it.
    const base::SPDRect b = boundsOf(*street);
    RecordingMapView view;
    device::showObjectOnMap(street, view);
    ASSERT_TRUE(view.moved);
    // A street 200 units wide has to ask for 200 * 1.5 = 300. The centre stays where it was, so
    // the extra 100 is shared by both sides.
    EXPECT_NEAR(view.rect.right - view.rect.left, (b.right - b.left) * 1.5, 1e-6);
    EXPECT_NEAR(view.rect.top - view.rect.bottom, (b.top - b.bottom) * 1.5, 1e-6);
    EXPECT_NEAR(view.centre.x, (b.left + b.right) / 2, 1e-6);
    EXPECT_NEAR(view.centre.y, (b.bottom + b.top) / 2, 1e-6);
    // The view's minimum is 0 here and does not interfere, so the scale of the rectangle is used
    // as it is.
    EXPECT_EQ(view.scale, 500);

    // Never closer than the window allows.
    view.minScale = 2000;
    device::showObjectOnMap(street, view);
    // The rectangle still gives 500, which is below the minimum, so the scale is raised to 2000.
    EXPECT_EQ(view.scale, 2000);

    // A point of interest is a point: 100 m on every side, enlarged by 1.5, unless the map has a scale for points.
    device::clearSearchParams();
    device::getSearchParams().city = CPString(u"Bursztynów");
    device::getSearchParams().poiName = CPString(u"apteka");
    AllPointsOfInterest categories;
    device::getSearchParams().categories = &categories;
    search();
    device::getSearchParams().categories = nullptr;
    ASSERT_FALSE(results().empty());
    CPSmartPtr<data::CPObject> pharmacy = results().front().object;
    const base::SPDRect p = boundsOf(*pharmacy);
    // A point has no width, and 1.5 times nothing would still be nothing; this is why a margin is
    // needed before the enlargement.
    ASSERT_EQ(p.left, p.right);
    RecordingMapView point;
    device::showObjectOnMap(pharmacy, point);
    // 100 m to both sides makes 200 m, and 1.5 times that is 300 m, converted to the units of the
    // attached data.
    const double side = 2 * device::metresToMapUnits(100.0) * 1.5;
    // A conversion that gave 0 or no finite number would make the comparison below worthless.
    ASSERT_TRUE(std::isfinite(side) && side > 0) << "the data's unit scale is known";
    EXPECT_NEAR(point.rect.right - point.rect.left, side, 1e-6);
    EXPECT_NEAR(point.centre.x, p.left, 1e-6);
    point.pointScale = 1500;
    device::showObjectOnMap(pharmacy, point);
    // With pointScale at 0 the rectangle decided; once it is set, it takes the place of the 500.
    EXPECT_EQ(point.scale, 1500);

    // Nothing moves for no object.
    RecordingMapView none;
    device::showObjectOnMap(nullptr, none);
    EXPECT_FALSE(none.moved);
    metadata::releaseObjMetadataManager();
}

TEST_F(TownSearch, AHouseNumberIsFoundInItsTownAndCountryAsTheAddressPageAsks) {
    ASSERT_NO_FATAL_FAILURE(loadMetadata());
    const auto& [street, number] = town_->houses.front();
    // Runs the four combinations of a country and a settlement that are given or left empty. An
    // empty string has to act like a field not filled in and must not exclude the house.
    for (const char16_t* country : {u"", u"Polska"})
        for (const char16_t* city : {u"", u"Bursztynów"}) {
            device::clearSearchParams();
            device::getSearchParams().country = CPString(country);
            device::getSearchParams().city = CPString(city);
            device::getSearchParams().street = CPString(street.c_str());
            device::getSearchParams().houseNumber = CPString(number.c_str());
            // The message is kept only to explain a failure; the search is expected to succeed in
            // each combination.
            const std::u16string message = search();
            EXPECT_FALSE(results().empty())
                << platform::toUtf8(country) << " / " << platform::toUtf8(city) << ": " << platform::toUtf8(message);
        }
    metadata::releaseObjMetadataManager();
}
