/*
 * Picks one of two fixed trait sets by the flavour kind; anything but the device counts as PC.
 */
#include "styling/drawing_traits.h"

#include "config/flavour.h"

namespace styling {

namespace {
constexpr SPDrawingTraits kPc{true, true, false, false};
constexpr SPDrawingTraits kDevice{false, false, true, true};
}  // namespace

const SPDrawingTraits& drawingTraits() { return kernel::flavour().kind == kernel::FlavourKind::device ? kDevice : kPc; }

}  // namespace styling
