#pragma once

// OpenGL ES 1.x and EGL, bound at run time by library name: nothing links
// against them, so a machine without them still runs everything else, and the
// software renderer can stand in for the system's. Entry points are looked up
// by name; the callers keep their own typed tables.

#include "platform/gfx/status.h"
#include "platform/os/library.h"

#include <string>

namespace platform {

/// Library names: bare names are found on the host's search path, program paths
/// (with backslashes) are translated.
struct GlesLibraryNames {
    std::u16string egl;
    std::u16string gles;
};

class GlesLibrary {
public:
    /// The system's libraries.
    static GlesLibraryNames systemNames();
    /// The software renderer's libraries, shipped in a program folder (a program path).
    static GlesLibraryNames softwareNames(const std::u16string& programFolder);
    /// The running program's folder as a program path; empty when the program lies
    /// outside what program paths reach.
    static std::u16string programFolder();

    /// Loads both libraries (unloading first what is loaded). On failure nothing stays
    /// loaded and the error names the library that failed.
    Status load(const GlesLibraryNames& names);
    /// The system libraries, or the program folder's when software rendering is forced or the
    /// system has none. When forced and the folder has none, the system libraries are asked
    /// for their software rasteriser instead.
    Status load(bool forceSoftware);
    void unload();
    bool isLoaded() const { return gl_.isLoaded() && egl_.isLoaded(); }
    /// Whether the system libraries (not the program folder's) are in use.
    bool isSystemLibrary() const { return system_; }
    const GlesLibraryNames& names() const { return names_; }

    /// An entry point by name, or null when the library lacks it.
    void* glProc(const char* name) const { return gl_.symbol(name); }
    void* eglProc(const char* name) const { return egl_.symbol(name); }

private:
    Library gl_;
    Library egl_;
    bool system_ = false;
    GlesLibraryNames names_;
};

}  // namespace platform
