// A frame of the sample town built the way the engine builds it: its ways and multipolygons become drawing lines
// and areas with presentation records, the presentations hand them pass by pass through the style set to the
// render context, and the frame renderer draws the scene into a PNG to be looked at.

#include "device/engine3d/presentation_manager.h"
#include "device/engine3d/scene_context.h"
#include "device/engine3d/scene_presentations.h"
#include "device/engine3d/style_set.h"
#include "device/renderer/frame_renderer_impl.h"
#include "device/renderer/gl_fixture.h"
#include "device/renderer/town_file.h"
#include "feature_fakes.h"
#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/gl_domain.h"
#include "styling/gl_line_style.h"
#include "support/test_data.h"

#include <cstdlib>
#include <map>

namespace device::test {
namespace {

using scenetest::RecordSketch;
using scenetest::Rings;

/// A feature of the town: its drawing class, pass, colours (0xAABBGGRR) and width in pixels.
struct Kind {
    std::uint16_t classId;
    std::uint8_t pass;
    GLColour colour;
    std::int32_t width = 0;
    GLColour border = 0;
};

std::map<std::string, Kind> kinds() {
    return {
        {"landuse=forest", {402, 5, 0xFF4C9A5A}},
        {"landuse=residential", {402, 5, 0xFFD8D8E8}},
        {"landuse=industrial", {402, 5, 0xFFD0C8D8}},
        {"landuse=meadow", {402, 5, 0xFF9CE0C8}},
        {"leisure=park", {402, 6, 0xFF88D8A8}},
        {"natural=water", {402, 7, 0xFFE0B070}},
        {"waterway=river", {401, 20, 0xFFE0B070, 12}},
        {"highway=primary", {401, 40, 0xFF60C8F8, 15, 0xFF4070A0}},
        {"highway=secondary", {401, 39, 0xFF90E8F8, 13, 0xFF60A0B0}},
        {"highway=tertiary", {401, 38, 0xFFFFFFFF, 12, 0xFF909090}},
        {"highway=residential", {401, 37, 0xFFFFFFFF, 11, 0xFFA0A0A0}},
        {"highway=unclassified", {401, 37, 0xFFFFFFFF, 11, 0xFFA0A0A0}},
        {"highway=service", {401, 30, 0xFF606060, 8}},
        {"highway=track", {401, 30, 0xFF206080, 8}},
        {"highway=footway", {401, 30, 0xFF6060F0, 8}},
    };
}

std::string kindOf(const std::map<std::string, std::string>& tags, const std::map<std::string, Kind>& all) {
    for (const char* k : {"landuse", "leisure", "natural", "waterway", "highway"})
        if (auto t = tags.find(k); t != tags.end())
            if (all.count(std::string(k) + "=" + t->second)) return std::string(k) + "=" + t->second;
    return {};
}

TEST_F(GlTest, TheSampleTownIsBuiltThroughItsPresentations) {
    testsupport::TempFolder folder;
    const std::filesystem::path osm = folder / "town.osm";
    const std::string command = std::string(SAMPLETOWN_PROGRAM) + " " + osm.string() + " > /dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "the sample town program did not run: " << command;
    std::ifstream in(osm);
    const Town town = readTown(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_GT(town.ways.size(), 30u);

    // One graphics-library line style per kind (a second, the inner fill, for bordered roads), each in a colour
    // of its own, and one feature code per kind.
    styling::buildColourTable();
    styling::registerGLClasses();
    styling::CPGL gl;
    gl.init();
    auto* domain = new styling::CPGLDomain(&gl, 2, u"town");
    gl.addDomain(domain);
    const auto all = kinds();
    std::map<std::string, RecordSketch> records;
    std::uint16_t next = 600;
    std::uint16_t colourIndex = 200;
    auto addStyle = [&](GLColour colour, std::int32_t width) {
        styling::CPGLColor::fromId(colourIndex)->update(colour & 0xFFFFFF, true);
        auto* s = new styling::CPGLLSStroke(&gl, next, u"town", u"", colourIndex++);
        s->setWidth(width);
        EXPECT_EQ(s->getColor(), colour & 0xFFFFFF);
        domain->cache().addObject(s);
        return next++;
    };
    std::uint16_t code = 10000;
    for (const auto& [name, kind] : all) {
        RecordSketch record(code++);
        if (kind.border) {
            // The main style is the border; the casing entry holds the road's fill and width.
            record.own(addStyle(kind.border, kind.width), kind.pass);
            record.attribute(3, addStyle(kind.colour, kind.width), kind.pass);
        } else {
            record.own(addStyle(kind.colour, kind.width), kind.pass);
        }
        records.emplace(name, record);
    }

    // The town's features as drawing objects, one group per kind.
    std::map<std::string, SPObjectSet3D> groups;
    data::IDObject_t id = 1;
    auto pointsOf = [&](const Way& w) {
        std::vector<base::CPPOINT> p;
        for (long n : w.nodes) p.push_back(town.nodes.at(n));
        return p;
    };
    auto add = [&](const std::string& name, base::CPSmartPtr<data::CPObject> object) {
        SPObjectSet3D& group = groups[name];
        group.classId = all.at(name).classId;
        group.featureCode = records.at(name).record.featureCode;
        SPSceneRect box;
        geometry::CPPointGeometry min, max;
        static_cast<data::CPSpatialObject*>(object.get())->getBounds(&min, &max);
        group.objectBounds.push_back({min.x(), max.y(), max.x(), min.y()});
        group.objects.push_back(object);
        group.objectCount = static_cast<std::uint32_t>(group.objects.size());
    };
    for (const auto& [wayId, way] : town.ways) {
        const std::string name = kindOf(way.tags, all);
        if (name.empty()) continue;
        const Kind& kind = all.at(name);
        if (kind.classId == 401)
            add(name, new scenetest::TestDrawingLine(kind.pass, id++, pointsOf(way)));
        else if (way.nodes.size() > 3 && way.nodes.front() == way.nodes.back())
            add(name, new scenetest::TestDrawingArea(kind.pass, id++, Rings().ring(pointsOf(way))));
    }
    for (const auto& [members, tags] : town.polygons) {
        const std::string name = kindOf(tags, all);
        if (name.empty() || all.at(name).classId != 402) continue;
        Rings rings;
        for (long m : members) rings.ring(pointsOf(town.ways.at(m < 0 ? -m : m)));
        add(name, new scenetest::TestDrawingArea(all.at(name).pass, id++, rings));
    }
    ASSERT_GT(groups.size(), 8u);

    // 4200 x 7000 metres around the centre fill the portrait screen: 8.75 metres a pixel.
    view_.m_transform.labelScale = fixedFromFloat(8.75f).word;
    view_.m_transform.pixelsPerMm = fixedFromInt(100).word;
    view_.showMapArea({-2100, -3500}, {2100, 3500}, width_, height_);
    CPGLRenderContextImpl render(&view_.m_transform);
    CPGLRendererImpl renderer;
    ASSERT_EQ(renderer.load(&render), 1);
    render.setSceneList(renderer.m_pSceneList.get());

    CPStyleSet3D styles(&gl);
    CPPresentationManager3D manager(&styles);
    registerScenePresentations(manager);
    CPSceneContext3D context;
    context.m_pRenderContext = &render;
    context.m_rcView = {-3500, 3500, -2100, 2100};
    context.m_rcClip = {-3850, 3850, -2310, 2310};
    context.m_rcLabel = {-7000, 7000, -4200, 4200};
    context.m_fTolerance = context.m_fAreaTolerance = 4.0f;
    context.m_fAreaTolerance4 = 16.0f;
    context.m_fMinAreaExtent = 20.0f;
    for (int pass = 49; pass >= 1; --pass) {
        context.m_nPass = pass;
        for (const auto& [name, group] : groups) {
            const IPPresentation& record = records.at(name);
            if (manager.isGeometryInPass(group, record, context, pass))
                manager.buildGeometry(group, record, context, 0, 0, 0);
        }
    }
    CPGLSceneListImpl& list = *renderer.m_pSceneList;
    EXPECT_GT(list.m_nLines, 20);
    EXPECT_GT(list.m_nAreas, 5);
    EXPECT_NE(render.findStyle((std::uint32_t{records.at("highway=primary").record.attributes[0].glObjId} << 16) |
                               records.at("highway=primary").record.own.glObjId),
              nullptr)
        << "a bordered road's style";

    renderer.drawFrame(view_, nullptr, 0);
    frame_ = context_->readFrame(frameWidth_, frameHeight_);
    writePng(std::filesystem::temp_directory_path() / "wendar-town-scene.png", frameWidth_, frameHeight_, frame_);

    auto pixel = [&](int mx, int my) {
        const int x = static_cast<int>((mx + 2100) / 8.75), y = static_cast<int>((my + 3500) / 8.75);
        return rgbOf(frame_[static_cast<std::size_t>(frameHeight_ - 1 - y) * frameWidth_ + x]);
    };
    EXPECT_EQ(pixel(-1800, 900), rgbOf(0xFF4C9A5A)) << "the forest";
    EXPECT_EQ(pixel(1000, 400), rgbOf(0xFFE0B070)) << "the mill pond";
    EXPECT_EQ(pixel(190, -400), rgbOf(0xFFD8D8E8)) << "housing between two streets";
    EXPECT_EQ(pixel(-1000, -1200), rgbOf(0xFFE0B070)) << "the river";
}

}  // namespace
}  // namespace device::test
