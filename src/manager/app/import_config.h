#pragma once

// The point-of-interest import's configuration and working state, shared by
// the import pages and their workers: the categories that sources may use,
// the waypoints read so far, the destination folders on the device and the
// counters that the later pages show.

#include "base/text/cp_string.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace manager {

/// One imported point, as the GPX reader made it.
struct SPImportWaypoint {
    base::CPString name;
    base::CPString description;
    double longitude = 0;                // degrees
    double latitude = 0;                 // degrees
    std::vector<base::CPString> images;  // picture links, in document order
    base::CPString audio;                // the sound link
    base::CPString address;
    base::CPString phone;
    base::CPString email;
    base::CPString www;
    /// While reading, the category code of the source; once stored, the id of
    /// the matching category.
    std::int32_t categoryId = 0;
    std::uint32_t selected = 1;
};

struct SPPOICategory {
    base::CPString name;
    std::int32_t sourceCode = 0;  // the code that import sources use
    std::int32_t categoryId = 0;  // the code written into the data; unique in the list
};

class CPImportPOIConfig {
public:
    /// Replaces the categories with those of the file (code page 1250 lines
    /// "name;qualifier;source code;id"); false when it cannot be opened.
    bool loadCategories(const base::CPString& path);
    bool isCategoryChosen(std::int32_t categoryId) const;

    std::vector<SPImportWaypoint> pois;
    std::vector<SPPOICategory> categories;
    std::vector<std::int32_t> chosenCategoryIds;
    base::CPString generatedDataFile;
    base::CPString sourceMediaArchive;
    base::CPString dataDestination;
    base::CPString soundDestination;
    base::CPString pictureDestination;
    /// Cleared by the user interface to stop the import's loops; read and
    /// written across threads.
    std::atomic<std::uint32_t> workerRunning{1};
    std::uint32_t fetchPictures = 1;
    std::uint32_t fetchSounds = 1;
    std::uint32_t pictureLinks = 0;
    std::uint32_t pointsWithSound = 0;
    std::uint32_t pointsWithoutCategory = 0;
};

/// The process's one configuration, made on first use.
CPImportPOIConfig& getImportPOIConfig();

}  // namespace manager
