/*
 * Keeps the one manager object, and fills it from an update description and from the configuration
 * file of an application found on a storage. The object is made on first request, or by
 * createManager() with the web service's host and password. A search for the application locates
 * its file on the storage, copies it to a temporary file and reads that copy.
 */
#include "manager/app/manager.h"

#include "base/io/ini_file.h"
#include "manager/app/device_storage.h"
#include "manager/app/manager_settings.h"
#include "manager/app/manager_text.h"
#include "platform/os/file.h"

namespace manager {
namespace {

using base::CPString;

std::unique_ptr<CPManager>& managerObject() {
    static std::unique_ptr<CPManager> object;
    return object;
}

// The view borrows the string's buffer, so it must not outlive the text or a change to it.
std::u16string_view view(const CPString& text) {
    return {text.getTextPtr(), static_cast<std::size_t>(text.getLength())};
}

}  // namespace

CPManager& getManager() {
    if (!managerObject()) managerObject() = std::make_unique<CPManager>();
    return *managerObject();
}

void deleteManager() { managerObject().reset(); }

CPManager::CPManager(const CPString& serviceHost, const CPString& servicePass) : webService(serviceHost, servicePass) {}

// Replaces an existing object, so references obtained earlier from getManager() no longer hold.
CPManager& createManager(const CPString& serviceHost, const CPString& servicePass) {
    managerObject() = std::make_unique<CPManager>(serviceHost, servicePass);
    return *managerObject();
}
CPManager::~CPManager() = default;

int CPManager::loadUpdateFile(const CPString& path) {
    if (!platform::fileExists(view(path)) && !platform::directoryExists(view(path))) return 1;
    updateDescription.clear();
    const int result = updateDescription.load(path);
    // Runs whatever the load returned; only the load's result reaches the caller.
    readDataSets(path);
    return result;
}

void CPManager::readDataSets(const CPString& path) {
    std::string text;
    // The qualified name reaches the namespace's function, which the member of the same name hides
    // here.
    if (readDescriptionFile(path, text)) manager::readDataSets(text, dataSets);
}

int CPManager::findApplication(CPDevice& storage) {
    applications.clear();
    CPString located;
    storage.locateFile(located, configurationPath);
    if (located.isEmpty()) return 0;
    CPWendarApplication application;
    if (application.Load(storage, located)) applications.push_back(application);
    return static_cast<int>(applications.size());
}

int CPWendarApplication::Load(CPDevice& storage, const CPString& path) {
    writeLog(u"CPWendarApplication::Load");
    loaded = 0;
    storageKind = storage.getKind();
    // The cast is valid only for a local disk, hence the check of the kind first.
    if (storageKind == kStorageKindLocalDisk) driveLetter = static_cast<const CPLogicalDisk&>(storage).letter();
    configurationFile = path;
    version.empty();
    dataSetIds.clear();
    const CPString temporary = makeTempFileName();
    if (temporary.isEmpty()) return 0;
    // Deletes the temporary copy on every return below. It is declared before the ini object, so
    // it is destroyed after it, and it refers to the path string, which must outlive it.
    struct Remove {
        const CPString& file;
        ~Remove() { platform::deleteFile(view(file)); }
    } remove{temporary};
    if (!storage.copyFile(path, temporary, nullptr)) {
        writeLog(u"Failed CopyFile %s -> %s", path.getTextPtr(), temporary.getTextPtr());
        return 0;
    }
    base::CPIniFile ini(base::kIniTextAnsi);
    if (base::failed(ini.load(temporary.getTextPtr()))) {
        writeLog(u"Failed to open file %s", temporary.getTextPtr());
        return 0;
    }
    writeLog(u"Open file %s to read.", temporary.getTextPtr());
    // A missing section is only logged: without [Wendar] the version stays empty, without [KVDF]
    // the list does, and the result is still 1.
    if (ini.selectSection(u"Wendar")) {
        base::ignoreResult(ini.readString(version, u"Version"), "a value that is missing keeps its default");
        writeLog(u"Getting value Version=%s", version.getTextPtr());
    } else {
        writeLog(u"Failed to open section Wendar");
    }
    base::CPArray<CPString> keys;
    if (ini.selectSection(u"KVDF") && base::succeeded(ini.enumKeys(keys))) {
        for (std::uint32_t i = 0; i < keys.getSize(); ++i) {
            dataSetIds.push_back(keys[i]);
            writeLog(u"Getting value %s=", keys[i].getTextPtr());
        }
    } else {
        writeLog(u"Failed to open section KVDF");
    }
    loaded = 1;
    return 1;
}

}  // namespace manager
