#pragma once

// The install task's work on a storage: the search for the data sets of the
// update description that the storage holds, and the worker that deletes the
// data sets chosen for deletion and copies the selected components. Both run
// on a thread of their own and report through a block that the page reads.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "base/text/cp_string.h"

namespace manager {

class CPDevice;
class CPManager;

struct SPInstallBlock {
    CPManager* manager = nullptr;
    CPDevice* storage = nullptr;
    std::atomic<std::uint32_t> progress{0};
    std::atomic<std::uint32_t> total{0};
    std::atomic<std::int32_t> lastFinished{-1};
    std::atomic<std::int32_t> running{0};

    void setStatus(const base::CPString& text) {
        std::lock_guard<std::mutex> hold(lock_);
        status_ = text;
    }
    base::CPString status() const {
        std::lock_guard<std::mutex> hold(lock_);
        return status_;
    }

private:
    mutable std::mutex lock_;
    base::CPString status_;
};

/// The steps of an install: the files of the selected components and the
/// data sets to delete that are removable and present.
std::uint32_t countInstallSteps(const CPManager& manager);

/// Deletes the chosen data sets, then copies the selected components; a
/// failed copy ends it. What the data sets exclude stays. Returns 0.
int installThread(SPInstallBlock& block);

/// Measures which data sets of the list the chosen storage holds: their
/// sizes less their excluded parts, and their present flags (set when
/// something besides the excluded parts is there).
void searchInstalledComponents(CPManager& manager, const std::atomic<std::uint32_t>& running,
                               std::atomic<std::uint32_t>* progress = nullptr,
                               std::atomic<std::uint32_t>* total = nullptr);

/// The folder and pattern that a storage path deletes: "F\*.ext" gives F and
/// "\*.ext", any other path itself and "*.*".
void splitDeletePath(const base::CPString& path, base::CPString& folder, base::CPString& pattern);

}  // namespace manager
