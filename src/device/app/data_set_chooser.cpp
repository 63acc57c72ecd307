#include "device/app/data_set_chooser.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/io/settings.h"
#include "base/text/cp_string.h"
#include "config/settings_loader.h"
#include "config/translation.h"
#include "device/app/main_frame.h"
#include "device/app/qv_app.h"
#include "platform/os/file.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr char16_t kChoiceKey[] = u"Wendar\\DataSets";
constexpr char16_t kChoiceValue[] = u"Chosen";
/// The kept choice's name of the map folder's own set, which has no folder name of its own.
constexpr char16_t kRootChoice[] = u".";
constexpr std::uint32_t kQuestionBoxType = 36;  // yes/no with the question icon

std::u16string choiceNameOf(const data::SPDataSetFolder& slot) { return slot.relative ? slot.folder : kRootChoice; }

/// The title of the first data file in the slot's folder ("liechtenstein"), so that the driver knows the set.
std::u16string folderOf(const data::SPDataSetFolder& slot) {
    data::CPObjectCache* manager = data::objectCache();
    const char16_t* root = manager ? manager->getDataRoot() : nullptr;
    std::u16string folder = slot.relative && root ? std::u16string(root) + u"\\" + slot.folder : slot.folder;
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    return folder;
}

/// Whether every data file of the slot's folder has a readable header and its closing mark, the checks without
/// which attaching the set ends the program.
bool isWholeSet(const data::SPDataSetFolder& slot) {
    const std::u16string folder = folderOf(slot);
    platform::FileFinder finder;
    platform::FileInfo info;
    if (finder.first(folder + u"*.kvd?", info) != platform::ERROR_SUCCESS) return false;
    do {
        const std::u16string path = folder + info.name;
        int dataSetId = -1, fileIndex = -1;
        if (base::failed(data::CPObjectCache::readDataFileHeader(path.c_str(), &dataSetId, &fileIndex)) ||
            base::failed(data::CPObjectCache::checkDataFileTrailer(path.c_str())))
            return false;
    } while (finder.next(info) == platform::ERROR_SUCCESS);
    return true;
}

std::u16string firstDataFileTitle(const data::SPDataSetFolder& slot) {
    const std::u16string folder = folderOf(slot);
    platform::FileFinder finder;
    platform::FileInfo info;
    if (finder.first(folder + u"*.kvd?", info) != platform::ERROR_SUCCESS) return {};
    const std::size_t dot = info.name.find_last_of(u'.');
    return info.name.substr(0, dot);
}

/// The map that a slot's set is part of, when the map builder wrote the map as several sets: the title of its
/// data file less the set's own folder ("country" of "country-d1" in D1); empty for a set that is a map alone.
std::u16string mapOfSet(const data::SPDataSetFolder& slot) {
    if (!slot.relative) return {};
    const std::u16string title = firstDataFileTitle(slot);
    std::u16string suffix = u"-" + slot.folder;
    for (char16_t& c : suffix)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (title.size() <= suffix.size() || title.compare(title.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    return title.substr(0, title.size() - suffix.size());
}

}  // namespace

CPDataSetChooser& CPDataSetChooser::instance() {
    static CPDataSetChooser chooser;
    return chooser;
}

int CPDataSetChooser::showSlots(data::SPDataSetFolder*, int) { return 0; }

int CPDataSetChooser::finish(data::SPDataSetFolder*, int) { return 0; }

int CPDataSetChooser::chooseSlots(data::SPDataSetFolder* slots, int count) {
    // The sets of one map, which the map builder writes into several slots when one data file cannot hold the
    // map, are one choice, attached together: the driver chooses among maps.
    std::vector<std::vector<int>> found;
    std::vector<std::u16string> mapNames;
    int enabled = 0;
    for (int slot = 0; slot < count; ++slot) {
        if (!slots[slot].enabled) continue;
        ++enabled;
        const std::u16string name = mapOfSet(slots[slot]);
        const auto same = std::find(mapNames.begin(), mapNames.end(), name);
        if (name.empty() || same == mapNames.end()) {
            found.push_back({slot});
            mapNames.push_back(name);
        } else {
            found[static_cast<std::size_t>(same - mapNames.begin())].push_back(slot);
        }
    }
    // A map with one damaged set is damaged as a whole: attached without that set it would start with a hole in
    // the country, its towns and roads missing without a word. A damaged map is passed over while a whole one is
    // there; alone, it is attached and its damage reported.
    std::vector<std::vector<int>> maps, damaged;
    for (std::vector<int>& map : found)
        (std::all_of(map.begin(), map.end(), [&](int slot) { return isWholeSet(slots[slot]); }) ? maps : damaged)
            .push_back(std::move(map));
    if (maps.empty()) return enabled;
    for (const std::vector<int>& map : damaged)
        for (const int slot : map) slots[slot].enabled = 0;
    std::size_t chosen = maps.size();
    if (maps.size() == 1) chosen = 0;
    const std::u16string kept = chosen == 0 ? std::u16string() : keptChoice();
    for (std::size_t m = 0; m < maps.size() && chosen == maps.size(); ++m)
        for (const int slot : maps[m])
            if (!kept.empty() && choiceNameOf(slots[slot]) == kept) chosen = m;
    if (chosen == maps.size()) {
        // The program's screen is put up only once it has started; the question comes before, and so puts the
        // screen up for its own time.
        CQVApp* app = CQVApp::getApp();
        platform::Window* frame = app ? app->getMainWindow() : nullptr;
        std::unique_ptr<platform::ScreenHost> screen;
        if (frame && frame->isCreated() && platform::hasDisplay()) {
            app->endSplash();
            screen = std::make_unique<platform::ScreenHost>(*frame, kFrameTitle, false);
            screen->show();
        }
        // The maps are offered in turn; declining all but the last leaves the last.
        for (std::size_t i = 0; i + 1 < maps.size() && chosen == maps.size(); ++i)
            if (askFor(slots[maps[i].front()], static_cast<int>(maps.size()))) chosen = i;
        if (chosen == maps.size()) chosen = maps.size() - 1;
        keepChoice(choiceNameOf(slots[maps[chosen].front()]));
    }
    for (const std::vector<int>& map : maps)
        for (const int slot : map) slots[slot].enabled = 0;
    for (const int slot : maps[chosen]) slots[slot].enabled = 1;
    return static_cast<int>(maps[chosen].size());
}

bool CPDataSetChooser::askFor(const data::SPDataSetFolder& slot, int offered) {
    std::u16string name = slot.displayName.empty() ? slot.folder : slot.displayName;
    if (const std::u16string title = firstDataFileTitle(slot); !title.empty()) name += u" (" + title + u")";
    base::CPString text;
    text.format(kernel::translate(u"APP_USE_MAP_SET"), offered, name.c_str());
    CQVApp* app = CQVApp::getApp();
    return platform::messageBox(app ? app->getMainWindow() : nullptr, text.getTextPtr(), kStartCaption,
                                kQuestionBoxType) == platform::IDYES;
}

std::u16string CPDataSetChooser::keptChoice() {
    kernel::CPSettingsLoader loader;
    if (base::failed(loader.openSettings(base::kHKeyCurrentUser, kChoiceKey, base::kKeyRead))) return {};
    base::CPString value;
    const bool read = base::succeeded(loader.readString(value, kChoiceValue));
    base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
    return read ? std::u16string(value.getTextPtr(), value.getLength()) : std::u16string();
}

void CPDataSetChooser::keepChoice(const std::u16string& folder) {
    kernel::CPSettingsLoader loader;
    if (base::failed(loader.createKey(base::kHKeyCurrentUser, kChoiceKey))) return;
    // A choice that cannot be kept is asked for again at the next start.
    (void)loader.writeString(folder.c_str(), kChoiceValue, base::kRegString);
    base::ignoreResult(loader.closeSettings(true), "a choice that cannot be kept is asked for again at the next start");
}

}  // namespace device
