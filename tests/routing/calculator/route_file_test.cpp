// Route files on the sample town: every version is written and read back,
// each is also read from bytes laid out here field by field, and damaged
// files are refused without touching the route that was loaded before.

#include "routing/calculator/route_file.h"
#include "base/io/mem_file.h"
#include "geometry/geometry_collection.h"
#include "geometry/registration.h"
#include "town_fixture.h"

#include <cstring>
#include <limits>

namespace {

using calctest::SampleTown;

std::vector<std::uint8_t> bytesOf(const base::CPMemFile& file) {
    std::uint32_t length = 0;
    (void)const_cast<base::CPMemFile&>(file).getLength(length);  // a file that holds nothing stays at 0
    // The bytes are copied out, so they outlive the memory file that the callers keep on their
    // stack.
    return std::vector<std::uint8_t>(file.getData(), file.getData() + length);
}

/// Writes the calculator's route as a file of a version, the way the calculator saves version 5.
std::vector<std::uint8_t> writeRoute(std::uint16_t version) {
    base::CPMemFile file(256);
    base::CPArchive archive(&file, base::kArchiveStore);
    // The header comes from here and not from the writer: the five letters without a closing zero,
    // then the version in two bytes. The writer adds everything after those 7 bytes.
    archive.write(routing::kRouteFileMagic, sizeof(routing::kRouteFileMagic));
    archive << version;
    // No calculator is handed over, so the writer works on the shared one, and that must be the
    // calculator the test has planned its route in.
    EXPECT_TRUE(routing::createRouteWriter(version)->processFile(archive, nullptr)) << "version " << version;
    return bytesOf(file);
}

// The bytes are taken by value, since the memory file wants a pointer it could write through. The
// caller's copy stays unchanged and can be loaded again.
bool loadRoute(routing::CPMemoryRouteCalculatorImplementation& calc, std::vector<std::uint8_t> bytes) {
    base::CPMemFile file(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    base::CPArchive archive(&file, base::kArchiveLoad);
    return calc.loadRoute(archive);
}

/// Little-endian values appended one by one, as the file layout lists them.
struct SPBytes {
    std::vector<std::uint8_t> data;
    // The type given decides how many bytes are written, so callers name it for plain numbers:
    // put<std::uint16_t>(5) appends 05 00, while put(5) would append four bytes. Values follow one
    // another without padding. The bytes are copied as they lie in memory, which is little-endian
    // where the processor is.
    template <class T>
    SPBytes& put(T value) {
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        data.insert(data.end(), raw, raw + sizeof(T));
        return *this;
    }
    // Appends the letters without a closing zero and without a length; where the layout has a
    // length, the caller puts it first.
    SPBytes& text(const char* s) {
        data.insert(data.end(), s, s + std::strlen(s));
        return *this;
    }
    // Twelve bytes: the scale as a double and a 32-bit zero.
    SPBytes& referenceSystem(double metresPerUnit) { return put(metresPerUnit).put<std::int32_t>(0); }
    // An empty string takes five bytes, a zero byte and a 32-bit length of 0, so five of them take
    // 25.
    SPBytes& emptyStrings(int n) {
        for (int i = 0; i < n; ++i) put<std::uint8_t>(0).put<std::int32_t>(0);
        return *this;
    }
    SPBytes& append(const std::vector<std::uint8_t>& more) {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
};

// A stop as the file holds it, before loading has had its say: the role given here is written out,
// but a loaded stop gets its role from its place in the list and its radius.
struct SPStopRecord {
    double x, y;
    std::int32_t mode, role;
    const char* name;  // in code page 1250
};

class RouteFile : public SampleTown {
protected:
    void SetUp() override {
        // The town has to be set up first, because the calculator is made from it. The geometry
        // classes must be registered before a route file with lines in it is written or read.
        SampleTown::SetUp();
        geometry::registerGeometryClasses();
        calc = calculator();
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
    }

    /// Three stops across the town: a named start, a waypoint with a stay of 50 m and an unnamed end.
    void planRoute() {
        ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
        ASSERT_EQ(calc->addStop(middleOf(u"ulica Żeromskiego"), routing::kRouteTypePedestrian), base::S_OK);
        ASSERT_EQ(calc->addStop(middleOf(u"ulica Różana"), routing::kRouteTypeQuickest), base::S_OK);
        calc->getStop(0)->setName(u"Dom Łukasza");
        calc->getStop(1)->setName(u"Sklep");
        const double stay = 50.0 / metresPerUnit;
        // A stay is kept as the square of a distance in map units: 50 m at 0.5 m a unit is 100
        // units, stored as 10000. stopsSeen() takes the root to get back to metres.
        calc->getStopList().getStop(1)->setStay(static_cast<float>(stay * stay));
        // A copy, so that the list is not replaced from itself while it is being rebuilt.
        const routing::CPStopList withStay = calc->getStopList();
        calc->getStopList().replaceStops(withStay);  // which gives the waypoint its role
        // The speed, the flag, the costs and the two file values are picked so that the tests can
        // recognise them after a load.
        base::ignoreResult(calc->setOptionClassSpeed(3, 77.0), "setup: the checks that follow see what it did");
        base::ignoreResult(calc->setOptionClassFlag(5, 0), "setup: the checks that follow see what it did");
        routing::SPCostParameters costs;
        costs.fuelPrice = 6.5f;
        costs.tollRoadPrice = 12.0f;
        base::ignoreResult(calc->setCostParameters(costs), "setup: the checks that follow see what it did");
        calc->setRouteFileValue(7);
        calc->setRouteFileValue2(1);
    }

    // A stop reduced to what a file is expected to keep, so that whole lists can be compared in
    // one check. PrintTo is found by gtest and makes a failed comparison readable.
    struct SPStopSeen {
        base::SPDPoint at;
        int mode, role;
        std::u16string name;
        double stayMetres;
        bool operator==(const SPStopSeen&) const = default;
        friend void PrintTo(const SPStopSeen& s, std::ostream* out) {
            *out << "(" << s.at.x << ", " << s.at.y << ") mode " << s.mode << " role " << s.role << " \""
                 << platform::toUtf8(s.name) << "\" stay " << s.stayMetres;
        }
    };
    std::vector<SPStopSeen> stopsSeen() {
        std::vector<SPStopSeen> out;
        for (int i = 0; i < calc->getStopCount(); ++i) {
            const routing::CPStop& s = *calc->getStop(i);
            out.push_back({s.getPosition(), s.getMode(), s.getRole(), s.getName().getTextPtr(),
                           std::round(std::sqrt(s.getStay()) * metresPerUnit)});
        }
        return out;
    }

    std::vector<int> itemCodes() {
        std::vector<int> codes;
        for (const auto& item : calc->getDirections()) codes.push_back(item->getCode());
        return codes;
    }

    /// The body of a file of a version laid out from its field list, with one direction record.
    std::vector<std::uint8_t> assembled(std::uint16_t version, const std::vector<SPStopRecord>& stops,
                                        const std::vector<float>& radii) {
        SPBytes b;
        b.text("Route").put(version).put<std::int32_t>(static_cast<std::int32_t>(stops.size()));
        for (const SPStopRecord& s : stops) {
            // The 12345 is the stop's node. Loading takes it over for versions 2 and 3, and leaves
            // the node empty for 4 and 5.
            b.referenceSystem(metresPerUnit).put<std::int32_t>(12345).put<std::int32_t>(1).put(s.x).put(s.y);
            b.put(s.mode).put(s.role).put<std::int32_t>(0).put<std::int32_t>(0x1234);
            // The length counts bytes in code page 1250, where a Polish letter is one byte: "Łąka"
            // is written with length 4.
            b.put<std::int32_t>(static_cast<std::int32_t>(std::strlen(s.name))).text(s.name);
        }
        b.put<std::int32_t>(1);
        directionRecord(b, version);
        b.put<std::int32_t>(0).put<std::int32_t>(7);
        // Version 2 keeps its last three flags in single bytes and ends there. Later versions
        // widen them to 32 bits and add the options: sixteen class flags, sixteen class speeds and
        // the costs, with the same marked values as planRoute().
        if (version == 2) {
            b.put<std::uint8_t>(0).put<std::uint8_t>(1).put<std::uint8_t>(0);
        } else {
            b.put<std::int32_t>(0).put<std::int32_t>(1).put<std::int32_t>(0);
            b.put<std::int32_t>(16);
            for (int i = 0; i < 16; ++i) b.put<std::int32_t>(i == 5 ? 0 : 1);
            b.put<std::int32_t>(16);
            for (int i = 0; i < 16; ++i) b.put<double>(i == 3 ? 77.0 : 40.0);
            b.put(6.5f).put(7.0f).put(5.5f).put(12.0f).put(77.0);
        }
        // The radii stand at the very end with no count before them, so a reader can tell how many
        // there are just from the number of stops and from where the file ends.
        if (version >= 4)
            for (float r : radii) b.put(r);
        return b.data;
    }

    /// A straight run of 100 units east, with its texts and all the fields that loading ignores.
    void directionRecord(SPBytes& b, std::uint16_t version) {
        b.referenceSystem(metresPerUnit).put<std::int32_t>(1).put(100.0 * metresPerUnit).put(0.0);
        b.put<std::int32_t>(0).put<std::int32_t>(0).put(0.0).put(12.0);
        b.put(0.0).put(0.0).put(0.0).put(0.0).put<std::int32_t>(1).put(3.5).put(0.0);
        b.put<std::int32_t>(0).put<std::int32_t>(0).put(0.0);
        // Where the versions differ inside a record: this byte is in version 5 alone, the number
        // after the line comes with version 4, and the five closing strings with version 3. One
        // field too many or too few would shift everything after it.
        if (version == 5) b.put<std::uint8_t>(0);
        b.put(0.0).put(0.0).emptyStrings(5).put<std::int16_t>(0);
        // Refined part: manoeuvre point, end point, reference system, side, line.
        b.put<std::int32_t>(100).put<std::int32_t>(0).put<std::int32_t>(100).put<std::int32_t>(0);
        b.referenceSystem(metresPerUnit).put(0.0).put<std::int32_t>(1);
        // The line is the one part not laid out by hand: it is stored through an archive of its
        // own and its bytes are inserted. The run from (0, 0) to (100, 0) matches the end point
        // written above.
        geometry::CPGeometryCollection line;
        geometry::CPPolylineGeometry run;
        for (base::CPPOINT p : {base::CPPOINT{0, 0}, base::CPPOINT{100, 0}})
            base::ignoreResult(run.addPoint(&p), "setup: the checks that follow see what it did");
        base::ignoreResult(line.appendGeometry(&run), "setup: the checks that follow see what it did");
        base::CPMemFile file(256);
        base::CPArchive archive(&file, base::kArchiveStore);
        archive << static_cast<base::CPSerializableObject*>(&line);
        b.append(bytesOf(file)).put(0.0);
        if (version >= 4) b.put<std::int32_t>(2);
        if (version >= 3) b.emptyStrings(5);
    }

    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
};

TEST_F(RouteFile, EveryVersionKeepsTheStopsAndOptionsThatItHasRoomFor) {
    planRoute();
    const std::vector<SPStopSeen> planned = stopsSeen();
    std::vector<std::vector<std::uint8_t>> files;
    // The files are written before the first load, since a load replaces the route that they are
    // written from.
    for (std::uint16_t version = 2; version <= 5; ++version) files.push_back(writeRoute(version));
    for (std::uint16_t version = 2; version <= 5; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        const std::vector<std::uint8_t>& bytes = files[version - 2];
        // Wipes stops, options and file value, so that whatever the checks find afterwards has
        // come from the file and not from planRoute().
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        base::ignoreResult(calc->resetOptions(0), "setup: the checks that follow see what it did");
        calc->setRouteFileValue(0);
        ASSERT_TRUE(loadRoute(*calc, bytes));
        std::vector<SPStopSeen> expected = planned;
        // Versions before 4 keep no radii: the waypoint with a stay comes back a plain waypoint.
        if (version < 4) {
            expected[1].stayMetres = 0;
            expected[1].role = routing::kStopWaypoint;
        }
        EXPECT_EQ(stopsSeen(), expected);
        EXPECT_EQ(calc->getRouteFileValue(), 7);
        int silent = 0;
        calc->getRouteFileValue2(&silent);
        EXPECT_EQ(silent, 1);
        double speed = 0;
        base::ignoreResult(calc->getOptions().getClassSpeed(3, &speed),
                           "setup: the checks that follow see what it did");
        routing::SPCostParameters costs;
        base::ignoreResult(calc->getCostParameters(&costs), "setup: the checks that follow see what it did");
        // Version 2 has no room for speeds, flags and costs, so there is nothing to compare for
        // it.
        if (version >= 3) {
            EXPECT_EQ(speed, 77.0);
            EXPECT_EQ(calc->getOptionClassFlag(5), 0);
            EXPECT_EQ(costs.fuelPrice, 6.5f);
            EXPECT_EQ(costs.tollRoadPrice, 12.0f);
        }
        EXPECT_EQ(itemCodes(), (std::vector<int>{6, 7, 8})) << "one item a stop until the route is calculated";
        // Comes last because a calculation replaces the one item a stop that the check before it
        // looks at.
        EXPECT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK) << "the loaded stops bind to the roads";
    }
}

TEST_F(RouteFile, TheCalculatorSavesVersionFive) {
    planRoute();
    base::CPMemFile file(256);
    base::CPArchive archive(&file, base::kArchiveStore);
    ASSERT_TRUE(calc->saveRoute(archive));
    const std::vector<std::uint8_t> bytes = bytesOf(file);
    // Ties the test's own writeRoute() to the real save, so that what the other tests show for
    // version 5 holds for saved files too.
    EXPECT_EQ(bytes, writeRoute(5));
    ASSERT_GT(bytes.size(), 7u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "Route");
    // The low byte comes first: 05 00 reads as 5.
    EXPECT_EQ(bytes[5] | bytes[6] << 8, 5);
}

TEST_F(RouteFile, EachVersionReadsTheBytesOfItsLayout) {
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa"), b = middleOf(u"ulica Żeromskiego"),
                         c = middleOf(u"ulica Różana");
    // "Łąka" in code page 1250.
    const std::vector<SPStopRecord> stops = {{a.x, a.y, routing::kRouteTypeQuickest, 9, "\xA3\xB9ka"},
                                             {b.x, b.y, routing::kRouteTypePedestrian, 9, ""},
                                             {c.x, c.y, routing::kRouteTypeQuickest, 9, "Koniec"}};
    for (std::uint16_t version = 2; version <= 5; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        base::ignoreResult(calc->resetOptions(0), "setup: the checks that follow see what it did");
        // The radii are passed for every version, but assembled() writes them from version 4 on.
        // Unlike the stay in memory they are plain metres, so 40 comes back as 40.
        ASSERT_TRUE(loadRoute(*calc, assembled(version, stops, {0.0f, 40.0f, 0.0f})));
        ASSERT_EQ(calc->getStopCount(), 3);
        const std::vector<SPStopSeen> seen = stopsSeen();
        EXPECT_EQ(seen[0].at, a);
        EXPECT_EQ(seen[0].name, u"Łąka");
        EXPECT_EQ(seen[1].name, u"");
        EXPECT_EQ(seen[1].mode, routing::kRouteTypePedestrian);
        EXPECT_EQ(seen[2].name, u"Koniec");
        // Roles come from the place in the list and the radius, not from the file.
        EXPECT_EQ(seen[0].role, routing::kStopStart);
        EXPECT_EQ(seen[1].role, version >= 4 ? routing::kStopWithStay : routing::kStopWaypoint);
        EXPECT_EQ(seen[1].stayMetres, version >= 4 ? 40.0 : 0.0);
        EXPECT_EQ(seen[2].role, routing::kStopDestination);
        EXPECT_EQ(calc->getStop(0)->getNode(), version <= 3 ? 12345u : data::kNullNode);
        EXPECT_EQ(calc->getRouteFileValue(), 7);
        double speed = 0;
        base::ignoreResult(calc->getOptions().getClassSpeed(3, &speed),
                           "setup: the checks that follow see what it did");
        // A version 2 file says nothing about speeds, so the default that resetOptions() restored
        // must still stand.
        EXPECT_EQ(speed, version >= 3 ? 77.0 : routing::kDefaultClassSpeeds[3]);
        EXPECT_EQ(itemCodes(), (std::vector<int>{6, 7, 8})) << "the file's direction is read and dropped";
    }
}

TEST_F(RouteFile, AFileWithoutRadiiOrWithTooFewLoadsWithoutThem) {
    const base::SPDPoint a = middleOf(u"ulica Kwiatowa"), c = middleOf(u"ulica Różana");
    const std::vector<SPStopRecord> stops = {{a.x, a.y, 2, 1, "A"}, {c.x, c.y, 2, 3, "B"}};
    for (const std::vector<float>& radii : {std::vector<float>{}, std::vector<float>{30.0f}}) {
        base::ignoreResult(calc->reset(1, 1), "setup: the checks that follow see what it did");
        std::vector<std::uint8_t> bytes = assembled(5, stops, radii);
        // One byte less leaves three of the four bytes of the single radius, for two stops.
        if (radii.size() == 1) bytes.resize(bytes.size() - 1);  // a partial list
        ASSERT_TRUE(loadRoute(*calc, bytes)) << radii.size() << " radii";
        EXPECT_EQ(calc->getStopCount(), 2);
        // An incomplete list is dropped as a whole, so the first stop gets no stay either.
        EXPECT_EQ(calc->getStop(0)->getStay(), 0.0f);
        EXPECT_EQ(calc->getStop(1)->getStay(), 0.0f);
    }
}

TEST_F(RouteFile, ADamagedFileIsRefusedAndTheRouteStaysAsItWas) {
    planRoute();
    const std::vector<std::uint8_t> good = writeRoute(5);
    const std::vector<SPStopSeen> before = stopsSeen();

    std::vector<std::vector<std::uint8_t>> damaged;
    damaged.push_back(good);
    damaged.back()[0] = 'r';  // "route" in lower case
    damaged.push_back(good);
    damaged.back()[5] = 6;  // an unknown version
    // A header that promises over two billion stops and then ends: the count alone must not be
    // believed.
    damaged.push_back(SPBytes().text("Route").put<std::uint16_t>(5).put<std::int32_t>(0x7FFFFFFF).data);
    // Stops that lie nowhere, and a stay that is no distance.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    damaged.push_back(assembled(5, {{nan, 0.0, 0, 0, "A"}}, {0.0f}));
    damaged.push_back(assembled(5, {{0.0, -inf, 0, 0, "A"}}, {0.0f}));
    // The stop itself is sound here, so it is the radius that must cause the refusal.
    damaged.push_back(assembled(5, {{0.0, 0.0, 0, 0, "A"}}, {std::numeric_limits<float>::quiet_NaN()}));
    damaged.push_back(assembled(5, {{0.0, 0.0, 0, 0, "A"}}, {-5.0f}));
    // Cut anywhere before the option block ends.
    const std::size_t radii = 4 * before.size();
    // Runs from an empty file to one that lacks the last byte of the options, so the reader is
    // stopped at every field on the way.
    for (std::size_t cut = 0; cut < good.size() - radii; ++cut)
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        EXPECT_FALSE(loadRoute(*calc, damaged[i])) << "file " << i;
        EXPECT_EQ(stopsSeen(), before) << "file " << i;
        // A refusal must also end the loading state, or the calculator would go on as if a file
        // were still being read.
        EXPECT_FALSE(calc->isLoading());
    }
    // The undamaged bytes still load after all the refusals, so it was the damage that was refused
    // and the calculator has stayed usable.
    EXPECT_TRUE(loadRoute(*calc, good));
}

}  // namespace
