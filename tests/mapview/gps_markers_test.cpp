// The GPS markers drawn into a small bitmap and probed round the computed
// position of the fix.

#include "mapview/gdb/gps_markers.h"

#include "base/coords/coord_converter.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "platform/os/clock.h"
#include "routing/gps/gps_car_data.h"
#include "routing/gps/gps_data.h"
#include "scene.h"
#include "support/nmea_trace.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace mapviewtest;
using base::SPDRect;
using mapview::CPGraphicGPSDataObject;

/// A memory cache whose grid puts 52 N 19 E at map point (1000, 1000), one metre a unit.
class GridCache : public data::CPMemoryCache {
public:
    // First projects the point without offsets, then sets offsets 1000 short of the result, which
    // leaves (1000, 1000). Mind the order: `geoToGrid` returns northing before easting, while
    // `setParameters` takes easting first.
    GridCache() : data::CPMemoryCache(240) {
        base::CPCoordConverter plain(19.0, 0.9993, 0.0, 0.0);
        double northing = 0, easting = 0;
        plain.geoToGrid(52.0, 19.0, northing, easting);
        converter.setParameters(19.0, 0.9993, easting - 1000.0, northing - 1000.0);
    }
    base::CPCoordConverter* getCoordConverter() override { return &converter; }
    base::CPCoordConverter converter;
};

std::string nmea(const std::string& body) { return testsupport::nmeaWithChecksum(body); }

class GpsMarkers : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock goes in before any other setup, so time stands still unless a test
        // advances it.
        platform::setClock(&clock);
        clock.advance(1000);
        base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
        objects->setStoredMetresPerUnit(1.0);
        ASSERT_EQ(objects->addCache(new GridCache()), base::S_OK);
        ASSERT_EQ(routing::registerGPSDataClasses(), base::S_OK);
        base::CPSmartPtr<data::CPObject> object;
        ASSERT_EQ(routing::getGPSData(&object), base::S_OK);
        // This is the shared fix that the markers look up themselves, so what a test sets through
        // `fix` shows up in the next draw.
        fix = dynamic_cast<routing::CPGPSData*>(object.get());
        ASSERT_TRUE(fix);
        fix->setReceiverState(2);
        fix->setActive(1);
    }
    void TearDown() override {
        // Lets go of the test's own reference before the shared data is released. The clock is
        // reset last, because it is a member of the fixture and dies with it.
        fix = nullptr;
        routing::releaseGPSData();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        platform::setClock(nullptr);
    }
    /// A fix at 52 N 19 E moving at the speed (km/h) along the course.
    void moveAt(double kmh, double course) {
        // GGA carries the position and VTG the course and speed, so both are needed for a moving
        // fix. The speed in knots is left empty; only km/h is given, rounded to one decimal.
        char vtg[96];
        std::snprintf(vtg, sizeof vtg, "$GPVTG,%.1f,T,,M,,N,%.1f,K,A", course, kmh);
        for (const std::string& s : {nmea("$GPGGA,120000,5200.0000,N,01900.0000,E,1,08,0.9,100.0,M,,M,,"), nmea(vtg)}) {
            message.assign(s, 1);
            fix->parseSentence(message);
        }
    }
    /// Pixels of the arrow's two blues in the pixel row dy below the fix's pixel, within 15 pixels of it.
    int arrowRow(Scene& scene, int dy) {
        const auto p = pixelOf(1000, 1000);
        int n = 0;
        for (const platform::Color c : {platform::rgb(50, 100, 150), platform::rgb(130, 160, 220)})
            n += scene.canvas.count(p.x - 15, p.y + dy, p.x + 16, p.y + dy + 1, c);
        return n;
    }

    platform::ManualClock clock;
    data::CPObjectCache* objects = nullptr;
    base::CPSmartPtr<routing::CPGPSData> fix;
    routing::CPNMEAMessage message{128};
};

TEST_F(GpsMarkers, SymbolStateFollowsReceiverFixAndSpeed) {
    // At receiver state 2 the speed matters with and without a fix: 30 km/h gives 0 or 3, the slow
    // rows give 2 or 1, and 5.0 still counts as slow. Receiver state 3 gives 1 despite a valid fix
    // at 30 km/h.
    struct Case {
        int receiver;
        double kmh;
        bool valid;
        int state;
    } cases[] = {
        {2, 30, true, 0}, {2, 5.0, true, 2}, {2, 30, false, 3}, {2, 3, false, 1}, {3, 30, true, 1},
    };
    for (const auto& c : cases) {
        // Puts back the state the previous row may have changed, so each row parses its sentences
        // under the same one; the row's own state is set only afterwards.
        fix->setReceiverState(2);
        moveAt(c.kmh, 90);
        if (!c.valid) {
            // Fix type 1 in a GSA sentence means no fix. It is sent after the position and speed,
            // so it takes back a fix that was there.
            message.assign(nmea("$GPGSA,A,1,,,,,,,,,,,,,,,"), 2);
            fix->parseSentence(message);
        }
        fix->setReceiverState(c.receiver);
        EXPECT_EQ(CPGraphicGPSDataObject::symbolState(*fix), c.state) << c.receiver << " " << c.kmh;
    }
}

TEST_F(GpsMarkers, ArrowPointsAlongTheHeadingAtTheMatchedPosition) {
    for (const double course : {0.0, 180.0}) {
        // A fresh scene for each course, or the first arrow's pixels would be counted with the
        // second.
        Scene scene;
        moveAt(40, course);
        CPGraphicGPSDataObject marker;
        ASSERT_EQ(marker.drawGeometry(&scene.context()), base::S_OK);
        // The arrow narrows toward its tip: the row ahead is the narrower one.
        const int above = arrowRow(scene, -9), below = arrowRow(scene, 9);
        // Both rows must hold some ink, since an empty row would also pass as the narrower one.
        EXPECT_GT(above, 0) << course;
        EXPECT_GT(below, 0) << course;
        if (course == 0.0)
            EXPECT_LT(above, below) << "heading north: the tip is up";
        else
            EXPECT_GT(above, below) << "heading south: the tip is down";
        EXPECT_EQ(scene.inked(0, 0, 60, 60), 0) << "nothing far from the fix";
        const SPDRect* extent = marker.getExtent();
        EXPECT_NEAR(extent->left, 1000, 1e-6);
        EXPECT_NEAR(extent->top, 1000, 1e-6);
    }
}

TEST_F(GpsMarkers, InactiveFixOrHiddenOutlineDrawsNothing) {
    Scene scene;
    moveAt(40, 0);
    fix->setActive(0);
    CPGraphicGPSDataObject marker;
    // An inactive fix is no error: the call succeeds and leaves the canvas alone. Only a fix that
    // cannot be found gives `E_FAIL`, as checked at the end.
    EXPECT_EQ(marker.drawGeometry(&scene.context()), base::S_OK);
    mapview::CPGraphicGPSOutlineDataObject outline;
    fix->setActive(1);
    EXPECT_EQ(outline.drawGeometry(&scene.context()), base::S_OK);  // outline switch off
    // Both draws went to the same scene, so this one check covers the marker and the outline.
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
    // `TearDown` releases and destroys the same things once more, so both calls have to bear being
    // repeated.
    routing::releaseGPSData();
    fix = nullptr;
    base::ignoreResult(data::destroyObjectCache(),
                       "setup: the checks that follow see what it did");  // no manager: no shared fix
    EXPECT_EQ(marker.drawGeometry(&scene.context()), base::E_FAIL);
}

TEST_F(GpsMarkers, TextLinesFollowTheDisplaySwitches) {
    moveAt(40, 90);
    // All switches are still off, so even a valid moving fix yields no text.
    EXPECT_EQ(CPGraphicGPSDataObject::labelText(*fix), u"");
    fix->setShowLatitude(1);
    fix->setShowSpeed(1);
    fix->setShowDistanceToDestination(1);
    fix->setDistanceToDestination(12345);
    // The distance was set to 12345, yet its line is expected to show dashes.
    EXPECT_EQ(CPGraphicGPSDataObject::labelText(*fix), u"52\u00B000'0.0\" N\n40.0 km/h\n--.-- km");
    fix->setShowTripDistance(1);
    fix->addTripDistance(2500);
    fix->setShowAverageSpeed(1);
    fix->addSpeedSample(30);
    // The lines keep a fixed order whatever the order of switching: trip distance was turned on
    // before average speed but comes after it. The 2500 added to the trip shows as 2.5 km.
    EXPECT_EQ(CPGraphicGPSDataObject::labelText(*fix), u"52\u00B000'0.0\" N\n40.0 km/h\n30.0 km/h\n2.5 km\n--.-- km");
}

TEST_F(GpsMarkers, CarIsDrawnAtItsPositionWithItsLabel) {
    Scene scene;
    base::CPSmartPtr<routing::CPMemoryGPSCarDataImplementation> car(new routing::CPMemoryGPSCarDataImplementation());
    car->setCarPosition(base::SPDPoint(500.0, 1500.0));
    car->setRotation(900);
    car->setLabel(u"Bus 12");
    mapview::CPGraphicGPSCarDataObject marker;
    // This marker draws the object attached to it and not the shared fix, so the test needs no
    // `moveAt`.
    base::ignoreResult(
        marker.attach(base::CPSmartPtr<data::CPObject>(static_cast<routing::CPGPSCarData*>(car.get())), nullptr),
        "setup: the checks that follow see what it did");
    ASSERT_EQ(marker.drawGeometry(&scene.context()), base::S_OK);
    const auto p = pixelOf(500, 1500);
    // A box of 25 by 25 pixels centred on the car must hold more than 20 inked ones, which a few
    // stray pixels would not reach.
    EXPECT_GT(scene.inked(p.x - 12, p.y - 12, p.x + 13, p.y + 13), 20);
    EXPECT_EQ(scene.inked(150, 150, 200, 200), 0);
    // Starts as null because `fillExtent` supplies the rectangle; the test owns it afterwards and
    // deletes it at the end.
    SPDRect* rect = nullptr;
    marker.fillExtent(&rect);
    ASSERT_NE(rect, nullptr);
    // Compared exactly, as the car's position is given in map units; the fix in the arrow test
    // goes through the projection and needs a tolerance.
    EXPECT_EQ(rect->left, 500.0);
    EXPECT_EQ(rect->top, 1500.0);
    delete rect;
}

}  // namespace
