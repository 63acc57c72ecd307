/*
 * Appends records as little-endian 16-bit words to one byte buffer, in the order of the chained
 * calls. build() copies that buffer between a new header and the end record and leaves the builder
 * unchanged, so it can be called again.
 */
#pragma once

// Windows metafiles assembled by hand, record by record, for the tests.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace styling::testing {

class WmfBuilder {
public:
    // The size counts 16-bit words, two for itself and one for the function: a rectangle with four
    // parameters states 7.
    WmfBuilder& record(std::uint16_t function, std::initializer_list<std::int16_t> words) {
        put32(static_cast<std::uint32_t>(3 + words.size()));
        put16(function);
        for (std::int16_t w : words) put16(static_cast<std::uint16_t>(w));
        ++records_;
        return *this;
    }
    // The format stores these parameters last first, so the height precedes the width.
    WmfBuilder& windowExt(std::int16_t w, std::int16_t h) { return record(0x020C, {h, w}); }
    WmfBuilder& solidBrush(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return record(0x02FC, {0, static_cast<std::int16_t>(r | (g << 8)), b, 0});
    }
    WmfBuilder& select(std::int16_t index) { return record(0x012D, {index}); }
    WmfBuilder& rectangle(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b) {
        return record(0x041B, {b, r, t, l});
    }
    /// The file: header and records, with the end record; placeable files get the 22-byte header first.
    std::vector<std::uint8_t> build(bool placeable, std::int16_t width = 0, std::int16_t height = 0) const {
        std::vector<std::uint8_t> out;
        auto p16 = [&](std::uint16_t v) { out.push_back(v & 0xFF), out.push_back(v >> 8); };
        auto p32 = [&](std::uint32_t v) { p16(v & 0xFFFF), p16(v >> 16); };
        if (placeable) {
            p32(0x9AC6CDD7u);
            p16(0);
            p16(0), p16(0), p16(static_cast<std::uint16_t>(width)), p16(static_cast<std::uint16_t>(height));
            p16(1440);
            p32(0);
            p16(0);
        }
        // The placeable header is not counted: one rectangle gives 9 + 7 + 3 = 19 words.
        const std::uint32_t words = 9 + static_cast<std::uint32_t>(body_.size() / 2) + 3;
        p16(1), p16(9), p16(0x0300), p32(words), p16(8), p32(16), p16(0);
        out.insert(out.end(), body_.begin(), body_.end());
        p32(3), p16(0);
        return out;
    }

private:
    void put16(std::uint16_t v) { body_.push_back(v & 0xFF), body_.push_back(v >> 8); }
    void put32(std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); }
    std::vector<std::uint8_t> body_;
    int records_ = 0;
};

}  // namespace styling::testing
