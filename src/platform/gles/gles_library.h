#pragma once

// OpenGL ES 1.x and EGL, bound at run time by library name: nothing links
// against them, so a machine without them still runs everything else, and the
// software renderer can stand in for the system's. Entry points are looked up
// by name; the callers keep their own typed tables.

#include "platform/gfx/status.h"

#include <string>

namespace platform {

struct GlesLibraryNames {
    std::string egl;
    std::string gles;
};

class GlesLibrary {
public:
    GlesLibrary() = default;
    ~GlesLibrary();
    GlesLibrary(const GlesLibrary&) = delete;
    GlesLibrary& operator=(const GlesLibrary&) = delete;

    /// The system's libraries, found on the library search path.
    static GlesLibraryNames systemNames();
    /// The software renderer's libraries, shipped in the program folder.
    static GlesLibraryNames softwareNames(const std::string& programFolder);
    /// The folder of the running program.
    static std::string programFolder();

    /// Loads both libraries (unloading first what is loaded). On failure nothing stays
    /// loaded and the error names the library that failed.
    Status load(const GlesLibraryNames& names);
    /// The system libraries, or the program folder's when software rendering is forced or the
    /// system has none. When forced and the folder has none, the system libraries are asked
    /// for their software rasteriser instead.
    Status load(bool forceSoftware);
    void unload();
    bool isLoaded() const { return gl_ != nullptr && egl_ != nullptr; }
    /// Whether the system libraries (not the program folder's) are in use.
    bool isSystemLibrary() const { return system_; }
    const GlesLibraryNames& names() const { return names_; }

    /// An entry point by name, or null when the library lacks it.
    void* glProc(const char* name) const;
    void* eglProc(const char* name) const;

private:
    void* gl_ = nullptr;
    void* egl_ = nullptr;
    bool system_ = false;
    GlesLibraryNames names_;
};

}  // namespace platform
