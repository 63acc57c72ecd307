#pragma once

// Attaching map data folders: the data services, the data sets and search indexes of a folder, the storage classes
// of map and user data, the object classes of the compiled-in modules, the memory cache and the user-data file.
// The program's kernel attaches through here, and so does a tool that only reads a data file back.

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "data/rw_cache.h"

namespace data {
class CPObjectCache;
}

namespace kernel {

class CPKernelConfig;

/// The user-data file that an attach opened, and its backup.
struct SPUserDataFiles {
    std::u16string file;
    std::u16string backup;
};

/// The PC program's user-data file of a data folder and its backup: inside the folder, named for it (D:\Maps\Poland
/// gives D:\Maps\Poland\Poland.poi), whichever separator the folder's text uses; a root folder, or none, gives
/// KVDF.poi.
SPUserDataFiles userDataNames(std::u16string_view folder);

/// Attaches the data sets of a folder (or of a data file's folder; null takes the configured one) with the
/// user-data file, as the settings say. `cache` is the object cache as soon as there is one, `files` the user-data
/// files once they are chosen, even when a later step fails. Read-only, the user-data file is read as it is found
/// and nothing is written into the folder.
base::HRESULT attachDataFolder(const char16_t* folder, const CPKernelConfig& config, data::CPObjectCache*& cache,
                               SPUserDataFiles& files, data::UserDataAccess access = data::UserDataAccess::readWrite);

/// The start's message for a failed attach of map data, chosen by the failure's code.
const char16_t* attachFailureText(base::HRESULT code);

/// Saves and closes the user data and closes every data file.
base::HRESULT freeDataCaches();

/// How the program's kernel attaches a folder; registered while the kernel exists, so that others who attach data
/// in its process leave it in the state its own attach would.
using DataAttachHook = std::function<base::HRESULT(const char16_t* folder)>;
void setDataAttachHook(DataAttachHook hook);

/// Attaches a folder through the program's kernel when there is one, else with the default settings.
base::HRESULT attachProgramData(const char16_t* folder);

}  // namespace kernel
