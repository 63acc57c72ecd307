#pragma once

// Brings a found object into view: a rectangle that stands for the object by
// its class, widened so that the object is seen with some of its
// surroundings, and the map window's scale and centre set to show it; and
// has the map drawn again when what it shows has changed.

#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "data/object.h"

#include <cstdint>

namespace device {

/// What the map window does for the object: scales are map scale denominators.
class IPObjectMapView {
public:
    virtual ~IPObjectMapView() = default;
    /// The scale at which the rectangle (map units) fills the window.
    virtual std::int32_t scaleForRect(const base::SPDRect& rect) = 0;
    virtual std::int32_t getMinScale() = 0;
    /// The scale that the object layer shows a single point at; 0 when it has none.
    virtual std::int32_t getSinglePointScale() = 0;
    virtual void setScaleAndCentre(std::int32_t scale, double x, double y) = 0;
};

/// The scale of an object that only a point stands for.
inline constexpr std::int32_t kPointObjectScale = 7500;

/// Sets the view to the object; nothing for a null object or one without bounds.
void showObjectOnMap(const base::CPSmartPtr<data::CPObject>& object, IPObjectMapView& view);

/// Sets the view to a point (map units) as to an object that only that point stands for.
void showPointOnMap(double x, double y, IPObjectMapView& view);

/// The rectangle that stands for the object before it is widened; false when it has none.
bool getObjectRect(data::CPObject& object, base::SPDRect& rect);

/// Tells the map page's map window that what the map shows has changed: its next paint builds the scene anew
/// (after the route was removed, or points of interest were hidden or shown). Nothing without a map window.
void refreshMapDocument();

}  // namespace device
