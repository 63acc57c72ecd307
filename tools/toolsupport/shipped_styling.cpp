/*
 * Gives a tool the styling found at paths fixed when it is built, in one of two ways. Either a
 * kernel configuration is pointed straight at the XML sources, or a temporary device folder is
 * filled with the map data, the archives and the settings that name them. Both check that the
 * styling is there before they change anything, and report a problem as text. Separate helpers
 * recognise a folder of map data and load the metadata catalogue alone.
 */
#include "shipped_styling.h"

#include "base/io/disk_file.h"
#include "metadata/obj_metadata_manager.h"
#include "platform/os/path.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace toolsupport {

namespace fs = std::filesystem;

namespace {

/// The program path of a host path: the host's / is C:\.
std::u16string programPath(const fs::path& host) { return platform::paths().fromHost(host); }

std::string missing(const fs::path& file, const std::string& how) {
    return "the styling of this tree is not at " + file.string() + " (" + how + ")";
}

}  // namespace

std::string usePcStyling(kernel::CPKernelConfig& config, const std::u16string& dataFolder) {
    const fs::path styling = WENDAR_STYLING_SOURCES;
    for (const char* name : {"gl.xml", "profiles.xml", "metadata.xml"})
        if (!fs::is_regular_file(styling / name))
            return missing(styling / name,
                           "a registry export text of the kernel settings, given with --config, names "
                           "other styling files");
    // Reached only when all three files exist, so a failed call leaves the configuration as it
    // was.
    config.setGLPath(programPath(styling / "gl.xml").c_str());
    config.setProfilePath(programPath(styling / "profiles.xml").c_str());
    config.setDefaultProfilePath(programPath(styling / "profiles.xml").c_str());
    config.setMetaPath(programPath(styling / "metadata.xml").c_str());
    // The kernel puts the symbols' file names right behind their folder.
    config.setSymbolPath((programPath(styling / "symbols") + u"\\").c_str());
    // The data folder is already a program path, unlike the host paths above, so it is passed on
    // unconverted.
    config.setObjectCacheInit(dataFolder.c_str());
    kernel::CPKernelConfig::markLoaded();
    return {};
}

namespace {

bool holdsDataFile(const fs::path& folder) {
    std::error_code error;
    // A folder that cannot be opened gives an empty iteration, and so counts as holding no data.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The extension was lowered above, so MAP.KVDF matches too; a folder with such a name does
        // not.
        if (extension == ".kvdf" && entry.is_regular_file(error)) return true;
    }
    return false;
}

/// Whether a folder's name is that of a map set's slot in a map folder: PL, EU, D1 to D9 and D0, in any case.
bool isSetSlot(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // For example, "d3" becomes "D3" and matches, while "D10" fails on its length.
    return name == "PL" || name == "EU" || (name.size() == 2 && name[0] == 'D' && name[1] >= '0' && name[1] <= '9');
}

}  // namespace

bool holdsMapData(const fs::path& folder) {
    if (holdsDataFile(folder)) return true;
    // A map too large for one data file is written as several sets, each in a slot folder of its own.
    std::error_code error;
    // Looks one level down only: D1/x.kvdf is found, D1/D2/x.kvdf is not.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_directory(error) && isSetSlot(entry.path().filename().string()) && holdsDataFile(entry.path()))
            return true;
    return false;
}

bool loadShippedMetadata() {
    metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    base::CPDiskFile file;
    const std::u16string path = programPath(fs::path(WENDAR_STYLING_SOURCES) / "metadata.xml");
    if (!metadata || base::failed(file.open(path.c_str(), base::kFileRead | base::kFileShareRead))) return false;
    return base::succeeded(metadata->loadXML(&file));
}

CPScratchDevice::~CPScratchDevice() {
    std::error_code ignored;
    // The path is empty until the temporary folder has been made, so an object that was never laid
    // out removes nothing.
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

/// Links the files of a folder into another, copying those that cannot be linked (on another file system).
bool linkOrCopy(const fs::path& from, const fs::path& to, std::error_code& error) {
    fs::create_directories(to, error);
    if (error) return false;
    // Folders are created anew and only files are linked. A linked file shares its content with
    // the source: writing to it in place changes the source too, while removing it leaves the
    // source intact.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
    if (!error) return true;
    // The failure of linking must not be taken for that of the copy that follows.
    error.clear();
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    return !error;
}

bool CPScratchDevice::layOut(const fs::path& dataFolder, std::string& message) {
    const fs::path archives = WENDAR_STYLING_ARCHIVES, sheets = WENDAR_MAP_SHEETS;
    const fs::path symbols = fs::path(WENDAR_STYLING_SOURCES) / "symbols";
    const std::string build = "build them with: cmake --build build/release --target styling_archives map_sheets";
    for (const char* name : {"metadata.bin", "gl.bin", "profiles.bin"})
        if (!fs::is_regular_file(archives / name)) {
            message = missing(archives / name, build + "; or give a data folder inside a device folder");
            return false;
        }
    if (!fs::is_directory(symbols) || !fs::is_directory(sheets)) {
        // When the symbols are there, it is the sheets that are missing.
        message = missing(fs::is_directory(symbols) ? sheets : symbols, build);
        return false;
    }
    std::string pattern = (fs::temp_directory_path() / "wendar-device-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the pattern then holds the real folder
    // name.
    if (!mkdtemp(pattern.data())) {
        message = "no temporary folder can be made for the device in " + fs::temp_directory_path().string();
        return false;
    }
    // Set before anything is put inside, so that the destructor also clears up after a later step
    // fails.
    folder_ = pattern;
    // The device program reads nothing outside its storage, so the data and the styling are linked into it, as
    // the demo device holds them.
    const fs::path program = folder_ / "storage" / "Wendar";
    std::error_code error;
    // The order matters: linking the symbols also creates Styles, which the archives are copied
    // into below. The chain stops at the first failure, so the error still tells its cause.
    bool laidOut = linkOrCopy(dataFolder, program / "Maps", error) &&
                   linkOrCopy(symbols, program / "Styles" / "Symbols", error) &&
                   linkOrCopy(sheets, program / "Res3D", error);
    for (const char* name : {"metadata.bin", "gl.bin", "profiles.bin"})
        laidOut = laidOut && fs::copy_file(archives / name, program / "Styles" / name, error);
    if (!laidOut) {
        message = "the map data and the styling cannot be laid out in " + folder_.string() + ": " + error.message();
        return false;
    }
    std::ofstream(folder_ / "device.ini") << "[Screen]\nWidth=800\nHeight=480\n";
    std::ofstream settings(program / "root.ini");
    settings << "[SOFTWARE\\TAWQ\\Wendar\\2.1]\n"
             << "ApplicationDir=%APP%\\\n"
             << "ObjectCacheInit=%APP%\\Maps\n"
             << "SymbolPath=%APP%\\Styles\\Symbols\\\n"
             << "DefaultMetaBinaryPath=%APP%\\Styles\\metadata.bin\n"
             << "DefaultGLBinaryPath=%APP%\\Styles\\gl.bin\n"
             << "DefaultProfileBinaryPath=%APP%\\Styles\\profiles.bin\n"
             << "3DResourcePath=%APP%\\Res3D\\\n";
    settings.close();
    // Tested after closing, because buffered text may reach the disk only then and a failed write
    // shows up in the stream's state.
    if (!settings) {
        message = "the device's settings cannot be written in " + folder_.string();
        return false;
    }
    return true;
}

}  // namespace toolsupport
