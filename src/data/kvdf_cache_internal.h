#pragma once

// What the sources of the data-file cache share, and no other part of the
// library uses.

#include "data/object_class.h"

#include <memory>

namespace data {

/// The process-wide implementation classes by class id.
std::unique_ptr<const CPObjectImplementationClass*[]>& implementationTable();

}  // namespace data
