#pragma once

#include <filesystem>
#include <string>

namespace mapbuild {

/// Why a new data set may not take the place of `target`, or an empty text
/// when it may: the folder is absent, empty, or holds a data set that a build
/// wrote and nothing else. Any other folder (a user's files, a set with a file
/// added to it, a set the programs have kept user points in) is the user's and
/// is never replaced.
std::string whyNotReplaceable(const std::filesystem::path& target);

/// Starts writing a finished file of a data set to the disk, without waiting
/// for it, so that the flush before the set is put in place waits less.
void startWriteBack(const std::filesystem::path& file);

/// Flushes every file and folder of a data set's folder to the disk, side by
/// side, and waits for them all. Returns an empty text, or what failed.
std::string flushDataSet(const std::filesystem::path& folder);

/// Puts a finished data set in place of the target folder. The set is
/// flushed to the disk first (`flushDataSet`), and the folder that holds the
/// target after the swap. Where the target
/// exists, the two folders trade places in one step and the older set is
/// removed afterwards, so that a build stopped at any moment leaves one whole
/// set under the target's name. The older folder is removed only when it
/// still holds nothing but a data set (see `whyNotReplaceable`); otherwise it
/// is put back. Returns an empty text, or what went wrong (the target is then
/// as it was).
std::string replaceDataSet(const std::filesystem::path& finished, const std::filesystem::path& target);

/// Removes the working folders (`.partial-PID`, `.old-PID`) that builds which
/// no longer run left beside the target; a set left aside by such a build
/// while the target is missing is put back first.
void removeStaleWork(const std::filesystem::path& target);

}  // namespace mapbuild
