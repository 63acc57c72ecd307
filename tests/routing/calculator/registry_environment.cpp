// A new calculator reads the route settings of the user; every test of this
// program keeps them in a registry file of its own instead.

#include "platform/os/registry_store.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

namespace {

class RegistryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { platform::RegistryStore::instance().useFile(folder_ / "registry"); }

private:
    testsupport::TempFolder folder_;
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment());

}  // namespace
