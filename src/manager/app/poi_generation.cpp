#include "manager/app/poi_generation.h"

#include "manager/app/import_config.h"
#include "manager/app/import_progress.h"
#include "manager/app/manager_settings.h"
#include "manager/app/settlement_source.h"
#include "manager/writers/poi_set.h"

namespace manager {

using base::CPString;

bool buildPOIDataFromWaypoints(CPImportPOIConfig& config, SPImportProgress* progress, const CPString& folder) {
    config.generatedDataFile.empty();
    config.workerRunning = 1;
    CPPOISet set;
    for (const SPImportWaypoint& point : config.pois) {
        if (!config.workerRunning) break;
        if (!point.selected) continue;
        if (progress) ++progress->progress;
        SPPOIInput input;
        input.name = point.name;
        input.description = point.description;
        input.phone = point.phone;
        input.email = point.email;
        input.www = point.www;
        input.longitude = static_cast<float>(point.longitude);
        input.latitude = static_cast<float>(point.latitude);
        input.featureCode = static_cast<std::uint16_t>(point.categoryId & 0xFFFF);
        for (const CPString& link : point.images) input.images.push_back(linkFileName(link));
        input.audio = linkFileName(point.audio);
        input.settlementName = settlementNameFromAddress(point.address);
        set.addPOI(input);
    }

    const CPString path = joinPath(folder.isEmpty() ? programFolder() : folder, CPString(u"gpx.kvdf"));
    SPPOIFileSettings settings;
    settings.path = path;
    settings.scaleNumerator = 2;
    settings.scaleDenominator = 5;
    settings.unitNumerator = 5;
    settings.unitDenominator = 2;
    settings.volumeIds.push_back(1);
    // The search index takes the postcodes of the file's towns through the
    // kernel's reading of the written file.
    installSettlementSource();
    if (base::failed(set.writeDataFile(settings))) return false;
    config.generatedDataFile = path;
    return true;
}

}  // namespace manager
