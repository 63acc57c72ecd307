// What the PC map draws over its data from the data-set manager: a neighbourhood that the kernel holds as a map
// object is wrapped by the generic graphic database and drawn in its overlay pass, a translucent disc of its
// radius while it is shown and nothing while it is hidden. The map is the demo device's town, drawn off-screen as
// the map viewer draws it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "attach/resources.h"
#include "base/coords/coord_converter.h"
#include "config/flavour.h"
#include "data/object_cache.h"
#include "device/app/main/screenshot.h"
#include "geometry/circle_geometry.h"
#include "kernel/kernel.h"
#include "kernel/map_view_hooks.h"
#include "kernel/routing_module.h"
#include "mapview/gdb/generic_graphic_database.h"
#include "mapview/gdb/graphic_database_manager.h"
#include "mapview/window/gp_wnd.h"
#include "mapview/window/graphics_module.h"
#include "mapview/window/layers.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/qt_bridge.h"
#include "platform/os/library.h"
#include "platform/os/path.h"
#include "routing/areas/neighbourhood.h"
#include "routing/calculator/route_calculator.h"
#include "shipped_styling.h"
#include "styling/pdc.h"
#include "support/demo_device.h"
#include "support/shell_command.h"
#include "support/test_data.h"

// The kernel checks the version record of the program it runs in.
WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 400, kHeight = 300;
constexpr std::uint32_t kScale = 5000;
/// The pictures are kept in the build, to be looked at.
const std::string kShots = "map_overlay_shots";

class MapOverlays : public ::testing::Test {
protected:
    void SetUp() override {
        std::string message;
        ASSERT_FALSE(
            testsupport::layOutDemoDevice(folder.path(), WENDAR_SOURCE_ROOT, WENDAR_BUILD_ROOT, message).empty())
            << message;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        kernel::initProgram(kernel::FlavourKind::pc);
        kernel::registerMapViewHooks();
        kernel::registerRoutingModule();
        platform::ensureGuiApplication();
        ASSERT_EQ(mapview::initGraphicsModule(&kernel::kernelResources()), base::S_OK);
        graphics = true;
        const std::u16string maps =
            platform::paths().fromHost((folder / "device" / "storage" / "Wendar" / "Maps").string());
        kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
        ASSERT_EQ(toolsupport::usePcStyling(kernel->getConfig(), maps), "");
        ASSERT_EQ(kernel->initialize(maps.c_str()), base::S_OK);
        ASSERT_EQ(mapview::graphicDatabaseManager()->createDatabase(mapview::kClassGenericGraphicDatabase, &database),
                  base::S_OK);
        ASSERT_EQ(window.create(nullptr, mapview::CPGPRect(0, 0, kWidth, kHeight), false), base::S_OK);
        base::ignoreResult(window.attachDocument(database), "setup: the checks that follow see what it did");
        window.windowProc(platform::WM_SIZE, 0, platform::makeLParam(kWidth, kHeight));
        ASSERT_EQ(data::getObjectCache(&objects), base::S_OK);
        base::SPDRect extent;
        ASSERT_EQ(database->getExtent(extent), base::S_OK);
        centre =
            base::SPDPoint(std::round((extent.left + extent.right) / 2), std::round((extent.bottom + extent.top) / 2));
        const mapview::CPGPRect client(window.clientRect());
        base::ignoreResult(window.getView()->setView(client, extent, 0.0, nullptr, &client),
                           "setup: the checks that follow see what it did");
        base::SPDRect rect;
        window.worldRectForScale(kScale, centre, nullptr, rect);
        base::ignoreResult(window.getView()->setView(client, rect, 0.0, nullptr, &client),
                           "setup: the checks that follow see what it did");
    }
    void TearDown() override {
        base::ignoreResult(window.attachDocument(nullptr), "teardown: nothing is left to undo when letting go fails");
        if (kernel::CPKernel::getInstance()) kernel::CPKernel::deleteInstance();
        if (graphics)
            base::ignoreResult(mapview::exitGraphicsModule(),
                               "teardown: nothing is left to undo when letting go fails");
    }
    /// One frame of the map as it is now.
    platform::BitmapRef draw() {
        base::ignoreResult(window.getView()->getLayers()->setDirty(true, mapview::kAllLayers),
                           "setup: the checks that follow see what it did");
        platform::BitmapRef bitmap = platform::Bitmap::make(kWidth, kHeight);
        platform::DeviceContext device;
        device.selectObject(bitmap);
        styling::CPDC dc;
        dc.attach(&device);
        dc.loadDeviceMetrics();
        window.drawTo(&dc);
        dc.detach();
        return bitmap;
    }
    /// A place in the map's units.
    base::SPDPoint unitsOf(double lat, double lon) {
        double northing = 0, easting = 0;
        objects->getCoordConverter()->geoToGrid(lat, lon, northing, easting);
        return base::SPDPoint(std::trunc(objects->metersToUnits(easting)),
                              std::trunc(objects->metersToUnits(northing)));
    }
    /// Centres the frame on a place.
    void centreOn(const base::SPDPoint& at) {
        const mapview::CPGPRect client(window.clientRect());
        base::SPDRect rect;
        window.worldRectForScale(kScale, at, nullptr, rect);
        base::ignoreResult(window.getView()->setView(client, rect, 0.0, nullptr, &client),
                           "setup: the checks that follow see what it did");
    }
    /// Whether a pixel differs between two frames.
    static bool changedAt(const platform::Bitmap& a, const platform::Bitmap& b, int x, int y) {
        return a.pixel(x, y) != b.pixel(x, y);
    }
    /// Pixels that differ between two frames within the ring from `inner` to `outer` pixels of the middle.
    static int changedWithin(const platform::Bitmap& a, const platform::Bitmap& b, double inner, double outer) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double d = std::hypot(x - kWidth / 2.0, y - kHeight / 2.0);
                if (d >= inner && d < outer) n += a.pixel(x, y) != b.pixel(x, y);
            }
        return n;
    }

    testsupport::TempFolder folder;
    bool graphics = false;
    mapview::CPGraphicDatabase* database = nullptr;
    mapview::CPGPWnd window;
    data::CPObjectCache* objects = nullptr;
    base::SPDPoint centre;
};

TEST_F(MapOverlays, APointNeighbourhoodOfTheDataSetManagerIsATranslucentDiscWhileItIsShown) {
    // The very first frame of a window differs from the later ones in two pixels of a street's name; the frames
    // are compared from the second on.
    (void)draw();
    const platform::BitmapRef before = draw();
    base::CPSmartPtr<data::CPObject> object;
    ASSERT_EQ(objects->createObject(routing::kClassMemPointNeighbourhoodImpl, &object,
                                    routing::kFeatureCodePointNeighbourhood, nullptr),
              base::S_OK);
    auto* point = dynamic_cast<routing::CPPointNeighbourhood*>(object.get());
    ASSERT_TRUE(point);
    // 100 m about the middle of the frame: 75.6 pixels at 1:5000 and 96 dots per inch.
    const int radius = static_cast<int>(std::lround(objects->metersToUnits(100.0)));
    ASSERT_EQ(point->setCircle(new geometry::CPCircleGeometry(
                  geometry::CPPointGeometry(static_cast<int>(centre.x), static_cast<int>(centre.y)), radius)),
              base::S_OK);
    ASSERT_EQ(objects->addObject(object), base::S_OK);
    const platform::BitmapRef shown = draw();
    const double pixels = 100.0 / (kScale * 0.0254 / 96.0);
    const double inside = M_PI * (pixels - 3) * (pixels - 3);
    EXPECT_GT(changedWithin(*before, *shown, 0, pixels - 3), inside * 0.9) << "the disc tints what lies under it";
    EXPECT_EQ(changedWithin(*before, *shown, pixels + 3, 1e9), 0) << "nothing changes beyond its radius";

    ASSERT_EQ(point->setVisible(0), base::S_OK);
    const platform::BitmapRef hidden = draw();
    fs::create_directories(kShots);
    writePng(*before, kShots + "/1_map.png");
    writePng(*shown, kShots + "/2_point_neighbourhood.png");
    writePng(*hidden, kShots + "/3_hidden.png");
    EXPECT_EQ(changedWithin(*before, *hidden, 0, 1e9), 0) << "a hidden neighbourhood is not drawn";
    EXPECT_EQ(objects->removeObject(object), base::S_OK);
}

// The route's neighbourhood follows the route: once the main street's route is calculated, widths given to it
// draw a band along the route and a disc about each stop.
TEST_F(MapOverlays, ARouteNeighbourhoodIsABandAlongTheRouteAndADiscAboutEachStop) {
    const base::SPDPoint west = unitsOf(52.1350, 19.19297), east = unitsOf(52.1350, 19.23103);
    base::CPSmartPtr<data::CPObject> object;
    ASSERT_EQ(objects->createObject(routing::kClassMemRdNeighbourhoodImpl, &object,
                                    routing::kFeatureCodeRoadNeighbourhood, nullptr),
              base::S_OK);
    auto* corridor = dynamic_cast<routing::CPRoadNeighbourhood*>(object.get());
    ASSERT_TRUE(corridor);
    ASSERT_EQ(objects->addObject(object), base::S_OK);
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    ASSERT_EQ(routing::getRouteCalculator(&calculator), base::S_OK);
    calculator->setFailureReportSuppressed(1);
    ASSERT_EQ(calculator->addStop(west, routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calculator->addStop(east, routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calculator->recalculateRoute(routing::kCalcFull), base::S_OK);
    ASSERT_TRUE(calculator->isRouteValid());
    EXPECT_EQ(corridor->getPointCount(), 2) << "the route's change rebuilt the corridor";

    // The frame's middle is the western stop; the street runs east from it.
    centreOn(west);
    (void)draw();
    const platform::BitmapRef route = draw();
    const auto units = [&](double metres) { return static_cast<int>(std::lround(objects->metersToUnits(metres))); };
    ASSERT_EQ(corridor->setWidths(units(30), units(60), 0, units(60)), base::S_OK);
    const platform::BitmapRef banded = draw();
    fs::create_directories(kShots);
    writePng(*route, kShots + "/4_route.png");
    writePng(*banded, kShots + "/5_route_neighbourhood.png");
    // At 1:5000 a metre is 0.756 pixels: the band reaches 23 pixels either side of the route, the disc 45.
    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_TRUE(changedAt(*route, *banded, cx + 150, cy - 15)) << "within the band, north of the street";
    EXPECT_TRUE(changedAt(*route, *banded, cx + 150, cy + 15)) << "within the band, south of the street";
    EXPECT_FALSE(changedAt(*route, *banded, cx + 150, cy - 40)) << "beyond the band";
    EXPECT_TRUE(changedAt(*route, *banded, cx - 35, cy)) << "within the disc, west of the stop";
    EXPECT_TRUE(changedAt(*route, *banded, cx - 25, cy - 25)) << "within the disc";
    EXPECT_FALSE(changedAt(*route, *banded, cx - 60, cy)) << "beyond the disc";

    // Hidden again, the frame is the route's alone: drawing the band left the route's line style as it was.
    ASSERT_EQ(corridor->setVisible(0), base::S_OK);
    EXPECT_EQ(changedWithin(*route, *draw(), 0, 1e9), 0);
    EXPECT_EQ(objects->removeObject(object), base::S_OK);
}

}  // namespace
