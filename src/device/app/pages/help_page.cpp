/*
 * Shows one topic cut out of a single long help text, or a list of diagnostic commands in its
 * place. activate() loads the topic through loadTopic() and findTopic(), then decides by the
 * keyboard page's diagnostics mode which controls are visible and whether the paging buttons are
 * of use. onCommand() reads the same mode again to choose between paging the text and moving the
 * list by a line. A double tap on the list reaches runCommand(), whose case numbers are the row
 * positions filled in by createControls().
 */
#include "device/app/pages/help_page.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/file_path.h"
#include "config/translation.h"
#include "device/app/qv_app.h"
#include "device/search/keyboard_page.h"
#include "device/search/search_page.h"
#include "device/services/gps_manager.h"
#include "device/services/memory_management.h"
#include "device/ui/page_view.h"
#include "platform/os/device.h"
#include "platform/os/path.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

// Left without its closing brace on purpose of use: findTopic() completes it to look for one topic
// and searches for it as it is to find where the next topic begins.
constexpr char16_t kTopicTag[] = u"{TOPIC:";
constexpr int kSearchAddressPage = 8;

/// The diagnostic commands, shown as they are: they are for the people who look after the program.
constexpr const char16_t* kCommandRows[] = {u"Włącz/wyłącz loger ekranowy",
                                            u"Zapisz kraje",
                                            u"Zapisz strony kodowe",
                                            u"Odmapuj MMFy",
                                            u"GPS speek *2",
                                            u"GPS speek /2"};

void tell(const base::CPString& text) {
    CQVApp* app = CQVApp::getApp();
    platform::messageBox(app ? app->getMainWindow() : nullptr, text.getTextPtr(), kProductName, 0);
}

// Reads the speed back from the manager, so the message also tells the truth when a limit left it
// unchanged.
void tellMultiplier() {
    base::CPString text;
    text.format(u"Zwielokrotnienie = %d", CPGPSManager::getInstance().getReplaySpeed());
    tell(text);
}

/// Writes a text at the end of a file of the program folder; false when it cannot be opened.
bool writeTo(const std::filesystem::path& path, const char* mode, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (!file) return false;
    std::fputs(text.c_str(), file);
    std::fclose(file);
    return true;
}

}  // namespace

CPHelpPg::CPHelpPg() { setSkinPageName(u"HelpPg"); }

CPHelpPg::~CPHelpPg() { removeOwnControls(); }

void CPHelpPg::createControls() {
    help_.setName(u"Help");
    help_.setReadOnly(true);
    help_.setMultiLine(true);
    title_.setName(u"PageTitle");
    commands_.setName(u"listCommands");
    addControl(&help_);
    addControl(&title_);
    addControl(&commands_);
    // Emptied before the rows are added, so that a second call does not double them.
    commands_.removeAllItems();
    // Without a device both sizes are 0 and the small layout is used. On an 800 x 480 screen the
    // longer side exceeds 479, so the margin is 20 and the rectangle becomes 20, 20, 780, 380.
    const platform::Device* device = platform::currentDevice();
    const std::int32_t width = device ? device->screenWidth() : 0, height = device ? device->screenHeight() : 0;
    const bool large = std::max(width, height) > 479;
    const std::int32_t margin = large ? 20 : 10, shorter = large ? 120 : 60;
    commands_.setRect({margin, margin, width - margin, margin + height - shorter});
    commands_.setVisible(false);
    // The row order is the contract with runCommand(): a row inserted in the middle shifts the
    // case numbers behind it.
    for (const char16_t* row : kCommandRows) {
        auto* item = new CPListItem();
        item->setText(row);
        commands_.addItem(item);
    }
    eventHandlers().connect(&commands_, kEventDoubleTap,
                            [this](const SPControlEvent&) { runCommand(commands_.getSelected()); });
}

int CPHelpPg::getStateText(char* buffer, int size) {
    // With a state of one or two digits the text takes 19 characters and a terminator, which a
    // buffer of more than 20 holds.
    if (!buffer || size <= 20) return 0;
    return std::snprintf(buffer, static_cast<std::size_t>(size), "CPHelpPg - stan: %2d", getState());
}

bool CPHelpPg::findTopic(const base::CPString& help, const base::CPString& topic, base::CPString& body) {
    base::CPString tag;
    // The closing brace belongs to the search, so topic "Map" does not match a tag
    // "{TOPIC:MapPg}". When nothing is found, `body` is left untouched.
    tag.format(u"%s%s}", kTopicTag, topic.getTextPtr());
    const int at = help.find(tag.getTextPtr());
    if (at < 0) return false;
    const int start = at + tag.getLength();
    // The last topic has no tag behind it and runs to the end of the help text.
    const int next = help.find(kTopicTag, start);
    base::CPString text = help.mid(start, (next < 0 ? help.getLength() : next) - start);
    // A first line that does not start with the line break is the topic's title, which is not shown.
    const int lineEnd = text.find(u'\r');
    // For "Title\r\nBody" the break is at 5, the loop steps over both control characters and the
    // body starts at 7. A text that begins with the break, or has none, loses no title, only its
    // leading control characters.
    int first = lineEnd >= 1 ? lineEnd : 0;
    while (first < text.getLength() && text[first] < 32) ++first;
    body = text.mid(first);
    return true;
}

void CPHelpPg::loadTopic() {
    const base::CPString help(kernel::translate(u"HLP_HELP"));
    base::CPString body;
    if (!findTopic(help, s_helpTopic, body)) body = kernel::translate(u"APP_NO_HELP_TOPIC");
    help_.setText(body.getTextPtr());
    // The field is reused for each topic, so a scroll position from the previous one must not
    // carry over.
    help_.resetScroll();
}

int CPHelpPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    // The text has to be in the field before layoutLines() measures it below.
    loadTopic();
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    const bool diagnostics = CPKeyboardPg::isDiagnosticsMode();
    help_.setVisible(!diagnostics);
    title_.setVisible(!diagnostics);
    commands_.setVisible(diagnostics);
    // The page buttons only where the text is longer than the field.
    std::int32_t lineHeight = 0, visible = 0, lines = 0;
    // Without a device context the three values stay 0, `lines < visible` is false and the page
    // buttons stay enabled. They also stay enabled when the lines fill the field exactly.
    if (auto dc = getDC()) help_.layoutLines(dc.get(), true, &lineHeight, &visible, &lines);
    const bool fits = !diagnostics && lines < visible;
    // Everything is enabled first because an earlier activation with a short topic may have
    // switched the two buttons off.
    enableAllToolbarCommands();
    if (fits) {
        setToolbarCommandEnabled(kCmdPrevious, false);
        setToolbarCommandEnabled(kCmdNext, false);
    }
    invalidateRect(nullptr, true);
    return result;
}

int CPHelpPg::onCommand(std::int32_t command) {
    if (!CPKeyboardPg::isDiagnosticsMode()) return help_.scrollByPage(command) ? 1 : 0;
    // The diagnostic commands turn a line at a time.
    if (command == kCmdPrevious) {
        // At the top the list stays where it is, yet the command still counts as handled.
        if (commands_.getTop() > 0) {
            commands_.setTop(commands_.getTop() - 1);
            commands_.invalidate();
        }
        return 1;
    }
    if (command == kCmdNext) {
        commands_.scrollLineDown();
        return 1;
    }
    return 0;
}

void CPHelpPg::runCommand(std::int32_t row) {
    CPGPSManager& gps = CPGPSManager::getInstance();
    switch (row) {
    case 0:
        screenMemoryLogger_ = !screenMemoryLogger_;
        tell(base::CPString(u"Ekranowy loger pamięci ") + (screenMemoryLogger_ ? u"włączony" : u"wyłączony"));
        return;
    case 1: {
        CQVView* view = CQVView::s_pView;
        // The cast of a null page gives null, so one test covers a missing view, a missing page
        // and a page of another type.
        if (auto* search = dynamic_cast<CPSearchPage*>(view ? view->getPage(kSearchAddressPage) : nullptr))
            search->writeCountryList();
        tell(u"Wyeksportowano do pliku countries.txt");
        return;
    }
    case 2:
        writeLocaleReport();
        tell(u"Wyeksportowano do pliku locales.txt");
        return;
    case 3:
        freeCachedMemory();
        tell(u"Odmapowano wszystkie MMFy");
        return;
    case 4:
        // Doubling stops at kMaxSpeedMultiplier: 16 becomes 32, and 32 stays 32.
        if (gps.getReplaySpeed() < kMaxSpeedMultiplier) gps.setReplaySpeed(gps.getReplaySpeed() * 2);
        tellMultiplier();
        return;
    case 5:
        // The halving is done on integers, so the test for more than 1 keeps the speed from
        // reaching 0.
        if (gps.getReplaySpeed() > 1) gps.setReplaySpeed(gps.getReplaySpeed() / 2);
        tellMultiplier();
        return;
    default:
        return;
    }
}

void CPHelpPg::writeLocaleReport() {
    // The program keeps its own locales (Polish and English) and code pages (1250 for the map texts).
    base::CPString folder;
    base::CPFilePath(base::getApplicationPath()).getDirWithoutSeparator(folder);
    const base::CPFilePath path(folder.getTextPtr(), u"locales.txt");
    std::filesystem::path host;
    // A result other than 0 means that the path has no host form, and no report is written.
    if (platform::paths().toHost(path.getPath().getTextPtr(), host) != 0) return;
    char locales[96];
    std::snprintf(locales, sizeof locales, "Installed locales:\r\n\r\n%08x\r\n%08x\r\n", kLocalePolish, kLocaleEnglish);
    // "w+" empties a report from an earlier run; the two later parts use "a+" and therefore must
    // come after it.
    if (!writeTo(host, "w+", locales)) return;
    writeTo(host, "a+", "\r\nInstalled codepages:\r\n\r\n1250\r\n1252\r\n");
    char current[64];
    const CQVApp* app = CQVApp::getApp();
    std::snprintf(current, sizeof current, "\r\nCurrent Locale:\r\n\r\n%4x", app ? app->getLocale() : kLocaleEnglish);
    writeTo(host, "a+", current);
}

}  // namespace device
