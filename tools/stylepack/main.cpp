// stylepack SOURCE_FOLDER OUTPUT_FOLDER
//
// Reads the styling files metadata.xml, gl.xml (with the pictures of its symbols/ folder) and profiles.xml of the
// source folder and writes their archive forms metadata.bin, gl.bin and profiles.bin into the output folder. Each
// archive is read back before it replaces an older one, so a file that the programs could not read is never left
// behind. Exits 0 when all three were written, 1 when one could not be made, 2 on a wrong command line.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "base/error.h"
#include "base/io/disk_file.h"
#include "base/result.h"
#include "command_line.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "styling/gl.h"
#include "styling/presentation.h"
#include "styling/profile_manager.h"

namespace fs = std::filesystem;
using base::CPDiskFile;
using base::failed;
using base::HRESULT;

namespace {

constexpr std::uint16_t kAllDomains = 0xFFFF;

std::u16string programPath(const fs::path& host) { return platform::paths().fromHost(fs::absolute(host)); }

/// Opens a file for reading (or, with `write`, created anew) and runs the work on it.
HRESULT withFile(const fs::path& host, bool write, const std::function<HRESULT(CPDiskFile&)>& work) {
    CPDiskFile file;
    const HRESULT hr = file.open(programPath(host).c_str(),
                                 write ? base::kFileWrite | base::kFileCreate : base::kFileRead | base::kFileShareRead);
    if (failed(hr)) return hr;
    HRESULT result = base::E_FAIL;
    // The archive readers report a short or damaged file by throwing.
    const HRESULT raised = base::resultOfRaising([&] { result = work(file); });
    if (failed(raised)) result = raised;
    // A pack written in full can still be lost when closing fails: that failure is the answer then.
    return base::firstFailure(result, file.close());
}

/// Loads one source, writes its archive beside the target, reads that back and renames it over the target.
bool pack(const char* what, const fs::path& source, const fs::path& target,
          const std::function<HRESULT(CPDiskFile&)>& load, const std::function<HRESULT(CPDiskFile&)>& save,
          const std::function<HRESULT(CPDiskFile&)>& check) {
    HRESULT hr = withFile(source, false, load);
    if (failed(hr)) {
        std::fprintf(stderr, "stylepack: cannot read the %s %s (0x%08X)\n", what, source.c_str(),
                     static_cast<unsigned>(hr));
        return false;
    }
    const fs::path partial = target.string() + ".partial";
    hr = withFile(partial, true, save);
    if (!failed(hr)) hr = withFile(partial, false, check);
    if (!failed(hr)) hr = base::fromWin32(platform::replaceDurablyHost(partial, target));
    if (failed(hr)) {
        std::error_code ec;
        fs::remove(partial, ec);
        std::fprintf(stderr, "stylepack: cannot write the %s %s (0x%08X)\n", what, target.c_str(),
                     static_cast<unsigned>(hr));
        return false;
    }
    std::printf("%s -> %s\n", source.c_str(), target.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: stylepack SOURCE_FOLDER OUTPUT_FOLDER\n"
        "  SOURCE_FOLDER  a folder of metadata.xml, gl.xml with symbols/, and profiles.xml\n"
        "  OUTPUT_FOLDER  the folder to write metadata.bin, gl.bin and profiles.bin into\n";
    if (const int answered = toolsupport::answerOptions("stylepack", kUsage, argc, argv); answered >= 0)
        return answered;
    if (argc != 3) {
        std::fprintf(stderr, "stylepack: give the source folder and the output folder, not %d %s\n", argc - 1,
                     argc == 2 ? "name" : "names");
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path sources = argv[1];
    const fs::path output = argv[2];
    std::error_code ec;
    fs::create_directories(output, ec);
    if (ec) {
        std::fprintf(stderr, "stylepack: cannot make %s: %s\n", output.c_str(), ec.message().c_str());
        return 1;
    }

    // The archives are read back through the class creators of their records.
    metadata::registerMetadataClasses();
    styling::registerPresentationClasses();
    metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    bool ok = pack(
        "metadata", sources / "metadata.xml", output / "metadata.bin",
        [&](CPDiskFile& file) { return metadata->loadXML(&file); },
        [&](CPDiskFile& file) { return metadata->saveArchive(&file); },
        [&](CPDiskFile& file) {
            metadata::CPObjMetadataManager copy;
            return copy.loadArchive(&file);
        });

    styling::registerGLClasses();
    styling::CPGL* gl = styling::getGL();
    std::u16string symbols = programPath(sources / "symbols");
    symbols += u'\\';
    gl->setSymbolFolder(symbols.c_str());
    ok = pack(
             "graphics definitions", sources / "gl.xml", output / "gl.bin",
             [&](CPDiskFile& file) { return gl->loadXML(&file, kAllDomains); },
             [&](CPDiskFile& file) { return gl->saveArchive(&file, kAllDomains); },
             [&](CPDiskFile& file) {
                 // Read back into the same library: it is the only one, and the archive must give it again.
                 base::ignoreResult(gl->releaseResources(), "teardown: nothing is left to undo when letting go fails");
                 return gl->loadArchive(&file, kAllDomains);
             }) &&
         ok;

    styling::CPProfileManager* profiles = styling::getProfileManager();
    ok = pack(
             "profiles", sources / "profiles.xml", output / "profiles.bin",
             [&](CPDiskFile& file) { return profiles->loadXML(&file); },
             [&](CPDiskFile& file) { return profiles->saveBinary(&file); },
             [&](CPDiskFile& file) {
                 styling::CPProfileManager copy;
                 return copy.loadBinary(&file);
             }) &&
         ok;
    return ok ? 0 : 1;
}
