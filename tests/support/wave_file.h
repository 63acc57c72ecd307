#pragma once
// The samples of a WAV file as tests read them back: what a program said into the file of a device without a sound
// card, or a voice prompt that the build spoke.

#include <filesystem>
#include <string>

namespace testsupport {

/// The bytes of a WAV file's data chunk; empty when the file has none.
std::string wavData(const std::filesystem::path& path);

}  // namespace testsupport
