/*
 * Multiplies the window's zoom by the state's fixed factor on a left release, and holds the shared
 * template's deactivation code.
 */
#include "mapview/commands/zoom_commands.h"

#include "mapview/window/gp_wnd.h"

#include <new>

namespace mapview {

std::intptr_t CPCmdZoomState::onLButtonUp(std::uint32_t, const SPDPoint& map, const CPGPPoint&, CPCommand* command) {
    CPGPWnd* window = command ? command->getWindow() : nullptr;
    if (!window) return 1;
    // A zoom of 3 becomes 6 with the factor 2.0 and 1.5 with 0.5.
    base::ignoreResult(window->setZoomAt(window->getZoom() * m_factor, map),
                       "zooming at a point always answers success");
    return 1;
}

template <class Data, class State, std::int32_t Id>
std::intptr_t CPCmdZoom<Data, State, Id>::deactivate() {
    if (m_pState) m_pState->leave();
    if (m_pWindow)
        base::ignoreResult(m_pWindow->releaseCommand(this), "teardown: nothing is left to undo when letting go fails");
    return 0;
}

// The body of deactivate is visible only in this source, so both instantiations must be made here
// for other sources to link.
template class CPCmdZoom<CPCmdZoomInData, CPCmdZoomInState, kCmdZoomIn>;
template class CPCmdZoom<CPCmdZoomOutData, CPCmdZoomOutState, kCmdZoomOut>;

CPCmdZoomIn* createZoomInCommand() { return new (std::nothrow) CPCmdZoomIn; }
CPCmdZoomOut* createZoomOutCommand() { return new (std::nothrow) CPCmdZoomOut; }

}  // namespace mapview
