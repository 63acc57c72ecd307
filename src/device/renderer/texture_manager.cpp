/*
 * Keeps image files as GL textures in numbered slots, shared through use counts. Registering a
 * file name only reserves a slot; the first acquire joins folder and name and uploads the image,
 * and the last release deletes the GL texture while the slot stays registered. Slot 0 stands for
 * failure. Calls that create or delete GL names need a current context, and clearAll has to run
 * before destroyTextureManager if those names are to be given back.
 */
#include "device/renderer/texture_manager.h"

#include "device/renderer/gl_context_impl.h"
#include "device/renderer/gl_image.h"

#include <memory>

namespace device {

namespace {

CPGLTextureManager* s_manager = nullptr;
constexpr char16_t kDevelopmentFolder[] = u"\\Wendar\\3D\\";

// Cuts the text to capacity - 1 characters and always terminates it; null gives an empty string.
void copyText(char16_t* out, std::size_t capacity, const char16_t* in) {
    std::size_t i = 0;
    for (; in && in[i] && i + 1 < capacity; ++i) out[i] = in[i];
    out[i] = 0;
}

std::size_t textLength(const char16_t* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// A power of two shares no bit with its predecessor: 64 & 63 is 0, but 96 & 95 is 64. The lower
// bound is needed because 0 would pass the bit test.
bool passes(std::int32_t n) { return n >= 1 && (n & (n - 1)) == 0; }

}  // namespace

CPGLTextureManager* getTextureManager() {
    // Created on first use; if the allocation fails the result is null and the next call tries
    // again.
    if (!s_manager) s_manager = new (std::nothrow) CPGLTextureManager;
    return s_manager;
}

void destroyTextureManager() {
    delete s_manager;
    s_manager = nullptr;
}

void unbindTexturing() {
    if (CPGLContextImpl* gl = CPGLContextImpl::current()) {
        gl->disableTexCoordArray();
        gl->disableTexturing();
    }
}

GLint textureInternalFormat(std::int32_t type) { return static_cast<GLint>(glFormatForImageType(type)); }

// A given path is remembered, and null loads the remembered one again, which reload relies on.
// Returns 0 if there is no path, the image cannot be used or GL gives no name.
int CPGLTexture::load(const char16_t* path) {
    if (CPGLContextImpl* gl = CPGLContextImpl::current()) gl->makeCurrent();
    if (path) {
        copyText(m_szPath, 260, path);
        m_szPath[259] = 0;
    } else if (!m_szPath[0]) {
        return 0;
    }
    CPGLBmpCodec codec;
    std::unique_ptr<CPGLImage> image(codec.load(m_szPath));
    // The sizes are stored in 16-bit signed fields, hence the limit of 32767.
    if (!image || image->m_nWidth > 0x7FFF || image->m_nHeight > 0x7FFF) return 0;
    glGenTextures(1, &m_nName);
    if (m_nName == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, m_nName);
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps; without this
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows are read without padding. Under the default alignment of 4, a 15-byte row would be
    // taken as 16 and the image would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, textureInternalFormat(image->m_nType), image->m_nWidth, image->m_nHeight, 0,
                 glFormatForImageType(image->m_nType), glComponentTypeForImageType(image->m_nType), image->m_pPixels);
    m_rect[0] = 0;
    m_rect[1] = static_cast<std::int16_t>(image->m_nWidth);
    m_rect[2] = 0;
    m_rect[3] = static_cast<std::int16_t>(image->m_nHeight);
    return 1;
}

void CPGLTexture::setWrap(int repeatS, int repeatT) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeatS ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeatT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

void CPGLTexture::bind(int repeatS, int repeatT) {
    if (CPGLContextImpl* gl = CPGLContextImpl::current()) {
        gl->setFlatShading();
        gl->enableBlending();
        gl->enableTexturing();
        gl->enableTexCoordArray();
    }
    glBindTexture(GL_TEXTURE_2D, m_nName);
    // Wrap modes belong to the bound texture, so this has to follow glBindTexture.
    setWrap(repeatS, repeatT);
}

// The first call decides and later calls return the stored answer, so ask only after a load: an
// empty rectangle fails the test.
int CPGLTexture::isPowerOfTwo() {
    if (!m_bPowerOfTwoTested) {
        m_bPowerOfTwo = passes(m_rect[1]) && passes(m_rect[3]);
        m_bPowerOfTwoTested = 1;
    }
    return m_bPowerOfTwo;
}

int CPGLTexture::reload() {
    deleteTexture();
    return load(nullptr);
}

// Leaves the stored path alone so that the texture can be loaded again; a second call finds name 0
// and deletes nothing.
void CPGLTexture::deleteTexture() {
    if (m_nName) glDeleteTextures(1, &m_nName);
    m_nName = 0;
    m_rect[0] = m_rect[1] = m_rect[2] = m_rect[3] = 0;
}

CPGLTextureManager::CPGLTextureManager() : m_pCodec(new CPGLBmpCodec) {}

CPGLTextureManager::~CPGLTextureManager() {
    // Entries left by a caller that did not clear first are freed without GL calls: the context may be gone.
    for (CPGLTextureEntry*& entry : m_slots) {
        if (!entry) continue;
        delete entry->m_pTexture;
        delete entry;
        entry = nullptr;
    }
    delete m_pCodec;
}

// Null selects the built-in folder. File names are appended with no separator added, so the folder
// must end in one.
void CPGLTextureManager::setResourceFolder(const char16_t* folder) {
    copyText(m_szFolder, 262, folder ? folder : kDevelopmentFolder);
}

std::int32_t CPGLTextureManager::registerTexture(const char16_t* fileName) {
    if (m_nNextFree >= kSlots || !fileName) return 0;
    const base::CPString name(fileName);
    std::int32_t slot = 0;
    // A name that is already registered gets its existing slot, so its users share one texture and
    // one use count.
    if (m_names.lookup(name, slot)) return slot;
    slot = m_nNextFree;
    m_names.setAt(name, slot);
    auto* entry = new CPGLTextureEntry;
    entry->m_nSlot = slot;
    copyText(entry->m_szFileName, 260, fileName);
    m_slots[slot] = entry;
    // kSlots means full and stays if the search above the new slot finds no gap.
    m_nNextFree = kSlots;
    for (std::int32_t i = slot + 1; i < kSlots; ++i)
        if (!m_slots[i]) {
            m_nNextFree = i;
            break;
        }
    return slot;
}

// Each successful call adds a use that needs its own releaseTexture. After two acquires, the first
// release leaves the count at 1 and the texture loaded; the second deletes it.
CPGLTexture* CPGLTextureManager::acquireTexture(std::int32_t slot) {
    if (slot <= 0 || slot >= kSlots || !m_slots[slot]) return nullptr;
    CPGLTextureEntry& entry = *m_slots[slot];
    if (entry.m_nUseCount == 0) {
        // The full path must stay below 260 characters.
        if (textLength(m_szFolder) + textLength(entry.m_szFileName) >= 260) return nullptr;
        char16_t path[260];
        copyText(path, 260, m_szFolder);
        copyText(path + textLength(path), 260 - textLength(path), entry.m_szFileName);
        // The last release keeps the texture object, and it is replaced here, so a pointer held
        // past that release becomes invalid.
        delete entry.m_pTexture;
        entry.m_pTexture = new CPGLTexture;
        if (!entry.m_pTexture->load(path)) {
            entry.m_pTexture->deleteTexture();
            delete entry.m_pTexture;
            // The count is still 0, so a later acquire tries the file again.
            entry.m_pTexture = nullptr;
            return nullptr;
        }
    }
    ++entry.m_nUseCount;
    return entry.m_pTexture;
}

// Returns 1 when no uses remain and 0 while others hold the texture or the slot is invalid.
int CPGLTextureManager::releaseTexture(std::int32_t slot) {
    if (slot <= 0 || slot >= kSlots || !m_slots[slot]) return 0;
    CPGLTextureEntry& entry = *m_slots[slot];
    if (entry.m_nUseCount > 0) --entry.m_nUseCount;
    if (entry.m_nUseCount != 0) return 0;
    if (entry.m_pTexture) entry.m_pTexture->deleteTexture();
    return 1;
}

// Success leaves one more use on the slot, to be given back with releaseTexture.
int CPGLTextureManager::bindTextureSlot(std::int32_t slot, int repeatS, int repeatT) {
    CPGLTexture* texture = acquireTexture(slot);
    if (!texture || !texture->isPowerOfTwo()) return 0;
    texture->bind(repeatS, repeatT);
    return 1;
}

int CPGLTextureManager::acquireAndUnbind(std::int32_t slot) {
    if (!acquireTexture(slot)) return 0;
    // Loading leaves the new texture bound, so texturing is switched off for untextured drawing
    // that follows.
    unbindTexturing();
    return 1;
}

int CPGLTextureManager::reloadAll() {
    // The objects stay in place, so acquired pointers remain valid although their GL names may
    // change. Load failures are not reported.
    for (CPGLTextureEntry* entry : m_slots)
        if (entry && entry->m_pTexture) entry->m_pTexture->reload();
    return 1;
}

// Ignores use counts: every acquired pointer is invalid afterwards. The names go too, so that a
// lookup cannot return the slot of a deleted entry.
int CPGLTextureManager::clearAll() {
    m_names.removeAll(true);
    m_names.initHashTable(17);
    for (CPGLTextureEntry*& entry : m_slots) {
        if (!entry) continue;
        if (entry->m_pTexture) {
            entry->m_pTexture->deleteTexture();
            delete entry->m_pTexture;
        }
        delete entry;
        entry = nullptr;
    }
    return 1;
}

}  // namespace device
