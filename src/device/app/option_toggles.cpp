/*
 * Carries out the on/off switches of the GPS and navigation option menus and keeps their buttons
 * in step with the real state. runOptionToggle sends a command to its run function, which changes
 * the GPS manager, the tracker, the voice guidance or the place searcher, and stores the setting
 * where there is one. The refresh functions work the other way, reading those objects and setting
 * enabled states and check marks by page number. Voice sets are handled by number internally and
 * by command at the buttons, with one table translating between them.
 */
#include "device/app/option_toggles.h"

#include "config/translation.h"
#include "device/app/announcement_events.h"
#include "device/app/gps_tracker.h"
#include "device/app/menu_page.h"
#include "device/app/navigation_controller.h"
#include "device/app/pages/map_page.h"
#include "device/app/qv_app.h"
#include "device/app/voice_guidance.h"
#include "device/engine3d/map_window.h"
#include "device/search/poi_searcher.h"
#include "device/services/gps_manager.h"
#include "device/services/sound_config.h"
#include "device/ui/page_view.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr char16_t kUserSoundFolder[] = u"Sounds\\user";

/// The voice sets and their buttons: female, male, the user's own sounds.
constexpr struct {
    std::int32_t command;
    int set;
} kVoiceSets[] = {{kCmdVoiceFemale, 1}, {kCmdVoiceMale, 2}, {kCmdVoiceUser, 3}};

// Null when there is no view, the page is missing or it is not a menu; setEnabled then skips the
// change.
CPMenuPg* menu(int pageId) {
    CQVView* view = CQVView::s_pView;
    return dynamic_cast<CPMenuPg*>(view ? view->getPage(pageId) : nullptr);
}

void setEnabled(int pageId, std::int32_t command, bool enabled) {
    if (CPMenuPg* page = menu(pageId)) page->setButtonEnabled(command, enabled);
}

CPVoiceGuidance& voice() { return CPNavigationController::getInstance().getVoiceGuidance(); }

bool hasVoiceSet(int set) {
    const CPSoundConfig* sounds = CPSoundConfig::getInstance();
    return sounds && sounds->findSet(static_cast<std::uint16_t>(set));
}

/// The button of the voice set in force: the set itself when installed, else the next one; -1 when none fits.
std::int32_t buttonOfVoiceSet(int set) {
    // A missing set passes the choice upward, 1 to 2 to 3. A value below 1, such as the 0 stored
    // when no set fitted, starts from the female set: 0 with only set 2 installed gives the male
    // button.
    if (set <= 1) {
        if (hasVoiceSet(1)) return kCmdVoiceFemale;
        set = 2;
    }
    if (set == 2) {
        if (hasVoiceSet(2)) return kCmdVoiceMale;
        set = 3;
    }
    // The user's set needs both its entry in the sound configuration and actual sound files.
    if (set == 3 && hasVoiceSet(3) && CPVoiceGuidance::hasUserSounds()) return kCmdVoiceUser;
    return -1;
}

int setOfButton(std::int32_t command) {
    for (const auto& entry : kVoiceSets)
        if (entry.command == command) return entry.set;
    return -1;
}

// Passing -1 unchecks all three buttons, as it matches none of the commands.
void checkVoiceButtons(std::int32_t checked) {
    for (const auto& entry : kVoiceSets)
        CPMenuPg::setButtonChecked(kMenuNavigationOptionsPage, entry.command, entry.command == checked);
}

}  // namespace

// False tells the caller that the command is not a switch handled here. The checked argument is
// not used for GPS, trace replay and the voice sets, which work from the current state or from the
// command itself.
bool runOptionToggle(std::int32_t command, bool checked) {
    switch (command) {
    case kCmdGPSOn:
        runGPSOn();
        return true;
    case kCmdGPSTraceRecord:
        runTraceRecording(checked);
        return true;
    case kCmdGPSTracePlay:
        runTraceReplay();
        return true;
    case kCmdVoiceOn:
        runVoiceOn(checked);
        return true;
    case kCmdOutOfRouteVoice:
        runOutOfRouteVoice(checked);
        return true;
    case kCmdVoiceFemale:
    case kCmdVoiceMale:
    case kCmdVoiceUser:
        runVoiceSet(command);
        return true;
    case kCmdTouringAnnouncements:
        runTouringAnnouncements(checked);
        return true;
    default:
        return false;
    }
}

// ---- the GPS menu

void refreshGPSToggles() {
    CPGPSManager& gps = CPGPSManager::getInstance();
    CPMenuPg::setButtonChecked(kMenuGPSOptionsPage, kCmdGPSOn, gps.isStarted());
    CPMenuPg::setButtonChecked(kMenuGPSOptionsPage, kCmdGPSTracePlay, CPGPSTracker::getInstance().isReplayingTrace());
    CPMenuPg::setButtonChecked(kMenuGPSOptionsPage, kCmdGPSTraceRecord, gps.isRecording());
}

// The buttons are read back from the manager after the toggle and do not follow the click, so a
// receiver that did not start shows as off.
void runGPSOn() {
    CPGPSTracker::getInstance().toggleGPS();
    refreshGPSToggles();
}

void runTraceRecording(bool record) {
    CPGPSManager& gps = CPGPSManager::getInstance();
    // The manager is called only on a real change, so a recording already running is not started
    // again; the setting is written either way.
    if (gps.isRecording() != record) gps.setRecordingTrace(record);
    gps.getSettings().recGPSTrace = record ? 1 : 0;
    // The switch is in force at once; a setting that cannot be stored brings back the one before at the next start.
    (void)gps.getSettings().save();
}

void runTraceReplay() {
    CPGPSTracker::getInstance().toggleTraceReplay();
    refreshGPSToggles();
}

// ---- the navigation options

void refreshNavigationToggles() {
    // Brings stored choice, buttons and installed sets into agreement, which means that this
    // refresh can also change and save the profile.
    for (const auto& entry : kVoiceSets) setEnabled(kMenuNavigationOptionsPage, entry.command, hasVoiceSet(entry.set));
    CPNavigationController* controller = CPNavigationController::peekInstance();
    // Without a controller, set 1 is taken as the one in force.
    const int inForce = controller ? controller->getVoiceGuidance().getState().soundSet : 1;
    const std::int32_t chosen = buttonOfVoiceSet(inForce);
    checkVoiceButtons(chosen);
    const int set = chosen >= 0 ? setOfButton(chosen) : 0;
    // Stores the replacement when the set in force cannot be used. With set 1 in force and only
    // set 2 installed, the male button is chosen and 2 is saved; with no usable set, 0 is saved.
    if (set != inForce) {
        voice().getState().soundSet = set;
        (void)voice().saveProfile();  // see runVoiceOn
    }
    // With no usable set there is nothing to speak with, so both voice switches are disabled and
    // their check marks are left as they are.
    setEnabled(kMenuNavigationOptionsPage, kCmdVoiceOn, chosen >= 0);
    setEnabled(kMenuNavigationOptionsPage, kCmdOutOfRouteVoice, chosen >= 0);
    if (chosen < 0) return;
    CPMenuPg::setButtonChecked(kMenuNavigationOptionsPage, kCmdVoiceOn, voice().getVoiceOn() != 0);
    CPMenuPg::setButtonChecked(kMenuNavigationOptionsPage, kCmdOutOfRouteVoice, voice().getOutOfRoute() != 0);
}

// A command that is no voice button becomes set number -1, which the lookup's 16-bit cast turns
// into 65535.
bool isVoiceSetInstalled(std::int32_t command) { return hasVoiceSet(setOfButton(command)); }

void runVoiceOn(bool on) {
    voice().setVoiceOn(on ? 1 : 0);
    // The choice is in force at once; a profile that cannot be stored brings back the one before at the next start.
    (void)voice().saveProfile();
    // Switching the voice off disables the set buttons; switching it on enables just those whose
    // set is installed.
    for (const auto& entry : kVoiceSets)
        setEnabled(kMenuNavigationOptionsPage, entry.command, on && hasVoiceSet(entry.set));
}

void runOutOfRouteVoice(bool on) {
    voice().setOutOfRoute(on ? 1 : 0);
    (void)voice().saveProfile();  // see runVoiceOn
}

void runVoiceSet(std::int32_t command) {
    const int inForce = voice().getState().soundSet;
    // Values other than 2 and 3, including 0, count as the female button here.
    const std::int32_t inForceButton = inForce == 2 ? kCmdVoiceMale : inForce == 3 ? kCmdVoiceUser : kCmdVoiceFemale;
    int chosen = setOfButton(command);
    // Choosing the user's set without sound files shows where to put them and falls back to the
    // set in force, which the next test then treats as no change.
    if (chosen == 3 && !CPVoiceGuidance::hasUserSounds()) {
        base::CPString text;
        text.format(kernel::translate(u"APP_LOAD_USER_SOUND_%S"), kUserSoundFolder);
        CQVApp* app = CQVApp::getApp();
        platform::messageBox(app ? app->getMainWindow() : nullptr, std::u16string(text.getTextPtr()), u"Wendar",
                             platform::MB_OK);
        chosen = inForce;
    }
    // An unknown command, the button already in force and the fallback above all end here without
    // saving. The check marks are set again, so they show the set in force whatever the click did
    // to them.
    if (chosen < 0 || command == inForceButton || chosen == inForce) {
        checkVoiceButtons(inForceButton);
        return;
    }
    voice().getState().soundSet = chosen;
    (void)voice().saveProfile();  // see runVoiceOn
    checkVoiceButtons(command);
}

// ---- the touring announcements

bool isTouringChosen() { return CPPOISearcher::getInstance().getChosenCategory(kTouringCategory) != nullptr; }

void checkTouringButton(int pageId) { CPMenuPg::setButtonChecked(pageId, kCmdTouringAnnouncements, isTouringChosen()); }

void runTouringAnnouncements(bool on) {
    CPPOISearcher& searcher = CPPOISearcher::getInstance();
    // Removing first serves both directions: switching off needs nothing more, and switching on
    // cannot enter the category twice. If the searcher does not offer the category, it stays
    // removed even when switched on.
    searcher.removeCategory(kTouringCategory);
    if (on)
        if (const CPPOISearcherCategoryInfo* offered = searcher.getAvailableCategory(kTouringCategory))
            searcher.addCategory(offered->makeCategory());
    if (CPMapPg* map = CPMapPg::fromView())
        if (CPGPWnd_3DImpl* window = map->getMapWnd())
            base::ignoreResult(window->invalidate(nullptr, false),
                               "a repaint request; a missed one is caught by the next");
    // Saving and searching come last, after the category list has its final content, so both work
    // with the new choice.
    searcher.saveSettings();
    searcher.search(true);
}

bool hasAnnouncementFiles() { return !CPCuriosityEvent::findAnnouncementFile({}).isEmpty(); }

}  // namespace device
