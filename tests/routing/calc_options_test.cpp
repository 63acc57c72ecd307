// Calculation options, route settings and the cost terms of the graph knowledge.

#include "routing/search/calc_options_mgr.h"

#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "config/flavour.h"
#include "config/settings_loader.h"
#include "platform/os/path.h"
#include "platform/os/registry_store.h"
#include "search_fixture.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using routetest::Knowledge;

// Checks the numbers behind the route search: class speeds and flags per route type, cost terms in
// seconds, and how options and settings are stored. Most tests fill a Knowledge, call
// computeSearchSpeeds with a route type and read the effective values, which are kept apart from
// the options they derive from. The settings tests run once per flavour on stores of their own,
// writing raw values and reading them back through the settings class. kMs turns km/h into m/s,
// being 1 / 3.6.
constexpr float kMs = 0.2777778f;

/// What a storing archive wrote, and a loading archive over a copy of it.
struct Stored {
    // Declared before the archive, which takes its address when constructed.
    base::CPMemFile out{64};
    base::CPArchive archive{&out, base::kArchiveStore};
    std::vector<std::uint8_t> bytes;
    // Call it after the last write: bytes is a copy, and what is written later does not reach it.
    void finish() {
        std::uint32_t length = 0;
        EXPECT_EQ(out.getLength(length), base::S_OK);
        bytes.assign(out.getData(), out.getData() + length);
    }
};
struct Loaded {
    // Members are initialised in the order of their declaration: bytes takes over the vector
    // first, then file is laid over the member's buffer and the archive over file. Moving bytes
    // below file would hand the file an unfilled vector.
    explicit Loaded(std::vector<std::uint8_t> b) : bytes(std::move(b)), file(bytes.data(), bytes.size()) {}
    std::vector<std::uint8_t> bytes;
    base::CPMemFile file;
    base::CPArchive archive{&file, base::kArchiveLoad};
};

TEST(CalcOptions, SearchSpeedsFollowTheRouteType) {
    struct Case {
        int type;
        float precision;
        float blend;
        int roadClass;
        float speedKmh;  // before the conversion to m/s
        float heuristicFactor;
    };
    // The expected factors fit 1 + 0.6 * (1 + r) * (1 - precision), where r is 1 for type 2, the
    // blend for type 5 and 0 for the others. Type 5 with precision 0 and blend 0.5 gives 1 + 0.6 *
    // 1.5 = 1.9. The blend also draws a class from the fastest speed towards its own: 110 - 0.5 *
    // (110 - 20) = 65.
    const Case cases[] = {
        {2, 0.5f, 0.5f, 1, 110, 1.6f},  // r = 1: 1 + 1.2 * 0.5
        {2, 0.5f, 0.5f, 13, 20, 1.6f},  {2, 0.0f, 0.5f, 4, 75, 2.2f},
        {0, 0.0f, 0.5f, 13, 110, 1.6f},                                  // r = 0: every class as fast as the fastest
        {0, 1.0f, 0.5f, 1, 110, 1.0f},  {1, 0.5f, 0.5f, 13, 110, 1.3f},  // the shortest type ranks alike too
        {5, 0.0f, 0.5f, 13, 65, 1.9f},                                   // halfway between 20 and 110
        {5, 0.0f, 1.0f, 13, 20, 2.2f},  {4, 0.0f, 0.5f, 0, 30, 1.6f},    // walking: class 0 keeps its option speed
        {4, 0.0f, 0.5f, 9, 3.6f, 1.6f}, {6, 0.0f, 0.5f, 14, 110, 1.6f},
    };
    for (const Case& c : cases) {
        // A new object for each row, so no speed or setting carries over from the row before.
        Knowledge options;
        // Precision and blend must be set before computeSearchSpeeds, which works them into the
        // speeds and the factor.
        options.getRouteSettings().m_optimizationPrecision = c.precision;
        options.getRouteSettings().m_optimalRouteSpeedFactor = c.blend;
        options.computeSearchSpeeds(c.type);
        EXPECT_NEAR(options.getEffectiveClassSpeed(c.roadClass), c.speedKmh * kMs, 1e-4)
            << "type " << c.type << " class " << c.roadClass;
        EXPECT_NEAR(options.getHeuristicFactor(), c.heuristicFactor, 1e-5) << "type " << c.type;
    }
    // On foot class 5 moves at 3.6 km/h, which is 1 m/s. The maximum is still 30 km/h, because
    // class 0 keeps its option speed and counts towards it.
    Knowledge walking;
    walking.computeSearchSpeeds(4);
    EXPECT_NEAR(walking.getEffectiveClassSpeed(5), 1.0f, 1e-6);
    EXPECT_NEAR(walking.getMaxEffectiveSpeed(), 30 * kMs, 1e-5);
}

TEST(CalcOptions, OnlyRouteTypeZeroOpensMinorPathsAndClosesMotorways) {
    Knowledge options;
    options.computeSearchSpeeds(0);
    for (int c : {7, 14, 15}) EXPECT_EQ(options.getEffectiveClassFlag(c), 1) << c;
    for (int c : {1, 2, 8}) EXPECT_EQ(options.getEffectiveClassFlag(c), 0) << c;
    // The same object is used on purpose: the flags that type 0 turned round must come back from
    // the options when another type is computed.
    for (const int type : {1, 2}) {
        options.computeSearchSpeeds(type);
        EXPECT_EQ(options.getEffectiveClassFlag(1), 1) << type;
        EXPECT_EQ(options.getEffectiveClassFlag(7), 0) << type;
        EXPECT_EQ(options.getEffectiveClassFlag(14), 0) << type;
    }
    EXPECT_EQ(options.getOptionClassFlag(14), 0) << "the options themselves never change";
}

TEST(CalcOptions, CostParametersResetOneAtATime) {
    Knowledge options;
    base::ignoreResult(options.setCostParameters({1, 2, 3, 4}), "setup: the checks that follow see what it did");
    routing::SPCostParameters c;
    // The rows build on each other, since nothing is restored between them. Number 1 resets the
    // consumption out of the city to 8, number 2 the one in the city to 10, so the numbers do not
    // follow the order of the fields. Number 3 resets the fuel price to 4, while 0 and 9 change
    // nothing.
    const struct {
        int which;
        routing::SPCostParameters expected;
    } cases[] = {{0, {1, 2, 3, 4}}, {1, {1, 8, 3, 4}}, {2, {10, 8, 3, 4}}, {3, {10, 8, 4, 4}}, {9, {10, 8, 4, 4}}};
    for (const auto& k : cases) {
        base::ignoreResult(options.resetCostParameter(k.which), "setup: the checks that follow see what it did");
        base::ignoreResult(options.getCostParameters(&c), "setup: the checks that follow see what it did");
        EXPECT_EQ(c.fuelConsumptionCity, k.expected.fuelConsumptionCity) << k.which;
        EXPECT_EQ(c.fuelConsumptionOutCity, k.expected.fuelConsumptionOutCity) << k.which;
        EXPECT_EQ(c.fuelPrice, k.expected.fuelPrice) << k.which;
        EXPECT_EQ(c.tollRoadPrice, k.expected.tollRoadPrice) << k.which;
    }
    // The toll price kept its 4 through all the rows; this call brings it back to 12.
    base::ignoreResult(options.resetCostParameters(0), "setup: the checks that follow see what it did");
    base::ignoreResult(options.getCostParameters(&c), "setup: the checks that follow see what it did");
    EXPECT_EQ(c.tollRoadPrice, 12.0f);
    EXPECT_EQ(options.getUpdateOnChange(), 1);
}

TEST(CalcOptions, OptionsTravelThroughTheArchiveInTheirStoredOrder) {
    routing::CPInCalcOptions options;
    // Gives the values that are not set below a defined state before they are written.
    options.resetDefaults();
    base::ignoreResult(options.setClassSpeed(3, 91.5), "setup: the checks that follow see what it did");
    base::ignoreResult(options.setClassFlag(7, 1), "setup: the checks that follow see what it did");
    base::ignoreResult(options.setCostParameters({10, 8, 4, 12}), "setup: the checks that follow see what it did");
    Stored stored;
    ASSERT_EQ(options.serialize(stored.archive), base::S_OK);
    stored.finish();
    // Two counts, 16 ints, 16 doubles, four floats and the maximum speed.
    ASSERT_EQ(stored.bytes.size(), 4u + 16 * 4 + 4 + 16 * 8 + 4 * 4 + 8);
    float first = 0;
    // The costs begin at byte 4 + 64 + 4 + 128 = 200, after both arrays and their counts. Their
    // order in the archive is not that of the struct, which starts with the consumption in the
    // city. The bytes are copied out because the buffer holds no float object to point at.
    std::memcpy(&first, stored.bytes.data() + 4 + 64 + 4 + 128, 4);
    EXPECT_EQ(first, 4.0f) << "the fuel price leads the costs";
    // Gets no defaults, so the values checked below have to come from the archive.
    routing::CPInCalcOptions back;
    Loaded in(stored.bytes);
    ASSERT_EQ(back.serialize(in.archive), base::S_OK);
    double speed = 0;
    base::ignoreResult(back.getClassSpeed(3, &speed), "setup: the checks that follow see what it did");
    EXPECT_EQ(speed, 91.5);
    EXPECT_EQ(back.getClassFlag(7), 1);
    routing::SPCostParameters costs;
    base::ignoreResult(back.getCostParameters(&costs), "setup: the checks that follow see what it did");
    EXPECT_EQ(costs.fuelConsumptionCity, 10.0f);
    EXPECT_EQ(costs.tollRoadPrice, 12.0f);
}

TEST(CalcOptions, AForeignClassCountLeavesTheOptionsAlone) {
    Stored stored;
    // The options hold 16 classes, so a count of 32 does not fit them.
    stored.archive << std::int32_t{32};
    // Forty ones are more than the 32 flags announced, so the failure cannot come from running out
    // of data. If the flags were taken over before the count was checked, class 7 would read 1 at
    // the end and not its default 0.
    for (int i = 0; i < 40; ++i) stored.archive << std::int32_t{1};
    stored.finish();
    routing::CPInCalcOptions options;
    options.resetDefaults();
    Loaded in(stored.bytes);
    EXPECT_EQ(options.serialize(in.archive), base::E_FAIL);
    EXPECT_EQ(options.getClassFlag(7), 0);
}

TEST(GraphKnowledge, CostTermsInSeconds) {
    Knowledge k;
    k.computeSearchSpeeds(2);
    // 99 m plus 1 on a class-4 road at 75 km/h.
    const routing::SPLinkAttributes link{99, 0, 4};
    // 75 km/h is 20.83 m/s, so 100 m take 4.8 s. The turnaround comes to 300 m at the same speed,
    // 14.4 s.
    EXPECT_NEAR(k.linkTravelTime(link), 100.0f / (75 * kMs), 1e-3);
    EXPECT_NEAR(k.turnaroundCost(link), 300.0f / (75 * kMs), 1e-3);
    // The argument is the square of the distance, so callers need no root of their own. For 1000 m
    // that is 1e6: 1000 / 30.56 = 32.7 s, times 1.6 about 52.4 s. Zero must give exactly zero.
    EXPECT_EQ(k.heuristic(0.0f), 0.0f);
    // 1000 m at 110 km/h, times the factor 1.6 of quickest routes; the root is good to 0.2 %.
    EXPECT_NEAR(k.heuristic(1000.0f * 1000.0f), 1000.0f / (110 * kMs) * 1.6f, 0.1f);
    // Takes two points and squares the offsets itself: 600 and 800 give 360000 + 640000 = 1e6, the
    // same 1000 m as above.
    EXPECT_NEAR(k.heuristicBetween(0, 0, 600, 800), k.heuristic(1000.0f * 1000.0f), 1e-3);
}

TEST(GraphKnowledge, PreferredLinksRampInNearTheTarget) {
    Knowledge k;
    k.computeSearchSpeeds(2);
    // Ramp and distance are both squares, here of 1000 m.
    const float x = 1000.0f * 1000.0f;
    // Up to twice the ramp value the multiplier stays 1, then it falls evenly and reaches the
    // factor at four times. At 3x half of the way is done: 1 - 0.5 * 0.5 = 0.75. A ramp of 0
    // applies the factor at once. In the last row the ramp alone would give about 0.93, but 9.1e8
    // exceeds 30000 squared, 9e8, and the full factor holds.
    struct Case {
        float ramp, factor, d, expected;
    } cases[] = {{0, 0.5f, 10.0f, 0.5f}, {x, 0.5f, 4 * x, 0.5f}, {x, 0.5f, x, 1.0f},        {x, 0.5f, 3 * x, 0.75f},
                 {x, 1.0f, 3 * x, 1.0f}, {x, 0.5f, 2 * x, 1.0f}, {4e8f, 0.5f, 9.1e8f, 0.5f}};  // beyond 30 km the full
                                                                                               // preference
    for (const Case& c : cases) {
        k.setPreferenceRampDistance(c.ramp);
        k.setPreferredLinkFactor(c.factor);
        EXPECT_NEAR(k.preferredLinkMultiplier(c.d), c.expected, 1e-6) << c.ramp << " " << c.d;
    }
}

TEST(GraphKnowledge, LinkSetsAreLookedUpSorted) {
    Knowledge k;
    // An empty set answers no and needs no sorting first.
    EXPECT_FALSE(k.isAvoidedLink(5));
    // Filled through the reference, out of order and with one link twice; the duplicate must not
    // disturb the lookup.
    k.getAvoidedLinks() = {0x03000009, 0x01000002, 0x03000009, 0x02000001};
    k.getPreferredLinks() = {0x02000001};
    // Has to follow any filling by hand, because the lookups expect sorted arrays.
    k.sortLinkArrays();
    EXPECT_TRUE(k.isAvoidedLink(0x02000001));
    EXPECT_TRUE(k.isPreferredLink(0x02000001));
    EXPECT_TRUE(k.isAvoidedLink(0x03000009));
    EXPECT_FALSE(k.isAvoidedLink(0x03000008));
    // In the avoided set only: the two sets are looked up separately.
    EXPECT_FALSE(k.isPreferredLink(0x03000009));
}

TEST(GraphKnowledge, ChangingAClassInvalidatesTheRoute) {
    Knowledge k;
    // Raised by hand, as no route is calculated here; the change must clear it.
    k.getRunState().routeValid = 1;
    base::ignoreResult(k.changeClassSpeed(4, 60.0), "setup: the checks that follow see what it did");
    EXPECT_EQ(k.getRunState().routeValid, 0);
    EXPECT_EQ(k.changes, 1);
    double speed = 0;
    base::ignoreResult(k.getOptions().getClassSpeed(4, &speed), "setup: the checks that follow see what it did");
    EXPECT_EQ(speed, 60.0);
    // Raised again because the speed change has already cleared it.
    k.getRunState().routeValid = 1;
    base::ignoreResult(k.changeClassFlag(7, 1), "setup: the checks that follow see what it did");
    // The effective flag follows at once, without another computeSearchSpeeds, and the option
    // takes the same value.
    EXPECT_EQ(k.getEffectiveClassFlag(7), 1);
    EXPECT_EQ(k.getOptionClassFlag(7), 1);
    EXPECT_EQ(k.getRunState().routeValid, 0);
}

class RouteSettings : public ::testing::TestWithParam<kernel::FlavourKind> {
protected:
    // Closes the stores while the temporary folder and the redirections still stand, as the
    // members are destroyed only after TearDown.
    void TearDown() override { kernel::CPSettingsLoader::closeAll(); }
    // Puts a raw number under the route key of the current flavour, past the range checks of the
    // settings class. The loader is closed before the test loads, so the value is read from the
    // store.
    void write(const char16_t* name, std::uint32_t value) {
        kernel::CPSettingsLoader loader;
        routing::CPRouteCalculatorAppConfig settings;
        EXPECT_EQ(settings.openUserKey(loader, settings.getRouteKeyPath().c_str()), base::S_OK);
        ASSERT_EQ(loader.writeDWord(value, name), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    // The same for settings kept as text, such as the factors with a fraction.
    void writeText(const char16_t* name, const char16_t* value) {
        kernel::CPSettingsLoader loader;
        routing::CPRouteCalculatorAppConfig settings;
        EXPECT_EQ(settings.openUserKey(loader, settings.getRouteKeyPath().c_str()), base::S_OK);
        ASSERT_EQ(loader.writeString(value, name), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }

    // Must stay the first member: the registry file and the settings folder below take their paths
    // from it.
    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{GetParam()};
    // The values written are this test's own: later tests read the stores found at entry.
    testsupport::ScopedRegistryFile registryFile{folder / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder{folder.path()};
};

TEST_P(RouteSettings, AnEmptyKeyLoadsItsFallbacks) {
    routing::CPRouteCalculatorAppConfig settings;
    // Differs from the fallback of 10, so a load that skipped the field would show.
    settings.m_fuelConsumptionCity = 1.0f;
    // Tells the flavours apart: the PC replaces it with its fallback 1, while the device does not
    // touch it.
    settings.m_poiWarningCategories[0] = 0;
    const bool device = GetParam() == kernel::FlavourKind::device;
    EXPECT_EQ(settings.getRouteKeyPath(),
              device ? u"SOFTWARE\\TAWQ\\Wendar\\Route\\2.1" : u"SOFTWARE\\TAWQ\\Wendar Professional\\Route\\1.5");
    // On the PC the result is a failure although the fallbacks are in place, so a failed load does
    // not mean unusable settings.
    const base::HRESULT hr = settings.load();
    EXPECT_EQ(settings.m_fuelConsumptionCity, 10.0f);
    EXPECT_EQ(settings.m_fuelConsumptionOutCity, 8.0f);
    EXPECT_EQ(settings.m_poiWarningCategories[0], device ? 0 : 1) << "the device keeps no warning values";
    if (device) {
        EXPECT_EQ(hr, base::S_OK);
    } else {
        EXPECT_TRUE(base::failed(hr)) << "the last warning text is missing";
    }
}

TEST_P(RouteSettings, StoredValuesAreRepairedIntoTheirRanges) {
    // Costs are stored in hundredths: 750 is read as 7.5.
    write(u"FuelConsumptCity", 750);
    write(u"StartNavMode", 3);
    write(u"Speed11", 70);
    write(u"FirstFastRecalcDist", 0);
    // The three texts lie outside their ranges and are moved to the nearest limit: 0.05 up to 0.1,
    // 7 down to 1, -5 up to 0.
    writeText(u"RecalcPreferenceFactor", u"0.05");
    writeText(u"OptimizationPrecision", u"7");
    writeText(u"TurnaroundPenalty", u"-5");
    routing::CPRouteCalculatorAppConfig settings;
    (void)settings.load();  // on the PC the warning texts are missing: "not found", the rest read
    EXPECT_EQ(settings.m_fuelConsumptionCity, 7.5f);
    EXPECT_EQ(settings.m_startNavMode, 1);
    EXPECT_EQ(settings.m_speeds[8], 70) << "Speed11 is road class 8";
    EXPECT_EQ(settings.m_firstFastRecalcDist, 4000.0f) << "a zero distance is ignored";
    EXPECT_FLOAT_EQ(settings.m_recalcPreferenceFactor, 0.1f);
    EXPECT_EQ(settings.m_optimizationPrecision, 1.0f);
    EXPECT_EQ(settings.m_turnaroundPenalty, 0.0f);
    // 7.499 is 749.9 hundredths and is stored as 750; cutting off instead of rounding would bring
    // back 7.49.
    settings.m_fuelConsumptionCity = 7.499f;
    EXPECT_EQ(settings.save(), base::S_OK);
    routing::CPRouteCalculatorAppConfig again;
    // Succeeds in both flavours: the save has also written the warning texts whose absence made
    // the first load fail on the PC.
    EXPECT_EQ(again.load(), base::S_OK);
    EXPECT_EQ(again.m_fuelConsumptionCity, 7.5f) << "costs are stored in hundredths, rounded";
    EXPECT_EQ(again.m_speeds[8], 70);
}

TEST_P(RouteSettings, ASaveThatCannotReachTheDiskSaysSo) {
    routing::CPRouteCalculatorAppConfig settings;
    // Shows that the store can be written, so the later failure is due to the blocking folder.
    ASSERT_EQ(settings.save(), base::S_OK);
    // Gives the second save something new to write.
    settings.m_speeds[3] = 55;
    // Both stores write beside their file first; a folder standing there makes the write fail.
    const auto blocked = folder / (GetParam() == kernel::FlavourKind::device ? "user.ini.new" : "registry.new");
    std::filesystem::create_directory(blocked);
    EXPECT_TRUE(base::failed(settings.save()));
    // Taken away before TearDown closes the stores.
    std::filesystem::remove(blocked);
}

// Runs each test once per flavour; the names may hold only letters, digits and underscores, as
// they become part of the test name.
INSTANTIATE_TEST_SUITE_P(Flavours, RouteSettings,
                         ::testing::Values(kernel::FlavourKind::pc, kernel::FlavourKind::device),
                         [](const auto& info) { return info.param == kernel::FlavourKind::pc ? "Pc" : "Device"; });

}  // namespace
