#include "mapview/window/graphics_module.h"

#include "base/error.h"
#include "features/poi.h"
#include "mapview/window/gp_wnd.h"
#include "styling/gl_color.h"
#include "styling/gl_object.h"

namespace mapview {

namespace {

const base::CPTextModule* g_resources = nullptr;
bool g_started = false;

}  // namespace

base::HRESULT initGraphicsModule(const base::CPTextModule* module) {
    g_resources = module;
    base::setErrorTextModule(module);
    features::setPOITextModule(module);
    g_started = true;
    return gpInit(0);
}

base::HRESULT exitGraphicsModule() {
    if (g_started) {
        // The first drawing call leaves smooth drawing on one count above its open brackets; this
        // stop is the one that ends it.
        styling::stopSmoothDrawing();
        g_started = false;
    }
    styling::deleteRunTimeColours();
    features::setPOITextModule(nullptr);
    base::setErrorTextModule(nullptr);
    g_resources = nullptr;
    return gpExit();
}

const base::CPTextModule* getResourceModule() { return g_resources; }

}  // namespace mapview
