#pragma once

// The renderer's entry point for the scene builders: the table of registered styles, one builder per style kind,
// and the resource folder. A draw request is looked up by its style and handed to the builder of the style's kind,
// which answers a scene object for the scene list being filled.

#include "base/containers/hash_map.h"
#include "device/renderer/gl_render_context.h"
#include "device/renderer/scene.h"

#include <cstdint>
#include <memory>
#include <string>

namespace device {

class CPGLRenderContextImpl;

/// The head every builder shares.
class CPGLBuilder {
public:
    virtual ~CPGLBuilder() = default;
    virtual CPGLSceneObject* build(SPGLDrawRequest& request, SPGLStyle& style, std::int32_t& more) = 0;
    virtual base::HRESULT prepareStyle(SPGLStyle& style, std::int32_t flag) = 0;
    /// The size of a text request in the style, in whole pixels; 0 when this builder cannot measure texts.
    virtual int measure(SPGLDrawRequest&, SPGLStyle&, std::int32_t& width, std::int32_t& height) {
        width = height = 0;
        return 0;
    }

    CPGLRenderContextImpl* m_pOwner = nullptr;
    SPGLTileTransform* m_pTransform = nullptr;
    CPGLFrameArena* m_pObjectArena = nullptr;
    CPGLFrameArena* m_pDataArena = nullptr;
};

class CPGLLineBuilder;
class CPGLAreaBuilder;

class CPGLRenderContextImpl : public CPGLRenderContext {
public:
    /// `transform` is the view's map-to-scene record, shared by every builder.
    explicit CPGLRenderContextImpl(SPGLTileTransform* transform);
    ~CPGLRenderContextImpl() override;
    CPGLRenderContextImpl(const CPGLRenderContextImpl&) = delete;
    CPGLRenderContextImpl& operator=(const CPGLRenderContextImpl&) = delete;

    /// The folder followed by "VGA\" or "QVGA\" by screen size; null clears it.
    void setResourceFolder(const char16_t* path) override;
    const char16_t* getResourceFolder() const {
        return m_szResourceFolder.empty() ? nullptr : m_szResourceFolder.c_str();
    }
    /// Lists of another implementation are not filled.
    void setSceneList(CPGLSceneList* list) override;
    /// Loads the icon pages of the icon set; answers 1.
    int loadIcons() override;
    /// The view whose tilt the font set reads.
    void setView(const CPView3D* view);
    /// The screen areas of the overlays, which the names of the next build keep out of (see CPGLRenderer).
    void setReservedScreen(const SPScrObjList* reserved);
    /// Stores the style under `id` (the table owns it); answers the number of styles.
    std::int32_t registerStyle(std::int32_t id, SPGLStyle* style);
    CPGLSceneObject* buildObject(SPGLDrawRequest& request, std::int32_t& more);
    /// Measures a text request through the font set: 1 with the size, 0 (and zeros) without a font set or style.
    int measureText(SPGLDrawRequest& request, std::int32_t& width, std::int32_t& height);
    base::HRESULT reloadStyles();
    /// Empties the style table and frees the tessellator's queue buffers; answers 0.
    base::HRESULT releaseResources();
    void clearStyles() override;
    void setKindFilter(std::int32_t kind);
    SPGLStyle* nextStyle();
    SPGLStyle* findStyle(std::int32_t id) const;

    CPGLLineBuilder* m_pLineBuilder = nullptr;
    CPGLAreaBuilder* m_pAreaBuilder = nullptr;
    /// The font set (texts) and the icon set (symbols), made by the constructor; kind 5 has no builder.
    CPGLBuilder* m_pFontSet = nullptr;
    CPGLBuilder* m_pIconSet = nullptr;
    CPGLBuilder* m_pKind5Builder = nullptr;
    CPGLSceneListImpl* m_pSceneList = nullptr;
    SPGLTileTransform* m_pTransform = nullptr;
    base::CPHashMap<std::int32_t, SPGLStyle*> m_styles{10};
    std::int32_t m_nFilter = 0;
    std::int32_t m_nCurrentStyle = 0;

private:
    CPGLBuilder* builderOfKind(std::int32_t kind) const;

    std::u16string m_szResourceFolder;
    base::CPArray<std::int32_t> m_iteration;
    std::uint32_t m_nPosition = 0;
};

}  // namespace device
