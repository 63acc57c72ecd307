// Cache descriptors lie beside the data files and may be damaged or left
// half-written: whatever they hold, reading them ends in a result code, and
// every entry that was read can be looked up. Most inputs carry a checksum
// that matches, so that the entries behind the header are reached.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../support/scratch_file.h"
#include "base/codec/packed_record.h"
#include "data/cache_manager.h"

namespace {

constexpr char kSignature[10] = "WENDAR_CM";
constexpr std::size_t kCrcOffset = 14;
constexpr std::size_t kCrcStart = 18;

/// The descriptor with a sound header in front of the body, its checksum over the body.
std::vector<std::uint8_t> withHeader(const std::uint8_t* body, std::size_t size) {
    std::vector<std::uint8_t> file(kCrcStart);
    std::memcpy(file.data(), kSignature, sizeof kSignature);
    std::memcpy(file.data() + sizeof kSignature, &data::kCacheDescriptorVersion, 4);
    file.insert(file.end(), body, body + size);
    const std::uint32_t crc = base::computeCrc32(file.data() + kCrcStart, file.size() - kCrcStart);
    std::memcpy(file.data() + kCrcOffset, &crc, 4);
    return file;
}

std::unique_ptr<data::CPCacheManager> managerOfKind(std::uint8_t kind) {
    switch (kind % 3) {
    case 0:
        return std::make_unique<data::CPKVDFCacheManager>();
    case 1:
        return std::make_unique<data::CPQSICacheManager>();
    default:
        return std::make_unique<data::CPKVGCacheManager>();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const fuzzsupport::ScratchFile scratch("cache_descriptor", ".kcf");
    const std::uint8_t choice = data[0];
    // One input in eight is written as it came, header and all.
    const auto file =
        (choice & 0x38) == 0 ? std::vector<std::uint8_t>(data + 1, data + size) : withHeader(data + 1, size - 1);
    scratch.write(file);

    const auto manager = managerOfKind(choice);
    const std::u16string path = scratch.dataPath();
    if (base::succeeded(manager->read(path.c_str())) && manager->isLoaded()) {
        data::SPCacheInfo* info = nullptr;
        base::ignoreResult(manager->findInfo(u"\\maps\\town.kvdf", &info),
                           "a fuzzer looks only for crashes, leaks and hangs");
        base::ignoreResult(manager->checkFolder(u"\\no such folder"),
                           "a fuzzer looks only for crashes, leaks and hangs");
    }
    return 0;
}
