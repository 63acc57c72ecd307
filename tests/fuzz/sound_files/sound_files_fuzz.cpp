// Voice files and the sound configuration come from the device's storage:
// whatever they hold, the WAV tags and format are read inside the file, the
// archive form of the configuration ends in a result code, and every set read
// keeps its sounds reachable.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/io/mem_file.h"
#include "device/services/sound_config.h"
#include "device/services/sound_item.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<std::uint32_t>(size);
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    const device::SPWaveTags tags = device::findWaveTags(bytes, length);
    if (tags.formatOffset < 0 || tags.dataOffset < 0) std::abort();
    if (tags.dataOffset != 0 && std::uint32_t(tags.dataOffset) + 4 > length) std::abort();
    platform::WaveFormat format;
    if (device::readWaveFormat(bytes, length, tags.formatOffset, format))
        (void)device::waveDuration(static_cast<std::uint32_t>(size), format);

    std::vector<std::uint8_t> copy(data, data + size);
    base::CPMemFile file(copy.data(), length);
    device::CPSoundConfig config;
    // Damaged input may well fail to load; what is loaded must hold together.
    (void)config.loadSbf(u"\\Sounds\\", &file);
    for (int slot = 0; slot < device::kMaxSoundSets; ++slot) {
        const device::CPSoundSet* set = config.getSet(slot);
        if (!set) continue;
        for (const auto& [id, sound] : set->sounds)
            if (!sound || sound->id != id) std::abort();
    }
    base::CPMemFile again(copy.data(), length);
    device::CPSoundConfig xml;
    (void)xml.loadXml(u"\\Sounds\\", &again);
    return 0;
}
