#pragma once

// One interface over the block codecs of the map data files. A compressed
// block names its codec by kind number; one instance of each library codec
// serves the whole program, while each string table owns its own prefix-code
// decoder (see sdc.h).

#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"

namespace base {

/// Codec kinds as data files store them.
inline constexpr int kCompressZLib = 1;
inline constexpr int kCompressLZO = 2;
inline constexpr int kCompressSDC = 3;

class CPCompress {
public:
    virtual ~CPCompress() = default;

    virtual int getKind() const = 0;

    /// `destLength` holds the capacity of `dest` on entry and the bytes produced on return.
    /// Results are the codec's own codes, 0 meaning success.
    [[nodiscard]] virtual HRESULT compress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                                           std::uint32_t sourceLength) = 0;
    [[nodiscard]] virtual HRESULT compressLevel(std::uint8_t* dest, std::uint32_t& destLength,
                                                const std::uint8_t* source, std::uint32_t sourceLength, int level) {
        (void)level;
        return compress(dest, destLength, source, sourceLength);
    }
    [[nodiscard]] virtual HRESULT decompress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                                             std::uint32_t sourceLength) = 0;
};

/// zlib streams; the results are zlib's codes (Z_OK 0, Z_BUF_ERROR -5, Z_DATA_ERROR -3 ...).
class CPZLib : public CPCompress {
public:
    int getKind() const override { return kCompressZLib; }
    [[nodiscard]] HRESULT compress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                                   std::uint32_t sourceLength) override;
    [[nodiscard]] HRESULT compressLevel(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                                        std::uint32_t sourceLength, int level) override;
    /// Never writes past the capacity: a block that would inflate beyond it gives Z_BUF_ERROR.
    [[nodiscard]] HRESULT decompress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                                     std::uint32_t sourceLength) override;
};

/// LZO1X blocks (LZO1X-1 compression); the results are LZO's codes (LZO_E_OK 0, negative on failure).
class CPLZO : public CPCompress {
public:
    CPLZO();
    int getKind() const override { return kCompressLZO; }
    [[nodiscard]] HRESULT compress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                                   std::uint32_t sourceLength) override;
    /// Bounded by the capacity: output that would not fit is LZO_E_OUTPUT_OVERRUN.
    [[nodiscard]] HRESULT decompress(std::uint8_t* dest, std::uint32_t& destLength, const std::uint8_t* source,
                                     std::uint32_t sourceLength) override;

private:
    // The compressor's dictionary, made on the first compression.
    std::vector<std::uint8_t> workMemory_;
};

}  // namespace base
