/*
 * Holds the process-wide route calculator and the work around its route: settings, the summary
 * line, the search for points of interest ahead and the class registration. The first request
 * makes the calculator, through the object cache where possible, loads its settings and hands it
 * the view subscribers that registered early. After a route is built, buildRouteLine() derives the
 * line, the length and the stop distances from the schedule's items, and followRoute() moves the
 * current item along with the vehicle. Replacing or releasing the calculator carries its view
 * subscribers over, so a view registers once and keeps following the process's route.
 */
#include "routing/calculator/route_calculator.h"

#include "routing/calculator/road_locator.h"

#include "config/flavour.h"
#include "data/object_cache.h"
#include "routing/directions/polyline_join.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace routing {

using base::E_FAIL;
using base::S_OK;

DATA_DEFINE_INTERFACE_CLASS(CPRouteCalculator, CPRouteCalculatorClass, data::CPObjectClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryRouteCalculatorImplementation,
                                          CPMemoryRouteCalculatorImplementationClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(
    CPMemoryTripCalculatorImplementation, CPMemoryTripCalculatorImplementationClass,
    CPMemoryRouteCalculatorImplementation::CPMemoryRouteCalculatorImplementationClass)

namespace {

struct SPRouteWarning {
    std::int32_t code;
    const char16_t* text;
};

// The lookup goes by position and does not read the code column, so the rows must stay in the
// order of the codes, without gaps. A row put in the middle would shift the text of each code
// after it.
constexpr SPRouteWarning kWarnings[] = {
    {kWarnNone, u""},
    {kWarnAvoidedPlaceAsStop,
     u"Dodano jako punkt na trasie miejsce unikane.\nTo miejsce unikane nie będzie brane pod uwagę."},
    {kWarnThroughAvoidedPlaces,
     u"Obliczona trasa przebiega przez jedno lub więcej miejsc unikanych,\nponieważ inna trasa nie istnieje"},
    {kWarnNotOptimal, u"Obliczona trasa z uwagi na unikane punkty nie jest optymalna"},
    {kWarnOutOfMemory, u"Brak pamięci do policzenia trasy.\nZamknij inne aplikacje i spróbuj ponownie"},
    {kWarnStopRemoved, u"RTC_WARN_STOP_REMOVED"},
};

constexpr const char16_t* kObjectName = u"punkt na trasie";

// The reference lets callers replace the calculator in place. Being local to the function, the
// pointer is constructed on the first call, whatever the order in which other static objects
// start.
base::CPSmartPtr<CPMemoryRouteCalculatorImplementation>& processCalculator() {
    static base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> calculator;
    return calculator;
}

/// The view subscribers of the process's route while no calculator stands for it.
std::vector<CPViewRouteCalculatorSubscriber*>& waitingViews() {
    // The pointers are not owned: a subscriber has to take itself out with
    // removeRouteViewSubscriber() before it is destroyed, also while no calculator exists.
    static std::vector<CPViewRouteCalculatorSubscriber*> views;
    return views;
}

/// Hands the waiting view subscribers to the calculator that now stands for the process's route.
void receiveWaitingViews(CPMemoryRouteCalculatorImplementation& calculator) {
    std::vector<CPViewRouteCalculatorSubscriber*> views;
    // Swapping empties the shared list before the first subscriber is handed over, so a
    // registration made meanwhile cannot change the vector that the loop runs through.
    views.swap(waitingViews());
    // Refused only for one the calculator lists already.
    for (CPViewRouteCalculatorSubscriber* view : views) (void)calculator.addViewSubscriber(view);
}

}  // namespace

const char16_t* getRouteWarningText(int code) {
    // Codes 0 to 5 have a row; -1 and 6 both end here.
    if (code < 0 || code >= static_cast<int>(std::size(kWarnings))) return u"";
    return kWarnings[code].text;
}

// The schedule exists from construction on, and methods such as getCurrentElement() use it without
// a null check, so it must not be reset to null. It receives this object while the derived classes
// are not yet constructed.
CPRouteCalculator::CPRouteCalculator() : m_schedule(directions::newSchedule()) { m_schedule->setCalculator(this); }
CPRouteCalculator::~CPRouteCalculator() {
    base::ignoreResult(removeAllChangeSubscribers(), "teardown: emptying the list cannot fail");
}

// A short buffer gets a shortened but terminated name. The name has 15 characters, so 16 elements
// hold it whole, while a length of 8 yields the first 7 characters and the terminating zero.
HRESULT CPRouteCalculator::getName(char16_t* buffer, unsigned length) {
    if (!buffer || length == 0) return E_FAIL;
    const std::size_t n = std::min<std::size_t>(std::char_traits<char16_t>::length(kObjectName), length - 1);
    std::copy(kObjectName, kObjectName + n, buffer);
    buffer[n] = 0;
    return S_OK;
}

bool CPRouteCalculator::isRouteValid() { return getRunState().routeValid != 0; }

// Appends to the caller's lists, which then own copies, so the route may change afterwards. The
// stops are added even when no valid route exists; only the line depends on one.
HRESULT CPRouteCalculator::getCorridorGeometry(CPPolylineList& lines, CPPointList& stops) {
    if (isRouteValid() && m_routeLine) lines.push_back(std::make_unique<geometry::CPPolylineGeometry>(*m_routeLine));
    for (int i = 0; i < getStopCount(); ++i) {
        const base::SPDPoint& at = getStop(i)->getPosition();
        stops.push_back(std::make_unique<geometry::CPPointGeometry>(static_cast<std::int32_t>(at.x),
                                                                    static_cast<std::int32_t>(at.y)));
    }
    // The corridor is built around one line: lines that the caller brought are joined to the route's.
    if (lines.size() >= 2) {
        // The joined line starts as a copy of the first one, because clear() below deletes the
        // originals. A caller that brings two lines to a valid route has three here and gets one
        // back.
        auto joined = std::make_unique<geometry::CPPolylineGeometry>(*lines.front());
        for (std::size_t i = 1; i < lines.size(); ++i)
            base::ignoreResult(directions::joinPolylines(*joined, *lines[i], nullptr, nullptr, 0),
                               "fails only for an empty line, which adds nothing to the corridor");
        lines.clear();
        lines.push_back(std::move(joined));
    }
    return S_OK;
}

const geometry::CPPolylineGeometry* CPScheduleElement::getLineGeometry() const {
    return item ? item->getLineGeometry() : nullptr;
}

bool CPScheduleElement::isPointItem() const { return item && item->isPointDirection(); }

// The box comes from the line when it has points; an item without one is a box of no size at its
// point. A point at (120.7, 45.2) puts both corners at (120, 45), since the cast cuts the fraction
// off.
HRESULT CPScheduleElement::getBoundingBox(geometry::CPPOINT* min, geometry::CPPOINT* max) const {
    if (!item || !min || !max) return E_FAIL;
    if (const geometry::CPPolylineGeometry* line = item->getLineGeometry(); line && line->getPointCount() > 0)
        return line->getBoundingBox(min, max);
    const directions::SPDirectionPoint* point = item->getPoint();
    if (!point) return E_FAIL;
    const geometry::CPPOINT at{static_cast<std::int32_t>(point->x), static_cast<std::int32_t>(point->y)};
    *min = at;
    *max = at;
    return S_OK;
}

float CPScheduleElement::getLengthInMeters() const { return item ? item->getDistance() : 0.0f; }

float CPScheduleElement::getLengthInUnits() const { return item ? item->getDistanceInUnits() : 0.0f; }

// The wrappers are made on demand and only ever added at the end of a deque, which leaves the
// existing ones at their addresses; a vector would move them when growing. The item pointer is
// renewed for the requested index only, so after the itinerary has been rebuilt an element must be
// fetched again before it is read.
const IPRouteElement* CPScheduleElementList::getAt(int index) const {
    if (index < 0 || index >= getCount()) return nullptr;
    if (m_elements.size() < static_cast<std::size_t>(getCount()))
        m_elements.resize(static_cast<std::size_t>(getCount()));
    CPScheduleElement& element = m_elements[static_cast<std::size_t>(index)];
    element.item = m_schedule->getItem(index);
    return &element;
}

// The stop distances stay as they are; buildRouteLine() clears them itself.
void CPRouteCalculator::dropRouteLine() {
    m_routeLine.reset();
    m_totalLength = 0.0f;
}

// Walks the items in driving order, adding up their distances and joining their lines. The length
// and the stop distances are filled in even when no item has a line; the call then fails and the
// route line stays null.
HRESULT CPRouteCalculator::buildRouteLine() {
    dropRouteLine();
    m_stopDistances.clear();
    auto line = std::make_unique<geometry::CPPolylineGeometry>();
    float walked = 0.0f;
    bool first = true;
    for (const auto& item : m_schedule->getItems()) {
        const int code = item->getCode();
        if (code == directions::kCodeWaypoint || code == directions::kCodeEnd) {
            // A stop's distance is taken before its own item is added, because that item leads on
            // from the stop. With items of 100 and 250, a waypoint of 300 and an end of 0, the
            // stop distances are 350 and 650 and the total is 650. The first item is the start and
            // gets no entry, whatever its code.
            if (!first) m_stopDistances.push_back(walked);
        }
        first = false;
        walked += item->getDistance();
        geometry::CPPolylineGeometry* piece = item->getLineGeometry();
        if (piece && piece->getPointCount() > 0) {
            // A direction whose line meets the route only reversed is turned round, with its roads, so that
            // everything along the route runs in driving order.
            int keptOrder = 1;
            // The order of the tests matters: joining is tried only after plain appending failed,
            // and keptOrder is read only after the join succeeded.
            if (base::failed(directions::appendPolyline(*line, *piece, 0)) &&
                base::succeeded(directions::joinPolylines(*line, *piece, nullptr, &keptOrder, 1)) && !keptOrder)
                item->hasRawLines(true);
        }
    }
    m_totalLength = walked;
    if (line->getPointCount() == 0) return E_FAIL;
    m_routeLine = std::move(line);
    return S_OK;
}

void CPRouteCalculator::followRoute() {
    // Has to be read before the projection, which moves the current element. The first fix on the
    // route, from -1 to 0, counts as moving on; staying on a direction or falling back to an
    // earlier one starts no search.
    const int before = getCurrentElement();
    base::ignoreResult(
        projectOntoRoute(),
        "without a route line the position is not projected; the current element stays, and nothing follows");
    if (getCurrentElement() > before && kernel::flavour().searchesPoiAlongRoute) searchPoiAhead();
}

void CPRouteCalculator::searchPoiAhead() {
    // The current direction and the ones after it until they reach past the
    // second searcher's look-ahead, the one that reaches past included.
    const int current = getCurrentElement();
    const float lookAhead = getSecondPoiSearcher().getLookAhead();
    int count = 1;
    float ahead = 0.0f;
    // The current direction is counted, but its length is not. With a look-ahead of 1000 and
    // following directions of 400, 500, 300 and 200, the sum passes the limit at 1200, so the
    // count is 4: the current one and three more. A sum exactly equal to the look-ahead still
    // takes in the next direction.
    for (int i = current + 1; i < m_schedule->getCount() && ahead <= lookAhead; ++i) {
        ahead += m_schedule->getItem(i)->getDistance();
        ++count;
    }
    base::ignoreResult(getSecondPoiSearcher().findPOI(getElements(), current, count),
                       "fails only without an element list, and the route always has its own");
    base::ignoreResult(getPoiSearcher().findPOI(getElements(), current, count),
                       "fails only without an element list, and the route always has its own");
}

namespace {

/// The optimisation types that leave the motorways and main roads to cars.
bool isWithoutCars(int optimizationType) {
    return optimizationType == kRouteType4x4 || optimizationType == kRouteTypePedestrian ||
           optimizationType == kRouteTypeBicycle;
}

}  // namespace

void CPMemoryRouteCalculatorImplementation::loadSettings() {
    (void)getRouteSettings().load();  // the values not stored keep their defaults
    applySettings();
}

void CPMemoryRouteCalculatorImplementation::applySettings() {
    // Switched off here and on again at the end, so that the many setters between do not each set
    // off a recalculation. A return added in between would leave it off, and the last line turns
    // it on whatever it was before.
    setUpdateOnChange(0);
    CPRouteCalculatorAppConfig& settings = getRouteSettings();
    setPreferredLinkFactor(settings.m_recalcPreferenceFactor);
    setTurnaroundPenalty(settings.m_turnaroundPenalty);
    for (int c = 0; c < kRoadClassCount; ++c)
        base::ignoreResult(setOptionClassFlag(c, settings.m_classFlags[static_cast<std::size_t>(c)]),
                           "a setter of a plain value, which cannot fail");
    // These flags must follow the loop above, which would otherwise overwrite them. For a
    // pedestrian, class 1 ends at 0 even if the settings hold 1 for it; the settings object itself
    // is not changed, so switching back to a car brings the stored flags back on the next call.
    if (isWithoutCars(settings.m_optimizationType)) {
        base::ignoreResult(setOptionClassFlag(1, 0), "a setter of a plain value, which cannot fail");
        base::ignoreResult(setOptionClassFlag(14, 1), "a setter of a plain value, which cannot fail");
        base::ignoreResult(setOptionClassFlag(7, 1), "a setter of a plain value, which cannot fail");
        base::ignoreResult(setOptionClassFlag(8, 0), "a setter of a plain value, which cannot fail");
        base::ignoreResult(setOptionClassFlag(2, 0), "a setter of a plain value, which cannot fail");
    }
    // Speed slots 0 and 15 are not settings.
    for (int c = 1; c < kRoadClassCount - 1; ++c)
        base::ignoreResult(setOptionClassSpeed(c, static_cast<double>(settings.m_speeds[static_cast<std::size_t>(c)])),
                           "a setter of a plain value, which cannot fail");
    base::ignoreResult(setCostParameters({settings.m_fuelConsumptionCity, settings.m_fuelConsumptionOutCity,
                                          settings.m_fuelPrice, settings.m_tollRoadPrice}),
                       "a setter of a plain value, which cannot fail");
    setVoiceWarnings(settings.m_useVoiceWarnings);
    setGraphicWarnings(settings.m_useGraphicWarnings);
    getPoiSearcher().clearFeatureCodes();
    setFastRecalcFirstDistance(settings.m_firstFastRecalcDist);
    setFastRecalcMaxCount(settings.m_maxFastRecalcCount);
    setFastRecalcResetDistance(settings.m_resetFastRecalcCountDist);
    setFullRecalcDistance(settings.m_fullRecalcDist);
    setIgnoreTrafficRestrictions(settings.m_ignoreTrafficRestrictions);
    // The index -1 stands for all the stops and the calculator itself instead of a single stop.
    base::ignoreResult(setTransportMode(-1, settings.m_optimizationType),
                       "a setter of a plain value, which cannot fail");
    setUpdateOnChange(1);
}

// Touches the transport mode alone: class flags and speeds stay as the last applySettings() left
// them, and the update-on-change switch is not turned off here.
void CPMemoryRouteCalculatorImplementation::applyOptimizationType() {
    base::ignoreResult(setTransportMode(-1, getRouteSettings().m_optimizationType),
                       "a setter of a plain value, which cannot fail");
    if (!kernel::flavour().searchesPoiAlongRoute) return;
    getPoiSearcher().setRefreshFlag(1);
    getSecondPoiSearcher().setRefreshFlag(1);
}

namespace {

/// A calculator made by the object cache and kept among its memory objects, so that the map views are told of it
/// and draw it as the route; null when the cache does not know the calculator's class.
base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> makeMapCalculator() {
    data::CPObjectCache* objects = data::existingObjectCache();
    if (!objects || !objects->findImplementationClass(kClassMemoryRouteCalculator)) return nullptr;
    base::CPSmartPtr<data::CPObject> made;
    if (base::failed(objects->createObject(kClassMemoryRouteCalculator, &made, features::kFeatureCodeRoute, nullptr)))
        return nullptr;
    // The cache hands back a general map object. If it is not a calculator of this type, the cast
    // gives null and getRouteCalculator() makes one directly instead.
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> calculator(
        dynamic_cast<CPMemoryRouteCalculatorImplementation*>(made.get()));
    if (calculator)
        base::ignoreResult(objects->addObject(made),
                           "a calculator the cache would not keep still routes; only the map views do not hear of it");
    return calculator;
}

/// Removes a calculator that the object cache made from its memory objects.
void takeOffMap(const base::CPSmartPtr<CPMemoryRouteCalculatorImplementation>& calculator) {
    data::CPObjectCache* objects = data::existingObjectCache();
    if (!calculator || !objects) return;
    data::IDObject_t id = data::kNullObjectId;
    calculator->getId(&id);
    // The id comes from the object cache, so a calculator made without it has none and there is
    // nothing to remove.
    if (id != data::kNullObjectId)
        base::ignoreResult(objects->removeObject(base::CPSmartPtr<data::CPObject>(calculator.get())),
                           "teardown: a calculator the cache does not hold has nothing to take off");
}

}  // namespace

// Tries a calculator from the object cache first, then a plain one, which routes as well but is
// not among the map's objects. The local name is a reference to the process-wide pointer, so the
// new calculator is already in place while its settings load, and a nested call would find it
// rather than make a second one.
HRESULT getRouteCalculator(base::CPSmartPtr<CPMemoryRouteCalculatorImplementation>* out) {
    if (!out) return base::E_POINTER;
    auto& calculator = processCalculator();
    if (!calculator) {
        calculator = makeMapCalculator();
        if (!calculator)
            calculator =
                base::CPSmartPtr<CPMemoryRouteCalculatorImplementation>(new CPMemoryRouteCalculatorImplementation());
        if (calculator) {
            calculator->loadSettings();
            receiveWaitingViews(*calculator);
        }
    }
    *out = calculator;
    return calculator ? S_OK : base::E_OUTOFMEMORY;
}

void setRouteCalculator(const base::CPSmartPtr<CPMemoryRouteCalculatorImplementation>& calculator) {
    auto& current = processCalculator();
    // Needed because serialize() may pass the calculator that is already current. Without this
    // return it would be asked to take its subscribers from itself and would then be taken off the
    // map.
    if (current == calculator) return;
    // A successor takes the subscribers directly; on a release they wait for the next calculator.
    // Overwriting the waiting list then loses nobody, since registrations go straight to a
    // calculator while one stands. The old one must leave the map before the assignment below,
    // which may drop the last reference to it.
    if (current) {
        if (calculator)
            calculator->takeViewSubscribers(*current);
        else
            waitingViews() = current->releaseViewSubscribers();
        takeOffMap(current);
    }
    current = calculator;
    // Adds the subscribers that registered while there was no calculator.
    if (current) receiveWaitingViews(*current);
}

void releaseRouteCalculator() { setRouteCalculator(nullptr); }

HRESULT addRouteViewSubscriber(CPViewRouteCalculatorSubscriber* subscriber) {
    if (!subscriber) return E_FAIL;
    if (const auto& calculator = processCalculator()) return calculator->addViewSubscriber(subscriber);
    auto& views = waitingViews();
    if (std::find(views.begin(), views.end(), subscriber) != views.end()) return E_FAIL;
    views.push_back(subscriber);
    return S_OK;
}

HRESULT removeRouteViewSubscriber(CPViewRouteCalculatorSubscriber* subscriber) {
    if (const auto& calculator = processCalculator()) (void)calculator->removeViewSubscriber(subscriber);  // always 0
    auto& views = waitingViews();
    views.erase(std::remove(views.begin(), views.end(), subscriber), views.end());
    return S_OK;
}

// The returned pointer holds a reference of its own, so the calculator lives on for the caller
// even if the process changes to another one. Null when none has been made.
base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> peekRouteCalculator() { return processCalculator(); }

namespace {

// The creators only construct: unlike getRouteCalculator(), they neither load the settings nor
// touch the process-wide pointer. A calculator becomes the process's own when its serialize()
// succeeds.
base::CPSerializableObject* createRouteCalculator(void*) { return new CPMemoryRouteCalculatorImplementation(); }
base::CPSerializableObject* createTripCalculator(void*) { return new CPMemoryTripCalculatorImplementation(); }

/// Hands the parts below the calculator the process-wide calculator.
HRESULT processRouteLink(SPRouteLink* out) {
    // This makes the calculator when there is none yet. The link is a bare pointer, valid for as
    // long as the receiver keeps the holder, even if the process-wide calculator is replaced in
    // the meantime.
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> calculator;
    if (!out || base::failed(getRouteCalculator(&calculator)) || !calculator) return E_FAIL;
    out->holder = base::CPSmartPtr<base::CPRefCount>(calculator.get());
    out->link = calculator.get();
    return S_OK;
}

}  // namespace

void installRouteLink() { setRouteLinkHook(&processRouteLink); }

HRESULT registerRouteCalculatorClasses() {
    // Comes first, so the link works even when the registration below fails.
    installRouteLink();
    const bool entered = base::registerClassCreator(kClassMemoryRouteCalculator, &createRouteCalculator) &&
                         base::registerClassCreator(kClassMemoryTripCalculator, &createTripCalculator);
    // The creators are entered in turn, and a refusal of the first skips the second. After a
    // failure neither the avoided places nor the cache's classes are registered, and
    // makeMapCalculator() then finds no class for the calculator unless the cache already knows
    // it.
    if (!entered) return E_FAIL;
    registerAvoidedPlaceClasses();
    // The object cache creates the calculators and the avoided places by class id once it exists.
    if (data::CPObjectCache* objects = data::existingObjectCache()) {
        base::ignoreResult(
            objects->registerImplementationClass(
                &CPMemoryRouteCalculatorImplementation::CPMemoryRouteCalculatorImplementationClass::instance()),
            "each cache takes the classes of its own kind and refuses the rest");
        base::ignoreResult(
            objects->registerImplementationClass(
                &CPMemoryTripCalculatorImplementation::CPMemoryTripCalculatorImplementationClass::instance()),
            "each cache takes the classes of its own kind and refuses the rest");
        base::ignoreResult(
            objects->registerImplementationClass(&CPRWAvoidedPlaceImpl::CPRWAvoidedPlaceImplClass::instance()),
            "each cache takes the classes of its own kind and refuses the rest");
    }
    return S_OK;
}

std::uint8_t getMapMatchingSwitch() { return 1; }

std::uint8_t CPRouteCalculator::mapMatchingSwitch() { return getMapMatchingSwitch(); }

// A locator set from outside wins. Otherwise the flavour's is kept with the kind it was made for,
// so a null answer is remembered too and not asked for again. A change of kind deletes the old
// locator, so the returned pointer should not be stored.
IPRoadLocator* CPMemoryRouteCalculatorImplementation::getRoadLocator() {
    if (m_locator) return m_locator.get();
    // The flavour may change between runs of the tests; the locator follows it.
    const int kind = static_cast<int>(kernel::flavour().kind);
    if (kind != m_flavourLocatorKind) {
        m_flavourLocator = createFlavourRoadLocator();
        m_flavourLocatorKind = kind;
    }
    return m_flavourLocator.get();
}

HRESULT CPMemoryRouteCalculatorImplementation::serialize(base::CPArchive& archive) {
    const HRESULT hr = CPMemoryObjectImplementation::serialize(archive);
    // Returning before the takeover keeps the current calculator and its route in place when the
    // archive fails. On success the process-wide pointer becomes one more owner of this object.
    if (base::failed(hr)) return hr;
    setRouteCalculator(base::CPSmartPtr<CPMemoryRouteCalculatorImplementation>(this));
    return S_OK;
}

const data::CPObjectClass* CPRouteCalculator::getClass() { return &CPRouteCalculatorClass::instance(); }

const data::CPObjectImplementationClass* CPMemoryRouteCalculatorImplementation::getImplementationClass() {
    return &CPMemoryRouteCalculatorImplementationClass::instance();
}

const data::CPObjectImplementationClass* CPMemoryTripCalculatorImplementation::getImplementationClass() {
    return &CPMemoryTripCalculatorImplementationClass::instance();
}

HRESULT CPMemoryRouteCalculatorImplementation::getInterface(base::CPSmartPtr<data::CPObject>* out) {
    *out = static_cast<CPRouteCalculator*>(this);
    return S_OK;
}

// The cast has to stay: the memory part is the second base class and lies at another address than
// the object's start, and a void pointer carries no type by which the caller could correct it. No
// reference is added for the caller. An unknown class id sets the output to null.
HRESULT CPMemoryRouteCalculatorImplementation::queryInterface(std::uint16_t classId, void** out) {
    if (!out) return base::E_POINTER;
    if (classId == data::kClassMemoryObjectImplementation || classId == kClassSelectable) {
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_FAIL;
}

}  // namespace routing
