#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "attach/compiled_modules.h"
#include "attach/data_attachment.h"
#include "base/containers/array.h"
#include "base/result.h"
#include "config/auto_save_config.h"
#include "config/flavour.h"
#include "config/kernel_config.h"
#include "kernel/application.h"
#include "platform/os/library.h"
#include "platform/os/sync.h"
#include "platform/window/messages.h"

namespace data {
class CPObjectCache;
}
namespace mapview {
class CPCommand;
class CPGPWnd;
class CPGraphicDatabaseManager;
}  // namespace mapview
namespace platform {
class Window;
}
namespace styling {
class CPGL;
class CPProfileManager;
}  // namespace styling
namespace metadata {
class CPObjMetadataManager;
}  // namespace metadata

namespace kernel {

class CPKernelWindowSubscriber;

/// An action that the Escape key can cancel (a drag, a rubber band); registered with the kernel while it runs.
class CPActionWithEscape {
public:
    virtual ~CPActionWithEscape() = default;
    virtual base::HRESULT onEscape() = 0;
};

/// What the kernel offers to actions that can be cancelled.
class CPKernelAlike {
public:
    virtual ~CPKernelAlike() = default;
    virtual void registerEscapeAction(CPActionWithEscape* action);
    virtual void unregisterEscapeAction(CPActionWithEscape* action);

protected:
    /// Not owned.
    base::CPArray<CPActionWithEscape*> escapeActions_;
};

/// The start steps that belong to the map view: it opens the graphic database and builds the application menu.
/// The map view registers its hooks when it starts; without them those steps do nothing and succeed, and the
/// kernel starts and stops cleanly.
struct SPMapViewHooks {
    /// Takes the graphic database manager and registers the graphic database classes and pairs of the compiled-in
    /// modules.
    std::function<base::HRESULT()> openGraphicDatabase;
    /// Deletes the graphic database manager at shut-down.
    std::function<void()> deleteGraphicDatabase;
    /// Builds the application menu from the kernel's items (names and command ids, in menu order).
    std::function<base::HRESULT(const std::vector<SPMenuItem>& items)> createAppMenu;
    /// Destroys the application menu at shut-down.
    std::function<void()> destroyAppMenu;
};
void setMapViewHooks(SPMapViewHooks hooks);
const SPMapViewHooks& mapViewHooks();

/// Receives the name of every start and stop step as it runs, in order; for tools and tests that show the start.
using KernelTraceHook = std::function<void(std::string_view step)>;
void setKernelTraceHook(KernelTraceHook hook);

/// The process-wide facade of the map kernel: it owns the kernel and auto-save configurations, starts the
/// kernel's services in one fixed order, attaches the map data folders and shuts everything down in a fixed order
/// when it is deleted. The device program starts a shorter sequence than the PC program (the flavour decides).
class CPKernel : public CPKernelAlike {
public:
    /// The kernel, created on first use.
    static CPKernel* getInstance();
    /// Deletes the kernel (running the shut-down) when it exists.
    static void deleteInstance();
    /// The kernel when it exists, else null; never creates it.
    static CPKernel* existingInstance();

    ~CPKernel() override;

    /// Starts the services; null uses the configured data folder. 0, or the failing step's code after its message
    /// was shown. A second call after a success does nothing.
    base::HRESULT initialize(const char16_t* dataFolder = nullptr);
    /// Attaches the data sets of a folder (or of a data file's folder) with the user-data file; read-only for a
    /// tool that only reads the map, which then writes nothing into the folder.
    base::HRESULT attachData(const char16_t* folder, data::UserDataAccess access = data::UserDataAccess::readWrite);
    /// Saves and closes the user data and closes every data file.
    base::HRESULT freeCaches();
    /// Shows the text with the description of the code in an error box; returns the code.
    base::HRESULT showError(const char16_t* text, base::HRESULT code);

    CPKernelConfig& getConfig() { return config_; }
    CPAutoSaveConfig& getAutoSaveConfig() { return autoSave_; }
    styling::CPProfileManager* getProfileManager() const { return profileManager_; }
    metadata::CPObjMetadataManager* getObjMetadataManager() const { return metadataManager_; }
    data::CPObjectCache* getObjectCache() const { return objectCache_; }
    bool isInitialized() const { return initialized_; }
    /// The version of the kernel's module, read by the start.
    const platform::ModuleVersion& getModuleVersion() const { return moduleVersion_; }
    /// The names of the user-data file and of its backup, chosen by the last attach.
    const std::u16string& getUserDataFile() const { return userData_.file; }
    const std::u16string& getUserDataBackupFile() const { return userData_.backup; }

    /// The window that receives the route calculator's messages (a warning text, the route cleared, a leg without a
    /// path); 0 sends them nowhere. Returns 1.
    std::uintptr_t setNotifyWindow(std::uintptr_t window);
    std::uintptr_t getNotifyWindow() const { return notifyWindow_; }

    /// The map window the program shows its map in; a new one replaces the old one and nothing else changes.
    void setCurrentMapWnd(platform::Window* window) { currentMapWnd_ = window; }
    platform::Window* getCurrentMapWnd() const { return currentMapWnd_; }

    void registerEscapeAction(CPActionWithEscape* action) override;
    void unregisterEscapeAction(CPActionWithEscape* action) override;
    base::HRESULT invokeLastEscapeAction();

    int lock() {
        section_.enter();
        return 1;
    }
    void unlock() { section_.leave(); }

    // The styling files, for editors of the styling data. Each is written to its configured file, created anew;
    // 1 without work while the kernel is not started, else the open error or the writer's result.
    [[nodiscard]] base::HRESULT saveProfiles();
    [[nodiscard]] base::HRESULT saveMetadata();
    [[nodiscard]] base::HRESULT saveGL();
    /// Gives a graphics library the symbol folder and loads the configured file, else the default one.
    base::HRESULT reloadGL(styling::CPGL* gl);

    // Application modules.
    [[nodiscard]] base::HRESULT loadApplications();
    [[nodiscard]] base::HRESULT loadApplication(const char16_t* path, CPApp** out);
    base::HRESULT releaseApplication(CPApp* app);
    base::HRESULT releaseApplicationByName(const char16_t* name);
    base::HRESULT releaseAllApplications();
    base::HRESULT createAppMenu();
    /// Offers a message to the applications; non-zero when one handled it.
    std::intptr_t routeMessage(const SPMessage& message);
    std::uint32_t queryCommandState(std::uint32_t commandId);
    [[nodiscard]] base::HRESULT loadOLILibrary(const char16_t* path);
    /// Registers the graphic database classes and the (graphic class, database class) pairs that a module exports
    /// as "getGDB" and "getGDBObjects" with the graphic database manager. E_FAIL for no module or a refusing
    /// export; 0x8007000B when an export is missing.
    [[nodiscard]] base::HRESULT loadGDBLibrary(const platform::Library* module);
    /// Appends each application's own menu to a window's menu bar as a pop-up titled with its name; once per
    /// kernel, later calls answer 0 at once.
    base::HRESULT installAppMenus(SPMenuBar& menuBar);
    base::HRESULT onPostNcDestroy();
    CPApp* findApplication(const char16_t* name) const;
    std::size_t getApplicationCount() const { return apps_.size(); }
    /// The application menu: its items in menu order, each an application's name and its command id.
    const std::vector<SPMenuItem>& getAppMenu() const { return appMenu_; }

    // Map windows and their commands. Each map window has a default command, owned here, that receives its
    // messages while the window is active; a temporary command may take the active window over until it stops.

    /// The map window of the active window handle; null when the handle is no map window.
    mapview::CPGPWnd* getActiveMapWindow() const;
    mapview::CPCommand* getCommand() const { return activeCommand_; }
    mapview::CPCommand* getTemporaryCommand() const { return temporaryCommand_.get(); }
    /// Makes the command (owned from here on) the default command of the active window; the activation's result.
    base::HRESULT setCommand(mapview::CPCommand* command);
    /// Releases the default command of the active window when it goes away.
    base::HRESULT onWindowClosed(platform::WindowHandle window);
    void setActiveWindow(platform::WindowHandle window);
    platform::WindowHandle getActiveWindow() const { return activeWindow_; }
    /// Runs a command (owned from here on) on the active window in place of its default command.
    base::HRESULT startTemporaryCommand(mapview::CPCommand* command);
    /// The start's metadata step alone, from the configured files, for tools that attach map data without
    /// starting the kernel: 0, or the code of the last file tried.
    [[nodiscard]] base::HRESULT loadMetadata();
    base::HRESULT stopTemporaryCommand();
    /// Deactivates and deletes every command, as at shut-down.
    base::HRESULT releaseAllCommands();

private:
    CPKernel();

    struct SPStep {
        const char* name;
        const char16_t* failureText;
        base::HRESULT (CPKernel::*run)();
    };

    base::HRESULT runSteps(const SPStep* steps, std::size_t count);
    [[nodiscard]] base::HRESULT loadConfig();
    [[nodiscard]] base::HRESULT loadAutoSave();
    base::HRESULT setProgramPath();
    base::HRESULT readModuleVersion();
    base::HRESULT attachStartData();
    [[nodiscard]] base::HRESULT loadGL();
    [[nodiscard]] base::HRESULT loadProfiles();
    [[nodiscard]] base::HRESULT loadCustomSymbols();
    [[nodiscard]] base::HRESULT openGraphicDatabase();
    [[nodiscard]] base::HRESULT loadApplicationsStep();
    base::HRESULT createAppMenuStep();
    [[nodiscard]] base::HRESULT loadTraffic();
    base::HRESULT afterInit();
    void trace(std::string_view step) const;

    styling::CPGL* gl_ = nullptr;
    CPKernelConfig config_;
    CPAutoSaveConfig autoSave_;
    std::vector<std::pair<std::u16string, std::unique_ptr<CPApp>>> apps_;
    platform::ModuleVersion moduleVersion_;
    bool versionRead_ = false;
    data::CPObjectCache* objectCache_ = nullptr;
    bool graphicDatabaseTaken_ = false;
    styling::CPProfileManager* profileManager_ = nullptr;
    metadata::CPObjMetadataManager* metadataManager_ = nullptr;
    bool appMenuCreated_ = false;
    bool appMenusInstalled_ = false;
    /// The menu bar's item count before and after the applications' menus were appended.
    std::size_t menuBarItemsBefore_ = 0;
    std::size_t menuBarItemsAfter_ = 0;
    std::vector<SPMenuItem> appMenu_;
    /// Libraries of applications and object classes; kept loaded for the life of the process.
    std::vector<std::unique_ptr<platform::Library>> modules_;
    std::vector<platform::Library*> objectLibraries_;
    std::uintptr_t notifyWindow_ = 0;
    /// Carries the route calculator's messages to the notify window while one is set.
    std::unique_ptr<CPKernelWindowSubscriber> windowSubscriber_;
    platform::Window* currentMapWnd_ = nullptr;
    bool initialized_ = false;
    std::u16string startFolder_;
    bool hasStartFolder_ = false;
    SPUserDataFiles userData_;
    platform::CriticalSection section_;
    platform::WindowHandle activeWindow_ = 0;
    mapview::CPCommand* activeCommand_ = nullptr;
    std::unique_ptr<mapview::CPCommand> temporaryCommand_;
    std::unordered_map<platform::WindowHandle, std::unique_ptr<mapview::CPCommand>> commands_;
    /// Commands whose deactivation failed: kept, not deleted, until the kernel goes.
    std::vector<std::unique_ptr<mapview::CPCommand>> keptCommands_;

    friend class CPKernelTestAccess;
};

}  // namespace kernel
