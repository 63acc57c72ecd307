// A frame of the sample town built the way the engine builds it: its ways and multipolygons become drawing lines
// and areas with presentation records, the presentations hand them pass by pass through the style set to the
// render context, and the frame renderer draws the scene into a PNG to be looked at.

#include "device/engine3d/presentation_manager.h"
#include "device/engine3d/scene_context.h"
#include "device/engine3d/scene_presentations.h"
#include "device/engine3d/style_set.h"
#include "device/renderer/frame_renderer_impl.h"
#include "device/renderer/gl_fixture.h"
#include "device/renderer/icon_set.h"
#include "device/renderer/text_label.h"
#include "device/renderer/town_file.h"
#include "feature_fakes.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/gl_domain.h"
#include "styling/gl_font.h"
#include "styling/gl_label.h"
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
    // 401 marks a line and 402 an area; addGeometry picks the object type by this value.
    std::uint16_t classId;
    // Passes are built from 49 down to 1, so a higher number is handed over earlier: a primary
    // road at 40 comes before the forest at 5.
    std::uint8_t pass;
    GLColour colour;
    std::int32_t width = 0;
    // 0 means no border. Any other value makes addGeometry register two styles of the same width
    // for the kind, one for the border and one for the fill.
    GLColour border = 0;
};

std::map<std::string, Kind> kinds() {
    // The keys have the form "key=value", exactly as kindOf puts them together, and they also name
    // the groups and records. Areas leave the width at 0.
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
    // The order of the keys decides when a feature has several: landuse=forest with natural=water
    // is a forest. A value missing from the table does not end the search, so an unlisted landuse
    // with highway=track still gives the track. No match returns an empty string, which callers
    // take as "leave out".
    for (const char* k : {"landuse", "leisure", "natural", "waterway", "highway"})
        if (auto t = tags.find(k); t != tags.end())
            if (all.count(std::string(k) + "=" + t->second)) return std::string(k) + "=" + t->second;
    return {};
}

/// The town read from the sample town program, its kinds as graphics-library styles with one record each, and
/// its features as object groups by kind, drawn through the presentations onto the fixture's portrait screen.
class TownScene : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip inside the base SetUp returns from that function alone, so this one has to stop
        // by itself before it touches the missing GL context.
        if (IsSkipped()) return;
        const std::filesystem::path osm = folder_ / "town.osm";
        const std::string command = std::string(SAMPLETOWN_PROGRAM) + " " + osm.string() + " > /dev/null";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "the sample town program did not run: " << command;
        std::ifstream in(osm);
        town_ = readTown(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        // Guards against a file that was written but holds next to nothing; the later checks would
        // then fail for misleading reasons.
        ASSERT_GT(town_.ways.size(), 30u);
        // The colour table and the classes come before the library and its domain, since addStyle
        // later fetches colours by index and puts style objects into the domain's cache.
        styling::buildColourTable();
        styling::registerGLClasses();
        base::ignoreResult(gl_.init(), "setup: the checks that follow see what it did");
        domain_ = new styling::CPGLDomain(&gl_, 2, u"town");
        base::ignoreResult(gl_.addDomain(domain_), "setup: the checks that follow see what it did");
        // 4200 x 7000 metres around the centre fill the portrait screen: 8.75 metres a pixel.
        view_.m_transform.labelScale = fixedFromFloat(8.75f).word;
        view_.m_transform.pixelsPerMm = fixedFromInt(100).word;
        // At 8.75 metres a pixel the area needs 4200 / 8.75 = 480 by 7000 / 8.75 = 800 pixels.
        // pixel() repeats these numbers, so a change here has to be made there too.
        view_.showMapArea({-2100, -3500}, {2100, 3500}, width_, height_);
        render_ = std::make_unique<CPGLRenderContextImpl>(&view_.m_transform);
        render_->setResourceFolder((platform::paths().fromHost(MAP_SHEETS_FOLDER) + u"\\").c_str());
        render_->loadIcons();
        // Loading comes before the next step, which takes the scene list from the renderer. The
        // renderer keeps ownership; the render context gets a bare pointer.
        ASSERT_EQ(renderer_.load(render_.get()), 1);
        render_->setSceneList(renderer_.m_pSceneList.get());
        scene_.m_pRenderContext = render_.get();
        // These rectangles give the 7000 metre extent first and the 4200 metre one second, the
        // other way round from showMapArea. The clip rectangle is the view enlarged by a tenth
        // (3500 to 3850, 2100 to 2310), and the label rectangle is twice the view.
        scene_.m_rcView = {-3500, 3500, -2100, 2100};
        scene_.m_rcClip = {-3850, 3850, -2310, 2310};
        scene_.m_rcLabel = {-7000, 7000, -4200, 4200};
        scene_.m_fTolerance = scene_.m_fAreaTolerance = 4.0f;
        // With a tolerance of 4 this is its double, and the area value below is four times it.
        // Nothing here works them out, so they have to be changed together.
        scene_.m_fTolerance2 = 8.0f;
        scene_.m_fAreaTolerance4 = 16.0f;
        scene_.m_fMinAreaExtent = 20.0f;
    }

    std::uint16_t addStyle(GLColour colour, std::int32_t width) {
        // The colour goes into a table slot of its own and the style refers to the slot by index.
        // The mask drops the top byte: FF4C9A5A is stored as 4C9A5A.
        styling::CPGLColor::fromId(colourIndex_)->update(colour & 0xFFFFFF, true);
        auto* s = new styling::CPGLLSStroke(&gl_, next_, u"town", u"", colourIndex_++);
        s->setWidth(width);
        // Reading the colour through the style shows that its index leads to the slot just filled.
        EXPECT_EQ(s->getColor(), colour & 0xFFFFFF);
        base::ignoreResult(domain_->cache().addObject(s), "setup: the checks that follow see what it did");
        // Hands back the id just used and moves on. The fifteen kinds, five of them bordered, take
        // 20 styles, 600 to 619, well clear of the fixed symbol and font ids from 2001 up.
        return next_++;
    }

    /// Lines and areas of every kind, one record per kind.
    void addGeometry() {
        const auto all = kinds();
        for (const auto& [name, kind] : all) {
            // Each kind gets its own feature code, so the resolver can later find the record from
            // the code alone.
            RecordSketch record(code_++);
            if (kind.border) {
                // The main style is the border; the casing entry holds the road's fill and width.
                record.own(addStyle(kind.border, kind.width), kind.pass);
                record.attribute(3, addStyle(kind.colour, kind.width), kind.pass);
            } else {
                record.own(addStyle(kind.colour, kind.width), kind.pass);
            }
            // All records are stored before the first feature is added, because add() looks its
            // record up by group name and would throw without it.
            records_.emplace(name, record);
        }
        for (const auto& [wayId, way] : town_.ways) {
            const std::string name = kindOf(way.tags, all);
            // Ways without a listed kind are left out here, but a multipolygon below can still use
            // them as rings.
            if (name.empty()) continue;
            const Kind& kind = all.at(name);
            if (kind.classId == 401)
                add(name, kind.classId, new scenetest::TestDrawingLine(kind.pass, id_++, pointsOf(way)));
            else if (way.nodes.size() > 3 && way.nodes.front() == way.nodes.back())
                add(name, kind.classId, new scenetest::TestDrawingArea(kind.pass, id_++, Rings().ring(pointsOf(way))));
        }
        for (const auto& [members, tags] : town_.polygons) {
            const std::string name = kindOf(tags, all);
            // Multipolygons count as areas alone; one tagged with a line kind such as a highway is
            // passed over.
            if (name.empty() || all.at(name).classId != 402) continue;
            Rings rings;
            // Only the sign of a negative member is removed to find its way. The points keep their
            // stored order in both cases, and a way that is not in the town makes at() throw.
            for (long m : members) rings.ring(pointsOf(town_.ways.at(m < 0 ? -m : m)));
            add(name, 402, new scenetest::TestDrawingArea(all.at(name).pass, id_++, rings));
        }
    }

    std::vector<base::CPPOINT> pointsOf(const Way& w) const {
        std::vector<base::CPPOINT> p;
        // Node order is kept, and a closed way yields its first point again at the end. An unknown
        // node throws instead of leaving a gap.
        for (long n : w.nodes) p.push_back(town_.nodes.at(n));
        return p;
    }
    void add(const std::string& group, std::uint16_t classId, base::CPSmartPtr<data::CPObject> object) {
        SPObjectSet3D& set = groups_[group];
        // Class and code are written again with every object, which is harmless as long as a group
        // holds objects of one class.
        set.classId = classId;
        set.featureCode = records_.at(group).record.featureCode;
        geometry::CPPointGeometry min, max;
        // The cast is unchecked, so whatever is passed in must be a spatial object.
        base::ignoreResult(static_cast<data::CPSpatialObject*>(object.get())->getBounds(&min, &max),
                           "setup: the checks that follow see what it did");
        // The order is left, top, right, bottom with y growing upwards, hence the maximum y in
        // second place. The entry has the same index as the object pushed next, so the two lists
        // must grow together.
        set.objectBounds.push_back({min.x(), max.y(), max.x(), min.y()});
        set.objects.push_back(object);
        // The count is a field of its own beside the list and has to follow each push.
        set.objectCount = static_cast<std::uint32_t>(set.objects.size());
    }

    /// Every pass from 49 down to 1: geometry, then labels, of every group.
    void build() {
        // The style set and the manager last for this call; the lines, areas and labels they
        // produce stay in the renderer's scene list for draw().
        CPStyleSet3D styles(&gl_);
        CPPresentationManager3D manager(&styles);
        registerScenePresentations(manager);
        for (int pass = 49; pass >= 1; --pass) {
            // The pass goes in twice, through the scene and as an argument, and both must agree.
            scene_.m_nPass = pass;
            for (const auto& [name, group] : groups_) {
                const IPPresentation& record = records_.at(name);
                if (manager.isGeometryInPass(group, record, scene_, pass))
                    manager.buildGeometry(group, record, scene_, 0, 0, 0);
                if (manager.isLabelInPass(group, record, scene_, pass))
                    manager.buildLabels(group, record, scene_, 0, 0, 0);
            }
        }
    }

    void draw(const char* picture) {
        renderer_.drawFrame(view_, nullptr, 1);
        // Keeps the finished frame for pixel(), which must therefore not be called before draw().
        frame_ = context_->readFrame(frameWidth_, frameHeight_);
        writePng(folder_ / picture, frameWidth_, frameHeight_, frame_);
    }
    /// The pixel at a map point of the town, in metres around its centre.
    Rgb pixel(int mx, int my) {
        // Shifts the map point so that the lower left corner is 0, then divides by the scale:
        // (-1800, 900) gives 300 / 8.75 = 34 and 4400 / 8.75 = 502. Coordinates must stay below
        // 2100 and 3500, as the index is not checked.
        const int x = static_cast<int>((mx + 2100) / 8.75), y = static_cast<int>((my + 3500) / 8.75);
        // The frame starts with its top row while y counts from the bottom, so in a frame 800 high
        // y 502 is read from row 297.
        return rgbOf(frame_[static_cast<std::size_t>(frameHeight_ - 1 - y) * frameWidth_ + x]);
    }

    testsupport::TempFolder folder_;
    Town town_;
    styling::CPGL gl_;
    styling::CPGLDomain* domain_ = nullptr;
    // Records and groups share their keys: a group without a record of the same name makes build()
    // throw.
    std::map<std::string, RecordSketch> records_;
    std::map<std::string, SPObjectSet3D> groups_;
    std::unique_ptr<CPGLRenderContextImpl> render_;
    CPGLRendererImpl renderer_;
    CPSceneContext3D scene_;
    std::uint16_t next_ = 600;
    std::uint16_t colourIndex_ = 200;
    std::uint16_t code_ = 10000;
    // One counter for lines, areas, points, roads and names, so no two objects of a scene share an
    // id. It starts at 1, which leaves 0 free for "none".
    data::IDObject_t id_ = 1;
};

TEST_F(TownScene, TheSampleTownIsBuiltThroughItsPresentations) {
    addGeometry();
    ASSERT_GT(groups_.size(), 8u);
    build();
    CPGLSceneListImpl& list = *renderer_.m_pSceneList;
    EXPECT_GT(list.m_nLines, 20);
    EXPECT_GT(list.m_nAreas, 5);
    // Index 0 is the first attribute added, the fill that was registered under number 3. The key
    // is built as in the style set: fill id in the high half, border id in the low half.
    EXPECT_NE(render_->findStyle((std::uint32_t{records_.at("highway=primary").record.attributes[0].glObjId} << 16) |
                                 records_.at("highway=primary").record.own.glObjId),
              nullptr)
        << "a bordered road's style";
    draw("wendar-town-scene.png");
    // The colours must match exactly, so each probe sits inside one feature, away from edges and
    // from lines drawn over it.
    EXPECT_EQ(pixel(-1800, 900), rgbOf(0xFF4C9A5A)) << "the forest";
    EXPECT_EQ(pixel(1000, 400), rgbOf(0xFFE0B070)) << "the mill pond";
    EXPECT_EQ(pixel(190, -400), rgbOf(0xFFD8D8E8)) << "housing between two streets";
    EXPECT_EQ(pixel(-1000, -1200), rgbOf(0xFFE0B070)) << "the river";
}

/// The symbols of the town's points of interest by their tag value, as the styling numbers them.
std::map<std::string, std::uint16_t> poiSymbols() {
    // Keyed by the value alone, because the lookup below takes it from amenity, shop or tourism
    // alike. Values not listed get no icon.
    return {{"cafe", 2103},    {"restaurant", 2101},      {"pharmacy", 2306},    {"bank", 2401},
            {"atm", 2402},     {"townhall", 2603},        {"post_office", 2403}, {"school", 2701},
            {"fuel", 2001},    {"hotel", 2201},           {"museum", 2802},      {"supermarket", 2301},
            {"parking", 2002}, {"place_of_worship", 2801}};
}

// The halo query is a plain function and cannot capture anything, so the chosen id is passed
// through this variable. At 0 it matches no object, as ids start at 1.
std::uint32_t g_haloed = 0;
bool haloed(std::uint32_t id) { return id == g_haloed; }

double distanceToPolyline(double x, double y, const std::vector<base::CPPOINT>& line) {
    double best = 1e18;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const double ax = line[i].x, ay = line[i].y, bx = line[i + 1].x, by = line[i + 1].y;
        const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        // len is the squared length, so t is the share of the way along the segment, held between
        // 0 and 1. For (0, 0) to (10, 0), the point (5, 3) gives t 0.5 and distance 3, while (13,
        // 4) gives 1.3, cut to 1, and distance 5 from the end. Two equal points would divide by
        // zero and use t 0 instead.
        const double t = len > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
    // A line of fewer than two points has no segment and returns 1e18, which loses to any real
    // distance.
    return best;
}

TEST_F(TownScene, PointsOfInterestAndStreetsAreDrawnWithIconsAndNames) {
    addGeometry();
    // Fonts of the names, a symbol per point of interest and the shield of the route numbers.
    auto font = [&](std::uint16_t id, std::int32_t height, std::int32_t position) {
        auto* f = new styling::CPGLFont(&gl_, id, u"font", u"", 0);
        f->setHeightA(height);
        f->setPosition(position);
        base::ignoreResult(domain_->cache().addObject(f), "setup: the checks that follow see what it did");
        return id;
    };
    // The fonts go into the cache first, since the shield below asks for its font by id.
    const std::uint16_t poiFont = font(4103, 300, 4), roadFont = font(4101, 300, 5), shieldFont = font(4104, 260, 5);
    for (const auto& [value, symbol] : poiSymbols())
        base::ignoreResult(domain_->cache().addObject(new styling::CPGLSymbol(&gl_, symbol, u"poi", u"", 0)),
                           "setup: the checks that follow see what it did");
    auto* shield = new styling::CPGLSymbolLabel(&gl_, 4300, u"shield", u"", 0);
    base::ignoreResult(shield->setFontById(shieldFont), "setup: the checks that follow see what it did");
    base::ignoreResult(domain_->cache().addObject(shield), "setup: the checks that follow see what it did");

    // Points of interest, one group per symbol; the cafe is among the found ones and gets a halo.
    std::map<std::string, base::CPPOINT> named;
    const auto symbols = poiSymbols();
    for (const auto& [node, tags] : town_.nodeTags) {
        std::string value;
        // There is no early exit, so a later key wins: a node with both amenity and tourism is
        // looked up by its tourism value. This differs from kindOf, where the first match counts.
        for (const char* k : {"amenity", "shop", "tourism"})
            if (auto t = tags.find(k); t != tags.end()) value = t->second;
        const auto symbol = symbols.find(value);
        if (symbol == symbols.end()) continue;
        const std::string group = "poi=" + value;
        // The first point of a value creates the record: the symbol as its own style and the name
        // font as attribute 1, both at pass 45. Further points join the same group.
        if (!records_.count(group))
            records_.emplace(group, RecordSketch(code_++).own(symbol->second, 45).attribute(1, poiFont, 45));
        const auto name = tags.count("name") ? tags.at("name") : std::string();
        std::u16string wide;
        for (char16_t c : platform::fromUtf8(name)) wide += c;
        add(group, 369, new scenetest::TestPoint(town_.nodes.at(node), wide, id_));
        // Must come before the id is advanced, so that it holds the id the cafe's point was given.
        // With several cafes the last one gets the halo.
        if (value == "cafe") g_haloed = static_cast<std::uint32_t>(id_);
        ++id_;
        if (!name.empty()) named[name] = town_.nodes.at(node);
    }
    // Set before build(), since that is where the icons are made, and taken away right after it so
    // that the callback does not reach other tests.
    setIconHaloQuery(&haloed);

    // Named streets carry their names (and the main road its number) over every way of the name.
    records_.emplace(
        "roads", RecordSketch(code_++).own(addStyle(0xFF000000, 1), 44).attribute(1, roadFont, 44).attribute(6, 0, 44));
    // One name object per distinct text, however many ways carry it. That sharing is what lets the
    // placement treat the ways as one street and write its name once.
    std::map<std::string, base::CPSmartPtr<scenetest::TestRoadName>> streets;
    std::map<std::string, base::CPSmartPtr<scenetest::TestRoadName>> numbers;
    std::map<std::string, std::vector<base::CPPOINT>> streetLines;
    for (const auto& [wayId, way] : town_.ways) {
        if (!way.tags.count("highway") || !way.tags.count("name")) continue;
        const std::string name = way.tags.at("name");
        base::CPSmartPtr<scenetest::TestRoad> road = new scenetest::TestRoad(id_++, pointsOf(way));
        std::u16string wide;
        for (char16_t c : platform::fromUtf8(name)) wide += c;
        auto& street = streets[name];
        if (!street) street = new scenetest::TestRoadName(id_++, wide);
        // The link goes both ways: the name lists its roads and the road lists its name, so both
        // sides have to be filled in.
        street->elements.push_back(road.get());
        road->names = {street.get()};
        if (way.tags.count("ref")) {
            auto& number = numbers[way.tags.at("ref")];
            std::u16string ref;
            for (char c : way.tags.at("ref")) ref += static_cast<char16_t>(c);
            // 4202 is the feature code under which the resolver below finds the shield's record.
            // The number is shared by all ways with the same ref, even when their street names
            // differ.
            if (!number) number = new scenetest::TestRoadName(id_++, ref, u"", true, 4202);
            number->elements.push_back(road.get());
            road->numbers = {number.get()};
        }
        // Keeps the shape of the first way of each name; the distance check at the end therefore
        // also goes through the single ways.
        if (streetLines[name].empty()) streetLines[name] = pointsOf(way);
        add("roads", 338, road.get());
    }
    // Without a named street the label checks further down would have nothing to examine.
    ASSERT_FALSE(streets.empty());

    // The drawing lines ask the resolver again for their records; route numbers for their shield.
    scenetest::SketchResolver resolver;
    // Copies the records over once all groups exist; one added to records_ after this loop would
    // not be found.
    for (const auto& [name, record] : records_) resolver.add(record);
    resolver.add(RecordSketch(4202).own(4300, 44).attribute(1, 4300, 44));
    // The scene keeps a pointer to a local object, so build() has to run while the resolver is
    // still in scope.
    scene_.m_pResolver = &resolver;
    build();
    setIconHaloQuery(nullptr);
    CPGLSceneListImpl& list = *renderer_.m_pSceneList;
    EXPECT_GT(list.m_nLines, 20);
    EXPECT_GT(list.m_nIcons, 10);
    EXPECT_GT(list.m_nTexts, 10);
    draw("wendar-town-labels.png");

    // Every point of interest inside the screen shows its icon: the icon's middle is not the map beneath.
    int iconsSeen = 0;
    for (std::uint32_t i = 0; i < list.m_labels.getSize(); ++i) {
        auto* sprite = dynamic_cast<CPGLIconSprite*>(list.m_labels[i]);
        if (!sprite) continue;
        // The projection runs from -1 to 1 across the screen. Adding 1 and multiplying by half the
        // size gives pixels, so 0 lands at 240 on a width of 480.
        const CPFixedVector2 n = view_.projectWorld(sprite->m_vPosition);
        const int x = static_cast<int>((fixedToDouble(n.x) + 1.0) * width_ / 2),
                  y = static_cast<int>((fixedToDouble(n.y) + 1.0) * height_ / 2);
        // The label list may hold icons beyond the screen edge, and those have no pixel to read.
        if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
        const Rgb c = at(x, y);
        // A middle within 10 of white is not counted, so an icon that is white there is missed;
        // the limit below is lower than the number of icons for that reason.
        if (!near(c, {255, 255, 255}, 10)) ++iconsSeen;
    }
    EXPECT_GT(iconsSeen, 8);

    // Street names lie on their streets, and each name is drawn once.
    std::map<std::uint32_t, int> perName;
    for (std::uint32_t i = 0; i < list.m_labels.getSize(); ++i) {
        auto* text = dynamic_cast<CPGLTextLabel*>(list.m_labels[i]);
        // Labels along a road have a direction, while a zero direction marks the names set beside
        // points, which need not lie on a street.
        if (!text || text->m_vDirection.isZero()) continue;
        // Counted by the hash of the text, so the same name placed on two ways of a street shows
        // up as 2.
        ++perName[text->m_nTextHash];
        // Positions are turned back from scene units into map metres, the unit of the town's
        // nodes.
        const double mx = sceneToMapX(view_.m_transform, text->m_vPosition.x);
        const double my = sceneToMapY(view_.m_transform, text->m_vPosition.y);
        double nearest = 1e18;
        for (const auto& [name, line] : streetLines) nearest = std::min(nearest, distanceToPolyline(mx, my, line));
        for (const auto& [id, way] : town_.ways)
            if (way.tags.count("highway") && way.tags.count("name"))
                nearest = std::min(nearest, distanceToPolyline(mx, my, pointsOf(way)));
        // 20 metres is a little over two pixels at 8.75 metres each, so the label has to sit close
        // to the middle of the road.
        EXPECT_LT(nearest, 20.0) << "a road label off its road at " << mx << ", " << my;
    }
    // An empty map would let the loop below pass without checking a single name.
    EXPECT_FALSE(perName.empty());
    for (const auto& [hash, n] : perName) EXPECT_EQ(n, 1) << "a street name placed twice";
}

}  // namespace
}  // namespace device::test
