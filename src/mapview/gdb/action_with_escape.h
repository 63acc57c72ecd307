#pragma once

// An action that the Escape key cancels. Registration goes to the host's list
// of Escape actions through a registrar the kernel installs at start; without
// one the action is simply not listed.

#include <functional>

namespace mapview {

class CPActionWithEscape {
public:
    virtual ~CPActionWithEscape();
    /// True when the action handled the key.
    virtual bool escapeAction() = 0;
    /// Appends the action to the host's list.
    virtual void registerEscape();
    /// Removes every occurrence of the action from the host's list.
    virtual void unregisterEscape();

    struct SPRegistrar {
        std::function<void(CPActionWithEscape*)> add;
        std::function<void(CPActionWithEscape*)> remove;
    };
    static void setRegistrar(SPRegistrar registrar);
};

}  // namespace mapview
