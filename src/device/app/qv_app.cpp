#include "device/app/qv_app.h"
#include "device/search/poi_environment.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <new>
#include <optional>
#include <thread>

#include "base/file_path.h"
#include "base/io/memory_mapped_file.h"
#include "base/memory/buffer_stack.h"
#include "config/message_box.h"
#include "config/settings_loader.h"
#include "config/translation.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/preload_list.h"
#include "data/region_usage.h"
#include "data/user_messages.h"
#include "device/app/alternative_names.h"
#include "device/app/app_pages.h"
#include "device/app/base_configuration.h"
#include "device/app/data_set_chooser.h"
#include "device/app/gps_tracker.h"
#include "device/app/main_frame.h"
#include "device/app/message_box.h"
#include "device/app/navigation_controller.h"
#include "device/app/navigation_info_provider.h"
#include "device/app/pages/language_page.h"
#include "device/app/qv_doc.h"
#include "device/app/splash_window.h"
#include "device/app/startup_page.h"
#include "device/engine3d/engine.h"
#include "device/engine3d/map_window_parts.h"
#include "device/engine3d/memory_service.h"
#include "device/engine3d/route_presentation.h"
#include "device/renderer/gles_api.h"
#include "device/renderer/icon_set.h"
#include "device/search/poi_searcher.h"
#include "device/search/search_page.h"
#include "device/services/app_message_hooks.h"
#include "device/services/device_power.h"
#include "device/services/device_services.h"
#include "device/services/gps_manager.h"
#include "device/services/memory_management.h"
#include "device/services/sound_config.h"
#include "device/services/sound_item.h"
#include "device/services/tool_help.h"
#include "device/services/wake_up_notifier.h"
#include "device/ui/busy_window.h"
#include "device/ui/image_cache.h"
#include "device/ui/map_document.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_manager.h"
#include "kernel/kernel.h"
#include "mapview/window/graphics_module.h"
#include "platform/audio/beep.h"
#include "platform/audio/file_wave_out.h"
#include "platform/gfx/drawing_objects.h"
#include "platform/os/clock.h"
#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/locale.h"
#include "platform/os/path.h"
#include "platform/os/power.h"
#include "platform/os/process.h"
#include "platform/os/storage.h"
#include "platform/os/sync.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"

namespace device {

using base::CPString;
using kernel::translate;

namespace {

/// What the route's direction label names of the point of interest being warned about.
std::u16string routeWarningName() {
    const base::CPString name = CPPOISearcher::getInstance().getWarningName();
    return std::u16string(name.getTextPtr(), static_cast<std::size_t>(name.getLength()));
}

constexpr char16_t kManagerCopyOption[] = u"-d";
/// The kind of mapped file of the map data files in the in-use flags.
constexpr int kMappedDataFileKind = 0;
/// How long the start pauses after a preload that failed.
constexpr std::uint32_t kPreloadFailurePauseMs = 250;
constexpr char16_t kProgramFolderOption[] = u"-car";
constexpr char16_t kSoundPlayer[] = u"Humlet.exe";
constexpr char16_t kFontPattern[] = u"fonts\\*.ttf";
constexpr char16_t kFontFolder[] = u"fonts\\";
constexpr char16_t kSkinFolder[] = u"Skins";
constexpr char16_t kAppIni[] = u"wendar.ini";
constexpr char16_t kManagerIni[] = u"manager.ini";
constexpr char16_t kMapKey[] = u"Wendar\\Map";
constexpr char16_t kRouteFileExtension[] = u".qv";
constexpr char16_t kExitAtOnceOem[] = u"VOForCorvelGps08";
constexpr int kBusyReadyPolls = 5000;

CQVApp* g_app = nullptr;
CQVApp::GraphicsLoader g_graphicsLoader;
CQVApp::TraceHook g_traceHook;
// One for the process: the regions and caches that a memory release purges are the process's, whichever
// application object asks.
platform::CriticalSection g_memoryLock;

/// The locales the program has texts and formats for.
bool isLocaleInstalled(std::uint32_t lcid) { return lcid == kLocalePolish || lcid == kLocaleEnglish; }

/// A file of the program folder.
CPString appFile(const char16_t* name) {
    base::CPFilePath path;
    path.setPath(name);
    path.resolveInAppDir();
    return path.getPath();
}

/// The folder of the program's path, without its trailing backslash.
CPString programFolder() {
    CPString folder;
    base::CPFilePath(base::getApplicationPath()).getDirWithoutSeparator(folder);
    return folder;
}

std::u16string_view view(const CPString& text) {
    return {text.getTextPtr(), static_cast<std::size_t>(text.getLength())};
}

/// Kernel messages shown as the program's message boxes.
void showKernelMessage(const char16_t* text, const char16_t* caption, std::uint32_t style) {
    const CQVApp* app = CQVApp::getApp();
    platform::Window* owner = app ? platform::Window::fromHandle(app->getMainHwnd()) : nullptr;
    platform::messageBox(owner, text ? text : u"", caption ? caption : u"", style);
}

/// The data layer's messages (a damaged or unknown data file, the road graph's and the user data's), shown as the
/// program's other messages are.
void showDataMessage(const char16_t* title, const char16_t* text, bool topmost) {
    kernel::showMessageBox(text, title, topmost ? kernel::kMessageBoxTopmost : kernel::kMessageBoxOk);
}
void showDataUserMessage(const char16_t* title, const char16_t* text) {
    kernel::showMessageBox(text, title, kernel::kMessageBoxOk);
}
/// The data layer asks the program to end (its road graph is damaged, so no route can be planned): the message
/// loop ends with the code asked for as soon as it runs, and the program with it.
void quitOnDataRequest(int exitCode) { platform::MessageLoop::postQuitMessage(exitCode); }

/// The map renderer's OpenGL ES and EGL binding, loaded by name.
bool defaultGraphicsLoader(bool forceSoftware) { return loadGLESLibrary(forceSoftware ? 1 : 0) == 1; }

/// The search's other names of a town: the table of the language current at the search, read on its first use.
void findTownAlternativeNames(const CPString& name, std::vector<CPString>& alternatives) {
    loadAlternativeNames();
    findAlternativeNames(name, alternatives);
}

}  // namespace

platform::Size screenSize() {
    if (const platform::Device* device = platform::currentDevice())
        return {device->screenWidth(), device->screenHeight()};
    return {800, 480};
}

int askUser(const char16_t* key, std::uint32_t type) {
    CQVApp* app = CQVApp::getApp();
    return platform::messageBox(app ? app->getMainWindow() : nullptr, kernel::translate(key), kProductName, type);
}

/// One for the process, as the screen's backlight is; the power events that dim it carry no application.
CPBacklight* backlightController() {
    static CPBacklight backlight;
    return &backlight;
}

CQVApp::CQVApp() {
    if (!g_app) g_app = this;
    backlightController();
    // The start-up page's battery asks the device's power service, when it has one.
    setPowerStatusSource([](SPPowerStatus& out) {
        platform::PowerService* power = platform::currentPowerService();
        platform::PowerStatus status;
        if (!power || !power->status(status)) return false;
        out = toPowerStatus(status);
        return true;
    });
}

CQVApp::~CQVApp() {
    if (g_app == this) g_app = nullptr;
}

CQVApp* CQVApp::getApp() { return g_app; }

void CQVApp::setGraphicsLoader(GraphicsLoader loader) { g_graphicsLoader = std::move(loader); }
void CQVApp::setTraceHook(TraceHook hook) { g_traceHook = std::move(hook); }

void CQVApp::trace(std::string_view step) const {
    if (g_traceHook) g_traceHook(step);
}

void CQVApp::fail(const char16_t* text, const char16_t* caption, std::uint32_t type, platform::Window* parent) {
    platform::messageBox(parent, text, caption, type);
    exitCode_ = 1;
}

// ---- start-up

bool CQVApp::InitInstance(const std::u16string& commandLine) {
    exitCode_ = 1;
    const bool started = start(commandLine);
    if (started) exitCode_ = 0;
    // A refused start still ends without its wait cursor.
    while (waitDepth_ > 0) EndWaitCursor();
    return started;
}

bool CQVApp::start(const std::u16string& commandLine) {
    kernel::setMessageBoxHook(&showKernelMessage);
    data::setDataMessageHook(&showDataMessage);
    data::setUserMessageHooks({&showDataUserMessage, &quitOnDataRequest});
    trace("locale");
    if (!setLocale(kLocalePolish)) setLocale(kLocaleEnglish);
    trace("program folder");
    takeAlternativeFolder(commandLine);
    CPImageCache::instance().setProgramFolder(std::u16string(view(programFolder())));
    trace("single instance");
    if (!takeSingleInstance()) return false;
    trace("sound player");
    startSoundPlayer();
    trace("splash");
    if (!splash_) splash_ = std::make_unique<CPSplashWnd>(u"");
    BeginWaitCursor();
    trace("settings store");
    if (!initSettingsStore()) return false;
    trace("graphics");
    if (!loadGraphics()) return false;
    trace("fonts");
    addFonts(true);
    if (commandLine == kManagerCopyOption) {
        trace("manager settings");
        copyManagerIni();
        exitCode_ = 0;
        return false;
    }
    trace("skins");
    if (!loadSkins()) return false;
    trace("settings");
    loadSettings();
    trace("display");
    applyDisplaySettings(true, true);
    trace("language");
    loadLanguage();
    getSearchParams().alternativeNames = &findTownAlternativeNames;
    trace("other programs");
    closeOtherPrograms();
    trace("mapping limits");
    setMappingLimits();
    trace("kernel configuration");
    if (!loadKernelConfiguration()) return false;
    trace("installation");
    if (!checkInstallation()) return false;
    trace("graphics module");
    CP3DEngine::getInstance().initGraphicsModule();
    trace("command line");
    takeDataPath(commandLine);
    trace("free memory");
    if (!checkFreeMemory(platform::Window::fromHandle(getMainHwnd()), kMinimumFreeMemory,
                         translate(u"APP_TOO_LOW_MEMORY_TO_START_WENDAR")))
        return false;
    trace("document");
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    if (openFirstDocument(kernel->getConfig().getObjectCacheInit())) {
        // The program runs without wake-ups when the watcher cannot start.
        (void)CPWakeUpNotifier::getInstance().start(frame_->handle(), frame_->getWakeUpMessage());
    }
    trace("scratch buffer");
    getScratchBuffer();
    if (configuration_ && configuration_->ufpi == 1) {
        trace("preload");
        preloadDataFiles();
    }
    trace("busy window");
    startBusyWindow();
    EndWaitCursor();
    trace("splash end");
    endSplash();
    return true;
}

bool CQVApp::takeAlternativeFolder(const std::u16string& commandLine) {
    const std::size_t option = commandLine.find(kProgramFolderOption);
    if (option == std::u16string::npos) return false;
    const std::u16string rest = commandLine.substr(option);
    const std::size_t open = rest.find(u'"');
    if (open == std::u16string::npos || open == 0) return false;
    const std::u16string behind = rest.substr(open + 1);
    const std::size_t close = behind.find(u'"');
    if (close == std::u16string::npos || close == 0) return false;
    const std::u16string path = behind.substr(0, close);
    base::setApplicationPath(path.c_str());
    return true;
}

bool CQVApp::takeSingleInstance() {
    if (instanceMutex_.create(kInstanceMutexName, false) != 0) return true;  // no mutex: nothing to guard with
    if (!instanceMutex_.alreadyExisted()) return true;
    platform::Window* running = platform::findWindow(kFrameTitle);
    instanceMutex_.close();
    if (running) running->showWindow(kShowRunningInstance);
    exitCode_ = 0;
    return false;
}

void CQVApp::startSoundPlayer() {
    platform::Process player;
    const CPString path = appFile(kSoundPlayer);
    player.start(view(path), u"");  // the program runs without its background player too
}

bool CQVApp::initSettingsStore() {
    // The ini files lie in the program folder, also when that is not the executable's (a program started from
    // outside the device, or one given another folder by "-car").
    const CPString folder = programFolder();
    if (folder.isEmpty()) {
        kernel::CPSettingsLoader::initIniNames();
    } else {
        kernel::CPSettingsLoader::useProgramFolder(folder);
    }
    if (kernel::CPSettingsLoader::getUserIniPath()) return true;
    fail(u"Error loading configuration!", kStartCaption, platform::MB_ICONERROR,
         platform::Window::fromHandle(getMainHwnd()));
    return false;
}

bool CQVApp::loadGraphics() {
    std::uint32_t forceSoftware = 0;
    {
        kernel::CPSettingsLoader loader;
        if (base::succeeded(loader.createKey(base::kHKeyCurrentUser, kMapKey))) {
            base::ignoreResult(loader.readDWord(forceSoftware, u"ForceSoftwareRendering", true),
                               "a value that is missing keeps its default");
            base::ignoreResult(loader.closeSettings(true),
                               "a default that cannot be stored is taken again at the next start");
        }
    }
    const GraphicsLoader& load = g_graphicsLoader ? g_graphicsLoader : GraphicsLoader(&defaultGraphicsLoader);
    graphicsLoaded_ = load(forceSoftware != 0);
    if (graphicsLoaded_) return true;
    fail(u"Error loading graphic engine (OpenGL ES)!", translate(u"APP_ERROR"), platform::MB_OK, nullptr);
    return false;
}

void CQVApp::addFonts(bool add) {
    if (!add) {
        for (const std::u16string& font : fonts_) platform::removeFontResource(font);
        fonts_.clear();
        return;
    }
    const CPString pattern = appFile(kFontPattern);
    const CPString folder = appFile(kFontFolder);
    platform::FileFinder finder;
    platform::FileInfo info;
    for (platform::Error e = finder.first(view(pattern), info); e == 0; e = finder.next(info)) {
        if (info.directory) continue;
        std::u16string path(view(folder));
        path += info.name;
        if (platform::addFontResource(path) > 0) fonts_.push_back(path);
    }
}

bool CQVApp::copyManagerIni() {
    const CPString from = appFile(kAppIni);
    const CPString to = appFile(kManagerIni);
    return platform::copyFile(view(from), view(to), false) == 0;
}

bool CQVApp::loadSkins() {
    CPSkinManager* skins = CPSkinManager::createInstance();
    if (!skins) {
        fail(translate(u"APP_ERROR_INITIALIZING_SKINS"), kStartCaption, platform::MB_ICONERROR,
             platform::Window::fromHandle(getMainHwnd()));
        return false;
    }
    const platform::Size screen = screenSize();
    const CPString folder = appFile(kSkinFolder);
    if (skins->loadSkins(folder, screen.cx, screen.cy)) return true;
    fail(translate(u"APP_SKIN_LOADING_ERROR"), kStartCaption, platform::MB_ICONERROR,
         platform::Window::fromHandle(getMainHwnd()));
    return false;
}

void CQVApp::loadSettings() {
    configuration_ = std::make_unique<CPBaseConfiguration>();
    configuration_->load();
    chooseVoiceOutput();
}

void CQVApp::chooseVoiceOutput() {
    // Without a sound card the voice goes into the WAV file that the voice settings name, when they name one.
    if (platform::AlsaWaveOut::deviceCount() > 0) return;
    kernel::CPSettingsLoader settings;
    CPString file;
    if (base::failed(settings.openSettings(base::kHKeyCurrentUser, kVoiceOutputKey, base::kKeyRead))) return;
    const bool named = base::succeeded(settings.readString(file, kVoiceOutputValue)) && !file.isEmpty();
    base::ignoreResult(settings.closeSettings(false), "nothing was written, so closing loses nothing");
    std::filesystem::path host;
    if (!named || platform::paths().toHost(file.getTextPtr(), host) != 0) return;
    setWaveOutputs({[] { return 1u; }, [host] { return std::make_unique<platform::FileWaveOut>(host); }});
}

void CQVApp::loadLanguage() {
    // Until a language is chosen the first one installed speaks, so that the language page reads in words.
    CPString name = configuration_->language;
    if (name.isEmpty()) {
        std::vector<CPString> names;
        CPMenuLanguagePg::listLanguages(&names);
        if (names.empty()) return;
        name = names.front();
    }
    const CPString path = CPMenuLanguagePg::languageFilePath(name);
    if (path.isEmpty() || !splash_) return;
    kernel::loadTranslationFile(path);
    if (kernel::isTranslationLoaded()) {
        platform::setMessageBoxButtonText(platform::IDOK, translate(u"APP_OK"));
        platform::setMessageBoxButtonText(platform::IDYES, translate(u"APP_YES"));
        platform::setMessageBoxButtonText(platform::IDNO, translate(u"APP_NO"));
    }
    splash_->setText(translate(u"APP_STARTING_WENDAR"));
}

void CQVApp::closeOtherPrograms() {
    readProgramLists(configuration_->alwaysCloseAppList, configuration_->canCloseAppList);
    closeListedPrograms();
}

void CQVApp::setMappingLimits() {
    if (configuration_->asmu != 0) base::CPMemoryMappedFile::setMappingLimit(configuration_->asmu);
    base::CPMemoryMappedFile::setMappingRetryCallback(&closeNextLowMemoryProgram);
}

bool CQVApp::loadKernelConfiguration() {
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    if (kernel) {
        kernel::CPKernelConfig& config = kernel->getConfig();
        config.setProductName(kProductName);
        config.setVersion(kProductVersion);
        if (base::succeeded(config.load())) return true;
    }
    fail(u"Error loading kernel configuration!", kStartCaption, platform::MB_ICONERROR,
         platform::Window::fromHandle(getMainHwnd()));
    return false;
}

bool CQVApp::checkInstallation() {
    if (kernel::CPKernel::getInstance()->getConfig().getApplicationDir()) return true;
    CPString text;
    text.format(u"WENDAR (%s %s)\n not installed properly", kProductName, kProductVersion);
    platform::messageBox(nullptr, view(text).data(), kStartCaption, platform::MB_ICONERROR);
    exitCode_ = 0;
    return false;
}

void CQVApp::takeDataPath(const std::u16string& commandLine) {
    // The command line's file name is the data path; a route file (".qv") is not opened and gives none. Without
    // a name the configured path stays.
    std::u16string name = commandLine;
    while (!name.empty() && name.front() == u' ') name.erase(name.begin());
    while (!name.empty() && name.back() == u' ') name.pop_back();
    if (name.size() >= 2 && name.front() == u'"' && name.back() == u'"') name = name.substr(1, name.size() - 2);
    const bool option = !name.empty() && name.front() == u'-';
    const std::u16string extension(kRouteFileExtension);
    const bool routeFile =
        name.size() > 3 && name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
    kernel::CPKernelConfig& config = kernel::CPKernel::getInstance()->getConfig();
    if (!name.empty() && !option && !routeFile) config.setObjectCacheInit(name.c_str());
    if (!config.getObjectCacheInit())
        platform::messageBox(platform::Window::fromHandle(getMainHwnd()), u"Error during initialization!",
                             kStartCaption, platform::MB_ICONERROR);
}

bool CQVApp::openFirstDocument(const char16_t* path) {
    viewHost_ = std::make_unique<CPAppViewHost>(*this);
    setSearchPageHost(viewHost_.get());
    // The searcher keeps the environment past the application object, until the process ends.
    static CPDevicePOIEnvironment poiEnvironment;
    CPPOISearcher::setEnvironment(&poiEnvironment);
    // The points the driver is warned of stand out on the map with a halo behind their icons.
    setIconHaloQuery([](std::uint32_t id) { return CPPOISearcher::getInstance().isInRange(id); });
    useMapWindowParts();
    // The map's memory watch releases what the program's own release does.
    SPMemoryService memory;
    memory.freeCachedMemory = &freeCachedMemory;
    setMemoryService(memory);
    frame_ = std::make_unique<CMainFrame>();
    if (!frame_->createFrame()) return false;
    setMainWnd(frame_->handle());
    // The frame tells the user what the route calculator reports: a leg without a path, a warning.
    kernel::CPKernel::getInstance()->setNotifyWindow(frame_->handle());
    installSkinnedMessageBoxes(frame_.get());
    view_ = std::make_unique<CQVView>(viewHost_.get(), &createAppPage);
    const platform::Rect client = frame_->clientRect();
    if (!view_->create(frame_.get(), client)) return false;
    frame_->windowProc(platform::WM_SIZE, 0, platform::makeLParam(client.width(), client.height()));
    document_ = std::make_unique<CQVDoc>();
    const bool opened = document_->onOpenDocument(path);
    view_->onInitialUpdate();
    if (!opened) {
        document_.reset();
        return false;
    }
    return true;
}

void CQVApp::preloadDataFiles() {
    freeCachedMemory();
    // While the files are read nothing that is read may be released to make room for the next.
    setAllFilesInUse(kMappedDataFileKind, true);
    std::vector<int> preloaded;
    bool failed = false;
    data::CPObjectCache* manager = data::objectCache();
    const auto* caches = manager ? &manager->getCaches() : nullptr;
    for (std::uint32_t i = 0; caches && i < caches->getSize() && !failed; ++i) {
        const data::CPCache* cache = (*caches)[i];
        const int index = cache ? cache->getFileIndex() : -1;
        if (index < 0 || index >= kMaxFilesPerKind) continue;
        data::CPKVDFCache* file = data::CPKVDFCache::fromFileIndex(index);
        const char16_t* path = file ? file->getFilePath() : nullptr;
        if (!path || !platform::fileExists(data::preloadListPathOf(path))) continue;
        if (base::failed(file->preload())) {
            failed = true;
        } else {
            preloaded.push_back(index);
        }
    }
    setAllFilesInUse(kMappedDataFileKind, false);
    if (failed) {
        // The files stay as they are, read on demand; the driver hears that the start was not as quick as asked.
        const CPPageStackEntry* entry = view_ ? view_->getCurrentEntry() : nullptr;
        if (entry && entry->page) {
            entry->page->playClickSound();
        } else {
            platform::messageBeep();
        }
        platform::sleepMs(kPreloadFailurePauseMs);
        return;
    }
    for (const int index : preloaded) setFileInUse(kMappedDataFileKind, index, true);
}

void CQVApp::startBusyWindow() {
    if (!waitThread_ && configuration_->waitCursorMode != 0) {
        waitThread_ = std::make_unique<CPWaitThread>();
        if (waitThread_->start()) {
            for (int i = 0; i < kBusyReadyPolls && !CPWaitThread::s_bReady.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            waitThread_.reset();
        }
    }
    waitMode_ = configuration_->waitCursorMode;
    if (waitMode_ == 2 && waitThread_)
        waitThread_->setWaitText(kernel::isTranslationLoaded() ? translate(u"APP_STARTING_WENDAR_SHORT") : u"");
}

void CQVApp::endSplash() {
    if (splash_ && splash_->isCreated()) splash_->setText(u"");
    splash_.reset();
}

// ---- shut-down

int CQVApp::ExitInstance() {
    trace("exit");
    restoreBacklight();
    letDeviceIdle();
    if (waitThread_) {
        waitThread_->stop();
        waitThread_.reset();
        waitMode_ = 0;
    }
    restoreLocale();
    addFonts(false);
    (void)CPWakeUpNotifier::getInstance().clear();  // the program ends whether or not its wake-ups are cleared
    if (document_) {
        trace("close document");
        document_->onCloseDocument();
        document_.reset();
    }
    if (view_) {
        if (view_->isCreated()) view_->destroy();
        view_.reset();
    }
    removeSkinnedMessageBoxes();
    if (kernel::CPKernel* kernel = kernel::CPKernel::existingInstance()) kernel->setNotifyWindow(0);
    if (frame_) {
        if (frame_->isCreated()) frame_->destroy();
        frame_.reset();
        setMainWnd(0);
    }
    configuration_.reset();
    // Guidance and tracking before the GPS and the sounds they use; the calculator outlives them all.
    CPGPSTracker::destroyInstance();
    CPNavigationInfoProvider::destroyInstance();
    CPNavigationController::destroyInstance();
    if (graphicsLoaded_ && !g_graphicsLoader) unloadGLESLibrary();
    graphicsLoaded_ = false;
    CPGPSManager::destroyInstance();
    (void)CPSoundConfig::destroyInstance();  // it cannot fail
    releaseSearchNeighbourhoods();
    getSearchParams().alternativeNames = nullptr;
    // The table came from this program's languages folder; a program started later reads its own.
    forgetAlternativeNames();
    trace("3D engine shut down");
    CP3DEngine::getInstance().shutdown();
    // The map document goes with the last window that showed it.
    deleteMapDocument();
    mapDocument_ = nullptr;
    setIconHaloQuery(nullptr);
    base::ignoreResult(mapview::exitGraphicsModule(), "teardown: nothing is left to undo when letting go fails");
    CPSkinManager::destroyInstance();
    trace("settings written");
    kernel::CPSettingsLoader::closeAll();
    if (deleteUserSettings_) {
        if (const char16_t* user = kernel::CPSettingsLoader::getUserIniPath()) platform::deleteFile(user);
    }
    base::freePooledBuffers();
    splash_.reset();
    instanceMutex_.close();
    setSearchPageHost(nullptr);
    viewHost_.reset();
    kernel::setMessageBoxHook(nullptr);
    data::setUserMessageHooks({});
    if (isOEMInfo(kExitAtOnceOem)) std::_Exit(0);
    return exitCode_;
}

int CQVApp::run() {
    platform::MessageLoop& loop = platform::MessageLoop::current();
    setCurrentPageQuery([this]() -> std::optional<SPCurrentPage> {
        const CPPageStackEntry* entry = view_ ? view_->getCurrentEntry() : nullptr;
        if (!entry || !entry->page) return std::nullopt;
        const int id = view_->getPageId(entry->page);
        if (id < 0) return std::nullopt;
        const platform::Window* owner = entry->page->parent() ? entry->page->parent() : entry->page;
        return SPCurrentPage{id, owner->handle()};
    });
    platform::Message message;
    while (loop.getMessage(message)) {
        if (preTranslateMessage(message)) continue;
        try {
            loop.dispatchMessage(message);
        } catch (const std::bad_alloc&) {
            if (!processWndProcException(true)) throw;
        }
    }
    setCurrentPageQuery(nullptr);
    // The program ends with the code of the quit that ended its loop.
    exitCode_ = static_cast<int>(message.wParam);
    return exitCode_;
}

// ---- accessors

platform::WindowHandle CQVApp::getMainHwnd() const {
    if (splash_) return splash_->isCreated() ? splash_->handle() : 0;
    if (frame_ && frame_->isCreated()) return frame_->handle();
    return 0;
}

platform::Window* CQVApp::getMainWindow() const { return frame_.get(); }

platform::Window* CQVApp::getMapWnd() const {
    if (!view_ || !view_->getPage(kMapPageId)) return nullptr;
    return viewHost_ ? viewHost_->getMapWnd() : nullptr;
}

bool CQVApp::isLargeScreen() {
    static const bool large = [] {
        const platform::Size screen = screenSize();
        return std::min(screen.cx, screen.cy) >= 480;
    }();
    return large;
}

// ---- services

bool CQVApp::setLocale(std::uint32_t lcid) {
    savedLocale_ = userLocale_;
    if (savedLocale_ == lcid) return true;
    if (!isLocaleInstalled(lcid)) return false;
    userLocale_ = lcid;
    // The system's texts (the messages of result codes in the start's boxes) speak the user's language.
    platform::setUserDefaultLocale(userLocale_);
    return true;
}

void CQVApp::restoreLocale() {
    userLocale_ = savedLocale_;
    platform::setUserDefaultLocale(userLocale_);
}

std::uint32_t CQVApp::getLocale() const { return userLocale_; }

base::HRESULT CQVApp::initKernel(const char16_t* path) {
    trace("kernel");
    // With several map sets on the device the driver chooses the one to use while the kernel attaches them.
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "the cache manager is made on first use and always answered");
    if (manager) manager->setDataSetChooser(&CPDataSetChooser::instance());
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    if (!kernel || base::failed(kernel->initialize(path && *path ? path : nullptr))) return base::E_FAIL;
    trace("3D engine");
    if (!CP3DEngine::getInstance().createScene()) return base::E_FAIL;
    mapDocument_ = &getMapDocument();
    setRouteWarningSource(&routeWarningName);
    return 0;
}

bool CQVApp::checkFreeMemory(platform::Window* parent, std::uint64_t minimum, const char16_t* text) {
    std::uint64_t free = 0;
    const SPMemoryDivisionFunctions division = CPSystemMemoryDivision::deviceFunctions();
    std::uint32_t storePages = 0, programPages = 0, pageSize = 0;
    platform::StoreInformation store;
    if (division.get && division.get(storePages, programPages, pageSize) && platform::storeInformation(store) == 0)
        free = store.freeSize + platform::memoryStatus().availPhys;
    if (free >= minimum) return true;
    const float megabytes = static_cast<float>(free) / 1024.0f / 1024.0f;
    CPString message;
    message.format(u"%s.\r\nWolna pami\u0119\u0107: %.2f MB", text ? text : u"", static_cast<double>(megabytes));
    platform::messageBox(parent, view(message).data(), kStartCaption, kMessageBoxWarning);
    return false;
}

int CQVApp::freeMemory() {
    platform::CriticalSectionLock lock(g_memoryLock);
    data::purgeUnusedRegions();
    freeCachedMemory();
    return 0;
}

void CQVApp::DoWaitCursor(int step) {
    if (waitDepth_ < 0) waitDepth_ = 0;
    if (waitDepth_ == 0 || !waitModeChosen_) {
        waitEffectiveMode_ = static_cast<std::int32_t>(waitMode_);
        waitModeChosen_ = true;
    }
    waitDepth_ += step;
    std::int32_t mode = waitEffectiveMode_;
    if ((mode == 1 || mode == 2) && (!frame_ || !CPSkinManager::getInstance() || !currentSkin() || !waitThread_))
        mode = 0;
    if (mode == 0) return;  // the platform has no wait cursor of its own to show
    if (step < 0 && waitDepth_ == 0) {
        waitThread_->setBusy(0);
        if (waitMode_ == 2) waitThread_->setWaitText(kernel::isTranslationLoaded() ? translate(u"APP_WAIT") : u"");
    } else if (step > 0 && waitDepth_ == 1) {
        waitThread_->setBusy(1);
    }
}

int CQVApp::applyDisplaySettings(bool day, bool force) {
    if (!force && (!configuration_ || configuration_->autoBacklight == 0)) return 1;
    CPBacklight* backlight = backlightController();
    if (!backlight || !configuration_ || !backlight->isAvailable()) return 1;
    const float fraction = day ? configuration_->dayBacklight : configuration_->nightBacklight;
    const float scaled = fraction * static_cast<float>(backlight->getMaxLevel());
    std::uint32_t level = scaled > 0.0f ? static_cast<std::uint32_t>(scaled) : 0;
    if (level == 0) level = 1;
    if (level > 100) level = backlight->getMaxLevel();
    backlight->setLevel(level);
    return 1;
}

void CQVApp::keepDeviceAwake() {
    if (configuration_ && configuration_->keepBacklight == 0) return;
    holdDeviceAwake();
}

void CQVApp::restoreBacklight() {
    if (CPBacklight* backlight = backlightController()) backlight->setLevel(backlight->getSavedLevel());
}

void CQVApp::setBusyTextFor(const char16_t* key) {
    if (waitMode_ != 2 || !waitThread_) return;
    waitThread_->setWaitText(kernel::isTranslationLoaded() ? translate(key) : u"");
}

void CQVApp::showClosingSplash() {
    if (!splash_) splash_ = std::make_unique<CPSplashWnd>(translate(u"APP_CLOSING_WENDAR"));
}

}  // namespace device
