#pragma once

// The workers of the point-of-interest import: one reads the chosen source
// into the import configuration's points, the other downloads the chosen
// points' pictures and sounds, generates the data file, its search index and
// the media archive, and copies them into the device application's folders.
// Each runs on its own thread and talks to its page only through the
// progress block; the second one waits at every report until the page has
// shown it, so that a failure can be answered.

#include <cstdint>

#include "base/text/cp_string.h"

namespace manager {

class CPDevice;
class CPHttpInternet;
struct SPImportProgress;

/// Where an import's points come from: a local GPX file, or an address (a GPX
/// file or a library index "wendar.xml" on a web server). The reading worker
/// puts the local copy of a downloaded file into `file`.
struct SPImportSource {
    base::CPString file;
    base::CPString address;
};

/// Where an import's files are made on the PC, and how long the worker lets
/// its last report stand.
struct SPImportRun {
    /// The folder of "GPX", "Images", "Audios" and the generated files; the
    /// program folder when empty.
    base::CPString workFolder;
    std::uint32_t successPauseMs = 3000;
};

/// Reads the source into the configuration's points (fetching it first when
/// it is an address) and clears `running`; a failure leaves no points.
int importLoadThread(SPImportProgress& block, SPImportSource& source, const SPImportRun& run = {});

/// Generates the chosen points' data and installs it on the manager's chosen
/// storage, in the folders of the device application found there. -1
/// without a block.
int importProcessThread(SPImportProgress* block, const SPImportRun& run = {});

/// Measures which data sets of the update description the manager's chosen
/// storage holds, counting them in the block, and clears `running`.
int searchInstalledComponentsThread(SPImportProgress& block);

/// Puts the text into the status line and waits until the page has shown it.
void reportAndWait(SPImportProgress& block, const base::CPString& status);
/// The same for a failure that ends the run.
void reportErrorAndWait(SPImportProgress& block, const base::CPString& errorText);

/// 1 when the address arrived at `path`; a failure is put to the user, who
/// may retry it, skip the file (0) or end the run (0, `running` clear).
int downloadImportFile(SPImportProgress& block, const base::CPString& address, CPHttpInternet& http,
                       const base::CPString& path, const char16_t* contentType);
/// The storage's copy of one file, with its progress in the block.
int copyImportFile(SPImportProgress& block, CPDevice* storage, const base::CPString& source,
                   const base::CPString& destination);

}  // namespace manager
