// Roads, road names and address points of the compact and K3 families read
// back from a map data file assembled byte by byte from their layouts.

#include "config/flavour.h"
#include "config/translation.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data_file_fixture.h"
#include "features/address_point_families.h"
#include "features/k3_road.h"
#include "features/k3_road_name.h"
#include "features/kvdf_pda_road.h"
#include "features/kvdf_regular_road.h"
#include "features/kvdf_road_name.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using namespace features;
using kvdftest::Bytes;

namespace {

// The same number goes into each id built by slotId and into registerDataFile; if the two
// differed, the ids would not lead to the file under test.
constexpr int kFileIndex = 43;

// Slots of the region, in feature-code order.
enum Slot : int {
    // Slots count from 1 and must keep the order and counts of spec.featureCodes in SetUp: code 90
    // takes slot 1, code 100 slots 2 and 3, code 110 slots 4 to 6, and so on up to 16. A new
    // record needs its slot here and its count there.
    kRegularRoad = 1,
    kNamedPDARoad,
    kNumberedPDARoad,
    kK3Road,
    kEmptyK3Road,
    kBrokenK3Road,
    kPDAName,
    kK3Name,
    kNumber7,
    kNumberE77,
    kPDAPoint,
    kBarePDAPoint,
    kK3Point,
    kBareK3Point,
    kLostK3Point,
    kK3PointName,
    // Because slots start at 1, the last slot is also the number of records, 16.
    kSlotCount = kK3PointName,
    // Lies well beyond the last slot, so its id is well formed but no record answers to it.
    kMissing = 60,
};

/// The revision of the file under test: the earlier one splits ids otherwise.
bool g_early = false;

// The same slot yields a different id in each revision, so g_early has to be set before the first
// call; ids must not be kept from one case to the next.
data::IDObject_t slotId(int slot) {
    return (g_early ? data::kDeviceObjectIdLayout : data::kPcObjectIdLayout).compose(1, slot, kFileIndex);
}

/// The text the PC program shows, or the one the device program shows.
std::u16string shown(const char16_t* pc, const char16_t* device) { return g_early ? device : pc; }

/// A record of the later revision as the earlier one holds it: behind its
/// 16-bit feature-code table index, with every field one byte later (two
/// for K3 records, whose fields begin at byte 0; byte 0 of the others is
/// not read).
Bytes earlier(const Bytes& record, std::uint16_t tableIndex, bool fieldsFromByte0) {
    // The index goes in low byte first: index 3 becomes 03 00.
    Bytes out = {static_cast<std::uint8_t>(tableIndex), static_cast<std::uint8_t>(tableIndex >> 8)};
    // Distances stored in a record count from the field that holds them, so field and target move
    // together and stay valid after the shift. An empty record has no byte 0 to skip, hence the
    // check before stepping past it.
    out.insert(out.end(), record.begin() + (fieldsFromByte0 || record.empty() ? 0 : 1), record.end());
    return out;
}

// A reference takes three bytes and is encoded with the id layout of the current revision.
void putReference(Bytes& b, int slot) { kvdftest::pushReference(b, slotId(slot)); }

// Writes the low bytes first and drops whatever does not fit: 0x1234 in two bytes is 34 12, and in
// one byte just 34. The length must not exceed 4, the width of the value.
void putValue(Bytes& b, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Seven bits go into each byte, lowest group first, and a set top bit says that another byte
// follows. 300 becomes AC 02; a value below 0x80, zero included, takes a single byte.
void putVarUInt(Bytes& b, std::uint32_t value) {
    while (value >= 0x80) {
        b.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    b.push_back(static_cast<std::uint8_t>(value));
}

/// A packed line of absolute points: kind 6 with an 8-bit count, then x and
/// y as 16-bit offsets from the object's rectangle (the table's widths).
Bytes packedLine(const std::vector<std::pair<int, int>>& offsets) {
    // The count has one byte, so a line can hold at most 255 points.
    Bytes b = {0x66, static_cast<std::uint8_t>(offsets.size())};
    for (const auto& [x, y] : offsets) {
        putValue(b, static_cast<std::uint32_t>(x), 2);
        putValue(b, static_cast<std::uint32_t>(y), 2);
    }
    // Four zero bytes close the block, so a line of three points takes 2 + 12 + 4 = 18 bytes. The
    // record offsets below are measured after this tail.
    b.resize(b.size() + 4, 0);
    return b;
}

/// A compact grid point in cell (0, 0): column and row nibbles, then x and y.
void putGridPoint(Bytes& b, int x, int y) {
    // Both nibbles are zero for cell (0, 0); the whole point takes five bytes.
    b.push_back(0);
    putValue(b, static_cast<std::uint32_t>(x), 2);
    putValue(b, static_cast<std::uint32_t>(y), 2);
}

// Turns points into pairs, which the test macros can compare and print. The count must not exceed
// the array behind the pointer.
std::vector<std::pair<int, int>> pairs(const geometry::CPPOINT* points, int count) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < count; ++i) out.emplace_back(points[i].x, points[i].y);
    return out;
}

/// A route number of the regular layout: its text offset at bytes 3-5.
class TestRouteNumber : public CPKVDFRoadNameImplementation {
public:
    // The feature-code table names this id for code 300, and the descriptor registered at the end
    // of SetUp answers to it; both have to agree for the two number records to be created.
    static constexpr std::uint16_t kClassId = 3201;
    class Descriptor : public data::CPConcreteImplementationClass<TestRouteNumber> {
    public:
        // The descriptor is created on first use and never deleted, so the pointer given to the
        // object cache stays valid until the program ends.
        static Descriptor& instance() {
            static Descriptor* const descriptor = new Descriptor();
            return *descriptor;
        }
        int getClassId() const override { return kClassId; }

    private:
        Descriptor()
            : data::CPConcreteImplementationClass<TestRouteNumber>(
                  data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass::instance()) {}
    };
    const data::CPObjectImplementationClass* getImplementationClass() override { return &Descriptor::instance(); }
    // This answer separates route numbers from street names in a road's reference list:
    // getRoadName refuses a first entry that gives 1 here.
    int isRouteNumber() override { return 1; }
};

// Every case runs on a file of each revision.
class RoadFamilies : public ::testing::TestWithParam<bool> {
protected:
    // Builds the whole world of one case: revision and flavour first, then the file specification,
    // a first build to learn the text offsets, the records that use those offsets, a second build
    // with the records in place, and last the registration of file and classes. The steps depend
    // on each other in that order. A failed ASSERT here ends the set-up, and the test body is then
    // not run.
    void SetUp() override {
        // Has to come first: slotId and shown read this flag, and so does the rest of the set-up.
        g_early = GetParam();
        flavour.emplace(g_early ? kernel::FlavourKind::device : kernel::FlavourKind::pc);
        if (g_early) {
            // Replaces the whole specification, so it must stand before feature codes, strings and
            // regions are filled in.
            spec = kvdftest::earlySpec();
            // The device program's road texts are message keys.
            const auto language = folder / "texts.lng";
            // The text starts with a byte order mark and is written out as raw 16-bit units, two
            // bytes for each character.
            std::u16string lines =
                u"\uFEFFAPP_ROUTE_NO=Trasa nr\r\nAPP_ROUTE=Trasa\r\nAPP_ROUTE_WO_NAME=Trasa bez nazwy\r\n";
            // Binary mode keeps the line ends as given. The stream is a temporary that closes at
            // the end of this statement, so the file is complete when the loader opens it.
            std::ofstream(language, std::ios::binary)
                .write(reinterpret_cast<const char*>(lines.data()), static_cast<std::streamsize>(2 * lines.size()));
            ASSERT_EQ(kernel::loadTranslationFile(platform::paths().fromHost(language).c_str()), 1);
        }
        // Fills in manager, through which the test class is registered and every object is
        // fetched.
        base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
        data::CPKVDFCache::resetDataIni();
        // Each entry is a feature code, its class and its number of records. The counts add up to
        // 16, which is kSlotCount, and an entry's position is the table index that the later runs
        // and the earlier record prefixes refer to.
        spec.featureCodes = {
            {90, kClassKVDFRegularRoad, 1},      {100, kClassKVDFPDARoad, 2},    {110, kClassK3Road, 3},
            {200, kClassKVDFPDARoadName, 1},     {210, kClassK3RoadName, 1},     {300, TestRouteNumber::kClassId, 2},
            {400, kClassKVDFPDAAddressPoint, 2}, {410, kClassK3AddressPoint, 3}, {420, kClassK3AddressPointName, 1}};
        // Texts that one-byte fields name come first; the point name's
        // text lies behind many others, so that its offset takes two bytes.
        const std::vector<std::string> early = {"",    "1-9", "3",   "tyl",  "Lipowa", "Polna", "Wiejska",
                                                "ul.", "7",   "E77", "2-10", "12a",    "obok"};
        spec.strings = early;
        // Thirty filler texts push the last string beyond offset 0x7F, the largest value that fits
        // into one byte of the variable-length form.
        for (int i = 0; i < 30; ++i) spec.strings.push_back("tekst " + std::to_string(i));
        spec.strings.push_back("Adresy");
        // This build serves only to fill in stringOffsets; its bytes are dropped. The strings must
        // not change afterwards, or the offsets written into the records would point at other
        // texts.
        kvdftest::build(spec);
        // Maps each text to its offset. A lookup with a text that is not in the list adds an entry
        // with offset 0, which is the empty text, so a mistyped key shows up as a missing text and
        // not as an error.
        for (std::size_t i = 0; i < spec.strings.size(); ++i) text[spec.strings[i]] = spec.stringOffsets[i];
        // One-byte text fields keep just the low eight bits of an offset, so the text must lie
        // below 0x100.
        ASSERT_LT(text["Lipowa"], 0x100u);
        // From 0x80 on putVarUInt needs a second byte, and the address point name test counts on
        // that.
        ASSERT_GE(text["Adresy"], 0x80u);

        kvdftest::RegionSpec region;
        region.rect = {0, 0, 5000, 5000};
        for (std::size_t i = 0; i < spec.featureCodes.size(); ++i) {
            // A run names its feature code itself in the earlier revision and the index into the
            // feature-code table in the later one.
            region.runs.emplace_back(g_early ? spec.featureCodes[i].code : static_cast<int>(i),
                                     static_cast<int>(spec.featureCodes[i].count));
        }
        // Sized once, before any record is filled: the references handed out by the lambdas below
        // would dangle if the vector grew later.
        region.records.assign(kSlotCount, Bytes{});
        // A small default rectangle; slots whose points, position or bounds depend on it set their
        // own below.
        region.objectRects.assign(kSlotCount, kvdftest::Rect{0, 0, 1, 1});
        // Slots count from 1 and the vector from 0. The result is a reference, so writing to it
        // changes the region directly.
        auto record = [&](int slot) -> Bytes& { return region.records[static_cast<std::size_t>(slot - 1)]; };
        auto rect = [&](int slot) -> kvdftest::Rect& { return region.objectRects[static_cast<std::size_t>(slot - 1)]; };

        // Regular road: the line block behind byte 10, a name and side 1's text.
        {
            Bytes& r = record(kRegularRoad);
            // 0x23 holds the segment type 3 in its low four bits and has bit 5 set, which the test
            // reads back as type 3, not routable, attribute bit 1.
            r = {0x00, 0, 0, 0x23};
            putReference(r, kPDAName);
            r.resize(10, 0);
            // Offsets count from the field that stores them: byte 1 plus 9 gives byte 10, where
            // the line block starts.
            kvdftest::put16(r, 1, 9);
            for (const std::uint32_t v : {0u, 0u, 1u, 1u, 2u}) putValue(r, v, 2);
            // The two points, (10, 10) and (20, 25), as 32-bit x and y.
            for (const std::int32_t v : {10, 10, 20, 25}) putValue(r, static_cast<std::uint32_t>(v), 4);
            const std::size_t textsAt = r.size();
            // One bit for each side whose text is stored; bit 0 is side 1, and a single three-byte
            // offset follows.
            r.push_back(0x01);
            putValue(r, text["1-9"], 3);
            // Filled in last, because the position is known only once the line block is written.
            // The block ends at byte 36, so the stored distance is 36 - 9 = 27.
            kvdftest::put8(r, 9, static_cast<std::uint32_t>(textsAt - 9));
        }
        // Compact road: line block behind byte 7, the name list behind it
        // (the street, then 7 and E77) and a text list with side 2 only.
        {
            const Bytes line = packedLine({{0, 0}, {50, 10}, {100, 100}});
            Bytes& r = record(kNamedPDARoad);
            // The low four bits of 0x5A give segment type 10. The zeros are placeholders for the
            // three distances patched in below.
            r = {0x00, 0, 0, 0x5A, 0, 0, 0};
            const std::size_t lineAt = r.size();
            kvdftest::append(r, line);
            const std::size_t namesAt = r.size();
            r.push_back(3);
            // The street must be the first entry, since getRoadName looks at that one alone; the
            // route numbers behind it keep their order.
            putReference(r, kPDAName);
            putReference(r, kNumber7);
            putReference(r, kNumberE77);
            const std::size_t textsAt = r.size();
            r.push_back(0x02);
            putValue(r, text["2-10"], 3);
            // With 18 bytes of line and 10 of names, the blocks start at bytes 7, 25 and 35, so
            // the fields at bytes 1, 4 and 6 receive the distances 6, 21 and 29.
            kvdftest::put16(r, 1, static_cast<std::uint32_t>(lineAt - 1));
            kvdftest::put16(r, 4, static_cast<std::uint32_t>(namesAt - 4));
            kvdftest::put8(r, 6, static_cast<std::uint32_t>(textsAt - 6));
            // The packed points are offsets from this corner: (50, 10) is read back as (1050,
            // 2010).
            rect(kNamedPDARoad) = {1000, 2000, 1100, 2100};
        }
        {
            Bytes& r = record(kNumberedPDARoad);
            // The last byte stays zero, which means that this road has no text list; asking it for
            // house numbers fails.
            r = {0x00, 0, 0, 0x10, 0, 0, 0};
            const std::size_t lineAt = r.size();
            kvdftest::append(r, packedLine({{0, 0}, {10, 0}}));
            const std::size_t namesAt = r.size();
            // Both entries are route numbers, so the list is not empty and yet holds no road name.
            r.push_back(2);
            putReference(r, kNumber7);
            putReference(r, kNumberE77);
            kvdftest::put16(r, 1, static_cast<std::uint32_t>(lineAt - 1));
            kvdftest::put16(r, 4, static_cast<std::uint32_t>(namesAt - 4));
        }
        // K3 roads: a one-byte and a two-byte house-number offset and three
        // references; nothing at all; a route number and a lost reference.
        {
            Bytes& r = record(kK3Road);
            // The first byte packs the width of the side 1 offset (1) into bits 0-1, the width of
            // the side 2 offset (2) into bits 2-3 and the number of references (3) above them.
            // References therefore start at 2 + 1 + 2 = 5 and the line at 5 + 3 * 3 = 14.
            r = {0x01 | (0x02 << 2) | (3 << 4), 0x10};
            putValue(r, text["1-9"], 1);
            putValue(r, text["2-10"], 2);
            putReference(r, kK3Name);
            // E77 stands before 7 here, the reverse of the compact road, so that the tests can
            // tell stored order from sorted order.
            putReference(r, kNumberE77);
            putReference(r, kNumber7);
            kvdftest::append(r, packedLine({{0, 0}, {30, 40}}));
            rect(kK3Road) = {300, 400, 400, 500};
        }
        // Zero widths and no references: the line begins right behind the two header bytes.
        record(kEmptyK3Road) = {0x00, 0x00};
        kvdftest::append(record(kEmptyK3Road), packedLine({{0, 0}, {1, 1}}));
        {
            Bytes& r = record(kBrokenK3Road);
            // Two references and no house-number offsets. The first is a good route number and the
            // second leads nowhere, so reading stops in the middle of the list.
            r = {2 << 4, 0x10};
            putReference(r, kNumber7);
            putReference(r, kMissing);
            kvdftest::append(r, packedLine({{0, 0}, {1, 1}}));
        }
        // Compact name: no components, a second text, no unit, the packed
        // box and a list of one listed object.
        {
            Bytes& r = record(kPDAName);
            r = {0x00, 0, 0};
            putValue(r, text["Polna"], 3);
            putValue(r, text["ul."], 3);
            // Three zero bytes in place of the unit reference mean no unit, which getAdminUnit
            // reports as success with an empty pointer.
            putValue(r, 0, 3);
            putGridPoint(r, 10, 20);
            putGridPoint(r, 110, 220);
            // Placeholder at byte 22 for the distance to the list, which begins right behind it
            // and so is 1.
            r.push_back(0);
            const std::size_t listAt = r.size();
            // The compact name counts its listed objects in two bytes, the K3 name below in one.
            putValue(r, 1, 2);
            putReference(r, kNamedPDARoad);
            kvdftest::put8(r, 22, static_cast<std::uint32_t>(listAt - 22));
        }
        // K3 name: a unit that is a road, one component, two listed objects
        // of which the second is lost.
        {
            Bytes& r = record(kK3Name);
            // Bits 0-1 give the name offset one byte and bits 2-3 give the second text none. The
            // record then runs: unit at byte 1, name at 4, component count at 5, component at 6,
            // listed count at 9, listed objects from 10.
            r = {0x01 | (0 << 2) | (1 << 4) | (1 << 6)};
            // This reference can be fetched but is not an administrative unit, so the test sees
            // the refusal of a wrong class and not a lost object.
            putReference(r, kNamedPDARoad);
            putValue(r, text["Wiejska"], 1);
            r.push_back(1);
            putReference(r, kK3Road);
            r.push_back(2);
            putReference(r, kEmptyK3Road);
            putReference(r, kMissing);
            // A K3 name stores no box of its own; getBounds answers with this rectangle.
            rect(kK3Name) = {300, 400, 400, 500};
        }
        for (const auto& [slot, number] : {std::pair{kNumber7, "7"}, std::pair{kNumberE77, "E77"}}) {
            Bytes& r = record(slot);
            r = {0x00, 0, 0};
            putValue(r, text[number], 3);
        }
        // Compact address points: with both optional texts; with neither.
        {
            Bytes& r = record(kPDAPoint);
            r = {0x00};
            putGridPoint(r, 7, 8);
            putReference(r, kNamedPDARoad);
            putValue(r, text["12a"], 3);
            // Two bits announce the optional offsets behind this byte: the extra text first, then
            // the street name.
            r.push_back(0x03);
            putValue(r, text["obok"], 3);
            putValue(r, text["Lipowa"], 3);
        }
        {
            Bytes& r = record(kBarePDAPoint);
            r = {0x00};
            putGridPoint(r, 9, 9);
            putReference(r, kNamedPDARoad);
            putValue(r, text["3"], 3);
            r.push_back(0x00);
        }
        // K3 address points: one byte for each of the three texts; no
        // texts; a road that no cache holds.
        {
            Bytes& r = record(kK3Point);
            // 0x15 is the width 1 in three pairs of bits, for the house number, the extra text and
            // the street name in that order.
            r = {0x15};
            putReference(r, kK3Road);
            putValue(r, text["3"], 1);
            putValue(r, text["tyl"], 1);
            putValue(r, text["Lipowa"], 1);
            // The K3 record holds no position; the point is taken from the corner of this
            // rectangle.
            rect(kK3Point) = {700, 800, 700, 800};
        }
        // Three zero widths: the road reference is all that follows the header.
        record(kBareK3Point) = {0x00};
        putReference(record(kBareK3Point), kK3Road);
        record(kLostK3Point) = {0x00};
        putReference(record(kLostK3Point), kMissing);
        // K3 point name: three bytes that are not read, then the numbers.
        {
            Bytes& r = record(kK3PointName);
            r = {0xEE, 0xEE, 0xEE};
            putVarUInt(r, text["Adresy"]);
            // The count includes the lost point, which comes last so that two good ones are read
            // before the failure.
            putVarUInt(r, 3);
            putReference(r, kK3Point);
            putReference(r, kBareK3Point);
            putReference(r, kMissing);
        }

        // Runs when all records are finished, since the code above writes and patches fields at
        // their later positions.
        if (g_early) {
            // The slot runs on across all feature codes, so the records line up with the table
            // only while the Slot enum follows the table's order.
            int slot = 1;
            for (std::size_t i = 0; i < spec.featureCodes.size(); ++i) {
                const std::uint16_t classId = spec.featureCodes[i].classId;
                const bool k3 = classId == kClassK3Road || classId == kClassK3RoadName ||
                                classId == kClassK3AddressPoint || classId == kClassK3AddressPointName;
                for (std::uint32_t n = 0; n < spec.featureCodes[i].count; ++n, ++slot) {
                    record(slot) = earlier(record(slot), static_cast<std::uint16_t>(i), k3);
                }
            }
        }
        // The grid origin is added to compact grid points: (7, 8) is read back as (107, 208), and
        // the box corner (110, 220) as (210, 420).
        spec.gridX = 100;
        spec.gridY = 200;
        // The region is copied here; later changes to its records would not reach the file.
        spec.regions = {region};
        kvdftest::LayerSpec layer;
        layer.codes = {100, 110, 200, 210, 300, 400, 410, 420};
        layer.nodes = {{1, {0, 0, 5000, 5000}}};
        spec.layers = {layer};

        const auto host = folder / "families.kvdf";
        // The strings are the same as in the first build, so the offsets already stored in the
        // records hold.
        const Bytes bytes = kvdftest::build(spec);
        std::ofstream(host, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_EQ(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(host).c_str(), kFileIndex), S_OK);
        ASSERT_EQ(registerRoadClasses(), S_OK);
        // TestRouteNumber exists only in this test, so it needs its own registration next to the
        // road classes, before the first object is fetched.
        ASSERT_EQ(manager->registerImplementationClass(&TestRouteNumber::Descriptor::instance()), S_OK);
    }
    // Undoes the set-up: objects held by the test are let go first, then the files are closed and
    // the cache destroyed. The flavour, the translations and g_early are global to the program and
    // would otherwise leak into the next test.
    void TearDown() override {
        kept.clear();
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
        flavour.reset();
        kernel::clearTranslations();
        g_early = false;
    }

    // A failed fetch is recorded without ending the test, and the result may then be empty;
    // callers have to check it.
    CPSmartPtr<CPObject> fetch(int slot) {
        const data::IDObject_t id = slotId(slot);
        CPSmartPtr<CPObject> object;
        EXPECT_EQ(manager->getObject(&id, &object), S_OK) << slot;
        return object;
    }
    // Returns the object as T, or null when the fetch or the class query fails. T must be the type
    // that queryInterface hands out for classId, because the pointer passes through void* and the
    // compiler cannot check it.
    template <class T>
    T* as(int slot, std::uint16_t classId) {
        CPSmartPtr<CPObject> object = fetch(slot);
        void* out = nullptr;
        if (!object || base::failed(object->queryInterface(classId, &out))) return nullptr;
        // The caller gets a bare pointer; this entry keeps the object alive until TearDown.
        kept.push_back(object);
        return static_cast<T*>(out);
    }
    CPRoad* road(int slot) { return as<CPRoad>(slot, kClassRoad); }
    /// What the manager answers for an id that no region holds.
    HRESULT missingCode() {
        // The code is asked for and not written down, so the tests check that a method passes on
        // the fetch's own result, whatever its value.
        const data::IDObject_t id = slotId(kMissing);
        CPSmartPtr<CPObject> object;
        return manager->getObject(&id, &object);
    }

    testsupport::TempFolder folder;
    kvdftest::FileSpec spec;
    // Offset of each text in the file's string table, filled by the first build.
    std::map<std::string, std::uint32_t> text;
    data::CPObjectCache* manager = nullptr;
    // Owns the objects behind the bare pointers returned by as and road.
    std::vector<CPSmartPtr<CPObject>> kept;
    // Optional, so that the flavour can begin in SetUp and end in TearDown.
    std::optional<kernel::ScopedFlavour> flavour;
};

// Gives the empty text for a null object; the zeroed buffer also covers a getName that fails
// without writing.
std::u16string nameOf(CPObject* object) {
    char16_t buffer[128] = {};
    if (object != nullptr)
        base::ignoreResult(object->getName(buffer, 128), "setup: the checks that follow see what it did");
    return buffer;
}

std::vector<std::u16string> namesOf(const CPObjectArray& list) {
    std::vector<std::u16string> out;
    for (std::uint32_t i = 0; i < list.getSize(); ++i) out.push_back(nameOf(list[i].get()));
    return out;
}

template <class Read>
std::pair<HRESULT, std::u16string> read(Read&& how) {
    // The buffer starts with a letter, so an expected empty text proves that the method cleared
    // the buffer itself, even when it failed.
    char16_t buffer[128] = {u'x', 0};
    const HRESULT hr = how(buffer, 128);
    return {hr, buffer};
}

}  // namespace

TEST_P(RoadFamilies, RegularRoadReadsItsRecord) {
    CPRoad* regular = road(kRegularRoad);
    ASSERT_NE(regular, nullptr);
    EXPECT_EQ(std::vector<int>({regular->getSegmentType(), regular->isRoutable(), regular->getAttributeBit5()}),
              std::vector<int>({3, 0, 1}));
    int count = 0;
    geometry::CPPOINT points[2];
    // The count goes in as 0 and comes back as the number of points copied.
    ASSERT_EQ(regular->copyPoints(points, &count, false), S_OK);
    EXPECT_EQ(pairs(points, count), (std::vector<std::pair<int, int>>{{10, 10}, {20, 25}}));
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return regular->getName(t, n); }),
              std::make_pair(S_OK, std::u16string(u"Polna")));
    EXPECT_EQ(read([&](char16_t* t, int n) { return regular->getHouseNumbersSide1(t, n); }),
              std::make_pair(S_OK, std::u16string(u"1-9")));
}

TEST_P(RoadFamilies, RegularRoadsNameIsReadInPlaceWhereTheRecordsDoNotNameTheirClass) {
    data::IDObject_t name = 0;
    const bool inPlace = peekRoadNameOfRoad(slotId(kRegularRoad), &name);
    // The earlier revision's records begin with their own class: the road must be fetched to tell.
    EXPECT_EQ(inPlace, !g_early);
    // Where the name can be read in place, it must equal the id reached the long way, through the
    // fetched road and its name object.
    if (inPlace) {
        CPSmartPtr<CPObject> fetched;
        ASSERT_EQ(road(kRegularRoad)->getRoadName(&fetched), S_OK);
        data::IDObject_t id = 0;
        fetched->getId(&id);
        EXPECT_EQ(name, id);
        EXPECT_EQ(name, slotId(kPDAName));
    }
    // Another family's road, an object that is no road, and no object at all.
    for (const int slot : {static_cast<int>(kNamedPDARoad), static_cast<int>(kPDAName), static_cast<int>(kMissing)})
        EXPECT_FALSE(peekRoadNameOfRoad(slotId(slot), &name)) << slot;
}

TEST_P(RoadFamilies, CompactRoadReadsItsRecord) {
    CPRoad* named = road(kNamedPDARoad);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getFeatureCode(), 100);
    EXPECT_EQ(std::vector<int>(
                  {named->getSegmentType(), named->isRoutable(), named->getAttributeBit5(), named->isPartOfDualCway()}),
              std::vector<int>({10, 1, 0, 1}));
    int count = 0;
    ASSERT_EQ(named->getPointCount(&count), S_OK);
    ASSERT_EQ(count, 3);
    geometry::CPPOINT points[3];
    // With true the points come out last to first, still as map coordinates.
    ASSERT_EQ(named->copyPoints(points, &count, true), S_OK);
    EXPECT_EQ(pairs(points, count), (std::vector<std::pair<int, int>>{{1100, 2100}, {1050, 2010}, {1000, 2000}}));
    ASSERT_NE(named->getPolyline(), nullptr);
    EXPECT_EQ(named->getPolyline()->getPointCount(), 3u);

    // The street name comes first in the list; the route numbers follow in stored order.
    EXPECT_EQ(named->hasName(), 1);
    CPSmartPtr<CPObject> name;
    ASSERT_EQ(named->getRoadName(&name), S_OK);
    EXPECT_EQ(nameOf(name.get()), u"Polna");
    CPObjectArray numbers;
    ASSERT_EQ(named->getRouteNumbers(numbers), S_OK);
    EXPECT_EQ(namesOf(numbers), (std::vector<std::u16string>{u"7", u"E77"}));
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return named->getName(t, n); }),
              std::make_pair(S_OK, std::u16string(u"Polna")));
    // The first number is shown plain and the other in brackets. The PC's word is its own, while
    // the device takes "Trasa" from the translation file written in SetUp.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return named->getRouteName(t, n); }),
              std::make_pair(S_OK, shown(u"Droga 7 (E77)", u"Trasa 7 (E77)")));
    CPObjectArray names;
    ASSERT_EQ(named->getRoadNames(names), S_OK);
    EXPECT_EQ(namesOf(names), std::vector<std::u16string>{u"Polna"});
    // Only the second side's entry is stored; the first reads offset 0, the empty text.
    EXPECT_EQ(read([&](char16_t* t, int n) { return named->getHouseNumbersSide1(t, n); }),
              std::make_pair(E_FAIL, std::u16string()));
    EXPECT_EQ(read([&](char16_t* t, int n) { return named->getHouseNumbersSide2(t, n); }),
              std::make_pair(S_OK, std::u16string(u"2-10")));
    CPSmartPtr<CPAdminUnitAlike> unit;
    EXPECT_EQ(named->getAdminUnit(&unit), S_OK);  // the name has no unit
    EXPECT_FALSE(unit);

    featuretest::expectAnswers(*named, {145, 292, 294, 338, 341, 350}, S_OK);
    void* out = &out;  // a refusal clears what it was given
    EXPECT_EQ(named->queryInterface(kClassRoadName, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);

    // A list of route numbers only: no road name, the first entry is a number.
    CPRoad* numbered = road(kNumberedPDARoad);
    ASSERT_NE(numbered, nullptr);
    // name still holds the street from above, so the check that follows shows that a refusal
    // empties it.
    EXPECT_EQ(numbered->getRoadName(&name), E_FAIL);
    EXPECT_FALSE(name);
    numbers.removeAll();
    ASSERT_EQ(numbered->getRouteNumbers(numbers), S_OK);
    EXPECT_EQ(namesOf(numbers), (std::vector<std::u16string>{u"7", u"E77"}));
    // Without a street the name is made of the route numbers, with the longer wording for a
    // numbered road.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return numbered->getName(t, n); }),
              std::make_pair(S_OK, shown(u"Droga Nr 7 (E77)", u"Trasa nr 7 (E77)")));
    EXPECT_EQ(read([&](char16_t* t, int n) { return numbered->getHouseNumbersSide1(t, n); }).first, E_FAIL);
}

TEST_P(RoadFamilies, K3RoadDecodesItsHeader) {
    CPRoad* k3 = road(kK3Road);
    ASSERT_NE(k3, nullptr);
    void* out = nullptr;
    ASSERT_EQ(k3->queryInterface(145, &out), S_OK);
    // The void pointer was handed out as a CPKVDFObjectImplementation and has to be turned back
    // into that type before the step down to the K3 class; a direct cast could give a wrong
    // address.
    auto* impl = static_cast<CPK3RoadImpl*>(static_cast<data::CPKVDFObjectImplementation*>(out));
    const SPK3RoadHeader& header = impl->getHeader();
    EXPECT_EQ(header.side1, text["1-9"]);
    EXPECT_EQ(header.side2, text["2-10"]);
    EXPECT_EQ(header.referenceCount, 3);
    // Positions count from the first field of the record, so they are the same in both revisions
    // although the earlier record has two more bytes in front.
    EXPECT_EQ(header.referencesAt, 5u);
    EXPECT_EQ(header.geometryAt, 14u);

    EXPECT_EQ(k3->isRoutable(), 1);
    EXPECT_EQ(k3->hasName(), 1);
    int count = 0;
    ASSERT_EQ(k3->getPointCount(&count), S_OK);
    geometry::CPPOINT points[2];
    ASSERT_EQ(k3->copyPoints(points, &count, false), S_OK);
    EXPECT_EQ(pairs(points, count), (std::vector<std::pair<int, int>>{{300, 400}, {330, 440}}));
    EXPECT_EQ(read([&](char16_t* t, int n) { return k3->getHouseNumbersSide1(t, n); }),
              std::make_pair(S_OK, std::u16string(u"1-9")));
    EXPECT_EQ(read([&](char16_t* t, int n) { return k3->getHouseNumbersSide2(t, n); }),
              std::make_pair(S_OK, std::u16string(u"2-10")));
    CPObjectArray numbers;
    ASSERT_EQ(k3->getRouteNumbers(numbers), S_OK);
    EXPECT_EQ(namesOf(numbers), (std::vector<std::u16string>{u"E77", u"7"}));
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return k3->getName(t, n); }),
              std::make_pair(S_OK, std::u16string(u"Wiejska")));
    // In stored order on the PC; the device puts plain numbers before European ones.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return k3->getRouteName(t, n); }),
              std::make_pair(S_OK, shown(u"Droga E77 (7)", u"Trasa 7 (E77)")));

    // No references at all: no name, the list emptied, the texts at offset 0.
    CPRoad* empty = road(kEmptyK3Road);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->hasName(), 0);
    // Starts with a real object, so that the failing call has something to clear.
    CPSmartPtr<CPObject> name(fetch(kPDAName));
    EXPECT_EQ(empty->getRoadName(&name), E_FAIL);
    EXPECT_FALSE(name);
    // One entry is put in beforehand to show that a road without references empties the list and
    // does not merely add nothing.
    numbers.add(fetch(kNumber7));
    EXPECT_EQ(empty->getRouteNumbers(numbers), S_OK);
    EXPECT_EQ(numbers.getSize(), 0u);
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return empty->getDisplayName(t, n); }),
              std::make_pair(S_OK, shown(u"Droga bez nazwy", u"Trasa bez nazwy")));
    EXPECT_EQ(read([&](char16_t* t, int n) { return empty->getHouseNumbersSide2(t, n); }).first, E_FAIL);

    // A lost reference ends the route numbers with the fetch's own code,
    // keeping what came before; a first reference that is a route number is
    // no road name.
    CPRoad* broken = road(kBrokenK3Road);
    ASSERT_NE(broken, nullptr);
    const HRESULT lost = missingCode();
    ASSERT_TRUE(base::failed(lost));
    EXPECT_EQ(broken->getRouteNumbers(numbers), lost);
    EXPECT_EQ(namesOf(numbers), std::vector<std::u16string>{u"7"});
    EXPECT_EQ(broken->getRoadName(&name), E_FAIL);
    // The name is still built from the one number that could be read before the lost reference.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return broken->getName(t, n); }),
              std::make_pair(S_OK, shown(u"Droga Nr 7", u"Trasa nr 7")));
}

TEST_P(RoadFamilies, CompactRoadNameReadsItsPackedBoxAndList) {
    auto* name = as<CPRoadName>(kPDAName, kClassRoadName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(nameOf(name), u"Polna");
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return name->getSecondText(t, n); }),
              std::make_pair(S_OK, std::u16string(u"ul.")));
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(name->getBounds(&min, &max), S_OK);
    // The stored corners (10, 20) and (110, 220) with the grid origin (100, 200) added.
    EXPECT_EQ(std::vector<int>({min.x(), min.y(), max.x(), max.y()}), std::vector<int>({110, 220, 210, 420}));
    CPObjectArray listed;
    ASSERT_EQ(name->getListedObjects(listed), S_OK);
    ASSERT_EQ(listed.getSize(), 1u);
    // Compares addresses: the cache must give the same object for the same id, not a second copy.
    EXPECT_EQ(listed[0].get(), fetch(kNamedPDARoad).get());
    EXPECT_EQ(name->getComponentCount(), 0);
    CPSmartPtr<CPAdminUnitAlike> unit;
    EXPECT_EQ(name->getAdminUnit(&unit), S_OK);
    EXPECT_FALSE(unit);
    EXPECT_EQ(name->isRouteNumber(), 0);
    featuretest::expectAnswers(*name, {145, 642, 292, 339, 341}, S_OK);
    void* out = nullptr;
    EXPECT_EQ(name->queryInterface(kClassK3RoadName, &out), E_FAIL);
}

TEST_P(RoadFamilies, K3RoadNameDecodesItsHeader) {
    auto* name = as<CPRoadName>(kK3Name, kClassRoadName);
    ASSERT_NE(name, nullptr);
    void* out = nullptr;
    ASSERT_EQ(name->queryInterface(kClassK3RoadName, &out), S_OK);
    const SPK3RoadNameHeader& header =
        static_cast<CPK3RoadNameImpl*>(static_cast<data::CPKVDFObjectImplementation*>(out))->getHeader();
    EXPECT_EQ(header.componentCount, 1u);
    EXPECT_EQ(header.componentsAt, 6u);
    EXPECT_EQ(header.listedCount, 2u);
    EXPECT_EQ(header.listedAt, 10u);

    EXPECT_EQ(nameOf(name), u"Wiejska");
    // Field B has no bytes: offset 0, the empty text.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return name->getSecondText(t, n); }).first, E_FAIL);
    ASSERT_EQ(name->getComponentCount(), 1);
    EXPECT_EQ(name->getComponent(0).get(), fetch(kK3Road).get());
    // An index at or beyond the component count gives an empty pointer.
    EXPECT_FALSE(name->getComponent(1));
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(name->getBounds(&min, &max), S_OK);
    EXPECT_EQ(std::make_pair(min.x(), max.y()), std::make_pair(300, 500));
    // The unit reference names a road, which is no unit.
    CPSmartPtr<CPAdminUnitAlike> unit;
    EXPECT_EQ(name->getAdminUnit(&unit), E_FAIL);
    EXPECT_FALSE(unit);
    // The lost second listed object ends the list with what came before.
    CPObjectArray listed;
    EXPECT_EQ(name->getListedObjects(listed), E_FAIL);
    ASSERT_EQ(listed.getSize(), 1u);
    EXPECT_EQ(listed[0].get(), fetch(kEmptyK3Road).get());
    featuretest::expectAnswers(*name, {145, 1298, 339, 341}, S_OK);
    EXPECT_EQ(name->queryInterface(kClassKVDFPDARoadName, &out), E_FAIL);
}

TEST_P(RoadFamilies, CompactAddressPointsReadTheirTexts) {
    auto* point = as<CPAddressPoint>(kPDAPoint, kClassAddressPoint);
    ASSERT_NE(point, nullptr);
    geometry::CPPOINT position;
    ASSERT_EQ(point->getPosition(&position), S_OK);
    EXPECT_EQ(position, (geometry::CPPOINT{107, 208}));
    ASSERT_NE(point->getPointGeometry(), nullptr);
    EXPECT_EQ(point->getPointGeometry()->y(), 208);
    EXPECT_EQ(point->getRoadId(), slotId(kNamedPDARoad));
    EXPECT_EQ(read([&](char16_t* t, int n) { return point->getHouseNumber(t, n); }),
              std::make_pair(S_OK, std::u16string(u"12a")));
    EXPECT_EQ(read([&](char16_t* t, int n) { return point->getExtraText(t, n); }),
              std::make_pair(S_OK, std::u16string(u"obok")));
    EXPECT_EQ(read([&](char16_t* t, int n) { return point->getStreetName(t, n); }),
              std::make_pair(S_OK, std::u16string(u"Lipowa")));
    // Street, house number, then the extra text in brackets.
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return point->getDisplayName(t, n); }).second, u"Lipowa 12a (obok)");

    // Without optional texts the street is the road's name.
    auto* bare = as<CPAddressPoint>(kBarePDAPoint, kClassAddressPoint);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(read([&](char16_t* t, int n) { return bare->getStreetName(t, n); }),
              std::make_pair(S_OK, std::u16string(u"Polna")));
    EXPECT_EQ(read([&](char16_t* t, int n) { return bare->getStoredStreetName(t, n); }),
              std::make_pair(E_FAIL, std::u16string()));
    EXPECT_EQ(read([&](char16_t* t, int n) { return bare->getExtraText(t, n); }).first, E_FAIL);
    featuretest::expectAnswers(*bare, {144, 145, 288, 309, 646, 292, 293, 341, 371}, S_OK);
    featuretest::expectAnswers(*bare, {289, 372, 1312}, E_FAIL);
}

TEST_P(RoadFamilies, K3AddressPointsDecodeTheirLengths) {
    auto* point = as<CPAddressPoint>(kK3Point, kClassAddressPoint);
    ASSERT_NE(point, nullptr);
    geometry::CPPOINT position;
    ASSERT_EQ(point->getPosition(&position), S_OK);
    EXPECT_EQ(position, (geometry::CPPOINT{700, 800}));
    EXPECT_EQ(point->getRoadId(), slotId(kK3Road));
    EXPECT_EQ(read([&](char16_t* t, unsigned n) { return point->getDisplayName(t, n); }).second, u"Lipowa 3 (tyl)");
    EXPECT_EQ(read([&](char16_t* t, int n) { return point->getStoredStreetName(t, n); }).second, u"Lipowa");

    // Header 0: every text is absent and the street falls back to the road's name.
    auto* bare = as<CPAddressPoint>(kBareK3Point, kClassAddressPoint);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(read([&](char16_t* t, int n) { return bare->getStreetName(t, n); }),
              std::make_pair(S_OK, std::u16string(u"Wiejska")));
    // Each of the three must fail and also leave the buffer empty, which the preset letter in read
    // makes visible.
    for (auto get :
         {&CPAddressPoint::getHouseNumber, &CPAddressPoint::getExtraText, &CPAddressPoint::getStoredStreetName}) {
        EXPECT_EQ(read([&](char16_t* t, int n) { return (bare->*get)(t, n); }),
                  std::make_pair(E_FAIL, std::u16string()));
    }
    // A road that no cache holds: the fetch's failure and an empty buffer.
    auto* lost = as<CPAddressPoint>(kLostK3Point, kClassAddressPoint);
    // The point itself loads although its road is missing; the failure appears only when the
    // street name has to come from that road.
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(read([&](char16_t* t, int n) { return lost->getStreetName(t, n); }),
              std::make_pair(missingCode(), std::u16string()));
    featuretest::expectAnswers(*bare, {144, 145, 1312, 292, 293, 341, 371}, S_OK);
    void* out = nullptr;
    EXPECT_EQ(bare->queryInterface(kClassKVDFAddressPoint, &out), E_FAIL);
}

TEST_P(RoadFamilies, K3AddressPointNameStopsAtTheFirstLostPoint) {
    auto* name = as<CPAddressPointName>(kK3PointName, kClassAddressPointName);
    ASSERT_NE(name, nullptr);
    void* out = nullptr;
    ASSERT_EQ(name->queryInterface(kClassK3AddressPointName, &out), S_OK);
    const SPK3AddressPointNameRecord& values =
        static_cast<CPK3AddressPointNameImpl*>(static_cast<data::CPKVDFObjectImplementation*>(out))->getDecoded();
    EXPECT_EQ(values.count, 3u);
    EXPECT_EQ(values.referencesAt, 6u);  // a two-byte name offset and a one-byte count
    EXPECT_EQ(read([&](char16_t* t, int n) { return name->getText(t, n); }),
              std::make_pair(S_OK, std::u16string(u"Adresy")));
    CPObjectArray points;
    // The failure of the third fetch is passed on, and the two points read before it stay in the
    // list.
    EXPECT_EQ(name->getAddressPoints(points), missingCode());
    ASSERT_EQ(points.getSize(), 2u);
    EXPECT_EQ(points[0].get(), fetch(kK3Point).get());
    EXPECT_EQ(points[1].get(), fetch(kBareK3Point).get());
}

// The parameter is true for the earlier revision, as SetUp reads it; the names make the failing
// revision visible in the test report.
INSTANTIATE_TEST_SUITE_P(BothRevisions, RoadFamilies, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Earlier" : "Later"; });
