#include "kernel/map_view_hooks.h"

#include "kernel/kernel.h"
#include "mapview/gdb/action_with_escape.h"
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
    base::HRESULT onEscape() override { return action_->escapeAction() ? base::S_OK : base::S_FALSE; }

private:
    mapview::CPActionWithEscape* action_;
};

std::map<mapview::CPActionWithEscape*, std::unique_ptr<CPMapViewEscape>>& adapters() {
    static std::map<mapview::CPActionWithEscape*, std::unique_ptr<CPMapViewEscape>> map;
    return map;
}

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
    if (CPKernel* kernel = CPKernel::existingInstance()) kernel->unregisterEscapeAction(it->second.get());
    adapters().erase(it);
}

}  // namespace

void registerMapViewHooks() {
    mapview::CPActionWithEscape::setRegistrar({addEscape, removeEscape});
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
