// A second program of the product for the tests. Its command line says
// what to do:
//   set NAME     sets the named event NAME, which must exist already (exit 0)
//   mutex NAME   exit 0 when the named mutex NAME existed, 4 when it did not
//   wait NAME    waits until the named event NAME is set (exit 0)
//   exit N       ends with status N

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/device.h"
#include "platform/os/event.h"
#include "platform/os/library.h"
#include "platform/os/process.h"
#include "platform/os/text.h"

WENDAR_MODULE_VERSION(2, 1, 345, 6, "2.1");

int main(int argc, char** argv) {
    platform::Device device;
    std::string message;
    if (platform::Device::find(device, message) != 0) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 10;
    }
    platform::useDevice(std::move(device));
    const std::u16string line = platform::commandLine(argc, argv);
    const auto blank = line.find(u' ');
    const std::u16string verb = line.substr(0, blank);
    const std::u16string name = blank == std::u16string::npos ? u"" : line.substr(blank + 1);
    if (verb == u"set") {
        platform::Event event;
        if (event.create(name, true, false) != 0) return 1;
        if (!event.alreadyExisted()) return 3;
        return event.set() == 0 ? 0 : 2;
    }
    if (verb == u"mutex") {
        platform::Mutex mutex;
        if (mutex.create(name, false) != 0) return 1;
        return mutex.alreadyExisted() ? 0 : 4;
    }
    if (verb == u"wait") {
        platform::Event event;
        if (event.create(name, true, false) != 0) return 1;
        return event.wait(platform::INFINITE) == platform::WAIT_OBJECT_0 ? 0 : 2;
    }
    if (verb == u"exit") return std::atoi(platform::toUtf8(name).c_str());
    return 9;
}
