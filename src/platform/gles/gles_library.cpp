#include "platform/gles/gles_library.h"

#include "platform/os/path.h"
#include "platform/os/text.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

GlesLibraryNames GlesLibrary::systemNames() { return {u"libEGL.so.1", u"libGLESv1_CM.so.1"}; }

GlesLibraryNames GlesLibrary::softwareNames(const std::u16string& programFolder) {
    return {programFolder + u"\\libEGL.so.1", programFolder + u"\\libGLESv1_CM.so.1"};
}

std::u16string GlesLibrary::programFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return paths().fromHost(self.parent_path());
}

Status GlesLibrary::load(const GlesLibraryNames& names) {
    unload();
    // Both are tried, so that a missing one is named even when the other is missing too.
    const Error eglError = egl_.load(names.egl);
    const std::string eglWhy = egl_.message();
    const Error glError = gl_.load(names.gles);
    if (eglError || glError) {
        const std::u16string& failed = eglError ? names.egl : names.gles;
        const std::string why = eglError ? eglWhy : gl_.message();
        unload();
        return Status::fail(eglError ? eglError : glError, "cannot load " + toUtf8(failed) + ": " + why);
    }
    names_ = names;
    return Status::ok();
}

Status GlesLibrary::load(bool forceSoftware) {
    if (!forceSoftware) {
        if (Status s = load(systemNames()); s) {
            system_ = true;
            return s;
        }
    }
    const std::u16string folder = programFolder();
    if (!folder.empty()) {
        const GlesLibraryNames shipped = softwareNames(folder);
        std::filesystem::path eglFile, glFile;
        std::error_code ec;
        const bool present = (!paths().toHost(shipped.egl, eglFile) && std::filesystem::exists(eglFile, ec)) ||
                             (!paths().toHost(shipped.gles, glFile) && std::filesystem::exists(glFile, ec));
        if (present || !forceSoftware) return load(shipped);
    } else if (!forceSoftware) {
        return Status::fail(ERROR_MOD_NOT_FOUND, "cannot load " + toUtf8(systemNames().gles) + " or its stand-in");
    }
    // Mesa's own libraries carry a software rasteriser; this asks for it.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    return load(systemNames());
}

void GlesLibrary::unload() {
    gl_.close();
    egl_.close();
    system_ = false;
}

}  // namespace platform
