/*
 * Converts pictures between Bitmap objects and three encodings: BMP files, DIB blocks without the
 * file header, and JPEG. Both BMP forms are decoded by decodeDib, which checks header, palette,
 * size and pixel range before it creates the bitmap and copies pixels; on the way out,
 * encodePackedDib is encodeBmp with the file header cut off. JPEG goes through libjpeg, whose
 * fatal errors jump back into runJpegDecode or runJpegEncode, while the objects in use live in a
 * state struct owned by the caller. The file functions hold the encoded picture whole in memory,
 * and failures come back as a Status.
 */
#include "platform/gfx/image_file.h"

#include "platform/os/file.h"
#include "platform/os/text.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <jpeglib.h>

namespace platform {

namespace {

/// Little-endian reads that answer false past the end instead of reading outside.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // The subtraction form cannot wrap: with `at + n <= size`, a huge `n` taken from a file could
    // overflow and pass. The first test keeps `bytes_.size() - at` from going below zero.
    bool has(std::size_t at, std::size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
    bool u16(std::size_t at, std::uint32_t& v) const {
        if (!has(at, 2)) return false;
        v = bytes_[at] | (std::uint32_t{bytes_[at + 1]} << 8);
        return true;
    }
    bool u32(std::size_t at, std::uint32_t& v) const {
        if (!has(at, 4)) return false;
        v = bytes_[at] | (std::uint32_t{bytes_[at + 1]} << 8) | (std::uint32_t{bytes_[at + 2]} << 16) |
            (std::uint32_t{bytes_[at + 3]} << 24);
        return true;
    }
    bool i32(std::size_t at, std::int32_t& v) const {
        std::uint32_t u;
        if (!u32(at, u)) return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    std::size_t size() const { return bytes_.size(); }
    // Not checked, unlike the readers above: callers must first have confirmed the range with
    // has().
    const std::uint8_t* at(std::size_t offset) const { return bytes_.data() + offset; }

private:
    std::span<const std::uint8_t> bytes_;
};

Status damaged(const std::string& what) { return Status::fail(ERROR_INVALID_DATA, "damaged bitmap: " + what); }

/// Extracts a channel through a bit-field mask, scaled to 0..255.
std::uint32_t maskChannel(std::uint32_t pixel, std::uint32_t mask) {
    // An absent channel reads as 0. The early return also keeps the shift loop below from running
    // on without finding a set bit.
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1u)) ++shift;
    const std::uint32_t m = mask >> shift;
    const std::uint32_t v = (pixel >> shift) & m;
    // Scales with rounding. For mask 0x03E0 the shift is 5 and m is 31, so a stored 16 gives (16 *
    // 255 + 15) / 31 = 132, and 31 gives 255. The 64-bit product leaves room for masks up to the
    // full 32 bits.
    return m == 255 ? v : static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * 255 + m / 2) / m);
}

// The header fields in one form for both header kinds. A negative height means that rows are
// stored top-down. The offsets count from the start of the reader's bytes, not from the header,
// and paletteEntries stays 0 for 16, 24 and 32 bits a pixel.
struct DibHeader {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    std::size_t paletteAt = 0;
    std::size_t paletteEntries = 0;
    std::size_t paletteEntrySize = 4;
    std::size_t afterHeaders = 0;
};

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// Fills `h` from the header at `at` and refuses what the later steps cannot handle. After success
// the bit count is 1, 4, 8, 16, 24 or 32, the width is positive, the height is not zero and can be
// negated, and an indexed palette has no more entries than its bit count can address. Whether
// palette and pixels are present is left to readPalette and decodeDib.
Status readDibHeader(const ByteReader& r, std::size_t at, DibHeader& h) {
    if (!r.u32(at, h.headerSize)) return damaged("no info header");
    if (h.headerSize == 12) {  // the old core header: 16-bit sizes, three-byte palette entries
        std::uint32_t w, hh, planes, bits;
        if (!r.u16(at + 4, w) || !r.u16(at + 6, hh) || !r.u16(at + 8, planes) || !r.u16(at + 10, bits))
            return damaged("short core header");
        h.width = static_cast<std::int32_t>(w);
        h.height = static_cast<std::int32_t>(hh);
        h.bitCount = bits;
        h.paletteEntrySize = 3;
    } else {
        if (h.headerSize < 40 || h.headerSize > 1024)
            return damaged("info header of " + std::to_string(h.headerSize) + " bytes");
        std::uint32_t planes, bits;
        if (!r.i32(at + 4, h.width) || !r.i32(at + 8, h.height) || !r.u16(at + 12, planes) || !r.u16(at + 14, bits) ||
            !r.u32(at + 16, h.compression) || !r.u32(at + 32, h.colorsUsed))
            return damaged("short info header");
        h.bitCount = bits;
    }
    // The reads above cover only the fields in use; this makes sure that the whole stated header
    // is there before offsets are built on its size.
    if (!r.has(at, h.headerSize)) return damaged("short info header");
    h.afterHeaders = at + h.headerSize;
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
        const int count = h.compression == kBiAlphaBitfields ? 4 : 3;
        // Masks follow a 40-byte header, or lie inside the larger ones.
        const std::size_t masksAt = at + 40;
        for (int i = 0; i < count; ++i)
            if (!r.u32(masksAt + 4 * i, h.masks[i])) return damaged("short bit-field masks");
        // With a 40-byte header the masks are extra bytes, 12 for three or 16 for four, so the
        // palette and pixels start that much later. Larger headers already count them in
        // headerSize.
        if (h.headerSize == 40) h.afterHeaders += 4 * count;
        // Headers of 56 bytes or more have a fourth mask at offset 52, right after the three
        // colour masks (40 + 12). The result of the read needs no test, because the whole header
        // was found present above.
        if (h.headerSize >= 56 && count == 3) r.u32(at + 52, h.masks[3]);
    } else if (h.compression != kBiRgb) {
        return Status::fail(ERROR_NOT_SUPPORTED, "compressed bitmaps (method " + std::to_string(h.compression) + ")");
    }
    // Without masks of its own a 16-bit pixel is 5-5-5 with the top bit unused. Setting the masks
    // here lets dibPixel treat it like a bit-field image.
    if (h.bitCount == 16 && h.compression == kBiRgb) {
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
    }
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8:
        // A colour count of 0 stands for the full palette, so 8 bits give 256 entries. The core
        // header has no such field and therefore takes this path too.
        h.paletteEntries = h.colorsUsed ? h.colorsUsed : (std::size_t{1} << h.bitCount);
        if (h.paletteEntries > (std::size_t{1} << h.bitCount))
            return damaged("palette larger than its bit count allows");
        break;
    case 16:
    case 24:
    case 32:
        break;
    default:
        return damaged(std::to_string(h.bitCount) + " bits a pixel");
    }
    if (h.bitCount == 24 && h.compression != kBiRgb) return damaged("bit fields on 24 bits a pixel");
    h.paletteAt = h.afterHeaders;
    // INT32_MIN is refused because decodeDib negates a negative height, and that value has no
    // positive counterpart in 32 bits.
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN)
        return damaged("size " + std::to_string(h.width) + "x" + std::to_string(h.height));
    return Status::ok();
}

/// The palette of an indexed image, as colours.
Status readPalette(const ByteReader& r, const DibHeader& h, std::vector<std::uint32_t>& palette) {
    palette.assign(h.paletteEntries, 0);
    for (std::size_t i = 0; i < h.paletteEntries; ++i) {
        const std::size_t at = h.paletteAt + i * h.paletteEntrySize;
        // Three bytes are enough even for four-byte entries, as the fourth is not used. Entries
        // are stored blue, green, red, hence the reversed order below.
        if (!r.has(at, 3)) return damaged("short palette");
        const std::uint8_t* p = r.at(at);
        palette[i] = rgb(p[2], p[1], p[0]);
    }
    return Status::ok();
}

// A 32-bit image carries an alpha when its fourth bytes say so (or its masks have one).
bool dibHasAlpha(const ByteReader& r, const DibHeader& h, std::size_t pixelsAt, std::size_t rowBytes,
                 std::int32_t height) {
    if (h.bitCount != 32) return false;
    const std::uint32_t alphaMask = h.compression == kBiRgb ? 0xFF000000u : h.masks[3];
    if (!alphaMask) return false;
    // One pixel with a nonzero alpha is enough. When they are all zero the fourth bytes count as
    // unused padding and the image is taken as opaque. Rows are read without a check, so the
    // caller must have verified the whole pixel range.
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = r.at(pixelsAt + static_cast<std::size_t>(y) * rowBytes);
        for (std::int32_t x = 0; x < h.width; ++x) {
            std::uint32_t v;
            std::memcpy(&v, row + 4 * x, 4);
            if (v & alphaMask) return true;
        }
    }
    return false;
}

/// The colour of pixel `x` of a stored row, and its alpha in `a` where the format carries one.
Color dibPixel(const DibHeader& h, const std::vector<std::uint32_t>& palette, const std::uint8_t* row, std::int32_t x,
               std::uint8_t& a) {
    switch (h.bitCount) {
    case 1:
    case 4:
    case 8: {
        const std::size_t bit = static_cast<std::size_t>(x) * h.bitCount;
        // The leftmost pixel sits in the highest bits of a byte. At 4 bits a pixel, x = 3 starts
        // at bit 12: byte 1, shift 8 - 4 - 4 = 0, the low half. An index beyond a shortened
        // palette gives black instead of reading outside it.
        const unsigned index = (row[bit / 8] >> (8 - h.bitCount - bit % 8)) & ((1u << h.bitCount) - 1);
        return index < palette.size() ? palette[index] : 0;
    }
    case 16:
    case 32: {
        std::uint32_t v = 0;
        std::memcpy(&v, row + static_cast<std::size_t>(x) * (h.bitCount / 8), h.bitCount / 8);
        if (h.bitCount == 32 && h.compression == kBiRgb) {
            a = static_cast<std::uint8_t>(v >> 24);
            return rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        }
        // `a` is written only when there is an alpha mask; otherwise the value the caller put in
        // stays.
        if (h.masks[3]) a = static_cast<std::uint8_t>(maskChannel(v, h.masks[3]));
        return rgb(maskChannel(v, h.masks[0]), maskChannel(v, h.masks[1]), maskChannel(v, h.masks[2]));
    }
    case 24: {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
        return rgb(p[2], p[1], p[0]);
    }
    default:
        return 0;
    }
}

// Decodes the header at `headerAt` and the pixels at `pixelsAt`, where 0 means directly after the
// palette. `out` is assigned only once every row is copied, so a failure leaves it as the caller
// set it.
Status decodeDib(const ByteReader& r, std::size_t headerAt, std::size_t pixelsAt, BitmapRef& out,
                 std::size_t maxBytes) {
    DibHeader h;
    if (Status s = readDibHeader(r, headerAt, h); !s) return s;
    std::vector<std::uint32_t> palette;
    if (Status s = readPalette(r, h, palette); !s) return s;
    if (pixelsAt == 0) pixelsAt = h.paletteAt + h.paletteEntries * h.paletteEntrySize;
    const bool topDown = h.height < 0;
    const std::int32_t height = topDown ? -h.height : h.height;
    // Checked before the bitmap is created, so that a few header bytes cannot ask for a huge
    // allocation. The limit counts four bytes a pixel, the size of the decoded image, whatever the
    // stored depth.
    if (h.width > Bitmap::kMaxSide || height > Bitmap::kMaxSide ||
        std::uint64_t{static_cast<std::uint32_t>(h.width)} * static_cast<std::uint32_t>(height) * 4 > maxBytes)
        return Status::fail(ERROR_NOT_ENOUGH_MEMORY,
                            "bitmap of " + std::to_string(h.width) + "x" + std::to_string(height));
    // Stored rows are padded to a multiple of four bytes. Five pixels of 24 bits are 120 bits:
    // (120 + 31) / 32 = 4 units of four bytes, so 16 bytes for 15 bytes of colour.
    const std::size_t rowBytes = ((static_cast<std::size_t>(h.width) * h.bitCount + 31) / 32) * 4;
    // This single test covers every row, which is why dibHasAlpha and the copy loop may use r.at()
    // unchecked.
    if (!r.has(pixelsAt, rowBytes * static_cast<std::size_t>(height))) return damaged("pixel data is cut short");

    const bool hasAlpha = dibHasAlpha(r, h, pixelsAt, rowBytes, height);
    BitmapRef bitmap;
    if (Status s = Bitmap::create(h.width, height, hasAlpha ? Bitmap::Format::Argb32 : Bitmap::Format::Rgb32, bitmap);
        !s)
        return s;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = r.at(pixelsAt + static_cast<std::size_t>(y) * rowBytes);
        // A positive height means that the bottom row is stored first: with a height of 3, stored
        // row 0 goes to bitmap row 2.
        const std::int32_t ty = topDown ? y : height - 1 - y;
        for (std::int32_t x = 0; x < h.width; ++x) {
            std::uint8_t a = 255;
            const Color c = dibPixel(h, palette, row, x, a);
            // The alpha that dibPixel reports counts only when dibHasAlpha accepted it; otherwise
            // zero padding bytes would make an opaque picture transparent.
            bitmap->setPixelAlpha(x, ty, c, hasAlpha ? a : 255);
        }
    }
    out = std::move(bitmap);
    return Status::ok();
}

// ---- writing

void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// The palettes used when a picture has more colours than its depth can index. For 8 bits that is a
// 6 by 6 by 6 cube in steps of 51 (216 entries) followed by 40 greys from 0 to 255, 256 in all.
std::vector<Color> fixedPalette(int bits) {
    std::vector<Color> p;
    if (bits == 1) return {rgb(0, 0, 0), rgb(255, 255, 255)};
    if (bits == 4) {
        // Black, the dark colours, silver, grey and the bright colours.
        return {rgb(0, 0, 0),       rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
                rgb(0, 0, 128),     rgb(128, 0, 128), rgb(0, 128, 128), rgb(192, 192, 192),
                rgb(128, 128, 128), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(255, 255, 0),
                rgb(0, 0, 255),     rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 255, 255)};
    }
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) p.push_back(rgb(r * 51, g * 51, b * 51));
    for (int i = 0; i < 40; ++i) p.push_back(rgb(i * 255 / 39, i * 255 / 39, i * 255 / 39));
    return p;
}

// The entry with the smallest squared distance in red, green and blue. On a tie the first one
// wins, so colours that occur twice in a palette map to the lower index. The palette must not be
// empty for the answer to be a valid index.
unsigned nearest(const std::vector<Color>& palette, Color c) {
    unsigned best = 0;
    long bestDistance = -1;
    for (unsigned i = 0; i < palette.size(); ++i) {
        const long dr = static_cast<long>(redOf(c)) - redOf(palette[i]);
        const long dg = static_cast<long>(greenOf(c)) - greenOf(palette[i]);
        const long db = static_cast<long>(blueOf(c)) - blueOf(palette[i]);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

Status readWholeFile(const std::u16string& path, std::vector<std::uint8_t>& out) {
    const std::filesystem::path file(toUtf8(path));
    std::ifstream in(file, std::ios::binary);
    if (!in) return Status::fail(ERROR_FILE_NOT_FOUND, "cannot open " + file.string());
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg answers -1 on failure, which the first half catches. The size is bounded before the
    // buffer is resized to it. An empty file passes and gives an empty buffer.
    if (size < 0 || static_cast<std::uint64_t>(size) > Bitmap::kMaxBytes)
        return Status::fail(ERROR_NOT_ENOUGH_MEMORY, file.string() + " is too large");
    in.seekg(0);
    out.resize(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size))
        return Status::fail(ERROR_READ_FAULT, "cannot read " + file.string());
    return Status::ok();
}

Status writeBeside(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path file(toUtf8(path));
    if (const platform::Error error = platform::writeFileDurably(file, bytes.data(), bytes.size()))
        return Status::fail(error, "cannot write " + file.string());
    return Status::ok();
}

}  // namespace

Status decodeBmp(std::span<const std::uint8_t> bytes, BitmapRef& out, std::size_t maxBytes) {
    out.reset();
    const ByteReader r(bytes);
    std::uint32_t magic = 0, offBits = 0;
    // 0x4D42 is "BM" read low byte first. The info header follows the 14-byte file header, so the
    // smallest pixel offset accepted below is 14 + 12, with the core header; any offset not
    // accepted becomes 0, which decodeDib takes as "after the palette".
    if (!r.u16(0, magic) || magic != 0x4D42 || !r.u32(10, offBits)) return damaged("no BMP file header");
    // The stated pixel offset is used when it lies inside the file; some writers leave it 0.
    const std::size_t pixelsAt = offBits >= 14 + 12 && offBits < bytes.size() ? offBits : 0;
    return decodeDib(r, 14, pixelsAt, out, maxBytes);
}

Status decodePackedDib(std::span<const std::uint8_t> bytes, BitmapRef& out, std::size_t maxBytes) {
    out.reset();
    return decodeDib(ByteReader(bytes), 0, 0, out, maxBytes);
}

// Writes an uncompressed BMP with a 40-byte info header. Up to 8 bits a pixel the palette is
// `given`, or else the picture's own colours if they fit, or else fixedPalette. A given palette
// must have between 1 and 2^bits entries and is refused for 24 and 32 bits.
Status encodeBmp(const Bitmap& bitmap, int bits, std::vector<std::uint8_t>& out, const std::vector<Color>* given) {
    out.clear();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return Status::fail(ERROR_INVALID_PARAMETER, "BMP of " + std::to_string(bits) + " bits a pixel");
    if (given && (bits > 8 || given->empty() || given->size() > (std::size_t{1} << bits)))
        return Status::fail(ERROR_INVALID_PARAMETER, "a palette of " + std::to_string(given->size()) + " colours for " +
                                                         std::to_string(bits) + " bits a pixel");
    const std::int32_t w = bitmap.width(), h = bitmap.height();
    std::vector<Color> palette;
    // Maps a colour to its palette position when the palette was collected from the picture. It
    // stays empty for a given or fixed palette, and then every pixel goes through nearest().
    std::map<Color, unsigned> index;
    if (given) {
        palette = *given;
    } else if (bits <= 8) {
        const std::size_t limit = std::size_t{1} << bits;
        // Collecting stops as soon as one colour too many is found: at 1 bit a pixel the third
        // distinct colour ends both loops, so a photograph is not scanned in full.
        for (std::int32_t y = 0; y < h && palette.size() <= limit; ++y)
            for (std::int32_t x = 0; x < w && palette.size() <= limit; ++x) {
                const Color c = bitmap.pixel(x, y);
                if (index.emplace(c, static_cast<unsigned>(palette.size())).second) palette.push_back(c);
            }
        if (palette.size() > limit) {
            palette = fixedPalette(bits);
            // The positions collected so far belong to the palette just replaced and would pick
            // wrong entries of the fixed one.
            index.clear();
        }
    }
    const std::size_t rowBytes = ((static_cast<std::size_t>(w) * bits + 31) / 32) * 4;
    const std::size_t paletteBytes = palette.size() * 4;
    // The file header, the info header and four bytes for each palette entry: a full 256-colour
    // palette puts the pixels at 14 + 40 + 1024 = 1078.
    const std::size_t offBits = 14 + 40 + paletteBytes;
    const std::size_t total = offBits + rowBytes * static_cast<std::size_t>(h);
    if (total > 0xFFFFFFFFu) return Status::fail(ERROR_NOT_ENOUGH_MEMORY, "BMP larger than 4 GiB");
    out.reserve(total);
    put16(out, 0x4D42);
    put32(out, static_cast<std::uint32_t>(total));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(offBits));
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(w));
    // The height is written positive, which declares bottom-up rows; the row loop below therefore
    // runs from the last row to the first.
    put32(out, static_cast<std::uint32_t>(h));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bits));
    put32(out, kBiRgb);
    put32(out, static_cast<std::uint32_t>(rowBytes * h));
    put32(out, 3780);  // 96 pixels an inch
    put32(out, 3780);
    put32(out, static_cast<std::uint32_t>(palette.size()));
    put32(out, 0);
    for (const Color c : palette) {
        out.push_back(static_cast<std::uint8_t>(blueOf(c)));
        out.push_back(static_cast<std::uint8_t>(greenOf(c)));
        out.push_back(static_cast<std::uint8_t>(redOf(c)));
        out.push_back(0);
    }
    std::vector<std::uint8_t> row(rowBytes);
    for (std::int32_t y = h - 1; y >= 0; --y) {
        // Indexes are merged in with |=, so bits left from the previous row would corrupt this
        // one. Clearing also makes the padding bytes zero.
        std::fill(row.begin(), row.end(), 0);
        for (std::int32_t x = 0; x < w; ++x) {
            const Color c = bitmap.pixel(x, y);
            if (bits <= 8) {
                const auto found = index.find(c);
                const unsigned i = found != index.end() ? found->second : nearest(palette, c);
                const std::size_t bit = static_cast<std::size_t>(x) * bits;
                // Mirrors the bit order of dibPixel: at 1 bit a pixel, x = 10 goes to byte 1 with
                // shift 8 - 1 - 2 = 5.
                row[bit / 8] |= static_cast<std::uint8_t>(i << (8 - bits - bit % 8));
            } else {
                std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * (bits / 8);
                p[0] = static_cast<std::uint8_t>(blueOf(c));
                p[1] = static_cast<std::uint8_t>(greenOf(c));
                p[2] = static_cast<std::uint8_t>(redOf(c));
                // A bitmap without alpha gets 0 here, which dibHasAlpha reads as "no alpha" when
                // the picture is decoded again.
                if (bits == 32) p[3] = bitmap.format() == Bitmap::Format::Argb32 ? bitmap.alpha(x, y) : 0;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return Status::ok();
}

// ---- JPEG

namespace {

// `manager` must stay the first member: libjpeg knows only the pointer to it, and jpegErrorExit
// casts that pointer back to the whole struct.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which would end the process. libjpeg expects this function
// not to return, so it saves the text and jumps to the setjmp of the running encode or decode.
void jpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// Drops warnings and trace messages, which libjpeg would otherwise print. They do not stop the
// decoder, so slightly damaged data can still give a picture.
void jpegSilence(j_common_ptr, int) {}

// Everything the decoder needs, allocated by decodeJpeg. Because the bitmap, status and row buffer
// live outside runJpegDecode, a jump does not bypass their destructors; they run when decodeJpeg
// lets go of the struct.
struct JpegDecodeState {
    std::size_t maxBytes = Bitmap::kMaxBytes;
    jpeg_decompress_struct info;
    JpegError error;
    BitmapRef bitmap;
    Status status;
    std::vector<std::uint8_t> row;
};

// Kept free of objects with destructors between setjmp and the end, so that a
// jump out of the decoder skips nothing.
bool runJpegDecode(JpegDecodeState& st, const std::uint8_t* data, std::size_t size) {
    st.info.err = jpeg_std_error(&st.error.manager);
    st.error.manager.error_exit = jpegErrorExit;
    st.error.manager.emit_message = jpegSilence;
    // False can also be returned without a jump, for instance when the output does not have three
    // components; the message is then empty rather than undefined.
    st.error.message[0] = 0;
    if (setjmp(st.error.jump)) {
        jpeg_destroy_decompress(&st.info);
        return false;
    }
    jpeg_create_decompress(&st.info);
    jpeg_mem_src(&st.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&st.info, TRUE);
    // A picture too large to hold is refused before the decoder sets aside memory for it.
    if (st.info.image_width > static_cast<JDIMENSION>(Bitmap::kMaxSide) ||
        st.info.image_height > static_cast<JDIMENSION>(Bitmap::kMaxSide) ||
        std::uint64_t{st.info.image_width} * st.info.image_height * 4 > st.maxBytes) {
        st.status = Status::fail(ERROR_NOT_ENOUGH_MEMORY, "JPEG image of " + std::to_string(st.info.image_width) + "x" +
                                                              std::to_string(st.info.image_height));
        jpeg_destroy_decompress(&st.info);
        return false;
    }
    // Must come after jpeg_read_header, which sets the default output format, and before
    // jpeg_start_decompress, which fixes it and computes the output size used below.
    st.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&st.info);
    st.status = Bitmap::create(static_cast<std::int32_t>(st.info.output_width),
                               static_cast<std::int32_t>(st.info.output_height), Bitmap::Format::Rgb32, st.bitmap);
    if (!st.status || st.info.output_components != 3) {
        jpeg_destroy_decompress(&st.info);
        return false;
    }
    st.row.resize(static_cast<std::size_t>(st.info.output_width) * 3);
    while (st.info.output_scanline < st.info.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const std::int32_t y = static_cast<std::int32_t>(st.info.output_scanline);
        JSAMPROW rows[1] = {st.row.data()};
        jpeg_read_scanlines(&st.info, rows, 1);
        std::uint8_t* dst = st.bitmap->row(y);
        for (std::size_t x = 0; x < st.info.output_width; ++x) {
            // libjpeg delivers red, green, blue; the bitmap row is filled as blue, green, red and
            // an opaque fourth byte.
            dst[4 * x + 0] = st.row[3 * x + 2];
            dst[4 * x + 1] = st.row[3 * x + 1];
            dst[4 * x + 2] = st.row[3 * x + 0];
            dst[4 * x + 3] = 0xFF;
        }
    }
    jpeg_finish_decompress(&st.info);
    jpeg_destroy_decompress(&st.info);
    return true;
}

struct JpegEncodeState {
    jpeg_compress_struct info;
    JpegError error;
    // Starts null so that jpeg_mem_dest allocates the memory itself. It does so with malloc, hence
    // the std::free in encodeJpeg.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> row;
};

bool runJpegEncode(JpegEncodeState& st, const Bitmap& bitmap, int quality) {
    st.info.err = jpeg_std_error(&st.error.manager);
    st.error.manager.error_exit = jpegErrorExit;
    st.error.manager.emit_message = jpegSilence;
    if (setjmp(st.error.jump)) {
        jpeg_destroy_compress(&st.info);
        return false;
    }
    jpeg_create_compress(&st.info);
    jpeg_mem_dest(&st.info, &st.buffer, &st.size);
    st.info.image_width = static_cast<JDIMENSION>(bitmap.width());
    st.info.image_height = static_cast<JDIMENSION>(bitmap.height());
    st.info.input_components = 3;
    st.info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also reset the quality, so
    // jpeg_set_quality has to follow.
    jpeg_set_defaults(&st.info);
    jpeg_set_quality(&st.info, quality, TRUE);
    jpeg_start_compress(&st.info, TRUE);
    st.row.resize(static_cast<std::size_t>(bitmap.width()) * 3);
    while (st.info.next_scanline < st.info.image_height) {
        const std::int32_t y = static_cast<std::int32_t>(st.info.next_scanline);
        for (std::int32_t x = 0; x < bitmap.width(); ++x) {
            const Color c = bitmap.pixel(x, y);
            st.row[3 * x + 0] = static_cast<std::uint8_t>(redOf(c));
            st.row[3 * x + 1] = static_cast<std::uint8_t>(greenOf(c));
            st.row[3 * x + 2] = static_cast<std::uint8_t>(blueOf(c));
        }
        JSAMPROW rows[1] = {st.row.data()};
        jpeg_write_scanlines(&st.info, rows, 1);
    }
    // Writes out what is still pending and stores the final buffer address and length in `st`;
    // before this call they do not describe a complete picture.
    jpeg_finish_compress(&st.info);
    jpeg_destroy_compress(&st.info);
    return true;
}

}  // namespace

Status encodePackedDib(const Bitmap& bitmap, int bitsPerPixel, std::vector<std::uint8_t>& out,
                       const std::vector<Color>* palette) {
    if (Status s = encodeBmp(bitmap, bitsPerPixel, out, palette); !s) return s;
    // The pixel offset is lost with the 14-byte file header, but the pixels directly follow the
    // palette, which is where decodePackedDib looks for them.
    out.erase(out.begin(), out.begin() + 14);
    return Status::ok();
}

Status decodeJpeg(std::span<const std::uint8_t> bytes, BitmapRef& out, std::size_t maxBytes) {
    out.reset();
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return Status::fail(ERROR_INVALID_DATA, "not a JPEG image");
    auto st = std::make_unique<JpegDecodeState>();
    // Zeroed so that jpeg_destroy_decompress finds no memory manager and does nothing if creating
    // the decoder itself fails.
    std::memset(&st->info, 0, sizeof st->info);
    st->maxBytes = maxBytes;
    if (!runJpegDecode(*st, bytes.data(), bytes.size())) {
        // A failed status comes from the size limit or from Bitmap::create and is more exact than
        // the general message, so it goes first.
        if (!st->status) return st->status;
        return Status::fail(ERROR_INVALID_DATA, std::string("damaged JPEG image: ") + st->error.message);
    }
    out = std::move(st->bitmap);
    return Status::ok();
}

Status encodeJpeg(const Bitmap& bitmap, int quality, std::vector<std::uint8_t>& out) {
    out.clear();
    if (quality < 1 || quality > 100)
        return Status::fail(ERROR_INVALID_PARAMETER, "JPEG quality " + std::to_string(quality));
    auto st = std::make_unique<JpegEncodeState>();
    std::memset(&st->info, 0, sizeof st->info);
    const bool ok = runJpegEncode(*st, bitmap, quality);
    // The bytes are copied out before the buffer is released, and the release happens on success
    // and failure alike.
    if (ok) out.assign(st->buffer, st->buffer + st->size);
    std::free(st->buffer);
    if (!ok) return Status::fail(ERROR_WRITE_FAULT, std::string("cannot encode JPEG: ") + st->error.message);
    return Status::ok();
}

Status loadImageFile(const std::u16string& path, BitmapRef& out) {
    out.reset();
    std::vector<std::uint8_t> bytes;
    if (Status s = readWholeFile(path, bytes); !s) return s;
    // The format is chosen by the first two bytes, not by the file extension. Files shorter than
    // that, empty ones included, end in the error below.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return decodeBmp(bytes, out);
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return decodeJpeg(bytes, out);
    return Status::fail(ERROR_BAD_FORMAT, toUtf8(path) + " is neither a BMP nor a JPEG picture");
}

Status saveBmpFile(const Bitmap& bitmap, int bitsPerPixel, const std::u16string& path) {
    std::vector<std::uint8_t> bytes;
    // Encoding is finished in memory first, so a refused depth or size returns before the target
    // file is touched.
    if (Status s = encodeBmp(bitmap, bitsPerPixel, bytes); !s) return s;
    return writeBeside(path, bytes);
}

Status saveJpegFile(const Bitmap& bitmap, int quality, const std::u16string& path) {
    std::vector<std::uint8_t> bytes;
    if (Status s = encodeJpeg(bitmap, quality, bytes); !s) return s;
    return writeBeside(path, bytes);
}

}  // namespace platform
