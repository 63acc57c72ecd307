/*
 * Translates the command names found in skins into numbers and tells which of those commands act
 * as switches. A menu page looks each control's name up once while building its buttons, and from
 * then on works with the number alone. Both functions depend on constant data and keep no state,
 * so they can be called at any time and in any order.
 */
#include "device/app/menu_commands.h"

#include <string_view>

namespace device {

namespace {

// One row ties the exact text a skin uses to the number its button carries as id.
struct SPCommandName {
    std::int32_t number;
    const char16_t* name;
};

// In the order in which names are compared.
constexpr SPCommandName kCommands[] = {
    {3415, u"CMD_LOC_NAV"},
    {3416, u"CMD_LOC_ROUTE"},
    {3501, u"CMD_DIRPANEL_ADD_LOCATION"},
    {3502, u"CMD_DIRPANEL_ADD_POI"},
    {3219, u"CMD_SHOW_ROUTE"},
    {3013, u"CMD_DIRPANEL_SEARCH"},
    {3417, u"CMD_DIRPANEL_NEW_NAV"},
    {3419, u"CMD_DIRPANEL_SKIP"},
    {3420, u"CMD_SKIP_500M"},
    {3421, u"CMD_SKIP_1KM"},
    {3422, u"CMD_SKIP_5KM"},
    {3423, u"CMD_SKIP_10KM"},
    {3221, u"CMD_ROUTE_CALC"},
    {3222, u"CMD_ROUTE_NAV"},
    {3223, u"CMD_ROUTE_LOAD"},
    {3224, u"CMD_ROUTE_SAVE"},
    {3225, u"CMD_ROUTE_NEW"},
    {3226, u"CMD_ROUTE_DEMO"},
    {3001, u"CMD_SEARCH_HOME"},
    {3002, u"CMD_SEARCH_WORK"},
    {3003, u"CMD_SEARCH_ADDRESS"},
    {3012, u"CMD_SEARCH_POSTCODE"},
    {3004, u"CMD_SEARCH_LAST"},
    {3005, u"CMD_SEARCH_FROM_MAP"},
    {3006, u"CMD_SEARCH_USER_POINTS"},
    {3007, u"CMD_SEARCH_POI"},
    {3008, u"CMD_SEARCH_CROSS"},
    {3010, u"CMD_SEARCH_COORDS"},
    {3009, u"CMD_SEARCH_NEIGHBOUR"},
    {3011, u"CMD_SEARCH_START_FROM_GPS"},
    {3220, u"CMD_SEARCH_ROUTE_LOAD"},
    {3100, u"CMD_OPT_MAP"},
    {3200, u"CMD_OPT_ROUTE"},
    {3300, u"CMD_OPT_GPS"},
    {3400, u"CMD_OPT_NAV"},
    {3900, u"CMD_OPT_POI"},
    {3500, u"CMD_OPT_PU"},
    {3600, u"CMD_PROGRAMOPTION"},
    {3503, u"CMD_EXPORT_CAT"},
    {3504, u"CMD_IMPORT_CAT"},
    {3101, u"CMD_OPTM_LOAD"},
    {3102, u"CMD_OPTM_BASICMODE"},
    {3103, u"CMD_OPTM_NIGHTMODE"},
    {3104, u"CMD_OPTM_CONTRASTMODE"},
    {3105, u"CMD_OPTM_BUILDINGS"},
    {3106, u"CMD_OPTM_3D"},
    {3107, u"CMD_OPTM_AUTO_ZOOM"},
    {3108, u"CMD_OPTM_AUTOBACKLIGHT"},
    {3109, u"CMD_OPTM_MAPLAYOUTS"},
    {3110, u"CMD_OPTM_MAPLAYOUT0"},
    {3111, u"CMD_OPTM_MAPLAYOUT1"},
    {3112, u"CMD_OPTM_MAPLAYOUT2"},
    {3201, u"CMD_OPTR_FOOT"},
    {3202, u"CMD_OPTR_SHORTEST"},
    {3203, u"CMD_OPTR_QUICKEST"},
    {3204, u"CMD_OPTR_OPTIMAL"},
    {3205, u"CMD_OPTR_4X4"},
    {3207, u"CMD_OPTR_CROSS_COUNTRY"},
    {3208, u"CMD_OPTR_CITYSPEED"},
    {3209, u"CMD_OPTR_OUTCITYSPEED"},
    {3210, u"CMD_OPTR_SKIP"},
    {3211, u"CMD_OPTR_ALG_PARAMS"},
    {3212, u"CMD_OPTR_ADVANCED"},
    {3213, u"CMD_SKIP_TOLL"},
    {3214, u"CMD_SKIP_HIGHWAY"},
    {3215, u"CMD_SKIP_EXPRESS"},
    {3216, u"CMD_SKIP_GROUND"},
    {3217, u"CMD_SKIP_RESTRICTED"},
    {3218, u"CMD_SKIP_FERRIES"},
    {3301, u"CMD_OPTG_ON"},
    {3302, u"CMD_OPTG_STATUS"},
    {3303, u"CMD_OPTG_TRACEREC"},
    {3304, u"CMD_OPTG_TRACEPLAY"},
    {3305, u"CMD_OPTG_SETTINGS"},
    {3401, u"CMD_OPTN_VOICE"},
    {3901, u"CMD_OPTP_WARNINGS"},
    {3902, u"CMD_OPTP_DISPLAY"},
    {3903, u"CMD_OPTP_TOURING_ANNOUNCEMENTS"},
    {3410, u"CMD_OPTN_STOPS"},
    {3418, u"CMD_OPTN_ALTER"},
    {3406, u"CMD_OPTN_OFFROADVOICE"},
    {3407, u"CMD_OPTN_FEMALE"},
    {3408, u"CMD_OPTN_MALE"},
    {3409, u"CMD_OPTN_USER_SOUND"},
    {3601, u"CMD_PROGRAMOPTION_ABOUT"},
    {3604, u"CMD_PROGRAMOPTION_DEFAULTSETTINGS"},
    {3605, u"CMD_PROGRAMOPTION_LANGUAGE"},
    {3606, u"CMD_PROGRAMOPTION_LANGUAGE0"},
    {3607, u"CMD_PROGRAMOPTION_LANGUAGE1"},
    {3608, u"CMD_PROGRAMOPTION_LANGUAGE2"},
    {3609, u"CMD_PROGRAMOPTION_LANGUAGE3"},
    {3610, u"CMD_PROGRAMOPTION_LANGUAGE4"},
    {3611, u"CMD_PROGRAMOPTION_LANGUAGE5"},
    {3612, u"CMD_PROGRAMOPTION_LANGUAGE6"},
    {3613, u"CMD_PROGRAMOPTION_LANGUAGE7"},
    {3614, u"CMD_PROGRAMOPTION_LANGUAGE8"},
    {3615, u"CMD_PROGRAMOPTION_LANGUAGE9"},
    {3800, u"CMD_OPT_SOUND_VOLUME"},
};
// Adding or removing a row means changing this count too, which catches a row lost by accident. It
// does not catch a repeated name; there the earlier row would win.
static_assert(std::size(kCommands) == 98);

}  // namespace

// Searches the rows from the top and compares whole texts: "CMD_OPTM_3D" gives 3106, while
// "cmd_optm_3d" or a name with a trailing blank gives -1, as does null.
std::int32_t commandIdOf(const char16_t* name) {
    if (!name) return -1;
    // The view makes the comparison below one of characters; comparing the two pointers would not
    // match equal texts.
    const std::u16string_view text(name);
    for (const SPCommandName& command : kCommands)
        if (text == command.name) return command.number;
    return -1;
}

// The ranges rely on the numbering of the rows above, so a new command numbered inside one becomes
// a switch without further change. 3303, trace recording, is a switch, but 3304, trace playing, is
// not; 3208 and 3209 fall outside because they open pages. A command whose code reads the button's
// check as the wanted state must be covered here, or its check would not change on a tap.
bool isToggleCommand(std::int32_t c) {
    return (c >= 3102 && c <= 3108) || (c >= 3201 && c <= 3207) || (c >= 3213 && c <= 3218) || c == 3226 || c == 3301 ||
           c == 3303 || c == 3401 || (c >= 3406 && c <= 3409) || c == 3903;
}

}  // namespace device
