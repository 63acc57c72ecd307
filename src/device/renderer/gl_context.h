#pragma once

// The GL context of a map window as the frame cycle uses it: made current around every frame and released after.

#include <cstdint>

namespace device {

class CPGLContext {
public:
    virtual ~CPGLContext() = default;

    /// The process-wide current GL context (the one created last); null when there is none.
    static CPGLContext* current() { return s_pCurrent; }
    static void setCurrent(CPGLContext* context) { s_pCurrent = context; }

    /// Sets the context up on a window with the sample count; false when it cannot be.
    virtual bool init(std::uintptr_t window, std::int32_t samples) = 0;
    /// Gives the context and its surface back.
    virtual void release() = 0;
    /// Binds the context to this thread; false when it cannot be.
    virtual bool makeCurrent() = 0;
    /// Unbinds every context from this thread.
    virtual void releaseCurrent() = 0;
    /// Switches multisampling on or off.
    virtual void setMultisample(bool on) = 0;

    /// Multisampling samples ("MSAA"); 0 for none.
    std::int32_t m_nSamples = 0;

private:
    static inline CPGLContext* s_pCurrent = nullptr;
};

}  // namespace device
