#include "base/codec/compress.h"

#include <lzo/lzo1x.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace base {

HRESULT CPZLib::compress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                         std::uint32_t sourceLength) {
    uLongf length = destLength;
    const int rc = ::compress(dest, &length, source, sourceLength);
    destLength = static_cast<std::uint32_t>(length);
    return rc;
}

HRESULT CPZLib::compressLevel(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                              std::uint32_t sourceLength, int level) {
    uLongf length = destLength;
    const int rc = ::compress2(dest, &length, source, sourceLength, level);
    destLength = static_cast<std::uint32_t>(length);
    return rc;
}

HRESULT CPZLib::decompress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                           std::uint32_t sourceLength) {
    uLongf length = destLength;
    const int rc = ::uncompress(dest, &length, source, sourceLength);
    destLength = static_cast<std::uint32_t>(length);
    return rc;
}

CPLZO::CPLZO() {
    if (lzo_init() != LZO_E_OK) std::printf("CPLZO internal error - lzo_init() failed !!!\n");
}

HRESULT CPLZO::compress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                        std::uint32_t sourceLength) {
    // The dictionary holds one pointer-sized slot per hash entry, so its size
    // follows the machine word; a fixed 64 KB would be too small on 64 bits.
    if (workMemory_.empty()) workMemory_.resize(LZO1X_1_MEM_COMPRESS);
    // The compressor does not check its output bound; a capacity below the
    // worst case is served through a buffer of that size.
    const std::size_t worstCase = std::size_t{sourceLength} + sourceLength / 16 + 64 + 3;
    lzo_uint produced = 0;
    if (destLength >= worstCase) {
        const int rc = lzo1x_1_compress(source, sourceLength, dest, &produced, workMemory_.data());
        destLength = static_cast<std::uint32_t>(produced);
        return rc;
    }
    std::vector<std::uint8_t> spill(worstCase);
    const int rc = lzo1x_1_compress(source, sourceLength, spill.data(), &produced, workMemory_.data());
    if (rc != LZO_E_OK) return rc;
    if (produced > destLength) return LZO_E_OUTPUT_OVERRUN;
    std::memcpy(dest, spill.data(), produced);
    destLength = static_cast<std::uint32_t>(produced);
    return LZO_E_OK;
}

HRESULT CPLZO::decompress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                          std::uint32_t sourceLength) {
    lzo_uint produced = destLength;
    const int rc = lzo1x_decompress_safe(source, sourceLength, dest, &produced, nullptr);
    destLength = static_cast<std::uint32_t>(produced);
    return rc;
}

}  // namespace base
