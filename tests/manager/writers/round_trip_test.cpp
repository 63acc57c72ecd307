// Files written here, read back through the map data readers.

#include "data/kvdf_cache.h"
#include "data/proxy_region.h"
#include "data/search_text.h"
#include "data/street_type_words.h"
#include "manager/writers/poi_set.h"
#include "support/test_data.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

using namespace manager;
using namespace writerstest;

namespace {

// Sets only what these tests need; the other fields keep the defaults of SPPOIInput. Longitude
// comes before latitude.
SPPOIInput point(const char16_t* name, const char16_t* town, float lon, float lat, std::uint16_t code) {
    SPPOIInput in;
    in.name = base::CPString(name);
    in.settlementName = base::CPString(town);
    in.longitude = lon;
    in.latitude = lat;
    in.featureCode = code;
    return in;
}

}  // namespace

// Adds three points that name two distinct towns. No town is added by hand, yet code 16036 counts
// two, because the writer makes one settlement for each distinct town name. The towns land in
// region 1 and the points in region 2, and makeObjectId(region, slot, 0) addresses them.
TEST(RoundTrip, TheReaderOpensTheFileAndFindsItsObjects) {
    testsupport::TempFolder folder;
    CPPOISet set;
    base::ignoreResult(set.addPOI(point(u"Wawel", u"Kraków", 19.935f, 50.054f, 7311)),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(set.addPOI(point(u"Sukiennice", u"Kraków", 19.937f, 50.061f, 7320)),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(set.addPOI(point(u"Kopalnia", u"Wieliczka", 20.055f, 49.983f, 7311)),
                       "setup: the checks that follow see what it did");
    SPPOIFileSettings settings;
    const std::u16string path = programPath(folder / "gpx.kvdf");
    settings.path = base::CPString(path.c_str());
    ASSERT_EQ(set.writeDataFile(settings), base::S_OK);

    data::CPKVDFCache cache(0);
    ASSERT_EQ(cache.setPath(path.c_str()), base::S_OK);
    ASSERT_EQ(cache.open(), base::S_OK);  // versions and checksum accepted
    ASSERT_EQ(cache.openAndIndex(), base::S_OK);
    EXPECT_EQ(std::u16string(cache.getProperty("version").getTextPtr()), u"5.0.6.99");
    EXPECT_EQ(cache.getFeatureCodeCount(7311), 2);
    EXPECT_EQ(cache.getFeatureCodeCount(7320), 1);
    EXPECT_EQ(cache.getFeatureCodeCount(16036), 2);
    EXPECT_EQ(cache.getHighestRegionNumber(), 2);

    // Region 2 holds the points: codes and classes by slot, boxes and records.
    base::CPSmartPtr<data::CPProxyRegion> region = cache.getRegionPtr(2);
    ASSERT_NE(region.get(), nullptr);
    base::CPSmartPtr<data::CPProxyRegion> towns = cache.getRegionPtr(1);
    EXPECT_EQ(cache.classIdOf(makeObjectId(2, 1, 0)), kClassPOIV3);
    // The point of code 7320 was added second but sits in slot 3, behind both points of 7311, so
    // slots do not follow the order of the addPOI calls.
    EXPECT_EQ(cache.featureCodeOf(makeObjectId(2, 3, 0)), 7320);
    EXPECT_EQ(cache.classIdOf(makeObjectId(1, 2, 0)), kClassSettlementV3);
    EXPECT_EQ(region->getSlotCount(), 3);
    data::CPRECT first{}, third{};
    ASSERT_TRUE(region->readObjectRect(1, &first));
    ASSERT_TRUE(region->readObjectRect(3, &third));
    // Points have point boxes inside the region's extent.
    EXPECT_EQ(first.minX, first.maxX);
    EXPECT_EQ(third.minY, third.maxY);
    data::CPRECT extent{};
    bool valid = false;
    ASSERT_EQ(region->getExtent(&extent, &valid), base::S_OK);
    for (const data::CPRECT* box : {&first, &third}) {
        EXPECT_LE(extent.minX, box->minX);
        EXPECT_GE(extent.maxX, box->maxX);
        EXPECT_LE(extent.minY, box->minY);
        EXPECT_GE(extent.maxY, box->maxY);
    }
    EXPECT_LT(extent.minY, extent.maxY);
    // Starts as true so that the false expected below has to come from the call.
    bool ghost = true;
    const auto record = region->recordOfSlot(1, &ghost);
    ASSERT_TRUE(record.has_value());
    EXPECT_FALSE(ghost);
    // A point of interest's record: its name offset, then its town.
    const std::uint8_t* r = record->data();
    // The low two bits of the first byte give the width of the name offset, here one byte, which
    // is why r[2] alone serves as the offset below. Bit 2 of the second byte tells that a town
    // follows.
    ASSERT_EQ(r[0] & 3, 1);
    ASSERT_NE(r[1] & 4, 0);
    const std::uint8_t* strings = cache.getStringTable();
    ASSERT_NE(strings, nullptr);
    std::string name;
    for (std::size_t i = 0;; ++i) {
        // The offset counts from behind the table's eight header bytes. The key restarts with each
        // text, so it is indexed by i and not by the position in the table.
        const char c = static_cast<char>(strings[8 + r[2] + i] ^ base::kKvdfScrambleKey[i % 8]);
        if (!c) break;
        name.push_back(c);
    }
    // Two points carry code 7311, and the test leaves open which of them takes slot 1.
    EXPECT_TRUE(name == "Wawel" || name == "Kopalnia") << name;
    const std::size_t at = 2 + 1 + (r[1] & 3);  // behind the name and the media text
    // The id is stored without its low byte, in three bytes, lowest first. Region 1, slot 1 is
    // 0x20100, stored as 01 02 00; shifted down by 17 it gives region 1.
    const std::uint32_t town = (r[at] | (r[at + 1] << 8) | (r[at + 2] << 16)) << 8;
    EXPECT_EQ(town >> 17, 1u);
    base::ignoreResult(cache.close(0), "setup: the checks that follow see what it did");
}

// The word list is shared state that a known mode replaces as a whole, so the order of these steps
// matters. The last step leaves the list empty.
TEST(RoundTrip, StreetTypeWordsReachTheSearchFilter) {
    data::initStreetTypeWords(data::kStreetWordsShort);
    EXPECT_EQ(data::getStreetTypeWords(), (std::vector<std::string>{"pl", "ul", "al"}));
    data::initStreetTypeWords(7);  // unknown modes change nothing
    EXPECT_EQ(data::getStreetTypeWords().size(), 3u);
    data::initStreetTypeWords(data::kStreetWordsAll);
    EXPECT_EQ(data::getStreetTypeWords().size(), 8u);
    EXPECT_EQ(data::getStreetTypeWords()[7], "rondo");
    std::vector<std::string> words;
    // With all the words loaded, "ul" is dropped and one word of the two remains.
    data::splitSearchWords("ul Florianska", words, 1250, 3, true);
    EXPECT_EQ(words.size(), 1u);
    data::initStreetTypeWords(data::kStreetWordsNone);
    EXPECT_TRUE(data::getStreetTypeWords().empty());
}
