// The kernel's side of loadable application modules and object libraries.

#include <algorithm>

#include "data/object_cache.h"
#include "kernel/kernel.h"
#include "platform/os/file.h"
#include "platform/os/path.h"

namespace kernel {

using base::E_FAIL;
using base::failed;
using base::HRESULT;
using base::S_OK;

namespace {

/// The result code of ERROR_BAD_FORMAT: a library without the export the kernel needs.
const HRESULT kBadFormat = base::fromWin32(11);

// An error value of 0 becomes 1, so a failed call that left no reason still gives a failing result
// code.
HRESULT lastError(platform::Error error) { return base::fromWin32(error ? error : 1); }

using GetObjectsFunction = HRESULT (*)(base::CPArray<const data::CPObjectImplementationClass*>* classes);
using PostNcDestroyFunction = HRESULT (*)();

}  // namespace

// Loads each *.app file in the application folder and stops at the first one that fails, passing
// its code up; the applications filed before it stay in apps_. A folder without a match is no
// failure.
HRESULT CPKernel::loadApplications() {
    const char16_t* folder = config_.getApplicationDir();
    const std::u16string base = folder ? folder : u"";
    platform::FileFinder finder;
    platform::FileInfo info;
    if (finder.first(base + u"*.app", info) != 0) return S_OK;
    do {
        if (info.directory) continue;
        CPApp* app = nullptr;
        const HRESULT hr = loadApplication((base + info.name).c_str(), &app);
        if (failed(hr)) return hr;
    } while (finder.next(info) == 0);
    return S_OK;
}

// Loads one module and files the applications its factory makes. A createApps export is preferred
// and may give several; createApp gives one. On success out holds the last application filed, or
// null if a set had none. The kernel owns what is filed; callers only borrow it.
HRESULT CPKernel::loadApplication(const char16_t* path, CPApp** out) {
    if (out) *out = nullptr;
    if (!path) return E_FAIL;
    std::filesystem::path host;
    if (platform::paths().toHost(path, host) != 0) return E_FAIL;
    // A module of the product carries its version; anything else is refused before it is loaded.
    platform::ModuleVersion version;
    if (platform::readModuleVersion(host, version) != 0) return E_FAIL;

    auto library = std::make_unique<platform::Library>();
    if (const platform::Error error = library->load(path)) return lastError(error);
    platform::Library* module = library.get();
    // The library goes into modules_ before its factory is called and stays there on every later
    // return, so the code behind an application's virtual methods remains loaded. The raw pointer
    // is taken first because the move empties library.
    modules_.push_back(std::move(library));

    // A second application of the same name takes over the entry of the first, which is deleted,
    // and so keeps its place in the order that menus and message routing follow. A null name is
    // filed as an empty one.
    auto file = [&](CPApp* app) {
        const char16_t* name = app->getName();
        const std::u16string key = name ? name : u"";
        auto found = std::find_if(apps_.begin(), apps_.end(), [&](const auto& entry) { return entry.first == key; });
        if (found != apps_.end()) {
            found->second.reset(app);
        } else {
            apps_.emplace_back(key, std::unique_ptr<CPApp>(app));
        }
    };

    if (auto createApps = module->function<CreateAppsFunction>("createApps")) {
        CPApp** apps = nullptr;
        int count = 0;
        const HRESULT hr = createApps(&apps, &count);
        if (failed(hr)) return hr;
        for (int i = 0; apps && i < count; ++i) {
            if (!apps[i]) continue;
            base::ignoreResult(apps[i]->setModule(module), "a setter of a plain value, which cannot fail");
            base::ignoreResult(apps[i]->initialize(module),
                               "an application of a set is kept whatever its start answered");
            file(apps[i]);
            if (out) *out = apps[i];
        }
        return hr;
    }
    auto createApp = module->function<CreateAppFunction>("createApp");
    if (!createApp) return kBadFormat;
    CPApp* app = nullptr;
    HRESULT hr = createApp(&app);
    if (failed(hr)) return hr;
    if (!app) return E_FAIL;
    base::ignoreResult(app->setModule(module), "a setter of a plain value, which cannot fail");
    hr = app->initialize(module);
    // Unlike an application of a set, a single one must start. It is deleted here because it has
    // not been filed yet and nothing else owns it.
    if (failed(hr)) {
        delete app;
        return hr;
    }
    file(app);
    if (out) *out = app;
    return S_OK;
}

CPApp* CPKernel::findApplication(const char16_t* name) const {
    if (!name) return nullptr;
    for (const auto& [key, app] : apps_)
        if (key == name) return app.get();
    return nullptr;
}

// Ends one application and deletes it whether or not it was filed: erasing the entry deletes it
// through its unique_ptr, an unfiled one is deleted directly. The pointer is invalid afterwards
// even when terminate answered a failure, which is then returned.
HRESULT CPKernel::releaseApplication(CPApp* app) {
    if (!app) return E_FAIL;
    const HRESULT result = app->terminate(autoSave_.isAutoSave());
    auto found = std::find_if(apps_.begin(), apps_.end(), [&](const auto& entry) { return entry.second.get() == app; });
    if (found != apps_.end()) {
        apps_.erase(found);
    } else {
        delete app;
    }
    return result;
}

HRESULT CPKernel::releaseApplicationByName(const char16_t* name) {
    CPApp* app = findApplication(name);
    if (!app) return E_FAIL;
    base::ignoreResult(releaseApplication(app),
                       "the answer says whether the name was known, whatever the application's end gave");
    return S_OK;
}

HRESULT CPKernel::releaseAllApplications() {
    for (auto& [name, app] : apps_)
        base::ignoreResult(app->terminate(autoSave_.isAutoSave()),
                           "shut-down goes on through every application whatever one's end answered");
    apps_.clear();
    return S_OK;
}

HRESULT CPKernel::createAppMenu() {
    appMenu_.clear();
    std::uint32_t index = 0;
    // Ids follow the order of apps_: the first application gets 0xD001, the third 0xD003.
    for (const auto& [name, app] : apps_) appMenu_.push_back({name, kFirstAppCommand + index++});
    if (mapViewHooks().createAppMenu) {
        appMenuCreated_ = true;
        return mapViewHooks().createAppMenu(appMenu_);
    }
    return S_OK;
}

// Fills the bar once; later calls change nothing. The two counts bracket the added pop-ups: with 5
// before and 2 menus handed out they are 5 and 7, so positions 5 and 6 belong to applications.
HRESULT CPKernel::installAppMenus(SPMenuBar& menuBar) {
    if (appMenusInstalled_) return S_OK;
    appMenusInstalled_ = true;
    menuBarItemsBefore_ = menuBar.popups.size();
    for (const auto& [name, app] : apps_) {
        void* menu = nullptr;
        if (app->getMenu(0, &menu) == S_OK && menu) menuBar.popups.push_back({name, menu});
    }
    menuBarItemsAfter_ = menuBar.popups.size();
    return S_OK;
}

// Offers the message to the applications in the order of apps_ until one answers non-zero. For a
// command each gets preTranslateMessage first and then onCommand, before the next application is
// asked.
std::intptr_t CPKernel::routeMessage(const SPMessage& message) {
    std::intptr_t result = 0;
    for (const auto& [name, app] : apps_) {
        result = app->preTranslateMessage(message);
        if (result) break;
        if (message.message == kMessageCommand) {
            // The low word of a command's wParam is its id, so 0x0001D002 reaches onCommand as
            // 0xD002.
            result = app->onCommand(static_cast<std::uint32_t>(message.wParam & 0xFFFF));
            if (result) break;
        }
    }
    // This stands outside the loop, so Escape runs the last escape action even if an application
    // has taken the key.
    if (message.message == kMessageKeyDown && message.wParam == kKeyEscape)
        base::ignoreResult(invokeLastEscapeAction(),
                           "the escape action deals with its own trouble; routing keeps the answer of the loop");
    return result;
}

std::uint32_t CPKernel::queryCommandState(std::uint32_t commandId) {
    for (const auto& [name, app] : apps_) {
        // The state is reset for each application, so what one wrote while answering 0 is not
        // passed on.
        std::uint32_t state = kCommandStateUnknown;
        if (app->queryCommandState(commandId, &state)) return state;
    }
    return kCommandStateUnknown;
}

HRESULT CPKernel::loadOLILibrary(const char16_t* path) {
    auto library = std::make_unique<platform::Library>();
    if (const platform::Error error = library->load(path ? path : u"")) {
        base::ignoreResult(
            showError(path ? path : u"", lastError(error)),
            "this is the report of the failure; the answer is E_FAIL whether or not the message could be shown");
        return E_FAIL;
    }
    auto getObjects = library->function<GetObjectsFunction>("getOLIObjects");
    if (!getObjects) return kBadFormat;
    base::CPArray<const data::CPObjectImplementationClass*> classes;
    bool ok = getObjects(&classes) == 0;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    for (std::uint32_t i = 0; ok && i < classes.getSize(); ++i)
        ok = cache && !failed(cache->registerImplementationClass(classes[i]));
    if (ok) {
        objectLibraries_.push_back(library.get());
        modules_.push_back(std::move(library));
    }
    return S_OK;
}

// Libraries without the export are passed over. The first non-zero answer ends the round, so the
// libraries after it are not called.
HRESULT CPKernel::onPostNcDestroy() {
    for (platform::Library* library : objectLibraries_) {
        auto hook = library->function<PostNcDestroyFunction>("onPostNcDestroy");
        if (!hook) continue;
        const HRESULT hr = hook();
        if (hr != 0) return hr;
    }
    return S_OK;
}

}  // namespace kernel
