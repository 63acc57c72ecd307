#pragma once
// An output that plays into a WAV file on the host instead of a sound card:
// every block written is appended to the file's samples at once and
// reported done. Later openings append to the same file, so one file holds
// everything said in a run; the header is kept true after every block, and
// a block that the disk cannot take leaves nothing of itself in the file.

#include <filesystem>

#include "platform/audio/wave_out.h"

namespace platform {

class FileWaveOut : public ImmediateWaveOut {
public:
    explicit FileWaveOut(std::filesystem::path path) : path_(std::move(path)) {}
    ~FileWaveOut() override;

    /// kWaveBadFormat for a format other than that of the samples already in the file.
    WaveResult open(const WaveFormat& format, WaveCallback callback, std::uintptr_t instance) override;
    WaveResult write(WaveHeader& header) override;
    WaveResult reset() override;

    /// The format of a WAV file that this output wrote; false when the file holds none.
    static bool readFormat(const std::filesystem::path& path, WaveFormat& format);

private:
    std::filesystem::path path_;
};

}  // namespace platform
