#pragma once
// The menu commands: every skin control of a menu page named by one of these
// texts becomes a menu button carrying the command's number.

#include <cstdint>

namespace device {

inline constexpr std::int32_t kCmdSearchHome = 3001;
inline constexpr std::int32_t kCmdSearchWork = 3002;
inline constexpr std::int32_t kCmdSearchAddress = 3003;
inline constexpr std::int32_t kCmdSearchLast = 3004;
inline constexpr std::int32_t kCmdSearchFromMap = 3005;
inline constexpr std::int32_t kCmdSearchUserPoints = 3006;
inline constexpr std::int32_t kCmdSearchPOI = 3007;
inline constexpr std::int32_t kCmdSearchCross = 3008;
inline constexpr std::int32_t kCmdSearchNeighbour = 3009;
inline constexpr std::int32_t kCmdSearchCoords = 3010;
inline constexpr std::int32_t kCmdSearchStartFromGPS = 3011;
inline constexpr std::int32_t kCmdSearchPostcode = 3012;
inline constexpr std::int32_t kCmdSearchRouteLoad = 3220;
inline constexpr std::int32_t kCmdOptionsMap = 3100;
inline constexpr std::int32_t kCmdMapLoad = 3101;
inline constexpr std::int32_t kCmdMapBasic = 3102;
inline constexpr std::int32_t kCmdMapNight = 3103;
inline constexpr std::int32_t kCmdMapContrast = 3104;
inline constexpr std::int32_t kCmdMapBuildings = 3105;
inline constexpr std::int32_t kCmdMap3D = 3106;
inline constexpr std::int32_t kCmdMapAutoZoom = 3107;
inline constexpr std::int32_t kCmdMapAutoBacklight = 3108;
inline constexpr std::int32_t kCmdRouteFoot = 3201;
inline constexpr std::int32_t kCmdRouteShortest = 3202;
inline constexpr std::int32_t kCmdRouteQuickest = 3203;
inline constexpr std::int32_t kCmdGPSOn = 3301;
inline constexpr std::int32_t kCmdGPSTraceRecord = 3303;
inline constexpr std::int32_t kCmdGPSTracePlay = 3304;
inline constexpr std::int32_t kCmdLocationRoute = 3416;
inline constexpr std::int32_t kCmdNewNavigation = 3417;
inline constexpr std::int32_t kCmdSkip500m = 3420;
inline constexpr std::int32_t kCmdSkip1km = 3421;
inline constexpr std::int32_t kCmdSkip5km = 3422;
inline constexpr std::int32_t kCmdSkip10km = 3423;
inline constexpr std::int32_t kCmdAddGPSToPlaces = 3501;
inline constexpr std::int32_t kCmdAddGPSPlace = 3502;
inline constexpr std::int32_t kCmdExportCategory = 3503;
inline constexpr std::int32_t kCmdImportCategory = 3504;
inline constexpr std::int32_t kCmdDefaultSettings = 3604;
inline constexpr std::int32_t kCmdTouringAnnouncements = 3903;

/// The number of a command name (case counts); -1 for any other text.
std::int32_t commandIdOf(const char16_t* name);
/// Whether the button of a command flips its check on a tap.
bool isToggleCommand(std::int32_t command);

}  // namespace device
