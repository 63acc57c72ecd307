#include "device/services/memory_management.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "config/message_box.h"
#include "data/mapped_file_list.h"
#include "device/services/tool_help.h"
#include "platform/os/clock.h"
#include "platform/os/device_fixture.h"
#include "platform/os/process.h"

namespace {

using namespace device;

// device.ini of the fixture: a store of 16 MiB with 8 MiB free, 32 MiB of free program memory.
constexpr std::uint64_t kStore = 16777216;
constexpr std::uint64_t kUsedStore = 8388608;
constexpr std::uint64_t kFreeProgram = 33554432;

class MemoryDivision : public ::testing::Test {
protected:
    void TearDown() override {
        CPSystemMemoryDivision::getInstance().setFunctions(CPSystemMemoryDivision::deviceFunctions());
    }
    /// Functions of a store of kStore bytes in 4096-byte pages that record what they are asked.
    SPMemoryDivisionFunctions recording(bool agree = true) {
        return {[](std::uint32_t& store, std::uint32_t& program, std::uint32_t& page) {
                    store = static_cast<std::uint32_t>(kStore / 4096);
                    program = 8192;
                    page = 4096;
                    return true;
                },
                [this, agree](std::uint32_t pages) {
                    asked.push_back(pages);
                    return agree;
                }};
    }
    ostest::DeviceFolder device;
    std::vector<std::uint32_t> asked;
};

TEST_F(MemoryDivision, TheStoreKeepsAMillionBytesAboveItsUse) {
    auto& division = CPSystemMemoryDivision::getInstance();
    division.setFunctions(recording());
    struct Case {
        std::uint64_t storeBytes;
        std::uint32_t result;
    };
    for (const Case& c : {Case{kUsedStore + 1000000, kDivisionTooSmall}, Case{kUsedStore, kDivisionUnchanged},
                          Case{kStore + kFreeProgram, kDivisionUnchanged}, Case{kUsedStore / 2, kDivisionUnchanged}})
        EXPECT_EQ(division.ensureProgramMemory(c.storeBytes), c.result) << c.storeBytes;
    EXPECT_TRUE(asked.empty());

    EXPECT_EQ(division.ensureProgramMemory(kUsedStore + 1000001), kDivisionChanged);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (kUsedStore + 1000001) / 4096);
    EXPECT_EQ(division.getPageSize(), 4096u);

    division.setFunctions(recording(false));
    EXPECT_EQ(division.ensureProgramMemory(kUsedStore + 2000000), kDivisionUnchanged);
    division.setFunctions({recording().get, {}});
    EXPECT_EQ(division.ensureProgramMemory(kUsedStore + 2000000), kDivisionNotOffered);
}

TEST_F(MemoryDivision, TheDevicesOwnDivisionMovesInTheProgram) {
    auto& division = CPSystemMemoryDivision::getInstance();
    division.setFunctions(CPSystemMemoryDivision::deviceFunctions());
    EXPECT_EQ(division.ensureProgramMemory(kUsedStore + 4096000), kDivisionChanged);
    std::uint32_t store = 0, program = 0, page = 0;
    ASSERT_TRUE(CPSystemMemoryDivision::deviceFunctions().get(store, program, page));
    EXPECT_EQ(store, (kUsedStore + 4096000) / 4096);
}

/// Releases files of the data kind as the data-file cache would, recording which.
class RecordingRelease : public data::CPMappingsListBase {
public:
    RecordingRelease() : data::CPMappingsListBase(data::kMappedDataFile) {}
    base::HRESULT releaseMapping(int fileIndex) override {
        released.push_back(fileIndex);
        data::CPMappedFileList::instance().removeMapped(fileIndex, data::kMappedDataFile);
        return 0;
    }
    std::vector<int> released;
};

TEST(MappedFiles, FilesInUseStayMappedAndTheOthersGoOldestFirst) {
    RecordingRelease release;
    EXPECT_EQ(findFileReleaseHandler(data::kMappedDataFile), &release);
    EXPECT_EQ(findFileReleaseHandler(kFileKindCount - 1), nullptr);  // no search index files here
    auto& list = data::CPMappedFileList::instance();
    for (int index : {4, 1, 7}) list.addMapped(index, data::kMappedDataFile);
    list.addMapped(3, data::kMappedRoadGraphFile);  // no handler of that kind: it stays
    setFileInUse(data::kMappedDataFile, 1, true);

    static int purged = 0;
    setRegionPurgeHook([] { ++purged; });
    freeCachedMemory();
    setRegionPurgeHook(nullptr);
    EXPECT_EQ(purged, 1);
    EXPECT_EQ(release.released, (std::vector<int>{4, 7}));
    EXPECT_TRUE(list.isMapped(1, data::kMappedDataFile));
    EXPECT_TRUE(list.isMapped(3, data::kMappedRoadGraphFile));

    setAllFilesInUse(3, true);  // no such kind
    for (int kind = 0; kind < kFileKindCount; ++kind) EXPECT_EQ(isFileInUse(kind, 0), false);
    setAllFilesInUse(data::kMappedDataFile, true);
    EXPECT_TRUE(isFileInUse(data::kMappedDataFile, kMaxFilesPerKind - 1));
    setAllFilesInUse(data::kMappedDataFile, false);
    EXPECT_FALSE(isFileInUse(data::kMappedDataFile, 1));
    EXPECT_FALSE(isFileInUse(0, kMaxFilesPerKind));
    freeCachedMemory();
    EXPECT_EQ(release.released.back(), 1);
    list.removeMapped(3, data::kMappedRoadGraphFile);
}

TEST(ScratchBlock, OneBlockServesTheWholeRun) {
    SPScratchBlock& block = getScratchBuffer();
    ASSERT_NE(block.address, nullptr);
    EXPECT_EQ(block.size, 0x60000u);
    EXPECT_EQ(block.firstOwner, 0u);
    static_cast<std::uint8_t*>(block.address)[kScratchBlockSize - 1] = 5;
    EXPECT_EQ(&getScratchBuffer(), &block);
    EXPECT_EQ(getScratchBuffer().address, block.address);
}

// --- Closing other programs -----------------------------------------------------------------------------------------

std::vector<std::u16string>& shownBoxes() {
    static std::vector<std::u16string> boxes;
    return boxes;
}

class ProgramLists : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("WENDAR_DEVICE", device.path().c_str(), 1);
        platform::setClock(&clock);  // the close waits run on it
        resetProgramLists();
        kernel::setMessageBoxHook([](const char16_t* text, const char16_t* caption, std::uint32_t) {
            shownBoxes().push_back(std::u16string(caption) + u": " + text);
        });
        shownBoxes().clear();
    }
    void TearDown() override {
        kernel::setMessageBoxHook(nullptr);
        setLowMemoryExit(nullptr);
        platform::setClock(nullptr);
        resetProgramLists();
        ::unsetenv("WENDAR_DEVICE");
    }
    /// Starts the waiting program of the product and returns once it is listed.
    void startWaiting(platform::Process& child, const char16_t* program) {
        ASSERT_EQ(child.start(program, u"wait never"), 0u);
        for (int attempt = 0; attempt < 100000; ++attempt) {
            for (const auto& process : platform::listProductProcesses())
                if (process.id == child.id()) return;
        }
        FAIL() << "the child never ran";
    }
    ostest::DeviceFolder device;
    platform::ManualClock clock;
};

TEST_F(ProgramLists, OnlyListedProgramsThatRunAreClosedAndNamesAreNotTrimmed) {
    EXPECT_FALSE(readProgramLists(nullptr, u""));  // no base configuration
    ASSERT_TRUE(readProgramLists(u" close_test_child.exe,notthere.exe", u"a.exe"));
    EXPECT_FALSE(readProgramLists(u"close_test_child.exe", u""));  // once per run
    ASSERT_EQ(getAlwaysCloseList().getSize(), 2u);

    platform::Process child;
    startWaiting(child, u"close_test_child.exe");
    EXPECT_FALSE(closeListedPrograms());  // the blank keeps the name from matching
    EXPECT_EQ(child.wait(0), platform::WAIT_TIMEOUT);

    resetProgramLists();
    ASSERT_TRUE(readProgramLists(u"notthere.exe,CLOSE_TEST_CHILD.exe", u""));
    EXPECT_TRUE(closeListedPrograms());
    EXPECT_EQ(child.wait(60000), platform::WAIT_OBJECT_0);
    EXPECT_FALSE(closeListedPrograms());
}

TEST_F(ProgramLists, ShortMemoryClosesTheNextRunningProgramAndEndsWhenNoneIsLeft) {
    ASSERT_TRUE(readProgramLists(u"", u"a.exe,b.exe,memory_test_child.exe"));
    platform::Process child;
    startWaiting(child, u"memory_test_child.exe");
    EXPECT_EQ(closeNextLowMemoryProgram(0), 3);
    EXPECT_EQ(child.wait(60000), platform::WAIT_OBJECT_0);
    EXPECT_TRUE(shownBoxes().empty());

    static int exitCode = -1;
    setLowMemoryExit([](int code) { exitCode = code; });
    closeNextLowMemoryProgram(3);
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_TRUE(shownBoxes()[0].starts_with(u"Wendar (167): "));
}

}  // namespace
