#pragma once

// The sound configuration of the voice prompts: up to ten sound sets (voices
// or sound profiles), each a folder of WAV files and a table of numbered
// sounds, each sound a sequence of parts (files).
//
// It is read once from "SoundConfig.xml" or, when that cannot be read, from
// its archive twin "SoundConfig.sbf", both in the sounds folder (the
// application folder followed by "Sounds\"), or in the voice folder below it
// when one is set. The sets' folders always lie below the sounds folder.
// Everything runs on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/io/archive.h"
#include "base/io/file.h"
#include "base/result.h"

namespace device {

class CPSoundItem;
class CPSoundPlayer;

inline constexpr std::uint16_t kClassSoundPart = 1024;
inline constexpr std::uint16_t kClassSound = 1025;
inline constexpr std::uint16_t kClassSoundSet = 1026;
/// The only part format that is played.
inline constexpr std::uint32_t kSoundFormatWave = 1;
inline constexpr int kMaxSoundSets = 10;

/// One file of a sound, named relative to its set's folder. Start and end are kept and written back; playback does
/// not use them.
class CPSoundPart : public base::CPSerializableObject {
public:
    std::uint16_t getClassId() const override { return kClassSoundPart; }
    /// The name, the 16-bit format, start and end (no class id: the sound writes its parts).
    [[nodiscard]] base::HRESULT serialize(base::CPArchive& archive) override;

    std::u16string fileName;
    std::uint32_t format = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

/// One prompt: its parts in order.
class CPSound : public base::CPSerializableObject {
public:
    std::uint16_t getClassId() const override { return kClassSound; }
    [[nodiscard]] base::HRESULT serialize(base::CPArchive& archive) override;
    /// The part at an index, or null.
    CPSoundPart* getPart(std::uint32_t index) const;
    std::uint32_t getPartCount() const { return static_cast<std::uint32_t>(parts.size()); }
    void clear();

    std::u16string name;
    std::uint16_t id = 0;
    std::vector<std::unique_ptr<CPSoundPart>> parts;
};

/// One voice or sound profile.
class CPSoundSet : public base::CPSerializableObject {
public:
    std::uint16_t getClassId() const override { return kClassSoundSet; }
    [[nodiscard]] base::HRESULT serialize(base::CPArchive& archive) override;
    /// The sound of an id, or null.
    CPSound* findSound(std::uint16_t soundId) const;
    /// Enters a sound under its id; a later sound replaces an earlier one of the same id.
    void addSound(std::unique_ptr<CPSound> sound);
    void clear();

    std::uint16_t id = 0;
    std::u16string name;
    /// Below the sounds folder, with a trailing backslash; empty when the set has none.
    std::u16string folder;
    std::map<std::uint16_t, std::unique_ptr<CPSound>> sounds;
};

/// Enters the factories of the three classes in the archive's class table; later calls do nothing.
void registerSoundClasses();

class CPSoundConfig {
public:
    CPSoundConfig() = default;
    CPSoundConfig(const CPSoundConfig&) = delete;
    CPSoundConfig& operator=(const CPSoundConfig&) = delete;

    // The process-wide table.

    /// The table, loaded on first use. After a failed load an existing table comes back as it is and the next call
    /// tries again; when none could be made, an empty table stays until destroyInstance.
    static CPSoundConfig* getInstance();
    /// Reads the XML form, else the archive form; the error of the last form tried.
    [[nodiscard]] static base::HRESULT load();
    /// Frees the table and the cached paths (the voice folder too).
    [[nodiscard]] static base::HRESULT destroyInstance();
    /// A null or empty text leaves none; one leading backslash is dropped and a trailing one added.
    static void setVoiceFolder(const char16_t* folder);
    static const char16_t* getSoundsFolder();
    static const char16_t* getXmlPath();
    static const char16_t* getSbfPath();

    // One table.

    [[nodiscard]] base::HRESULT loadXml(const char16_t* baseFolder, base::CPFile* file);
    [[nodiscard]] base::HRESULT loadSbf(const char16_t* baseFolder, base::CPFile* file);
    /// Writes the sets from the first slot up to the first empty one.
    [[nodiscard]] base::HRESULT saveSbf(base::CPFile* file);

    CPSoundSet* findSet(std::uint16_t setId) const;
    CPSound* findSound(std::uint16_t setId, std::uint16_t soundId) const;
    /// The set's folder below the base folder; E_FAIL for no such set.
    [[nodiscard]] base::HRESULT getSetFolder(std::uint16_t setId, std::u16string& folder) const;
    bool setFolderExists(std::uint16_t setId) const;
    /// A new wave item (one reference, the caller's) for a part of the WAV format; null for any other format.
    static CPSoundItem* createItem(const CPSoundPart& part, const std::u16string& path);
    /// Replaces the player's list with the sound's parts. partCount, when given, receives the sound's part count.
    [[nodiscard]] base::HRESULT queueSound(std::uint16_t setId, std::uint16_t soundId, CPSoundPlayer* player,
                                           std::uint32_t* partCount = nullptr) const;
    /// As queueSound, appending to the player's list.
    [[nodiscard]] base::HRESULT appendSound(std::uint16_t setId, std::uint16_t soundId, CPSoundPlayer* player,
                                            std::uint32_t* partCount = nullptr) const;

    const std::u16string& getBaseFolder() const { return baseFolder_; }
    CPSoundSet* getSet(int slot) const { return slot >= 0 && slot < kMaxSoundSets ? sets_[slot].get() : nullptr; }
    void clear();

private:
    [[nodiscard]] base::HRESULT queue(std::uint16_t setId, std::uint16_t soundId, CPSoundPlayer* player,
                                      std::uint32_t* partCount, bool replace) const;
    int firstFreeSlot() const;

    std::u16string baseFolder_;
    std::unique_ptr<CPSoundSet> sets_[kMaxSoundSets];
};

}  // namespace device
