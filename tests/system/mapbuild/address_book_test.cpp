// The house numbers of the reading made one where several objects close
// together carry the same address, as a shop and the building it stands in.

#include "mapbuild/road_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mapbuild;

namespace {

// About 11 m a step northwards.
constexpr double kStep = 0.0001;

// The street is left out, so no case here checks it. The latitude is enough to tell which object's
// position survived, because the points of the cases share one longitude.
struct Kept {
    std::u16string number, city, postcode;
    double lat;
};

// Copies the texts out through the book, since an entry has to be looked up with `text`. The order
// is that in which the book yields its entries, and the cases compare by index, so it counts.
std::vector<Kept> kept(const CPAddressBook& book) {
    std::vector<Kept> out;
    for (const CPAddressBook::SPEntry& e : book)
        out.push_back({book.text(e.number), book.text(e.city), book.text(e.postcode), e.at.lat});
    return out;
}

}  // namespace

TEST(AddressBook, MakesOneOfAnAddressCarriedByObjectsCloseTogether) {
    struct Case {
        const char* what;
        std::vector<SPAddress> added;
        // The entries that merging takes away: the number added less the number left, as 3 - 2 = 1
        // in the last case.
        std::size_t merged;
        std::vector<Kept> left;
    };
    const SPGeoPoint at{9.5227, 47.1391};
    // Measured against the limit of 50 used below, one to three steps (about 11 to 33 m) are
    // close, while ten and twenty (about 111 and 222 m) are far.
    const auto north = [&](int steps) { return SPGeoPoint{at.lon, at.lat + steps * kStep}; };
    // The last field of an address decides whose position stays: the entry with true wins even
    // when added second, and where both have false the one added first stays.
    const std::vector<Case> cases = {
        {"a building read before the shop inside it gives way to the shop's node",
         {{u"35", u"Städtle", u"Vaduz", u"9490", north(2), false}, {u"35", u"Städtle", u"Vaduz", u"9490", at, true}},
         1,
         {{u"35", u"Vaduz", u"9490", at.lat}}},
        {"objects far apart stay two",
         {{u"8", u"Städtle", u"Vaduz", u"9490", at, true}, {u"8", u"Städtle", u"Vaduz", u"9490", north(10), false}},
         0,
         {{u"8", u"Vaduz", u"9490", at.lat}, {u"8", u"Vaduz", u"9490", north(10).lat}}},
        {"another number, town or postcode is another address",
         {{u"1", u"Städtle", u"Vaduz", u"9490", at, true},
          {u"3", u"Städtle", u"Vaduz", u"9490", at, false},
          {u"1", u"Städtle", u"Schaan", u"9490", at, false},
          {u"1", u"Städtle", u"Vaduz", u"9494", at, false}},
         0,
         {{u"1", u"Vaduz", u"9490", at.lat},
          {u"3", u"Vaduz", u"9490", at.lat},
          {u"1", u"Schaan", u"9490", at.lat},
          {u"1", u"Vaduz", u"9494", at.lat}}},
        {"a town and postcode that one leaves out are taken from the other",
         {{u"24", u"Dorfstrasse", u"", u"", at, true}, {u"24", u"Dorfstrasse", u"Triesen", u"9495", north(1), false}},
         1,
         {{u"24", u"Triesen", u"9495", at.lat}}},
        {"another town's address between them does not keep them apart",
         {{u"2", u"Landstrasse", u"Vaduz", u"9490", north(3), false},
          {u"2", u"Landstrasse", u"Schaan", u"9494", north(1), false},
          {u"2", u"Landstrasse", u"Vaduz", u"9490", at, false}},
         1,
         {{u"2", u"Vaduz", u"9490", north(3).lat}, {u"2", u"Schaan", u"9494", north(1).lat}}},
        {"of three, the two close together are one",
         {{u"5", u"Landstrasse", u"Schaan", u"9494", at, false},
          {u"5", u"Landstrasse", u"Schaan", u"9494", north(1), true},
          {u"5", u"Landstrasse", u"Schaan", u"9494", north(20), false}},
         1,
         {{u"5", u"Schaan", u"9494", north(1).lat}, {u"5", u"Schaan", u"9494", north(20).lat}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPAddressBook book;
        for (const SPAddress& a : c.added) book.add(a);
        // Merging changes the book itself, so it has to run before the entries are read out.
        EXPECT_EQ(book.mergeNear(50), c.merged);
        const std::vector<Kept> left = kept(book);
        // The loop indexes the expected list by the size of the actual one, so a difference in
        // size must end the test here.
        ASSERT_EQ(left.size(), c.left.size());
        for (std::size_t i = 0; i < left.size(); ++i) {
            EXPECT_EQ(left[i].number, c.left[i].number) << i;
            EXPECT_EQ(left[i].city, c.left[i].city) << i;
            EXPECT_EQ(left[i].postcode, c.left[i].postcode) << i;
            // The position must be that of one object; a mean of two a step apart would already
            // fail.
            EXPECT_DOUBLE_EQ(left[i].lat, c.left[i].lat) << i;
        }
    }
}

// A country's addresses name tens of thousands of streets, each many times over.
TEST(AddressBook, KeepsEachTextOnceHoweverManyThereAre) {
    constexpr int kStreets = 20000;
    const auto street = [](int i) {
        // The three parts make every name different, as 26 letters times 7 lengths give 182 names
        // for each last character. For i = 200 they are S, no x and 0x101.
        return u"Strasse " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
               std::u16string(static_cast<std::size_t>(i / 26 % 7), u'x') +
               std::u16string(1, static_cast<char16_t>(0x100 + i / 182));
    };
    CPAddressBook book;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < kStreets; ++i) book.add({u"1", street(i), u"Vaduz", u"", {9.5, 47.1}, true});
    // The number, the town and the empty postcode, and every street.
    EXPECT_EQ(book.textCount(), std::size_t{kStreets} + 3);
    // Read by index before merging, while entry i + 20000 is still the second adding of street i.
    for (int i = 0; i < kStreets; ++i) {
        const CPAddressBook::SPEntry& first = book[static_cast<std::size_t>(i)];
        const CPAddressBook::SPEntry& again = book[static_cast<std::size_t>(i + kStreets)];
        EXPECT_EQ(book.text(first.street), street(i)) << i;
        // Compares what the entries store, not the texts looked up.
        EXPECT_EQ(again.street, first.street) << i;
        EXPECT_EQ(again.city, first.city) << i;
        EXPECT_EQ(book.text(first.postcode), u"") << i;
    }
    // The two addresses of each street stand at one spot, and are made one.
    EXPECT_EQ(book.mergeNear(50), std::size_t{kStreets});
}
