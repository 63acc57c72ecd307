#include "picture_tool.h"

#include "platform/gfx/image_file.h"
#include "platform/os/text.h"

#include <cstdio>
#include <cstring>
#include <system_error>

// The system's font configuration keeps caches for the life of the process; the sanitizer build would otherwise
// report them as leaks of the tool. It stands in this file, beside `run`, so that every tool that runs through it
// links it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libQt6Gui.so\n";
}

namespace picturetool {

bool PictureFolder::save(const char* name, const platform::BitmapRef& bitmap) const {
    const std::filesystem::path path = std::filesystem::absolute(folder_ / name);
    const platform::Status written =
        bitmap ? platform::saveBmpFile(*bitmap, 24, platform::fromUtf8(path.string()))
               : platform::Status::fail(platform::ERROR_INVALID_FUNCTION, "nothing was drawn");
    if (!written) std::fprintf(stderr, "%s: cannot write %s: %s\n", tool_, path.c_str(), written.message.c_str());
    return bool(written);
}

int run(int argc, char** argv, const char* tool, const std::function<bool(const PictureFolder&)>& draw) {
    const auto usage = [&](std::FILE* to) {
        std::fprintf(to, "usage: %s OUTPUT_FOLDER\n  OUTPUT_FOLDER  the folder to write the BMP pictures into\n", tool);
        return to == stderr ? 2 : 0;
    };
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return usage(stdout);
    if (argc != 2) {
        std::fprintf(stderr, "%s: give the one folder to write into, not %d\n", tool, argc - 1);
        return usage(stderr);
    }
    // A mistyped option would otherwise become the name of the folder made.
    if (argv[1][0] == '-') {
        std::fprintf(stderr, "%s: unknown option %s\n", tool, argv[1]);
        return usage(stderr);
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot make %s: %s\n", tool, folder.c_str(), error.message().c_str());
        return 1;
    }
    return draw(PictureFolder(tool, folder)) ? 0 : 1;
}

}  // namespace picturetool
