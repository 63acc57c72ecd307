#pragma once

// The user's default locale, as the programs see it. Setting it changes the
// programs' own state only: the host's locale stays as it is. The system's
// texts (the messages of result codes) speak its language.

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kLocaleEnglishUs = 1033;
inline constexpr std::uint32_t kLocalePolish = 1045;

/// The user's default locale; English (United States) until a program sets another.
std::uint32_t userDefaultLocale();
void setUserDefaultLocale(std::uint32_t lcid);

}  // namespace platform
