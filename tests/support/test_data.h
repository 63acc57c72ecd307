#pragma once

#include <filesystem>
#include <optional>

namespace testsupport {

/// The folder of real data named by WENDAR_TEST_DATA, when it is set and exists.
std::optional<std::filesystem::path> realDataFolder();

/// A file of the real data, or nothing; the caller skips the test when it is missing.
std::optional<std::filesystem::path> realDataFile(const std::filesystem::path& relative);

/// A fresh, empty folder removed again when the object goes out of scope.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport

/// Skips the current test, saying why, when the real data file is not there.
#define WENDAR_REQUIRE_REAL_DATA(var, relative)                                              \
    const auto var##_found = ::testsupport::realDataFile(relative);                          \
    if (!var##_found) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks " << (relative); \
    const std::filesystem::path var = *var##_found
