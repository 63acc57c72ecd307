#pragma once
// A sound set in which every sound from 1 to 120 is one WAV part named by its number ("s42.wav"), so that a test
// reads back from a playlist which sounds were queued and in what order; and route items drawn as manoeuvre codes.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "device/services/sound_config.h"
#include "device/services/sound_item.h"
#include "device/services/sound_player.h"
#include "kernel/kernel.h"
#include "platform/os/device_fixture.h"
#include "platform/os/path.h"
#include "routing/directions/direction.h"
#include "support/test_data.h"
#include "support/wave_file.h"

namespace guidancetest {

inline constexpr int kLastSound = 120;

/// The sounds of a playlist by their numbers, in playing order.
inline std::vector<int> soundsOf(const device::CPSoundPlayer& player) {
    std::vector<int> out;
    for (std::uint32_t i = 0; i < player.getCount(); ++i) {
        const std::u16string name = player.getItem(i)->getFileName();
        const auto s = name.rfind(u"\\s");
        std::string digits;
        for (std::size_t k = s + 2; k < name.size() && name[k] != u'.'; ++k) digits.push_back(char(name[k]));
        out.push_back(std::stoi(digits));
    }
    return out;
}

/// The samples of a WAV file's data chunk.
inline std::string pcmOf(const std::filesystem::path& path) { return testsupport::wavData(path); }

/// The process-wide sound table in a program folder on the host whose set 1 holds every numbered sound.
struct NumberedSounds {
    NumberedSounds() {
        // A device of its own, for the player's named events, but the program folder lies on the host.
        platform::setPaths(platform::PathMap::host());
        kernel::CPKernel::getInstance()->getConfig().setApplicationDir(
            (platform::paths().fromHost(program.path()) + u"\\").c_str());
        const auto folder = program / "Sounds";
        std::filesystem::create_directories(folder / "V");
        std::string xml = "<sets><set id='1' name='Voice' dir='V'>";
        for (int n = 1; n <= kLastSound; ++n)
            xml += "<sound id='" + std::to_string(n) + "'><part name='s" + std::to_string(n) +
                   ".wav' format='1'/></sound>";
        std::ofstream(folder / "SoundConfig.xml") << xml << "</set></sets>";
        EXPECT_EQ(device::CPSoundConfig::destroyInstance(), base::S_OK);
    }
    ~NumberedSounds() { EXPECT_EQ(device::CPSoundConfig::destroyInstance(), base::S_OK); }
    ostest::DeviceFolder device;
    testsupport::TempFolder program;
};

/// Route items from manoeuvre codes and lengths (metres); a stop item made from an object carries an object id.
struct Items {
    Items& add(int code, float metres, data::IDObject_t object = 0) {
        auto item = std::make_unique<directions::CPDirection>(directions::kKindLink);
        base::ignoreResult(item->setCode(code), "setup: the checks that follow see what it did");
        base::ignoreResult(item->setDistance(metres), "setup: the checks that follow see what it did");
        item->setObjectId(object);
        list.push_back(item.get());
        owned.push_back(std::move(item));
        return *this;
    }
    std::vector<std::unique_ptr<directions::CPDirection>> owned;
    std::vector<directions::CPDirection*> list;
};

}  // namespace guidancetest
