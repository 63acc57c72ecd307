#pragma once

// The styling files that a start reads: each step has candidates (the configured file, the shipped text form, the
// shipped binary form), tried in order.

#include <initializer_list>

#include "base/error.h"
#include "base/io/disk_file.h"
#include "base/result.h"

namespace metadata {
class CPObjMetadataManager;
}

namespace kernel {

class CPKernelConfig;

/// One candidate file of a styling step and how it is read.
struct SPStylingCandidate {
    const char16_t* path;
    bool xml;
};

/// Opens the candidates in order; the first that opens and loads ends the step with 0. Otherwise the last error,
/// or E_FAIL when no candidate was configured.
template <class Load>
base::HRESULT loadFirstCandidate(std::initializer_list<SPStylingCandidate> candidates, Load load) {
    base::HRESULT last = base::E_FAIL;
    for (const SPStylingCandidate& candidate : candidates) {
        if (!candidate.path || !candidate.path[0]) continue;
        base::CPDiskFile file;
        base::HRESULT hr = file.open(candidate.path, base::kFileRead | base::kFileShareRead);
        if (base::succeeded(hr)) {
            // The archive readers report a short or damaged file by throwing; it is a failed candidate like any
            // other.
            const base::HRESULT raised = base::resultOfRaising([&] { hr = load(file, candidate.xml); });
            if (base::failed(raised)) hr = raised;
        }
        if (base::succeeded(hr)) return base::S_OK;
        last = base::failed(hr) ? hr : base::E_FAIL;
    }
    return last;
}

/// Takes the process's metadata manager into `manager` (null when there is none) and loads it from the files that
/// the settings name: 0, or the code of the last file tried.
[[nodiscard]] base::HRESULT loadMetadataFiles(const CPKernelConfig& config, metadata::CPObjMetadataManager*& manager);

}  // namespace kernel
