// The receiver's bytes come from outside: whatever arrives, in whatever
// pieces, the buffer stays within its bounds, the satellite tables keep their
// PRNs in range and no field reader runs past its sentence.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/services/gps_info.h"
#include "device/services/nmea_sentence.h"
#include "device/services/position_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    device::CPNMEABuffer buffer(256);
    device::CPGPSInfo info;
    device::SPPositionHistory history;
    std::size_t at = 0;
    while (at < size) {
        std::size_t room = 0;
        char* into = buffer.getFreeSpace(room);
        if (room == 0) std::abort();
        // Pieces of varying length, as reads of a serial port deliver them.
        const std::size_t piece = std::min({room, size - at, static_cast<std::size_t>(data[at] % 97 + 1)});
        std::copy_n(reinterpret_cast<const char*>(data) + at, piece, into);
        buffer.commit(piece);
        at += piece;
        device::parseSentences(buffer, info, history, static_cast<std::uint32_t>(at));
        if (buffer.used() > buffer.capacity() || buffer.consumed() > buffer.used()) std::abort();
    }
    for (const auto& s : info.inView)
        if (s.prn < -1 || s.prn > device::CPGPSInfo::kSatellites) std::abort();
    if (history.count < 0 || history.count > device::SPPositionHistory::kEntries) std::abort();
    history.predictPosition(1000, 5000, true);
    return 0;
}
