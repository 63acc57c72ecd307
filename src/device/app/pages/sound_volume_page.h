#pragma once
// The sound volume page: the device's output volume in eleven steps and a mute
// switch. Changes are heard at once; OK keeps them in the settings, Back puts
// the stored volume back.

#include <cstdint>

#include "device/ui/button.h"
#include "device/ui/page.h"
#include "device/ui/spin_button.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kSoundVolumePageId = 68;

class CPSoundVolumePg : public CPQVPage {
public:
    static constexpr std::int32_t kMaxLevel = 10;

    CPSoundVolumePg();
    ~CPSoundVolumePg() override;

    bool onWindowCreated() override;
    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override;

    void onMute();
    void onMaximum();
    void onMinimum();
    void onLevel();
    /// The map's volume button: flips the mute flag, sets the device's volume to silence or to the page's level,
    /// and keeps both in the settings at once, as OK would.
    void toggleMute();

    bool isMuted() const { return muted_; }
    std::uint32_t getLevel() const { return level_; }
    CPCheckBox& muteCheckBox() { return mute_; }
    CPSpinButton& levelButton() { return levelSpin_; }

private:
    void loadFromSettings();
    void showValues();
    void apply();
    /// Writes the mute flag and the level to the settings and saves them.
    void store();

    CPStatic title_;
    CPCheckBox mute_;
    CPButton max_;
    CPButton min_;
    CPSpinButton levelSpin_;
    bool muted_ = false;
    std::uint32_t level_ = 0;
    bool firstRun_ = false;
};

}  // namespace device
