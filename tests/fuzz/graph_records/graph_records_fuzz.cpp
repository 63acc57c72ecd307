// Graph payloads from anywhere, read by all three decoders: every offset,
// count and number may be damaged, and no read may leave the buffer. The
// numbers asked for come from the input's last bytes, and small numbers are
// asked too, so that the walks reach the records that the tables name.

#include "data/file_graph.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void walk(data::CPFileGraph& graph, const std::vector<std::uint32_t>& numbers) {
    for (const std::uint32_t n : numbers) {
        graph.getLeadingLinkCount(n);
        const int entries = graph.getLinkCount(n);
        if (entries < 0 || entries > 15) std::abort();
        for (int j = 0; j < 16; ++j) {
            graph.getNodeEntry(n, j, data::kAllLevels);
            graph.getNodeEntry(n, j, static_cast<int>(n % 7));
            graph.isEntryWithinLevel(n, j, static_cast<int>(n % 7), static_cast<int>((n >> 3) % 8));
        }
        std::int32_t x = 0, y = 0;
        base::ignoreResult(graph.getNodePosition(n, &x, &y, data::kAllLevels),
                           "a fuzzer looks only for crashes, leaks and hangs");
        data::findLinkRecord(graph.getLinkArray(n), n);
        data::findNodeRecord(graph.getNodeIndex(n), n);
        graph.getObjectLinkNumber((n << 8) | static_cast<std::uint32_t>(graph.getVolume()));
        const int run = graph.countObjectLinkEntries(n & 0xFFFFFF);
        if (run < 0) std::abort();
        graph.getObjectLinkAt(n & 0xFFFFFF, static_cast<int>(n % 4));
        graph.getExternalNumber(n & 0xFFFFFF);
        const int level = graph.getNodeLevel(n);
        if (level < 0 || level > 7) std::abort();
        graph.getLinkLevel(n);
        graph.getNodeBoundOfLevel(static_cast<int>(n % 9));
    }
    graph.getNodeBound();
    graph.getLinkBound();
    graph.getExternalNodeArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that the sanitizer sees any read past the end.
    std::vector<std::uint8_t> bytes(data, data + size);
    const base::ByteView buffer(bytes.data(), bytes.size());
    std::vector<std::uint32_t> numbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFFFFFF, 0xFFFFFFFFu};
    for (size_t at = size >= 16 ? size - 16 : 0; at + 4 <= size; at += 4) {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
        numbers.push_back(n);
        numbers.push_back(n & 0xFF);
    }
    const std::size_t header = 0;

    data::CPRegularGraph regular;
    base::ignoreResult(regular.attach(buffer, header, data::kAllLevels),
                       "a fuzzer looks only for crashes, leaks and hangs");
    walk(regular, numbers);

    data::CPPDAGraph compact;
    base::ignoreResult(compact.attach(buffer, header, data::kAllLevels),
                       "a fuzzer looks only for crashes, leaks and hangs");
    walk(compact, numbers);

    data::CPSplittedFileGraph split;
    base::ignoreResult(split.attach(buffer, header, data::kAllLevels),
                       "a fuzzer looks only for crashes, leaks and hangs");
    for (int level = 0; level < data::kGraphLevelCount; ++level)
        base::ignoreResult(split.attachLevel(buffer, header, level),
                           "a fuzzer looks only for crashes, leaks and hangs");
    walk(split, numbers);
    return 0;
}
