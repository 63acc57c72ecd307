// Makes the sheets that the device's 3D map reads from its resource folder: the glyph sheets of the bitmap font
// "Arial" (drawn with the metric-compatible Liberation Sans, bold) with their outline sheets, and the icon pages
// of the styling's symbols, each as a picture and table pair. The build runs it, so no sheet is kept in the sources.
//
//   mapsheets GL_XML SYMBOL_FOLDER OUTPUT_FOLDER

#include "command_line.h"
#include "device/renderer/gl_image.h"
#include "device/renderer/glyph_generator.h"
#include "device/renderer/glyph_sheet.h"
#include "device/renderer/image_filter.h"
#include "platform/os/path.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using device::CPGLGlyphSheet;

/// Icons of the styling sit in cells of this many pixels on a page of this width.
constexpr int kIconCell = 24;
constexpr int kIconPageWidth = 256;
/// How large an icon is drawn for its symbol size: a size of 530 gives about 22 pixels on the demo device.
constexpr float kIconScale = 0.6f;
/// The font heights tried, largest first, until every glyph fits the sheet.
constexpr int kLargestFont = 24;
constexpr int kSmallestFont = 10;

std::u16string hostToProgram(const std::filesystem::path& p) {
    std::string s = "C:" + std::filesystem::absolute(p).string();
    std::u16string out;
    for (char c : s) out += c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

bool fits(const CPGLGlyphSheet& sheet) {
    for (std::int32_t i = 0; i < sheet.getGlyphCount(); ++i)
        if (sheet.getRects()[i].bottom.word < 0) return false;
    return true;
}

/// The outline of the glyphs: their coverage spread by a steep Gaussian, so that a ring surrounds every stroke.
void spreadIntoOutline(CPGLGlyphSheet& sheet) {
    device::SPGaussianKernel kernel = device::makeGaussianKernel(1.0f);
    for (float& w : kernel.weights) w *= 3.0f;
    device::CPGLSeparableFilter filter;
    filter.setKernel(kernel.weights.data(), kernel.count());
    filter.apply(&sheet.getImage(), &sheet.getImage(), 1u);
}

int makeFontSheets(const std::filesystem::path& out) {
    std::unique_ptr<CPGLGlyphSheet> sheet;
    for (int height = kLargestFont; height >= kSmallestFont; height -= 2) {
        device::glyphGeneratorFont().height = height;
        sheet.reset(device::generateGlyphSheet());
        if (sheet && fits(*sheet)) break;
        sheet.reset();
    }
    if (!sheet) {
        std::fprintf(stderr, "mapsheets: no font height fits the glyph sheet\n");
        return 1;
    }
    if (!sheet->save(hostToProgram(out / "Font_Arial_700.bmp").c_str())) return 1;
    spreadIntoOutline(*sheet);
    return sheet->save(hostToProgram(out / "Font_Arial_700_s.bmp").c_str()) ? 0 : 1;
}

struct Symbol {
    std::uint16_t id;
    std::string file;
};

std::vector<Symbol> readSymbols(const std::filesystem::path& glXml) {
    std::ifstream in(glXml);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::regex symbol(R"re(<symbol name="[^"]*">.*?<id value="(\d+)"/>.*?fileName="([^"]+)")re");
    std::vector<Symbol> symbols;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), symbol); it != std::sregex_iterator(); ++it) {
        const unsigned long id = std::stoul((*it)[1].str());
        if (id > 0 && id <= 0xFFFF) symbols.push_back({static_cast<std::uint16_t>(id), (*it)[2].str()});
    }
    return symbols;
}

int makeIconSheet(const std::filesystem::path& glXml, const std::filesystem::path& folder,
                  const std::filesystem::path& out) {
    std::vector<std::pair<Symbol, device::CPGLImage>> icons;
    device::CPGLBmpCodec codec;
    for (const Symbol& s : readSymbols(glXml)) {
        device::CPGLImage image;
        if (!codec.read(hostToProgram(folder / s.file).c_str(), &image)) continue;
        if (image.m_nWidth > kIconCell || image.m_nHeight > kIconCell) continue;
        icons.emplace_back(s, image);
    }
    if (icons.empty()) {
        std::fprintf(stderr, "mapsheets: no symbol pictures in %s\n", folder.c_str());
        return 1;
    }
    const int perRow = kIconPageWidth / kIconCell;
    const int rows = (static_cast<int>(icons.size()) + perRow - 1) / perRow;
    int height = 1;
    while (height < rows * kIconCell) height *= 2;
    CPGLGlyphSheet sheet;
    sheet.allocateTables(static_cast<std::int32_t>(icons.size()), false);
    std::uint8_t* page = sheet.getImage().create(kIconPageWidth, height, 1, device::kImageRgba, 1);
    std::fill(page, page + static_cast<std::size_t>(kIconPageWidth) * height * 4, 0);
    sheet.setCodePage(0);
    sheet.allocateCharMap();
    sheet.setScale(device::fixedFromFloat(kIconScale));
    sheet.setHeightFactor(device::CPFixed(0x10000 / kIconCell));
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const device::CPGLImage& icon = icons[i].second;
        const int left = static_cast<int>(i) % perRow * kIconCell, bottom = static_cast<int>(i) / perRow * kIconCell;
        for (int y = 0; y < icon.m_nHeight; ++y)
            std::copy_n(icon.m_pPixels + static_cast<std::size_t>(y) * icon.m_nWidth * 4, icon.m_nWidth * 4,
                        page + (static_cast<std::size_t>(bottom + y) * kIconPageWidth + left) * 4);
        // Rows run from the bottom, as texture v does; half a texel in keeps the neighbours out.
        const auto u = [](double px) { return device::fixedFromFloat(static_cast<float>(px / kIconPageWidth)); };
        const auto v = [height](double px) { return device::fixedFromFloat(static_cast<float>(px / height)); };
        sheet.getRects()[i] = {u(left + 0.5), v(bottom + icon.m_nHeight - 0.5), u(left + icon.m_nWidth - 0.5),
                               v(bottom + 0.5)};
        sheet.getSizes()[i] = {device::fixedFromInt(icon.m_nWidth), device::fixedFromInt(icon.m_nHeight)};
        sheet.getCharMap()[i] = icons[i].first.id;
    }
    return sheet.save(hostToProgram(out / "poi0.bmp").c_str()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: mapsheets GL_XML SYMBOL_FOLDER OUTPUT_FOLDER\n"
        "  GL_XML         the styling's graphics library (assets/styling/gl.xml)\n"
        "  SYMBOL_FOLDER  the folder of its symbol pictures (assets/styling/symbols)\n"
        "  OUTPUT_FOLDER  the 3D map's resource folder to write the glyph sheets and icon pages into\n";
    if (const int answered = toolsupport::answerOptions("mapsheets", kUsage, argc, argv); answered >= 0)
        return answered;
    if (argc != 4) {
        std::fprintf(stderr,
                     "mapsheets: give the graphics library, its symbol folder and the output folder, not %d %s\n",
                     argc - 1, argc == 2 ? "name" : "names");
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::filesystem::path out = argv[3];
    std::filesystem::create_directories(out);
    if (const int failed = makeFontSheets(out)) return failed;
    return makeIconSheet(argv[1], argv[2], out);
}
