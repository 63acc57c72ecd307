#pragma once

// The layer table of a mapped data file: {32-bit first layer number, 32-bit
// highest layer number, 32-bit count, then one self-relative 32-bit offset
// per layer number from the first (0x80000000 for none)}. An entry holds at
// its byte 8 the file offset of the layer's parcel, whose byte 10 is the
// layer's class mask. Every read stays inside the mapping.

#include "base/codec/byte_view.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace data {

using base::HRESULT;

class CPLayerIndex {
public:
    CPLayerIndex() = default;
    virtual ~CPLayerIndex() = default;

    /// Moves both pointers by delta bytes when the table is set (the file was
    /// mapped again at another address).
    virtual HRESULT relocate(std::ptrdiff_t delta);

    /// Forgets the table.
    void init();
    /// Sets the mapping and the table once, while they are still unset.
    void attach(base::ByteView mapping, const std::uint8_t* table);
    bool isAttached() const { return m_table != nullptr; }

    /// The layer's parcel; E_FAIL for a number without an entry.
    HRESULT getLayer(int layer, const std::uint8_t** out) const;
    /// As `getLayer`, when the parcel's class mask shares a bit with the low
    /// 8 bits of mask; else null and E_FAIL.
    HRESULT getLayerIfFlagged(std::uint32_t mask, int layer, const std::uint8_t** out) const;
    int getFirstLayer() const;
    int getLayerCount() const;
    /// The highest layer number.
    int getLastLayer() const;

private:
    std::optional<std::int32_t> tableValue(std::size_t offset) const;

    const std::uint8_t* m_base = nullptr;
    std::size_t m_size = 0;
    const std::uint8_t* m_table = nullptr;
};

}  // namespace data
