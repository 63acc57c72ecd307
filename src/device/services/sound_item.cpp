/*
 * Reads WAV files whole and plays each as one block on an output shared by the process. play loads
 * the file if needed: findWaveTags locates the chunks, readWaveFormat decodes the format, and a
 * header pointing into the item's bytes goes to the output, which is opened first when it is not
 * open. waveOutDone sets the event given at opening, and release unprepares the block, closes the
 * output and frees the bytes. The output must be released before an item of another format can
 * play.
 */
#include "device/services/sound_item.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "base/io/disk_file.h"
#include "device/services/device_services.h"
#include "platform/os/clock.h"

namespace device {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

namespace {

/// Tags are found only where a signed 16-bit offset reaches.
constexpr std::uint32_t kTagLimit = 32768;
// "RIFF", a size and "WAVE" fill the first twelve bytes of a WAV file, so the first chunk starts
// here. Format offsets are counted from this point and are 0 when the format chunk comes first.
constexpr std::uint32_t kFormatSearchStart = 12;
/// The data tag cannot lie before the end of the smallest format chunk.
constexpr std::uint32_t kDataSearchDistance = 34;
// Added to the format offset: twelve header bytes, four for the tag and four for the chunk size.
constexpr std::uint32_t kFormatBodyOffset = 20;
// The six fields readWaveFormat takes: 2 + 2 + 4 + 4 + 2 + 2 bytes.
constexpr std::uint32_t kFormatBodySize = 16;
/// How long the completion waits for a header that is reported done but not yet marked so.
constexpr int kDoneFlagTries = 1000;

/// The shared output and the format it was opened with. Items play from the playlist's worker and are released
/// from the caller's thread, so the output is taken under a lock.
struct SPSharedOutput {
    // Not recursive: code holding it must not call CPWaveItem::release or setWaveOutputs, which
    // take it themselves.
    std::mutex lock;
    SPWaveOutputs outputs;
    std::unique_ptr<platform::WaveOut> device;
    platform::WaveFormat format;
};

SPSharedOutput& sharedOutput() {
    static SPSharedOutput output;
    return output;
}

// WAV numbers have their low byte first. Joining single bytes works for any machine order and
// alignment: 44 AC 00 00 in hexadecimal gives 0xAC44, or 44100.
std::uint32_t readU32(const std::byte* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t readU16(const std::byte* p) { return std::uint16_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8); }

bool formatsEqual(const platform::WaveFormat& a, const platform::WaveFormat& b) {
    // The extra size is not compared.
    return a.formatTag == b.formatTag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
           a.avgBytesPerSec == b.avgBytesPerSec && a.blockAlign == b.blockAlign && a.bitsPerSample == b.bitsPerSample;
}

// The buffer is left empty on failure, because isLoaded takes a non-empty buffer as the sign of a
// loaded file. That is also why an empty file counts as a failure.
bool readWholeFile(const char16_t* path, std::vector<std::byte>& bytes) {
    bytes.clear();
    if (!path) return false;
    base::CPDiskFile file;
    if (base::failed(file.open(path, base::kFileRead | base::kFileShareRead))) return false;
    std::uint32_t length = 0;
    if (base::failed(file.getLength(length)) || length == 0 || length > 0x7FFFFFFFu) return false;
    bytes.resize(length);
    std::uint32_t done = 0;
    const HRESULT hr = file.read(bytes.data(), length, &done);
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    // A short read is refused as well, so the buffer's size matches what was really read.
    if (base::failed(hr) || done != length) {
        bytes.clear();
        return false;
    }
    return true;
}

/// The output's completion: sets the done event of the item whose block has been played.
void waveOutDone(platform::WaveOut*, std::uint32_t message, std::uintptr_t instance, platform::WaveHeader* header) {
    if (message != platform::WOM_DONE || !header) return;
    // Sleeps a millisecond per try, so roughly a second at most, and then sets the event even
    // without the flag; whoever waits for it is not held up for good.
    for (int i = 0; i < kDoneFlagTries && !(header->flags & platform::kWaveHeaderDone); ++i) platform::sleepMs(1);
    if (auto* event = reinterpret_cast<platform::Event*>(instance)) event->set();
}

}  // namespace

SPWaveOutputs soundCardOutputs() {
    return {[] { return platform::AlsaWaveOut::deviceCount(); },
            [] { return std::unique_ptr<platform::WaveOut>(new platform::AlsaWaveOut()); }};
}

void setWaveOutputs(SPWaveOutputs outputs) {
    auto& shared = sharedOutput();
    std::lock_guard lock(shared.lock);
    shared.outputs = std::move(outputs);
}

// --- Tags and durations ---------------------------------------------------------------------------------------------

SPWaveTags findWaveTags(const std::byte* bytes, std::uint32_t length) {
    SPWaveTags tags;
    // Tested before the subtractions below, since the lengths are unsigned and length - 3 would
    // wrap to a huge number for a shorter file.
    if (!bytes || length < 4) return tags;
    if (length - 3 > kFormatSearchStart) {
        const std::uint32_t end = std::min(length - 3, kTagLimit);
        for (std::uint32_t i = kFormatSearchStart; i < end; ++i) {
            // This scans byte by byte rather than from chunk to chunk, and the first hit counts.
            // Only three letters are compared, so the tag's fourth character does not matter.
            if (std::memcmp(bytes + i, "fmt", 3) == 0) {
                tags.formatOffset = static_cast<std::int16_t>(i - kFormatSearchStart);
                break;
            }
        }
    }
    const std::uint32_t end = std::min(length - 4, kTagLimit);
    // In the plainest file the format offset is 0, so the search starts at byte 34 and finds the
    // tag at 36, behind a 16-byte format body that began at 20.
    for (std::uint32_t i = std::uint32_t(tags.formatOffset) + kDataSearchDistance; i < end; ++i) {
        if (std::memcmp(bytes + i, "data", 4) == 0) {
            tags.dataOffset = static_cast<std::int16_t>(i);
            break;
        }
    }
    return tags;
}

bool readWaveFormat(const std::byte* bytes, std::uint32_t length, std::int16_t formatOffset,
                    platform::WaveFormat& format) {
    const std::uint32_t at = std::uint32_t(formatOffset) + kFormatBodyOffset;
    // The sum is made in 64 bits so that it cannot wrap. With offset 0 the body covers bytes 20 to
    // 35, so the file needs at least 36 bytes.
    if (!bytes || formatOffset < 0 || std::uint64_t(at) + kFormatBodySize > length) return false;
    const std::byte* body = bytes + at;
    format.formatTag = readU16(body);
    format.channels = readU16(body + 2);
    format.samplesPerSec = readU32(body + 4);
    format.avgBytesPerSec = readU32(body + 8);
    format.blockAlign = readU16(body + 12);
    format.bitsPerSample = readU16(body + 14);
    format.extraSize = 0;
    return true;
}

std::uint32_t waveDuration(std::uint32_t dataBytes, const platform::WaveFormat& format) {
    // The division drops the remainder: 176400 bytes per second count as 176 per millisecond, so
    // 1764000 bytes give 10022 ms instead of 10000.
    const std::uint32_t bytesPerMs = format.avgBytesPerSec / 1000;
    if (dataBytes == 0 || bytesPerMs == 0) return 0;
    return dataBytes / bytesPerMs;
}

namespace {

/// The data size stored behind the data tag; 0 when the file is too short for it.
std::uint32_t storedDataSize(const std::vector<std::byte>& bytes, std::int16_t dataOffset) {
    // The size follows the four letters of the tag: a tag at 36 has its size in bytes 40 to 43.
    const std::uint64_t at = std::uint64_t(std::uint16_t(dataOffset)) + 4;
    if (at + 4 > bytes.size()) return 0;
    return readU32(bytes.data() + at);
}

}  // namespace

// --- Items ----------------------------------------------------------------------------------------------------------

CPSoundItem::CPSoundItem(const char16_t* fileName) {
    if (fileName && *fileName) {
        fileName_ = fileName;
        hasName_ = true;
    }
}

CPSoundItem::~CPSoundItem() = default;

CPWaveItem::CPWaveItem(const char16_t* fileName) : CPSoundItem(fileName) {}

CPWaveItem::~CPWaveItem() { (void)release(true); }  // it cannot fail

bool CPWaveItem::load() {
    if (!readWholeFile(getFileName(), bytes_)) return false;
    const std::uint32_t length = static_cast<std::uint32_t>(bytes_.size());
    const SPWaveTags tags = findWaveTags(bytes_.data(), length);
    formatOffset_ = tags.formatOffset;
    dataOffset_ = tags.dataOffset;
    // A file too short to hold a format body has nothing to play; it is not read past its end.
    if (!readWaveFormat(bytes_.data(), length, formatOffset_, format_)) {
        (void)release(false);  // it cannot fail
        return false;
    }
    return true;
}

std::uint32_t CPWaveItem::getDuration() {
    // A known duration outlives release, which does not reset it. A result of 0 is not treated as
    // known and is worked out again on the next call.
    if (duration_ > 0) return duration_;
    if (isLoaded() && format_.avgBytesPerSec != 0) {
        duration_ = waveDuration(storedDataSize(bytes_, dataOffset_), format_);
        return duration_;
    }
    // Estimates must not keep the file in memory: it is read into a temporary buffer.
    std::vector<std::byte> bytes;
    if (!readWholeFile(getFileName(), bytes)) return 0;
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    const SPWaveTags tags = findWaveTags(bytes.data(), length);
    platform::WaveFormat format;
    if (!readWaveFormat(bytes.data(), length, tags.formatOffset, format)) return 0;
    duration_ = waveDuration(storedDataSize(bytes, tags.dataOffset), format);
    return duration_;
}

HRESULT CPWaveItem::play(platform::Event* doneEvent) {
    // Must come before the lock below: a load that finds no format calls release, which takes the
    // same lock and would block on it.
    if (!isLoaded() && !load()) return E_FAIL;

    header_ = {};
    // Skips the tag and its size, so a tag at 36 puts the samples at 44. The length is then capped
    // by what the file holds: in a 1000-byte file with a stored size of 5000, 956 bytes are
    // played.
    const std::uint64_t start = std::uint64_t(std::uint16_t(dataOffset_)) + 8;
    if (start < bytes_.size()) {
        header_.data = bytes_.data() + start;
        const std::uint64_t available = bytes_.size() - start;
        header_.length =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(storedDataSize(bytes_, dataOffset_), available));
    }

    auto& shared = sharedOutput();
    std::lock_guard lock(shared.lock);
    if (!shared.device || !shared.device->isOpen()) {
        // Without a count function the sound cards are used. The devices are tried in turn until
        // one opens with this item's format.
        const SPWaveOutputs outputs = shared.outputs.count ? shared.outputs : soundCardOutputs();
        const std::uint32_t devices = outputs.count();
        shared.device.reset();
        for (std::uint32_t i = 0; i < devices; ++i) {
            auto device = outputs.make();
            if (!device) continue;
            const platform::WaveResult opened =
                device->open(format_, &waveOutDone, reinterpret_cast<std::uintptr_t>(doneEvent));
            shared.format = format_;
            if (opened == platform::kWaveOk) {
                device->setVolume(getOutputVolume());
                shared.device = std::move(device);
                break;
            }
        }
    }
    // An output already open keeps the format of the item that opened it. Another format is
    // refused here rather than reopened, so a release has to come first.
    if (!shared.device || !formatsEqual(shared.format, format_)) return E_FAIL;
    if (shared.device->prepare(header_) != platform::kWaveOk) return E_FAIL;
    return shared.device->write(header_) == platform::kWaveOk ? S_OK : E_FAIL;
}

HRESULT CPWaveItem::stop() { return release(true); }

HRESULT CPWaveItem::release(bool reset) {
    {
        auto& shared = sharedOutput();
        std::lock_guard lock(shared.lock);
        if (shared.device && shared.device->isOpen()) {
            // The order matters: reset ends the block still playing, unprepare then takes back a
            // header no longer in use, and close comes last. waveOutDone does not take the lock,
            // so a completion reported meanwhile cannot block on it.
            if (reset) shared.device->reset();
            shared.device->unprepare(header_);
            shared.device->close();
        }
        shared.device.reset();
    }
    // Freed only after the output is gone, because the header handed to it points into these
    // bytes. Emptying them also makes isLoaded false, so the next play reads the file again.
    bytes_.clear();
    bytes_.shrink_to_fit();
    header_ = {};
    formatOffset_ = 0;
    dataOffset_ = 0;
    format_ = {};
    return S_OK;
}

}  // namespace device
