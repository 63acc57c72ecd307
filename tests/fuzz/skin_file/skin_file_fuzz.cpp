// Skin files and value expressions of any bytes: reading and evaluating them
// ends in values or problems, never in a crash or undefined arithmetic.

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/ui/skin.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

namespace {

void evaluateAll(const device::SPSkin& skin) {
    for (const auto& page : skin.getPages()) {
        for (const auto& control : page->controls) {
            control->getPosition();
            control->getSize();
        }
    }
    for (const auto& toolbar : skin.getToolbars())
        for (const auto& control : toolbar->controls) control->getSize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The text alone as an expression, against a few constants.
    const device::SPSkinConstants constants = {{u"PX", 240}, {u"PY", 320}, {u"W", -7}};
    device::SPSkinValue value(platform::fromUtf8(input));
    value.evaluate(&constants);

    // The bytes as a whole file, or inside a control of a well-formed file.
    // One scratch file for the run, removed when the process ends.
    static const struct Scratch {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("wendar-fuzz-skin-" + std::to_string(::getpid()) + ".xml");
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } scratch;
    const std::filesystem::path& file = scratch.path;
    std::string document = input;
    if (!input.empty() && (input[0] & 1)) {
        document = "<Skin multiplier=\"" + std::to_string(static_cast<unsigned char>(input[0]) % 4) +
                   "\"><Toolbars><T name=\"T\"/></Toolbars><Pages><Page name=\"P\"><Controls>"
                   "<Control class=\"S\" name=\"s\">" +
                   input.substr(1) +
                   "</Control></Controls><States><State><Toolbar name=\"T\"/></State></States>"
                   "</Page></Pages></Skin>";
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << document;
    device::SPSkin skin(u"Skin240x320");
    if (skin.load(platform::paths().fromHost(file).c_str(), 240, 320)) {
        evaluateAll(skin);
        skin.setScreenSize(481, 273);
        evaluateAll(skin);
    }
    return 0;
}
