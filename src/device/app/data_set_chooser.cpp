#include "device/app/data_set_chooser.h"

#include <memory>
#include <vector>

#include "base/io/settings.h"
#include "base/text/cp_string.h"
#include "device/app/main_frame.h"
#include "device/app/qv_app.h"
#include "kernel/config/settings_loader.h"
#include "kernel/config/translation.h"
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

}  // namespace

CPDataSetChooser& CPDataSetChooser::instance() {
    static CPDataSetChooser chooser;
    return chooser;
}

int CPDataSetChooser::showSlots(data::SPDataSetFolder*, int) { return 0; }

int CPDataSetChooser::finish(data::SPDataSetFolder*, int) { return 0; }

int CPDataSetChooser::chooseSlots(data::SPDataSetFolder* slots, int count) {
    std::vector<int> usable, damaged;
    for (int slot = 0; slot < count; ++slot)
        if (slots[slot].enabled) (isWholeSet(slots[slot]) ? usable : damaged).push_back(slot);
    // A damaged set is passed over while a whole one is there; alone, it is attached and its damage reported.
    if (usable.empty()) return static_cast<int>(damaged.size());
    for (const int slot : damaged) slots[slot].enabled = 0;
    if (usable.size() <= 1) return static_cast<int>(usable.size());

    int chosen = -1;
    const std::u16string kept = keptChoice();
    for (const int slot : usable)
        if (!kept.empty() && choiceNameOf(slots[slot]) == kept) chosen = slot;
    if (chosen < 0) {
        // The program's screen is put up only once it has started; the question comes before, and so puts the
        // screen up for its own time.
        CQVApp* app = CQVApp::getApp();
        platform::Window* frame = app ? app->getMainWindow() : nullptr;
        std::unique_ptr<platform::ScreenHost> screen;
        if (frame && frame->isCreated() && platform::hasDisplay()) {
            screen = std::make_unique<platform::ScreenHost>(*frame, kFrameTitle, false);
            screen->show();
        }
        // The sets are offered in turn; declining all but the last leaves the last.
        for (std::size_t i = 0; i + 1 < usable.size() && chosen < 0; ++i)
            if (askFor(slots[usable[i]], static_cast<int>(usable.size()))) chosen = usable[i];
        if (chosen < 0) chosen = usable.back();
        keepChoice(choiceNameOf(slots[chosen]));
    }
    for (const int slot : usable) slots[slot].enabled = slot == chosen ? 1 : 0;
    return 1;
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
