#pragma once

// Enhanced metafiles assembled by hand for the tests: a header record, the
// records added one by one, and the end record, each a 32-bit type, a 32-bit
// size in bytes and its fields in little-endian order.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport {

class EmfBuilder {
public:
    enum : std::uint32_t {
        kHeader = 1,
        kPolygon = 3,
        kSetWindowExt = 9,
        kSetViewportExt = 11,
        kEof = 14,
        kSetMapMode = 17,
        kSelectObject = 37,
        kCreatePen = 38,
        kCreateBrush = 39,
        kEllipse = 42,
        kRectangle = 43,
        kPolygon16 = 86,
    };
    static constexpr std::uint32_t kNullPen = 0x80000008u;  // a stock object: the top bit and its number

    /// A picture of `width` by `height` pixels of a device of 1000 pixels a 100 millimetres.
    explicit EmfBuilder(std::int32_t width = 100, std::int32_t height = 100) : width_(width), height_(height) {}

    /// Any record: the type and its 32-bit fields.
    EmfBuilder& record(std::uint32_t type, std::initializer_list<std::uint32_t> fields) {
        put(body_, type);
        put(body_, static_cast<std::uint32_t>(8 + 4 * fields.size()));
        for (std::uint32_t f : fields) put(body_, f);
        ++records_;
        return *this;
    }
    EmfBuilder& solidBrush(std::uint32_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return record(kCreateBrush, {index, 0, rgb(r, g, b), 0});
    }
    EmfBuilder& pen(std::uint32_t index, std::uint32_t width, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return record(kCreatePen, {index, 0, width, 0, rgb(r, g, b)});
    }
    EmfBuilder& select(std::uint32_t index) { return record(kSelectObject, {index}); }
    EmfBuilder& rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        return record(kRectangle, {u(l), u(t), u(r), u(b)});
    }
    EmfBuilder& ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        return record(kEllipse, {u(l), u(t), u(r), u(b)});
    }
    /// A polygon of 16-bit points; `claimed` overrides the point count that the record states.
    EmfBuilder& polygon16(std::initializer_list<std::int16_t> xy, std::uint32_t claimed = 0) {
        const std::uint32_t count = static_cast<std::uint32_t>(xy.size() / 2);
        const std::uint32_t size = 8 + 16 + 4 + 2 * static_cast<std::uint32_t>(xy.size());
        const std::uint32_t padded = (size + 3) & ~3u;
        put(body_, kPolygon16);
        put(body_, padded);
        for (int i = 0; i < 4; ++i) put(body_, 0);
        put(body_, claimed ? claimed : count);
        for (std::int16_t v : xy) body_.push_back(v & 0xFF), body_.push_back(static_cast<std::uint8_t>(v >> 8));
        while (body_.size() % 4) body_.push_back(0);
        ++records_;
        return *this;
    }
    /// A palette carried by the end record.
    EmfBuilder& palette(std::initializer_list<std::uint32_t> entries) {
        palette_ = entries;
        return *this;
    }

    std::vector<std::uint8_t> build() const {
        std::vector<std::uint8_t> eof;
        put(eof, kEof);
        put(eof, static_cast<std::uint32_t>(20 + 4 * palette_.size()));
        put(eof, static_cast<std::uint32_t>(palette_.size()));
        put(eof, 16);
        for (std::uint32_t e : palette_) put(eof, e);
        put(eof, static_cast<std::uint32_t>(20 + 4 * palette_.size()));

        constexpr std::uint32_t kHeaderSize = 88;
        const std::uint32_t total = kHeaderSize + static_cast<std::uint32_t>(body_.size() + eof.size());
        std::vector<std::uint8_t> out;
        put(out, kHeader);
        put(out, kHeaderSize);
        for (std::int32_t v : {0, 0, width_ - 1, height_ - 1}) put(out, u(v));  // bounds, pixels
        // The frame in hundredths of a millimetre: 10 of them a pixel on this device.
        for (std::int32_t v : {0, 0, width_ * 10, height_ * 10}) put(out, u(v));
        put(out, 0x464D4520u);  // " EMF"
        put(out, 0x00010000u);
        put(out, total);
        put(out, records_ + 2);
        put(out, 8);  // handles (16 bits) and a reserved word
        put(out, 0), put(out, 0);
        put(out, static_cast<std::uint32_t>(palette_.size()));
        for (std::int32_t v : {1000, 1000, 100, 100}) put(out, u(v));  // device pixels, millimetres
        out.insert(out.end(), body_.begin(), body_.end());
        out.insert(out.end(), eof.begin(), eof.end());
        return out;
    }

    static std::uint32_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return r | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16);
    }

private:
    static std::uint32_t u(std::int32_t v) { return static_cast<std::uint32_t>(v); }
    static void put(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }

    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint8_t> body_;
    std::vector<std::uint32_t> palette_;
    std::uint32_t records_ = 0;
};

}  // namespace testsupport
