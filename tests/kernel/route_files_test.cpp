// Route files saved and loaded by path: written beside the target and renamed
// over it, read back into the calculator, and refused without harm when the
// file is not a route.

#include <gtest/gtest.h>

#include "attach/route_files.h"
#include "kernel_fixture.h"
#include "routing/calculator/route_calculator.h"
#include "support/failing_flush.h"
#include "support/test_data.h"

namespace kerneltest {
namespace {

using base::S_OK;

/// Puts stops at the given positions without binding them: a file needs no map.
void setStops(routing::CPMemoryRouteCalculatorImplementation& calc, std::initializer_list<base::SPDPoint> at) {
    routing::CPStopList stops;
    for (const base::SPDPoint& p : at)
        base::ignoreResult(
            stops.insertStop(stops.getStopCount(), routing::CPStop(nullptr, p, 0.0, routing::kRouteTypeQuickest)),
            "setup: the checks that follow see what it did");
    calc.getStopList().replaceStops(stops);
}

std::vector<base::SPDPoint> positions(routing::CPMemoryRouteCalculatorImplementation& calc) {
    std::vector<base::SPDPoint> out;
    for (int i = 0; i < calc.getStopCount(); ++i) out.push_back(calc.getStop(i)->getPosition());
    return out;
}

TEST(RouteFiles, ASavedRouteReplacesTheFileWholeAndLoadsBack) {
    testsupport::TempFolder folder;
    const fs::path file = folder / "trip.route";
    writeText(file, "an older file");
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    ASSERT_EQ(routing::getRouteCalculator(&calc), S_OK);
    setStops(*calc, {{100, 200}, {300, 400}, {500, 600}});
    ASSERT_EQ(kernel::saveRoute(programPath(file).c_str()), S_OK);
    EXPECT_EQ(readText(file).substr(0, 5), "Route");
    EXPECT_FALSE(fs::exists(folder / "trip.route.new")) << "nothing is left beside the file";

    setStops(*calc, {{1, 1}});
    ASSERT_EQ(kernel::loadRoute(programPath(file).c_str()), S_OK);
    EXPECT_EQ(positions(*calc), (std::vector<base::SPDPoint>{{100, 200}, {300, 400}, {500, 600}}));

    writeText(folder / "notes.txt", "Routes I like");
    EXPECT_EQ(kernel::loadRoute(programPath(folder / "notes.txt").c_str()), base::E_FAIL);
    EXPECT_NE(kernel::loadRoute(programPath(folder / "missing.route").c_str()), S_OK);
    EXPECT_EQ(positions(*calc).size(), 3u) << "the loaded route stays";

    // A folder stands where the file would go: the save fails and leaves nothing behind.
    fs::create_directories(folder / "taken.route");
    EXPECT_NE(kernel::saveRoute(programPath(folder / "taken.route").c_str()), S_OK);
    EXPECT_FALSE(fs::exists(folder / "taken.route.new"));
    base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
}

// A route reaches the disk before it counts: a new file the disk cannot flush leaves the saved one, and a folder
// that cannot keep the rename is reported.
TEST(RouteFiles, ARouteTheDiskCannotKeepIsReported) {
    for (const char* refused : {"trip.route.new", "."}) {
        testsupport::TempFolder folder;
        const fs::path file = folder / "trip.route";
        base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
        ASSERT_EQ(routing::getRouteCalculator(&calc), S_OK);
        setStops(*calc, {{100, 200}, {300, 400}});
        ASSERT_EQ(kernel::saveRoute(programPath(file).c_str()), S_OK);
        const std::string saved = readText(file);
        setStops(*calc, {{7, 7}, {8, 8}, {9, 9}});
        const bool folderRefused = std::string(refused) == ".";
        {
            const testsupport::FailingFlush failing(folderRefused ? folder.path() : folder / refused);
            EXPECT_NE(kernel::saveRoute(programPath(file).c_str()), S_OK) << refused;
            EXPECT_EQ(failing.refused(), 1) << refused;
        }
        EXPECT_EQ(readText(file) == saved, !folderRefused) << refused;
        EXPECT_FALSE(fs::exists(folder / "trip.route.new")) << refused;
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    }
}

}  // namespace
}  // namespace kerneltest
