#pragma once

// The viewer's GPS: the receiver reader of the device services reads a serial port, or replays an NMEA file at
// the pace of its fixes, and every sentence that passes its checksum goes on to the kernel's shared fix, which
// converts it, matches it to the route and is drawn by the position marker.

#include "base/containers/ref_count.h"
#include "base/io/serial_port.h"
#include "base/result.h"
#include "data/object.h"
#include "device/services/gps_info.h"
#include "device/services/serial_receiver.h"
#include "routing/gps/gps_data.h"
#include "routing/gps/nmea_message.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace mapviewer {

class CPGPSFeed {
public:
    CPGPSFeed();
    ~CPGPSFeed();
    CPGPSFeed(const CPGPSFeed&) = delete;
    CPGPSFeed& operator=(const CPGPSFeed&) = delete;

    /// Takes the shared fix and shows its marker; the route settings' pull-to-route distance becomes its match
    /// radius. E_FAIL when the kernel has no fix object.
    base::HRESULT bind();

    /// Reads the whole NMEA file at once, as the fixes would have come one after the other: the fix then
    /// holds where the file ends. The number of sentences taken; -1 when the file cannot be read.
    int replayAll(const std::u16string& path);
    /// Replays the file in the background at one epoch a second; false when it cannot be opened.
    bool startTrace(const std::u16string& path);
    /// Reads the port in the background; false when it cannot be opened.
    bool startPort(const base::CPSerialPortSettings& settings);
    void stop();

    /// True once for every batch of sentences that came since the last call (for the window's redraw).
    bool takeNews();
    routing::CPGPSData* fix() const { return fix_; }
    int sentencesTaken() const { return taken_; }

private:
    /// One sentence as the receiver cut it (its line end is dropped); `tick` is when it came.
    void take(std::string_view sentence, std::uint32_t tick);

    device::CPGPSInfo info_;
    device::CPSerialReceiver receiver_;
    routing::CPNMEAMessage message_;
    base::CPSmartPtr<data::CPObject> held_;
    routing::CPGPSData* fix_ = nullptr;
    /// Sentences taken, counted on the reader's thread; the window's timer compares them with those it has seen.
    std::atomic<int> taken_{0};
    int seen_ = 0;
};

}  // namespace mapviewer
