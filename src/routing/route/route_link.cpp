/*
 * Keeps one process-wide hook and hands callers the link it yields, received in a local first so
 * that a failing hook cannot alter theirs.
 */
#include "routing/route/route_link.h"

#include <atomic>

namespace routing {

namespace {
std::atomic<RouteLinkHook> g_hook{nullptr};
}

void setRouteLinkHook(RouteLinkHook hook) { g_hook.store(hook); }

HRESULT getRouteLink(SPRouteLink* out) {
    const RouteLinkHook hook = g_hook.load();
    if (hook == nullptr || out == nullptr) return base::E_FAIL;
    SPRouteLink got;
    const HRESULT hr = hook(&got);
    if (base::failed(hr) || !got) return base::E_FAIL;
    *out = got;
    return base::S_OK;
}

}  // namespace routing
