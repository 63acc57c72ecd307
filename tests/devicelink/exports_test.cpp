/*
 * Loads the built extension as a shared library and calls its exported block entry by name. The
 * device comes from a folder named in the WENDAR_DEVICE variable, so the test also covers how the
 * extension finds it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/os/library.h"
#include "platform/os/path.h"
#include "support/test_data.h"

namespace {

using BlockEntry = std::int32_t (*)(std::uint32_t, std::uint8_t*, std::uint32_t*, std::uint8_t**, void*);

// The extension finds its device as the device's programs do.
TEST(WendarCommonCE, AnswersForTheDeviceItFinds) {
    testsupport::TempFolder device;
    std::filesystem::create_directories(device / "storage" / "SD Card");
    std::ofstream(device / "device.ini") << "[Screen]\nWidth=480\nHeight=272\n[System]\nOEM=Found It\n"
                                            "[Cards]\nSD Card=1000\n";
    ::setenv("WENDAR_DEVICE", device.path().c_str(), 1);
    // Loaded after the variable is set, so the value is there whenever the extension looks for its
    // device.
    platform::Library library;
    const std::u16string path = platform::paths().fromHost(WENDAR_COMMON_CE_FILE);
    ASSERT_EQ(library.load(path), 0u) << library.message();
    EXPECT_NE(library.symbol("SDCardStreamInvoke"), nullptr);
    const auto invoke = library.function<BlockEntry>("SDCardInvoke");
    ASSERT_NE(invoke, nullptr);

    std::u16string command = u"NoSuchCommand";
    std::uint32_t size = 0;
    std::uint8_t* output = nullptr;
    EXPECT_EQ(invoke(static_cast<std::uint32_t>((command.size() + 1) * 2),
                     reinterpret_cast<std::uint8_t*>(command.data()), &size, &output, nullptr),
              static_cast<std::int32_t>(0x80004005));
    // A failed call hands over no block, so there is nothing to free.
    EXPECT_EQ(output, nullptr);
    EXPECT_EQ(size, 0u);

    // The result must be 0 and the block the caller's to free; the device is found without being
    // passed in.
    command = u"GetSDCards";
    ASSERT_EQ(invoke(static_cast<std::uint32_t>((command.size() + 1) * 2),
                     reinterpret_cast<std::uint8_t*>(command.data()), &size, &output, nullptr),
              0);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(output)), u"SD Card");
    // Seven characters and the terminator make 8 * 2 = 16 bytes.
    EXPECT_EQ(size, 16u);
    std::free(output);
    ::unsetenv("WENDAR_DEVICE");
}

}  // namespace
