/*
 * Turns the selected waypoints of an import into the data file "gpx.kvdf", and finds out which
 * countries the maps on a storage cover. Each waypoint becomes one input record of a CPPOISet,
 * which is written in one go after the loop. installedCountryIds reads the headers of the data
 * files in a folder and returns ids of the kind that buildPOIDataFromWaypoints takes as
 * `countryIds`.
 */
#include "manager/app/poi_generation.h"

#include "base/codec/byte_view.h"
#include "data/kvdf_layout.h"
#include "manager/app/device_storage.h"
#include "manager/app/import_config.h"
#include "manager/app/import_progress.h"
#include "manager/app/manager_settings.h"
#include "manager/app/settlement_source.h"
#include "manager/writers/poi_set.h"
#include "manager/writers/qsi_exporter.h"
#include "platform/os/file.h"

#include <algorithm>

namespace manager {

using base::CPString;

bool buildPOIDataFromWaypoints(CPImportPOIConfig& config, SPImportProgress* progress, const CPString& folder,
                               const std::vector<std::uint32_t>& countryIds) {
    config.generatedDataFile.empty();
    config.workerRunning = 1;
    CPPOISet set;
    for (const SPImportWaypoint& point : config.pois) {
        // cancelImportWorker clears this flag from outside, and it is looked at once per waypoint,
        // so a point already begun is finished.
        if (!config.workerRunning) break;
        if (!point.selected) continue;
        // Counts selected points only, and also those that addPOI then turns down.
        if (progress) ++progress->progress;
        SPPOIInput input;
        input.name = point.name;
        input.description = point.description;
        input.phone = point.phone;
        input.email = point.email;
        input.www = point.www;
        input.longitude = static_cast<float>(point.longitude);
        input.latitude = static_cast<float>(point.latitude);
        // Only the low 16 bits of the category are kept: 0x00012345 becomes 0x2345.
        input.featureCode = static_cast<std::uint16_t>(point.categoryId & 0xFFFF);
        for (const CPString& link : point.images) input.images.push_back(linkFileName(link));
        input.audio = linkFileName(point.audio);
        input.settlementName = settlementNameFromAddress(point.address);
        base::ignoreResult(
            set.addPOI(input),
            "a point that cannot be stored (its id taken) is left out, and the import goes on with the next one");
    }

    const CPString path = joinPath(folder.isEmpty() ? programFolder() : folder, CPString(u"gpx.kvdf"));
    SPPOIFileSettings settings;
    settings.path = path;
    settings.scaleNumerator = 2;
    settings.scaleDenominator = 5;
    settings.unitNumerator = 5;
    settings.unitDenominator = 2;
    // The device searches an index only under a country it names: the points take the countries of the maps
    // beside which they are installed.
    settings.volumeIds = countryIds;
    // The list of countries is never empty when the file is written.
    if (settings.volumeIds.empty()) settings.volumeIds.push_back(kDefaultPOICountryId);
    // The search index takes the postcodes of the file's towns through the
    // kernel's reading of the written file.
    installSettlementSource();
    if (base::failed(set.writeDataFile(settings))) return false;
    // Set only after the file has been written, so the configuration never names one whose writing
    // failed.
    config.generatedDataFile = path;
    return true;
}

std::vector<std::uint32_t> installedCountryIds(CPDevice& storage, const CPString& dataFolder) {
    std::vector<std::uint32_t> ids;
    if (dataFolder.isEmpty()) return ids;
    // The folder has to end in a separator, because the search pattern and the file names are
    // appended to it directly.
    const CPString folder = joinStoragePath(dataFolder, CPString());
    std::vector<CPString> files;
    SPFindData found;
    const SearchHandle search = storage.findFirstFile(folder + CPString(u"*.kvd?"), found);
    if (search == invalidSearch()) return ids;
    do {
        // An earlier import's file is the one this import replaces; it names no map's country.
        CPString name = found.name;
        // Lower case serves the comparison alone; the name is stored as the storage spells it.
        name.makeLower();
        if (!(found.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) && name != CPString(u"gpx.kvdf"))
            files.push_back(found.name);
    } while (storage.findNextFile(search, found));
    storage.findClose(search);
    // Sorting by code unit makes the order of the ids independent of the order in which the
    // storage lists its files.
    std::sort(files.begin(), files.end(), [](const CPString& a, const CPString& b) {
        return std::u16string_view(a.getTextPtr()) < std::u16string_view(b.getTextPtr());
    });
    for (const CPString& file : files) {
        std::uint8_t header[kDataFileHeaderSize] = {};
        // A file shorter than a header, or one that cannot be read that far, is skipped without
        // ending the search.
        if (readFileStart(storage, folder + file, header, kDataFileHeaderSize) != kDataFileHeaderSize) continue;
        if (!data::kvdfLayoutOfHeader(base::ByteView(header, kDataFileHeaderSize))) continue;
        // Zero entries and repeats are dropped, and the first occurrence sets the place: headers
        // with 5, 0, 7 and then 7, 9 give 5, 7, 9.
        for (const std::uint8_t id : relatedVolumesOfHeader(header))
            if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
}

}  // namespace manager
