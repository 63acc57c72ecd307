// kernel_test_unversioned FOLDER: starts the PC program's kernel on the settings stored in FOLDER/registry and
// prints each start step, each message and the result, one a line. The program carries no version record.

#include <cstdio>
#include <filesystem>

#include "config/message_box.h"
#include "kernel/kernel.h"
#include "platform/os/registry_store.h"
#include "platform/os/text.h"

namespace {

void printMessage(const char16_t* text, const char16_t*, std::uint32_t) {
    std::printf("message: %s\n", platform::toUtf8(text ? text : u"").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kernel_test_unversioned FOLDER\n");
        return 2;
    }
    kernel::initProgram(kernel::FlavourKind::pc);
    platform::RegistryStore::instance().useFile(std::filesystem::path(argv[1]) / "registry");
    kernel::setMessageBoxHook(&printMessage);
    kernel::setKernelTraceHook(
        [](std::string_view step) { std::printf("step: %.*s\n", static_cast<int>(step.size()), step.data()); });
    const base::HRESULT hr = kernel::CPKernel::getInstance()->initialize();
    kernel::setKernelTraceHook({});
    kernel::CPKernel::deleteInstance();
    std::printf("result: %08X\n", static_cast<unsigned>(hr));
    return 0;
}
