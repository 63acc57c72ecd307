// Trip packages read from bytes laid out in the test, part table and all.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "attach/route_files.h"
#include "base/io/disk_file.h"
#include "base/io/mem_file.h"
#include "data/object_cache.h"
#include "device/app/navigation_controller.h"
#include "device/app/trip_package.h"
#include "platform/os/text.h"
#include "platform/window/screen_host.h"
#include "routing/calculator/route_calculator.h"
#include "support/test_data.h"

namespace {

using device::CPTripPackage;

/// A package of the given length whose table holds the given offsets; the rest of the table is 0.
std::string package(const std::map<int, std::uint32_t>& offsets, std::size_t length,
                    const std::string& head = "Wycieczki1.0") {
    // The head is expected to be 12 bytes long, as the table is written right behind it.
    std::string bytes = head;
    // Grown to at least 76 bytes, which is 12 for the head and 16 entries of 4, so that the table
    // can be written whole even when a shorter package is wanted.
    bytes.resize(std::max<std::size_t>(length, 76), 'x');
    for (int i = 0; i < 16; ++i) {
        const auto it = offsets.find(i);
        const std::uint32_t value = it == offsets.end() ? 0 : it->second;
        // The lowest byte comes first: 300, or 0x12C, is stored as 2C 01 00 00.
        for (int b = 0; b < 4; ++b) bytes[12 + 4 * i + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
    }
    // Cuts the bytes back to the wanted length, which is how a package with a cut table or a short
    // head is made.
    bytes.resize(length);
    return bytes;
}

class TripPackage : public ::testing::Test {
protected:
    /// The program path of a file written with the bytes.
    std::u16string file(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the path is handed out.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        // Gives the path the form the program uses, with a drive and backslashes: /tmp/a/trip.wyc
        // becomes C:\tmp\a\trip.wyc.
        std::u16string path = u"C:" + platform::fromUtf8((folder / name).string());
        for (auto& c : path)
            if (c == u'/') c = u'\\';
        return path;
    }
    testsupport::TempFolder folder;
};

TEST_F(TripPackage, PartsRunToTheNextPartPresentOrTheEnd) {
    // Entries 1 to 14 are 0 and are passed over, so part 0 runs from 76 to 300, which is 224
    // bytes, and part 15 from 300 to the end at 1000, which is 700.
    const std::u16string path = file("trip.wyc", package({{0, 76}, {15, 300}}, 1000));
    EXPECT_EQ(CPTripPackage::isPackage(path.c_str()), 1);
    EXPECT_EQ(CPTripPackage::getPartOffset(path.c_str(), 0), 76);
    EXPECT_EQ(CPTripPackage::getPartSize(path.c_str(), 0), 224);
    EXPECT_EQ(CPTripPackage::getPartOffset(path.c_str(), 15), 300);
    EXPECT_EQ(CPTripPackage::getPartSize(path.c_str(), 15), 700);
    EXPECT_EQ(CPTripPackage::getPartOffset(path.c_str(), 7), -1) << "an unused part is absent";
}

TEST_F(TripPackage, APackageWithoutItineraryStillHasItsRoute) {
    const std::u16string path = file("route.wyc", package({{15, 76}}, 200));
    EXPECT_EQ(CPTripPackage::getPartOffset(path.c_str(), CPTripPackage::kItineraryPart), -1);
    EXPECT_EQ(CPTripPackage::getPartSize(path.c_str(), CPTripPackage::kItineraryPart), -1);
    // The last part takes the rest of the file: 200 less 76.
    EXPECT_EQ(CPTripPackage::getPartSize(path.c_str(), CPTripPackage::kRoutePart), 124);
}

TEST_F(TripPackage, OnlyTheSignatureAndVersionOneMakeAPackage) {
    // The first case has no parts and is still a package, as the signature alone decides. The
    // short one has 11 bytes, one fewer than the signature with its version needs.
    const struct {
        const char* name;
        std::string bytes;
        int package;
    } cases[] = {
        {"v1.wyc", package({}, 76), 1},
        {"v2.wyc", package({}, 76, "Wycieczki2.0"), 0},
        {"other.wyc", package({}, 76, "Wycieczka1.0"), 0},
        {"short.wyc", std::string("Wycieczki1."), 0},
        {"empty.wyc", std::string(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CPTripPackage::isPackage(file(c.name, c.bytes).c_str()), c.package) << c.name;
    // A file that cannot be opened gives the same answers as one that is no package or lacks the
    // part.
    EXPECT_EQ(CPTripPackage::isPackage(u"C:\\no\\such\\file.wyc"), 0);
    EXPECT_EQ(CPTripPackage::getPartOffset(u"C:\\no\\such\\file.wyc", 15), -1);
}

TEST_F(TripPackage, ADamagedTableGivesNoPartInsteadOfANegativeOrOverlongOne) {
    // In the first case the next offset is smaller, and 100 less 300 would be a negative size. An
    // offset of 11 still lies in the 12 bytes of the signature, while 12 is the first one accepted
    // and gives 400 less 12, or 388. The last package ends after 20 bytes, in the middle of its
    // table.
    const struct {
        std::map<int, std::uint32_t> offsets;
        std::size_t length;
        int part;
        std::int64_t size;
    } cases[] = {
        {{{0, 300}, {15, 100}}, 400, 0, -1},  // the route before the itinerary
        {{{15, 5000}}, 400, 15, -1},          // past the end of the file
        {{{0, 76}, {15, 5000}}, 400, 0, -1},  // the next part past the end
        {{{15, 11}}, 400, 15, -1},            // inside the signature
        {{{15, 12}}, 400, 15, 388},           // the table itself is a region of the file
        {{{0, 76}}, 20, 0, -1},               // a cut table
    };
    for (const auto& c : cases) {
        const std::u16string path = file("damaged.wyc", package(c.offsets, c.length));
        EXPECT_EQ(CPTripPackage::getPartSize(path.c_str(), c.part), c.size) << c.length << " " << c.part;
    }
    // Part numbers run from 0 to 15, so 16 lies behind the table and must be refused rather than
    // read from the bytes that follow.
    EXPECT_EQ(CPTripPackage::getPartSize(file("any.wyc", package({{15, 76}}, 100)).c_str(), 16), -1);
}

/// Route import of trip packages and route files, on a calculator whose stops need no map.
class TripImport : public TripPackage {
protected:
    void SetUp() override {
        ASSERT_EQ(routing::getRouteCalculator(&calc), base::S_OK);
        // Keeps the texts shown to the user, so that the tests can tell a silent refusal from a
        // reported failure.
        platform::setMessageBoxHandler([this](const std::u16string& text, const std::u16string&, std::uint32_t) {
            told.push_back(platform::toUtf8(text));
            return platform::IDOK;
        });
    }
    void TearDown() override {
        // The handler points at this fixture, so it is taken away first.
        platform::setMessageBoxHandler({});
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        // This reference is given up before the shared calculator is released, so that the fixture
        // does not keep it alive.
        calc = nullptr;
        // It made the road graph of no map at all: a later map gets its own.
        routing::releaseRouteCalculator();
        data::releaseRoadGraph();
    }
    // Puts a new list in place of the old one, so the calculator then has just these stops, in the
    // given order.
    void setStops(std::initializer_list<base::SPDPoint> at) {
        routing::CPStopList stops;
        for (const base::SPDPoint& p : at)
            base::ignoreResult(
                stops.insertStop(stops.getStopCount(), routing::CPStop(nullptr, p, 0.0, routing::kRouteTypeQuickest)),
                "setup: the checks that follow see what it did");
        calc->getStopList().replaceStops(stops);
    }
    /// The bytes of a route file of the calculator's stops.
    std::string savedRoute() {
        // Writing an empty file is a short way to get a path in the form the program uses;
        // saveRoute then fills it.
        const std::u16string path = file("saved.qv", "");
        EXPECT_EQ(kernel::saveRoute(path.c_str()), base::S_OK);
        std::ifstream in(folder / "saved.qv", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> shortNames() const {
        std::vector<std::string> out;
        for (int i = 0; i < calc->getStopCount(); ++i)
            out.push_back(platform::toUtf8(calc->getStop(i)->getShortName().getTextPtr()));
        return out;
    }
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    std::vector<std::string> told;
    // One line for each stop, in the order of the route. The names in braces differ from what the
    // stops of setStops carry, so finding them later proves that the itinerary was read.
    const std::string itinerary = "{STOP1} 100 200 {Dom} {Dom} 1 {}\r\n{STOP2} 300 400 {Praca} {Praca} 0 {}\r\n";
};

TEST_F(TripImport, APackageGivesTheRouteOfItsRoutePartAndNamesTheStopsFromItsItinerary) {
    setStops({{100, 200}, {300, 400}});
    const std::string route = savedRoute();
    // The route follows the itinerary directly, so its offset depends on the length of that text
    // and has to be known before the table is written.
    const std::uint32_t routeAt = 76 + static_cast<std::uint32_t>(itinerary.size());
    std::string bytes = package({{0, 76}, {15, routeAt}}, 76);
    bytes += itinerary + route;
    const std::u16string path = file("trip.wyc", bytes);
    // A single stop elsewhere, so that two stops after the import can only have come from the
    // package.
    setStops({{1, 1}});

    device::CPNavigationController controller;
    EXPECT_EQ(controller.importRouteFile(path.c_str()), 1);
    ASSERT_EQ(calc->getStopCount(), 2);
    // The position comes from the route part, and the names checked next from the itinerary.
    EXPECT_EQ(calc->getStop(1)->getPosition(), base::SPDPoint(300, 400));
    EXPECT_EQ(shortNames(), (std::vector<std::string>{"Dom", "Praca"}));
    EXPECT_TRUE(told.empty());

    // Without its signature, or without a route part, a package is not imported at all, and says nothing.
    setStops({{1, 1}});
    // The same bytes with another version in the first 12, so the signature is the one reason for
    // the refusal.
    EXPECT_EQ(controller.importRouteFile(file("other.wyc", "Wycieczki2.0" + bytes.substr(12)).c_str()), 0);
    // The itinerary is there but entry 15 is 0, so there is no route to import.
    EXPECT_EQ(controller.importRouteFile(file("empty.wyc", package({{0, 76}}, 76) + itinerary).c_str()), 0);
    EXPECT_EQ(calc->getStopCount(), 1);
    EXPECT_TRUE(told.empty());

    // A route part that is no route: the user is told, and the stops stay.
    EXPECT_EQ(controller.importRouteFile(file("broken.wyc", package({{15, 76}}, 76) + "not a route").c_str()), 1);
    EXPECT_EQ(told.size(), 1u) << "the route import failed";
    EXPECT_EQ(calc->getStopCount(), 1);
}

TEST_F(TripImport, ARouteFileTakesTheNamesOfTheTextBesideIt) {
    setStops({{100, 200}, {300, 400}});
    const std::string route = savedRoute();
    setStops({{1, 1}});
    const std::u16string path = file("commute.qv", route);
    // The text is found by its name, which is that of the route file with another ending.
    file("commute.txt", itinerary);
    EXPECT_EQ(device::CPNavigationController().importRouteFile(path.c_str()), 1);
    EXPECT_EQ(shortNames(), (std::vector<std::string>{"Dom", "Praca"}));
    EXPECT_EQ(device::CPNavigationController().importRouteFile(u"C:\\no\\such.qv"), 0);
}

TEST(TripPackageFile, ReadingTheTableKeepsTheFilesPosition) {
    const std::string bytes = package({{0, 76}, {15, 90}}, 120);
    base::CPMemFile file;
    ASSERT_EQ(file.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr), 0);
    // A place inside the table, neither the start nor the end, so a reader that leaves the file at
    // either would be noticed.
    ASSERT_EQ(file.seek(33, base::kSeekBegin), 0);
    // Part 0 ends where part 15 begins: 90 less 76 is 14.
    EXPECT_EQ(CPTripPackage::getPartSize(file, 0), 14);
    EXPECT_EQ(CPTripPackage::getPartOffset(file, 15), 90);
    std::uint32_t position = 0;
    // The two calls above moved about in the file to read the table; a caller in the middle of its
    // own reading must find its place again.
    EXPECT_EQ(file.getPosition(position), base::S_OK);
    EXPECT_EQ(position, 33u);
}

}  // namespace
