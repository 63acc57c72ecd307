/*
 * Converts glyph sheets between memory and their pair of files, a BMP picture and a little-endian
 * table. Loading reads both files whole, decodes the picture, checks the table's length against
 * its entry count and then fills the rectangles, the sizes and, for code page 0, the character
 * map. Saving runs the same layout in the other direction, picture first and table second.
 * Fixed-point values pass through single floats on the way, and the byte helpers at the top define
 * the order both directions share.
 */
#include "device/renderer/glyph_sheet.h"

#include "base/codec/byte_view.h"
#include "platform/os/path.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace device {

namespace {

constexpr std::size_t kBmpHeader = 54;
constexpr std::size_t kGreyPalette = 1024;
constexpr std::size_t kTableHeader = 16;
/// The largest side a sheet picture may have: larger ones are refused as damaged.
constexpr std::int32_t kLargestSide = 8192;

// Replaces the contents of bytes with the whole file. A true result from toHost means the path
// could not be converted. An empty file still counts as read; the length checks in read refuse it
// later.
bool readHostFile(const char16_t* path, std::vector<std::uint8_t>& bytes) {
    std::filesystem::path host;
    if (!path || platform::paths().toHost(path, host)) return false;
    std::ifstream file(host, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

bool writeHostFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path host;
    if (platform::paths().toHost(path, host)) return false;
    std::ofstream file(host, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.good();
}

// Reads past the end answer 0; the callers check every length before they read.
std::uint32_t le32(base::ByteView b, std::size_t at) { return b.read<std::uint32_t>(at).value_or(0); }
std::uint16_t le16(base::ByteView b, std::size_t at) { return b.read<std::uint16_t>(at).value_or(0); }
float leFloat(base::ByteView b, std::size_t at) { return std::bit_cast<float>(le32(b, at)); }

// Appends the lowest byte first, so the file layout does not depend on the host's byte order:
// 0x00000436 becomes 36 04 00 00.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putFloat(std::vector<std::uint8_t>& b, float f) { put32(b, std::bit_cast<std::uint32_t>(f)); }

/// Fixed values are stored as singles: written as (float)value / 65536, read back truncated.
float toStored(CPFixed value) { return static_cast<float>(value.word) * (1.0f / 65536.0f); }
// The inverse of toStored, limited to the 32-bit range because converting an out-of-range double
// to an integer is undefined.
CPFixed fromStored(float value) {
    const double scaled = static_cast<double>(value) * 65536.0;
    // The negated comparison is also true for NaN, which becomes 0; values at or below the range
    // become the smallest word.
    if (!(scaled > -2147483648.0)) return CPFixed(value != value ? 0 : INT32_MIN);
    if (scaled >= 2147483647.0) return CPFixed(INT32_MAX);
    return CPFixed(static_cast<std::int32_t>(scaled));
}

/// The picture of a sheet: 8-bit grey is alpha over white, 24-bit colour keys magenta out, 32-bit keeps alpha.
bool readPicture(std::span<const std::uint8_t> f, CPGLImage& image) {
    if (f.size() < kBmpHeader || le16(f, 0) != 0x4D42) return false;
    const auto width = static_cast<std::int32_t>(le32(f, 18));
    const auto height = static_cast<std::int32_t>(le32(f, 22));
    const std::uint16_t bits = le16(f, 28);
    const std::uint32_t offset = le32(f, 10);
    if (bits != 8 && bits != 24 && bits != 32) return false;
    // A width that is a multiple of 4 means rows need no padding at 8, 24 or 32 bits, so one
    // running index can walk the pixels. A negative height, which in a BMP marks rows stored from
    // the top, is refused because rows are taken over in file order, bottom first.
    if (width <= 0 || height <= 0 || width % 4 != 0 || width > kLargestSide || height > kLargestSide) return false;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t need = pixels * (bits / 8);
    // A 512 x 512 grey picture needs at least 54 + 1024 + 262144 = 263222 bytes.
    if (f.size() < kBmpHeader + need + (bits == 8 ? kGreyPalette : 0)) return false;
    // The offset is compared with the size first, so the subtraction cannot wrap around.
    if (offset > f.size() || f.size() - offset < need) return false;
    const std::uint8_t* src = f.data() + offset;
    const std::int32_t type = bits == 8 ? kImageLuminanceAlpha : kImageRgba;
    std::uint8_t* out = image.create(width, height, 1, type, 1);
    if (!out) return false;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (bits == 8) {
            out[i * 2] = 255;
            // The pixel byte itself is the alpha; the palette is required to be present but is not
            // looked up.
            out[i * 2 + 1] = src[i];
        } else if (bits == 24) {
            const std::uint8_t b = src[i * 3], g = src[i * 3 + 1], r = src[i * 3 + 2];
            // The key matches exact magenta; a pixel one step off stays opaque. Keyed pixels
            // become white with alpha 0.
            const bool key = r == 255 && g == 0 && b == 255;
            std::uint8_t* p = out + i * 4;
            p[0] = key ? 255 : r;
            p[1] = key ? 255 : g;
            p[2] = key ? 255 : b;
            p[3] = key ? 0 : 255;
        } else {
            std::uint8_t* p = out + i * 4;
            // The file stores blue, green, red, alpha, while the image wants red first.
            p[0] = src[i * 4 + 2];
            p[1] = src[i * 4 + 1];
            p[2] = src[i * 4];
            p[3] = src[i * 4 + 3];
        }
    }
    return true;
}

// Builds the complete BMP in f, replacing what it held. Icon pictures are written with 32 bits, so
// one that was loaded from a 24-bit file keeps its keyed-out pixels as alpha 0.
bool encodePicture(const CPGLImage& image, std::vector<std::uint8_t>& f) {
    const bool grey = image.m_nType == kImageLuminanceAlpha;
    if (!image.m_pPixels || image.m_nWidth % 4 != 0 || (!grey && image.m_nType != kImageRgba)) return false;
    const std::size_t pixels = static_cast<std::size_t>(image.m_nWidth) * static_cast<std::size_t>(image.m_nHeight);
    // The grey palette lies between the headers and the pixels: 54 + 1024 = 1078.
    const std::uint32_t offset = grey ? 1078 : 54;
    const auto dataSize = static_cast<std::uint32_t>(pixels * (grey ? 1 : 4));
    f.clear();
    put16(f, 0x4D42);
    put32(f, offset + dataSize);
    put32(f, 0);
    put32(f, offset);
    put32(f, 40);
    put32(f, static_cast<std::uint32_t>(image.m_nWidth));
    put32(f, static_cast<std::uint32_t>(image.m_nHeight));
    put16(f, 1);
    put16(f, grey ? 8 : 32);
    put32(f, 0);
    put32(f, dataSize);
    put32(f, 2834);
    put32(f, 2834);
    put32(f, grey ? 256 : 0);
    put32(f, 0);
    if (grey)
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int c = 0; c < 4; ++c) f.push_back(static_cast<std::uint8_t>(i));
    const std::uint8_t* in = image.m_pPixels;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (grey) {
            // The luminance byte of each pixel (generated sheets carry the same value as alpha).
            f.push_back(in[i * 2]);
        } else {
            const std::uint8_t* p = in + i * 4;
            f.insert(f.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    return true;
}

}  // namespace

CPGLGlyphSheet::~CPGLGlyphSheet() {
    clearTables();
    m_image.release();
}

// A count below 1 leaves the sheet untouched. Otherwise scale, height factor and code page are
// reset too, so callers set them after this call.
void CPGLGlyphSheet::allocateTables(std::int32_t n, bool keepImage) {
    if (n < 1) return;
    clearTables();
    if (!keepImage) m_image.release();
    m_pRects.assign(static_cast<std::size_t>(n), {});
    m_pSizes.assign(static_cast<std::size_t>(n), {});
    m_nGlyphs = n;
}

void CPGLGlyphSheet::clearTables() {
    m_pRects.clear();
    m_pSizes.clear();
    m_pCharMap.clear();
    m_nGlyphs = 0;
    m_fxScale = m_fxHeightFactor = FIXED_ZERO;
    m_nCodePage = 0;
}

// The code page must be settled before this call: with a nonzero one nothing is allocated. Calling
// it again wipes the codes already there.
void CPGLGlyphSheet::allocateCharMap() {
    if (m_nGlyphs > 0 && m_nCodePage == 0) m_pCharMap.assign(static_cast<std::size_t>(m_nGlyphs), 0);
}

// The caller owns the returned sheet.
CPGLGlyphSheet* CPGLGlyphSheet::load(const char16_t* picturePath, const char16_t* tablePath) {
    std::vector<std::uint8_t> picture, table;
    if (!picturePath || !readHostFile(picturePath, picture) || !readHostFile(tablePath, table)) return nullptr;
    return read(picture, table);
}

CPGLGlyphSheet* CPGLGlyphSheet::read(std::span<const std::uint8_t> picture, std::span<const std::uint8_t> table) {
    auto sheet = std::make_unique<CPGLGlyphSheet>();
    if (!readPicture(picture, sheet->m_image) || table.size() < kTableHeader) return nullptr;
    const std::uint32_t n = le32(table, 0);
    const std::int32_t codePage = static_cast<std::int32_t>(le32(table, 12));
    const std::size_t room = table.size() - kTableHeader;
    // Every length is checked against the file before anything of it is used.
    if (n == 0 || n > room / 24) return nullptr;
    // The check above guarantees that this subtraction does not go below zero. What remains must
    // hold two bytes per entry for the character map.
    if (codePage == 0 && (room - 24 * std::size_t{n}) / 2 < n) return nullptr;
    // Keeps the picture decoded a moment ago; the header values follow because this call resets
    // them.
    sheet->allocateTables(static_cast<std::int32_t>(n), true);
    sheet->m_nCodePage = codePage;
    sheet->m_fxScale = fromStored(leFloat(table, 4));
    sheet->m_fxHeightFactor = fromStored(leFloat(table, 8));
    std::size_t at = kTableHeader;
    for (auto& r : sheet->m_pRects) {
        r = {fromStored(leFloat(table, at)), fromStored(leFloat(table, at + 4)), fromStored(leFloat(table, at + 8)),
             fromStored(leFloat(table, at + 12))};
        at += 16;
    }
    for (auto& s : sheet->m_pSizes) {
        s = {fromStored(leFloat(table, at)), fromStored(leFloat(table, at + 4))};
        at += 8;
    }
    if (codePage == 0) {
        sheet->allocateCharMap();
        for (auto& c : sheet->m_pCharMap) {
            c = le16(table, at);
            at += 2;
        }
    }
    return sheet.release();
}

// "maps/poi0.bmp" becomes "maps/poi0.dat". A path shorter than three characters comes back
// unchanged and null gives an empty one.
std::u16string CPGLGlyphSheet::tablePathOf(const char16_t* picturePath) {
    std::u16string path(picturePath ? picturePath : u"");
    if (path.size() > 259) path.resize(259);
    if (path.size() >= 3) path.replace(path.size() - 3, 3, u"dat");
    return path;
}

int CPGLGlyphSheet::save(const char16_t* picturePath) const {
    std::vector<std::uint8_t> picture;
    // The picture is encoded before a file is opened, so an unsupported image leaves existing
    // files alone. If the table fails afterwards, the new picture stays on disk.
    if (!picturePath || !encodePicture(m_image, picture) || !writeHostFile(picturePath, picture)) return 0;
    std::vector<std::uint8_t> table;
    put32(table, static_cast<std::uint32_t>(m_nGlyphs));
    putFloat(table, toStored(m_fxScale));
    putFloat(table, toStored(m_fxHeightFactor));
    put32(table, static_cast<std::uint32_t>(m_nCodePage));
    for (const auto& r : m_pRects)
        for (CPFixed v : {r.left, r.top, r.right, r.bottom}) putFloat(table, toStored(v));
    for (const auto& s : m_pSizes)
        for (CPFixed v : {s.width, s.height}) putFloat(table, toStored(v));
    if (m_nCodePage == 0) {
        // Writes one code per entry, with 0 where the map is shorter, since read insists on n
        // codes for code page 0.
        for (std::int32_t i = 0; i < m_nGlyphs; ++i)
            put16(table,
                  i < static_cast<std::int32_t>(m_pCharMap.size()) ? m_pCharMap[static_cast<std::size_t>(i)] : 0);
    }
    return writeHostFile(tablePathOf(picturePath), table) ? 1 : 0;
}

}  // namespace device
