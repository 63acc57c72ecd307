/*
 * Sets the system volume from a level and a mute flag, which are kept apart so that muting does
 * not lose the level. Changes made with the controls are heard at once but are not written to the
 * configuration until Accept calls store. Back therefore reads the configuration again and applies
 * it, which undoes what was heard. The item index in the spin button is the level itself, so the
 * items must be filled before a level is shown.
 */
#include "device/app/pages/sound_volume_page.h"

#include <algorithm>

#include "device/app/base_configuration.h"
#include "device/app/menu_page.h"
#include "device/app/qv_app.h"
#include "device/services/device_services.h"
#include "device/ui/page_view.h"

namespace device {

namespace {

constexpr std::int32_t kCmdBack = 2004;

// Null while there is no application object, so callers test the result before they use it.
CPBaseConfiguration* configuration() {
    CQVApp* app = CQVApp::getApp();
    return app ? app->getBaseConfiguration() : nullptr;
}

}  // namespace

CPSoundVolumePg::CPSoundVolumePg() { setSkinPageName(u"SoundVolume"); }

CPSoundVolumePg::~CPSoundVolumePg() { removeOwnControls(); }

// Item n stands for level n, and level 7 reads "70%". The list is emptied first so that creating
// the window again does not double the items and break that match.
bool CPSoundVolumePg::onWindowCreated() {
    const bool created = CPQVPage::onWindowCreated();
    levelSpin_.removeAllItems();
    for (int level = 0; level <= kMaxLevel; ++level) {
        base::CPString item;
        item.format(u"%d%%", level * 10);
        levelSpin_.addItem(item.getTextPtr());
    }
    loadFromSettings();
    return created;
}

void CPSoundVolumePg::createControls() {
    title_.setName(u"Title");
    mute_.setName(u"MuteCheckBox");
    mute_.setChecked(false);
    max_.setName(u"MaxVolume");
    min_.setName(u"MinVolume");
    levelSpin_.setName(u"SoundVolumeLevel");
    for (CPControl* control :
         {static_cast<CPControl*>(&title_), static_cast<CPControl*>(&mute_), static_cast<CPControl*>(&max_),
          static_cast<CPControl*>(&min_), static_cast<CPControl*>(&levelSpin_)})
        addControl(control);
    eventHandlers().connect(&mute_, kEventStylusUp, [this](const SPControlEvent&) { onMute(); });
    eventHandlers().connect(&max_, kEventStylusUp, [this](const SPControlEvent&) { onMaximum(); });
    eventHandlers().connect(&min_, kEventStylusUp, [this](const SPControlEvent&) { onMinimum(); });
    eventHandlers().connect(&levelSpin_, kEventStylusUp, [this](const SPControlEvent&) { onLevel(); });
}

int CPSoundVolumePg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    if (forward) {
        // The page counts as a step of the first run when the current history entry is this page
        // with state 1; onCommand then leaves by another route. With no current entry the flag
        // keeps its value.
        if (const CPPageStackEntry* entry = CQVView::s_pView ? CQVView::s_pView->getCurrentEntry() : nullptr)
            firstRun_ = entry->page == this && entry->state == 1;
        loadFromSettings();
        showValues();
    }
    return result;
}

// Without a configuration the current values stay. A stored volume above kMaxLevel is capped, as
// it would have no item in the spin button.
void CPSoundVolumePg::loadFromSettings() {
    if (const CPBaseConfiguration* config = configuration()) {
        muted_ = config->soundMute != 0;
        level_ = std::min<std::uint32_t>(config->soundVolume, kMaxLevel);
    }
}

void CPSoundVolumePg::showValues() {
    levelSpin_.setValue(static_cast<std::int32_t>(level_));
    mute_.setChecked(muted_);
    levelSpin_.invalidate();
    mute_.invalidate();
}

// Muting sends 0 and leaves level_ as it is, so the next call without mute brings the old level
// back.
void CPSoundVolumePg::apply() {
    const std::uint32_t silent = 0;
    (void)setSystemVolume(muted_ ? &silent : &level_);  // a failure is shown by the setter
}

void CPSoundVolumePg::onMute() {
    muted_ = mute_.isChecked();
    apply();
}

void CPSoundVolumePg::onMaximum() {
    level_ = kMaxLevel;
    showValues();
    // While muted, the new level is only shown and remembered; it is heard once mute is switched
    // off.
    if (!muted_) apply();
}

void CPSoundVolumePg::onMinimum() {
    level_ = 0;
    showValues();
    // Sends 0 without looking at the mute flag, since the result is silence either way.
    const std::uint32_t silent = 0;
    (void)setSystemVolume(&silent);  // a failure is shown by the setter
}

void CPSoundVolumePg::onLevel() {
    const std::int32_t index = levelSpin_.getValue();
    // The negative case is handled before the conversion: -1 as an unsigned number would be huge,
    // and the cap would turn it into the loudest level.
    level_ = index < 0 ? 0 : std::min<std::uint32_t>(static_cast<std::uint32_t>(index), kMaxLevel);
    apply();
}

// Unlike the check box, this saves at once, without waiting for Accept. It stores the current
// level along with the flag, and then brings the controls in line.
void CPSoundVolumePg::toggleMute() {
    muted_ = !muted_;
    apply();
    store();
    showValues();
}

// The level is saved as it is even when muted, so it is still there when the sound is switched on
// after a restart.
void CPSoundVolumePg::store() {
    if (CPBaseConfiguration* config = configuration()) {
        config->soundMute = muted_ ? 1 : 0;
        config->soundVolume = level_;
        (void)config->save();  // the level is heard now; a failed save only loses it for the next start
    }
}

int CPSoundVolumePg::onCommand(std::int32_t command) {
    CQVView* view = CQVView::s_pView;
    if (command == kCmdBack) {
        // The order matters: apply sends the members, so they must hold the stored values first.
        loadFromSettings();
        apply();
        if (view) view->back(0);
        return 1;
    }
    if (command != kCmdAccept) return 0;
    store();
    if (!view) return 1;
    // A plain step back is the normal way out; the first run instead discards the history that led
    // here.
    if (firstRun_) {
        // The last step of the first run: the start page becomes the root of a new history.
        view->clearStack();
        view->resetToStartPage();
    } else {
        view->back(0);
    }
    return 1;
}

}  // namespace device
