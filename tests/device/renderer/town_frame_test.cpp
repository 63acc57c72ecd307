// A frame of the sample town: its ways and multipolygons read from the town's map file, built through the render
// context, drawn by the frame renderer and written to a PNG to be looked at.

#include "device/renderer/frame_renderer_impl.h"
#include "gl_fixture.h"
#include "support/test_data.h"
#include "town_file.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace device::test {
namespace {

/// Day colours and widths in pixels of the town's features.
struct Look {
    // Decides both the request kind passed to the render context and the pass in which a way is
    // added to the scene.
    std::int32_t kind;  // 1 line, 2 area
    GLColour colour;
    std::int32_t width = 0;
    GLColour casing = 0;
};

// Keyed by "key=value" exactly as styleOf joins a tag; a feature without an entry here is not
// drawn. Colours have red in the lowest byte, so 0xFFE0B070 is a light blue.
std::map<std::string, Look> looks() {
    return {
        {"landuse=forest", {2, 0xFF4C9A5A}},
        {"landuse=residential", {2, 0xFFD8D8E8}},
        {"landuse=industrial", {2, 0xFFD0C8D8}},
        {"landuse=meadow", {2, 0xFF9CE0C8}},
        {"leisure=park", {2, 0xFF88D8A8}},
        {"natural=water", {2, 0xFFE0B070}},
        {"waterway=river", {1, 0xFFE0B070, 12}},
        {"highway=motorway", {1, 0xFF5060E0, 18, 0xFF203080}},
        {"highway=trunk", {1, 0xFF50A0F0, 16, 0xFF305090}},
        {"highway=primary", {1, 0xFF60C8F8, 15, 0xFF4070A0}},
        {"highway=secondary", {1, 0xFF90E8F8, 13, 0xFF60A0B0}},
        {"highway=tertiary", {1, 0xFFFFFFFF, 12, 0xFF909090}},
        {"highway=residential", {1, 0xFFFFFFFF, 11, 0xFFA0A0A0}},
        {"highway=unclassified", {1, 0xFFFFFFFF, 11, 0xFFA0A0A0}},
        {"highway=living_street", {1, 0xFFF0F0F0, 11, 0xFFA0A0A0}},
        {"highway=service", {1, 0xFF606060, 8}},
        {"highway=track", {1, 0xFF206080, 8}},
        {"highway=footway", {1, 0xFF6060F0, 8}},
        {"highway=cycleway", {1, 0xFFF06060, 8}},
        {"highway=pedestrian", {1, 0xFFE0E0E0, 11, 0xFFA0A0A0}},
        {"highway=motorway_link", {1, 0xFF5060E0, 12, 0xFF203080}},
        {"highway=trunk_link", {1, 0xFF50A0F0, 12, 0xFF305090}},
    };
}

// Runs the whole chain from map text to pixels, then checks single pixels at known map places. The
// town is written by a separate program; if that exits with an error the test is skipped, not
// failed.
TEST_F(GlTest, TheSampleTownDrawsItsForestClearingRoadsAndWater) {
    testsupport::TempFolder folder;
    const std::filesystem::path osm = folder / "town.osm";
    const std::string command = std::string(SAMPLETOWN_PROGRAM) + " " + osm.string() + " > /dev/null";
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "the sample town program did not run: " << command;
    std::ifstream in(osm);
    const Town town = readTown(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_GT(town.ways.size(), 30u);

    // 4200 x 7000 metres around the centre fill the portrait screen: 8.75 metres a pixel.
    view_.m_transform.labelScale = fixedFromFloat(8.75f).word;
    view_.m_transform.pixelsPerMm = fixedFromInt(100).word;
    view_.showMapArea({-2100, -3500}, {2100, 3500}, width_, height_);
    CPGLRenderContextImpl render(&view_.m_transform);
    CPGLRendererImpl renderer;
    ASSERT_EQ(renderer.load(&render), 1);
    render.setSceneList(renderer.m_pSceneList.get());

    std::map<std::string, std::int32_t> styleIds;
    for (const auto& [key, look] : looks()) {
        auto* style = new SPGLStyle;
        style->m_nKind = look.kind;
        style->m_crColor = look.colour;
        style->m_nWidth = look.width;
        style->m_nCasing1 = look.casing ? 1 : 0;
        style->m_crCasingColor = look.casing;
        // Ids start at 1 because styleOf returns 0 for "no style". The size is read before the
        // insertion, so the first key gets 1.
        const std::int32_t id = static_cast<std::int32_t>(styleIds.size()) + 1;
        styleIds[key] = id;
        render.registerStyle(id, style);
    }
    // Returns the style of the first key in this order whose value has a look. A value without one
    // does not end the search: the next key is still tried.
    auto styleOf = [&](const std::map<std::string, std::string>& tags) {
        for (const char* k : {"landuse", "leisure", "natural", "waterway", "highway"})
            if (auto t = tags.find(k); t != tags.end())
                if (auto s = styleIds.find(std::string(k) + "=" + t->second); s != styleIds.end()) return s->second;
        return 0;
    };
    // The draw requests point into these vectors, so the arrays must outlive the build call. When
    // the outer vector grows it moves the inner ones, whose buffers stay where they are, so
    // earlier pointers remain valid.
    std::vector<std::vector<base::CPPOINT>> keep;
    std::vector<std::vector<std::int32_t>> ringKeep;
    // Looking up with at() makes a way that names an unknown node throw instead of drawing a point
    // at the centre.
    auto points = [&](const Way& w) {
        std::vector<base::CPPOINT> p;
        for (long id : w.nodes) p.push_back(town.nodes.at(id));
        return p;
    };
    // Joins all rings into one point array with a list of their lengths: rings of 5 and 4 points
    // become 9 points and the sizes {5, 4}.
    auto build = [&](std::int32_t style, std::int32_t kind, std::vector<std::vector<base::CPPOINT>> rings) {
        SPGLDrawRequest r;
        r.m_nStyleId = style;
        r.m_nKind = kind;
        std::vector<base::CPPOINT> all;
        std::vector<std::int32_t> sizes;
        for (auto& ring : rings) {
            sizes.push_back(static_cast<std::int32_t>(ring.size()));
            all.insert(all.end(), ring.begin(), ring.end());
        }
        keep.push_back(std::move(all));
        ringKeep.push_back(std::move(sizes));
        r.m_nPoints = static_cast<std::int32_t>(keep.back().size());
        r.m_pPoints = keep.back().data();
        r.m_nRings = static_cast<std::int32_t>(ringKeep.back().size());
        r.m_pRingSizes = ringKeep.back().data();
        std::int32_t more = 0;
        // A request that yields no object is left out of the scene.
        if (CPGLSceneObject* o = render.buildObject(r, more)) renderer.m_pSceneList->add(o);
    };
    // Scene lists draw the last added first: lines go in before areas, so that areas lie beneath them.
    for (const auto& [id, way] : town.ways)
        if (std::int32_t s = styleOf(way.tags); s && render.findStyle(s)->m_nKind == 1) build(s, 1, {points(way)});
    // Each member way is taken as one whole ring, in the relation's order. The sign is removed for
    // the lookup, and the role itself is not passed on.
    for (const auto& [members, tags] : town.polygons) {
        std::vector<std::vector<base::CPPOINT>> rings;
        for (long m : members) rings.push_back(points(town.ways.at(m < 0 ? -m : m)));
        if (std::int32_t s = styleOf(tags)) build(s, 2, rings);
    }
    // Area ways are added last, so they are drawn first and lie beneath the multipolygons too.
    for (const auto& [id, way] : town.ways)
        if (std::int32_t s = styleOf(way.tags); s && render.findStyle(s)->m_nKind == 2) build(s, 2, {points(way)});
    EXPECT_GT(renderer.m_pSceneList->m_nLines, 20);
    EXPECT_GT(renderer.m_pSceneList->m_nAreas, 5);

    renderer.drawFrame(view_, nullptr, 0);
    frame_ = context_->readFrame(frameWidth_, frameHeight_);
    // Written before the pixel checks, so the picture is there to look at when one of them fails.
    writePng(picture("town-frame.png"), frameWidth_, frameHeight_, frame_);

    // Takes metres from the centre. The frame's rows run from the top while map y grows northward,
    // hence the flip: (-1800, 900) gives x = 300 / 8.75 = 34 and y = 4400 / 8.75 = 502, which is
    // row frameHeight_ - 503.
    auto pixel = [&](int mx, int my) {
        const int x = static_cast<int>((mx + 2100) / 8.75), y = static_cast<int>((my + 3500) / 8.75);
        return rgbOf(frame_[static_cast<std::size_t>(frameHeight_ - 1 - y) * frameWidth_ + x]);
    };
    const Rgb forest = rgbOf(0xFF4C9A5A);
    // Colours are compared exactly, so a probe must lie well inside a plain fill, away from edges,
    // casings and other features.
    EXPECT_EQ(pixel(-1800, 900), forest);
    // This point lies within the forest's outline; it stays white only if the inner ring is cut
    // out of the fill.
    EXPECT_EQ(pixel(-1600, 600), (Rgb{255, 255, 255})) << "the clearing";
    EXPECT_EQ(pixel(1000, 400), rgbOf(0xFFE0B070)) << "the mill pond";
    EXPECT_EQ(pixel(190, -400), rgbOf(0xFFD8D8E8)) << "housing between two streets";
    EXPECT_EQ(pixel(-1000, -1200), rgbOf(0xFFE0B070)) << "the river";
}

}  // namespace
}  // namespace device::test
