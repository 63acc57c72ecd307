// Bytes from a data folder that lies: descriptor entries, a region's packed
// offset table and a layer table, each read from a block of its exact size.
// Nothing may be read outside the block, and every offset handed out must
// lie inside it.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "data/cache_manager.h"
#include "data/layer_index.h"
#include "data/object_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] % 3;
    data += 1;
    size -= 1;
    auto block = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
    if (size) std::memcpy(block.get(), data, size);
    const base::ByteView bytes(block.get(), size);

    if (kind == 0) {
        data::CPCacheInfoReader in(bytes);
        for (int entry = 0; entry < 8; ++entry) {
            data::SPKVDFCacheInfo info;
            if (base::failed(info.read(in))) break;
            info.valid = true;
            data::CPCacheInfoWriter out;
            (void)info.write(out);  // written for what it must not do; the bytes are not read back
        }
    } else if (kind == 1) {
        data::CPObjectIndex index(bytes);
        if (index.isValid() && index.getTableSize() > size) std::abort();
        for (int slot = 1; slot <= index.getObjectCount(); ++slot) index.getRecordOffset(slot);
    } else {
        data::CPLayerIndex layers;
        const std::size_t tableAt = size ? block[0] % size : 0;
        layers.attach(bytes, block.get() + tableAt);
        for (int layer = -2; layer < 40; ++layer) {
            const std::uint8_t* parcel = nullptr;
            if (base::succeeded(layers.getLayerIfFlagged(0xFF, layer, &parcel)) &&
                (parcel < block.get() || parcel + 11 > block.get() + size)) {
                std::abort();
            }
        }
    }
    return 0;
}
