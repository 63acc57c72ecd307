/*
 * Opens a settings key in one of two stores and forwards typed reads and writes to it through
 * `store_`. An open or create first drops the previous key, then goes to the registry, where the
 * loader owns the key object, or to an ini object borrowed from a process-wide cache. That cache,
 * the two file paths and the expanded "%APP%" values form one shared state without a lock. The
 * paths must be set before a device key is opened, which the constructor sees to, and `closeAll`
 * writes the cached files and empties the cache.
 */
#include "config/settings_loader.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/io/ini_file.h"
#include "base/io/registry.h"
#include "config/module_path.h"
#include "platform/os/path.h"

namespace kernel {

using base::CPArray;
using base::CPIniFile;
using base::CPRegistryEx;
using base::CPString;
using base::E_FAIL;
using base::failed;
using base::HRESULT;
using base::RegistryKey;
using base::S_OK;
using base::succeeded;

namespace {

constexpr char16_t kRootIniName[] = u"root.ini";
constexpr char16_t kUserIniName[] = u"user.ini";
constexpr char16_t kAppFolderToken[] = u"%APP%";
// The number of characters in the token, skipped to reach the rest of the value.
constexpr int kAppFolderTokenLength = 5;
constexpr char16_t kDefaultKeyPath[] = u"Wendar";
// The HRESULT form of the system error "path not found"; `getRootFile` returns it while a root's
// path is empty.
const HRESULT kPathNotFound = base::resultCode(0x80070003u);

// Taken with its length as the map key. The comparison is exact, so two spellings of one path that
// differ only in case would get two ini objects.
std::u16string keyOf(const CPString& text) { return std::u16string(text.getTextPtr(), text.getLength()); }

/// The device store's shared state: the two file names, one ini object per file and the expanded "%APP%" values.
/// Used from the main thread only.
struct DeviceFiles {
    CPString rootPath;
    CPString userPath;
    // Also set for an empty folder, so a folder chosen through `useProgramFolder` is not replaced
    // when the next loader calls `initIniNames`.
    bool namesSet = false;
    /// The folder of root.ini and user.ini, without a trailing backslash; it also stands for "%APP%".
    CPString programFolder;
    // Keyed by file path. The map owns the objects while loaders hold bare pointers to them, so an
    // entry must outlive every key open on it.
    std::unordered_map<std::u16string, std::unique_ptr<CPIniFile>> files;
    // Keyed by value name alone, without the file or the section.
    std::unordered_map<std::u16string, CPString> expanded;
};

// Built at the first call, so a loader constructed during static initialisation finds the state
// ready.
DeviceFiles& deviceFiles() {
    static DeviceFiles state;
    return state;
}

/// The program path of the folder that holds the running program.
CPString runningProgramFolder() {
    const std::u16string folder = platform::parentFolder(runningModulePath());
    return CPString(folder.c_str(), static_cast<int>(folder.size()));
}

void setFolder(DeviceFiles& state, CPString folder) {
    while (folder.getLength() > 0 && folder[folder.getLength() - 1] == u'\\')
        folder = folder.left(folder.getLength() - 1);
    state.programFolder = folder;
    if (folder.isEmpty()) {
        state.rootPath.empty();
        state.userPath.empty();
    } else {
        state.rootPath = folder + CPString(u"\\") + CPString(kRootIniName);
        state.userPath = folder + CPString(u"\\") + CPString(kUserIniName);
    }
    state.namesSet = true;
}

/// The cached ini object of a device file, loaded on first use; null with the load's error when it cannot be read.
CPIniFile* cachedFile(const CPString& path, HRESULT& hr) {
    auto& files = deviceFiles().files;
    const auto found = files.find(keyOf(path));
    // A hit leaves `hr` untouched, so callers set it to S_OK beforehand.
    if (found != files.end()) return found->second.get();
    auto file = std::make_unique<CPIniFile>(base::kIniTextAnsi);
    hr = file->load(path);
    // A failed load is not cached; the next request tries the file again.
    if (failed(hr)) return nullptr;
    return files.emplace(keyOf(path), std::move(file)).first->second.get();
}

}  // namespace

// --- Construction and keys -------------------------------------------------------------------------------------

CPSettingsLoader::CPSettingsLoader(RegistryKey root, const char16_t* keyPath, std::uint32_t access)
    : backend_(flavour().settingsBackend) {
    // Must come before `createKey`, which on the device needs the file paths. `backend_` is
    // already set by the initialiser list, so `onDevice` can be asked here.
    if (onDevice()) initIniNames();
    // A key that could not be made leaves the loader closed (`isOpen` 0), which its user checks.
    if (keyPath) (void)createKey(root, keyPath, access);
}

CPSettingsLoader::~CPSettingsLoader() { dropStore(); }

// Destroys a registry key object through `ownedStore_`. For a device key that pointer is empty, so
// the shared ini object stays in the cache with its changes.
void CPSettingsLoader::dropStore() {
    store_ = nullptr;
    ownedStore_.reset();
    storePath_.empty();
}

HRESULT CPSettingsLoader::openSettings(RegistryKey root, const char16_t* keyPath, std::uint32_t access) {
    // Dropped before the attempt, so a failed open leaves the loader without a key instead of with
    // the previous one.
    dropStore();
    const HRESULT hr =
        onDevice() ? openDevice(root, keyPath, false) : openRegistry(root, keyPath, access, false, nullptr);
    isOpen = succeeded(hr) ? 1 : 0;
    return hr;
}

HRESULT CPSettingsLoader::createKey(RegistryKey root, const char16_t* keyPath, std::uint32_t access,
                                    std::uint32_t* disposition) {
    dropStore();
    const HRESULT hr =
        onDevice() ? openDevice(root, keyPath, true) : openRegistry(root, keyPath, access, true, disposition);
    isOpen = succeeded(hr) ? 1 : 0;
    return hr;
}

HRESULT CPSettingsLoader::openRegistry(RegistryKey root, const char16_t* keyPath, std::uint32_t access, bool create,
                                       std::uint32_t* disposition) {
    auto key = std::make_unique<CPRegistryEx>(root, nullptr, access);
    const HRESULT hr = create ? key->create(root, keyPath, nullptr, 0, access, nullptr, disposition)
                              : key->open(root, keyPath, access);
    // The local owner destroys the key object on this return; `store_` is still null from
    // `dropStore`, so later reads and writes give E_FAIL.
    if (failed(hr)) return hr;
    // The bare pointer is taken before the move, which leaves `key` null.
    store_ = key.get();
    ownedStore_ = std::move(key);
    return S_OK;
}

// Finds the root's file, then the section in it. With `create` a missing section is made; without
// it a missing section is an error. The registry's access rights play no part here.
HRESULT CPSettingsLoader::openDevice(RegistryKey root, const char16_t* keyPath, bool create) {
    CPString path;
    HRESULT hr = getRootFile(root, path);
    if (failed(hr)) return hr;
    if (!keyPath) return E_FAIL;

    CPIniFile* file = nullptr;
    auto& files = deviceFiles().files;
    if (create) {
        // An object already cached is used again, because it may hold changes that are not yet in
        // the file; a second object for the same path would not see them.
        const auto found = files.find(keyOf(path));
        if (found != files.end()) {
            file = found->second.get();
        } else {
            // A missing file is kept in memory and written by the first saving close or at exit.
            auto made = std::make_unique<CPIniFile>(base::kIniTextAnsi);
            // The object enters the cache only after this succeeds, so a failure leaves no
            // half-made entry behind.
            if (failed(made->openSection(path, keyPath))) return E_FAIL;
            file = files.emplace(keyOf(path), std::move(made)).first->second.get();
        }
        if (!file->createSection(keyPath)) return E_FAIL;
    } else {
        hr = S_OK;
        file = cachedFile(path, hr);
        if (!file) return hr;
        if (!file->selectSection(keyPath)) return E_FAIL;
    }
    // Borrowed only: `ownedStore_` stays empty, and closing the key keeps the object for the next
    // loader.
    store_ = file;
    storePath_ = path;
    return S_OK;
}

HRESULT CPSettingsLoader::closeSettings(bool save) {
    isOpen = 0;
    // Closing a loader that has no open key counts as success.
    if (!store_) return S_OK;
    HRESULT hr = S_OK;
    if (onDevice()) {
        // The casts here rely on `backend_` staying as the constructor set it: `openDevice` stores
        // only ini objects and `openRegistry` only registry keys.
        if (save) hr = static_cast<CPIniFile*>(store_)->save(false);
    } else {
        hr = static_cast<CPRegistryEx*>(store_)->close();
    }
    // Last, because it destroys the registry key object used just above.
    dropStore();
    return hr;
}

// Asks the registry or the cached file directly and never touches `store_`. On the device a file
// that cannot be loaded counts as having no keys, but a file that loads stays cached for later
// opens.
bool CPSettingsLoader::keyExists(RegistryKey root, const char16_t* keyPath) {
    if (!onDevice()) return base::registryKeyExists(root, keyPath);
    CPString path;
    if (failed(getRootFile(root, path)) || !keyPath) return false;
    HRESULT hr = S_OK;
    const CPIniFile* file = cachedFile(path, hr);
    return file && file->hasSection(keyPath);
}

// --- Values ---------------------------------------------------------------------------------------------------------

HRESULT CPSettingsLoader::readDWord(std::uint32_t& value, const char16_t* name) {
    if (!store_) return E_FAIL;
    // Read into a local so that a failure leaves the caller's `value` as it was; the overload with
    // `writeDefault` depends on this.
    std::uint32_t read = 0;
    const HRESULT hr = store_->readDWord(read, name);
    if (succeeded(hr)) value = read;
    return hr;
}

HRESULT CPSettingsLoader::readDWord(std::uint32_t& value, const char16_t* name, bool writeDefault) {
    if (!store_) return E_FAIL;
    const HRESULT hr = readDWord(value, name);
    // `value` still holds the caller's default here. With 5 in it and a name that cannot be read,
    // 5 is written and the caller goes on with 5.
    if (failed(hr) && writeDefault) return writeDWord(value, name);
    return hr;
}

HRESULT CPSettingsLoader::readBinary(std::uint8_t* buffer, const char16_t* name, std::uint32_t size) {
    if (!store_) return E_FAIL;
    return store_->readBinary(buffer, name, size);
}

HRESULT CPSettingsLoader::readStringToBuffer(char16_t* buffer, const char16_t* name, std::uint32_t count,
                                             std::uint32_t*) {
    // A zero `count` must be refused here, since `count - 1` below would wrap round to the largest
    // 32-bit number.
    if (!store_ || !buffer || count == 0) return E_FAIL;
    CPString text;
    const HRESULT hr = readString(text, name);
    if (failed(hr)) return hr;
    // With a `count` of 8 and a text of 10 characters, 7 are copied and the terminator goes to
    // `buffer[7]`.
    const std::uint32_t length = std::min<std::uint32_t>(static_cast<std::uint32_t>(text.getLength()), count - 1);
    std::copy(text.getTextPtr(), text.getTextPtr() + length, buffer);
    buffer[length] = 0;
    return S_OK;
}

HRESULT CPSettingsLoader::readString(CPString& text, const char16_t* name) {
    if (!store_) return E_FAIL;
    if (!onDevice()) return store_->readString(text, name);

    // The device keeps folders as "%APP%\Sounds"; the first expansion of a name is kept for the rest of the run,
    // whatever key or file it is read from next.
    auto& state = deviceFiles();
    // A null name and an empty name share one cache entry.
    const std::u16string cacheKey = name ? std::u16string(name) : std::u16string();
    // Looked up before the store is asked, so a hit does not read the file's value at all.
    const auto cached = state.expanded.find(cacheKey);
    if (cached != state.expanded.end()) {
        text = cached->second;
        return S_OK;
    }
    CPString value;
    const HRESULT hr = store_->readString(value, name);
    if (failed(hr)) return hr;
    const int token = value.find(kAppFolderToken);
    // Values without the token are returned as read and not cached, so each read of them goes to
    // the store.
    if (value.isEmpty() || token < 0) {
        text = value;
        return S_OK;
    }
    // With the folder "C:\Game", "%APP%\Sounds" has its token at 0; `mid(5)` gives "\Sounds" and
    // the result is "C:\Game\Sounds". The folder has no trailing backslash, so the value must
    // bring its own.
    const CPString expanded = state.programFolder + value.mid(token + kAppFolderTokenLength);
    state.expanded.insert_or_assign(cacheKey, expanded);
    text = expanded;
    return S_OK;
}

HRESULT CPSettingsLoader::readList(CPArray<CPString>& list, const char16_t* name) {
    if (!store_) return E_FAIL;
    CPString text;
    // Reads the store directly and not through `readString`, so "%APP%" inside a list is neither
    // expanded nor cached.
    const HRESULT hr = store_->readString(text, name);
    if (failed(hr)) return hr;
    if (onDevice()) {
        text.splitTrimmed(u',', list);
    } else {
        text.split(u',', list);
    }
    return S_OK;
}

HRESULT CPSettingsLoader::readFloat(float& value, const char16_t* name) {
    CPString text;
    // `readString` also makes the check for an open key, so none is needed here.
    const HRESULT hr = readString(text, name);
    if (failed(hr)) return hr;
    value = text.toFloat();
    return S_OK;
}

HRESULT CPSettingsLoader::writeDWord(std::uint32_t value, const char16_t* name) {
    if (!store_) return E_FAIL;
    return store_->writeDWord(value, name);
}

HRESULT CPSettingsLoader::writeBinary(const std::uint8_t* data, const char16_t* name, std::uint32_t size) {
    if (!store_) return E_FAIL;
    return store_->writeBinary(data, name, size);
}

HRESULT CPSettingsLoader::writeString(const char16_t* text, const char16_t* name, std::uint32_t type) {
    if (!store_) return E_FAIL;
    return store_->writeString(text, name, type);
}

HRESULT CPSettingsLoader::writeFloat(float value, const char16_t* name) {
    CPString text;
    // "%f" keeps six decimals, so a smaller value such as 0.0000001 is stored as 0.000000 and
    // reads back as 0.
    text.format(u"%f", static_cast<double>(value));
    return writeString(text, name, base::kRegExpandString);
}

HRESULT CPSettingsLoader::queryValue(const char16_t* name, std::uint32_t* type, std::uint32_t* size) {
    if (!store_) return E_FAIL;
    return store_->getValueInfo(name, type, size);
}

HRESULT CPSettingsLoader::enumKeyNames(CPArray<CPString>& names) {
    if (!store_) return E_FAIL;
    if (onDevice()) return E_FAIL;
    return store_->enumSections(names);
}

HRESULT CPSettingsLoader::enumValueNames(CPArray<CPString>& names) {
    if (!store_) return E_FAIL;
    if (onDevice()) return E_FAIL;
    return store_->enumKeys(names);
}

void CPSettingsLoader::deleteKey(const char16_t* name) {
    // Its callers have nothing to do about a key that stays: they find it again, and delete it again, at their next
    // save.
    if (store_) (void)store_->deleteSection(name);
}

HRESULT CPSettingsLoader::deleteValue(const char16_t* name) {
    if (!store_) return E_FAIL;
    // The store's words are shifted by one level: its sections are this class's keys and its keys
    // are this class's values. Hence `deleteKey` here, and `deleteSection` in this class's own
    // `deleteKey`.
    return store_->deleteKey(name);
}

// --- The device files -----------------------------------------------------------------------------------------------

void CPSettingsLoader::initIniNames() {
    auto& state = deviceFiles();
    if (state.namesSet) return;
    setFolder(state, runningProgramFolder());
}

void CPSettingsLoader::useProgramFolder(const char16_t* folder) {
    auto& state = deviceFiles();
    // Unsaved changes belong to the old folder's files and are dropped, not written there.
    for (auto& [path, file] : state.files) file->clear();
    // Destroys the ini objects, so no loader may have a device key open at this point: its
    // `store_` would point to a destroyed object.
    state.files.clear();
    state.expanded.clear();
    setFolder(state, CPString(folder));
}

HRESULT CPSettingsLoader::getRootFile(RegistryKey root, CPString& path) {
    const auto& state = deviceFiles();
    // Emptied first, so a root that is neither of the two leaves with an empty path whatever the
    // caller passed in.
    path.empty();
    if (root == base::kHKeyCurrentUser) {
        path = state.userPath;
    } else if (root == base::kHKeyLocalMachine) {
        path = state.rootPath;
    } else {
        return S_OK;
    }
    return path.isEmpty() ? kPathNotFound : S_OK;
}

// The pointer leads into the shared state, so it must not be kept across a call of
// `useProgramFolder`.
const char16_t* CPSettingsLoader::getUserIniPath() {
    const auto& path = deviceFiles().userPath;
    return path.isEmpty() ? nullptr : path.getTextPtr();
}

const char16_t* CPSettingsLoader::getRootIniPath() {
    const auto& path = deviceFiles().rootPath;
    return path.isEmpty() ? nullptr : path.getTextPtr();
}

void CPSettingsLoader::splitValuePath(const char16_t* valuePath, CPString& keyPath, CPString& valueName) {
    const CPString text(valuePath);
    const int cut = text.reverseFind(u'\\');
    // "Wendar\Sound\Volume" has its last backslash at 12, which gives the key "Wendar\Sound" and
    // the value "Volume". A cut at 0 would leave an empty key path, so it is treated like no cut.
    if (cut <= 0) {
        keyPath = kDefaultKeyPath;
        valueName = text;
        return;
    }
    keyPath = text.left(cut);
    valueName = text.mid(cut + 1);
}

void CPSettingsLoader::closeAll() {
    auto& state = deviceFiles();
    // At exit there is no one left to tell; a file that cannot be written keeps what it held.
    for (auto& [path, file] : state.files) (void)file->save(true);
    // Clearing destroys the objects, so it must follow the saves, and no loader may still have a
    // device key open. The folder and file names stay set, so a key opened afterwards loads its
    // file again.
    state.files.clear();
    state.expanded.clear();
}

}  // namespace kernel
