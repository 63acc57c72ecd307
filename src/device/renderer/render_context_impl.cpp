/*
 * Turns draw requests into scene objects: buildObject finds the registered style, picks the
 * builder for the request's kind and lets it build for the current scene list. The builders are
 * made by the constructor but share the list's arena only after setSceneList, and buildObject
 * answers null until then. The style table owns its styles and is walked through one shared
 * cursor, which setKindFilter rewinds and nextStyle advances. Registering a text style looks for
 * its face in the resource folder, so setResourceFolder has to come first.
 */
#include "device/renderer/render_context_impl.h"

#include "device/renderer/area_builder.h"
#include "device/renderer/font_set.h"
#include "device/renderer/icon_set.h"
#include "device/renderer/line_builder.h"
#include "device/renderer/screen.h"
#include "device/renderer/tessellator.h"
#include "platform/os/path.h"

#include <algorithm>
#include <filesystem>

namespace device {

CPGLRenderContextImpl::CPGLRenderContextImpl(SPGLTileTransform* transform) : m_pTransform(transform) {
    m_styles.initHashTable(100);
    m_pLineBuilder = new CPGLLineBuilder;
    m_pAreaBuilder = new CPGLAreaBuilder;
    // The casts bring both builders to their common base so that one loop can set them up; the
    // font and icon sets receive the context through their constructors instead.
    for (CPGLBuilder* b : {static_cast<CPGLBuilder*>(m_pLineBuilder), static_cast<CPGLBuilder*>(m_pAreaBuilder)}) {
        b->m_pOwner = this;
        b->m_pTransform = transform;
    }
    m_pFontSet = new CPGLFontSet(this);
    m_pIconSet = new CPGLIconSet(this);
    m_nCurrentStyle = 0;
    m_bRebuild = 1;
}

int CPGLRenderContextImpl::loadIcons() {
    if (auto* icons = dynamic_cast<CPGLIconSet*>(m_pIconSet)) icons->loadSheets();
    return 1;
}

void CPGLRenderContextImpl::setView(const CPView3D* view) {
    if (auto* fonts = dynamic_cast<CPGLFontSet*>(m_pFontSet)) fonts->m_pView = view;
}

void CPGLRenderContextImpl::setReservedScreen(const SPScrObjList* reserved) {
    if (auto* fonts = dynamic_cast<CPGLFontSet*>(m_pFontSet)) fonts->m_pReserved = reserved;
}

CPGLRenderContextImpl::~CPGLRenderContextImpl() {
    delete m_pLineBuilder;
    delete m_pAreaBuilder;
    delete m_pFontSet;
    delete m_pIconSet;
    clearStyles();
}

void CPGLRenderContextImpl::setResourceFolder(const char16_t* path) {
    m_szResourceFolder.clear();
    if (!path) return;
    m_szResourceFolder = path;
    // The size folder is appended as it stands, so `path` must end in a backslash: "\Res\" becomes
    // "\Res\VGA\" on a high-resolution screen.
    m_szResourceFolder += isHighResolutionScreen() ? u"VGA\\" : u"QVGA\\";
}

void CPGLRenderContextImpl::setSceneList(CPGLSceneList* list) {
    // A null list, or one of another class, gives null here. The builders then lose their arenas
    // as well, and buildObject refuses. The arena is a member of the list, so the list must stay
    // alive until another one or null is set.
    m_pSceneList = dynamic_cast<CPGLSceneListImpl*>(list);
    CPGLFrameArena* arena = m_pSceneList ? &m_pSceneList->m_arena : nullptr;
    for (CPGLBuilder* b : {static_cast<CPGLBuilder*>(m_pLineBuilder), static_cast<CPGLBuilder*>(m_pAreaBuilder),
                           m_pFontSet, m_pIconSet}) {
        if (!b) continue;
        b->m_pObjectArena = arena;
        b->m_pDataArena = arena;
    }
}

namespace {

// Faces are told apart by the sum of position x character code.
std::int32_t faceKey(const char16_t* face) {
    std::uint32_t key = 0;
    // Positions count from 0, so the first character adds nothing: "Arial" gives 0 + 114 + 2*105 +
    // 3*97 + 4*108 = 1047. The walk ends at the terminator or after 32 characters.
    for (std::uint32_t i = 0; i < 32 && face[i]; ++i) key += i * face[i];
    return static_cast<std::int32_t>(key);
}

bool resourceExists(const std::u16string& path) {
    std::filesystem::path host;
    std::error_code ec;
    // A nonzero answer of toHost means that there is no host path. The error_code form of exists
    // does not throw on a file system error but answers false.
    return !platform::paths().toHost(path, host) && std::filesystem::exists(host, ec);
}

}  // namespace

std::int32_t CPGLRenderContextImpl::registerStyle(std::int32_t id, SPGLStyle* style) {
    // A null style leaves the table unchanged, and the call just answers the count.
    if (style) {
        if (style->m_nKind == 3) {
            style->m_nFontId = faceKey(style->m_szFaceName);
            // A face the font set does not hold yet needs its resource entry; a missing one falls back to Arial.
            auto* fonts = dynamic_cast<CPGLFontSet*>(m_pFontSet);
            const bool held = fonts && fonts->findFontByKey(style->m_nFontId);
            if (!held && !resourceExists(m_szResourceFolder + style->m_szFaceName)) {
                // Six characters include the terminator. The key has to be computed again, because
                // the old one belongs to the missing face.
                std::copy_n(u"Arial", 6, style->m_szFaceName);
                style->m_nFontId = faceKey(style->m_szFaceName);
            }
        }
        m_styles.setAt(id, style);
    }
    return m_styles.getCount();
}

base::HRESULT CPGLRenderContextImpl::releaseResources() {
    if (auto* icons = dynamic_cast<CPGLIconSet*>(m_pIconSet)) icons->clear();
    // The styles go together with the textures, so they must be registered again before
    // buildObject can answer an object.
    clearStyles();
    releaseQueueBuffers();
    if (auto* fonts = dynamic_cast<CPGLFontSet*>(m_pFontSet)) fonts->releaseTextures();
    return 0;
}

SPGLStyle* CPGLRenderContextImpl::findStyle(std::int32_t id) const {
    SPGLStyle* style = nullptr;
    return m_styles.lookup(id, style) ? style : nullptr;
}

CPGLBuilder* CPGLRenderContextImpl::builderOfKind(std::int32_t kind) const {
    switch (kind) {
    case 1:
        return m_pLineBuilder;
    case 2:
        return m_pAreaBuilder;
    case 3:
        return m_pFontSet;
    case 4:
        return m_pIconSet;
    case 5:
        return m_pKind5Builder;
    default:
        return nullptr;
    }
}

CPGLSceneObject* CPGLRenderContextImpl::buildObject(SPGLDrawRequest& request, std::int32_t& more) {
    // After an overflow nothing more is built until the arena is reset. `more` is cleared on each
    // refusal, so a caller that repeats while it is set comes to an end.
    if (!m_pSceneList || m_pSceneList->m_arena.m_bOverflow) {
        more = 0;
        return nullptr;
    }
    // From here on the field is -1 during the lookup, the style's id while the builder runs, and 0
    // again on each way out.
    m_nCurrentStyle = -1;
    SPGLStyle* style = findStyle(request.m_nStyleId);
    if (!style) {
        m_nCurrentStyle = 0;
        more = 0;
        return nullptr;
    }
    m_nCurrentStyle = request.m_nStyleId;
    CPGLBuilder* builder = builderOfKind(request.m_nKind);
    if (!builder) {
        m_nCurrentStyle = 0;
        more = 0;
        return nullptr;
    }
    if (request.m_nKind == 3) {
        // `more` is kept: a label laid flat along a line asks once more for its other reading direction.
        if (request.m_nPathPoints > 0) style->m_bScreenAligned = 0;
        // Tested after the path, so an anchor wins when a request has both. The flag is written to
        // the registered style itself and stays there for later requests.
        if (request.m_pAnchor) style->m_bScreenAligned = 1;
    } else if (request.m_nKind == 4) {
        request.m_fScale = 1.0f;
        style->m_bFixedScale = 1;
        more = 0;
    }
    CPGLSceneObject* object = builder->build(request, *style, more);
    m_nCurrentStyle = 0;
    if (!object) more = 0;
    return object;
}

int CPGLRenderContextImpl::measureText(SPGLDrawRequest& request, std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    SPGLStyle* style = findStyle(request.m_nStyleId);
    if (!style || !m_pFontSet) return 0;
    return m_pFontSet->measure(request, *style, width, height);
}

void CPGLRenderContextImpl::setKindFilter(std::int32_t kind) {
    m_nFilter = kind;
    // The snapshot takes the ids of all kinds; the filter is applied in nextStyle. With ids 4
    // (kind 1) and 7 (kind 3) and filter 3, nextStyle answers style 7 once and then null.
    m_iteration.setSize(0);
    auto pos = m_styles.getStartPosition();
    while (pos) {
        std::int32_t id = 0;
        SPGLStyle* style = nullptr;
        m_styles.getNextAssoc(pos, id, style);
        m_iteration.add(id);
    }
    m_nPosition = 0;
}

SPGLStyle* CPGLRenderContextImpl::nextStyle() {
    while (m_nPosition < m_iteration.getSize()) {
        // The id is looked up afresh, so a style removed since the snapshot is skipped instead of
        // being answered as a dangling pointer.
        SPGLStyle* style = findStyle(m_iteration[m_nPosition++]);
        if (style && (m_nFilter == 0 || style->m_nKind == m_nFilter)) return style;
    }
    return nullptr;
}

base::HRESULT CPGLRenderContextImpl::reloadStyles() {
    // This rewinds the shared cursor, so a walk that a caller has begun with setKindFilter is
    // lost.
    setKindFilter(0);
    while (SPGLStyle* style = nextStyle())
        if (CPGLBuilder* b = builderOfKind(style->m_nKind))
            base::ignoreResult(b->prepareStyle(*style, 1),
                               "builders that keep no prepared state answer that they do not prepare; the others "
                               "prepare what they can");
    return 0;
}

void CPGLRenderContextImpl::clearStyles() {
    auto pos = m_styles.getStartPosition();
    while (pos) {
        std::int32_t id = 0;
        SPGLStyle* style = nullptr;
        m_styles.getNextAssoc(pos, id, style);
        delete style;
    }
    // Until this call the table still holds the deleted pointers, so no lookup may come between
    // the loop and here.
    m_styles.removeAll(false);
}

}  // namespace device
