/*
 * Finds optional real data through an environment variable and makes temporary folders for tests.
 * Missing data comes back as nullopt rather than as an error, so that the caller can skip.
 */
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <string>

namespace testsupport {

std::optional<std::filesystem::path> realDataFolder() {
    const char* value = std::getenv("WENDAR_TEST_DATA");
    if (!value || !*value) return std::nullopt;
    std::filesystem::path folder(value);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> realDataFile(const std::filesystem::path& relative) {
    const auto folder = realDataFolder();
    if (!folder) return std::nullopt;
    auto file = *folder / relative;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    return file;
}

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps apart test programs running at once, the counter the folders of one
    // program.
    std::string name = "wendar-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    if (info) name += std::string("-") + info->name();
    // A parameterised test's name, such as "Reads/0", would otherwise make a nested folder.
    for (char& c : name)
        if (c == '/' || c == ' ') c = '_';
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
