#pragma once

// The renderer's one cache of image textures. A texture is named by its file name, registered once for a small slot
// number, loaded from the resource folder and uploaded at its first acquisition, and kept until the manager is
// cleared. Slot 0 stands for no texture everywhere.

#include "base/containers/hash_map.h"
#include "base/text/cp_string.h"
#include "device/renderer/gles_api.h"

#include <cstdint>

namespace device {

class CPGLImageCodec;

/// The GL side of one image.
class CPGLTexture {
public:
    CPGLTexture() = default;
    ~CPGLTexture() = default;

    /// Reads the file and uploads it; a null path reloads from the stored one. 1 or 0.
    int load(const char16_t* path);
    void bind(int repeatS, int repeatT);
    void setWrap(int repeatS, int repeatT);
    int isPowerOfTwo();
    const std::int16_t* getRect() const { return m_rect; }
    int reload();
    void deleteTexture();

    char16_t m_szPath[260] = {};
    GLuint m_nName = 0;
    std::int32_t m_bPowerOfTwo = 0;
    std::int32_t m_bPowerOfTwoTested = 0;
    /// 0, width, 0, height.
    std::int16_t m_rect[4] = {0, 0, 0, 0};
};

struct CPGLTextureEntry {
    std::int32_t m_nSlot = 0;
    std::int32_t m_nUseCount = 0;
    char16_t m_szFileName[260] = {};
    CPGLTexture* m_pTexture = nullptr;
};

class CPGLTextureManager {
public:
    static constexpr std::int32_t kSlots = 100;

    CPGLTextureManager();
    ~CPGLTextureManager();
    CPGLTextureManager(const CPGLTextureManager&) = delete;
    CPGLTextureManager& operator=(const CPGLTextureManager&) = delete;

    /// A plain prefix of every file name (it ends in a backslash); null selects the development folder.
    void setResourceFolder(const char16_t* folder);
    const char16_t* getResourceFolder() const { return m_szFolder; }
    /// The slot of a file name, or 0 once the table is full.
    std::int32_t registerTexture(const char16_t* fileName);
    CPGLTexture* acquireTexture(std::int32_t slot);
    int releaseTexture(std::int32_t slot);
    int bindTextureSlot(std::int32_t slot, int repeatS, int repeatT);
    int acquireAndUnbind(std::int32_t slot);
    int reloadAll();
    int clearAll();

    /// The codec that reads the files (a BMP codec, owned).
    CPGLImageCodec* codec() const { return m_pCodec; }

private:
    base::CPHashMap<base::CPString, std::int32_t> m_names{10};
    std::int32_t m_nNextFree = 1;
    char16_t m_szFolder[262] = {};
    CPGLTextureEntry* m_slots[kSlots] = {};
    CPGLImageCodec* m_pCodec = nullptr;
};

/// The process-wide manager, made at the first call (null only when that fails).
CPGLTextureManager* getTextureManager();
/// Frees the manager (after `clearAll`); the next call of `getTextureManager` makes a fresh one.
void destroyTextureManager();
/// Texture-coordinate array off, then 2D texturing off.
void unbindTexturing();
/// The GL internal format of an image type, or 0.
GLint textureInternalFormat(std::int32_t type);

}  // namespace device
