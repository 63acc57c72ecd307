#pragma once

// The preload list of a data file: a small text file beside it, named for it
// with the extension ".fpi", that marks the data file as one to read into
// memory at start and names the files of the data set that the reading takes.
//
//     WENDAR PRELOAD 1
//     liechtenstein.kvdf
//     END
//
// Lines end in LF or CR LF. Each name is a plain file name of the list's own
// folder; a list without its closing "END" line was cut short.

#include <string>
#include <vector>

#include "base/result.h"

namespace data {

inline constexpr char16_t kPreloadListExtension[] = u".fpi";
inline constexpr char kPreloadListSignature[] = "WENDAR PRELOAD 1";
inline constexpr char kPreloadListEnd[] = "END";
/// A longer file is no preload list.
inline constexpr std::size_t kMaxPreloadListBytes = 64 * 1024;

/// The preload list's path of a data file: its folder, its title and ".fpi".
std::u16string preloadListPathOf(const std::u16string& dataFilePath);

/// Reads the list at `path` into `names` (the file names as written): S_OK, the
/// platform's error when it cannot be read, or kErrDamagedDataFile when it is
/// cut short, too long, has another signature or names something that is no
/// plain file name.
base::HRESULT readPreloadList(const std::u16string& path, std::vector<std::u16string>& names);

/// The text of a list naming `names`, as the map builder writes it.
std::string preloadListText(const std::vector<std::string>& names);

}  // namespace data
