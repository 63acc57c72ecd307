/*
 * Connects the map view to the kernel in two places: cancelling with Escape, and the graphic
 * database. Registering the hooks hands the map view a pair of functions that wrap each of its
 * running actions in an adapter the kernel can call, and gives the kernel its steps for opening
 * and deleting the database. The module loader reaches the same database manager to add the
 * classes a library exports.
 */
#include "kernel/map_view_hooks.h"

#include "kernel/kernel.h"
#include "mapview/gdb/action_with_escape.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/graphic_database_manager.h"
#include "mapview/gdb/graphic_object_classes.h"

#include <map>
#include <memory>

namespace kernel {

namespace {

/// A map view action seen as one of the kernel's Escape actions.
class CPMapViewEscape : public CPActionWithEscape {
public:
    explicit CPMapViewEscape(mapview::CPActionWithEscape* action) : action_(action) {}
    // Both answers are success codes; S_FALSE only tells that the action did not take the key.
    base::HRESULT onEscape() override { return action_->escapeAction() ? base::S_OK : base::S_FALSE; }

private:
    mapview::CPActionWithEscape* action_;
};

// Owns the adapters, keyed by action. Each is a separate heap object, so the raw pointer the
// kernel holds stays valid while other entries come and go.
std::map<mapview::CPActionWithEscape*, std::unique_ptr<CPMapViewEscape>>& adapters() {
    static std::map<mapview::CPActionWithEscape*, std::unique_ptr<CPMapViewEscape>> map;
    return map;
}

// Without a kernel nothing is recorded, and a later removal finds no entry. An action added twice
// keeps its one adapter.
void addEscape(mapview::CPActionWithEscape* action) {
    CPKernel* kernel = CPKernel::existingInstance();
    if (!kernel) return;
    auto& adapter = adapters()[action];
    if (!adapter) adapter = std::make_unique<CPMapViewEscape>(action);
    kernel->registerEscapeAction(adapter.get());
}

void removeEscape(mapview::CPActionWithEscape* action) {
    const auto it = adapters().find(action);
    if (it == adapters().end()) return;
    // The kernel must drop its pointer before the erase below deletes the adapter.
    if (CPKernel* kernel = CPKernel::existingInstance()) kernel->unregisterEscapeAction(it->second.get());
    adapters().erase(it);
}

using GetGDBFunction = base::HRESULT (*)(base::CPArray<const mapview::CPGDBClass*>* classes);
using GetGDBObjectsFunction = base::HRESULT (*)(base::CPArray<mapview::SPGDBObjectClass>* pairs);

/// The result code of ERROR_BAD_FORMAT: a module without the export asked for.
const base::HRESULT kBadFormat = base::fromWin32(11);

}  // namespace

base::HRESULT CPKernel::loadGDBLibrary(const platform::Library* module) {
    if (!module || !module->isLoaded()) return base::E_FAIL;
    mapview::CPGraphicDatabaseManager* manager = nullptr;
    if (base::failed(mapview::getGraphicDatabaseManager(&manager)) || !manager) return base::E_FAIL;
    auto getGDB = module->function<GetGDBFunction>("getGDB");
    if (!getGDB) return kBadFormat;
    base::CPArray<const mapview::CPGDBClass*> classes;
    // Stricter than base::failed: any non-zero answer, even S_FALSE (1), ends the load.
    if (getGDB(&classes) != 0) return base::E_FAIL;
    for (std::uint32_t i = 0; i < classes.getSize(); ++i)
        if (classes[i])
            base::ignoreResult(
                manager->registerDatabaseClass(classes[i], static_cast<std::uint16_t>(classes[i]->getClassId())),
                "registering a class always answers success");
    // Looked up only after the classes are registered, so a failure from here on leaves them in
    // the manager.
    auto getObjects = module->function<GetGDBObjectsFunction>("getGDBObjects");
    if (!getObjects) return kBadFormat;
    base::CPArray<mapview::SPGDBObjectClass> pairs;
    if (getObjects(&pairs) != 0) return base::E_FAIL;
    for (std::uint32_t i = 0; i < pairs.getSize(); ++i)
        if (pairs[i].objectClass)
            base::ignoreResult(manager->registerObjectClass(pairs[i]), "fails only for a missing class");
    return base::S_OK;
}

void registerMapViewHooks() {
    mapview::CPActionWithEscape::setRegistrar({addEscape, removeEscape});
    // Starts from a copy of the current hooks, so the two menu hooks keep whatever was set before.
    SPMapViewHooks hooks = mapViewHooks();
    hooks.openGraphicDatabase = [] {
        mapview::registerGraphicObjectClasses();
        mapview::CPGraphicDatabaseManager* manager = nullptr;
        return mapview::getGraphicDatabaseManager(&manager);
    };
    hooks.deleteGraphicDatabase = [] { mapview::destroyGraphicDatabaseManager(); };
    setMapViewHooks(std::move(hooks));
}

}  // namespace kernel
