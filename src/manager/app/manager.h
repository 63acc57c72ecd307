#pragma once

// The manager object: what the wizard's pages share (the update description,
// the known data sets, the storage chosen on the connection page and the
// device application found there), and the descriptor of that application.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/cp_string.h"
#include "manager/app/http_client.h"
#include "manager/app/update_manifest.h"

namespace manager {

class CPDevice;

/// The device application found on a storage, read from its "wendar.ini".
class CPWendarApplication {
public:
    /// 1 when the configuration file at `path` on the storage was read.
    int Load(CPDevice& storage, const base::CPString& path);

    std::int32_t storageKind = 0;
    char16_t driveLetter = 0;
    base::CPString configurationFile;
    base::CPString version;
    /// The key names of [KVDF]: one per data set installed with the application.
    std::vector<base::CPString> dataSetIds;
    std::int32_t loaded = 0;
};

class CPManager {
public:
    /// The web service at its host, asked with its access word.
    CPManager(const base::CPString& serviceHost = base::CPString(),
              const base::CPString& servicePass = base::CPString());
    ~CPManager();

    /// Reads the update description: its components and its data sets.
    /// A missing file is success with nothing to install.
    int loadUpdateFile(const base::CPString& path);
    /// Appends the data sets of a description to the list.
    void readDataSets(const base::CPString& path);
    /// The number of applications found on the storage (0 or 1).
    int findApplication(CPDevice& storage);

    std::vector<CPWendarApplication> applications;
    std::vector<SPDataSetEntry> dataSets;
    CPPellix webService;
    CPUpdateManifest updateDescription;
    CPDevice* chosenStorage = nullptr;
    std::int32_t deletionOnly = 0;
    base::CPString configurationPath{u"Wendar\\wendar.ini"};
};

CPManager& getManager();
/// Creates the manager object for the web service of the settings.
CPManager& createManager(const base::CPString& serviceHost, const base::CPString& servicePass);
void deleteManager();

}  // namespace manager
