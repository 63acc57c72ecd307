// Route numbers of the write model: their record against bytes laid out by
// hand, and numbered roads read back through the road and route-number
// readers.

#include "base/io/mem_file.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "features/kvdf_regular_road.h"
#include "features/route_number.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/road_w.h"
#include "manager/writers/route_number_w.h"
#include "support/test_data.h"
#include "writers_test_support.h"
#include "written_data_file.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace manager;
using namespace writerstest;

namespace {

// Uses EXPECT throughout because gtest's ASSERT macros need a function that returns void; a failed
// step is reported and the bytes are still returned.
Bytes encode(CPRouteNumberCoder& coder) {
    base::CPMemFile out(64);
    EXPECT_EQ(out.grow(1), base::S_OK);
    EXPECT_EQ(coder.serialize(out), base::S_OK);
    return bytesOf(out);
}

}  // namespace

// The first byte tells how to read the rest: bit 0 for an admin unit, bits 1 and 2 for the width
// of the name, bits 3 and 4 for the width of the second text, bit 5 for components. Here it is 1 +
// 4 + 24 + 32 = 0x3D. Numbers follow lowest byte first, and ids lose their low byte: 0x00ABCD09
// becomes CD AB 00, and 0x11223300 becomes 33 22 11 behind a count of one.
TEST(RouteNumberRecord, TakesOnlyTheBytesItsValuesNeed) {
    CPRouteNumberCoder full;
    full.name = 0x0102;
    full.secondText = 0x030405;
    full.adminUnit = 0x00ABCD00u | 9;
    full.components = {0x112233u << 8};
    EXPECT_EQ(encode(full), (Bytes{0x01 | (2 << 1) | (3 << 3) | (1 << 5), 0xCD, 0xAB, 0x00, 0x02, 0x01, 0x05, 0x04,
                                   0x03, 0x01, 0x33, 0x22, 0x11}));
    CPRouteNumberCoder bare;
    bare.name = 7;
    EXPECT_EQ(encode(bare), (Bytes{1 << 1, 7})) << "no unit, no second text, no components";
}

namespace {

// The file is registered under this index and readId builds its ids with it, so both must use the
// same value.
constexpr int kFileIndex = 44;

class RouteNumberRoundTrip : public writerstest::RoundTrip {};

data::IDObject_t readId(std::uint32_t id) { return writerstest::readIdOf(id, kFileIndex); }

}  // namespace

TEST_F(RouteNumberRoundTrip, ANumberedRoadNamesItselfByItsNumbers) {
    CPKVDFFile model(23, 0);
    model.volumeIds = {1};
    model.coordinateSystem = Bytes(25, 0);
    model.setMetadata(base::CPString(u"5.0.6.99"), base::CPString(u"version"));
    model.addLayer(2, 1)->featureCodes = {2001, 3101};

    auto road = std::make_unique<CPRoadW>(CPId(kIdSource, 1, 1, 0), 2001);
    road->points = {{1000, 2000}, {1800, 2400}};
    // These ids must equal the ones given to the two route numbers below, or the road would point
    // at nothing. S7 is listed first on purpose for the name check.
    road->routeNumbers = {CPId(kIdSource, 2, 1, 0), CPId(kIdSource, 3, 1, 0)};
    auto expressway = std::make_unique<CPRouteNumberW>(CPId(kIdSource, 2, 1, 0), 3101);
    expressway->nameId = model.stringTable.addString("S7");
    expressway->secondTextId = model.stringTable.addString("Gdansk - Krakow");
    // Must run while road still owns its object, before the move below. The number is given no
    // points itself; the bounds read back at the end are those of this road.
    expressway->addRoad(*road);
    auto european = std::make_unique<CPRouteNumberW>(CPId(kIdSource, 3, 1, 0), 3101);
    european->nameId = model.stringTable.addString("E77");
    european->addRoad(*road);
    // The moves below empty the unique_ptrs, so plain pointers are kept to ask for the final ids
    // once the file is written.
    CPRoadW* writtenRoad = road.get();
    CPRouteNumberW* writtenNumber = expressway.get();
    std::unique_ptr<CPObjectW> objects[] = {std::move(road), std::move(expressway), std::move(european)};
    ASSERT_NO_FATAL_FAILURE(addPrepared(model, objects));
    ASSERT_NO_FATAL_FAILURE(writeAndRegister(model, folder / "numbers.kvdf", kFileIndex));
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    ASSERT_EQ(features::registerRoadClasses(), base::S_OK);

    const data::IDObject_t roadId = readId(writtenRoad->getFinalId());
    base::CPSmartPtr<data::CPObject> object;
    ASSERT_EQ(cache->getObject(&roadId, &object), base::S_OK);
    char16_t text[64] = {};
    ASSERT_EQ(object->getName(text, 64), base::S_OK);
    // E77 leads although routeNumbers lists S7 first, so the order of that list does not decide
    // the name.
    EXPECT_EQ(std::u16string(text), u"Droga Nr E77 (S7)") << "the regular road puts European routes first";

    const data::IDObject_t numberId = readId(writtenNumber->getFinalId());
    ASSERT_EQ(cache->getObject(&numberId, &object), base::S_OK);
    features::CPRoadName* number = features::asRoadName(object.get());
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->isRouteNumber(), 1);
    ASSERT_EQ(number->getSecondText(text, 64), base::S_OK);
    EXPECT_EQ(std::u16string(text), u"Gdansk - Krakow");
    // No component and no unit was set. The count is then zero, while the absent unit is reported
    // as E_FAIL and not as success with a null pointer.
    EXPECT_EQ(number->getComponentCount(), 0);
    base::CPSmartPtr<features::CPAdminUnitAlike> unit;
    EXPECT_EQ(number->getAdminUnit(&unit), base::E_FAIL);
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(number->getBounds(&min, &max), base::S_OK);
    EXPECT_EQ(*min.getPoint(), (geometry::CPPOINT{1000, 2000}));
    EXPECT_EQ(*max.getPoint(), (geometry::CPPOINT{1800, 2400}));
}
