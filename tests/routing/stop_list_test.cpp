// The stop list: kinds and indexes after every change, binding, archive.

#include "routing/stops/stop_list.h"

#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "data/object_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using routing::CPStop;
using routing::CPStopList;

// Exercises the stop list through small lists whose stops are named by single letters. listOf()
// builds a list by inserting at the end, a test changes it, and describe() turns the result into a
// short string of names and role digits while checking the stored indexes. The digits are 1 for
// the start, 2 for a waypoint, 3 for the destination and 4 for a stop with a stay. Binding,
// refused calls and the archive round trip are checked on the same kind of list. This mode lets a
// stop be inserted with no road graph loaded.
constexpr int kNoSearch = 7;

/// Stops named "A", "B", ... at x = 0, 100, ...; stays where radii are given.
CPStopList listOf(const std::string& names, const std::vector<double>& radii = {}) {
    CPStopList list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // radii may be shorter than names: the stops beyond its end get radius 0, so "ABC" with no
        // radii has no stays.
        const double radius = i < radii.size() ? radii[i] : 0.0;
        // Index i equals the current count, so this appends. A fatal ASSERT cannot be used here,
        // because it returns without a value and this function returns a list.
        EXPECT_EQ(list.bindAndInsertStop(static_cast<int>(i), nullptr,
                                         base::SPDPoint(100.0 * static_cast<double>(i), 0.0), radius, kNoSearch, false),
                  base::S_OK);
        // The second element is the terminator that setStopName() needs to find the end of the
        // one-letter name.
        const char16_t name[2] = {static_cast<char16_t>(names[i]), 0};
        base::ignoreResult(list.setStopName(static_cast<int>(i), name),
                           "setup: the checks that follow see what it did");
    }
    return list;
}

/// Names and kinds, "A1 B2 C3", and checks that every index is the position.
std::string describe(const CPStopList& list) {
    std::string out;
    for (int i = 0; i < list.getStopCount(); ++i) {
        const CPStop* stop = list.getStop(i);
        // Checked here so that each test that describes a list also proves that its stops were
        // renumbered after the change.
        EXPECT_EQ(stop->getIndex(), i);
        if (!out.empty()) out += ' ';
        out += static_cast<char>(stop->getName().getTextPtr()[0]);
        // Gives one readable character only while the role is between 0 and 9.
        out += static_cast<char>('0' + stop->getRole());
    }
    return out;
}

TEST(StopList, AStopMadeFromItsDescriptorKeepsARadiusOfOneOrMore) {
    struct Case {
        double radius;
        float stay;
        int roleInTheMiddle;
    };
    // Half a unit counts as no radius: the stop between two others is a plain waypoint.
    for (const Case c : {Case{0.5, 0.0f, routing::kStopWaypoint}, Case{2.0, 4.0f, routing::kStopWithStay},
                         Case{0.0, 0.0f, routing::kStopWaypoint}}) {
        // The descriptor says kStopWaypoint in all three cases, so the kStopWithStay expected for
        // radius 2.0 has to be worked out from the radius, not copied from here.
        const CPStop stop(
            routing::SPStopDescriptor{1, nullptr, 100.0, 0.0, c.radius, routing::kStopWaypoint, kNoSearch, 1, -1});
        EXPECT_FLOAT_EQ(stop.getStay(), c.stay) << c.radius;
        EXPECT_TRUE(stop.isPositionStop());
        EXPECT_EQ(stop.getIndex(), -1) << "outside a list";
        EXPECT_EQ(stop.getMode(), kNoSearch);
        // "AC" leaves room for the new stop at index 1, where it is neither start nor destination
        // and its radius decides the role.
        CPStopList list = listOf("AC");
        ASSERT_EQ(list.insertStop(1, stop), base::S_OK);
        EXPECT_EQ(list.getStop(1)->getRole(), c.roleInTheMiddle) << c.radius;
    }
}

TEST(StopList, KindsFollowEveryChange) {
    struct Case {
        const char* what;
        std::string names;
        std::vector<double> radii;
        // A plain function pointer, which the lambdas in the table convert to because they capture
        // nothing.
        void (*change)(CPStopList&);
        const char* expected;
    };
    // Roles depend on position, so a change at one end also alters stops that did not move. When A
    // leaves "ABC", B turns from 2 into 1. Moving stop 0 to index 3 of "ABCD" gives B, C, D, A:
    // the target is the index the stop has afterwards, and A turns from start into destination.
    const Case cases[] = {
        {"one stop", "A", {}, [](CPStopList&) {}, "A1"},
        {"two stops", "AB", {}, [](CPStopList&) {}, "A1 B3"},
        {"a stay in between", "ABC", {0, 50, 0}, [](CPStopList&) {}, "A1 B4 C3"},
        {"reversed",
         "ABC",
         {0, 50, 0},
         [](CPStopList& l) { base::ignoreResult(l.reverseStops(), "setup: the checks that follow see what it did"); },
         "C1 B4 A3"},
        {"last of two removed",
         "AB",
         {},
         [](CPStopList& l) { base::ignoreResult(l.removeLastStop(), "setup: the checks that follow see what it did"); },
         "A1"},
        {"first removed",
         "ABC",
         {},
         [](CPStopList& l) {
             base::ignoreResult(l.removeFirstStop(), "setup: the checks that follow see what it did");
         },
         "B1 C3"},
        {"start moved to the end",
         "ABCD",
         {},
         [](CPStopList& l) { base::ignoreResult(l.moveStop(0, 3), "setup: the checks that follow see what it did"); },
         "B1 C2 D2 A3"},
        {"flagged dropped",
         "ABCD",
         {},
         [](CPStopList& l) {
             // One flag for each stop, in list order: B and D go, and C becomes the destination.
             base::ignoreResult(l.removeFlaggedStops({0, 1, 0, 1}), "setup: the checks that follow see what it did");
         },
         "A1 C3"},
        {"a radius below 1 is none", "ABC", {0, 0.5, 0}, [](CPStopList&) {}, "A1 B2 C3"},
        {"cleared",
         "ABC",
         {},
         [](CPStopList& l) { base::ignoreResult(l.clearStops(), "setup: the checks that follow see what it did"); },
         ""},
    };
    for (const Case& c : cases) {
        CPStopList list = listOf(c.names, c.radii);
        c.change(list);
        EXPECT_EQ(describe(list), c.expected) << c.what;
    }
}

TEST(StopList, IndexCheckedOperationsRefuseOutsideTheList) {
    CPStopList list = listOf("AB");
    // With two stops the valid indexes are 0 and 1, so a move to 2 is refused although it is the
    // position just past the end.
    EXPECT_EQ(list.moveStop(0, 2), base::E_FAIL);
    EXPECT_EQ(list.moveStop(-1, 0), base::E_FAIL);
    EXPECT_EQ(list.setStopName(2, u"X"), base::E_FAIL);
    EXPECT_EQ(list.setStopType(-1, 5), base::E_FAIL);
    EXPECT_EQ(list.removeStop(5), base::E_FAIL);
    // Inserting at 2 would append to this list; 3 would leave a gap.
    EXPECT_EQ(list.bindAndInsertStop(3, nullptr, base::SPDPoint(0.0, 0.0), 0, kNoSearch, false), base::E_FAIL);
    EXPECT_EQ(list.getStop(2), nullptr);
    // None of the refused calls above may have changed names, order or roles.
    EXPECT_EQ(describe(list), "A1 B3");
    CPStopList empty;
    EXPECT_EQ(empty.removeLastStop(), base::E_FAIL);
    char16_t buffer[3];
    ASSERT_EQ(list.setStopName(0, u"Rynek"), base::S_OK);
    // The size counts the terminator, so a buffer of 3 holds two letters. The cut name still
    // counts as success.
    ASSERT_EQ(list.copyStopName(0, buffer, 3), base::S_OK);
    EXPECT_EQ(std::u16string(buffer), u"Ry");
}

TEST(StopList, AStopWithNoRoadNearIsRefused) {
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    CPStopList list = listOf("A");
    // Mode 2 asks for a road where kNoSearch does not, and the refused stop must not stay in the
    // list. The same point is accepted below with kNoSearch and the last argument true, which
    // makes it a stop on request.
    EXPECT_EQ(list.bindAndInsertStop(1, nullptr, base::SPDPoint(5.0, 5.0), 0, 2, false), routing::kErrNoRoadNearStop);
    EXPECT_EQ(describe(list), "A1");
    ASSERT_EQ(list.bindAndInsertStop(1, nullptr, base::SPDPoint(5.0, 5.0), 0, kNoSearch, true), base::S_OK);
    EXPECT_EQ(list.getStop(1)->getType(), routing::kStopTypeOnRequest);
}

TEST(StopList, StopsTravelThroughTheArchive) {
    CPStopList list = listOf("ABC");
    base::ignoreResult(list.setStopName(1, u"Łódź"), "setup: the checks that follow see what it did");
    base::ignoreResult(list.setStopNode(2, 0x03000007u), "setup: the checks that follow see what it did");
    base::CPMemFile out(64);
    base::CPArchive store(&out, base::kArchiveStore);
    ASSERT_EQ(list.serializeStops(store), base::S_OK);
    std::uint32_t length = 0;
    EXPECT_EQ(out.getLength(length), base::S_OK);
    std::vector<std::uint8_t> bytes(out.getData(), out.getData() + length);
    // The name goes in the 1250 code page: "Łódź" is four bytes.
    const std::vector<std::uint8_t> ansi{0xA3, 0xF3, 'd', 0x9F};
    // Looks for the name anywhere in the output, so the check does not depend on the layout of the
    // other fields.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), ansi.begin(), ansi.end()), bytes.end());

    base::CPMemFile in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    base::CPArchive load(&in, base::kArchiveLoad);
    // Starts with two other stops to show that loading replaces the content: the count must be 3
    // afterwards, not 5.
    CPStopList back = listOf("XY");
    ASSERT_EQ(back.serializeStops(load), base::S_OK);
    ASSERT_EQ(back.getStopCount(), 3);
    EXPECT_EQ(std::u16string(back.getStop(1)->getName().getTextPtr()), u"Łódź");
    EXPECT_EQ(back.getStop(2)->getNode(), 0x03000007u);
    // listOf() put the third stop at 100 * 2.
    EXPECT_EQ(back.getStop(2)->getPosition().x, 200.0);
    EXPECT_EQ(back.getStop(0)->getRole(), routing::kStopStart);
    EXPECT_EQ(back.getStop(2)->getRole(), routing::kStopDestination);

    // A stored count that cannot be a stop list leaves the list as it was.
    std::vector<std::uint8_t> damaged{0xFF, 0xFF, 0xFF, 0x7F};
    // Read low byte first, the four bytes make 2147483647, and no stop data follows them.
    base::CPMemFile bad(damaged.data(), 4);
    base::CPArchive badLoad(&bad, base::kArchiveLoad);
    EXPECT_EQ(back.serializeStops(badLoad), base::E_FAIL);
    EXPECT_EQ(back.getStopCount(), 3);
}

}  // namespace
