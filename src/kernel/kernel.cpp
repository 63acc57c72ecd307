/*
 * Holds the one kernel of the process and carries it through its life: getInstance makes it,
 * initialize runs a table of start steps, and the destructor takes everything down in an order set
 * by what depends on what. The steps share state through the members: the configuration, read
 * first, supplies paths to the later ones, and the managers they fetch are kept for saving and for
 * the stop. The first step that fails ends the start and is shown to the user. The map view takes
 * part through hooks, each of which may be empty.
 */
#include "kernel/kernel.h"

#include <cstring>

#include "attach/styling_files.h"
#include "attach/traffic_data.h"
#include "attach/user_points.h"
#include "base/error.h"
#include "base/io/disk_file.h"
#include "config/message_box.h"
#include "data/data_errors.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "kernel/custom_symbols.h"
#include "mapview/commands/command.h"
#include "mapview/gdb/graphic_database_manager.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "platform/audio/beep.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/window/message_loop.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/schedule.h"
#include "styling/gl.h"
#include "styling/presentation.h"
#include "styling/profile_manager.h"

namespace kernel {

using base::E_FAIL;
using base::failed;
using base::HRESULT;
using base::S_OK;
using base::succeeded;

namespace {

CPKernel* g_instance = nullptr;
/// The kernel through which cancellable actions reach it; set by every `getInstance`.
CPKernel* g_current = nullptr;

// A local static is built on first use, so the hooks can be set even by code that runs before this
// file's globals are initialised. Callers test the hook they need before calling it, since it may
// not have been set.
SPMapViewHooks& hooksInUse() {
    static SPMapViewHooks hooks;
    return hooks;
}

KernelTraceHook& traceHook() {
    static KernelTraceHook hook;
    return hook;
}

constexpr std::size_t kProgramPathLimit = 4096;
constexpr std::uint16_t kAllDomains = 0xFFFF;

}  // namespace

void setMapViewHooks(SPMapViewHooks hooks) { hooksInUse() = std::move(hooks); }
const SPMapViewHooks& mapViewHooks() { return hooksInUse(); }
void setKernelTraceHook(KernelTraceHook hook) { traceHook() = std::move(hook); }

// --- Escape actions -----------------------------------------------------------------------------------------------

void CPKernelAlike::registerEscapeAction(CPActionWithEscape* action) { escapeActions_.add(action); }

// Goes from the end to the start because removeAt moves later entries down, and removes every
// entry of an action that was registered more than once. With an empty list i starts at -1 and
// nothing happens.
void CPKernelAlike::unregisterEscapeAction(CPActionWithEscape* action) {
    for (int i = static_cast<int>(escapeActions_.getSize()) - 1; i >= 0; --i)
        if (escapeActions_[static_cast<std::uint32_t>(i)] == action)
            escapeActions_.removeAt(static_cast<std::uint32_t>(i));
}

void CPKernel::registerEscapeAction(CPActionWithEscape* action) { CPKernelAlike::registerEscapeAction(action); }
void CPKernel::unregisterEscapeAction(CPActionWithEscape* action) { CPKernelAlike::unregisterEscapeAction(action); }

HRESULT CPKernel::invokeLastEscapeAction() {
    if (escapeActions_.getSize() > 0)
        base::ignoreResult(escapeActions_[escapeActions_.getSize() - 1]->onEscape(),
                           "the escape action deals with its own trouble; invoking it answers 0");
    return S_OK;
}

// --- Singleton ------------------------------------------------------------------------------------------------------

CPKernel::CPKernel() {
    config_.setProductName(flavour().autoSaveProduct);
    config_.setVersion(flavour().autoSaveVersion);
    // Data attached by others in this process goes through the kernel, which then holds it as its own.
    setDataAttachHook([this](const char16_t* folder) { return attachData(folder); });
}

CPKernel* CPKernel::getInstance() {
    if (!g_instance) g_instance = new CPKernel();
    g_current = g_instance;
    return g_instance;
}

CPKernel* CPKernel::existingInstance() { return g_instance; }

// The globals are cleared before the delete, so existingInstance answers null during the stop.
// getInstance would make a new kernel at that point, so code reached from the destructor has to
// ask existingInstance.
void CPKernel::deleteInstance() {
    CPKernel* kernel = g_instance;
    g_instance = nullptr;
    g_current = nullptr;
    delete kernel;
}

void CPKernel::trace(std::string_view step) const {
    if (traceHook()) traceHook()(step);
}

// --- Start ----------------------------------------------------------------------------------------------------------

HRESULT CPKernel::initialize(const char16_t* dataFolder) {
    // A second call after a good start changes nothing and ignores its folder. After a failed
    // start the flag is still false, so a new call runs the steps again from the first.
    if (initialized_) return S_OK;
    startFolder_ = dataFolder ? dataFolder : u"";
    // Kept apart from the text because null and an empty folder are different requests:
    // attachStartData passes null on only if null came in.
    hasStartFolder_ = dataFolder != nullptr;

    // The order matters. The configuration supplies paths to the steps after it. Custom symbols
    // change the metadata, the graphics library and the profiles, so these three come before them.
    // The application menu lists what the applications step has filed, and traffic takes its
    // folder from the attached data. A step without a failure text gets one from
    // attachFailureText.
    static constexpr SPStep kPcSteps[] = {
        {"configuration", u"Brak wpisów w rejestrze", &CPKernel::loadConfig},
        {"auto-save configuration", u"Brak wpisów w rejestrze", &CPKernel::loadAutoSave},
        {"program path", nullptr, &CPKernel::setProgramPath},
        {"module version", u"Błąd odczytu wersji", &CPKernel::readModuleVersion},
        {"metadata", u"Błąd inicjacji metadanych", &CPKernel::loadMetadata},
        {"data", nullptr, &CPKernel::attachStartData},
        {"graphics library", u"Błąd inicjacji biblioteki graficznej", &CPKernel::loadGL},
        {"profiles", u"Błąd inicjacji profilu", &CPKernel::loadProfiles},
        {"custom symbols", u"Błąd inicjacji matadanych użytkownika", &CPKernel::loadCustomSymbols},
        {"graphic database", u"Błąd inicjacji GDB", &CPKernel::openGraphicDatabase},
        {"applications", u"Błąd inicjacji aplikacji", &CPKernel::loadApplicationsStep},
        {"application menu", u"CreateMenu", &CPKernel::createAppMenuStep},
        {"traffic", nullptr, &CPKernel::loadTraffic},
        {"after initialisation", u"AfterInitObject", &CPKernel::afterInit},
    };
    // The device start runs seven of the fourteen steps in the same relative order. It has no
    // applications, menu, graphic database or traffic step, and the destructor skips the matching
    // parts of the stop.
    static constexpr SPStep kDeviceSteps[] = {
        {"configuration", u"Brak wpisów w rejestrze", &CPKernel::loadConfig},
        {"metadata", u"Błąd inicjacji metadanych", &CPKernel::loadMetadata},
        {"data", nullptr, &CPKernel::attachStartData},
        {"graphics library", u"Błąd inicjacji biblioteki graficznej", &CPKernel::loadGL},
        {"profiles", u"Błąd inicjacji profilu", &CPKernel::loadProfiles},
        {"custom symbols", u"Błąd inicjacji matadanych użytkownika", &CPKernel::loadCustomSymbols},
        {"after initialisation", u"AfterInitObject", &CPKernel::afterInit},
    };
    const bool device = flavour().kind == FlavourKind::device;
    const HRESULT hr =
        device ? runSteps(kDeviceSteps, std::size(kDeviceSteps)) : runSteps(kPcSteps, std::size(kPcSteps));
    if (failed(hr)) return hr;

    initialized_ = true;
    trace("road graph");
    // The road graph tells the user of its own failure; the start stands.
    data::CPRoadGraph* graph = nullptr;
    base::ignoreResult(data::getRoadGraph(&graph),
                       "the road graph shows its own failure, and the start stands without one");
    return hr;
}

/// The kernel's place among the route calculator's view subscribers: its window messages go to the notify window.
class CPKernelWindowSubscriber : public routing::CPViewRouteCalculatorSubscriber {
public:
    explicit CPKernelWindowSubscriber(std::uintptr_t window) : window_(window) {}
    void kernelWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        // Sent, not posted: a warning's text belongs to the calculator and lives only for the call. What the window
        // answers means nothing to the calculator.
        (void)platform::sendMessage(static_cast<platform::WindowHandle>(window_), message, wParam, lParam);
    }

private:
    std::uintptr_t window_;
};

// Zero only removes the present subscriber; any other window replaces it. The answer is 1 in every
// case.
std::uintptr_t CPKernel::setNotifyWindow(std::uintptr_t window) {
    notifyWindow_ = window;
    // The calculator was given a plain pointer, so the subscriber is taken off its list before the
    // object is destroyed.
    if (windowSubscriber_) {
        (void)routing::removeRouteViewSubscriber(windowSubscriber_.get());  // answers 0 whether or not listed
        windowSubscriber_.reset();
    }
    if (!window) return 1;
    windowSubscriber_ = std::make_unique<CPKernelWindowSubscriber>(window);
    // A new subscriber of the kernel's own cannot be listed already.
    (void)routing::addRouteViewSubscriber(windowSubscriber_.get());
    return 1;
}

// Runs the steps in table order up to the first failure, which is shown and returned. A non-zero
// success code does not stop the run; without a failure the result is the last step's.
HRESULT CPKernel::runSteps(const SPStep* steps, std::size_t count) {
    HRESULT hr = S_OK;
    for (std::size_t i = 0; i < count; ++i) {
        trace(steps[i].name);
        hr = (this->*steps[i].run)();
        if (!failed(hr)) continue;
        const char16_t* text = steps[i].failureText ? steps[i].failureText : attachFailureText(hr);
        return showError(text, hr);
    }
    return hr;
}

HRESULT CPKernel::loadConfig() { return config_.load(); }
HRESULT CPKernel::loadAutoSave() { return autoSave_.load(); }

HRESULT CPKernel::setProgramPath() {
    const char16_t* folder = config_.getApplicationDir();
    if (!folder || !folder[0]) return S_OK;
    // The folder goes into the host's search path in the host's own form and with its separator, so that the
    // entries already there stay whole.
    std::filesystem::path host;
    std::u16string addition = folder;
    if (platform::paths().toHost(folder, host) == 0) addition = host.u16string();
    std::u16string path;
    platform::getEnvironmentVariable(u"PATH", path);
    std::u16string text = u"PATH=" + path + u":" + addition;
    // The limit counts the variable's name as well: of the 4095 characters 5 are the prefix, which
    // leaves 4090 for the value. The new folder stands at the end, so a cut takes from it first.
    if (text.size() > kProgramPathLimit - 1) text.resize(kProgramPathLimit - 1);
    if (!text.empty() && (text.back() == u'\\' || text.back() == u'/') && text.size() > 6) text.pop_back();
    const std::u16string value = text.substr(5);
    platform::setEnvironmentVariable(u"PATH", &value);
    return S_OK;
}

// The version is read into a local and stored together with versionRead_ only on success, so a
// failure leaves both members as they were.
HRESULT CPKernel::readModuleVersion() {
    const char16_t* module = config_.getModulePath();
    if (!module || !module[0]) return E_FAIL;
    std::filesystem::path host;
    if (platform::paths().toHost(module, host) != 0) return E_FAIL;
    platform::ModuleVersion version;
    if (platform::readModuleVersion(host, version) != 0) return E_FAIL;
    moduleVersion_ = version;
    versionRead_ = true;
    return S_OK;
}

HRESULT CPKernel::loadMetadata() { return loadMetadataFiles(config_, metadataManager_); }

HRESULT CPKernel::attachStartData() { return attachData(hasStartFolder_ ? startFolder_.c_str() : nullptr); }

HRESULT CPKernel::loadGL() {
    styling::registerGLClasses();
    gl_ = styling::getGL();
    if (!gl_) return E_FAIL;
    base::ignoreResult(gl_->releaseResources(), "teardown: nothing is left to undo when letting go fails");
    // The folder has to be known before a file is loaded, because symbols name their pictures
    // relative to it.
    gl_->setSymbolFolder(config_.getSymbolPath());
    return loadFirstCandidate(
        {{config_.getGLPath(), true}, {config_.getDefaultGLPath(), true}, {config_.getDefaultGLBinaryPath(), false}},
        [&](base::CPDiskFile& file, bool xml) {
            return xml ? gl_->loadXML(&file, kAllDomains) : gl_->loadArchive(&file, kAllDomains);
        });
}

HRESULT CPKernel::loadProfiles() {
    styling::registerPresentationClasses();
    profileManager_ = styling::getProfileManager();
    if (!profileManager_) return E_FAIL;
    return loadFirstCandidate({{config_.getProfilePath(), true},
                               {config_.getDefaultProfilePath(), true},
                               {config_.getDefaultProfileBinaryPath(), false}},
                              [&](base::CPDiskFile& file, bool xml) {
                                  return xml ? profileManager_->loadXML(&file) : profileManager_->loadBinary(&file);
                              });
}

HRESULT CPKernel::loadCustomSymbols() {
    const char16_t* path = config_.getCustomPath();
    // No path means that there are no custom symbols, which is no failure. A path whose file
    // cannot be opened does stop the start.
    if (!path || !path[0]) return S_OK;
    base::CPDiskFile file;
    const HRESULT hr = file.open(path, base::kFileRead | base::kFileShareRead);
    if (failed(hr)) return hr;
    return getCustomSymbols().load(&file, config_.getSymbolPath());
}

HRESULT CPKernel::openGraphicDatabase() {
    if (!mapViewHooks().openGraphicDatabase) return S_OK;
    // The flag is set before the call, so the destructor also deletes a database whose opening
    // failed.
    graphicDatabaseTaken_ = true;
    HRESULT hr = mapViewHooks().openGraphicDatabase();
    if (failed(hr)) return hr;
    for (const SPCompiledModule& module : compiledModules()) {
        if (!module.registerGraphicObjectClasses) continue;
        hr = module.registerGraphicObjectClasses(mapview::graphicDatabaseManager());
        if (failed(hr)) return hr;
    }
    // Application modules already loaded add their graphic classes; most export none, which is no failure of the
    // start.
    for (const auto& [name, app] : apps_)
        if (app->getModule()) (void)loadGDBLibrary(static_cast<const platform::Library*>(app->getModule()));
    return S_OK;
}

HRESULT CPKernel::loadApplicationsStep() { return loadApplications(); }
HRESULT CPKernel::createAppMenuStep() { return createAppMenu(); }

HRESULT CPKernel::loadTraffic() {
    // Without an object cache or a data root the path is the bare file name; a root of "D:\data"
    // gives "D:\data\traffic.trf".
    const char16_t* root = objectCache_ ? objectCache_->getDataRoot() : nullptr;
    std::u16string path = root ? root : u"";
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    path += u"traffic.trf";
    base::ignoreResult(CPTrafficData::getInstance().load(path.c_str()),
                       "the start goes on without traffic names when the file is missing or damaged");
    // The itinerary names its traffic stretches from this table; the direction of travel is the key's flag bit.
    directions::setTrafficNameLookup([](const SPObjectRef& element, bool forward, base::CPString& name) {
        // The lookup captures nothing, so it does not depend on this kernel staying alive; it asks
        // the shared CPTrafficData at each call. Forward travel makes the last part of the key 1,
        // the opposite direction makes it 0.
        const SPTrafficKey key{element.id.value, static_cast<std::uint16_t>(element.index),
                               static_cast<std::uint16_t>(forward ? 1 : 0)};
        return CPTrafficData::getInstance().getNameForKey(key, name);
    });
    return S_OK;
}

HRESULT CPKernel::afterInit() { return S_OK; }

// --- Data -----------------------------------------------------------------------------------------------------------

HRESULT CPKernel::attachData(const char16_t* folder, data::UserDataAccess access) {
    return attachDataFolder(folder, config_, objectCache_, userData_, access);
}

HRESULT CPKernel::freeCaches() { return freeDataCaches(); }

HRESULT CPKernel::showError(const char16_t* text, HRESULT code) {
    // The array has 260 characters and 259 are offered, which leaves the last one as the
    // terminator.
    char16_t description[260] = {};
    base::getErrorText(code, description, 259);
    const std::u16string message = std::u16string(text ? text : u"") + u"\n" + description;
    const char16_t* caption = config_.getProductName();
    platform::messageBeep();
    showMessageBox(message.c_str(), caption ? caption : u"", kMessageBoxIconError | kMessageBoxTopmost);
    // The code goes back unchanged, so a caller such as runSteps can show and return a failure in
    // one statement.
    return code;
}

// --- Styling files -------------------------------------------------------------------------------------------------

namespace {

template <class Write>
HRESULT writeStylingFile(bool initialized, const char16_t* path, Write write) {
    // Tested before the file is opened for creation, so a kernel that has not started leaves the
    // stored file alone. The answer 1 is a success code other than S_OK: nothing failed, but
    // nothing was written.
    if (!initialized) return 1;
    base::CPDiskFile file;
    const HRESULT hr = file.open(path ? path : u"", base::kFileWrite | base::kFileCreate);
    if (failed(hr)) return hr;
    return write(file);
}

}  // namespace

HRESULT CPKernel::saveProfiles() {
    // The lambda runs only if the first argument was true, so the manager it uses is not null
    // there.
    return writeStylingFile(initialized_ && profileManager_, config_.getProfilePath(),
                            [&](base::CPDiskFile& file) { return profileManager_->saveXML(&file); });
}

HRESULT CPKernel::saveMetadata() {
    return writeStylingFile(initialized_ && metadataManager_, config_.getMetaPath(),
                            [&](base::CPDiskFile& file) { return metadataManager_->saveXML(&file); });
}

HRESULT CPKernel::saveGL() {
    return writeStylingFile(initialized_ && gl_, config_.getGLPath(),
                            [&](base::CPDiskFile& file) { return gl_->saveXML(&file, kAllDomains); });
}

// Reads the graphics file again into the library given, which need not be the kernel's gl_. The
// configured XML is tried before the default one, and the first that opens and loads ends the
// search. If neither does, the last error is returned, or E_FAIL when both paths are empty.
HRESULT CPKernel::reloadGL(styling::CPGL* gl) {
    if (!gl) return base::E_POINTER;
    gl->setSymbolFolder(config_.getSymbolPath());
    HRESULT hr = E_FAIL;
    for (const char16_t* path : {config_.getGLPath(), config_.getDefaultGLPath()}) {
        if (!path || !path[0]) continue;
        base::CPDiskFile file;
        hr = file.open(path, base::kFileRead | base::kFileShareReadWrite);
        if (succeeded(hr)) hr = gl->loadXML(&file, kAllDomains);
        if (succeeded(hr)) return hr;
    }
    return hr;
}

// --- Stop -----------------------------------------------------------------------------------------------------------

CPKernel::~CPKernel() {
    // The hook holds the pointer to this kernel that the constructor gave it, so it is cleared
    // first; otherwise an attach could reach a kernel that is being destroyed.
    setDataAttachHook(nullptr);
    const bool device = flavour().kind == FlavourKind::device;
    // The subscriber leaves the calculator's list here, while the calculator has not yet been
    // released.
    if (notifyWindow_) setNotifyWindow(0);
    trace("stop: menu and version");
    if (appMenuCreated_ && mapViewHooks().destroyAppMenu) mapViewHooks().destroyAppMenu();
    appMenuCreated_ = false;
    moduleVersion_ = {};
    if (!device) {
        trace("stop: window commands");
        base::ignoreResult(releaseAllCommands(), "teardown: nothing is left to undo when letting go fails");
        appMenu_.clear();
    }
    // The export reads the points from the object cache, so it has to come before
    // destroyObjectCache. A cache that was never made is not created just for this.
    if (config_.getUsePOIFile()) {
        trace("stop: favourites");
        // The points stay in the user-data file, from which the next stop exports them again; at the stop there is
        // no one left to tell.
        if (data::CPObjectCache* cache = data::existingObjectCache()) (void)exportFavourites(*cache);
    }
    trace("stop: data sets");
    // The route calculator stands on the road graph and holds objects of the data sets: it goes before them, so
    // that no calculation meets a freed graph and a later start binds its stops on the graph it opens.
    routing::releaseRouteCalculator();
    base::ignoreResult(data::destroyObjectCache(), "teardown: nothing is left to undo when letting go fails");
    objectCache_ = nullptr;
    if (!device) {
        trace("stop: applications");
        // The applications are deleted while modules_ still holds their libraries, because members
        // are destroyed only after this body ends. Their destructors therefore still find their
        // code loaded.
        base::ignoreResult(releaseAllApplications(), "teardown: nothing is left to undo when letting go fails");
    }
    trace("stop: graphics library");
    if (gl_) base::ignoreResult(gl_->releaseInstance(), "teardown: nothing is left to undo when letting go fails");
    gl_ = nullptr;
    trace("stop: graphic database, profiles and metadata");
    if (!device && graphicDatabaseTaken_ && mapViewHooks().deleteGraphicDatabase)
        mapViewHooks().deleteGraphicDatabase();
    if (profileManager_) styling::releaseProfileManager();
    profileManager_ = nullptr;
    metadata::releaseObjMetadataManager();
    metadataManager_ = nullptr;
    trace("stop: compiled modules");
    for (const SPCompiledModule& module : compiledModules())
        if (module.release) module.release();
    trace("stop: data files");
    // The data files are closed only after the route calculator, the object cache and the
    // applications are gone, so none of these can still be reading from them.
    data::CPKVDFCache::closeAllDataFiles();
    trace("stop: lock");
}

}  // namespace kernel
