#pragma once
// The device's GPS receiver for the window tests: a pseudo terminal that the device names as its serial port.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/nmea_trace.h"

namespace wendarwindow {

/// The device's GPS receiver on a pseudo terminal: once a second it sends the next epoch of the drive it was
/// given, or a sentence without a fix while it has none, as a receiver does under an open sky before its first fix.
class PseudoReceiver {
public:
    PseudoReceiver() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        port_ = ptsname(master_);
        feeder_ = std::thread([this] { feed(); });
    }
    ~PseudoReceiver() {
        stop_ = true;
        if (feeder_.joinable()) feeder_.join();
        if (master_ >= 0) close(master_);
    }
    PseudoReceiver(const PseudoReceiver&) = delete;
    PseudoReceiver& operator=(const PseudoReceiver&) = delete;

    /// The terminal's path, to be named as the device's port; empty when none could be made.
    const std::string& port() const { return port_; }
    void drive(std::vector<std::vector<std::string>> epochs) {
        std::lock_guard<std::mutex> lock(mutex_);
        epochs_ = std::move(epochs);
        next_ = 0;
    }

private:
    void feed() {
        static const std::string kNoFix =
            testsupport::nmeaSentence({"GPRMC", "", "V", "", "", "", "", "", "", "", "", ""});
        while (!stop_) {
            std::string text;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (next_ < epochs_.size())
                    for (const std::string& line : epochs_[next_++]) text += line + "\r\n";
                else if (epochs_.empty())
                    text = kNoFix + "\r\n";
            }
            if (!text.empty() && write(master_, text.data(), text.size()) < 0) {
                // Nobody has the port open: the words are lost, as on a real line.
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }

    int master_ = -1;
    std::string port_;
    std::thread feeder_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::vector<std::string>> epochs_;
    std::size_t next_ = 0;
};

/// The owner's settings for a receiver on the device's first serial port.
inline constexpr char kReceiverSettings[] = "[Wendar\\GPS]\nCOM_Port=COM1:\nCOM_BaudRate=4800\nWorkWithoutGPS=0\n";

/// Names the receiver's terminal as the device's first serial port, in the device's own description.
inline void connectReceiver(const std::filesystem::path& device, const PseudoReceiver& receiver) {
    std::ofstream(device / "device.ini", std::ios::app) << "\n[Ports]\nCOM1:=" << receiver.port() << "\n";
}

/// An RMC sentence of a receiver that stands still at a place, in degrees north and east.
inline std::string nmeaStandingAt(double latitude, double longitude) {
    const auto field = [](double degrees, int width) {
        const int whole = static_cast<int>(degrees);
        char text[32];
        std::snprintf(text, sizeof text, "%0*d%07.4f", width, whole, (degrees - whole) * 60.0);
        return std::string(text);
    };
    return testsupport::nmeaSentence(
        {"GPRMC", "120000.00", "A", field(latitude, 2), "N", field(longitude, 3), "E", "0.0", "0.0", "291226", "", ""});
}

}  // namespace wendarwindow
