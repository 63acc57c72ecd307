/*
 * Moves the route between the process-wide calculator and a file through an archive. Loading opens
 * the file and hands the archive straight to the calculator. Saving writes a sibling file first,
 * closes it, and only then puts it in the target's place, so the order of those steps is what
 * protects the old file.
 */
#include "attach/route_files.h"

#include "base/error.h"
#include "base/io/archive.h"
#include "base/io/disk_file.h"
#include "base/text/cp_string.h"
#include "platform/os/file.h"
#include "routing/calculator/route_calculator.h"

namespace kernel {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

namespace {

// The smart pointer ends with this function, so callers get a raw pointer that holds no reference
// of its own; null means no calculator.
routing::CPMemoryRouteCalculatorImplementation* calculator() {
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    return base::succeeded(routing::getRouteCalculator(&calc)) ? calc.get() : nullptr;
}

/// Writes the route into an open file; a failed write ends in its code.
HRESULT writeRoute(routing::CPMemoryRouteCalculatorImplementation& calc, base::CPDiskFile& file) {
    // The archive lives only inside the lambda, so it is gone before the flush below.
    bool saved = false;
    const HRESULT raised = base::resultOfRaising([&] {
        base::CPArchive archive(&file, base::kArchiveStore);
        saved = calc.saveRoute(archive);
    });
    // Tested before saved, which is still false after a throw and would hide the raised code
    // behind E_FAIL.
    if (base::failed(raised)) return raised;
    if (!saved) return E_FAIL;
    return file.flush();
}

}  // namespace

HRESULT loadRoute(const char16_t* path) {
    routing::CPMemoryRouteCalculatorImplementation* calc = calculator();
    if (!calc || !path) return E_FAIL;
    base::CPDiskFile file;
    const HRESULT opened = file.open(path, base::kFileRead | base::kFileShareRead);
    if (base::failed(opened)) return opened;
    base::CPArchive archive(&file, base::kArchiveLoad);
    return calc->loadRoute(archive) ? S_OK : E_FAIL;
}

HRESULT saveRoute(const char16_t* path) {
    routing::CPMemoryRouteCalculatorImplementation* calc = calculator();
    if (!calc || !path) return E_FAIL;
    const base::CPString target(path);
    const base::CPString beside = target + base::CPString(u".new");
    HRESULT hr;
    {
        base::CPDiskFile file;
        hr = file.open(beside.getTextPtr(), base::kFileCreate | base::kFileWrite);
        if (base::failed(hr)) return hr;
        hr = writeRoute(*calc, file);
        const HRESULT closed = file.close();
        // The close can fail too, but its code counts only when the writing went well, so the
        // first error is the one returned.
        if (base::succeeded(hr)) hr = closed;
    }
    if (base::succeeded(hr)) {
        const auto moved = platform::replaceDurably(beside.getTextPtr(), target.getTextPtr());
        if (moved != platform::ERROR_SUCCESS) hr = base::fromWin32(moved);
    }
    if (base::failed(hr)) platform::deleteFile(beside.getTextPtr());
    return hr;
}

}  // namespace kernel
