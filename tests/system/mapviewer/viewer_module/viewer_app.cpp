// An application that takes the F8 key of the window it is offered and notes in the file that VIEWER_MODULE_LOG
// names what the kernel asked of it.

#include <cstdlib>
#include <fstream>

#include "kernel/application.h"
#include "platform/os/library.h"

WENDAR_MODULE_VERSION(1, 0, 0, 0, "1.0");

namespace {

constexpr std::uintptr_t kKeyF8 = 0x77;

void note(const char* line) {
    if (const char* log = std::getenv("VIEWER_MODULE_LOG")) std::ofstream(log, std::ios::app) << line << "\n";
}

class NotingApp : public kernel::CPApp {
public:
    base::HRESULT initialize(void*) override {
        note("initialize");
        return base::S_OK;
    }
    base::HRESULT terminate(bool) override {
        note("terminate");
        return base::S_OK;
    }
    const char16_t* getName() const override { return u"Notatki"; }
    std::intptr_t preTranslateMessage(const kernel::SPMessage& message) override {
        if (message.message != kernel::kMessageKeyDown || message.wParam != kKeyF8) return 0;
        note("F8");
        return 1;
    }
    base::HRESULT reservedPure() override { return base::S_OK; }
};

}  // namespace

extern "C" base::HRESULT createApp(kernel::CPApp** app) {
    *app = new NotingApp;
    return base::S_OK;
}
