/*
 * Finds a layer's parcel in a mapped file by its layer number and hands out a pointer into the
 * mapping. attach supplies mapping and table; before that, lookups fail or give defaults.
 * tableValue reads the header numbers for the other methods, and getLayer follows two offsets from
 * there to the parcel.
 */
#include "data/layer_index.h"

namespace data {

using base::E_FAIL;
using base::S_OK;

namespace {

constexpr std::uint32_t kNoOffset = 0x80000000u;
constexpr std::size_t kEntriesOffset = 12;
constexpr std::size_t kParcelOffsetInEntry = 8;
constexpr std::size_t kClassMaskOffset = 10;

}  // namespace

HRESULT CPLayerIndex::relocate(std::ptrdiff_t delta) {
    if (!m_table) return S_OK;
    m_base += delta;
    m_table += delta;
    return S_OK;
}

void CPLayerIndex::init() {
    m_base = nullptr;
    m_size = 0;
    m_table = nullptr;
}

void CPLayerIndex::attach(base::ByteView mapping, const std::uint8_t* table) {
    // The first table stays until init clears both pointers; a call before that changes nothing.
    if (m_table || m_base) return;
    m_base = mapping.data();
    m_size = mapping.size();
    m_table = table;
}

std::optional<std::int32_t> CPLayerIndex::tableValue(std::size_t offset) const {
    // A table below the base would make the unsigned subtraction wrap to a huge offset.
    if (!m_table || m_table < m_base) return std::nullopt;
    const base::ByteView mapping(m_base, m_size);
    return mapping.read<std::int32_t>(static_cast<std::size_t>(m_table - m_base) + offset);
}

int CPLayerIndex::getFirstLayer() const { return tableValue(0).value_or(0); }
// Without a table the range is 0 to -1, so a loop over it runs zero times.
int CPLayerIndex::getLastLayer() const { return tableValue(4).value_or(-1); }
int CPLayerIndex::getLayerCount() const { return tableValue(8).value_or(0); }

HRESULT CPLayerIndex::getLayer(int layer, const std::uint8_t** out) const {
    *out = nullptr;
    const auto first = tableValue(0);
    const auto last = tableValue(4);
    if (!first || !last || layer < *first || layer > *last) return E_FAIL;
    // With the table at 100, first layer 5 and layer 7, the field is at 100 + 12 + 4 * 2 = 120.
    const std::size_t field = static_cast<std::size_t>(m_table - m_base) + kEntriesOffset +
                              4 * static_cast<std::size_t>(std::int64_t{layer} - *first);
    const base::ByteView mapping(m_base, m_size);
    const auto relative = mapping.read<std::uint32_t>(field);
    if (!relative || *relative == kNoOffset) return E_FAIL;
    // The offset is signed and counts from its own field: 40 read at 120 gives entry 160.
    const std::int64_t entry = static_cast<std::int64_t>(field) + static_cast<std::int32_t>(*relative);
    if (entry < 0) return E_FAIL;
    const auto parcel = mapping.read<std::uint32_t>(static_cast<std::size_t>(entry) + kParcelOffsetInEntry);
    // Eleven bytes must fit, because getLayerIfFlagged reads byte 10 without a check of its own.
    if (!parcel || !mapping.has(*parcel, kClassMaskOffset + 1)) return E_FAIL;
    *out = m_base + *parcel;
    return S_OK;
}

HRESULT CPLayerIndex::getLayerIfFlagged(std::uint32_t mask, int layer, const std::uint8_t** out) const {
    const HRESULT hr = getLayer(layer, out);
    if (base::failed(hr)) return hr;
    if (((*out)[kClassMaskOffset] & (mask & 0xFFu)) == 0) {
        *out = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace data
