/*
 * Draws a calculated route: its directions as lines in two styles, the text of the current
 * direction, the manoeuvre arrow and the numbered stop flags. The geometry step runs
 * buildRouteLine once for restricted directions and once for the others; each run looks up its
 * style, gathers the visible directions into unbroken runs of points, then simplifies and draws
 * them. The label step adds the arrow and the flags. m_record, m_routePoints and m_runStarts are
 * refilled by each run, so they describe the latest one and cannot serve two at once.
 */
#include "device/engine3d/route_presentation.h"

#include "config/settings_loader.h"
#include "device/engine3d/presentation_resolver.h"
#include "device/engine3d/scene_context.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "geometry/primitives/simplify.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/refined_direction.h"
#include "routing/directions/schedule.h"
#include "styling/gl.h"
#include "styling/gl_line_style.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace device {

using base::CPPOINT;
using base::CPSmartPtr;

namespace {

constexpr const char16_t* kMapSettingsKey = u"Wendar\\Map";
constexpr const char16_t* kManeuverMinLengthValue = u"ManeuverMinLength";
constexpr std::int32_t kLabelCodePage = 1250;
constexpr std::size_t kLabelLength = 256;

// Holds the one warning source that setRouteWarningSource stores and drawDirectionLabel calls. It
// is null until set, which means no warning.
RouteWarningSource& warningSource() {
    static RouteWarningSource source = nullptr;
    return source;
}

routing::CPRouteCalculator* calculatorOf(data::CPObject* object) {
    auto* route = dynamic_cast<CPRouteMapObject*>(object);
    // A null object or one of another type gives null, because the cast accepts null; callers can
    // pass object.get() untested.
    return route ? route->calculator() : nullptr;
}

/// The graphics-library kinds that are line styles.
bool isLineStyleClass(int glClass) {
    switch (glClass) {
    case styling::GL_CLASS_LINE:
    case styling::GL_CLASS_LSTROKE:
    case styling::GL_CLASS_COMPLEXL:
    case styling::GL_CLASS_LSTROKEEX:
    case styling::GL_CLASS_LSTRANSP:
        return true;
    default:
        return false;
    }
}

bool boxMeetsRect(const directions::CPRefinedDirection& direction, const SPSceneRect& rect) {
    directions::SPDirectionPoint min, max;
    // A direction without a box counts as outside the view and so breaks the run in
    // buildRouteLine.
    if (base::failed(direction.getBoundingBox(&min, &max))) return false;
    // Here y grows upwards, so top is the larger value. Touching edges count: a box from x = 100
    // to 120 meets a rectangle whose right edge is 100.
    return min.x <= rect.right && max.x >= rect.left && min.y <= rect.top && max.y >= rect.bottom;
}

/// The stop flag of a stop kind.
std::uint16_t flagOfStop(int kind) {
    if (kind == routing::kStopStart) return CPRoutePresentation3D::kFlagStart;
    if (kind == routing::kStopDestination) return CPRoutePresentation3D::kFlagEnd;
    // Any kind other than start and destination gets the middle flag.
    return CPRoutePresentation3D::kFlagMiddle;
}

}  // namespace

void setRouteWarningSource(RouteWarningSource source) { warningSource() = source; }

CPRouteMapObject::CPRouteMapObject(CPSmartPtr<routing::CPRouteCalculator> calculator)
    : m_calculator(std::move(calculator)) {}

CPRouteMapObject::~CPRouteMapObject() = default;

CPRoutePresentation3D::CPRoutePresentation3D(CPStyleSet3D* styleSet) : CPPresentation3D(styleSet) { loadSettings(); }

CPRoutePresentation3D::~CPRoutePresentation3D() = default;

void CPRoutePresentation3D::loadSettings() {
    kernel::CPSettingsLoader settings;
    // If the key cannot be opened, the length keeps the value it already had.
    if (base::failed(settings.createKey(base::kHKeyCurrentUser, kMapSettingsKey, base::kKeyAllAccess))) return;
    std::uint32_t value = 0;
    const bool read = base::succeeded(settings.readDWord(value, kManeuverMinLengthValue));
    // The stored value is unsigned, so one such as 0xFFFFFFFF becomes -1 here and is turned down
    // by the test for a negative length.
    const auto length = static_cast<std::int32_t>(value);
    if (read && length >= 0 && length <= kMaxManeuverMinLength) {
        m_nManeuverMinLength = length;
    } else {
        // A missing, negative or too large value is replaced in memory and in the settings, so the
        // next start reads a valid one.
        m_nManeuverMinLength = kDefaultManeuverMinLength;
        // A default that cannot be stored is taken again at the next start.
        (void)settings.writeDWord(static_cast<std::uint32_t>(kDefaultManeuverMinLength), kManeuverMinLengthValue);
    }
    base::ignoreResult(settings.closeSettings(true),
                       "a default that cannot be stored is taken again at the next start");
}

bool CPRoutePresentation3D::pointInRect(const SPSceneRect& rect, float x, float y) {
    return x >= rect.left && x <= rect.right && y >= rect.bottom && y <= rect.top;
}

int CPRoutePresentation3D::buildGeometry(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                         CPSceneContext3D& context, std::int32_t passThrough) {
    routing::CPRouteCalculator* calculator = calculatorOf(object.get());
    // Restricted directions are handed over first and the others second.
    buildRouteLine(calculator, record, context, passThrough, 1);
    buildRouteLine(calculator, record, context, passThrough, 0);
    return 0;
}

int CPRoutePresentation3D::buildRouteLine(routing::CPRouteCalculator* calculator, const IPPresentation& record,
                                          CPSceneContext3D& context, std::int32_t passThrough, int flag) {
    // The flag chooses both the style code and, further down, which directions are taken: 1 stands
    // for the restricted ones.
    const std::uint16_t code = flag ? kSecondStyleCode : kFirstStyleCode;
    if (context.m_pResolver) {
        // The record still holds the entries of the run for the other style, and these must not
        // survive a look-up that finds nothing.
        m_record.clear();
        const SPQuadRect view = toQuadRect(context.m_rcView);
        int maxPriority = 0;
        context.m_pResolver->resolveCodes(1, &code, &view, context.m_nScale, &m_record, &maxPriority);
    } else {
        m_record = record;
    }
    if (!calculator || !calculator->isRouteValid()) return 0;
    // Has to follow the look-up above, since the label takes its font from m_record.
    drawDirectionLabel(*calculator, context, passThrough);

    const geometry::CPPolylineGeometry* route = calculator->getRouteLine();
    directions::CPSchedule* schedule = calculator->getSchedule();
    if (!route || !schedule) return 0;
    // Leaves room for neighbouring directions to repeat the point where they join. A route of 5
    // points split at its third gives 3 + 3 = 6 points, and the room is 5 + 2 + 1 = 8.
    const std::size_t room = route->getPointCount() + static_cast<std::size_t>(schedule->getCount()) + 1;
    // The buffer grows but does not shrink. The old points are not needed, so a fresh vector
    // avoids copying them.
    if (m_routePoints.size() < room) m_routePoints = std::vector<CPPOINT>(room);

    const SPPresentationEntry* style = m_record.findEntry(0);
    if (!style) return 0;
    styling::CPGLObject* object = nullptr;
    if (!m_pStyleSet->m_pGL || base::failed(m_pStyleSet->m_pGL->getObject(style->glObjId, object)) || !object ||
        !isLineStyleClass(object->getGLClass()))
        return base::E_FAIL;
    auto* line = dynamic_cast<styling::CPGLLineStyle*>(object);
    if (!line) return base::E_FAIL;

    // The directions of one style need not follow each other along the route: a stretch of the other style or one
    // outside the view may lie between them. Each unbroken run is a line of its own, so that no straight stroke
    // joins the end of one run to the start of the next:
    //
    //     start ====----------------------==== destination      ==== second style, ---- first style
    //           ^^^^ one run                ^^^^ another, not joined across the first style's stretch
    std::size_t n = 0;
    m_runStarts.clear();
    bool broken = true;
    for (const auto& direction : schedule->getItems()) {
        // A point direction has no stretch of its own, so it is passed over without breaking the
        // run around it.
        if (direction->isPointDirection()) continue;
        if (!boxMeetsRect(*direction, context.m_rcView) || (direction->isRestricted() != 0) != (flag != 0)) {
            broken = true;
            continue;
        }
        const geometry::CPPolylineGeometry* points = direction->getLineGeometry();
        if (!points) {
            broken = true;
            continue;
        }
        // With four directions of 3 points each, the third in the other style, runs start at 0 and
        // 6: the second direction continues the first, and the fourth opens a new run.
        if (broken) m_runStarts.push_back(n);
        broken = false;
        // The buffer was sized for the route; a direction list that disagrees with it only grows the buffer.
        if (n + points->getPointCount() > m_routePoints.size()) m_routePoints.resize(n + points->getPointCount());
        std::copy_n(points->getPoints(), points->getPointCount(), m_routePoints.begin() + static_cast<long>(n));
        n += points->getPointCount();
    }
    m_nRoutePoints = static_cast<std::int32_t>(n);
    if (n == 0) return 0;

    // The style object belongs to the graphics library and is found by id, so the route's width is
    // lent to it for these lines and the old width put back below. A return between the two calls
    // would leave the route's width on the style.
    const std::int32_t width = line->getWidth();
    line->setWidth(kRouteWidth);
    if (CPPOINT* simplified = context.reservePoints(0, static_cast<std::uint32_t>(n))) {
        int budget = kMaxRoutePoints;  // over all runs together
        // The end of the points closes the list, so the last run is measured like the others:
        // starts 0, 6 and 9 give lengths 6 and 3.
        m_runStarts.push_back(n);
        for (std::size_t r = 0; r + 1 < m_runStarts.size() && budget > 1; ++r) {
            const std::size_t from = m_runStarts[r], count = m_runStarts[r + 1] - from;
            int kept = 0;
            base::ignoreResult(geometry::simplifyPolyline(m_routePoints.data() + from, static_cast<int>(count),
                                                          simplified, &kept, context.m_fTolerance),
                               "this step always answers success");
            // A run that exceeds what is left loses its tail: with 10 points left and 14 kept, the
            // first 10 are drawn and the loop ends. A remainder of 1 also ends it, as one point
            // makes no line.
            kept = std::min(kept, budget);
            budget -= kept;
            m_pStyleSet->drawLine(passThrough, context, style->glObjId, simplified, kept);
        }
    }
    line->setWidth(width);
    return 0;
}

void CPRoutePresentation3D::drawDirectionLabel(routing::CPRouteCalculator& calculator, CPSceneContext3D& context,
                                               std::int32_t passThrough) {
    directions::CPSchedule* schedule = calculator.getSchedule();
    const SPPresentationEntry* font = m_record.findEntry(2);
    if (!schedule || !font) return;
    const int current = schedule->getCurrent();
    // An index outside the schedule means there is no current direction to name.
    if (current < 0 || current >= schedule->getCount()) return;
    char16_t text[kLabelLength] = {};
    int written = 0;
    base::ignoreResult(schedule->getItem(current)->getText(text, static_cast<int>(kLabelLength), &written),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    // The length is taken up to the first zero, and the array starts out zeroed, so an unread text
    // gives an empty label.
    std::u16string label(text, std::char_traits<char16_t>::length(text));
    const std::u16string warning = warningSource() ? warningSource()() : std::u16string();
    // The text "Turn left" with the warning "Ice" becomes "Turn left [Ice]"; an empty warning adds
    // no brackets.
    if (!warning.empty()) label += u" [" + warning + u"]";
    m_pStyleSet->drawPointLabel(passThrough, context, font->glObjId, kLabelCodePage, 0.0f, 0.0f, label.c_str());
}

int CPRoutePresentation3D::buildLabels(CPSmartPtr<data::CPObject> object, const IPPresentation&,
                                       CPSceneContext3D& context, std::int32_t passThrough) {
    routing::CPRouteCalculator* calculator = calculatorOf(object.get());
    // A missing calculator is an error here, whereas buildGeometry answers 0 for it.
    if (!calculator) return base::E_POINTER;
    if (context.m_nScale <= kArrowMaxScale) buildManoeuvreArrow(context, passThrough, calculator);
    // The flags do not depend on the scale, nor on the route being valid, so stops show before a
    // route has been found.
    drawStopFlags(*calculator, context, passThrough);
    return 0;
}

void CPRoutePresentation3D::drawStopFlags(routing::CPRouteCalculator& calculator, CPSceneContext3D& context,
                                          std::int32_t passThrough) {
    // Runs from the last stop to the first, so three stops are handed over as 3, 2, 1.
    for (int i = calculator.getStopCount() - 1; i >= 0; --i) {
        const routing::CPStop* stop = calculator.getStop(i);
        const auto x = static_cast<float>(stop->getPosition().x);
        const auto y = static_cast<float>(stop->getPosition().y);
        // Only the stop's own point is tested; a flag goes as soon as that point leaves the view.
        if (!pointInRect(context.m_rcView, x, y)) continue;
        // The number comes from the stop's place in the whole list, so hidden stops do not
        // renumber the visible ones.
        const std::string digits = std::to_string(i + 1);
        // Decimal digits have the same values in both character types, so they can be widened one
        // by one.
        const std::u16string number(digits.begin(), digits.end());
        m_pStyleSet->drawSymbol(passThrough, context, flagOfStop(stop->getRole()), x, y, number.c_str());
    }
}

}  // namespace device
