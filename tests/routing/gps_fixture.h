/*
 * Gives GPS tests a controlled world: a manual clock, an object cache with a coordinate converter,
 * the registered GPS classes and a route that tests can edit. A sentence body gets its checksum
 * from nmea(), then feed() loads it into the fixture's one message and passes it to the current
 * fix. newFix() must therefore run before feed() or text(), which both dereference that fix. The
 * route reaches the code under test through routeHook(), which reads the global g_route, so no
 * route exists until makeRoute() is called.
 */
#pragma once

// A data-set manager that converts coordinates without a map: one memory
// cache that answers the national grid. Beside it a route to follow, drawn
// as lines in the test and handed to the GPS fix through the route hook.

#include "base/coords/coord_converter.h"
#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "platform/os/clock.h"
#include "routing/gps/gps_car_data.h"
#include "routing/gps/gps_data.h"
#include "routing/route/route_link.h"
#include "support/nmea_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gpstest {

class GridCache : public data::CPMemoryCache {
public:
    GridCache() : data::CPMemoryCache(240) {}
    base::CPCoordConverter* getCoordConverter() override { return &converter; }
    base::CPCoordConverter converter{19.0, 0.9993, -500000.0, 5300000.0};
};

/// One element of a drawn route: a line, or a point item without one.
class Element : public routing::IPRouteElement {
public:
    // Exactly one point makes a point item, whose line getLineGeometry() then withholds. Both
    // lengths come from the finished line: 1000 units at 0.5 metres per unit give 500 metres.
    explicit Element(std::vector<geometry::CPPOINT> points, float metresPerUnit = 1.0f) {
        for (const auto& p : points)
            base::ignoreResult(line.addPoint(&p), "setup: the checks that follow see what it did");
        point = points.size() == 1;
        double length = 0;
        base::ignoreResult(line.getLength(&length), "setup: the checks that follow see what it did");
        units = static_cast<float>(length);
        metres = units * metresPerUnit;
    }
    const geometry::CPPolylineGeometry* getLineGeometry() const override { return point ? nullptr : &line; }
    bool isPointItem() const override { return point; }
    base::HRESULT getBoundingBox(geometry::CPPOINT* min, geometry::CPPOINT* max) const override {
        return line.getBoundingBox(min, max);
    }
    float getLengthInMeters() const override { return metres; }
    float getLengthInUnits() const override { return units; }

    geometry::CPPolylineGeometry line;
    bool point = false;
    float units = 0, metres = 0;
};

class Route : public base::CPRefCount, public routing::IPRouteLink, public routing::IPRouteElementList {
public:
    bool isRouteValid() override { return valid; }
    bool hasRouteLine() override { return !elements.empty(); }
    std::uint8_t mapMatchingSwitch() override { return matchingSwitch; }
    int getCurrentElement() override { return current; }
    const routing::IPRouteElementList* getElements() override { return this; }
    // The valid flag gates the line alone; stops are handed out for an invalid route too. Results
    // are appended, so whatever the lists already hold stays.
    base::HRESULT getCorridorGeometry(routing::CPPolylineList& lines, routing::CPPointList& stopPoints) override {
        if (valid && !routeLine.empty()) {
            auto line = std::make_unique<geometry::CPPolylineGeometry>();
            for (const auto& p : routeLine)
                base::ignoreResult(line->addPoint(&p), "setup: the checks that follow see what it did");
            lines.push_back(std::move(line));
        }
        for (const auto& s : stops) stopPoints.push_back(std::make_unique<geometry::CPPointGeometry>(s));
        return base::S_OK;
    }
    base::HRESULT addChangeSubscriber(routing::CPChangeRouteCalculatorSubscriber* s) override {
        // Null and repeated subscribers are refused, so changed() notifies each one once per call.
        if (!s || std::find(subscribers.begin(), subscribers.end(), s) != subscribers.end()) return base::E_FAIL;
        subscribers.push_back(s);
        return base::S_OK;
    }
    base::HRESULT removeChangeSubscriber(routing::CPChangeRouteCalculatorSubscriber* s) override {
        auto at = std::find(subscribers.begin(), subscribers.end(), s);
        if (at != subscribers.end()) subscribers.erase(at);
        return base::S_OK;
    }
    int getCount() const override { return static_cast<int>(elements.size()); }
    // The pointer leads into the vector, so adding elements may invalidate it. The index must lie
    // in 0 to getCount() - 1.
    const routing::IPRouteElement* getAt(int index) const override { return &elements[index]; }

    void changed() {
        // Walks a copy, because a subscriber may add or remove itself during the call and so
        // change the list under the loop.
        for (auto* s : std::vector(subscribers))
            base::ignoreResult(s->routeChanged(nullptr), "setup: the checks that follow see what it did");
    }

    bool valid = true;
    std::uint8_t matchingSwitch = 1;
    int current = -1;
    std::vector<Element> elements;
    std::vector<geometry::CPPOINT> routeLine;
    std::vector<geometry::CPPOINT> stops;
    std::vector<routing::CPChangeRouteCalculatorSubscriber*> subscribers;
};

/// The route the hook hands out; null: no calculator.
inline Route* g_route = nullptr;

inline base::HRESULT routeHook(routing::SPRouteLink* out) {
    if (!g_route) return base::E_FAIL;
    out->holder = g_route;
    out->link = g_route;
    return base::S_OK;
}

/// Appends "*hh" with the sentence's true checksum.
inline std::string nmea(const std::string& body) { return testsupport::nmeaWithChecksum(body); }

class GpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock);
        // Moves the clock off its start, so that the first tick a matcher records is 1000 and
        // differs from zero.
        clock.advance(1000);
        base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
        objects->setStoredMetresPerUnit(1.0);
        ASSERT_EQ(objects->addCache(new GridCache()), base::S_OK);
        ASSERT_EQ(routing::registerGPSDataClasses(), base::S_OK);
        routing::setRouteLinkHook(&routeHook);
    }
    // Order matters. The fix objects go before the object cache, the hook and g_route are cleared
    // before routeHolder lets the route go, and the clock is withdrawn at the end because it is a
    // member of the fixture and dies with it.
    void TearDown() override {
        fix = nullptr;
        routing::releaseGPSData();
        routing::setRouteLinkHook(nullptr);
        g_route = nullptr;
        routeHolder = nullptr;
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        platform::setClock(nullptr);
    }

    /// A route of the given elements, held for the hook.
    Route& makeRoute() {
        // g_route points at the new route before routeHolder drops the earlier one, so the hook
        // does not hand out a released route. References from an earlier call must not be used
        // afterwards.
        g_route = new Route();
        routeHolder = g_route;
        return *g_route;
    }

    /// A new fix object, receiving.
    routing::CPGPSData& newFix() {
        base::CPSmartPtr<data::CPObject> object;
        EXPECT_EQ(objects->createObject(routing::kClassMemoryGPSDataImplementation, &object,
                                        routing::kFeatureCodeGPSData, nullptr),
                  base::S_OK);
        // The member takes its own hold before the local pointer goes out of scope. A second call
        // replaces the earlier fix, so a reference to that one must not be kept.
        fix = static_cast<routing::CPGPSData*>(object.get());
        fix->setReceiverState(2);
        return *fix;
    }

    void feed(const std::string& sentence, int tag = 0) {
        message.assign(sentence, tag);
        fix->parseSentence(message);
    }

    std::string text(void (routing::CPGPSData::*getter)(char*)) {
        char buffer[routing::kGpsTextSize] = {};
        (fix.get()->*getter)(buffer);
        return buffer;
    }

    platform::ManualClock clock;
    base::CPSmartPtr<Route> routeHolder;
    data::CPObjectCache* objects = nullptr;
    base::CPSmartPtr<routing::CPGPSData> fix;
    routing::CPNMEAMessage message{128};
};

}  // namespace gpstest
