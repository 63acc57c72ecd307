/*
 * Passes a window's messages to the command's current state and manages what the command holds.
 * The state is a raw pointer that the command owns and deletes, the data object is owned through a
 * unique_ptr, and the window is borrowed. Activation goes through bind, which sets data, state and
 * window in a fixed order; without a state, the forwarded messages answer 0.
 */
#include "mapview/commands/command.h"

#include "mapview/window/gp_wnd.h"

namespace mapview {

CPCommand::~CPCommand() {
    // A command destroyed while it is still current leaves no dangling command in its window.
    if (m_pWindow)
        base::ignoreResult(m_pWindow->releaseCommand(this), "teardown: nothing is left to undo when letting go fails");
    // The state is deleted without a call to leave; m_pData is still alive here, as members are
    // destroyed after this body.
    delete m_pState;
}

std::intptr_t CPCommand::onCommand(platform::WParam wParam, platform::LParam lParam) {
    return m_pState ? m_pState->onCommand(wParam, lParam, this) : 0;
}

// Defines the seven mouse handlers, which differ in nothing but the name of the state method they
// call.
#define WENDAR_FORWARD_MOUSE(name)                                                                     \
    std::intptr_t CPCommand::name(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) { \
        return m_pState ? m_pState->name(flags, map, client, this) : 0;                                \
    }
WENDAR_FORWARD_MOUSE(onMouseMove)
WENDAR_FORWARD_MOUSE(onLButtonDown)
WENDAR_FORWARD_MOUSE(onLButtonUp)
WENDAR_FORWARD_MOUSE(onLButtonDblClk)
WENDAR_FORWARD_MOUSE(onRButtonDown)
WENDAR_FORWARD_MOUSE(onRButtonUp)
WENDAR_FORWARD_MOUSE(onRButtonDblClk)
#undef WENDAR_FORWARD_MOUSE

std::intptr_t CPCommand::onKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t high) {
    return m_pState ? m_pState->onKeyDown(key, repeat, high, this) : 0;
}

std::intptr_t CPCommand::onSysKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t high) {
    return m_pState ? m_pState->onSysKeyDown(key, repeat, high, this) : 0;
}

std::intptr_t CPCommand::onChar(std::uint32_t code, std::uint32_t low, std::uint32_t high) {
    return m_pState ? m_pState->onChar(code, low, high, this) : 0;
}

std::intptr_t CPCommand::onDestroy() {
    base::ignoreResult(setWindow(nullptr), "binding the command to a window always answers success");
    return 1;
}

HRESULT CPCommand::setState(CPCommandState* state) {
    if (m_pState) {
        // The old state leaves while it is still the current one. The new state must be a
        // different heap object, since the held one is deleted next.
        m_pState->leave();
        delete m_pState;
    }
    m_pState = state;
    return base::S_OK;
}

void CPCommand::refreshWindow() {
    if (!m_pWindow) return;
    base::ignoreResult(m_pWindow->invalidate(nullptr, true), "a repaint request; a missed one is caught by the next");
    base::ignoreResult(m_pWindow->update(), "a repaint request; a missed one is caught by the next");
}

HRESULT CPCommand::setData(CPCommandData* data) {
    // On refusal the caller still owns the object it passed.
    if (m_pData) return base::E_FAIL;
    m_pData.reset(data);
    return base::S_OK;
}

HRESULT CPCommand::setWindow(CPGPWnd* window) {
    if (m_pWindow)
        base::ignoreResult(m_pWindow->setCommand(nullptr), "setting a window's command always answers success");
    m_pWindow = window;
    return base::S_OK;
}

void CPCommand::bind(CPGPWnd* window, CPCommandData* data, CPCommandState* state) {
    // The command owns the data it takes; data that it refuses is not left behind.
    if (data) {
        std::unique_ptr<CPCommandData> fresh(data);
        // Until the release both pointers hold the same object, so it must follow an accepted
        // setData at once; refused data is deleted when fresh goes out of scope. A second
        // activation therefore keeps the first data object.
        if (base::succeeded(setData(fresh.get()))) static_cast<void>(fresh.release());
    }
    base::ignoreResult(setState(state), "replacing the state always answers success");
    // The old state has left by now, but m_pWindow is set further down, so enter cannot count on
    // getWindow giving the new window.
    if (state) state->enter(this);
    if (window) base::ignoreResult(window->setCommand(this), "setting a window's command always answers success");
    base::ignoreResult(setWindow(window), "binding the command to a window always answers success");
}

}  // namespace mapview
