// An icon sheet read from arbitrary picture and table bytes and entered into the icon index twice, as two pages:
// every icon id of the sheet is found, on the first page, and the index stays sorted by id.

#include "device/renderer/glyph_sheet.h"
#include "device/renderer/icon_set.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The index is sorted in place; sheets of thousands of icons only make a run slow.
    if (size < 2 || size > 16384) return 0;
    const std::size_t split = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
    const std::span<const std::uint8_t> bytes(data + 2, size - 2);
    const std::unique_ptr<device::CPGLGlyphSheet> sheet(
        device::CPGLGlyphSheet::read(bytes.first(split), bytes.subspan(split)));
    if (!sheet) return 0;
    device::CPGLIconSet icons(nullptr);
    if (!icons.indexSheet(sheet.get(), 0) || !icons.indexSheet(sheet.get(), 1)) std::abort();
    std::uint32_t previous = 0;
    for (const auto& entry : icons.m_index) {
        if (entry.id == 0) break;
        if (entry.id < previous) std::abort();
        previous = entry.id;
    }
    if (const std::uint16_t* ids = sheet->getCharMap()) {
        for (std::int32_t i = 0; i < sheet->getGlyphCount(); ++i) {
            const auto* found = icons.findIcon(ids[i]);
            if (ids[i] != 0 && (!found || found->id != ids[i] || found->page != 0)) std::abort();
        }
    }
    return 0;
}
