#pragma once

// Playable items of the voice prompts: a WAV file read whole into memory and
// played as one block through the process's single wave output.
//
// One output serves every item of every playlist. It is opened by the first
// item that plays and closed by the next release of any item (its stop or its
// destruction), whichever item opened it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/containers/ref_count.h"
#include "base/result.h"
#include "platform/audio/wave_out.h"
#include "platform/os/event.h"

namespace device {

/// Where the voice prompts' output comes from: how many outputs there are and a new closed one.
struct SPWaveOutputs {
    std::function<std::uint32_t()> count;
    std::function<std::unique_ptr<platform::WaveOut>()> make;
};

/// The machine's sound cards.
SPWaveOutputs soundCardOutputs();
/// Replaces the outputs of the items that open the device from now on; empty members bring back the sound cards.
/// For tests and for programs that route their sound elsewhere.
void setWaveOutputs(SPWaveOutputs outputs);

/// Something a playlist can play. The reference count belongs to the playlist that holds it.
class CPSoundItem : public base::CPRefCount {
public:
    /// Keeps a copy of the path; an empty path leaves none.
    explicit CPSoundItem(const char16_t* fileName);
    ~CPSoundItem() override;

    /// The playing time in milliseconds.
    virtual std::uint32_t getDuration() = 0;
    /// Starts playing; the event is set once the item has been played to its end.
    [[nodiscard]] virtual base::HRESULT play(platform::Event* doneEvent) = 0;
    [[nodiscard]] virtual base::HRESULT stop() = 0;

    /// Null when the item was made with an empty path.
    const char16_t* getFileName() const { return hasName_ ? fileName_.c_str() : nullptr; }

private:
    std::u16string fileName_;
    bool hasName_ = false;
};

/// One WAV file. Its bytes live from its first play to its stop.
class CPWaveItem : public CPSoundItem {
public:
    explicit CPWaveItem(const char16_t* fileName);
    ~CPWaveItem() override;

    /// Reads the file and takes its format; false when it cannot be read, is empty or too short to hold a format.
    bool load();
    std::uint32_t getDuration() override;
    [[nodiscard]] base::HRESULT play(platform::Event* doneEvent) override;
    /// release(true).
    [[nodiscard]] base::HRESULT stop() override;
    /// Closes the shared output when it is open (ending what plays when `reset`), then frees the file's bytes and
    /// forgets its format. Returns 0.
    [[nodiscard]] base::HRESULT release(bool reset);

    bool isLoaded() const { return !bytes_.empty(); }
    const platform::WaveFormat& getFormat() const { return format_; }
    /// Byte offsets in the file: the "fmt" tag less 12 and the "data" tag; 0 when not found.
    std::int16_t getFormatOffset() const { return formatOffset_; }
    std::int16_t getDataOffset() const { return dataOffset_; }

private:
    std::vector<std::byte> bytes_;
    platform::WaveFormat format_;
    platform::WaveHeader header_;
    std::int16_t formatOffset_ = 0;
    std::int16_t dataOffset_ = 0;
    std::uint32_t duration_ = 0;
};

/// Where the tags of a WAV file lie, as the items find them: the "fmt" tag searched from byte 12, the "data" tag
/// from the format offset + 34, each only below byte 32768 (the offsets are 16-bit). Missing tags give 0.
struct SPWaveTags {
    std::int16_t formatOffset = 0;
    std::int16_t dataOffset = 0;
};
SPWaveTags findWaveTags(const std::byte* bytes, std::uint32_t length);
/// The format body of a "fmt " chunk whose tag lies at formatOffset + 12; false when the file is too short for it.
bool readWaveFormat(const std::byte* bytes, std::uint32_t length, std::int16_t formatOffset,
                    platform::WaveFormat& format);
/// Milliseconds of `dataBytes` at the format's byte rate, counted in whole bytes per millisecond (0 below 1000).
std::uint32_t waveDuration(std::uint32_t dataBytes, const platform::WaveFormat& format);

}  // namespace device
