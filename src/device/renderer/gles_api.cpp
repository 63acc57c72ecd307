/*
 * Fills the g_gles table from GL ES and EGL libraries loaded at run time, and reads single 32-bit
 * values from the user's settings. Loading expands the entry point lists over the library's two
 * lookup functions: an address that is found goes into its slot, a name that is not gets a stub
 * and is counted. Loading has to come before any GL or EGL call, because the slots start as null.
 */
#include "device/renderer/gles_api.h"

#include "config/settings_loader.h"
#include "platform/gles/gles_library.h"

#include <cstdio>
#include <type_traits>

namespace device {

SPGLESEntryPoints g_gles;

namespace {

// Never destroyed: the driver keeps state until the process ends, and unloading it under exit handlers that still
// reach it would crash. `unloadGLESLibrary` frees the modules when asked.
platform::GlesLibrary& library() {
    static platform::GlesLibrary* instance = new platform::GlesLibrary;
    return *instance;
}

int s_missing = 0;

// A name the library lacks: the call is reported, and answers zero.
template <const char* Name>
void reportMissing() {
    std::fprintf(stderr, "OpenGL ES entry point %s is missing\n", Name);
}

// A string literal cannot be a template argument, so each name gets a constexpr array that
// reportMissing can take.
#define WENDAR_GLES_NAME(ret, name, params, args) constexpr char k_##name[] = #name;
WENDAR_GLES_ENTRY_POINTS(WENDAR_GLES_NAME)
WENDAR_EGL_ENTRY_POINTS(WENDAR_GLES_NAME)
#undef WENDAR_GLES_NAME

template <class R>
R zeroOf() {
    // For void entry points the body stays empty; pointers become null and numbers 0.
    if constexpr (!std::is_void_v<R>) return R{};
}

// The identity wrapper keeps the fallback out of deduction, so F comes from the slot alone and the
// captureless lambda converts to it.
template <class F>
void bindEntry(F& slot, void* address, std::type_identity_t<F> reportMissing) {
    slot = address ? reinterpret_cast<F>(address) : reportMissing;
    if (!address) ++s_missing;
}

}  // namespace

int loadGLESLibrary(std::uint32_t forceSoftware) {
    platform::GlesLibrary& lib = library();
    if (lib.isLoaded()) unloadGLESLibrary();
    // An earlier library is already unloaded here, and a failed load does not bring it back.
    if (!lib.load(forceSoftware != 0)) return 0;
    s_missing = 0;
#define WENDAR_GLES_BIND(ret, name, params, args)                  \
    bindEntry(g_gles.name, lib.glProc(#name), [](auto...) -> ret { \
        reportMissing<k_##name>();                                 \
        return zeroOf<ret>();                                      \
    });
#define WENDAR_EGL_BIND(ret, name, params, args)                    \
    bindEntry(g_gles.name, lib.eglProc(#name), [](auto...) -> ret { \
        reportMissing<k_##name>();                                  \
        return zeroOf<ret>();                                       \
    });
    WENDAR_GLES_ENTRY_POINTS(WENDAR_GLES_BIND)
    WENDAR_EGL_ENTRY_POINTS(WENDAR_EGL_BIND)
#undef WENDAR_GLES_BIND
#undef WENDAR_EGL_BIND
    return 1;
}

int unloadGLESLibrary() {
    library().unload();
    return 1;
}

int isSystemGLESLibrary() { return library().isLoaded() && library().isSystemLibrary() ? 1 : 0; }

int missingGLESEntryPoints() { return s_missing; }

int readUserSettingDWord(const char16_t* path, std::uint32_t& value, int writeDefault, int saveOnClose) {
    if (!path || !*path) return 0;
    base::CPString keyPath, valueName;
    kernel::CPSettingsLoader::splitValuePath(path, keyPath, valueName);
    kernel::CPSettingsLoader settings;
    if (base::failed(settings.openSettings(base::kHKeyCurrentUser, keyPath.getTextPtr(), base::kKeyAllAccess)))
        return 0;
    // Reading into a copy keeps the caller's default intact for the write below when the read
    // fails.
    std::uint32_t read = value;
    const bool ok = base::succeeded(settings.readDWord(read, valueName.getTextPtr()));
    if (ok) {
        value = read;
    } else if (writeDefault) {
        // A default that cannot be stored is taken again at the next start.
        (void)settings.writeDWord(value, valueName.getTextPtr());
    }
    base::ignoreResult(settings.closeSettings(saveOnClose != 0),
                       "a default that cannot be stored is taken again at the next start");
    // Storing the default still answers 0, since the value did not come from the settings.
    return ok ? 1 : 0;
}

}  // namespace device
