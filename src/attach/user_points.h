#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace data {
class CPObjectCache;
}

namespace kernel {

/// The user's own points: a text file "import.txt" in the user folder of the map data, one point a line in the
/// form "fc;t;x;y;name;info;", is turned into user points when the data is attached, with a report
/// "import_log.txt"; at shut-down the user points are written back in the same form to "TwojeMiejsca.txt".

inline constexpr char16_t kImportFile[] = u"import.txt";
inline constexpr char16_t kImportReportFile[] = u"import_log.txt";
inline constexpr char16_t kFavouritesFile[] = u"TwojeMiejsca.txt";

/// The folder of the user's point files: the current data-set folder, else the data root; empty without either.
std::u16string userPointFolder(const data::CPObjectCache& cache);

/// Imports the points of "import.txt", writes the report and deletes the input.
void importUserPoints(data::CPObjectCache& cache);

/// Writes every user point to the favourites file: 0, 1 when the file cannot be created, the foreign-object error
/// for an object of the user data that is no point.
[[nodiscard]] base::HRESULT exportFavourites(data::CPObjectCache& cache);

/// Degrees in the form DD.MMSSt (degrees, two digits of minutes, two of seconds and tenths of a second); none for
/// text of another form.
std::optional<double> parseDmsCoordinate(const std::string& text);
std::string formatDmsCoordinate(double degrees);

}  // namespace kernel
