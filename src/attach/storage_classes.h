#pragma once

#include <vector>

namespace data {
class CPObjectCache;
class CPObjectImplementationClass;
}  // namespace data

namespace kernel {

/// The storage classes of map and user data that the kernel registers, in registration order.
const std::vector<const data::CPObjectImplementationClass*>& storageClasses();

/// Registers the kernel's storage classes of map and user data with the data-set manager; classes that no cache
/// keeps are simply not offered. Results are not looked at.
void registerStorageClasses(data::CPObjectCache& cache);

}  // namespace kernel
