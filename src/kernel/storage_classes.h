#pragma once

namespace kernel {

/// Registers the kernel's storage classes of map and user data with the data-set manager; classes that no cache
/// keeps are simply not offered. Results are not looked at.
void registerStorageClasses();

}  // namespace kernel
