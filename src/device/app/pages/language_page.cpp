/*
 * Finds the installed languages as folders on disk, ties them to the menu buttons through the
 * captions, and switches the running program to one of them. Activation checks the button of the
 * configured language, and a tap moves the check without loading anything. Accepting passes the
 * checked language to applyLanguage, which loads its text table, turns to its voice folder and has
 * the other pages rebuild their controls. The language folder is read from the settings again on
 * each query, so no list of languages is cached. The static methods reach the buttons through the
 * current view, so without a language page no language counts as available.
 */
#include "device/app/pages/language_page.h"

#include "config/settings_loader.h"
#include "config/translation.h"
#include "device/app/base_configuration.h"
#include "device/app/qv_app.h"
#include "device/services/sound_config.h"
#include "device/ui/page_view.h"
#include "platform/os/file.h"
#include "platform/os/path.h"

namespace device {

namespace {

constexpr int kNavigationOptionsPageId = 53;

/// "LanguagePath" of the device key "Wendar", with "%APP%" expanded; empty when missing.
base::CPString languageFolder() {
    kernel::CPSettingsLoader loader;
    base::CPString folder;
    if (base::failed(loader.openSettings(base::kHKeyLocalMachine, u"Wendar", base::kKeyRead))) return {};
    // Here empty() clears the string, while isEmpty() is the test; a failed read must not leave
    // partial text behind.
    if (base::failed(loader.readString(folder, u"LanguagePath"))) folder.empty();
    base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
    return folder;
}

// A dynamic_cast of null gives null, so a missing view, a missing page and a page of another type
// all end as null.
CPMenuLanguagePg* languagePage() {
    CQVView* view = CQVView::s_pView;
    return dynamic_cast<CPMenuLanguagePg*>(view ? view->getPage(kLanguagePageId) : nullptr);
}

// Case is ignored because languageOfCaption lowers its result, while folder names and the stored
// setting may keep capitals.
bool sameLanguage(const base::CPString& a, const base::CPString& b) {
    return platform::equalsNoCase(a.getTextPtr(), b.getTextPtr());
}

bool isLanguageCommand(std::int32_t id) {
    return id >= CPMenuLanguagePg::kFirstLanguageCommand && id <= CPMenuLanguagePg::kLastLanguageCommand;
}

/// Makes every page but the language page again, so that its texts come from the table now loaded.
void rebuildPages() {
    CQVView* view = CQVView::s_pView;
    if (!view) return;
    for (int id = 0; id < CQVView::kPageCount; ++id) {
        // The language page keeps its controls: the accept command that leads here runs on that
        // page, and isLanguageAvailable reads its buttons.
        CPQVPage* page = id == kLanguagePageId ? nullptr : view->getPage(id);
        if (!page) continue;
        page->deleteControls();
        page->ensureToolbar();
        page->createControls();
        page->setNeedsSkin();
    }
}

/// The voice sets are read again from the language's own voice folder. A device whose voices lie in the sounds
/// folder itself, for every language, keeps them.
void useVoicesOf(const base::CPString& name) {
    // Nothing is put between the sounds folder and the name, so getSoundsFolder has to end with a
    // separator itself.
    const std::u16string folder = std::u16string(CPSoundConfig::getSoundsFolder()) + name.getTextPtr() + u"\\";
    // One of the two files is enough to make the folder count as a voice folder; with neither, the
    // present voices stay loaded.
    if (!platform::fileExists(folder + u"SoundConfig.xml") && !platform::fileExists(folder + u"SoundConfig.sbf"))
        return;
    (void)CPSoundConfig::destroyInstance();  // it cannot fail
    CPSoundConfig::setVoiceFolder(name.getTextPtr());
}

}  // namespace

int CPMenuLanguagePg::listLanguages(std::vector<base::CPString>* names) {
    const base::CPString folder = languageFolder();
    if (folder.isEmpty()) return 0;
    base::CPString pattern;
    pattern.format(u"%s\\*.*", folder.getTextPtr());
    platform::FileFinder finder;
    platform::FileInfo info;
    int count = 0;
    // Any nonzero result ends the walk, be it the end of the listing or a failure, so a folder
    // that can't be read counts as 0 languages.
    for (auto error = finder.first(pattern.getTextPtr(), info); error == 0; error = finder.next(info)) {
        if (!info.directory) continue;
        ++count;
        if (names) names->emplace_back(info.name.c_str());
    }
    return count;
}

// Needs both a folder on disk and a button whose caption names it. A folder without a button is
// not offered, and a button without a folder gets disabled by deselectAll.
bool CPMenuLanguagePg::isLanguageAvailable(const base::CPString& name) {
    const base::CPString folder = languageFolder();
    // An empty name would give the path of the language folder itself, which exists, and would
    // then match any caption without parentheses.
    if (name.isEmpty() || folder.isEmpty()) return false;
    base::CPString path;
    path.format(u"%s\\%s", folder.getTextPtr(), name.getTextPtr());
    if (!platform::directoryExists(path.getTextPtr())) return false;
    const CPMenuLanguagePg* page = languagePage();
    if (!page) return false;
    for (const auto& button : page->getMenuButtons())
        if (sameLanguage(languageOfCaption(button->getCaption()), name)) return true;
    return false;
}

// The order is that of the directory listing, not of the buttons, so the result need not be the
// topmost enabled button.
base::CPString CPMenuLanguagePg::firstAvailableLanguage() {
    std::vector<base::CPString> names;
    listLanguages(&names);
    for (const base::CPString& name : names)
        if (isLanguageAvailable(name)) return name;
    return {};
}

// Only builds the path; neither the folder nor the file is checked for existence.
base::CPString CPMenuLanguagePg::languageFilePath(const base::CPString& name) {
    const base::CPString folder = languageFolder();
    if (folder.isEmpty()) return {};
    base::CPString path;
    path.format(u"%s\\%s\\lang.trn", folder.getTextPtr(), name.getTextPtr());
    return path;
}

// The name goes in as a wish and comes out as the language applied, or empty when none is
// available; in that case the texts, voices and pages stay as they are and the result is 0.
int CPMenuLanguagePg::applyLanguage(base::CPString& name) {
    CQVApp* app = CQVApp::getApp();
    if (app) app->BeginWaitCursor();
    if (!isLanguageAvailable(name)) name.empty();
    if (name.isEmpty()) name = firstAvailableLanguage();
    const base::CPString path = name.isEmpty() ? base::CPString() : languageFilePath(name);
    int loaded = 0;
    if (!path.isEmpty()) {
        // The table has to be loaded before rebuildPages, since the pages fetch their texts while
        // making their controls. Voices and pages are renewed whatever count the load returns.
        loaded = kernel::loadTranslationFile(path.getTextPtr());
        useVoicesOf(name);
        rebuildPages();
    }
    if (app) app->EndWaitCursor();
    return loaded;
}

// In "Polski (polski)" the parentheses are at 7 and 14, so mid(8, 6) gives "polski". A missing or
// reversed pair gives an empty name, which selects no button and is never available.
base::CPString CPMenuLanguagePg::languageOfCaption(const base::CPString& caption) {
    const int open = caption.find(u'(');
    const int close = caption.find(u')');
    if (open < 0 || close < 0 || close < open) return {};
    base::CPString name = caption.mid(open + 1, close - open - 1);
    name.makeLower();
    return name;
}

void CPMenuLanguagePg::createControls() {
    CPMenuPg::createControls();
    for (const auto& button : getMenuButtons()) button->setToggle(true);
}

int CPMenuLanguagePg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPMenuPg::activate(pageState, commandTarget, forward, quiet);
    // The flag changes only when the current stack entry is this page; otherwise the value of the
    // last activation stays. onCommand uses it to choose where to go after accepting.
    if (CPPageStackEntry* entry = CQVView::s_pView ? CQVView::s_pView->getCurrentEntry() : nullptr)
        if (entry->page == this) firstRun_ = entry->state == 1;
    const CPBaseConfiguration* config = CQVApp::getApp() ? CQVApp::getApp()->getBaseConfiguration() : nullptr;
    selectLanguage(config ? config->language : base::CPString());
    refreshFocus();
    return result;
}

// Also refreshes which buttons are enabled. Each button costs a settings read and a directory
// check, so this is not meant for a frequent path.
void CPMenuLanguagePg::deselectAll() {
    for (const auto& button : getMenuButtons()) {
        button->setChecked(false);
        button->setEnabled(isLanguageAvailable(languageOfCaption(button->getCaption())));
        button->invalidate();
    }
}

// Tries the given name, then the first available language. With no match at all, every button
// stays unchecked and getSelectedLanguage returns empty.
void CPMenuLanguagePg::selectLanguage(const base::CPString& name) {
    deselectAll();
    const auto& buttons = getMenuButtons();
    base::CPString wanted = name;
    if (wanted.isEmpty() && !buttons.empty()) wanted = languageOfCaption(buttons.front()->getCaption());
    // Checks the first button with a matching caption and stops, so at most one is checked. It
    // doesn't look at the enabled state; applyLanguage deals with an unavailable name.
    const auto select = [&buttons](const base::CPString& language) {
        for (const auto& button : buttons)
            if (!language.isEmpty() && sameLanguage(languageOfCaption(button->getCaption()), language)) {
                button->setChecked(true);
                return true;
            }
        return false;
    };
    if (!select(wanted)) select(firstAvailableLanguage());
}

base::CPString CPMenuLanguagePg::getSelectedLanguage() const {
    for (const auto& button : getMenuButtons())
        if (button->isChecked()) return languageOfCaption(button->getCaption());
    return {};
}

int CPMenuLanguagePg::executeCommand(const SPControlEvent& record) {
    if (!isLanguageCommand(record.id)) return CPMenuPg::executeCommand(record);
    CPMenuButton* tapped = findMenuButton(record.id);
    // Runs before the isEnabled test because it brings the enabled state up to date. A tap on an
    // unavailable language therefore leaves nothing checked, and accepting then changes no
    // language.
    deselectAll();
    if (tapped && tapped->isEnabled()) tapped->setChecked(true);
    return 1;
}

int CPMenuLanguagePg::onCommand(std::int32_t command) {
    if (command != kCmdAccept) return CPMenuPg::onCommand(command);
    CPBaseConfiguration* config = CQVApp::getApp() ? CQVApp::getApp()->getBaseConfiguration() : nullptr;
    base::CPString chosen = getSelectedLanguage();
    // Accepting the language already in use skips the reload and the rebuilding of pages, and only
    // leaves the page.
    if (config && !chosen.isEmpty() && !sameLanguage(chosen, config->language)) {
        applyLanguage(chosen);
        // Taken after applyLanguage, which may have replaced the chosen name by its fallback.
        config->language = chosen;
        (void)config->save();  // the language is in use now; a failed save only loses it for the next start
    }
    CQVView* view = CQVView::s_pView;
    if (!view) return 1;
    // On a first run the setup goes on to the next page; without that page, accepting goes back as
    // usual.
    if (firstRun_ && view->getPage(kNavigationOptionsPageId)) {
        view->showPage(kNavigationOptionsPageId, 1, nullptr, 0);
    } else {
        view->back(0);
    }
    return 1;
}

}  // namespace device
