#pragma once

// The calculated route on the 3D map: the route line in the two styles of its directions, the label of the current
// direction (with the name of a point of interest being warned about), the numbered flags of the stops and, close
// to the ground, the arrow of the next manoeuvre. The quadtree seeds the route as one map object of its own group.

#include "base/containers/ref_count.h"
#include "device/engine3d/presentation.h"
#include "features/run_time_classes.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace routing {
class CPRouteCalculator;
}

namespace device {

struct SPSceneRect;

/// The name of the point of interest being warned about along the route, empty when none. The layer of the
/// point-of-interest searcher, above this one, registers it at start; without it the label names no warning.
using RouteWarningSource = std::u16string (*)();
void setRouteWarningSource(RouteWarningSource source);

/// The route calculator as a map object: the one object of the scene's route group.
class CPRouteMapObject : public data::CPObject {
public:
    explicit CPRouteMapObject(base::CPSmartPtr<routing::CPRouteCalculator> calculator);
    ~CPRouteMapObject() override;

    std::uint16_t getFeatureCode() override { return kRouteFeatureCode; }
    /// The route comes from no data file and has no id.
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = 0); }
    routing::CPRouteCalculator* calculator() const { return m_calculator.get(); }

private:
    base::CPSmartPtr<routing::CPRouteCalculator> m_calculator;
};

class CPRoutePresentation3D : public CPPresentation3D {
public:
    /// Presentation codes of the route's two line styles.
    static constexpr std::uint16_t kFirstStyleCode = 15000;
    static constexpr std::uint16_t kSecondStyleCode = 15013;
    /// "ManeuverMinLength" in metres: its default and its largest valid value.
    static constexpr std::int32_t kDefaultManeuverMinLength = 20;
    static constexpr std::int32_t kMaxManeuverMinLength = 100;
    /// The route line's width while it is drawn, and the most points it may have.
    static constexpr std::int32_t kRouteWidth = 300;
    static constexpr std::int32_t kMaxRoutePoints = 10000;
    /// The largest distance step at which the manoeuvre arrow is drawn.
    static constexpr std::int32_t kArrowMaxScale = 50000;
    /// The graphics-library line style of the arrow and its width.
    static constexpr std::uint16_t kArrowStyle = 32797;
    static constexpr std::int32_t kArrowWidth = 250;
    /// Route flags by stop kind: start, end, and every stop between.
    static constexpr std::uint16_t kFlagStart = 32788;
    static constexpr std::uint16_t kFlagMiddle = 32789;
    static constexpr std::uint16_t kFlagEnd = 32790;

    /// Reads "ManeuverMinLength" once.
    explicit CPRoutePresentation3D(CPStyleSet3D* styleSet);
    ~CPRoutePresentation3D() override;

    int isGenericPresentation() override { return 0; }
    int hasGeometry() override { return 1; }
    int hasLabels() override { return 1; }
    /// The route line of the second style, then that of the first.
    int buildGeometry(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                      std::int32_t passThrough) override;
    /// The manoeuvre arrow (close to the ground) and the stop flags; E_POINTER without a route object.
    int buildLabels(base::CPSmartPtr<data::CPObject> object, const IPPresentation& record, CPSceneContext3D& context,
                    std::int32_t passThrough) override;
    std::uint16_t getClassId() override { return features::kClassRouteCalculator; }

    /// The direction label and the route's directions of one style (flag set: the second) within the view; 0, or
    /// E_FAIL when the style is no line style.
    int buildRouteLine(routing::CPRouteCalculator* calculator, const IPPresentation& record, CPSceneContext3D& context,
                       std::int32_t passThrough, int flag);
    /// The arrow from just before the next manoeuvre into the road taken; 0, or the code of a failed piece.
    int buildManoeuvreArrow(CPSceneContext3D& context, std::int32_t passThrough,
                            routing::CPRouteCalculator* calculator);
    /// Whether the point lies in the rectangle, borders included.
    static bool pointInRect(const SPSceneRect& rect, float x, float y);

    IPPresentation m_record;
    std::int32_t m_nManeuverMinLength = kDefaultManeuverMinLength;
    std::vector<base::CPPOINT> m_routePoints;
    std::int32_t m_nRoutePoints = 0;
    /// Where each unbroken run of the collected directions starts in `m_routePoints`.
    std::vector<std::size_t> m_runStarts;
    geometry::CPPolylineGeometry m_arrowPieces[3];

private:
    void loadSettings();
    void drawDirectionLabel(routing::CPRouteCalculator& calculator, CPSceneContext3D& context,
                            std::int32_t passThrough);
    void drawStopFlags(routing::CPRouteCalculator& calculator, CPSceneContext3D& context, std::int32_t passThrough);
};

}  // namespace device
