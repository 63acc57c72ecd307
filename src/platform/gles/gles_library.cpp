#include "platform/gles/gles_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

GlesLibrary::~GlesLibrary() { unload(); }

GlesLibraryNames GlesLibrary::systemNames() { return {"libEGL.so.1", "libGLESv1_CM.so.1"}; }

GlesLibraryNames GlesLibrary::softwareNames(const std::string& programFolder) {
    const std::filesystem::path folder(programFolder);
    return {(folder / "libEGL.so.1").string(), (folder / "libGLESv1_CM.so.1").string()};
}

std::string GlesLibrary::programFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

Status GlesLibrary::load(const GlesLibraryNames& names) {
    unload();
    // Both are tried, so that the error tells about the first that is missing.
    // The drivers that the libraries load keep state for the life of the process, so the
    // libraries stay mapped after unloading (their handles are let go all the same).
    void* egl = dlopen(names.egl.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    std::string eglError = egl ? std::string() : std::string(dlerror());
    void* gl = dlopen(names.gles.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    std::string glError = gl ? std::string() : std::string(dlerror());
    if (!egl || !gl) {
        if (egl) dlclose(egl);
        if (gl) dlclose(gl);
        const std::string& failed = !egl ? names.egl : names.gles;
        return Status::fail(ERROR_MOD_NOT_FOUND, "cannot load " + failed + ": " + (!egl ? eglError : glError));
    }
    egl_ = egl;
    gl_ = gl;
    names_ = names;
    system_ = false;
    return Status::ok();
}

Status GlesLibrary::load(bool forceSoftware) {
    if (!forceSoftware) {
        if (Status s = load(systemNames()); s) {
            system_ = true;
            return s;
        }
    }
    const GlesLibraryNames shipped = softwareNames(programFolder());
    std::error_code ec;
    if (std::filesystem::exists(shipped.egl, ec) || std::filesystem::exists(shipped.gles, ec) || !forceSoftware)
        return load(shipped);
    // Mesa's own libraries carry a software rasteriser; this asks for it.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    return load(systemNames());
}

void GlesLibrary::unload() {
    if (gl_) dlclose(gl_);
    if (egl_) dlclose(egl_);
    gl_ = egl_ = nullptr;
    system_ = false;
}

void* GlesLibrary::glProc(const char* name) const { return gl_ ? dlsym(gl_, name) : nullptr; }
void* GlesLibrary::eglProc(const char* name) const { return egl_ ? dlsym(egl_, name) : nullptr; }

}  // namespace platform
