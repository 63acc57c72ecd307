/*
 * Checks that the process-wide flavour starts as the PC, that a ScopedFlavour replaces it until
 * its block ends, and that each flavour brings its own store and names.
 */
#include "config/flavour.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using kernel::FlavourKind;

TEST(Flavour, PcUntilTheProgramSaysOtherwiseAndScopedChangesAreUndone) {
    // Holds as long as no earlier test in the process leaves another flavour set.
    EXPECT_EQ(kernel::flavour().kind, FlavourKind::pc);
    {
        kernel::ScopedFlavour device(FlavourKind::device);
        EXPECT_EQ(kernel::flavour().kind, FlavourKind::device);
        EXPECT_EQ(kernel::flavour().settingsBackend, kernel::SettingsBackendKind::iniEmulation);
    }
    EXPECT_EQ(kernel::flavour().kind, FlavourKind::pc);
    EXPECT_EQ(kernel::flavour().settingsBackend, kernel::SettingsBackendKind::registry);
}

TEST(Flavour, TraitsOfTheTwoPrograms) {
    const auto& pc = kernel::flavourTraits(FlavourKind::pc);
    const auto& device = kernel::flavourTraits(FlavourKind::device);
    EXPECT_EQ(std::u16string_view(pc.applicationDirValue), u"ApplicationDir_U");
    EXPECT_EQ(std::u16string_view(device.applicationDirValue), u"ApplicationDir");
    EXPECT_EQ(std::u16string_view(pc.autoSaveProduct), u"Wendar Professional");
    EXPECT_EQ(std::u16string_view(device.autoSaveVersion), u"2.1");
    EXPECT_FALSE(pc.requiresBinaryFallbacks);
    // This trait matches the kernel configuration's load, which fails on the device when an
    // archive fallback is missing.
    EXPECT_TRUE(device.requiresBinaryFallbacks);
}

}  // namespace
