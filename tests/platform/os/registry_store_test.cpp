/*
 * Exercises the process-wide RegistryStore against files in a temporary folder: damaged content,
 * changes held in memory, a failing flush and names in another case. Every test first points the
 * store at its file with useFile. Calling useFile again drops what the store held and reads the
 * file anew, which is how the tests tell what reached the disk from what was only in memory.
 */
#include "platform/os/registry_store.h"

#include <gtest/gtest.h>

#include "device_fixture.h"
#include "support/failing_flush.h"
#include "support/scoped_registry_file.h"

namespace {

using namespace platform;

// The store is process-wide; each test points it at a file of its own.
class RegistryFile : public ::testing::Test {
protected:
    std::filesystem::path file() const { return folder_ / "registry"; }
    testsupport::TempFolder folder_;
    // Declared after folder_, whose path it needs when it is built, and therefore destroyed before
    // it.
    testsupport::ScopedRegistryFile registryFile_{folder_ / "unused"};
};

TEST_F(RegistryFile, ADamagedFileIsReportedAndNeverOverwritten) {
    // In turn: a wrong first line, a letter x among the hex digits of a value, a value before any
    // key, and a line that is neither key nor value.
    const std::string damaged[] = {
        "not a registry\n",
        "wendar-registry 1\nkey\tHKCU\tSoftware\nvalue\tLanguage\t1\t5x00\n",
        "wendar-registry 1\nvalue\tLanguage\t1\t5000\n",
        "wendar-registry 1\nkey\tHKCU\tSoftware\ngarbage\n",
    };
    auto& store = RegistryStore::instance();
    for (const auto& text : damaged) {
        ostest::writeHostFile(file(), text);
        store.useFile(file());
        RegistryHandle key = 0;
        bool created = false;
        EXPECT_EQ(store.createKey(kRegistryCurrentUser, u"Software\\Wendar", key, created), ERROR_BADDB) << text;
        EXPECT_EQ(store.setValue(kRegistryCurrentUser, u"Volume", 4, "\1\0\0\0", 4), ERROR_INVALID_HANDLE);
        // Compared after both attempts, so neither the failed create nor the failed set may have
        // written.
        EXPECT_EQ(ostest::readHostFile(file()), text);
    }
}

TEST_F(RegistryFile, ChangesKeptInMemoryAreReadBackAndNeverWritten) {
    auto& store = RegistryStore::instance();
    const std::string stored = "wendar-registry 1\nkey\tHKCU\tSoftware\n";
    ostest::writeHostFile(file(), stored);
    store.useFile(file());
    // Must follow useFile, because taking a file ends this mode, as the end of the test shows.
    store.keepChangesInMemory();
    RegistryHandle key = 0;
    bool created = false;
    ASSERT_EQ(store.createKey(kRegistryCurrentUser, u"Software\\Wendar\\Route", key, created), 0u);
    EXPECT_TRUE(created);
    // The bytes are the number 2 with the lowest byte first. The length is passed separately
    // because the data contains zero bytes.
    ASSERT_EQ(store.setValue(key, u"Precision", 4, "\2\0\0\0", 4), 0u);
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    ASSERT_EQ(store.queryValue(key, u"Precision", type, data), 0u);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{2, 0, 0, 0}));
    ASSERT_EQ(store.deleteKey(kRegistryCurrentUser, u"Software\\Wendar\\Route"), 0u);
    EXPECT_EQ(ostest::readHostFile(file()), stored);
    // A file taken anew is written again, and never held what stayed in memory.
    store.useFile(file());
    // Only Route was deleted above, so a Wendar key found here could only have been left over in
    // memory.
    EXPECT_NE(store.openKey(kRegistryCurrentUser, u"Software\\Wendar", key), 0u);
    ASSERT_EQ(store.createKey(kRegistryCurrentUser, u"Software\\Wendar", key, created), 0u);
    // The create alone changes the file; no separate save is needed.
    EXPECT_NE(ostest::readHostFile(file()), stored);
}

TEST_F(RegistryFile, AChangeTheDiskCannotFlushIsRefusedAndTheFileKept) {
    auto& store = RegistryStore::instance();
    store.useFile(file());
    RegistryHandle key = 0;
    bool created = false;
    ASSERT_EQ(store.createKey(kRegistryCurrentUser, u"Software\\Wendar", key, created), 0u);
    ASSERT_EQ(store.setValue(key, u"Volume", 4, "\1\0\0\0", 4), 0u);
    const std::string stored = ostest::readHostFile(file());
    {
        // New content goes to registry.new first, so a refused flush there stops the change before
        // the real file is replaced. Exactly one flush is expected.
        const testsupport::FailingFlush failing(folder_ / "registry.new");
        EXPECT_NE(store.setValue(key, u"Volume", 4, "\2\0\0\0", 4), 0u);
        EXPECT_EQ(failing.refused(), 1);
    }
    // The file still holds the value 1, and the half-finished new file has been removed.
    EXPECT_EQ(ostest::readHostFile(file()), stored);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "registry.new"));
}

TEST_F(RegistryFile, PolishKeyNamesMatchWithoutRegardToCase) {
    auto& store = RegistryStore::instance();
    ostest::writeHostFile(file(), "");  // an empty file is an empty store
    store.useFile(file());
    RegistryHandle key = 0;
    bool created = false;
    ASSERT_EQ(store.createKey(kRegistryCurrentUser, u"Software\\Wendar\\Źródła", key, created), 0u);
    EXPECT_TRUE(created);
    ASSERT_EQ(store.setValue(key, u"Łączność", 4, "\1\0\0\0", 4), 0u);
    // Reading the file again makes sure that the names matched below come from disk.
    store.useFile(file());
    // Folding ASCII letters alone would not be enough: Ź, ó and ł differ in case here too.
    ASSERT_EQ(store.openKey(kRegistryCurrentUser, u"SOFTWARE\\wendar\\źRÓDŁA", key), 0u);
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    ASSERT_EQ(store.queryValue(key, u"ŁĄCZNOŚĆ", type, data), 0u);
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
}

}  // namespace
