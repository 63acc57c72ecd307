#pragma once

// The region-usage map remembers which regions of which data files hold
// cached objects (handed out through ghosts, or marked by the feature
// classes and searches), so that the regions no longer used can be released
// in bulk. One flag per region number, a page of 32,768 flags per file,
// allocated when the file's first flag is set.

#include <cstdint>

namespace data {

/// Marks a region of a data file; file indexes of 240 and more are ignored.
void registerCachedRegion(int fileIndex, int regionNumber);
/// What a search that walked a region's objects records: the same mark.
inline void noteRegionUsed(int fileIndex, int regionNumber) { registerCachedRegion(fileIndex, regionNumber); }
/// Releases every marked region that can go; returns how many went.
int purgeUnusedRegions();
/// The same for one file (used when the file is unmapped).
int purgeFileRegions(int fileIndex);
/// Releases one marked region; true when it went.
bool releaseRegion(int fileIndex, int regionNumber);
bool hasFileRegions(int fileIndex);
bool isRegionRegistered(int fileIndex, int regionNumber);
/// Forgets every flag and frees the pages.
void clearRegionUsage();

}  // namespace data
