/*
 * Checks what the file model holds before anything is written. Each test builds a small CPKVDFFile
 * in memory, and those about layout add objects and layers and then call prepare(), which fills
 * the class index, drops layers left without objects and works out the geometry configuration.
 * Objects reach a layer through their feature code, so a code that no layer lists leaves its
 * objects out. The results are read from the model itself or from its tables as bytes.
 */
#include "manager/writers/kvdf_file.h"
#include "manager/writers/objects_w.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

using namespace manager;
using namespace writerstest;

namespace {

// Hands back the result of addObject so that a test can expect a refusal. The object moves into a
// pointer of the base type first, because addObject takes that pointer by reference.
template <class T>
HRESULT add(CPKVDFFile& model, std::uint32_t id, std::uint16_t code, int x, int y) {
    auto object = std::make_unique<T>(CPId(1, id, 1, 0), code);
    object->position = CPPointGeomW(x, y);
    if constexpr (std::is_same_v<T, CPSettlementW>) object->nameId = model.stringTable.addString("town");
    std::unique_ptr<CPObjectW> o = std::move(object);
    return model.addObject(o);
}

}  // namespace

TEST(FileModel, TheClassIndexListsTheGhostClassThenEveryCode) {
    CPKVDFFile model(23, 0);
    base::ignoreResult(add<CPSettlementW>(model, 1, 16036, 0, 0), "setup: the checks that follow see what it did");
    base::ignoreResult(add<CPSettlementW>(model, 2, 16036, 5, 5), "setup: the checks that follow see what it did");
    base::ignoreResult(add<CPPOIW>(model, 3, 7311, 9, 9), "setup: the checks that follow see what it did");
    model.addLayer(1, 1)->featureCodes = {16036};
    ASSERT_EQ(model.prepare(), base::S_OK);
    const Bytes table = model.config.classIndex.getTable();
    // A two-byte count of 3, then eight bytes per entry: code, class, number of objects, low byte
    // first. 0x8F 0x1C is 7311 with one object and 0xA4 0x3E is 16036 with two. The codes rise,
    // although 16036 was added first.
    EXPECT_EQ(table, (Bytes{3, 0, 0, 0, 0x34, 1,    0,    0,    0, 0, 0x8F, 0x1C, 0x30,
                            5, 1, 0, 0, 0,    0xA4, 0x3E, 0x51, 5, 2, 0,    0,    0}));
    // The point of interest had no layer: it is left out, its code listed.
    EXPECT_EQ(model.getLayers().size(), 1u);
    EXPECT_EQ(model.getLayers()[0]->rootRegion->countObjects(), 2);
}

TEST(FileModel, AFeatureCodeBelongsToOneClass) {
    CPKVDFFile model(23, 0);
    EXPECT_EQ(add<CPSettlementW>(model, 1, 16036, 0, 0), base::S_OK);
    // The ids differ, so the clash is the code, already taken by the settlement class.
    EXPECT_EQ(add<CPPOIW>(model, 2, 16036, 0, 0), base::E_FAIL);
    EXPECT_EQ(model.getObjects().size(), 1u);
}

TEST(FileModel, ALayerWithoutObjectsDisappears) {
    CPKVDFFile model(23, 0);
    base::ignoreResult(add<CPPOIW>(model, 1, 7311, 0, 0), "setup: the checks that follow see what it did");
    model.addLayer(1, 1)->featureCodes = {16036};
    model.addLayer(4, 16)->featureCodes = {7311};
    ASSERT_EQ(model.prepare(), base::S_OK);
    ASSERT_EQ(model.getLayers().size(), 1u);
    EXPECT_EQ(model.getLayers()[0]->number, 4);
    EXPECT_EQ(model.getLayers()[0]->rootRegion->number, 1);
    EXPECT_EQ(model.minLayerNumber, 4u);
}

TEST(FileModel, PreparationNeedsAPlacedObjectInSomeLayer) {
    CPKVDFFile empty(23, 0);
    empty.addLayer(4, 16)->featureCodes = {7311};
    EXPECT_EQ(empty.prepare(), kErrNoSpatialObject);
    CPKVDFFile unlayered(23, 0);
    base::ignoreResult(add<CPPOIW>(unlayered, 1, 7311, 0, 0), "setup: the checks that follow see what it did");
    unlayered.addLayer(4, 16)->featureCodes = {1};
    // Here an object exists but its code 7311 is in no layer, which gives a different error from a
    // model with no object at all.
    EXPECT_EQ(unlayered.prepare(), kErrNoLayerWithObjects);
}

TEST(FileModel, MetadataSetTwiceKeepsOneKeyWithBothValues) {
    CPKVDFFile model(23, 0);
    model.setMetadata(base::CPString(u"5.0.6.99"), base::CPString(u"version"));
    model.setMetadata(base::CPString(u"b"), base::CPString(u"other"));
    // The value comes before the key in the call. Setting "version" again joins both values with a
    // line break and moves the pair behind "other".
    model.setMetadata(base::CPString(u"x"), base::CPString(u"version"));
    std::vector<std::u16string> strings;
    for (base::CPPosition pos = model.manifest.getHeadPosition(); pos;) {
        const CPKVDFHashedStringW* s = model.manifest.getNext(pos);
        strings.emplace_back(s->getTextPtr(), static_cast<std::size_t>(s->getLength()));
    }
    EXPECT_EQ(strings, (std::vector<std::u16string>{u"other", u"b", u"version", u"5.0.6.99\r\nx"}));
}

TEST(FileModel, TheFileGeometryConfigurationSpansTheExtent) {
    CPKVDFFile model(23, 0);
    model.unitNumerator = 5;
    model.unitDenominator = 2;
    model.coordinateSystem = Bytes(25, 0xEE);
    base::ignoreResult(add<CPPOIW>(model, 1, 7311, -100, 50), "setup: the checks that follow see what it did");
    base::ignoreResult(add<CPPOIW>(model, 2, 7311, 1500, 1050), "setup: the checks that follow see what it did");
    model.addLayer(4, 16)->featureCodes = {7311};
    ASSERT_EQ(model.prepare(), base::S_OK);
    const Bytes b = model.getGeometryConfig().toBytes();
    // Ten four-byte numbers take 40 bytes, the coordinate system 25 and the two bit widths one
    // each.
    ASSERT_EQ(b.size(), 67u);
    // The extent is 1600 by 1000. A sixteenth of it is 100 and 62, cut from 62.5, and half of
    // that, 50 and 31, is added to the minimum corner.
    const std::vector<std::int32_t> expected = {-100, 50, 1500, 1050, -100 + 50, 50 + 31, 100, 62, 5, 2};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(i32(b, 4 * i), expected[i]) << i;
    EXPECT_EQ(b[40], 0xEE);
    EXPECT_EQ(b[65], 11);  // 1600 needs 11 bits
    EXPECT_EQ(b[66], 10);  // 1000 needs 10
}
