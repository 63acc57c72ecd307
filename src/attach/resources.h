#pragma once

// The kernel's own resource texts, which every program that links the
// kernel carries and hands to the drawing code at its start.

#include "base/text/text_module.h"

namespace kernel {

/// The texts by number: the label in front of a point of interest's
/// category and the line of a flagged point.
const base::CPTextModule& kernelResources();

}  // namespace kernel
