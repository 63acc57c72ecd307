/*
 * Carries the program from start to end: it brings up the window system first, then language,
 * settings, device link and update description, and runs the wizard in a loop on top of them. What
 * was brought up is taken down after the sheet is gone, the window system last. gApp and gSheet
 * let free functions reach the running objects, and both are null outside their lifetime.
 */
#include "manager/app/main/wendar_manager_app.h"

#include <filesystem>
#include <vector>

#include "attach/resources.h"
#include "base/file_path.h"
#include "config/translation.h"
#include "manager/app/device_storage.h"
#include "manager/app/import_config.h"
#include "manager/app/main/wizard_sheet.h"
#include "manager/app/manager.h"
#include "manager/app/mobile_device.h"
#include "mapview/window/graphics_module.h"
#include "platform/os/text.h"

namespace manager {
namespace {

using base::CPString;

CWendarManagerApp* gApp = nullptr;
CPManagerWizard* gSheet = nullptr;

// The monitor takes in the change first, so the page told about it afterwards sees the new state.
// The sheet may not exist yet when this runs.
void deviceFolderChanged() {
    if (auto* manager = getMobileDevice().connectionManager()) manager->monitor().dispatch();
    if (gSheet) gSheet->deviceChanged();
}

// Splits at semicolons and drops empty parts: "a;;b" gives a and b. At the last part find() fails,
// end becomes the text's length, and start moves past it, which ends the loop.
std::vector<std::filesystem::path> folderList(const CPString& setting) {
    std::vector<std::filesystem::path> folders;
    std::u16string text(setting.getTextPtr());
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find(u';', start), text.size());
        if (end > start) folders.emplace_back(platform::toUtf8(text.substr(start, end - start)));
        start = end + 1;
    }
    return folders;
}

}  // namespace

CWendarManagerApp* theApp() { return gApp; }

int applyLanguage(int language) { return gApp ? gApp->setLanguage(language) : 0; }

void CWendarManagerApp::loadLanguage() { setLanguage(storedLanguage()); }

int CWendarManagerApp::setLanguage(int requested) {
    if (requested == language) return 0;
    // The field begins at -1, so the first call goes through whichever language is asked for.
    // Anything but 0 is kept as 1.
    language = requested != 0 ? 1 : 0;
    kernel::loadTranslationFile(joinPath(programFolder(), CPString(language ? u"english.trn" : u"polish.trn")));
    // The categories' names are shown in the language chosen: read anew once they have been read at all.
    if (!settings.categoriesFile.isEmpty())
        getImportPOIConfig().loadCategories(joinPath(programFolder(), settings.categoriesFile));
    setWindowSystemLanguage(language);
    storeLanguage(language);
    return 1;
}

void CWendarManagerApp::saveImportFavourites() {
    CPString address = importSource.address;
    address.trim();
    if (address.isEmpty()) return;
    for (const auto& favourite : settings.favourites)
        if (favourite == address) return;
    settings.favourites.push_back(address);
    settings.saveFavourites();
}

int CWendarManagerApp::InitInstance() {
    gApp = this;
    startWindowSystem(argc_, argv_);
    base::ignoreResult(mapview::initGraphicsModule(&kernel::kernelResources()),
                       "the graphics module only records its texts and answers S_OK");
    // The settings are not read yet, so the categories file is still unnamed and setLanguage()
    // leaves the categories alone; they are loaded further down.
    loadLanguage();
    settings.load();
    CPMobileDevice& device = getMobileDevice();
    device.createConnectionManager();
    getLogicalDiskList();
    device.connectionManager()->start(folderList(settings.deviceFolders));
    watchDescriptor(device.connectionManager()->monitor().descriptor(), deviceFolderChanged);

    CPManager& manager = createManager(settings.serviceHost, settings.servicePass);
    if (!settings.configPath.isEmpty()) manager.configurationPath = settings.configPath;
    base::CPFilePath update(settings.updateFile.getTextPtr());
    update.resolveInAppDir();
    // A failed load does not end the program: without components the start page disables the
    // install option.
    if (!manager.loadUpdateFile(update.getPath())) showMessage(kernel::translate(u"APP_GLOBAL_UPDATE_LOAD_FAIL"));
    CPImportPOIConfig& import = getImportPOIConfig();
    import.loadCategories(joinPath(programFolder(), settings.categoriesFile));
    settings.applyTo(import);

    {
        // The block ends the sheet's life before the manager, the disk list and the device are
        // deleted.
        CPManagerWizard sheet(settings.title);
        gSheet = &sheet;
        sheet.task = kTaskNone;
        // The wizard offers no help: neither the sheet nor any page shows a Help button.
        sheet.headerFlags &= ~kPshHasHelp;
        std::unique_ptr<CPManagerPage> start = createMainDialog(sheet);
        start->headerFlags &= ~kPspHasHelp;
        sheet.setStartPage(start.get());
        sheet.headerFlags |= kPshWizard;
        for (int result = sheet.DoModal(); result != kIdCancel; result = sheet.DoModal()) {
            if (result == kIdWizFinish && sheet.task == kTaskImport) saveImportFavourites();
            sheet.task = kTaskNone;
            start->invalidate();
        }
        // The pages' widgets are members of the page objects but have become children of the
        // sheet's stack. The pages must go first, or the stack would delete widgets it did not
        // create.
        start.reset();
        gSheet = nullptr;
    }
    deleteManager();
    deleteLogicalDiskList();
    deleteMobileDevice();
    base::ignoreResult(mapview::exitGraphicsModule(), "teardown: nothing is left to undo when letting go fails");
    stopWindowSystem();
    gApp = nullptr;
    return 0;
}

}  // namespace manager
