#include "manager/app/import_worker.h"

#include <tinyxml.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/file_path.h"
#include "base/io/xml_text.h"
#include "config/translation.h"
#include "manager/app/device_storage.h"
#include "manager/app/gpx_reader.h"
#include "manager/app/http_client.h"
#include "manager/app/import_config.h"
#include "manager/app/import_library.h"
#include "manager/app/import_progress.h"
#include "manager/app/install_worker.h"
#include "manager/app/manager.h"
#include "manager/app/manager_settings.h"
#include "manager/app/manager_text.h"
#include "manager/app/poi_generation.h"
#include "manager/writers/media_archive_w.h"
#include "manager/writers/poi_set.h"
#include "platform/os/event.h"
#include "platform/os/wait.h"

namespace manager {
namespace {

using base::CPString;
using kernel::translate;

constexpr char16_t kLibraryIndex[] = u"wendar.xml";

CPString folderOf(const SPImportRun& run) { return run.workFolder.isEmpty() ? programFolder() : run.workFolder; }

CPString withExtension(const CPString& path, const char16_t* extension) {
    base::CPFilePath file(path.getTextPtr());
    file.setExtension(extension);
    return file.getPath();
}

CPString formatted(const char16_t* format, const char16_t* a, const char16_t* b) {
    CPString text;
    text.format(format, a, b);
    return text;
}

bool hostFileExists(const CPString& path) { return CPLogicalDisk().getFileAttributes(path) != kBadAttributes; }

// ---- reading the source ------------------------------------------------------------------------

CPString statusOfDownload(const CPString& address) {
    return formatted(u"%s %s...", translate(u"APP_DOWNLOAD_FILE"), address.getTextPtr());
}

// The local copy of an address: the "GPX" folder and the text after its last '/'.
CPString localCopyOf(const CPString& folder, const CPString& address) {
    return joinPath(folder, address.mid(address.reverseFind(u'/') + 1));
}

bool fetch(SPImportProgress& block, CPHttpInternet& http, const CPString& address, const CPString& file,
           const char16_t* type) {
    block.setStatus(statusOfDownload(address));
    std::uint32_t length = 0;
    const bool fetched = downloadToFile(type, http, address, file, &block, &length) != 0;
    block.total = length;
    return fetched;
}

// A library index names the library's GPX file and, perhaps, its media archive.
bool loadLibrary(SPImportProgress& block, CPHttpInternet& http, const TiXmlElement& library, const CPString& folder,
                 SPImportSource& source) {
    const TiXmlElement* metadata = library.FirstChildElement();
    if (!metadata || metadata->ValueStr() != "metadata") return false;
    CPString gpx, archive;
    for (const TiXmlElement* link = metadata->FirstChildElement("link"); link;
         link = link->NextSiblingElement("link")) {
        CPString href;
        if (!link->Attribute("href") || !utf8ToString(link->Attribute("href"), href)) continue;
        if (href.find(u".gpx") >= 0)
            gpx = href;
        else if (href.find(u".mfs") >= 0)
            archive = href;
    }
    if (gpx.find(u'/') < 0) return false;
    const CPString local = localCopyOf(folder, gpx);
    if (!fetch(block, http, gpx, local, u"text")) return false;
    source.file = local;
    if (archive.isEmpty()) return true;
    if (archive.find(u'/') < 0) return false;
    const CPString media = localCopyOf(folder, archive);
    if (!fetch(block, http, archive, media, u"binary") && !fetch(block, http, archive, media, u"text")) return false;
    getImportPOIConfig().sourceMediaArchive = media;
    return true;
}

// A GPX file at an address is kept in the "GPX" folder under its own name.
bool keepGpx(const CPString& downloaded, const CPString& folder, const CPString& address, SPImportSource& source) {
    if (address.find(u'/') < 0) return true;
    const CPString local = localCopyOf(folder, address);
    CPLogicalDisk disk;
    disk.deleteFile(withExtension(local, u"mfs"), 1);
    if (disk.copyFile(downloaded, local, nullptr)) source.file = local;
    return true;
}

enum class SourceKind { Other, Library, Gpx };

// The document's first node decides: a file that starts with a declaration is neither kind.
SourceKind readSource(const CPString& file, TiXmlDocument& document) {
    std::string text;
    if (!readWholeFile(file, text)) return SourceKind::Other;
    document.Clear();  // a second source replaces the first
    document.Parse(base::paddedXmlText(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
    // The XML declaration and comments before the root are no part of what the file is: GPX files from the web
    // nearly always begin with a declaration.
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    if (!root) return SourceKind::Other;
    return root->ValueStr() == "wendar" ? SourceKind::Library
           : root->ValueStr() == "gpx"  ? SourceKind::Gpx
                                        : SourceKind::Other;
}

// Fetches the address into the "GPX" folder; false ends the run without points.
// A library's folder address is asked for its index when the address itself
// gives nothing, or gives a page that is neither a library nor a GPX file
// (a server's listing of the folder).
bool fetchSource(SPImportProgress& block, SPImportSource& source, const SPImportRun& run) {
    CPLogicalDisk disk;
    const CPString folder = joinPath(folderOf(run), CPString(u"GPX"));
    disk.createPath(folder);
    const CPString temporary = makeTempFileName();
    if (temporary.isEmpty()) return false;
    CPHttpInternet http;
    TiXmlDocument document;
    SourceKind kind = SourceKind::Other;
    if (fetch(block, http, source.address, temporary, u"text")) kind = readSource(temporary, document);
    if (kind == SourceKind::Other && source.address.find(kLibraryIndex) < 0 &&
        fetch(block, http, libraryIndexAddress(source.address), temporary, u"text"))
        kind = readSource(temporary, document);
    bool ok = false;
    if (kind == SourceKind::Library)
        ok = loadLibrary(block, http, *document.RootElement(), folder, source);
    else if (kind == SourceKind::Gpx)
        ok = keepGpx(temporary, folder, source.address, source);
    disk.deleteFile(temporary, 1);
    return ok;
}

// ---- generating and installing ---------------------------------------------------------------

using InstallList = std::vector<std::pair<CPString, CPString>>;

bool runEnded(SPImportProgress& block) { return !block.running; }

void failRun(SPImportProgress& block) { block.setStatus(CPString(translate(u"APP_IMPORT_POI_FAILED"))); }

std::uint32_t countSelected(const CPImportPOIConfig& config) {
    std::uint32_t count = 0;
    for (const auto& point : config.pois) count += point.selected ? 1 : 0;
    return count;
}

CPString pointStatus(const char16_t* key, std::uint32_t n, std::uint32_t of, const char16_t* tail) {
    CPString text;
    text.format(u"%s [%d z %d]%s", translate(key), int(n), int(of), tail);
    return text;
}

struct Fetching {
    bool pictures = false;
    bool sounds = false;
    CPString pictureFolder;
    CPString soundFolder;
};

// Downloads what one point links to; false when the run was stopped meanwhile.
bool fetchPointMedia(SPImportProgress& block, CPHttpInternet& http, const SPImportWaypoint& point,
                     const Fetching& fetching, SPMediaList& media, InstallList& install) {
    CPImportPOIConfig& config = getImportPOIConfig();
    if (fetching.pictures) {
        for (const CPString& link : point.images) {
            if (!block.running) break;
            // The name the point stores for its picture, so the archive holds it under that name; a link that
            // gives none (its last piece "." or "..") is not fetched, and no piece of a link leaves the folder.
            const CPString name = linkFileName(link);
            if (name.isEmpty()) continue;
            CPString local = joinPath(fetching.pictureFolder, name);
            makeUniquePath(local);
            if (downloadImportFile(block, link, http, local, u"image"))
                base::ignoreResult(
                    addMediaFile(media, local, name),
                    "a picture that cannot be read back is left out of the archive, as one whose download failed is");
        }
    }
    if (runEnded(block)) return false;
    const CPString soundName = linkFileName(point.audio);
    if (fetching.sounds && !soundName.isEmpty()) {
        const CPString local = joinPath(fetching.soundFolder, soundName);
        if (downloadImportFile(block, point.audio, http, local, u"ogg"))
            install.emplace_back(local, config.soundDestination);
    }
    return true;
}

bool fetchAllMedia(SPImportProgress& block, const Fetching& fetching, SPMediaList& media, InstallList& install) {
    CPImportPOIConfig& config = getImportPOIConfig();
    CPHttpInternet http;
    const std::size_t count = config.pois.size();
    for (std::size_t i = 0; i < count && (fetching.pictures || fetching.sounds) && block.ok; ++i) {
        if (runEnded(block)) return false;
        reportAndWait(block, pointStatus(u"APP_IMPORTPOI_PROCESS", block.progress, block.total, u""));
        if (!config.pois[i].selected) continue;
        if (runEnded(block)) return false;
        if (!fetchPointMedia(block, http, config.pois[i], fetching, media, install)) return false;
        ++block.progress;
    }
    return !runEnded(block);
}

// Packs the downloaded pictures; false when the user ended the run over a failure.
bool packPictures(SPImportProgress& block, SPMediaList& media) {
    CPImportPOIConfig& config = getImportPOIConfig();
    reportAndWait(block, CPString(translate(u"APP_IMPORTPOI_GENERATEMFS")));
    const CPString archive = withExtension(config.generatedDataFile, u"mfs");
    if (!base::failed(writeMfsArchive(archive, media))) {
        config.sourceMediaArchive = archive;
        return true;
    }
    block.ok = 0;
    reportAndWait(block, CPString(translate(u"APP_IMPORTPOI_GENERATEMFS_FAILED")));
    if (runEnded(block)) return false;
    block.ok = 1;
    return true;
}

// The free space of the storage against what is to be copied.
bool checkSpace(SPImportProgress& block, CPDevice& storage, const InstallList& install) {
    CPLogicalDisk disk;
    std::uint64_t sum = 0;
    for (const auto& [source, destination] : install) {
        SPFindData data;
        const SearchHandle handle = disk.findFirstFile(source, data);
        if (handle == invalidSearch()) {
            block.ok = 0;
            reportErrorAndWait(block, CPString(translate(u"APP_IMPORTPOI_INSTALLPREPROCESS_FAILED")));
            return false;
        }
        disk.findClose(handle);
        sum += data.sizeLow;
    }
    storage.refreshSpace();
    block.ok = sum < storage.getFreeSpace() ? 1 : 0;
    if (!block.ok) reportErrorAndWait(block, CPString(translate(u"APP_IMPORTPOI_NOTENOUGH_MEMORY")));
    return block.ok != 0;
}

// staleArchive: the place of an earlier import's media archive that this run replaces by none; empty when the run
// installs one.
void copyAll(SPImportProgress& block, CPDevice& storage, const CPString& applicationFolder, const InstallList& install,
             const CPString& staleArchive, const SPImportRun& run) {
    block.progress = 0;
    block.total = static_cast<std::uint32_t>(install.size());
    reportAndWait(block, CPString());
    for (std::size_t j = 0; j < install.size(); ++j) {
        if (runEnded(block)) return failRun(block);
        ++block.progress;
        reportAndWait(block, pointStatus(u"APP_IMPORTPOI_INSTALLPROCESS", std::uint32_t(j + 1),
                                         std::uint32_t(install.size()), u"..."));
        const auto& [source, destination] = install[j];
        CPString target = joinPath(applicationFolder, destination);
        if (target.isEmpty() || target[target.getLength() - 1] == u'\\') target += fileNameOfPath(source);
        block.ok = copyImportFile(block, &storage, source, target) ? 1 : 0;
        if (!block.ok) {
            reportErrorAndWait(block, CPString(translate(u"APP_IMPORTPOI_INSTALLPROCESS_FAILED")));
            return;
        }
    }
    // The archive's pictures belong to the points of the data file it came with: beside the new points it would lend
    // them pictures that are not theirs.
    if (!staleArchive.isEmpty()) {
        const CPString target = joinPath(applicationFolder, staleArchive);
        if (storage.getFileAttributes(target) != kBadAttributes) storage.deleteFile(target, 1);
    }
    reportAndWait(block, CPString(translate(u"APP_INSTALLDIALOG_INSTALL_SUCCESS")));
    std::this_thread::sleep_for(std::chrono::milliseconds(run.successPauseMs));
}

// Generation, packing and installation, once the media are in.
void generateAndInstall(SPImportProgress& block, bool packing, SPMediaList& media, InstallList& install,
                        const SPImportRun& run) {
    CPImportPOIConfig& config = getImportPOIConfig();
    block.progress = 0;
    reportAndWait(block, CPString(translate(u"APP_IMPORTPOI_GENERATEPOI")));
    // The points are searched under the countries of the maps that the chosen storage holds where they go.
    CPManager& manager = getManager();
    std::vector<std::uint32_t> countries;
    if (manager.chosenStorage && !manager.applications.empty()) {
        const CPString& file = manager.applications.front().configurationFile;
        countries = installedCountryIds(*manager.chosenStorage,
                                        joinPath(file.left(file.reverseFind(u'\\')), config.dataDestination));
    }
    // The page shows the generation's count on its own; it answers only reports.
    block.ok = buildPOIDataFromWaypoints(config, &block, folderOf(run), countries) ? 1 : 0;
    // A run stopped while it generated installs nothing of it.
    if (runEnded(block)) return failRun(block);
    if (!block.ok) return reportErrorAndWait(block, CPString(translate(u"APP_IMPORTPOI_GENERATEPOI_FAILED")));
    install.emplace_back(config.generatedDataFile, config.dataDestination);
    install.emplace_back(withExtension(config.generatedDataFile, u"qsi"), config.dataDestination);
    if (packing && !packPictures(block, media)) return;
    if (runEnded(block)) return failRun(block);
    const CPString archiveDestination =
        config.pictureDestination + fileNameOfPath(withExtension(config.generatedDataFile, u"mfs"));
    const bool archived = !config.sourceMediaArchive.isEmpty();
    if (archived) install.emplace_back(config.sourceMediaArchive, archiveDestination);
    block.progress = 0;
    block.total = 100;
    reportAndWait(block, CPString());

    if (!manager.chosenStorage || manager.applications.empty()) {
        block.ok = 0;
        return reportErrorAndWait(block, CPString(translate(manager.chosenStorage ? u"APP_GLOBAL_FIND_APPLICATION_FAIL"
                                                                                  : u"APP_GLOBAL_INVALID_DEVICE")));
    }
    const CPString& file = manager.applications.front().configurationFile;
    const CPString applicationFolder = file.left(file.reverseFind(u'\\'));
    if (!checkSpace(block, *manager.chosenStorage, install)) return;
    copyAll(block, *manager.chosenStorage, applicationFolder, install, archived ? CPString() : archiveDestination, run);
}

void resetFolder(CPLogicalDisk& disk, const CPString& folder) {
    disk.deleteDirectoryTree(folder, CPString(u"*.*"));
    disk.createPath(folder);
}

}  // namespace

namespace {

// A stopped run has nobody to wait for: the page signals once when it stops it.
void waitForThePage(SPImportProgress& block) {
    block.waiting = 1;
    if (block.wake) block.wake();
    if (block.event && block.running) block.event->wait(platform::INFINITE);
    block.waiting = 0;
}

}  // namespace

void reportAndWait(SPImportProgress& block, const CPString& status) {
    block.setStatus(status);
    waitForThePage(block);
}

void reportErrorAndWait(SPImportProgress& block, const CPString& errorText) {
    block.setErrorText(errorText);
    waitForThePage(block);
}

int downloadImportFile(SPImportProgress& block, const CPString& address, CPHttpInternet& http, const CPString& path,
                       const char16_t* contentType) {
    if (address.isEmpty() || path.isEmpty() || !contentType) return 0;
    for (;;) {
        if (downloadToFile(contentType, http, address, path, nullptr, nullptr)) return 1;
        block.ok = 0;
        reportAndWait(block, formatted(u"%s: %s", translate(u"APP_DOWNLOAD_FILE_FAILED"), address.getTextPtr()));
        if (!block.running) return 0;
        if (block.ok) return 0;  // ignored: the file is skipped
        block.ok = 1;            // retried
    }
}

int copyImportFile(SPImportProgress& block, CPDevice* storage, const CPString& source, const CPString& destination) {
    if (!storage || source.isEmpty() || destination.isEmpty()) return 0;
    block.copyProgress = 0;
    float progress = 0;
    try {
        const int copied = storage->copyFile(source, destination, &progress);
        block.copyProgress = progress;
        return copied;
    } catch (...) {
        return 0;
    }
}

int importLoadThread(SPImportProgress& block, SPImportSource& source, const SPImportRun& run) {
    CPImportPOIConfig& config = getImportPOIConfig();
    block.waiting = 0;
    if (!source.address.isEmpty() && !fetchSource(block, source, run)) {
        block.setErrorText(formatted(u"%s: %s", translate(u"APP_DOWNLOAD_FILE_FAILED"), source.address.getTextPtr()));
        block.running = 0;
        return 0;
    }
    block.setStatus(CPString(translate(u"APP_IMPORTPOI_LOADING_FILE")));
    block.progress = 0;
    block.total = 0;
    CPString problem;
    const bool read = readGpxFile(source.file, &block.progress, config, &block.total, &problem);
    // Why nothing was read, for the page's message.
    block.setErrorText(problem);
    if (read) {
        const CPString archive = withExtension(source.file, u"mfs");
        if (hostFileExists(archive)) config.sourceMediaArchive = archive;
    }
    block.running = 0;
    return 0;
}

int searchInstalledComponentsThread(SPImportProgress& block) {
    block.waiting = 0;
    block.setStatus(CPString(translate(u"APP_SEARCHING_INSTALLED_COMPONENTS")));
    block.progress = 0;
    searchInstalledComponents(getManager(), block.running, &block.progress, &block.total);
    block.running = 0;
    return 0;
}

int importProcessThread(SPImportProgress* given, const SPImportRun& run) {
    if (!given) return -1;
    SPImportProgress& block = *given;
    CPImportPOIConfig& config = getImportPOIConfig();
    block.copyProgress = 0;
    block.waiting = 0;
    block.ok = 1;
    CPLogicalDisk disk;
    Fetching fetching;
    fetching.pictureFolder = joinPath(folderOf(run), CPString(u"Images"));
    fetching.soundFolder = joinPath(folderOf(run), CPString(u"Audios"));
    resetFolder(disk, fetching.pictureFolder);
    resetFolder(disk, fetching.soundFolder);
    SPMediaList media;
    InstallList install;
    block.total = countSelected(config);
    reportAndWait(block, CPString());

    const bool hasArchive = !config.sourceMediaArchive.isEmpty();
    fetching.pictures = !hasArchive && config.fetchPictures && config.pictureLinks > 0;
    fetching.sounds = config.fetchSounds && config.pointsWithSound > 0;
    if (fetchAllMedia(block, fetching, media, install))
        generateAndInstall(block, !hasArchive && fetching.pictures, media, install, run);
    else
        failRun(block);
    block.running = 0;
    return 0;
}

}  // namespace manager
