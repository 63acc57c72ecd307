#include "base/codec/kvdf_scrambler.h"

#include <algorithm>

namespace base {

std::int32_t xorWithKey(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length,
                        const std::uint8_t* key, std::int32_t keyLength) {
    for (std::int32_t i = 0; i < length; ++i) destination[i] = key[i % keyLength] ^ source[i];
    return length;
}

std::int32_t scrambleKvdfText(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length) {
    return xorWithKey(destination, source, length, kKvdfScrambleKey, 8);
}

std::int32_t scrambleKvdfTextZ(std::uint8_t* destination, std::int32_t count, const std::uint8_t* source,
                               bool stopAtSourceZero) {
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t plain = source[i];
        destination[i] = kKvdfScrambleKey[i % 8] ^ plain;
        if ((stopAtSourceZero ? plain : destination[i]) == 0) return i;
    }
    return -1;
}

std::uint8_t* unmaskKvdfFileGuid(const std::uint8_t* header, std::uint8_t* out) {
    for (int i = 0; i < 16; ++i) out[i] = header[46 + i] ^ header[30 + i];
    return out;
}

HRESULT unmaskKvdfFileGuid(ByteView header, std::uint8_t* out) {
    const std::uint8_t* bytes = header.at(0, 62);
    if (!bytes) return kErrPastEnd;
    unmaskKvdfFileGuid(bytes, out);
    return S_OK;
}

HRESULT readKvdfText(ByteView record, char* buffer, std::int32_t limit, std::int32_t& restored) {
    restored = 0;
    if (limit < 0) return E_INVALIDARG;
    buffer[0] = 0;
    const auto length = record.read<std::uint16_t>(0);
    if (!length) return kErrPastEnd;
    const std::uint8_t* text = record.at(2, *length);
    if (!text) return kErrPastEnd;
    const std::int32_t n = std::min<std::int32_t>(*length, limit);
    scrambleKvdfText(reinterpret_cast<std::uint8_t*>(buffer), text, n);
    buffer[n] = 0;
    restored = n;
    return S_OK;
}

HRESULT readKvdfString(ByteView area, std::uint32_t offset, std::string& out) {
    out.clear();
    const auto tail = area.from(offset);
    if (!tail) return kErrPastEnd;
    for (std::size_t i = 0; i < tail->size(); ++i) {
        const char c = static_cast<char>(kKvdfScrambleKey[i % 8] ^ tail->data()[i]);
        if (c == 0) return S_OK;
        out.push_back(c);
    }
    out.clear();
    return kErrPastEnd;
}

HRESULT readKvdfCacheText(ByteView bytes, std::string& out, std::size_t& consumed) {
    out.clear();
    consumed = 0;
    const auto length = bytes.read<std::uint8_t>(0);
    if (!length) return kErrPastEnd;
    if (*length == 0) {
        consumed = 1;
        return S_OK;
    }
    const std::uint8_t* text = bytes.at(1, *length + 1u);
    if (!text) return kErrPastEnd;
    std::string plain(*length + 1u, '\0');
    const std::int32_t end = scrambleKvdfTextZ(reinterpret_cast<std::uint8_t*>(plain.data()), *length + 1, text, false);
    // A terminator before the stated length shortens the text; none at all
    // leaves the stated length.
    plain.resize(end < 0 ? *length : static_cast<std::size_t>(end));
    out = std::move(plain);
    consumed = 1u + *length + 1u;
    return S_OK;
}

}  // namespace base
