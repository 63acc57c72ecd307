/*
 * Keeps one process-wide list of module hooks, appended to without a check for duplicate names.
 */
#include "attach/compiled_modules.h"

#include <algorithm>

namespace kernel {

namespace {

// Built on first call, so a module can register even during another file's static initialisation.
std::vector<SPCompiledModule>& modules() {
    static std::vector<SPCompiledModule> registered;
    return registered;
}

}  // namespace

void addCompiledModule(SPCompiledModule module) { modules().push_back(std::move(module)); }
bool hasCompiledModule(std::string_view name) {
    return std::any_of(modules().begin(), modules().end(),
                       [&](const SPCompiledModule& module) { return name == module.name; });
}
const std::vector<SPCompiledModule>& compiledModules() { return modules(); }

}  // namespace kernel
