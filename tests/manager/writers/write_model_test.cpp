/*
 * Checks how objects on their way into a data file get their ids, geometry and record bytes. An
 * object starts with a source id; setFinalId gives it its number in the file and, for objects
 * other than ghosts, registers the pair in a CPIdTranslation. resolveReferences then looks up
 * texts and other objects in that translation, so the final ids have to be given first. serialize
 * comes last and writes the compact record that the byte comparisons spell out.
 */
#include "manager/writers/object_w.h"
#include "manager/writers/objects_w.h"
#include "manager/writers/text_index_files.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

#include <map>

using namespace manager;
using writerstest::Bytes;

namespace {

// Records the clean-up steps in the order they run.
class CPRecordingPointW : public CPPointW {
public:
    using CPPointW::CPPointW;
    std::uint16_t getClassId() const override { return kClassPoint; }
    // Scaling runs the real base method and then records itself. The other steps are replaced by
    // stubs that record their name, so the tests see the order that prepareGeometry chooses
    // without depending on what the steps do to a point.
    HRESULT scale(std::int32_t n, std::int32_t d) override { return step("scale", CPPointW::scale(n, d)); }
    HRESULT simplify(std::int32_t) override {
        return step("simplify", failAt == "simplify" ? base::E_FAIL : base::S_OK);
    }
    HRESULT simplifyDefault() override { return step("default", base::S_OK); }
    HRESULT dropSmallParts(std::int32_t) override { return step("drop", base::S_OK); }
    HRESULT setGeometryOption(std::int32_t, std::int32_t) override { return step("option", base::S_OK); }
    HRESULT finishGeometry() override { return step("finish", base::S_OK); }
    std::string steps, failAt;

private:
    HRESULT step(const char* name, HRESULT hr) {
        steps += steps.empty() ? name : std::string(" ") + name;
        return hr;
    }
};

Bytes serializeToMemory(base::CPStorableObjectW& object) {
    base::CPMemFile file(256);
    EXPECT_EQ(object.serialize(file), base::S_OK);
    return writerstest::bytesOf(file);
}

}  // namespace

TEST(WriteModel, SourceIdsOrderBySignedHighWordThenLowWord) {
    std::map<CPId, int> ids;
    // In the 64-bit form the first argument takes bits 0 to 7, the second bits 8 to 39, the third
    // bits 40 to 47 and the fourth bits 48 to 63. The high words here are 0x100, 0x100, 0x8000007F
    // and 0: the third is negative and sorts first, the 0 comes next, and the two equal ones are
    // ordered by their low words, 2 before 300.
    ids[CPId(1, 300, 1, 0)] = 3;
    ids[CPId(1, 2, 1, 0)] = 2;
    ids[CPId(1, 0x7FFFFFFF, 0, 0x8000)] = 0;  // a negative high word sorts first
    ids[CPId(2, 1, 0, 0)] = 1;
    std::vector<int> order;
    for (const auto& entry : ids) order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(WriteModel, FinalIdsPackRegionIndexAndVolume) {
    // The region takes the top 15 bits, the index the next 9 and the volume the low 8: 1 << 17 is
    // 0x20000 and 1 << 8 is 0x100. The second check fills each part to its maximum.
    EXPECT_EQ(makeObjectId(1, 1, 0), 0x00020100u);
    EXPECT_EQ(makeObjectId(32767, 511, 255), 0xFFFFFFFFu);
}

TEST(WriteModel, ScalingTruncatesTowardZeroAndPointsContainTheirEdges) {
    CPPointGeomW p(1001, -1001);
    // 1001 * 2 / 5 is 400.4, cut to 400. Rounding down would turn -400.4 into -401 instead of
    // -400.
    p.scale(2, 5);
    EXPECT_EQ(p.x, 400);
    EXPECT_EQ(p.y, -400);
    // The point sits on the lower corner of the first box and on the upper corner of the second,
    // so both ends of each range count as inside.
    EXPECT_TRUE(p.isInside(SPBoxW(400, -400, 500, 0)));
    EXPECT_TRUE(p.isInside(SPBoxW(0, -500, 400, -400)));
    EXPECT_FALSE(p.isInside(SPBoxW(401, -500, 500, 0)));
}

TEST(WriteModel, PreparationRunsTheStepsInOrderAndStopsAtTheFirstFailure) {
    CPRecordingPointW a(CPId(1, 1, 1, 0), 1);
    // The zeros leave out the explicit simplification, the dropping of small parts and the
    // geometry option. The default simplification takes the place of the explicit one, and the
    // finishing step still runs.
    EXPECT_EQ(a.prepareGeometry({2, 5, 0, 0, 0, 0}), base::S_OK);
    EXPECT_EQ(a.steps, "scale default finish");

    CPRecordingPointW b(CPId(1, 2, 1, 0), 1);
    EXPECT_EQ(b.prepareGeometry({1, 1, 3, 4, 7, 1}), base::S_OK);
    EXPECT_EQ(b.steps, "scale simplify drop option finish");

    CPRecordingPointW c(CPId(1, 3, 1, 0), 1);
    // The error of the failing step is handed back unchanged, and not even the finishing step runs
    // after it.
    c.failAt = "simplify";
    EXPECT_EQ(c.prepareGeometry({1, 1, 3, 4, 7, 1}), base::E_FAIL);
    EXPECT_EQ(c.steps, "scale simplify");
}

TEST(WriteModel, ASecondObjectWithOneSourceIdKeepsItsId) {
    CPIdTranslation translation;
    CPPOIW first(CPId(1, 9, 1, 0), 7311), second(CPId(1, 9, 1, 0), 7311);
    EXPECT_EQ(first.setFinalId(0x20100, translation), base::S_OK);
    EXPECT_EQ(first.id, CPId(2, 0x20100, 0, 0));
    // The refusal has to leave the second object untouched: it keeps its source id, while the
    // first has already changed to the form with a leading 2 and the final number.
    EXPECT_EQ(second.setFinalId(0x20200, translation), base::kErrKeyExists);
    EXPECT_EQ(second.id, CPId(1, 9, 1, 0));
    // Ghosts take their id and register nothing.
    CPGhostW ghost(first);
    EXPECT_EQ(ghost.setFinalId(0x40300, translation), base::S_OK);
    EXPECT_EQ(ghost.getFinalId(), 0x40300u);
}

TEST(WriteModel, ATranslationThatNotesIdsRegistersThemInAnotherInOrder) {
    CPIdTranslation file, noted;
    ASSERT_EQ(file.add(kFamilyRoadElement, CPId(1, 3, 1, 0), 30), base::S_OK);
    // From here on add just appends to a list. It accepts a repeated id and find does not see the
    // entries; clashes show up when addNotedTo registers the list in another translation.
    noted.noteOnly();
    EXPECT_EQ(noted.add(kFamilyRoadElement, CPId(1, 1, 1, 0), 10), base::S_OK);
    EXPECT_EQ(noted.add(kFamilyRoadElement, CPId(1, 1, 1, 0), 11), base::S_OK);
    std::uint32_t value = 0;
    EXPECT_EQ(noted.find(kFamilyRoadElement, CPId(1, 1, 1, 0), value), base::E_FAIL);
    // The first of two notes of one id registers; the second fails there.
    EXPECT_EQ(noted.addNotedTo(file), base::kErrKeyExists);
    ASSERT_EQ(file.find(kFamilyRoadElement, CPId(1, 1, 1, 0), value), base::S_OK);
    EXPECT_EQ(value, 10u);
    // An id that the other holds already fails too, after those noted before it.
    EXPECT_EQ(noted.add(kFamilyRoadElement, CPId(1, 2, 1, 0), 20), base::S_OK);
    // The other translation has held this id with the value 30 since the start, so 31 must not
    // replace it.
    EXPECT_EQ(noted.add(kFamilyRoadElement, CPId(1, 3, 1, 0), 31), base::S_OK);
    EXPECT_EQ(noted.addNotedTo(file), base::kErrKeyExists);
    ASSERT_EQ(file.find(kFamilyRoadElement, CPId(1, 2, 1, 0), value), base::S_OK);
    EXPECT_EQ(value, 20u);
    ASSERT_EQ(file.find(kFamilyRoadElement, CPId(1, 3, 1, 0), value), base::S_OK);
    EXPECT_EQ(value, 30u);
    // What was noted is forgotten once handed on.
    EXPECT_EQ(noted.addNotedTo(file), base::S_OK);
}

TEST(WriteModel, TheTranslationFindsRunsStridesAndScatteredIds) {
    // Ids in runs, with power-of-two strides that would pile up in a table
    // that placed neighbours side by side, and scattered ones.
    manager::CPIdTranslation translation;
    std::map<std::int64_t, std::uint32_t> expected;
    std::uint32_t seed = 12345;
    std::uint32_t value = 1;
    // The value goes up even when an id is refused, so an overwritten entry would show as a wrong
    // number. Repeats do occur: for n = 0 the first two ids are equal, so the second add, with
    // value 2, must fail and leave 1 in place.
    auto add = [&](const base::CPId& id) {
        const bool fresh = expected.emplace(id.asInt64(), value).second;
        EXPECT_EQ(translation.add(manager::kFamilyRoadElement, id, value), fresh ? base::S_OK : base::kErrKeyExists);
        ++value;
    };
    for (std::uint32_t n = 0; n < 3000; ++n) {
        add(base::CPId(1, n, 1, 0));
        add(base::CPId(1, n << 8, 1, 0));
        add(base::CPId(1, n << 17, 252, 0));
        // Unsigned arithmetic wraps around, and the fixed seed gives the same scattered ids on
        // each run.
        seed = seed * 1664525u + 1013904223u;
        add(base::CPId(1, seed, 1, static_cast<std::uint16_t>(seed >> 20)));
    }
    for (const auto& [key, final] : expected) {
        base::CPId id;
        // Takes the 64-bit key apart into the four constructor arguments; each narrowing cast
        // drops the bits of the fields above it.
        std::uint64_t raw = static_cast<std::uint64_t>(key);
        id = base::CPId(static_cast<std::uint8_t>(raw), static_cast<std::uint32_t>(raw >> 8),
                        static_cast<std::uint8_t>(raw >> 40), static_cast<std::uint16_t>(raw >> 48));
        std::uint32_t out = 0;
        ASSERT_EQ(translation.find(manager::kFamilyRoadElement, id, out), base::S_OK);
        EXPECT_EQ(out, final);
    }
    std::uint32_t out = 0;
    // The ids added have 1 or 252 as their third part, so this one with a 2 is absent.
    EXPECT_EQ(translation.find(manager::kFamilyRoadElement, base::CPId(1, 3000, 2, 0), out), base::E_FAIL);
    // This id was added as a road element, but each family is looked up separately.
    EXPECT_EQ(translation.find(manager::kFamilySettlement, base::CPId(1, 1, 1, 0), out), base::E_FAIL);
}

// Kept to one family, the translation still finds that family's ids and
// no longer those of the others or the texts.
TEST(WriteModel, TheTranslationKeptToOneFamilyFindsThatFamilyAlone) {
    manager::CPIdTranslation translation;
    const base::CPId road(1, 7, 1, 0), town(1, 8, 1, 0);
    ASSERT_EQ(translation.add(manager::kFamilyRoadElement, road, 0x20100), base::S_OK);
    ASSERT_EQ(translation.add(manager::kFamilySettlement, town, 0x20200), base::S_OK);
    ASSERT_EQ(translation.addString(1, 10), base::S_OK);
    translation.keepOnly(manager::kFamilyRoadElement);
    std::uint32_t out = 0;
    ASSERT_EQ(translation.find(manager::kFamilyRoadElement, road, out), base::S_OK);
    EXPECT_EQ(out, 0x20100u);
    EXPECT_EQ(translation.find(manager::kFamilySettlement, town, out), base::E_FAIL);
    EXPECT_EQ(translation.findString(1, out), base::E_FAIL);
    EXPECT_EQ(translation.add(manager::kFamilySettlement, town, 0x20300), base::S_OK) << "its table starts anew";
}

TEST(WriteModel, ObjectsAnswerTheirAncestry) {
    CPSettlementW town(CPId(1, 1, 1, 0), 16036);
    CPPOIW poi(CPId(1, 2, 1, 0), 7311);
    CPGhostW ghost(poi);
    const struct {
        CPObjectW* object;
        std::vector<std::uint16_t> yes, no;
    } cases[] = {
        {&town, {145, 288, 289, 504, 1361}, {354, 1328, 308}},
        {&poi, {145, 288, 289, 354, 1328}, {504, 1361, 308}},
        {&ghost, {145, 288, 308}, {289, 354, 1328}},
    };
    for (const auto& c : cases) {
        for (auto id : c.yes) {
            CPObjectW* out = nullptr;
            EXPECT_EQ(c.object->queryInterface(id, &out), base::S_OK) << id;
            EXPECT_EQ(out, c.object);
        }
        for (auto id : c.no) {
            CPObjectW* out = nullptr;
            EXPECT_EQ(c.object->queryInterface(id, &out), base::E_FAIL) << id;
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_EQ(town.getClassId(), 1361);
    EXPECT_EQ(poi.getClassId(), 1328);
    EXPECT_EQ(ghost.getClassId(), 308);
}

TEST(Records, ASettlementWithOnlyANameTakesThreeBytes) {
    CPSettlementW town(CPId(1, 1, 1, 0), 16036);
    town.nameId = 1;
    town.flags = kSettlementPrepared;
    EXPECT_EQ(serializeToMemory(town), (Bytes{0x01, 0x40, 0x01}));
}

// The first byte holds the name's length in its low two bits, the second text's in the next two, a
// mark for the value and 0x40 for the reference, which gives 0x5E. Numbers are little-endian: 300
// is 2C 01 and 70000 is 70 11 01. The reference drops the low byte of its final id, so 0x00060301
// becomes 03 06 00. The 10 point bits fill the last two bytes.
TEST(Records, ASettlementRecordCarriesTextsValueReferenceAndPointBits) {
    CPSettlementW town(CPId(1, 1, 1, 0), 16036);
    town.nameId = 300;
    town.secondTextId = 70000;
    town.value = 5;
    town.reference = CPId(2, 0x00060301, 0, 0);
    town.pointBits = {10, {0xAB, 0x02}};
    // name 2 bytes, second text 3 bytes, value 1 byte, reference present
    EXPECT_EQ(serializeToMemory(town), (Bytes{0x02 | (3 << 2) | (1 << 4) | 0x40, 0x00, 0x2C, 0x01, 0x70, 0x11, 0x01,
                                              0x05, 0x03, 0x06, 0x00, 0xAB, 0x02}));
    // The call still succeeds; the first byte just loses the value's mark and falls from 0x5E to
    // 0x4E.
    town.value = 0x1000000;  // too wide for the record: left out
    EXPECT_EQ(serializeToMemory(town)[0], 0x02 | (3 << 2) | 0x40);
}

TEST(Records, AnUnnamedSettlementIsRefused) {
    CPSettlementW town(CPId(1, 1, 1, 0), 16036);
    base::CPMemFile file(64);
    EXPECT_EQ(town.serialize(file), base::E_FAIL);
}

TEST(Records, APointOfInterestStoresTextsAndTheSettlementReference) {
    CPPOIW poi(CPId(1, 2, 1, 0), 7311);
    poi.texts[kPOIName] = 300;
    poi.texts[kPOIMedia] = 70000;
    poi.references[kPOISettlement] = CPId(2, 0x00060301, 0, 0);
    // The second byte, 0x07, joins the 3 bytes of the media text with 0x04, the mark of a
    // settlement reference.
    EXPECT_EQ(serializeToMemory(poi), (Bytes{0x02, 0x07, 0x2C, 0x01, 0x70, 0x11, 0x01, 0x03, 0x06, 0x00}));
}

TEST(Records, APointOfInterestWhoseSettlementIsNotInTheFileKeepsNoReference) {
    CPIdTranslation translation;
    ASSERT_EQ(translation.addString(1, 1), base::S_OK);
    CPPOIW poi(CPId(1, 2, 1, 0), 7311);
    poi.texts[kPOIName] = 1;
    // Nothing is registered under this id. A point of interest drops such a reference and resolves
    // with success, whereas a settlement with an unknown reference fails to resolve.
    poi.references[kPOISettlement] = CPId(1, 77, 1, 0);
    base::ignoreResult(poi.setFinalId(0x20100, translation), "setup: the checks that follow see what it did");
    ASSERT_EQ(poi.resolveReferences(translation), base::S_OK);
    const Bytes record = serializeToMemory(poi);
    EXPECT_EQ(record, (Bytes{0x01, 0x00, 0x01}));
    EXPECT_EQ(record[1] & 0x04, 0);
}

TEST(Records, ResolvingReplacesTextIdsAndSettlementReferences) {
    CPIdTranslation translation;
    base::ignoreResult(translation.addString(1, 10), "setup: the checks that follow see what it did");
    base::ignoreResult(translation.addString(2, 20), "setup: the checks that follow see what it did");
    CPSettlementW town(CPId(1, 1, 1, 0), 16036);
    town.nameId = 1;
    // Registers the town, which must happen before the point of interest resolves its reference to
    // it.
    ASSERT_EQ(town.setFinalId(0x40100, translation), base::S_OK);
    CPPOIW poi(CPId(1, 2, 1, 0), 7311);
    poi.texts[kPOIName] = 2;
    poi.references[kPOISettlement] = CPId(1, 1, 1, 0);
    ASSERT_EQ(town.resolveReferences(translation), base::S_OK);
    ASSERT_EQ(poi.resolveReferences(translation), base::S_OK);
    EXPECT_EQ(town.nameId, 10u);
    EXPECT_EQ(poi.texts[kPOIName], 20u);
    EXPECT_EQ(poi.references[kPOISettlement], CPId(2, 0x40100, 0, 0));
    // A text id that was never given fails, and so does a settlement
    // reference that names nothing.
    CPPOIW lost(CPId(1, 3, 1, 0), 7311);
    lost.texts[kPOIStreet] = 99;
    EXPECT_EQ(lost.resolveReferences(translation), base::E_FAIL);
    CPSettlementW orphan(CPId(1, 4, 1, 0), 16036);
    orphan.reference = CPId(1, 55, 1, 0);
    EXPECT_EQ(orphan.resolveReferences(translation), base::E_FAIL);
}

TEST(Records, SettlementRanksComeFromTheFeatureCode) {
    EXPECT_EQ(CPSettlementW(CPId(), 16036).getRank(), 6u);
    EXPECT_EQ(CPSettlementW(CPId(), 16051).getRank(), 1u);
    EXPECT_EQ(CPSettlementW(CPId(), 16050).getRank(), 0u);
}

TEST(Records, AGhostStoresItsTargetsReference) {
    CPIdTranslation translation;
    CPPOIW poi(CPId(1, 2, 1, 0), 7311);
    base::ignoreResult(poi.setFinalId(0x00060301, translation), "setup: the checks that follow see what it did");
    CPGhostW ghost(poi);
    base::ignoreResult(ghost.resolveReferences(translation), "setup: the checks that follow see what it did");
    EXPECT_EQ(serializeToMemory(ghost), (Bytes{0x03, 0x06, 0x00}));
    // A ghost made from a ghost points at the original object, not at the ghost in between.
    EXPECT_EQ(ghost.createGhost()->getTarget(), &poi);
}

TEST(Records, ASettlementsPointBitsDecodeToItsPosition) {
    CPSettlementW town(CPId(1, 1, 1, 0), 16036);
    town.position = CPPointGeomW(1234, -5678);
    SPRegionGeometryConfig region;
    region.bw = 3;
    region.bh = 4;
    ASSERT_EQ(town.encodeGeometry(SPFileGeometryConfig(), region), base::S_OK);
    // The region's 3 bits for the width and 4 for the height make 7, which fit in one byte.
    EXPECT_EQ(town.pointBits.bitCount, 7u);
    EXPECT_EQ(town.pointBits.bytes, (Bytes{0x00}));  // a point's offsets from its own box are 0
}
