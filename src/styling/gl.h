#pragma once

// The graphics library: the process-wide registry of drawing style objects,
// grouped in domains and found by numeric id. It owns the colour table's
// users, the user symbols added at run time, the alpha blender for
// semi-transparent drawing, an optional image list of symbol pictures and the
// drawing switches that the style classes read.

#include "styling/alpha_blend.h"
#include "styling/gl_domain.h"

#include <map>
#include <memory>
#include <string>

namespace base {
class CPDiskFile;
class CPFile;
}  // namespace base

namespace styling {

class CPGLDomainPredefined;

class CPGL {
public:
    CPGL();
    virtual ~CPGL();
    CPGL(const CPGL&) = delete;
    CPGL& operator=(const CPGL&) = delete;

    [[nodiscard]] virtual HRESULT openDomain(const void* source, std::uint16_t domainId);
    virtual HRESULT addDomain(CPGLDomain* domain);
    [[nodiscard]] virtual HRESULT loadArchive(base::CPDiskFile* file, std::uint16_t domainId);
    virtual void setTextScale(std::int32_t percent) { textScale_ = percent; }
    virtual std::int32_t getTextScale() const { return textScale_; }
    virtual std::int32_t getTextScaleStep() const;
    virtual HRESULT releaseResources();
    [[nodiscard]] virtual HRESULT loadXML(base::CPDiskFile* file, std::uint16_t domainId);
    [[nodiscard]] virtual HRESULT saveXML(base::CPDiskFile* file, std::uint16_t domainId);
    [[nodiscard]] virtual HRESULT saveArchive(base::CPDiskFile* file, std::uint16_t domainId);
    /// Deletes the process's instance; the next `getGL` builds a new one.
    virtual HRESULT releaseInstance();

    HRESULT init();
    /// 0 for id 0 (out untouched); the first domain in map order that has the id; else not found.
    HRESULT getObject(std::int32_t id, CPGLObject*& out) const;
    /// A copy with the same folders, switches and copies of every domain but the predefined one.
    CPGL* clone() const;
    CPGL* copy() const { return clone(); }
    static void deleteCopy(CPGL* copy);

    const platform::BrushRef& getKeyBrush();
    void setDefinitionsFolder(const char16_t* path) { definitionsFolder_.set(path); }
    const char16_t* getDefinitionsFolder() const { return definitionsFolder_.get(); }
    void setSymbolFolder(const char16_t* path) { symbolFolder_.set(path); }
    const char16_t* getSymbolFolder() const { return symbolFolder_.get(); }

    bool isAntialiasLines() const { return antialiasLines_ != 0; }
    bool isAntialiasTexts() const { return antialiasTexts_ != 0; }
    bool isAntialiasAreas() const { return antialiasAreas_ != 0; }
    void setAntialias(bool lines, bool texts, bool areas) {
        antialiasLines_ = lines;
        antialiasTexts_ = texts;
        antialiasAreas_ = areas;
    }
    bool isPrinting() const { return printing_ != 0; }
    void setPrinting(bool printing) { printing_ = printing ? 1 : 0; }
    bool printsBitmapPatterns() const { return printBitmapPatterns_ != 0; }
    void setPrintsBitmapPatterns(bool on) { printBitmapPatterns_ = on ? 1 : 0; }
    static bool isSymbol(const CPGLObject* object);

    // ---- user symbols and the symbol image list
    HRESULT getUserSymbolCount(std::int32_t& out) const;
    HRESULT allocUserSymbolId(std::int32_t& out);
    HRESULT addUserSymbol(bool lowRange, const char16_t* path, bool isBitmap, std::int32_t& outId);
    HRESULT removeUserSymbol(std::int32_t id);
    HRESULT replaceUserSymbol(std::int32_t id, const char16_t* path, bool isBitmap);
    /// The largest symbol width and height (1/100 mm) over the domains without bit 15 in their id.
    platform::Size getMaxSymbolSize() const;
    HRESULT setSymbolImageIndex(std::int32_t id, std::int32_t index);
    /// Takes a strip of square cells (cell side = the picture's height) as the image list.
    [[nodiscard]] HRESULT loadImageList(const platform::BitmapRef& strip);
    /// A new bitmap holding one cell; null (size 0, 0) without a list or for a bad index.
    platform::BitmapRef drawImageListBitmap(CPDC* dc, std::int32_t index, platform::Size& outSize) const;
    HRESULT destroyImageList();
    std::int32_t getImageCount() const { return imageCount_; }

    // ---- semi-transparent drawing
    CPGLAlphaBlend& getAlphaBlend() { return alphaBlend_; }
    HRESULT beginAlphaBatch(CPDC* dc, COLORREF colour, std::uint32_t alpha) {
        return alphaBlend_.beginBatch(dc, colour, alpha);
    }
    HRESULT endAlphaBatch() { return alphaBlend_.endBatch(); }

    // ---- domains
    CPGLDomain* getDomain(std::uint16_t id) const;
    /// Domains in lookup order: buckets of id modulo 17, the latest entered first within one.
    std::vector<CPGLDomain*> domainsInOrder() const;
    std::size_t domainCount() const { return domains_.size(); }
    /// The text of the last definitions-file failure: the file, the line and what was wrong.
    const std::u16string& lastLoadError() const { return lastLoadError_; }
    /// What the last definitions file names that does not exist (colours, fonts, patterns,
    /// line styles, pictures), one text each with the file and the domain's line; the
    /// built-in defaults are drawn in their place.
    const std::vector<std::u16string>& loadWarnings() const { return loadWarnings_; }

private:
    void deleteFileDomains();
    void removeDomain(std::uint16_t id);
    [[nodiscard]] HRESULT loadXMLFrom(base::CPFile* file, const std::u16string& path, std::uint16_t domainId);
    void checkReferences(const std::u16string& folder, const std::map<std::uint16_t, int>& domainLines);
    HRESULT findFreeId(std::int32_t first, std::int32_t last, std::int32_t& out) const;
    CPGLObject* makeUserSymbol(std::int32_t id, const char16_t* path, bool isBitmap);

    std::int32_t nextUserSymbolId_ = kIdUserSymbolHighFirst;
    platform::BrushRef keyBrush_;
    std::uint8_t printing_ = 0;
    std::uint8_t printBitmapPatterns_ = 1;
    CPGLAlphaBlend alphaBlend_;
    // Domains with the order in which they were entered, for the lookup order.
    std::map<std::uint16_t, std::pair<std::unique_ptr<CPGLDomain>, std::uint64_t>> domains_;
    std::uint64_t entrySerial_ = 0;
    CPGLDomainPredefined* predefined_ = nullptr;
    std::int32_t antialiasLines_ = 0;
    std::int32_t antialiasTexts_ = 0;
    std::int32_t antialiasAreas_ = 0;
    GLText definitionsFolder_;
    GLText symbolFolder_;
    std::int32_t textScale_ = 120;
    platform::BitmapRef imageList_;
    std::int32_t imageCount_ = 0;
    std::int32_t imageCellWidth_ = 0;
    std::int32_t imageCellHeight_ = 0;
    std::u16string lastLoadError_;
    std::vector<std::u16string> loadWarnings_;
};

/// The process's library, built (with the colour table) on first use.
CPGL* getGL();

/// The rectangle of the size whose corner or edge middle named by `position` lies on the point;
/// E_FAIL (rectangle untouched) for a position outside 1 to 9.
HRESULT getAnchoredRect(platform::Point point, platform::Size size, std::int32_t position, platform::Rect& out);

/// Loads a definitions file of either form into the library: XML when it begins with '<', else the archive form.
[[nodiscard]] HRESULT loadDefinitionsFile(CPGL* gl, const std::u16string& path);

/// Enters the archive creators of the style classes (once per process; later calls do nothing).
void registerGLClasses();

}  // namespace styling
