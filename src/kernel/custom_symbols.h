#pragma once

#include <cstdint>
#include <string>

#include "base/io/file.h"
#include "base/result.h"

namespace kernel {

/// One entry of the custom symbols file: a category of the user's own with its symbol image.
struct SPCustomSymbol {
    std::uint16_t featureCode = 0;
    std::u16string name;
    /// Relative to the custom folder.
    std::u16string image;
    std::int32_t symbolMinScale = 0, symbolMaxScale = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t labelMinScale = 0, labelMaxScale = 0;
    /// Position among the entries of the file, from 0.
    std::int32_t index = 0;
};

/// The object type of the user's categories, whose presentation the custom symbols copy.
inline constexpr std::uint16_t kUserCategoryType = 369;

/// Adds the user's own categories of points with their symbol images: each entry of the custom symbols file
/// becomes a feature code in the object metadata and a bitmap or vector symbol in the graphics library.
class CPCustom {
public:
    virtual ~CPCustom() = default;

    /// Reads an open custom symbols file and adds every "FC" element; the XML reader's start result (entries that
    /// fail change nothing of it). `symbolFolder` is the configured symbol folder.
    [[nodiscard]] base::HRESULT load(base::CPFile* file, const char16_t* symbolFolder);
    base::HRESULT addSymbol(const SPCustomSymbol& entry, const char16_t* symbolFolder);

    /// The symbol folder with a trailing backslash, and the custom folder derived from it (its "\lib" and all
    /// after replaced by "\custom\"); empty when the symbol folder holds no "\lib".
    static std::u16string symbolFolderOf(const char16_t* symbolFolder);
    static std::u16string customFolderOf(const char16_t* symbolFolder);
    /// "custom_<code>.bmp" in the symbol folder.
    static std::u16string installedImageOf(const char16_t* symbolFolder, std::uint16_t featureCode);

private:
    /// In every profile but the last, a presentation of the feature code copied from the user category's, drawn
    /// with the new symbol, and its twin under the code with the top bit set.
    base::HRESULT addPresentations(const SPCustomSymbol& entry, std::int32_t symbolId);
};

CPCustom& getCustomSymbols();

}  // namespace kernel
