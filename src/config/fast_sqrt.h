#pragma once

// The kernel's single-precision length routines. They are the geometry's own, so that every length in the
// system, drawn, stored or routed, comes from the one table.

#include "geometry/numeric.h"

namespace kernel {

using geometry::fastSqrt;
using geometry::squaredLength;

}  // namespace kernel
