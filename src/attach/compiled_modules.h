#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace mapview {
class CPGraphicDatabaseManager;
}

namespace kernel {

/// Hooks of a module compiled into the kernel (directions, route neighbourhoods, positions). Each list is gathered
/// over the modules in their order of registration.
struct SPCompiledModule {
    const char* name = "";
    /// Registers the module's object classes with the data-set manager.
    std::function<base::HRESULT()> registerObjectClasses;
    /// Tells the map view which graphic classes draw the module's objects; called once the graphic database is
    /// open.
    std::function<base::HRESULT(mapview::CPGraphicDatabaseManager* manager)> registerGraphicObjectClasses;
    /// Called at shut-down.
    std::function<void()> release;
};
void addCompiledModule(SPCompiledModule module);
bool hasCompiledModule(std::string_view name);
/// The modules in their order of registration.
const std::vector<SPCompiledModule>& compiledModules();

}  // namespace kernel
