#include "device/app/navigation_controller.h"

#include <algorithm>
#include <cmath>

#include "attach/route_files.h"
#include "base/file_path.h"
#include "base/io/archive.h"
#include "base/io/disk_file.h"
#include "config/translation.h"
#include "data/object.h"
#include "data/rw_cache.h"
#include "device/app/app_pages.h"
#include "device/app/gps_tracker.h"
#include "device/app/navigation_info_provider.h"
#include "device/app/pages/calc_route_page.h"
#include "device/app/pages/file_dialog_page.h"
#include "device/app/pages/map_page.h"
#include "device/app/qv_app.h"
#include "device/app/route_access.h"
#include "device/app/trip_package.h"
#include "device/app/voice_guidance.h"
#include "device/search/show_object_on_map.h"
#include "device/services/gps_manager.h"
#include "device/ui/page_view.h"
#include "features/address_point.h"
#include "features/crossroad.h"
#include "features/poi.h"
#include "features/road.h"
#include "features/road_brunnel.h"
#include "features/road_search.h"
#include "features/settlement.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"
#include "platform/os/clock.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"
#include "routing/calculator/route_calculator.h"

namespace device {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

namespace {

CPNavigationController* s_instance = nullptr;

constexpr int kMapPageId = 0;
constexpr int kMapStateNavigation = 2;
constexpr std::uint32_t kMessageBoxPlain = 0;

CPGPSInfo& gpsInfo() { return CPGPSManager::getInstance().getInfo(); }

/// The calculation page follows a calculation while it runs; it is one of the view's pages.
routing::CPProgressRouteCalculatorSubscriber* calculationPage() {
    if (!CQVView::s_pView) return nullptr;
    return dynamic_cast<routing::CPProgressRouteCalculatorSubscriber*>(CQVView::s_pView->getPage(kCalcRoutePageId));
}

void showMessage(const char16_t* key, std::uint32_t type) {
    platform::messageBox(CQVView::s_pView, kernel::translate(key), u"Wendar", type);
}

/// The point of a line at half its length.
bool halfwayPoint(const geometry::CPPolylineGeometry& line, SPStopPoint& point) {
    geometry::CPPOINT mid{};
    if (base::failed(line.getMidPoint(&mid))) return false;
    point.x = static_cast<float>(mid.x);
    point.y = static_cast<float>(mid.y);
    return true;
}

bool shapePoint(data::CPObject& object, SPStopPoint& point) {
    void* face = nullptr;
    if (base::failed(object.queryInterface(data::kClassSpatialObject, &face)) || !face) return false;
    geometry::CPGeometry* shape = static_cast<data::CPSpatialObject*>(face)->getGeometry();
    if (!shape) return false;
    if (shape->getGeometryType() == geometry::kClassPolyline)
        return halfwayPoint(*static_cast<geometry::CPPolylineGeometry*>(shape), point);
    if (shape->getGeometryType() == geometry::kClassPoint) {
        const geometry::CPPOINT* at = static_cast<geometry::CPPointGeometry*>(shape)->getPoint();
        point.x = static_cast<float>(at->x);
        point.y = static_cast<float>(at->y);
        return true;
    }
    return false;
}

/// Where a point joins the route at the least detour: one more than the leg whose way through the point is shortest
/// (straight lines between the stops), 0 without a calculated route of two stops or more.
int bestInsertionIndex(routing::CPMemoryRouteCalculatorImplementation& calc, const base::SPDPoint& p) {
    if (!calc.isRouteValid() || calc.getStopCount() < 2) return 0;
    const auto distance = [](const base::SPDPoint& a, const base::SPDPoint& b) {
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    int best = 0;
    double shortest = 0.0;
    for (int leg = 0; leg + 1 < calc.getStopCount(); ++leg) {
        const base::SPDPoint& a = calc.getStop(leg)->getPosition();
        const base::SPDPoint& b = calc.getStop(leg + 1)->getPosition();
        const double detour = distance(a, p) + distance(p, b) - distance(a, b);
        if (leg == 0 || detour < shortest) {
            shortest = detour;
            best = leg;
        }
    }
    return best + 1;
}

bool hasClass(data::CPObject& object, std::uint16_t classId) {
    void* face = nullptr;
    return base::succeeded(object.queryInterface(classId, &face)) && face;
}

}  // namespace

CPNavigationController& CPNavigationController::getInstance() {
    if (!s_instance) s_instance = new CPNavigationController();
    return *s_instance;
}

void CPNavigationController::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

CPNavigationController* CPNavigationController::peekInstance() { return s_instance; }

CPNavigationController::CPNavigationController() : voiceGuidance_(std::make_unique<CPVoiceGuidance>()) {}

CPNavigationController::~CPNavigationController() {
    if (guidanceSubscribed_) {
        if (CalculatorPtr calc = currentCalculator()) {
            base::ignoreResult(calc->removeChangeSubscriber(voiceGuidance_.get()),
                               "teardown: nothing is left to undo when letting go fails");
            base::ignoreResult(calc->removeProgressSubscriber(voiceGuidance_.get()),
                               "teardown: nothing is left to undo when letting go fails");
        }
    }
}

bool CPNavigationController::isNavigatingNow() {
    const CPNavigationController* controller = peekInstance();
    return controller && controller->isNavigating();
}

// ---- guidance

void CPNavigationController::startGuidance() {
    CalculatorPtr calc = currentCalculator();
    if (!calc) return;
    // A guided route follows the car whichever page is shown: the fixes are related to the route, so that the
    // voice hears of them, leaving the route is recalculated and the arrival is seen, also under the route's
    // overview, where no dashboard asks for the tracking.
    calc->getRunState().tracking = 1;
    if (guidanceSubscribed_) return;
    base::ignoreResult(calc->addChangeSubscriber(voiceGuidance_.get()),
                       "a subscriber registered already is refused and hears the calculator once all the same");
    base::ignoreResult(calc->addProgressSubscriber(voiceGuidance_.get()),
                       "a subscriber registered already is refused and hears the calculator once all the same");
    guidanceSubscribed_ = 1;
}

void CPNavigationController::stopGuidance() {
    CalculatorPtr calc = currentCalculator();
    if (!calc || !guidanceSubscribed_) return;
    base::ignoreResult(calc->removeChangeSubscriber(voiceGuidance_.get()),
                       "teardown: nothing is left to undo when letting go fails");
    base::ignoreResult(calc->removeProgressSubscriber(voiceGuidance_.get()),
                       "teardown: nothing is left to undo when letting go fails");
    (void)voiceGuidance_->getPlayer().stop();  // the reset that follows drops what is queued either way
    voiceGuidance_->reset();
    guidanceSubscribed_ = 0;
}

// ---- calculation

bool CPNavigationController::judgeCalculation(HRESULT result) {
    if (result == S_OK) {
        firstNoRoadTick_ = 0;
        return true;
    }
    if (result != routing::kErrNoRoadNearStop) {
        firstNoRoadTick_ = 0;
        return false;
    }
    // The GPS start position may reach a road within a few seconds; until then the answer counts as success.
    const std::uint32_t now = platform::tickCount();
    if (firstNoRoadTick_ == 0) {
        firstNoRoadTick_ = now == 0 ? 1 : now;
        return true;
    }
    return now - firstNoRoadTick_ <= kNoRoadGraceMs;
}

int CPNavigationController::calculateRoute(bool fromCurrentPosition, bool quiet, bool demonstration) {
    struct FlagScope {
        std::int32_t& flag;
        ~FlagScope() { flag = 0; }
    } scope{demonstration_};
    demonstration_ = demonstration ? 1 : 0;

    CalculatorPtr calc = currentCalculator();
    if (!calc) return 0;
    if (calc->isRouteValid()) return 1;
    int minimum = 2;
    int type = routing::kCalcFull;
    if (fromCurrentPosition) {
        if (!hasGpsFix()) return 0;
        minimum = 1;
        type = routing::kCalcFastUnlimited;
    }
    bool succeeded = false;
    if (calc->getStopCount() >= minimum) {
        const int mode = calc->getRouteSettings().m_optimizationType;
        routing::CPStopList& stops = calc->getStopList();
        for (int i = 0; i < stops.getStopCount(); ++i)
            base::ignoreResult(stops.setStopRouteType(i, mode),
                               "the index lies inside the list, where setting a route type cannot fail");
        routing::CPProgressRouteCalculatorSubscriber* page = calculationPage();
        if (page)
            base::ignoreResult(calc->addProgressSubscriber(page),
                               "a subscriber registered already is refused and hears the calculator once all the same");
        startGuidance();
        if (mode != routing::kRouteTypeStraightLine && !calc->areFlaggedLinksAllowed() &&
            calc->anyStopOnRestrictedRoad())
            showMessage(u"APP_ROUTE_THROUGH_RECTRICTED_ROADS", kMessageBoxPlain);
        succeeded = judgeCalculation(calc->recalculateRoute(type));
        if (!succeeded) stopGuidance();
        if (page)
            base::ignoreResult(calc->removeProgressSubscriber(page),
                               "teardown: nothing is left to undo when letting go fails");
    }
    // The calculation page starts a demonstration drive when the calculation ends; without it, it starts here.
    if (succeeded && demonstration && !calculationPage() && calc->isRouteValid()) startDemoDrive();
    if (succeeded) return 1;
    if (!quiet && CQVView::s_pView)
        platform::postMessage(CQVView::s_pView->handle(), kMsgNavigationFailed, kNavigationFailedShowPosition, 0);
    return 0;
}

int CPNavigationController::startNavigation(CQVView* view) {
    const bool fix = hasGpsFix() != 0;
    const int result = fix ? calculateRoute(true, false, false) : 0;
    if ((result || !fix) && view) view->showPage(kMapPageId, kMapStateNavigation, nullptr, 0);
    return result;
}

bool CPNavigationController::skipAhead(double distance) {
    if (!hasGpsFix()) return false;
    CalculatorPtr calc = currentCalculator();
    if (!calc) return false;
    // The rejoin distance tells how far along the old route a recalculation from the position reconnects.
    const double old = calc->exchangeFastRecalcRadius(distance);
    const HRESULT result = calc->recalculateRoute(routing::kCalcFromPosition);
    calc->exchangeFastRecalcRadius(old);
    return result == S_OK;
}

// ---- stops

int CPNavigationController::insertGpsStop(int where) {
    CalculatorPtr calc = currentCalculator();
    if (!calc) return 1;
    float x = 0.0f, y = 0.0f;
    gpsInfo().getMapPosition(x, y);
    // Named by the road it lies on, as the itinerary lists it.
    routing::CPStop stop =
        routing::CPStop::atPosition(base::SPDPoint(x, y), calc->getRouteSettings().m_optimizationType);
    routing::CPStopList& stops = calc->getStopList();
    if (where == 0) {
        stop.setPositionStop(true);
        if (base::failed(stops.insertStop(0, stop))) return 0;
    } else if (base::failed(stops.insertStop(where < 0 ? stops.getStopCount() : where, stop))) {
        return 0;  // a place beyond the list: nothing changed
    }
    calc->flagStopsChanged();
    return 1;
}

HRESULT CPNavigationController::getRoutePoint(const ObjectPtr& object, SPStopPoint& point, bool) const {
    if (!object) return E_FAIL;
    data::CPObject& o = *object;
    // Roads enter at half their length, point objects at their point. A settlement enters at its own point, a
    // town at the nearest point of a road open to cars: the data hold no other entry on the road network for it.
    // Its shape may be its outline, which has no single point to enter at.
    void* face = nullptr;
    if (base::succeeded(o.queryInterface(features::kClassSettlement, &face)) && face) {
        const geometry::CPPointGeometry at = static_cast<features::CPSettlement*>(face)->getSnappedLocation();
        if (at.getPoint()->x == 0 && at.getPoint()->y == 0) return E_FAIL;
        point.x = static_cast<float>(at.getPoint()->x);
        point.y = static_cast<float>(at.getPoint()->y);
        return S_OK;
    }
    for (const std::uint16_t id : {features::kClassRoad, features::kClassRoadBrunnel, features::kClassPOI,
                                   features::kClassAddressPoint, features::kClassCrossroad})
        if (hasClass(o, id)) return shapePoint(o, point) ? S_OK : E_FAIL;
    // A street found by its name enters at half the length of the first line its roads form; a name without a
    // line leaves the point as it is.
    if (auto* name = dynamic_cast<features::CPRoadName*>(&o); name && hasClass(o, features::kClassRoadName)) {
        const std::vector<geometry::CPPolylineGeometry>* lines = nullptr;
        const std::vector<base::CPArray<std::int32_t>>* namePoints = nullptr;
        if (base::succeeded(name->getAggregateGeometries(&lines, &namePoints)) && !lines->empty() &&
            lines->front().getPointCount() > 0)
            halfwayPoint(lines->front(), point);
        return S_OK;
    }
    return E_FAIL;
}

bool CPNavigationController::insertObjectStop(int index, const ObjectPtr& object, const SPStopPoint* point) {
    SPStopPoint at;
    if (point) {
        at = *point;
    } else {
        if (!object) return false;
        base::ignoreResult(getRoutePoint(object, at, true),
                           "a class without a route point leaves it at zero, which the stop manager is given as it is");
    }
    CalculatorPtr calc = currentCalculator();
    if (!calc) return false;
    // The stop manager binds the stop to its road and names it: a point typed as coordinates takes the name of
    // the road it lies on, and its position only when no road is near.
    return !base::failed(calc->insertStop(index, object, at.x, at.y, 0.0));
}

bool CPNavigationController::appendDestination(const ObjectPtr& object, const SPStopPoint* point) {
    return insertObjectStop(getStopCount(), object, point);
}

bool CPNavigationController::addViaPoint(const ObjectPtr& object, const SPStopPoint* point, bool dropPassedStops) {
    if (!object) return false;
    CalculatorPtr calc = currentCalculator();
    if (!calc) return false;
    SPStopPoint at;
    if (point)
        at = *point;
    else
        base::ignoreResult(getRoutePoint(object, at, true),
                           "a class without a route point leaves it at zero, which the stop manager is given as it is");
    int index = bestInsertionIndex(*calc, base::SPDPoint(at.x, at.y));
    if (dropPassedStops) {
        routing::CPStopList& stops = calc->getStopList();
        int firstUnpassed = -1;
        for (int i = 0; i < stops.getStopCount(); ++i)
            if (!stops.getStop(i)->isReached()) {
                firstUnpassed = i;
                break;
            }
        if (firstUnpassed < 0) {
            base::ignoreResult(stops.clearStops(), "emptying cannot fail");
            index = 0;
        } else {
            for (int i = firstUnpassed - 1; i >= 0; --i)
                base::ignoreResult(stops.removeStop(i), "the index lies inside the list, where removing cannot fail");
            index = std::max(0, index - firstUnpassed);
        }
        calc->flagStopsChanged();
    }
    return insertObjectStop(index, object, &at);
}

int CPNavigationController::getStopCount() const {
    CalculatorPtr calc = currentCalculator();
    return calc ? calc->getStopCount() : 0;
}

void CPNavigationController::clearRoute() {
    CalculatorPtr calc = currentCalculator();
    if (!calc) return;
    base::ignoreResult(calc->reset(1, 0), "clearing a calculation only empties its lists, and answers S_OK");
    calc->flagStopsChanged();
    refreshMapDocument();
}

// ---- state

bool CPNavigationController::isRouteValid() const {
    CalculatorPtr calc = currentCalculator();
    return calc && calc->isRouteValid();
}

bool CPNavigationController::isDestinationReached() const {
    CalculatorPtr calc = currentCalculator();
    return calc && calc->getRunState().destinationReached != 0;
}

int CPNavigationController::hasGpsFix() const { return gpsInfo().isFixValid() ? 1 : 0; }

// The map page's window moves to the object at a scale that fits it; the position marker stays where it is.
void CPNavigationController::showObject(const ObjectPtr& object) {
    if (CPMapPg* map = object ? CPMapPg::fromView() : nullptr) map->showObject(object, true);
}

void CPNavigationController::showPoint(double x, double y) {
    if (CPMapPg* map = CPMapPg::fromView()) map->showPoint(x, y);
}

ObjectPtr CPNavigationController::findUserPoint(std::uint16_t featureCode) const {
    data::CPRWCache* cache = nullptr;
    if (base::failed(data::getRWCache(&cache)) || !cache) return nullptr;
    for (int region = 1; region <= cache->getRegionCount(); ++region) {
        data::CPRWCollection* collection = cache->getRegion(region);
        if (!collection || !collection->hasFeatureCode(featureCode)) continue;
        int position = collection->getFirstPosition();
        ObjectPtr object;
        while (position != 0 && base::succeeded(collection->getNext(&position, &object)))
            if (object && object->getFeatureCode() == featureCode) return object;
    }
    return nullptr;
}

// ---- route files

namespace {

/// Names the stops from an itinerary text in a region of a file; a text that cannot be read changes nothing.
void importItineraryText(routing::CPMemoryRouteCalculatorImplementation& calc, const base::CPString& path,
                         std::int64_t start, std::int64_t length) {
    base::CPDiskFile text;
    if (base::failed(text.open(path.getTextPtr(), base::kFileRead | base::kFileShareRead, base::kTextAnsi))) return;
    std::uint32_t fileLength = 0;
    if (base::failed(text.getLength(fileLength))) return;
    if (length < 0) length = static_cast<std::int64_t>(fileLength) - start;
    if (start < 0 || length <= 0 || start + length > fileLength) return;
    base::CPString errors;
    // The stops keep the names they had where the text cannot be read.
    (void)calc.importItinerary(text, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length), &errors, 0);
}

constexpr char16_t kRouteFolder[] = u"Routes\\";
constexpr char16_t kRouteExtension[] = u"qv";
constexpr char16_t kTripPackageExtension[] = u"wyc";

/// Shows the file dialog on the routes folder in a mode; answers the chosen path, empty when cancelled.
base::CPString chooseRouteFile(std::int32_t mode, bool withPackages) {
    CQVView* view = CQVView::s_pView;
    auto* dialog = dynamic_cast<CPFileDialogPg*>(view ? view->getPage(kFileDialogPageId) : nullptr);
    if (!dialog) return {};
    base::CPFilePath folder(kRouteFolder, u"");
    folder.resolveInAppDir();
    platform::createDirectory(folder.getDir().getTextPtr());
    dialog->setFolder(folder.getDir());
    if (dialog->extension.isEmpty()) dialog->extension = kRouteExtension;
    if (withPackages) dialog->extraExtensions.push_back(base::CPString(kTripPackageExtension));
    dialog->browse = 1;
    view->showPage(kFileDialogPageId, mode, nullptr, 0);
    return dialog->getResultPath();
}

}  // namespace

int CPNavigationController::exportRoute() {
    const base::CPString path = chooseRouteFile(CPFileDialogPg::kSaveRoute, false);
    if (path.isEmpty()) return 0;
    if (base::succeeded(kernel::saveRoute(path.getTextPtr()))) {
        base::CPString message;
        message.format(kernel::translate(u"RTC_ROUTE_EXPORTED_TO_%S"), path.getTextPtr());
        askUser(message.getTextPtr());
    } else {
        askUser(u"RTC_ROUTE_EXPORT_FAILED", platform::MB_ICONERROR);
    }
    return 1;
}

int CPNavigationController::importRoute() {
    const base::CPString path = chooseRouteFile(CPFileDialogPg::kOpenRoute, true);
    return path.isEmpty() ? 0 : importRouteFile(path);
}

int CPNavigationController::importRouteFile(const base::CPString& path) {
    // The extension is the name's, not a folder's.
    const int dot = path.reverseFind(u'.') > path.reverseFind(u'\\') ? path.reverseFind(u'.') : -1;
    const bool package = dot >= 0 && path.mid(dot + 1) == kTripPackageExtension;
    std::int64_t offset = 0;
    if (package) {
        if (!CPTripPackage::isPackage(path.getTextPtr())) return 0;
        offset = CPTripPackage::getPartOffset(path.getTextPtr(), CPTripPackage::kRoutePart);
        if (offset < 0) return 0;
    }
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    if (base::failed(routing::getRouteCalculator(&calc)) || !calc) return 0;
    {
        base::CPDiskFile file;
        if (base::failed(file.open(path.getTextPtr(), base::kFileRead | base::kFileShareRead))) return 0;
        bool loaded = false;
        if (base::succeeded(file.seek(static_cast<std::int32_t>(offset), base::kSeekBegin))) {
            base::CPArchive archive(&file, base::kArchiveLoad);
            loaded = calc->loadRoute(archive);
        }
        if (!loaded) askUser(u"APP_ROUTE_IMPORT_FAILED", platform::MB_ICONERROR);
    }
    if (package) {
        const std::int64_t start = CPTripPackage::getPartOffset(path.getTextPtr(), CPTripPackage::kItineraryPart);
        const std::int64_t length = CPTripPackage::getPartSize(path.getTextPtr(), CPTripPackage::kItineraryPart);
        if (start >= 0 && length > 0) importItineraryText(*calc, path, start, length);
    } else {
        const base::CPString text = (dot >= 0 ? path.left(dot) : path) + u".txt";
        importItineraryText(*calc, text, 0, -1);
    }
    return 1;
}

// ---- demonstration drive

void CPNavigationController::startDemoDrive() { CPGPSTracker::getInstance().startDemoDrive(calculationPage()); }

void CPNavigationController::endDemoDrive(bool start) { CPGPSTracker::getInstance().endDemoDrive(start); }

bool CPNavigationController::isDemoDriveRunning() const { return CPGPSTracker::getInstance().isDemoDriveRunning(); }

// ---- the map window

void CPNavigationController::setMapView(IPGuidanceMapView* view) { mapView_ = view; }

void CPNavigationController::setFollowMode(int mode) {
    followMode_ = mode;
    if (mapView_) mapView_->setFollowMode(mode);
}

// ---- the dashboard's record

CPNavigationInfoProvider& CPNavigationController::getInfoProvider() { return CPNavigationInfoProvider::getInstance(); }

int CPNavigationController::subscribeInfo(CPNavigationInfoSubscriber* subscriber) {
    return getInfoProvider().subscribe(subscriber);
}

int CPNavigationController::unsubscribeInfo(CPNavigationInfoSubscriber* subscriber) {
    return getInfoProvider().unsubscribe(subscriber);
}

}  // namespace device
