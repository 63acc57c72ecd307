/*
 * Holds the programs' default locale in one atomic number, which threads read and set without a
 * lock.
 */
#include "platform/os/locale.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<std::uint32_t> g_userLocale{kLocaleEnglishUs};
}  // namespace

std::uint32_t userDefaultLocale() { return g_userLocale.load(); }

void setUserDefaultLocale(std::uint32_t lcid) { g_userLocale.store(lcid); }

}  // namespace platform
