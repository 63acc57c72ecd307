#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/objects_w.h"
#include "manager/writers/parcel_writers.h"
#include "small_map.h"
#include "support/test_data.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace manager;
using namespace writerstest;

namespace {

// The standard CRC-32, bit by bit: it shares nothing with the writer's.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::size_t dataOf(const Bytes& b, std::size_t parcel) { return parcel + 3 + u16(b, parcel + 3); }

}  // namespace

TEST(FileWriter, TheHeaderAndOffsetBlockFrameTheFile) {
    SmallMap map;
    const Bytes b = map.write();
    ASSERT_GT(b.size(), 441u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 14), std::string("KVDF5.0.6\0\0\0\0\0", 14));
    EXPECT_EQ(Bytes(b.begin() + 14, b.begin() + 16), (Bytes{5, 0}));
    EXPECT_EQ(Bytes(b.begin() + 20, b.begin() + 23), (Bytes{5, 0, 6}));
    EXPECT_GE(u16(b, 23), 2024);
    EXPECT_EQ(Bytes(b.begin() + 46, b.begin() + 62), Bytes(map.model.fileGuid, map.model.fileGuid + 16));
    EXPECT_EQ(u32(b, 62), b.size());
    EXPECT_EQ(u32(b, 66), 23u);
    EXPECT_EQ(u32(b, 70), 0u);
    EXPECT_EQ(u16(b, 74), 1250);
    EXPECT_EQ(u16(b, 76), 238);
    EXPECT_EQ(std::vector<std::int32_t>({i32(b, 87), i32(b, 91), i32(b, 95), i32(b, 99)}),
              (std::vector<std::int32_t>{1000, 1790, 1510, 2010}));
    EXPECT_EQ(b[103], 1);
    EXPECT_EQ(b[104], 1);
    EXPECT_EQ(b[105], 0);
    EXPECT_EQ(i32(b, 407), 4);
    EXPECT_EQ(i32(b, 411 + 26), 4);
    EXPECT_EQ(u32(b, 411 + 17), base::kNullReference);
    EXPECT_EQ(u32(b, 411 + 22), base::kNullReference);
    EXPECT_EQ(b[411 + 16], 0);
    EXPECT_EQ(b[411 + 21], 0);

    // The manifest: two strings, key then value, each behind its offset.
    const std::size_t manifest = 441;
    ASSERT_EQ(u16(b, manifest), 2);
    const std::size_t key = follow(b, manifest + 2), value = follow(b, manifest + 6);
    EXPECT_EQ(u16(b, key), 7);
    EXPECT_EQ(unscramble(b, key + 2, 7), "version");
    EXPECT_EQ(unscramble(b, value + 2, 8), "5.0.6.99");
    EXPECT_EQ(b[value + 2 + 8], 0);

    // The checksum covers byte 20 up to the config parcel.
    const std::uint32_t covered = 391 + u32(b, 411);
    EXPECT_EQ(follow(b, 411), 20 + covered);
    EXPECT_EQ(u32(b, 16), crc32(b.data() + 20, covered));

    // The file ends in the filler on a multiple of 8.
    EXPECT_EQ(b.size() % 8, 0u);
    EXPECT_EQ(std::string(b.end() - 4, b.end()), "MJBM");
}

TEST(FileWriter, ParcelsFollowInTheirOrderWithRisingNumbers) {
    SmallMap map;
    const Bytes b = map.write();
    const std::size_t config = follow(b, 411), strings = follow(b, 415), regions = follow(b, 419),
                      layers = follow(b, 423);
    EXPECT_EQ(u16(b, config), 1);
    EXPECT_EQ(b[config + 2], 0x10);
    EXPECT_EQ(u16(b, strings), 2);  // no road graph
    EXPECT_EQ(b[strings + 2], 0x80);
    EXPECT_EQ(u16(b, regions), 3);
    EXPECT_EQ(b[regions + 2], 0x30);
    EXPECT_EQ(u16(b, layers), 4);
    EXPECT_EQ(b[layers + 2], 0x40);
    EXPECT_LT(config, strings);
    EXPECT_LT(strings, regions);
    EXPECT_LT(regions, layers);
    // Each parcel's size brings us to the next.
    EXPECT_EQ(config + 3 + u16(b, config + 3) + u32(b, config + 5), strings);
    EXPECT_EQ(strings + 9 + u32(b, strings + 5), regions);

    // Config: the class index at the offset of byte 9, the geometry at 17.
    const std::size_t cdata = dataOf(b, config);
    EXPECT_EQ(b[cdata], 0);  // no codes
    const std::size_t classIndex = cdata + u32(b, config + 9);
    EXPECT_EQ(u16(b, classIndex), 4);
    EXPECT_EQ(u16(b, classIndex + 2 + 8 * 0 + 2), 308);
    EXPECT_EQ(u16(b, classIndex + 2 + 8 * 1), 7311);
    EXPECT_EQ(u32(b, classIndex + 2 + 8 * 1 + 4), 2u);
    EXPECT_EQ(u16(b, classIndex + 2 + 8 * 3 + 2), 1361);
    const std::size_t geometry = cdata + u32(b, config + 17);
    EXPECT_EQ(i32(b, geometry), 1000);
    EXPECT_EQ(i32(b, geometry + 32), 5);
    EXPECT_EQ(i32(b, geometry + 36), 2);
    EXPECT_EQ(u32(b, config + 5), u32(b, config + 21) + 14);

    // The string table: "Wawel" used twice comes first.
    const std::size_t sdata = dataOf(b, strings);
    EXPECT_EQ(u32(b, sdata), 4u);
    EXPECT_EQ(unscramble(b, sdata + 9, 6), std::string("Wawel\0", 6));
}

TEST(FileWriter, LayersRegionsAndRecordsReadBackByHand) {
    SmallMap map;
    const Bytes b = map.write();
    const std::size_t layers = follow(b, 423), regions = follow(b, 419);
    const std::size_t ldata = dataOf(b, layers);
    EXPECT_EQ(u32(b, ldata), 1u);
    EXPECT_EQ(u32(b, ldata + 4), 4u);
    ASSERT_EQ(u32(b, ldata + 8), 4u);
    EXPECT_EQ(u32(b, ldata + 12 + 4), base::kNullReference);  // layers 2 and 3
    EXPECT_EQ(u32(b, ldata + 12 + 8), base::kNullReference);
    const std::size_t entry4 = follow(b, ldata + 12 + 12);
    EXPECT_EQ(b[entry4], 4);
    EXPECT_EQ(b[entry4 + 5], 16);
    const std::size_t layer4 = u32(b, entry4 + 8);
    EXPECT_EQ(b[layer4 + 2], 0x50);
    EXPECT_EQ(u32(b, entry4 + 1), u16(b, layer4));
    EXPECT_EQ(b[layer4 + 9], 4);
    EXPECT_EQ(b[layer4 + 10], 16);
    EXPECT_EQ(u16(b, layer4 + 23), 2);  // two codes present
    EXPECT_EQ(u16(b, layer4 + 25), 7311);
    EXPECT_EQ(u16(b, layer4 + 27), 7320);
    const std::size_t node = dataOf(b, layer4);
    EXPECT_EQ(u16(b, node), u32(b, layer4 + 17));  // one region, the first data region
    EXPECT_EQ(u32(b, node + 19), base::kNullReference);

    // The region index: data regions 1 and 2 (towns, then points).
    const std::size_t rdata = dataOf(b, regions);
    EXPECT_EQ(u32(b, rdata), 1u);
    EXPECT_EQ(u32(b, rdata + 4), 2u);
    ASSERT_EQ(u32(b, rdata + 8), 2u);
    const std::size_t second = follow(b, rdata + 16);
    EXPECT_EQ(u32(b, second), 2u);
    EXPECT_EQ(b[second + 4], 4);
    EXPECT_EQ(u16(b, second + 10), 0);
    const std::size_t region = u32(b, second + 12);
    EXPECT_EQ(b[region + 2], 0x60);
    EXPECT_EQ(u32(b, second + 5), u16(b, region));
    EXPECT_EQ(b[region + 9], 16);
    EXPECT_EQ(
        std::vector<std::int32_t>({i32(b, region + 10), i32(b, region + 14), i32(b, region + 18), i32(b, region + 22)}),
        (std::vector<std::int32_t>{1010, 2010, 1510, 1790}));
    ASSERT_EQ(b[region + 26], 2);
    EXPECT_EQ(b[region + 27], 1);  // 7311 is entry 1 of the class index
    EXPECT_EQ(u16(b, region + 28), 2);
    EXPECT_EQ(b[region + 30], 2);
    EXPECT_EQ(u16(b, region + 31), 1);

    // The offset table, then the three records in slot order.
    const std::size_t payload = dataOf(b, region);
    const std::uint32_t head = u32(b, payload);
    const std::uint32_t n = (head & 0x1FF) + 1, w = ((head >> 9) & 0x1F) + 1;
    ASSERT_EQ(n, 3u);
    std::size_t record = payload + (n * w + 21) / 8;
    // Slot 1: "Wawel" at offset 1 in Kraków (region 1, slot 1).
    EXPECT_EQ(b[record], 0x01);
    EXPECT_EQ(b[record + 1], 0x04);
    EXPECT_EQ(b[record + 2], 1);
    EXPECT_EQ(u24(b, record + 3), makeObjectId(1, 1, 0) >> 8);
    const std::uint32_t size1 = (head >> 14) & ((1u << w) - 1);
    EXPECT_EQ(size1, 6u);
    record += size1;
    // Slot 2: the second "Wawel", in no town.
    EXPECT_EQ(b[record], 0x01);
    EXPECT_EQ(b[record + 1], 0x00);
}

TEST(FileWriter, TheChecksumCoversTheFrontButNotTheParcels) {
    SmallMap map;
    Bytes b = map.write();
    const std::uint32_t covered = 391 + u32(b, 411);
    Bytes parcel = b;
    parcel[20 + covered + 12] ^= 0xFF;
    EXPECT_EQ(u32(parcel, 16), crc32(parcel.data() + 20, covered));
    Bytes front = b;
    front[20 + covered - 1] ^= 0xFF;
    EXPECT_NE(u32(front, 16), crc32(front.data() + 20, covered));
}

TEST(FileWriter, TheFillerEndsInMJBMOnAMultipleOfEight) {
    const struct {
        std::uint32_t position, length;
        const char* bytes;
    } cases[] = {{100, 12, "JBMJBMJBMJBM"}, {99, 5, "BMJBM"}, {104, 8, "BMJBMJBM"}, {101, 11, "BMJBMJBMJBM"}};
    for (const auto& c : cases) {
        base::CPMemFile file(256);
        const Bytes zeros(c.position, 0);
        EXPECT_EQ(file.write(zeros.data(), c.position, nullptr), base::S_OK);
        std::uint32_t length = 0;
        ASSERT_EQ(writeAlignmentFiller(file, length), base::S_OK);
        EXPECT_EQ(length, c.length);
        const Bytes b = bytesOf(file);
        EXPECT_EQ(b.size() % 8, 0u);
        EXPECT_EQ(std::string(b.begin() + c.position, b.end()), c.bytes);
    }
}

TEST(FileWriter, AFailingOutputStopsTheWriteWithItsError) {
    SmallMap map;
    const Bytes full = map.write();
    for (std::uint32_t budget = 0; budget < full.size(); budget += 7) {
        SmallMap again;
        ASSERT_EQ(again.model.prepare(), base::S_OK);
        CPFailingFile out(budget);
        EXPECT_TRUE(base::failed(CPKVDFFileWriter().write(out, again.model))) << budget;
    }
}

TEST(ParcelWriters, TheOffsetTablePacksSizesInTheNarrowestWidth) {
    // Objects that store a given number of bytes.
    class CPSizedW : public CPPOIW {
    public:
        CPSizedW(std::uint32_t id, std::uint32_t size) : CPPOIW(CPId(1, id, 1, 0), 7311), size_(size) {}
        HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue&) override {
            const Bytes b(size_, 0xAA);
            return file.writeExact(b.data(), size_);
        }

    private:
        std::uint32_t size_;
    };
    CPKVDFRegion::GhostStore store;
    CPKVDFRegion region(store, 0, 400, 0);
    region.number = 1;
    CPSizedW a(1, 10), b(2, 20), c(3, 7);
    region.indexedObjects = {{1, &a}, {2, &b}, {3, &c}};
    region.featureCodeTable = {{7311, 3}};
    CPKVDFConfig config;
    config.classIndex.build();  // 7311 is not in it: position 0
    CPKVDFParcelRegionDataWriter writer;
    ASSERT_EQ(writer.create(region, 9, 16, config), base::S_OK);
    const Bytes& head = writer.getHead();
    EXPECT_EQ(head[2], 0x60);
    EXPECT_EQ(head[27], 0);
    EXPECT_EQ(u16(head, 28), 3);
    const Bytes& data = writer.getData();
    ASSERT_EQ(data.size(), 4u + 37u);
    const std::uint32_t bits = u32(data, 0);
    EXPECT_EQ(bits & 0x1FF, 2u);
    EXPECT_EQ((bits >> 9) & 0x1F, 4u);
    EXPECT_EQ((bits >> 14) & 0x1F, 10u);
    EXPECT_EQ((bits >> 19) & 0x1F, 20u);
    EXPECT_EQ((bits >> 24) & 0x1F, 7u);
}

TEST(ParcelWriters, GhostListsTakeTheNarrowestForm) {
    CPIdTranslation translation;
    CPPOIW target(CPId(1, 1, 1, 0), 7311);
    const auto ghostRegion = [&](const std::vector<std::uint32_t>& ghostSlots, std::uint32_t objects) {
        auto store = std::make_unique<CPKVDFRegion::GhostStore>();
        auto region = std::make_unique<CPKVDFRegion>(*store, 0, 400, 0);
        region->number = 1;
        for (std::uint32_t slot = 1; slot <= objects; ++slot) {
            store->push_back(std::make_unique<CPGhostW>(target));
            CPGhostW* g = store->back().get();
            base::ignoreResult(g->setFinalId(makeObjectId(1, slot, 0), translation),
                               "setup: the checks that follow see what it did");
            region->indexedObjects[static_cast<std::int32_t>(slot)] = g;
        }
        // Slots that are not ghosts hold the target itself.
        std::vector<std::unique_ptr<CPPOIW>> owners;
        for (std::uint32_t slot = 1; slot <= objects; ++slot)
            if (std::find(ghostSlots.begin(), ghostSlots.end(), slot) == ghostSlots.end()) {
                owners.push_back(std::make_unique<CPPOIW>(CPId(1, 100 + slot, 1, 0), 7311));
                base::ignoreResult(owners.back()->setFinalId(makeObjectId(1, slot, 0), translation),
                                   "setup: the checks that follow see what it did");
                region->indexedObjects[static_cast<std::int32_t>(slot)] = owners.back().get();
            }
        CPKVDFConfig config;
        config.classIndex.build();
        CPKVDFParcelRegionDataWriter writer;
        EXPECT_EQ(writer.create(*region, 1, 16, config), base::S_OK);
        const Bytes data = writer.getData();
        const std::uint32_t w = ((u32(data, 0) >> 9) & 0x1F) + 1;
        const std::size_t table = (objects * w + 21) / 8;
        return std::make_pair(writer.getHead()[2],
                              Bytes(data.begin() + static_cast<std::ptrdiff_t>(table), data.end()));
    };
    auto [kind300, list300] = ghostRegion({300}, 300);
    EXPECT_EQ(kind300, 0xB0);
    EXPECT_EQ(Bytes(list300.begin(), list300.begin() + 3), (Bytes{0x01, 0x2C, 0x01}));
    auto [kind59, list59] = ghostRegion({5, 9}, 9);
    EXPECT_EQ(kind59, 0xA0);
    EXPECT_EQ(Bytes(list59.begin(), list59.begin() + 3), (Bytes{0x02, 0x05, 0x09}));
    std::vector<std::uint32_t> many;
    for (std::uint32_t s = 1; s <= 257; ++s) many.push_back(s);
    auto [kindMany, listMany] = ghostRegion(many, 257);
    EXPECT_EQ(kindMany, 0xC0);
    EXPECT_EQ(u16(listMany, 0), 257);
    EXPECT_EQ(u16(listMany, 2), 1);
}

namespace {

// A road graph that stores a few fixed bytes.
class CPFixedGraph : public IPRoadGraphParcel, public base::CPStorableObjectW {
public:
    explicit CPFixedGraph(bool failedProcessing) : failed_(failedProcessing) {}
    bool hasNodesOrLinks() const override { return true; }
    bool processingFailed() const override { return failed_; }
    base::CPStorableObjectW* body() override { return this; }
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue&) override { return file.writeExact("GRAPH", 5); }

private:
    bool failed_;
};

}  // namespace

TEST(FileWriter, ARoadGraphIsParcelTwoAndEndsOnItsOwnFiller) {
    SmallMap map;
    map.model.roadGraph = std::make_unique<CPFixedGraph>(false);
    const Bytes b = map.write();
    const std::size_t graph = follow(b, 411 + 22);
    EXPECT_EQ(u16(b, graph), 2);
    EXPECT_EQ(b[graph + 2], 0x90);
    EXPECT_EQ(u32(b, graph + 5), 8u);
    EXPECT_EQ(std::string(b.begin() + static_cast<std::ptrdiff_t>(dataOf(b, graph)),
                          b.begin() + static_cast<std::ptrdiff_t>(dataOf(b, graph) + 8)),
              "GRAPHJBM");
    const std::size_t strings = follow(b, 415);
    EXPECT_EQ(u16(b, strings), 3);
    EXPECT_EQ(strings % 8, 0u);  // the filler ended on a multiple of 8
    EXPECT_EQ(std::string(b.begin() + static_cast<std::ptrdiff_t>(strings) - 4,
                          b.begin() + static_cast<std::ptrdiff_t>(strings)),
              "MJBM");
    EXPECT_EQ(u32(b, 62), b.size());
}

TEST(FileWriter, AGraphWhoseProcessingFailedStopsTheWriteBehindTheConfig) {
    SmallMap map;
    map.model.roadGraph = std::make_unique<CPFixedGraph>(true);
    ASSERT_EQ(map.model.prepare(), base::S_OK);
    base::CPMemFile out(4096);
    EXPECT_EQ(out.grow(1), base::S_OK);
    EXPECT_EQ(CPKVDFFileWriter().write(out, map.model), base::E_FAIL);
    const Bytes b = bytesOf(out);
    // The block is not patched yet: the config parcel follows the manifest's last string.
    const std::size_t value = follow(b, 441 + 6);
    const std::size_t config = value + 2 + u16(b, value) + 1;
    EXPECT_EQ(u16(b, config), 1);
    EXPECT_EQ(b[config + 2], 0x10);
    EXPECT_EQ(b.size(), config + 3 + u16(b, config + 3) + u32(b, config + 5));  // the config parcel is there
    EXPECT_EQ(u32(b, 62), 0u);
    EXPECT_EQ(u32(b, 16), 0u);
}

namespace {

// A road graph that has its links only once the model makes it.
class CPLateGraph : public IPRoadGraphParcel, public base::CPStorableObjectW {
public:
    bool hasNodesOrLinks() const override { return made; }
    base::CPStorableObjectW* body() override { return this; }
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue&) override {
        return made ? file.writeExact("GRAPH", 5) : base::E_FAIL;
    }

    bool made = false;
};

struct SPWritten {
    HRESULT result = base::S_OK;
    Bytes bytes;
    bool madeWithoutObjects = false;
    // When the writer said the objects stood in the file: how often, and whether they and no graph were there yet.
    int toldWritten = 0;
    bool toldWithObjectsBeforeGraph = false;
};

// The small map with a graph that is made when the writer asks, written
// with the parcels behind the graph waiting in `tail`, or whole without one.
SPWritten writeWithLateGraph(const std::filesystem::path& tail, HRESULT making = base::S_OK) {
    SmallMap map;
    auto graph = std::make_unique<CPLateGraph>();
    CPLateGraph* late = graph.get();
    map.model.roadGraph = std::move(graph);
    SPWritten written;
    map.model.completeRoadGraph = [&] {
        written.madeWithoutObjects = map.model.getObjects().empty();
        late->made = true;
        return making;
    };
    EXPECT_EQ(map.model.prepare(), base::S_OK);
    base::CPMemFile out(4096);
    EXPECT_EQ(out.grow(1), base::S_OK);
    CPKVDFFileWriter writer;
    if (!tail.empty()) writer.setTailPath(programPath(tail));
    writer.setObjectsWritten([&] {
        ++written.toldWritten;
        // A graph written before the objects has gone with its parcel by then.
        written.toldWithObjectsBeforeGraph = !map.model.getObjects().empty() && map.model.roadGraph && !late->made;
    });
    written.result = writer.write(out, map.model);
    written.bytes = bytesOf(out);
    return written;
}

}  // namespace

// The parcels behind the graph are written first and put behind it once it
// is made: the file is the one that a graph made first gives, but for the
// time and random bytes of the header and the checksum over them.
TEST(FileWriter, AGraphMadeAfterTheObjectsAreWrittenLeavesTheFileAsItWas) {
    testsupport::TempFolder folder;
    const SPWritten apart = writeWithLateGraph(folder / "map.tail"), whole = writeWithLateGraph({});
    ASSERT_EQ(apart.result, base::S_OK);
    ASSERT_EQ(whole.result, base::S_OK);
    EXPECT_TRUE(apart.madeWithoutObjects);
    EXPECT_FALSE(whole.madeWithoutObjects);
    // The caller hears once that the objects are in, before they go and before the late graph is made.
    EXPECT_EQ(apart.toldWritten, 1);
    EXPECT_TRUE(apart.toldWithObjectsBeforeGraph);
    EXPECT_EQ(whole.toldWritten, 1);
    ASSERT_EQ(apart.bytes.size(), whole.bytes.size());
    EXPECT_EQ(Bytes(apart.bytes.begin(), apart.bytes.begin() + 16),
              Bytes(whole.bytes.begin(), whole.bytes.begin() + 16));
    EXPECT_EQ(Bytes(apart.bytes.begin() + 20, apart.bytes.begin() + 23),
              Bytes(whole.bytes.begin() + 20, whole.bytes.begin() + 23));
    EXPECT_EQ(Bytes(apart.bytes.begin() + 46, apart.bytes.end()), Bytes(whole.bytes.begin() + 46, whole.bytes.end()));
    // The graph is parcel two and the string table follows its filler.
    const Bytes& b = apart.bytes;
    const std::size_t graph = follow(b, 411 + 22), strings = follow(b, 415);
    EXPECT_EQ(u16(b, graph), 2);
    EXPECT_EQ(u16(b, strings), 3);
    EXPECT_EQ(strings % 8, 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / "map.tail"));
}

TEST(FileWriter, AGraphThatCannotBeMadeFailsTheWriteAndTheTailGoes) {
    testsupport::TempFolder folder;
    const SPWritten written = writeWithLateGraph(folder / "map.tail", base::E_FAIL);
    EXPECT_EQ(written.result, base::E_FAIL);
    EXPECT_EQ(u32(written.bytes, 62), 0u);  // the header was never finished
    EXPECT_FALSE(std::filesystem::exists(folder / "map.tail"));
}

TEST(FileWriter, ManyRegionsFollowOneAnotherInTheOrderOfTheirIndex) {
    // Some hundreds of regions of points, more than are encoded at once.
    CPKVDFFile model(23, 0);
    CPKVDFLayer* layer = model.addLayer(4, 16);
    layer->featureCodes = {7311};
    for (std::uint32_t i = 0; i < 150000; ++i) {
        auto poi = std::make_unique<CPPOIW>(CPId(1, i + 1, 1, 0), 7311);
        poi->position = CPPointGeomW(static_cast<int>(i % 300) * 10, static_cast<int>(i / 300) * 10);
        poi->texts[kPOIName] = model.stringTable.addString("p");
        std::unique_ptr<CPObjectW> object = std::move(poi);
        ASSERT_EQ(model.addObject(object), base::S_OK);
    }
    ASSERT_EQ(model.prepare(), base::S_OK);
    ASSERT_GT(layer->dataCount, 2 * 128);
    base::CPMemFile out(4096);
    ASSERT_EQ(out.grow(1), base::S_OK);
    ASSERT_EQ(CPKVDFFileWriter().write(out, model), base::S_OK);
    const Bytes b = bytesOf(out);

    const std::size_t rdata = dataOf(b, follow(b, 419));
    ASSERT_EQ(u32(b, rdata + 4), static_cast<std::uint32_t>(layer->dataCount));
    std::size_t end = 0;
    for (std::int32_t k = 0; k < layer->dataCount; ++k) {
        SCOPED_TRACE(k);
        const CPKVDFRegion& region = *layer->regions[static_cast<std::size_t>(k)];
        const std::size_t entry = follow(b, rdata + 12 + 4 * static_cast<std::size_t>(k));
        EXPECT_EQ(u32(b, entry), static_cast<std::uint32_t>(region.number));
        const std::size_t parcel = u32(b, entry + 12);
        // Each region's parcel carries the number its entry gives, one more
        // than the one before, and starts where that one ends.
        EXPECT_EQ(u16(b, parcel), u32(b, entry + 5));
        if (k > 0) {
            EXPECT_EQ(parcel, end);
            EXPECT_EQ(u16(b, parcel), u16(b, u32(b, follow(b, rdata + 8 + 4 * static_cast<std::size_t>(k)) + 12)) + 1);
        }
        EXPECT_EQ(i32(b, parcel + 10), region.boundingBox.minX);
        EXPECT_EQ(i32(b, parcel + 14), region.boundingBox.maxY);
        end = parcel + 3 + u16(b, parcel + 3) + u32(b, parcel + 5);
    }

    // An output that fails among the regions stops the write with its error.
    const std::size_t first = u32(b, follow(b, rdata + 12) + 12);
    for (std::size_t budget = first; budget < end; budget += (end - first) / 16) {
        CPFailingFile failing(static_cast<std::uint32_t>(budget));
        EXPECT_TRUE(base::failed(CPKVDFFileWriter().write(failing, model))) << budget;
    }
}

namespace {

// Some hundreds of regions of points, more than are encoded at once, with one
// object that cannot encode its geometry when `broken`.
void fillGrid(CPKVDFFile& model, bool broken) {
    class CPUnencodableW : public CPPOIW {
    public:
        using CPPOIW::CPPOIW;
        HRESULT encodeGeometry(const SPFileGeometryConfig&, const SPRegionGeometryConfig&) override {
            return base::E_FAIL;
        }
    };
    model.addLayer(4, 16)->featureCodes = {7311};
    for (std::uint32_t i = 0; i < 60000; ++i) {
        const CPId id(1, i + 1, 1, 0);
        auto poi =
            broken && i == 59000 ? std::make_unique<CPUnencodableW>(id, 7311) : std::make_unique<CPPOIW>(id, 7311);
        poi->position =
            CPPointGeomW(static_cast<int>(i % 250) * 10 + static_cast<int>(i % 7), static_cast<int>(i / 250) * 10);
        poi->texts[kPOIName] = model.stringTable.addString("p");
        std::unique_ptr<CPObjectW> object = std::move(poi);
        ASSERT_EQ(model.addObject(object), base::S_OK);
    }
}

struct SPGridWrite {
    HRESULT prepared = base::S_OK;
    HRESULT written = base::S_OK;
    std::int32_t regions = 0;
    Bytes bytes;
};

SPGridWrite writeGrid(bool geometryWhenWritten, bool broken = false) {
    CPKVDFFile model(23, 0);
    fillGrid(model, broken);
    model.geometryWhenWritten = geometryWhenWritten;
    SPGridWrite result;
    if (base::failed(result.prepared = model.prepare())) return result;
    result.regions = model.getLayers()[0]->dataCount;
    base::CPMemFile out(4096);
    EXPECT_EQ(out.grow(1), base::S_OK);
    result.written = CPKVDFFileWriter().write(out, model);
    result.bytes = bytesOf(out);
    return result;
}

}  // namespace

// Box tables made batch by batch as the regions are written give the file
// that boxes made in the preparation give, but for the time and random bytes
// of the header and the checksum over them.
TEST(FileWriter, GeometryMadeAsTheRegionsAreWrittenLeavesTheFileAsItWas) {
    const SPGridWrite late = writeGrid(true), early = writeGrid(false);
    ASSERT_EQ(late.written, base::S_OK);
    ASSERT_EQ(early.written, base::S_OK);
    ASSERT_GT(late.regions, 128);
    ASSERT_EQ(late.bytes.size(), early.bytes.size());
    EXPECT_EQ(Bytes(late.bytes.begin(), late.bytes.begin() + 16), Bytes(early.bytes.begin(), early.bytes.begin() + 16));
    EXPECT_EQ(Bytes(late.bytes.begin() + 20, late.bytes.begin() + 23),
              Bytes(early.bytes.begin() + 20, early.bytes.begin() + 23));
    EXPECT_TRUE(Bytes(late.bytes.begin() + 46, late.bytes.end()) == Bytes(early.bytes.begin() + 46, early.bytes.end()));
}

// Geometry that cannot be encoded fails the preparation, or, left to the
// writer, the write, which never finishes the header.
TEST(FileWriter, GeometryThatCannotBeEncodedFailsTheWriteWhenLeftToIt) {
    EXPECT_EQ(writeGrid(false, true).prepared, base::E_FAIL);
    const SPGridWrite late = writeGrid(true, true);
    ASSERT_EQ(late.prepared, base::S_OK);
    EXPECT_EQ(late.written, base::E_FAIL);
    ASSERT_GE(late.bytes.size(), 66u);
    EXPECT_EQ(u32(late.bytes, 62), 0u);
}
