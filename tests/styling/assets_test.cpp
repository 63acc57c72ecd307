// The styling set in assets/: the catalogue and the profiles load, every
// feature code of the catalogue is drawn in every profile that shows it, and
// both survive being written and read again.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "metadata/obj_metadata_manager.h"
#include "styling/gl.h"
#include "styling/presentation_cache.h"
#include "styling/profile_manager.h"
#include "styling_fixture.h"
#include "styling_test_files.h"
#include "support/test_data.h"

using namespace styling;
using namespace stylingtest;

namespace {

const std::filesystem::path kAssets = std::filesystem::path(WENDAR_ASSETS_DIR) / "styling";
constexpr int kNightOffset = 16000;
// The route and the GPS trace are drawn over the map, the same by day and by night, with no name of their own.
constexpr WORD kObjectTypeRoute = 416;
constexpr WORD kObjectTypeGpsTrace = 419;
constexpr WORD kObjectTypeAvoidedPlace = 440;
constexpr WORD kObjectTypeGpsPosition = 465;
constexpr WORD kObjectTypePointNeighbourhood = 482;
constexpr WORD kObjectTypeRoadNeighbourhood = 437;
// The map builder's road classes, the routing-level roads of each class (the class plus 20000) and the bridges of
// those roads (their code plus 200).
constexpr WORD kFirstRoadClass = 1001, kLastRoadClass = 1022;
constexpr WORD kRoutingRoadOffset = 20000;
constexpr WORD kRoadOverlayOffset = 200;
bool isRoutingRoad(WORD code) {
    return code >= kFirstRoadClass + kRoutingRoadOffset && code <= kLastRoadClass + kRoutingRoadOffset;
}
bool isRoutingRoadOverlay(WORD code) { return isRoutingRoad(static_cast<WORD>(code - kRoadOverlayOffset)); }

class Assets : public ::testing::Test {
protected:
    void SetUp() override {
        metadata::registerMetadataClasses();
        registerPresentationClasses();
        metadata::releaseObjMetadataManager();
        auto meta = openFile(kAssets / "metadata.xml", false);
        ASSERT_TRUE(meta);
        ASSERT_EQ(metadata::getObjMetadataManager()->loadXML(meta.get()), 0)
            << metadata::getObjMetadataManager()->getLoadError();
        auto profiles = openFile(kAssets / "profiles.xml", false);
        ASSERT_TRUE(profiles);
        ASSERT_EQ(manager.loadXML(profiles.get()), 0) << manager.getLoadError();
    }
    void TearDown() override { metadata::releaseObjMetadataManager(); }

    // Every feature code of the catalogue with its object type.
    static std::map<WORD, WORD> allCodes() {
        std::map<WORD, WORD> codes;
        metadata::CPObjMetadataManager* catalogue = metadata::getObjMetadataManager();
        for (auto pos = catalogue->getFirstObjectType(); !pos.isNull();) {
            metadata::CPObjectTypeMetadata* type = nullptr;
            base::ignoreResult(catalogue->getNextObjectType(pos, &type),
                               "setup: the checks that follow see what it did");
            UINT count = 0;
            base::ignoreResult(type->getFeatureCodeCount(&count), "setup: the checks that follow see what it did");
            for (UINT i = 0; i < count; ++i) {
                metadata::CPFeatureCodeMetadata* code = nullptr;
                base::ignoreResult(type->getFeatureCode(i, &code), "setup: the checks that follow see what it did");
                codes[code->getFeatureCode()] = type->getTypeID();
            }
        }
        return codes;
    }

    // The glObjIDs of attribute 0 and of the name (attribute 1) at 1 : 1000; 0 for nothing.
    std::pair<int, int> drawn(WORD gdbClassID, WORD code) {
        CPSmartPtr<CPProfile> profile;
        EXPECT_EQ(manager.getProfile(gdbClassID, profile), 0) << gdbClassID;
        CPPresentationCache cache(profile);
        base::CPArray<CPSmartPtr<CPPresentation>>* list = nullptr;
        base::ignoreResult(cache.getPresentations(code, 10, 1000, &list),
                           "setup: the checks that follow see what it did");
        return {glIdOf((*list)[0].get()), glIdOf((*list)[1].get())};
    }

    CPProfileManager manager;
};

}  // namespace

TEST_F(Assets, EveryCodeIsDrawnByDayAndByNight) {
    const auto codes = allCodes();
    ASSERT_GT(codes.size(), 100u);
    for (WORD id : {224, 225, 227, 228, 229, 230}) {
        CPSmartPtr<CPProfile> profile;
        EXPECT_EQ(manager.getProfile(id, profile), 0) << id;
    }
    for (const auto& [code, type] : codes) {
        const auto day = drawn(225, code);
        const auto night = drawn(227, code);
        // Drawn over the map in one style by day and night, with no name style of their own.
        if (type == kObjectTypeRoute || type == kObjectTypeGpsTrace || type == kObjectTypeAvoidedPlace ||
            type == kObjectTypeGpsPosition || type == kObjectTypePointNeighbourhood ||
            type == kObjectTypeRoadNeighbourhood) {
            EXPECT_GT(day.first, 0) << code;
            EXPECT_EQ(night.first, day.first) << code;
            continue;
        }
        // The road pieces draw and name the streets; a routing-level road is drawn only for its bridges, with the
        // presentations of its code plus 200, which draw nothing of their own.
        if (isRoutingRoad(code)) {
            EXPECT_GT(day.first, 0) << code;
            EXPECT_EQ(day.second, 0) << code;
            EXPECT_EQ(night.first, day.first + kNightOffset) << code;
            continue;
        }
        if (isRoutingRoadOverlay(code)) {
            EXPECT_EQ(day, std::make_pair(0, 0)) << code;
            continue;
        }
        EXPECT_GT(day.first, 0) << code;
        EXPECT_GT(day.second, 0) << code;  // the name
        EXPECT_EQ(night.second, day.second + kNightOffset) << code;
        EXPECT_EQ(night.first, type == metadata::kObjectTypePOI ? day.first : day.first + kNightOffset) << code;
        // Variants of points of interest are drawn like their code.
        if (type == metadata::kObjectTypePOI) {
            EXPECT_EQ(drawn(225, static_cast<WORD>(code | 0x8000)).first, day.first) << code;
        }
    }
    // The basic profile leaves footways and minor points of interest out; the
    // contrast profile leaves land use out but keeps water and forest.
    EXPECT_EQ(drawn(228, 1018).first, 0);
    EXPECT_EQ(drawn(228, 2102).first, 0);
    EXPECT_GT(drawn(228, 2001).first, 0);
    EXPECT_EQ(drawn(230, 1221).first, 0);
    EXPECT_GT(drawn(230, 1211).first, 0);
}

// At street scales a bridge of the road network lies above every road, in its road's own styles, while the
// network's own line lies below every area, where the road pieces cover it.
TEST_F(Assets, BridgesAreDrawnAboveEveryRoadInTheirRoadsStyles) {
    constexpr UINT kStreets = 2000;
    for (WORD id : {224, 225, 227, 228, 229, 230}) {
        SCOPED_TRACE(id);
        CPSmartPtr<CPProfile> profile;
        ASSERT_EQ(manager.getProfile(id, profile), 0);
        CPPresentationCache cache(profile);
        const auto at = [&](WORD code, unsigned attribute) -> CPPresentation* {
            base::CPArray<CPSmartPtr<CPPresentation>>* list = nullptr;
            base::ignoreResult(cache.getPresentations(code, 10, kStreets, &list),
                               "setup: the checks that follow see what it did");
            return list && attribute < list->getSize() ? (*list)[attribute].get() : nullptr;
        };
        const auto priority = [](CPPresentation* p) {
            auto* o = p ? static_cast<const CPOrdinaryPresentation*>(p->castTo(kClassOrdinaryPresentation)) : nullptr;
            return o ? o->getPriority() : -1;
        };
        int highestRoad = 0, lowestArea = 1000;
        for (WORD code = kFirstRoadClass; code <= kLastRoadClass; ++code)
            for (WORD drawnAs : {code, static_cast<WORD>(code + 300), static_cast<WORD>(code + 10300)})
                highestRoad = std::max(highestRoad, priority(at(drawnAs, 0)));
        for (WORD code = 1201; code <= 1252; ++code)
            if (CPPresentation* p = at(code, 0)) lowestArea = std::min(lowestArea, priority(p));
        int classes = 0;
        for (WORD code = kFirstRoadClass; code <= kLastRoadClass; ++code) {
            SCOPED_TRACE(code);
            CPPresentation* road = at(code, 0);
            const WORD network = code + kRoutingRoadOffset, overlay = network + kRoadOverlayOffset;
            if (!road) {
                EXPECT_EQ(at(network, 0), nullptr);
                continue;
            }
            ++classes;
            ASSERT_NE(at(network, 0), nullptr);
            EXPECT_EQ(glIdOf(at(network, 0)), glIdOf(road));
            EXPECT_LE(priority(at(network, 0)), lowestArea);
            // A road of a casing and a fill lifts both, the casing first; a road of one line lifts that line. The
            // overlay of attribute 8 draws the network's attribute 3 with round ends: the fill, round where the
            // parts of a bridge meet at an angle; that of 9 draws attribute 4 flat: the casing, square at its ends.
            if (at(code, 3) && at(code, 4)) {
                EXPECT_EQ(glIdOf(at(network, 3)), glIdOf(at(code, 4)));
                EXPECT_EQ(glIdOf(at(network, 4)), glIdOf(at(code, 3)));
                EXPECT_GT(priority(at(overlay, 9)), highestRoad);
                EXPECT_GT(priority(at(overlay, 8)), priority(at(overlay, 9)));
            } else {
                EXPECT_GT(priority(at(overlay, 7)), highestRoad);
            }
        }
        EXPECT_GT(classes, 10);
    }
}

TEST_F(Assets, MainRoadsThinOutAtSmallScales) {
    CPSmartPtr<CPProfile> day;
    base::ignoreResult(manager.getProfile(225, day), "setup: the checks that follow see what it did");
    CPPresentationCache cache(day);
    CPPresentation* p = nullptr;
    base::ignoreResult(cache.getPresentation(1001, 20000, &p), "setup: the checks that follow see what it did");
    EXPECT_EQ(glIdOf(p), 1001);
    base::ignoreResult(cache.getPresentation(1001, 1000000, &p), "setup: the checks that follow see what it did");
    EXPECT_EQ(glIdOf(p), 1051);
    base::ignoreResult(cache.getPresentation(1012, 100000, &p),
                       "setup: the checks that follow see what it did");  // streets are not drawn at 1 : 100000
    EXPECT_EQ(p, nullptr);
    base::ignoreResult(
        cache.getPresentation(2101, 50000, &p),
        "setup: the checks that follow see what it did");  // beyond the threshold of minor points of interest
    EXPECT_EQ(glIdOf(p), 2101);                            // the threshold is the drawing code's to test for this kind
    UINT threshold = 0;
    CPSmartPtr<CPFeatureCodePresentation> entry;
    const WORD code = 2101;
    base::ignoreResult(day->getFeatureCodePresentation(&code, entry), "setup: the checks that follow see what it did");
    base::ignoreResult(entry->getThreshold(&threshold), "setup: the checks that follow see what it did");
    EXPECT_EQ(threshold, 20000u);
}

TEST_F(Assets, SurviveBeingWrittenAndReadAgain) {
    testsupport::TempFolder folder;
    {
        auto xml = openFile(folder / "profiles.xml", true);
        ASSERT_EQ(manager.saveXML(xml.get()), 0);
        auto bin = openFile(folder / "profiles.bin", true);
        ASSERT_EQ(manager.saveBinary(bin.get()), 0);
        auto meta = openFile(folder / "metadata.bin", true);
        ASSERT_EQ(metadata::getObjMetadataManager()->saveArchive(meta.get()), 0);
    }
    std::map<std::pair<WORD, WORD>, std::pair<int, int>> before;
    const auto codes = allCodes();
    for (WORD id : {225, 227, 228}) {
        for (const auto& [code, type] : codes) before[{id, code}] = drawn(id, code);
    }
    {
        auto meta = openFile(folder / "metadata.bin", false);
        ASSERT_EQ(metadata::getObjMetadataManager()->loadArchive(meta.get()), 0);
    }
    for (const char* name : {"profiles.xml", "profiles.bin"}) {
        auto file = openFile(folder / name, false);
        ASSERT_EQ(std::string(name).ends_with(".xml") ? manager.loadXML(file.get()) : manager.loadBinary(file.get()), 0)
            << name;
        for (const auto& [key, value] : before)
            EXPECT_EQ(drawn(key.first, key.second), value) << name << " " << key.second;
    }
}

TEST_F(Assets, EveryStyleThatAProfileNamesIsInTheGraphicsDefinitions) {
    CPGL* gl = getGL();
    ASSERT_NE(gl, nullptr);
    gl->setSymbolFolder(programPath(kAssets / "symbols").c_str());
    auto definitions = openFile(kAssets / "gl.xml", false);
    ASSERT_TRUE(definitions);
    ASSERT_EQ(gl->loadXML(definitions.get(), 0xFFFF), 0);

    base::CPArray<CPSmartPtr<CPProfile>> profiles;
    base::ignoreResult(manager.getProfiles(profiles), "setup: the checks that follow see what it did");
    std::set<int> named;
    for (std::uint32_t i = 0; i < profiles.getSize(); ++i) {
        for (const auto& [code, type] : allCodes()) {
            for (WORD attribute : {0, 1}) {
                CPSmartPtr<CPPresentation> p;
                base::ignoreResult(profiles[i]->getPresentation(&code, &attribute, p),
                                   "setup: the checks that follow see what it did");
                if (!p) continue;
                base::CPArray<CPPresentationScale*> ranges;
                if (auto* dependent =
                        static_cast<CPScaleDependantPresentation*>(p->castTo(kClassScaleDependantPresentation)))
                    base::ignoreResult(dependent->getScales(ranges), "setup: the checks that follow see what it did");
                else
                    named.insert(glIdOf(p.get()));
                for (std::uint32_t r = 0; r < ranges.getSize(); ++r)
                    named.insert(ranges[r]->presentation()->getGLObjID());
            }
        }
    }
    EXPECT_GT(named.size(), 150u);
    for (int id : named) {
        CPGLObject* object = nullptr;
        EXPECT_EQ(gl->getObject(id, object), 0) << "no drawing style " << id;
    }
    base::ignoreResult(gl->releaseInstance(), "setup: the checks that follow see what it did");
}
