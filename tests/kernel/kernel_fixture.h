/*
 * Puts one test at a time on its own settings, styling files and hooks, and undoes them
 * afterwards. SetUp redirects the stores into the temporary folder, writes good files and collects
 * the machine values in a list. Those values reach the store when start() calls storeValues(), so
 * a test may change the list or the files in between. Messages and beeps are gathered in
 * namespace-wide variables and the step names in the fixture's own list. TearDown deletes the
 * kernel while the hooks and the redirected stores are still in place, then removes those too.
 */
#pragma once

// A kernel started on files made in a temporary folder: the settings store, the styling files and a data folder
// with one map data file of the running program's revision.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../data/kvdf_test_file.h"
#include "attach/traffic_data.h"
#include "config/kernel_config.h"
#include "config/message_box.h"
#include "config/settings_loader.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "kernel/kernel.h"
#include "platform/audio/beep.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

namespace kerneltest {

namespace fs = std::filesystem;

// The message texts since the last SetUp, oldest first, so a test can check both how many were
// shown and what they said.
inline std::vector<std::u16string> g_messages;
/// The beeps sounded, counted by the output they were played on.
inline int g_beeps = 0;

// Copies the text, so it can be read after the caller's buffer is gone. The text must not be null,
// because a string is built from it.
inline void recordMessage(const char16_t* text, const char16_t*, std::uint32_t) { g_messages.emplace_back(text); }

// Makes the missing parent folders first and replaces an existing file. Binary mode keeps the line
// ends as written, and the temporary stream closes the file at the end of the statement.
inline void writeText(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, so a search in the result fails instead of the read.
inline std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::u16string programPath(const fs::path& host) { return platform::paths().fromHost(host); }

// One object type, 369, with a category of that type in each of two groups. The profiles below
// refer to the same type number.
inline const char kMetadataXml[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<metaData>\r\n<objectTypes>\r\n"
    "<objectType name=\"\" typeID=\"369\" presentationType=\"Point\" showstate=\"1\"/>\r\n"
    "</objectTypes>\r\n<categories>\r\n"
    "<categoriesGroup id=\"1\"><category name=\"Moje\" id=\"10\" objTypeID=\"369\"/></categoriesGroup>\r\n"
    "<categoriesGroup id=\"2\"><category name=\"Moje\" id=\"11\" objTypeID=\"369\"/></categoriesGroup>\r\n"
    "</categories>\r\n</metaData>\r\n";
inline const char kGLXml[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<data>\n<colors></colors>\n"
    "<domain id=\"2\" name=\"user\"></domain>\n</data>\n";
// ID must be a string literal, since the pieces are joined by literal concatenation: "225" gives
// gdbClassID="225".
#define WENDAR_TEST_PROFILE(ID)                                \
    R"(<profile gdbClassID=")" ID R"("><objectType ID="369">)" \
    R"(<presentation priority="1" glObjID="1" visibility="1"/></objectType></profile>)"
inline const char kProfilesXml[] =
    "<profiles>" WENDAR_TEST_PROFILE("225") WENDAR_TEST_PROFILE("226") WENDAR_TEST_PROFILE("224") "</profiles>";
#undef WENDAR_TEST_PROFILE

/// One data file of the given revision with one region, its header naming data set 1 and file index 1.
inline kvdftest::Bytes dataFile(bool early) {
    using namespace kvdftest;
    // The device flavour gets the early revision and the PC the default one, because putDataFile
    // passes onDevice() here.
    FileSpec spec = early ? earlySpec() : FileSpec{};
    // Code 7 is declared here because the layer below uses it.
    spec.featureCodes = {{7, 9999, 0}};
    RegionSpec region;
    region.number = 1;
    spec.regions = {region};
    LayerSpec layer;
    layer.codes = {7};
    layer.nodes = {{1, {0, 0, 1000, 1000}}};
    spec.layers = {layer};
    Bytes file = build(spec);
    // These header fields are patched into the finished bytes, so the checksum has to be computed
    // again after them and before the file is used.
    put32(file, 66, 1);
    put32(file, 70, 1);
    fixChecksum(file);
    return file;
}

class KernelFixture : public ::testing::TestWithParam<kernel::FlavourKind> {
protected:
    // May run again within one test after TearDown(). The folder stays the same then, so files
    // that are not rewritten or removed here survive into the next start.
    void SetUp() override {
        // Each start reads fresh settings, also when a test starts again in the same folder.
        for (const char* name : {"registry", "root.ini", "user.ini"}) fs::remove(folder / name);
        registryFile.emplace(folder / "registry");
        settingsFolder.emplace(folder.path());
        programFolder = settingsFolder->program();
        // The load result, and further down the traffic data and the cache's ini, are shared by
        // the whole process, so what an earlier test left is dropped before this one starts.
        kernel::CPKernelConfig::forgetLoadResult();
        kernel::setMessageBoxHook(&recordMessage);
        g_messages.clear();
        g_beeps = 0;
        platform::setBeepOutput([] {
            auto output = std::make_unique<platform::RecordingWaveOut>();
            output->onWrite = [](const platform::RecordingWaveOut&) { ++g_beeps; };
            return output;
        });
        kernel::CPTrafficData::getInstance().clear();
        data::CPKVDFCache::resetDataIni();
        writeText(folder / "styles" / "meta.xml", kMetadataXml);
        writeText(folder / "styles" / "gl.xml", kGLXml);
        writeText(folder / "styles" / "profiles.xml", kProfilesXml);
        // One-byte files stand at the default binary paths; the archive test overwrites them with
        // real archives.
        for (const char* name : {"meta.bin", "gl.bin", "profiles.bin"}) writeText(folder / "styles" / name, "x");
        putDataFile();
        values = {
            {u"MetaPath", in("styles/meta.xml")},          {u"GLPath", in("styles/gl.xml")},
            {u"ProfilePath", in("styles/profiles.xml")},   {u"DefaultMetaBinaryPath", in("styles/meta.bin")},
            {u"DefaultGLBinaryPath", in("styles/gl.bin")}, {u"DefaultProfileBinaryPath", in("styles/profiles.bin")},
            {u"SymbolPath", in("App/Lib/Symbols")},        {u"ObjectCacheInit", in("maps")},
        };
        // The hook captures this fixture, so TearDown has to clear it before the object goes away.
        kernel::setKernelTraceHook([this](std::string_view step) { steps.emplace_back(step); });
    }
    void TearDown() override {
        // Deleted first, so that the stop still finds its settings and files.
        kernel::CPKernel::deleteInstance();
        kernel::setKernelTraceHook({});
        kernel::setMapViewHooks({});
        kernel::setMessageBoxHook(nullptr);
        platform::setBeepOutput({});
        kernel::CPSettingsLoader::closeAll();
        settingsFolder.reset();
        registryFile.reset();
        data::CPKVDFCache::resetDataIni();
    }

    bool onDevice() const { return GetParam() == kernel::FlavourKind::device; }
    std::u16string in(const std::string& relative) const { return programPath(folder / relative); }
    // Overwrites the map file, which also replaces a damaged copy left by an earlier case in the
    // same folder.
    void putDataFile() {
        const kvdftest::Bytes bytes = dataFile(onDevice());
        fs::create_directories(folder / "maps");
        std::ofstream(folder / "maps" / "town.kvdf", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    /// Writes the machine values as the installer does.
    void storeValues() {
        // This configuration is never loaded; it turns the flavour's product name and version into
        // the key path under which the values are stored.
        kernel::CPKernelConfig probe;
        probe.setProductName(kernel::flavour().autoSaveProduct);
        probe.setVersion(kernel::flavour().autoSaveVersion);
        char16_t key[128];
        probe.getKeyPath(key, 128);
        kernel::CPSettingsLoader loader;
        ASSERT_EQ(loader.createKey(base::kHKeyLocalMachine, key), base::S_OK);
        // writeString takes the value first and the name second.
        for (const auto& [name, value] : values) EXPECT_EQ(loader.writeString(value.c_str(), name.c_str()), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }

    // With a null folder the data folder comes from the ObjectCacheInit value; a given path is
    // used in its place.
    base::HRESULT start(const char16_t* dataFolder = nullptr) {
        storeValues();
        return kernel::CPKernel::getInstance()->initialize(dataFolder);
    }
    void stop() { kernel::CPKernel::deleteInstance(); }

    // Declared first and so destroyed last, after the members that keep their files in it.
    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{GetParam()};
    /// The stores of this test's start; the ones found at entry come back at its end.
    std::optional<testsupport::ScopedRegistryFile> registryFile;
    std::optional<testsupport::ScopedSettingsFolder> settingsFolder;
    std::u16string programFolder;
    std::vector<std::pair<std::u16string, std::u16string>> values;
    std::vector<std::string> steps;
};

// Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
// underscores and needs a different text for each parameter.
inline std::string flavourName(const ::testing::TestParamInfo<kernel::FlavourKind>& info) {
    return info.param == kernel::FlavourKind::pc ? "Pc" : "Device";
}

}  // namespace kerneltest
