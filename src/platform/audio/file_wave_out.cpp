/*
 * Appends volume-scaled PCM blocks to a WAV file behind a fixed 44-byte header. open() either
 * accepts the header already there or writes one for zero samples; write() then reopens the file
 * for each block, adds the samples at its end and patches the two size fields. No file handle is
 * kept between calls, so the file's own length is the record of how much it holds. header() and
 * readFormat() use the same fixed offsets and must stay in step.
 */
#include "platform/audio/file_wave_out.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace platform {

namespace {

/// A canonical PCM file: "RIFF", size, "WAVE", a 16-byte "fmt " chunk, "data", size.
constexpr std::uint32_t kHeaderSize = 44;
constexpr std::uint32_t kRiffSizeAt = 4;
constexpr std::uint32_t kFormatAt = 20;
constexpr std::uint32_t kDataSizeAt = 40;

void put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
// Little-endian whatever the host's byte order: 22050 (0x5622) is stored as 22 56 00 00.
void put32(std::uint8_t* at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}
std::uint32_t get16(const std::uint8_t* at) { return at[0] | (at[1] << 8); }
std::uint32_t get32(const std::uint8_t* at) { return get16(at) | (get16(at + 2) << 16); }

std::vector<std::uint8_t> header(const WaveFormat& f, std::uint32_t dataBytes) {
    std::vector<std::uint8_t> h(kHeaderSize);
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 36 for a file without samples, 1036 for one with
    // 1000 bytes of them.
    put32(&h[kRiffSizeAt], kHeaderSize - 8 + dataBytes);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);
    put16(&h[kFormatAt], f.formatTag);
    put16(&h[22], f.channels);
    put32(&h[24], f.samplesPerSec);
    put32(&h[28], f.avgBytesPerSec);
    put16(&h[32], f.blockAlign);
    put16(&h[34], f.bitsPerSample);
    std::memcpy(&h[36], "data", 4);
    put32(&h[kDataSizeAt], dataBytes);
    return h;
}

// The average byte rate is not compared, so a difference there alone does not refuse a file; its
// header keeps the rate it was created with.
bool sameFormat(const WaveFormat& a, const WaveFormat& b) {
    return a.formatTag == b.formatTag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
           a.bitsPerSample == b.bitsPerSample && a.blockAlign == b.blockAlign;
}

}  // namespace

// close() sends WOM_CLOSE, so the callback and its instance value must still be usable when an
// open output is destroyed.
FileWaveOut::~FileWaveOut() {
    if (isOpen()) close();
}

bool FileWaveOut::readFormat(const std::filesystem::path& path, WaveFormat& format) {
    std::ifstream file(path, std::ios::binary);
    std::uint8_t h[kHeaderSize];
    if (!file.read(reinterpret_cast<char*>(h), kHeaderSize)) return false;
    // Only the exact layout passes: a WAV file with another chunk before its samples is turned
    // down. format is untouched on failure.
    if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVEfmt ", 8) != 0 || std::memcmp(h + 36, "data", 4))
        return false;
    format.formatTag = static_cast<std::uint16_t>(get16(h + kFormatAt));
    format.channels = static_cast<std::uint16_t>(get16(h + 22));
    format.samplesPerSec = get32(h + 24);
    format.avgBytesPerSec = get32(h + 28);
    format.blockAlign = static_cast<std::uint16_t>(get16(h + 32));
    format.bitsPerSample = static_cast<std::uint16_t>(get16(h + 34));
    return true;
}

WaveResult FileWaveOut::open(const WaveFormat& format, WaveCallback callback, std::uintptr_t instance) {
    // Checked before the file is touched, so that a refused format neither creates nor truncates
    // it.
    if (const WaveResult r = checkOpen(format); r != kWaveOk) return r;
    WaveFormat existing;
    if (readFormat(path_, existing)) {
        if (!sameFormat(existing, format)) return kWaveBadFormat;
    } else {
        // Whatever readFormat turned down ends up here, a missing file as well as one with other
        // contents, which is then replaced.
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        const auto h = header(format, 0);
        if (!file.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size())))
            return kWaveBadDevice;
    }
    opened(format, callback, instance);
    return kWaveOk;
}

namespace {

/// Sets the two sizes of the header for that many bytes of samples.
void writeSizes(std::fstream& file, std::uint32_t dataBytes) {
    std::uint8_t size[4];
    put32(size, kHeaderSize - 8 + dataBytes);
    file.seekp(kRiffSizeAt);
    file.write(reinterpret_cast<const char*>(size), 4);
    put32(size, dataBytes);
    file.seekp(kDataSizeAt);
    file.write(reinterpret_cast<const char*>(size), 4);
}

}  // namespace

WaveResult FileWaveOut::write(WaveHeader& header) {
    if (const WaveResult r = checkWrite(header); r != kWaveOk) return r;
    // The caller's bytes are const, so the volume is applied to a copy.
    std::vector<std::byte> samples(header.data, header.data + header.length);
    scale(samples.data(), samples.size(), format());
    std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(0, std::ios::end);
    const std::streamoff end = file.tellp();
    if (!file || end < std::streamoff(kHeaderSize)) return kWaveError;
    file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    // The sizes follow from the file's length before this block: with 1044 bytes there and a block
    // of 500, the data size becomes 1500 and the RIFF size 1536.
    writeSizes(file, static_cast<std::uint32_t>(end) - kHeaderSize + header.length);
    // Flushing brings a failed disk write to light before the check below.
    file.flush();
    if (!file) {
        // A block that did not fit (a full disk) leaves no part of itself behind, for the next block to follow.
        file.close();
        // The stream is closed before the cut, since bytes left in its buffer could otherwise be
        // written after it. The failed block is neither marked done nor reported to the callback.
        std::error_code ignored;
        std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(end), ignored);
        std::fstream again(path_, std::ios::binary | std::ios::in | std::ios::out);
        writeSizes(again, static_cast<std::uint32_t>(end) - kHeaderSize);
        return kWaveError;
    }
    file.close();
    finished(header);
    return kWaveOk;
}

// Nothing is queued, because write() finishes its block before it returns.
WaveResult FileWaveOut::reset() { return isOpen() ? kWaveOk : kWaveNotOpen; }

}  // namespace platform
