// Two applications, one of them reported twice, as a module of the product offers them.

#include "base/containers/array.h"
#include "kernel/application.h"
#include "platform/os/library.h"

WENDAR_MODULE_VERSION(1, 0, 0, 0, "1.0");

namespace {

class TestApp : public kernel::CPApp {
public:
    TestApp(const char16_t* name, std::uint32_t command) : name_(name), command_(command) {}
    base::HRESULT initialize(void*) override { return base::S_OK; }
    base::HRESULT terminate(bool) override { return base::S_OK; }
    const char16_t* getName() const override { return name_; }
    std::intptr_t onCommand(std::uint32_t commandId) override { return commandId == command_ ? 1 : 0; }
    std::intptr_t preTranslateMessage(const kernel::SPMessage& message) override {
        return message.message == kernel::kMessageKeyDown ? 1 : 0;
    }
    std::intptr_t queryCommandState(std::uint32_t commandId, std::uint32_t* state) override {
        if (commandId != command_) return 0;
        *state = 1;
        return 1;
    }
    base::HRESULT reservedPure() override { return base::S_OK; }
    /// "Trasy" has a menu of its own; the other applications have none.
    base::HRESULT getMenu(int index, void** menu) override {
        static int ownMenu = 0;
        if (index != 0 || command_ != 200) return base::E_NOTIMPL;
        *menu = &ownMenu;
        return base::S_OK;
    }

private:
    const char16_t* name_;
    std::uint32_t command_;
};

}  // namespace

extern "C" base::HRESULT createApps(kernel::CPApp*** apps, int* count) {
    static kernel::CPApp* made[3];
    made[0] = new TestApp(u"Mapy", 100);
    made[1] = new TestApp(u"Trasy", 200);
    made[2] = new TestApp(u"Mapy", 300);
    *apps = made;
    *count = 3;
    return base::S_OK;
}

/// The graphic classes the module offers: no database class, and one pair whose graphic class is missing.
struct GraphicPair {
    const void* objectClass;
    std::uint32_t databaseClassId;
};

extern "C" base::HRESULT getGDB(base::CPArray<const void*>* classes) { return classes ? base::S_OK : base::E_FAIL; }

extern "C" base::HRESULT getGDBObjects(base::CPArray<GraphicPair>* pairs) {
    if (!pairs) return base::E_FAIL;
    pairs->add({nullptr, 226});
    return base::S_OK;
}
