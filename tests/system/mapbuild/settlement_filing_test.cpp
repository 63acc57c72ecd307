// Streets filed under the towns of their addresses: a town that only the
// addresses name, its villages inside it, and streets without addresses
// under the place nearest them.

#include "mapbuild/settlement_filing.h"
#include "mapbuild/postcode_list.h"
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mapbuild;

namespace {

// Two villages of one municipality that the addresses name "Gamprin-Bendern",
// and a town of its own some kilometres south.
//
//      Gamprin *   . . . Oberdorf (its addresses)
//
//      Bendern *   . . . Haldenstrasse (its addresses)
//
//
//      Vaduz   *   . . . Städtle (its addresses), Au (none)
struct Municipality : ::testing::Test {
    void SetUp() override {
        places = {
            {u"Gamprin", 4003, 9.510, 47.219}, {u"Bendern", 4002, 9.506, 47.212}, {u"Vaduz", 4004, 9.521, 47.140}};
        for (int n = 0; n < 4; ++n) {
            addresses.add({u"1", u"Oberdorf", u"Gamprin-Bendern", u"9487", {9.5115 + n * 0.0002, 47.2192}});
            addresses.add({u"2", u"Haldenstrasse", u"Gamprin-Bendern", u"9487", {9.5075 + n * 0.0002, 47.2121}});
            addresses.add({u"3", u"Städtle", u"Vaduz", u"9490", {9.5225 + n * 0.0002, 47.1402}});
        }
        addresses.add({u"4", u"Städtle", u"Josef Rheinberger Strasse", u"", {9.5226, 47.1401}});
    }
    std::size_t indexOf(const std::u16string& name) const {
        for (std::size_t i = 0; i < places.size(); ++i)
            if (places[i].name == name) return i;
        return places.size();
    }
    std::vector<SPPlace> places;
    CPAddressBook addresses;
    SPBuildReport report;
};

}  // namespace

TEST_F(Municipality, TheTownOfTheAddressesHoldsItsVillages) {
    const CPSettlementFiling filing(places, addresses, nullptr, report);
    const std::size_t town = indexOf(u"Gamprin-Bendern");
    ASSERT_LT(town, places.size());
    EXPECT_TRUE(places[town].fromAddresses);
    EXPECT_EQ(places[indexOf(u"Gamprin")].town, town);
    EXPECT_EQ(places[indexOf(u"Bendern")].town, town);
    EXPECT_FALSE(places[indexOf(u"Vaduz")].town);
    EXPECT_FALSE(places[town].town);
    // It is as high a kind of settlement as the highest place in it.
    EXPECT_EQ(places[town].code, 4003);
    // One address alone does not make a town.
    EXPECT_EQ(indexOf(u"Josef Rheinberger Strasse"), places.size());
    EXPECT_EQ(report.skipped["address of a town that no other address names (filed by its position)"], 1u);
}

TEST_F(Municipality, AStreetIsFiledUnderThePlaceOfItsTownNearestIt) {
    const CPSettlementFiling filing(places, addresses, nullptr, report);
    const auto settlement = [&](const char16_t* name) { return static_cast<std::uint32_t>(indexOf(name) + 1); };
    EXPECT_EQ(filing.settlementOf(u"Haldenstrasse", {{9.507, 47.212}, {9.509, 47.2122}}), settlement(u"Bendern"));
    EXPECT_EQ(filing.settlementOf(u"Oberdorf", {{9.511, 47.2192}, {9.513, 47.2192}}), settlement(u"Gamprin"));
    EXPECT_EQ(filing.settlementOf(u"Städtle", {{9.522, 47.1402}, {9.524, 47.1402}}), settlement(u"Vaduz"));
    // A street without addresses goes under the place nearest it.
    EXPECT_EQ(filing.settlementOf(u"Au", {{9.519, 47.150}, {9.520, 47.151}}), settlement(u"Vaduz"));
    // Addresses of the same name in another town tell nothing of this stretch.
    EXPECT_EQ(filing.settlementOf(u"Haldenstrasse", {{9.520, 47.141}, {9.521, 47.142}}), settlement(u"Vaduz"));
}

TEST_F(Municipality, TheUnitThatHoldsAStreetWithoutAddressesLimitsItsPlaces) {
    // Units split the map at 47.2165: Bendern lies in the south one with Vaduz.
    const UnitAt unitAt = [](const SPGeoPoint& at) { return at.lat > 47.2165 ? 1 : 2; };
    const CPSettlementFiling filing(places, addresses, unitAt, report);
    // Nearer to Gamprin, but in Bendern's unit.
    EXPECT_EQ(filing.settlementOf(u"Feldweg", {{9.506, 47.2162}, {9.5061, 47.2161}}), indexOf(u"Bendern") + 1);
}

TEST(SettlementFiling, ATownThatTwoPlacesAreNamedForIsTheOneNearestItsAddresses) {
    // Two places called Ruggell, far apart; the addresses that name it lie
    // beside the second, and the first's village votes for it as well.
    std::vector<SPPlace> places = {
        {u"Ruggell", 4003, 9.400, 47.100}, {u"Nendeln", 4002, 9.541, 47.198}, {u"Ruggell", 4003, 9.530, 47.240}};
    CPAddressBook addresses;
    for (int n = 0; n < 3; ++n) addresses.add({u"1", u"Industriering", u"Ruggell", u"", {9.531 + n * 0.0002, 47.2401}});
    addresses.add({u"2", u"Churer Strasse", u"Ruggell", u"", {9.5411, 47.1981}});
    SPBuildReport report;
    const CPSettlementFiling filing(places, addresses, nullptr, report);
    EXPECT_EQ(filing.town(u"Ruggell"), 2u);
    EXPECT_EQ(places.size(), 3u);
    EXPECT_EQ(report.skipped["town that several places are named for (the nearest taken)"], 1u);
    EXPECT_EQ(places[1].town, 2u);
    EXPECT_FALSE(places[0].town);
}

// A set of a map of several sets holds some houses of a town whose place stands in another set's band: the town
// stands where that place does, as the nearest of its name, and its streets are filed under it. A town that no
// place anywhere bears the name of still stands at one of its houses.
TEST_F(Municipality, ATownWhosePlaceLiesInAnotherSetStandsWhereItsPlaceDoes) {
    const std::vector<SPPlace> otherSets = {{u"Vaduz", 4004, 9.521, 47.140},
                                            {u"Gamprin-Bendern", 4002, 9.52, 47.30},
                                            {u"Gamprin-Bendern", 4003, 9.509, 47.216}};
    places.erase(places.begin() + static_cast<long>(indexOf(u"Vaduz")));
    const CPSettlementFiling filing(places, addresses, nullptr, report, otherSets);
    const std::size_t vaduz = indexOf(u"Vaduz"), municipality = indexOf(u"Gamprin-Bendern");
    ASSERT_LT(vaduz, places.size());
    EXPECT_FALSE(places[vaduz].fromAddresses);
    EXPECT_EQ(places[vaduz].lon, 9.521);
    EXPECT_EQ(places[vaduz].lat, 47.140);
    EXPECT_EQ(places[vaduz].code, 4004);
    EXPECT_EQ(filing.settlementOf(u"Städtle", {{9.522, 47.1402}, {9.524, 47.1402}}), vaduz + 1);
    ASSERT_LT(municipality, places.size());
    EXPECT_EQ(places[municipality].lat, 47.216) << "of two places of its name, the one nearest its houses";
    EXPECT_EQ(places[indexOf(u"Gamprin")].town, municipality);
    // With no place of its name anywhere, the town is made at its houses.
    std::vector<SPPlace> alone = {{u"Gamprin", 4003, 9.510, 47.219}};
    SPBuildReport other;
    const CPSettlementFiling made(alone, addresses, nullptr, other, {{u"Schaan", 4004, 9.51, 47.166}});
    const auto town = std::find_if(alone.begin(), alone.end(), [](const SPPlace& p) { return p.name == u"Vaduz"; });
    ASSERT_NE(town, alone.end());
    EXPECT_TRUE(town->fromAddresses);
    EXPECT_EQ(town->lat, 47.1402);
}

TEST(SettlementFiling, NoPlacesFileNothing) {
    std::vector<SPPlace> places;
    CPAddressBook addresses;
    addresses.add({u"1", u"Weg", u"", u"", {9.5, 47.1}});
    SPBuildReport report;
    const CPSettlementFiling filing(places, addresses, nullptr, report);
    EXPECT_EQ(filing.settlementOf(u"Weg", {{9.5, 47.1}}), 0u);
}

TEST(AddressBook, KeepsEachTextOnceAndTheAddressesInTheirOrder) {
    CPAddressBook book;
    book.add({u"1", u"Weg", u"Vaduz", u"", {9.5, 47.1}});
    book.add({u"2", u"Weg", u"", u"9490", {9.6, 47.2}});
    book.add({u"1", u"Au", u"Vaduz", u"9490", {9.7, 47.3}});
    // A book moved keeps its texts: they stand in the room it was given.
    const CPAddressBook moved = std::move(book);
    ASSERT_EQ(moved.size(), 3u);
    const auto texts = [&](std::size_t i) {
        const CPAddressBook::SPEntry& e = moved[i];
        return std::vector<std::u16string>{moved.text(e.number), moved.text(e.street), moved.text(e.city),
                                           moved.text(e.postcode)};
    };
    EXPECT_EQ(texts(0), (std::vector<std::u16string>{u"1", u"Weg", u"Vaduz", u""}));
    EXPECT_EQ(texts(1), (std::vector<std::u16string>{u"2", u"Weg", u"", u"9490"}));
    EXPECT_EQ(texts(2), (std::vector<std::u16string>{u"1", u"Au", u"Vaduz", u"9490"}));
    EXPECT_EQ(moved[0].street, moved[1].street);
    EXPECT_EQ(moved[0].number, moved[2].number);
    EXPECT_EQ(moved[1].city, moved[0].postcode);
    EXPECT_EQ(moved[2].at.lon, 9.7);
}

TEST(PostcodeList, CodesBecomeTheTokensOfTheList) {
    const struct {
        const char16_t* code;
        const char* token;
    } cases[] = {{u"9494", "9-494"}, {u"30059", "30-059"}, {u"30-059", "30-059"}, {u"949", ""}, {u"123456", ""},
                 {u"FL-9494", ""},   {u"94 94", ""},       {u"3-0059", ""},       {u"", ""}};
    for (const auto& c : cases) EXPECT_EQ(postcodeToken(c.code), c.token) << platform::toUtf8(c.code);
}

TEST_F(Municipality, TheTownsOfTheAddressesCarryTheirPostcodes) {
    addresses.add({u"5", u"Städtle", u"Vaduz", u"FL-9490", {9.5227, 47.1401}});
    const CPSettlementFiling filing(places, addresses, nullptr, report);
    // Vaduz lies in a postal boundary of its own as well.
    const std::vector<SPPostalArea> areas{
        {u"9491", {{{9.51, 47.13}, {9.53, 47.13}, {9.53, 47.15}, {9.51, 47.15}, {9.51, 47.13}}}}};
    const std::string list = postcodeList(
        places, addresses, areas, [&](const std::u16string& town) { return filing.town(town); },
        [](const SPGeoPoint& at) { return std::u16string(at.lat > 47.2 ? u"Gamprin;Unterland" : u"Vaduz Oberland"); },
        report);
    EXPECT_EQ(list,
              "KOD;MIEJSCOWOSC;ULICA;NUMERY;GMINA;POWIAT\r\n"
              "9-487;Gamprin-Bendern;;;Gamprin Unterland;Gamprin Unterland\r\n"
              "9-490;Vaduz;;;Vaduz Oberland;Vaduz Oberland\r\n"
              "9-491;Vaduz;;;Vaduz Oberland;Vaduz Oberland\r\n");
    EXPECT_EQ(report.skipped["postcode that is no number of four or five digits (left out)"], 1u);
}

// Both towns' addresses around a village on their border, more of the
// neighbour's nearer it: the boundaries say which town it belongs to.
//
//     Gamprin-Bendern  (north of 47.2118, its unit 1)
//     . . . . . . . . . . Bendern   (south of the line, in Vaduz's unit 2)
//     Vaduz
TEST_F(Municipality, AVillageOnABorderLiesInTheTownOfItsUnit) {
    for (int n = 0; n < 6; ++n)
        addresses.add({u"9", u"Grenzweg", u"Gamprin-Bendern", u"9487", {9.5058 + n * 0.0001, 47.2125}});
    for (int n = 0; n < 2; ++n) addresses.add({u"8", u"Rheinweg", u"Vaduz", u"9490", {9.5060, 47.2108}});
    places[indexOf(u"Bendern")].lat = 47.2115;
    std::vector<SPPlace> again = places;
    const auto unitAt = [](const SPGeoPoint& at) { return at.lat >= 47.2118 ? 1 : 2; };
    const CPSettlementFiling withUnits(places, addresses, unitAt, report);
    EXPECT_EQ(places[indexOf(u"Bendern")].town, indexOf(u"Vaduz"));
    // Without boundaries the nearest addresses decide.
    const CPSettlementFiling withoutUnits(again, addresses, nullptr, report);
    const auto townOfBendern = again[indexOf(u"Bendern")].town;
    ASSERT_TRUE(townOfBendern);
    EXPECT_EQ(again[*townOfBendern].name, u"Gamprin-Bendern");
}

// A house or two of a town given another town's code: a large share of
// neither the town nor the code, so neither town lists the other's code. A
// code that many towns share, and one of the towns' several codes, stay.
TEST(PostcodeList, LeavesOutTheCodeOfAnotherTownOnAFewAddresses) {
    std::vector<SPPlace> places{{u"Vaduz", 4004, 9.52, 47.14},
                                {u"Schaan", 4004, 9.51, 47.17},
                                {u"Au", 4002, 9.60, 47.30},
                                {u"Berg", 4002, 9.61, 47.31}};
    CPAddressBook book;
    for (int n = 0; n < 40; ++n) {
        book.add({u"1", u"Städtle", u"Vaduz", u"9490", {9.52, 47.14}});
        book.add({u"2", u"Feldkircherstrasse", u"Schaan", n % 2 ? u"9494" : u"9495", {9.51, 47.17}});
    }
    book.add({u"3", u"Zollstrasse", u"Schaan", u"9490", {9.515, 47.15}});
    book.add({u"4", u"Grenzweg", u"Vaduz", u"9494", {9.515, 47.15}});
    for (int n = 0; n < 3; ++n) {
        book.add({u"5", u"Dorf", u"Au", u"9470", {9.60, 47.30}});
        book.add({u"6", u"Dorf", u"Berg", u"9470", {9.61, 47.31}});
    }
    SPBuildReport report;
    const std::string list = postcodeList(
        places, book, {},
        [&](const std::u16string& town) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < places.size(); ++i)
                if (places[i].name == town) return i;
            return std::nullopt;
        },
        [](const SPGeoPoint&) { return std::u16string(u"Land"); }, report);
    EXPECT_EQ(list,
              "KOD;MIEJSCOWOSC;ULICA;NUMERY;GMINA;POWIAT\r\n"
              "9-470;Au;;;Land;Land\r\n"
              "9-470;Berg;;;Land;Land\r\n"
              "9-490;Vaduz;;;Land;Land\r\n"
              "9-494;Schaan;;;Land;Land\r\n"
              "9-495;Schaan;;;Land;Land\r\n");
    EXPECT_EQ(report.skipped["address postcode of another town (left out)"], 2u);
}
