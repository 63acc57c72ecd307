/*
 * Draws the own GPS position and the vehicles on the map with one library symbol, whose colour
 * index shows the state. The own-position and outline markers fetch the shared fix anew through
 * sharedFix on each call, while the vehicle marker reads the object it wraps. Each drawGeometry
 * sets the colour index in a symbol library first and then draws by symbol id, so prepareSymbol
 * has to come before the draw call. Results of the draw calls are dropped, so S_OK does not prove
 * that a symbol appeared. registerGPSMarkerClasses ties the graphic classes to the databases that
 * use them.
 */
#include "mapview/gdb/gps_markers.h"

#include "mapview/gdb/draw_context.h"
#include "mapview/view/gp.h"
#include "platform/os/text.h"
#include "routing/gps/gps_car_data.h"
#include "routing/gps/gps_data.h"
#include "routing/route/route_link.h"
#include "styling/draw_result.h"
#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/gl_symbol.h"
#include "styling/gl_types.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace mapview {

using base::E_FAIL;
using base::S_OK;

// The own-position and outline markers wrap the same data class, so the data alone does not decide
// between them; the database class given at registration does.
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicGPSDataObject, CPGraphicGPSDataObjectClass,
                             CPGraphicPointObject::CPGraphicPointObjectClass,
                             routing::CPGPSData::CPGPSDataClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicGPSOutlineDataObject, CPGraphicGPSOutlineDataObjectClass,
                             CPGraphicGPSDataObject::CPGraphicGPSDataObjectClass,
                             routing::CPGPSData::CPGPSDataClass::instance())
MAPVIEW_DEFINE_GRAPHIC_CLASS(CPGraphicGPSCarDataObject, CPGraphicGPSCarDataObjectClass,
                             CPGraphicPointObject::CPGraphicPointObjectClass,
                             routing::CPGPSCarData::CPGPSCarDataClass::instance())

namespace {

constexpr std::int32_t kCarFont = 4025;
// Passing a label as the argument of this format keeps a percent sign inside it from being read as
// a directive.
constexpr const char16_t* kLiteral = u"%s";
/// Pi as the single-precision value the symbol angles have always been computed with.
constexpr double kPiSingle = 3.1415927410125732;
// The comparison is strict, so exactly 5.0 km/h still counts as standing.
constexpr double kMovingSpeed = 5.0;
constexpr int kReceiving = 2;

/// The shared fix, or null.
base::CPSmartPtr<data::CPObject> sharedFix(routing::CPGPSData** fix) {
    // The returned smart pointer holds the object that *fix points into, so callers keep it in a
    // local for as long as they use the raw pointer. An object of another class leaves *fix null
    // although the returned pointer is set.
    base::CPSmartPtr<data::CPObject> object;
    *fix = nullptr;
    if (base::succeeded(routing::getGPSData(&object)) && object) *fix = dynamic_cast<routing::CPGPSData*>(object.get());
    return object;
}

/// The GPS symbol of a library in a state; false when the library has none.
bool prepareSymbol(styling::CPGL* library, int state) {
    styling::CPGLObject* object = nullptr;
    if (!library || base::failed(library->getObject(styling::kIdDefSymbolGps, object)) || !object) return false;
    // The draw calls pass only the symbol id, so the state reaches them through this index, which
    // stays set until the next call changes it. An object that is no CPGLSymbol keeps its look and
    // still counts as found.
    if (auto* symbol = dynamic_cast<styling::CPGLSymbol*>(object))
        symbol->setColorIndex(static_cast<std::uint16_t>(state));
    return true;
}

// Declared apart from the definition because GCC does not accept the attribute there; with it the
// compiler checks the arguments against the pattern.
std::u16string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::u16string format(const char* pattern, ...) {
    // vsnprintf cuts longer text to 127 bytes and always terminates it.
    char buffer[128];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return platform::fromUtf8(buffer);
}

/// A latitude or longitude as degrees, minutes, seconds and hemisphere.
std::u16string dms(int degrees, int minutes, double seconds, char hemisphere) {
    return format("%02d\u00B0%02d'%02.1f\" %c", degrees, minutes, static_cast<double>(static_cast<float>(seconds)),
                  hemisphere ? hemisphere : ' ');
}

// Drops the fraction towards zero before narrowing, so 450.9 tenths of a degree become 450.
std::int16_t asAngle(double tenths) { return static_cast<std::int16_t>(static_cast<std::int32_t>(tenths)); }

}  // namespace

// ---------------------------------------------------------------- own position

int CPGraphicGPSDataObject::symbolState(routing::CPGPSData& fix) {
    // Without reception the answer is 1 whatever the speed. Otherwise a valid fix gives 0 when
    // moving and 2 when standing, and an invalid one 3 or 1; a valid fix at 30 km/h gives 0.
    if (fix.getReceiverState() != kReceiving) return 1;
    const bool moving = fix.getSpeedKmh() > kMovingSpeed;
    if (fix.isFixValid(nullptr)) return moving ? 0 : 2;
    return moving ? 3 : 1;
}

std::u16string CPGraphicGPSDataObject::labelText(routing::CPGPSData& fix) {
    int d = 0, m = 0;
    double s = 0;
    fix.getLatitudeDMS(&d, &m, &s, true);
    const std::u16string latitude = dms(d, m, s, fix.getLatitudeHemisphere(true));
    fix.getLongitudeDMS(&d, &m, &s, true);
    const std::u16string longitude = dms(d, m, s, fix.getLongitudeHemisphere(true));
    // Rounds to single precision before printing, which can change the last digit: 0.15 prints as
    // 0.2 this way, but as 0.1 straight from the double.
    const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    // The dashes stay unless the route link is available and its route is valid. Distances are
    // divided by 1000 for display, so 12345 prints as 12.3 km.
    std::u16string destination = u"--.-- km";
    routing::SPRouteLink calculator;
    if (base::succeeded(routing::getRouteLink(&calculator)) && calculator->isRouteValid())
        destination = format("%.1f km", single(fix.getDistanceToDestination() / 1000.0));
    // The table order is the line order on the map. Every text is built first, and the flags only
    // choose which ones are kept.
    const std::pair<int, std::u16string> lines[] = {
        {fix.getShowLatitude(), latitude},
        {fix.getShowLongitude(), longitude},
        {fix.getShowAltitude(), format("%.1f m", single(fix.getAltitude(true)))},
        {fix.getShowCourse(), format("%3.1f\u00B0", single(fix.getCourse()))},
        {fix.getShowSpeed(), format("%.1f km/h", single(fix.getSpeedKmh()))},
        {fix.getShowAverageSpeed(), format("%3.1f km/h", single(fix.getAverageSpeed()))},
        {fix.getShowTripDistance(), format("%.1f km", single(fix.getTripDistance() / 1000.0))},
        {fix.getShowDistanceToDestination(), destination},
    };
    std::u16string text;
    for (const auto& [on, line] : lines) {
        if (!on) continue;
        // The break goes before each line but the first, so hidden entries leave no blank lines;
        // with all flags off the text is empty.
        if (!text.empty()) text += u'\n';
        text += line;
    }
    return text;
}

// The extent is a single point with no width or height. Without a fix the last rectangle is
// returned unchanged, and the pointer refers to a member that the next call overwrites.
const SPDRect* CPGraphicGPSDataObject::getExtent() {
    routing::CPGPSData* fix = nullptr;
    const auto holder = sharedFix(&fix);
    if (fix) {
        SPDPoint raw;
        fix->getTrackedPosition(&raw, true);
        m_rect.bottom = m_rect.top = raw.y;
        m_rect.left = m_rect.right = raw.x;
    }
    return &m_rect;
}

HRESULT CPGraphicGPSDataObject::drawGeometry(SPDrawContext* context) {
    routing::CPGPSData* fix = nullptr;
    const auto holder = sharedFix(&fix);
    if (!fix) return E_FAIL;
    // An inactive fix is a success with nothing drawn, and it is tested before the context, so a
    // null context does not matter then.
    if (!fix->isActive()) return S_OK;
    if (!context || !context->view) return E_FAIL;
    CPGP* view = context->view;
    if (!prepareSymbol(view->getGL(), symbolState(*fix))) return E_FAIL;
    // Runs before the heading and position are read, so both reflect the fix after this call.
    fix->update(false);
    double angle = fix->getHeading(true);
    const double rotation = view->getTransform().getRotation();
    // Turns the map rotation from radians into tenths of a degree and adds it to the heading. Half
    // of kPiSingle gives exactly 900; since the result is truncated, a slightly larger divisor
    // would give 899.
    if (std::fabs(rotation) > 1e-10) angle += std::trunc(1800.0 * rotation / kPiSingle);
    SPDPoint position;
    fix->getTrackedPosition(&position, false);
    base::ignoreResult(view->drawSymbol(context->dc, false, false, styling::kIdDefSymbolGps, position, asAngle(angle),
                                        false, false, nullptr, nullptr),
                       styling::kRedrawnNextFrame);
    // The plain symbol is already drawn here; the calls below draw it again at the same place and
    // angle to carry the text.
    if (!fix->getShowTexts()) return S_OK;
    const std::u16string text = labelText(*fix);
    if (text.empty())
        base::ignoreResult(view->drawSymbol(context->dc, false, false, styling::kIdDefSymbolGps, position,
                                            asAngle(angle), false, false, nullptr, nullptr),
                           styling::kRedrawnNextFrame);
    else
        base::ignoreResult(view->drawSymbol(context->dc, false, false, styling::kIdDefSymbolGps, position,
                                            asAngle(angle), false, false, nullptr, kLiteral, text.c_str()),
                           styling::kRedrawnNextFrame);
    return S_OK;
}

HRESULT CPGraphicGPSOutlineDataObject::drawGeometry(SPDrawContext* context) {
    routing::CPGPSData* fix = nullptr;
    const auto holder = sharedFix(&fix);
    if (!fix) return E_FAIL;
    if (!fix->isActive() || !fix->getShowOutline()) return S_OK;
    if (!context || !context->view) return E_FAIL;
    // Only two states here: 0 for a valid fix with reception, 1 for everything else; speed plays
    // no part.
    const int state = (fix->getReceiverState() == kReceiving && fix->isFixValid(nullptr)) ? 0 : 1;
    // The colour goes into the library from styling::getGL(), whereas the own-position marker uses
    // its view's library.
    if (!prepareSymbol(styling::getGL(), state)) return E_FAIL;
    SPDPoint position;
    fix->getTrackedPosition(&position, true);
    base::ignoreResult(context->view->drawSymbol(context->dc, false, false, styling::kIdDefSymbolGps, position,
                                                 asAngle(fix->getHeading(true)), false, false, nullptr, nullptr),
                       styling::kRedrawnNextFrame);
    return S_OK;
}

// ---------------------------------------------------------------- vehicles

HRESULT CPGraphicGPSCarDataObject::drawGeometry(SPDrawContext* context) {
    const auto object = getObject();
    auto* car = dynamic_cast<routing::CPMemoryGPSCarDataImplementation*>(object.get());
    // Drawing needs this particular implementation class and fails for others, while fillExtent
    // accepts any CPGPSCarData.
    if (!car || !context || !context->view) return E_FAIL;
    if (!prepareSymbol(styling::getGL(), 0)) return E_FAIL;
    SPDPoint position;
    car->getCarPosition(&position);
    // Zero-filled so that a failed read still leaves a terminated, empty label, which the test
    // before drawText relies on.
    char16_t label[routing::kCarTextSize] = {};
    base::ignoreResult(car->getLabel(label, routing::kCarTextSize),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    char16_t second[routing::kCarTextSize] = {};
    car->getSecondText(second, routing::kCarTextSize);  // kept for the host; not shown
    CPGP* view = context->view;
    base::ignoreResult(view->drawSymbol(context->dc, false, false, styling::kIdDefSymbolGps, position,
                                        asAngle(car->getRotation()), false, false, nullptr, kLiteral, label),
                       styling::kRedrawnNextFrame);
    if (label[0])
        base::ignoreResult(view->drawText(context->dc, kCarFont, getCharSet(), position, 0,
                                          styling::CPGLColor::getTransparent(), false, false, nullptr, kLiteral, label),
                           styling::kRedrawnNextFrame);
    return S_OK;
}

// Allocates the rectangle when the caller passes a null one, and the caller then owns it. An
// existing rectangle is overwritten with the car's point, not enlarged. If the object is no car,
// the rectangle stays as it was, or as newly created.
void CPGraphicGPSCarDataObject::fillExtent(SPDRect** rect) {
    if (!rect) return;
    if (!*rect) *rect = new SPDRect();
    const auto object = getObject();
    auto* car = dynamic_cast<routing::CPGPSCarData*>(object.get());
    if (!car) return;
    SPDPoint position;
    car->getCarPosition(&position);
    (*rect)->bottom = (*rect)->top = position.y;
    (*rect)->left = (*rect)->right = position.x;
}

}  // namespace mapview

#include "mapview/gdb/graphic_database_manager.h"

namespace mapview {

// Fails only for a null manager; the results of the single registrations do not reach the caller.
HRESULT registerGPSMarkerClasses(CPGraphicDatabaseManager* manager) {
    if (!manager) return E_FAIL;
    base::ignoreResult(manager->registerObjectClass({&CPGraphicGPSDataObject::CPGraphicGPSDataObjectClass::instance(),
                                                     kClassGenericGraphicDatabase}),
                       "fails only for a missing class");
    base::ignoreResult(
        manager->registerObjectClass(
            {&CPGraphicGPSCarDataObject::CPGraphicGPSCarDataObjectClass::instance(), kClassGenericGraphicDatabase}),
        "fails only for a missing class");
    // Registered for the outline database rather than the generic one, which keeps it apart from
    // the own-position marker for the same data class.
    base::ignoreResult(
        manager->registerObjectClass({&CPGraphicGPSOutlineDataObject::CPGraphicGPSOutlineDataObjectClass::instance(),
                                      kClassOutlineGraphicDatabase}),
        "fails only for a missing class");
    return S_OK;
}

}  // namespace mapview
