// mapquery DATA_FOLDER COMMAND ARGUMENTS...
//
// Answers questions about a data folder that the map builder wrote, through
// the PC program's kernel, for people and scripts. Each command prints one
// JSON object on one line; a failure prints {"error": ...} with the system's
// message and exits 1. A wrong command line prints the usage and exits 2.
// It writes nothing but the files that a command is given to write (route's
// --save FILE, openlr's OUTPUT): the data folder, the user-data file in it and
// the user's settings are only read.
//
//   search CITY STREET [NUMBER] [--postcode=CODE]
//                                 what the search finds, as the user types it
//   where LAT,LON                 the description of a position
//   poi NAME                      the points of interest of that name
//   route FROM TO [--shortest|--quickest|--pedestrian] [--directions]
//                                 the route between two positions (LAT,LON), the class and access
//                                 code of each stretch, its itinerary, and its search by road-graph
//                                 ids (the stops, the links to their roads, the route's links, the cost)
//         [--option NAME=VALUE]   with a route setting changed for this route (given once a setting)
//         [--save FILE]           and its stops saved as a route file
//   load FILE [--directions]      the route of a route file, calculated and printed as route prints it
//   openlr SET OUTPUT             an OpenLR location set (.csv or .xml) matched onto the roads, written as a
//                                 traffic file; the names of the locations decoded

#include "mapquery_common.h"

#include "attach/resources.h"
#include "base/error.h"
#include "config/flavour.h"
#include "config/message_box.h"
#include "features/poi.h"
#include "platform/os/library.h"
#include "platform/os/registry_store.h"
#include "platform/os/text.h"

#include <cstdio>
#include <cstring>
#include <string_view>

WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

namespace mapquery {
int searchCommand(CPAttachedMap& map, const SPArguments& arguments);
int whereCommand(CPAttachedMap& map, const SPArguments& arguments);
int poiCommand(CPAttachedMap& map, const SPArguments& arguments);
int routeCommand(CPAttachedMap& map, const SPArguments& arguments);
int loadCommand(CPAttachedMap& map, const SPArguments& arguments);
int openlrCommand(CPAttachedMap& map, const SPArguments& arguments);
}  // namespace mapquery

namespace {

struct SPCommandEntry {
    const char* name;
    mapquery::Command run;
    /// The smallest and largest count of plain words.
    std::size_t fewest, most;
    const char* usage;
};

constexpr SPCommandEntry kCommands[] = {
    {"search", &mapquery::searchCommand, 2, 3, "search CITY STREET [NUMBER] [--postcode=CODE]"},
    {"where", &mapquery::whereCommand, 1, 1, "where LAT,LON"},
    {"poi", &mapquery::poiCommand, 1, 1, "poi NAME"},
    {"route", &mapquery::routeCommand, 2, 2,
     "route FROM_LAT,FROM_LON TO_LAT,TO_LON [--shortest|--quickest|--pedestrian] [--directions] "
     "[--option NAME=VALUE]... [--save FILE]"},
    {"load", &mapquery::loadCommand, 1, 1, "load FILE [--directions]"},
    {"openlr", &mapquery::openlrCommand, 2, 2, "openlr SET.csv|SET.xml OUTPUT.trf"},
};

int usage(std::FILE* to = stderr) {
    std::fprintf(to, "usage: mapquery DATA_FOLDER COMMAND ...\n");
    for (const SPCommandEntry& c : kCommands) std::fprintf(to, "       mapquery DATA_FOLDER %s\n", c.usage);
    std::fprintf(to,
                 "  DATA_FOLDER  a folder that mapbuild wrote\n"
                 "  positions are LAT,LON in degrees; an empty CITY or STREET (\"\") leaves that field empty\n"
                 "  each answer is one line of JSON; a failure is {\"error\": ...} and exit status 1\n");
    return to == stderr ? 2 : 0;
}

/// A command line that cannot be run: what is wrong with it, then the usage, and exit status 2.
int wrongCommandLine(const std::string& what) {
    std::fprintf(stderr, "mapquery: %s\n", what.c_str());
    return usage();
}

// The kernel's message boxes go to standard error: the JSON stays alone on standard output.
void printMessage(const char16_t* text, const char16_t* caption, std::uint32_t) {
    std::fprintf(stderr, "[%s] %s\n", platform::toUtf8(caption ? caption : u"").c_str(),
                 platform::toUtf8(text ? text : u"").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return usage(stdout);
    if (argc < 3)
        return wrongCommandLine(argc == 1 ? "give the data folder and a command"
                                          : "give a command after the data folder");
    const SPCommandEntry* command = nullptr;
    for (const SPCommandEntry& c : kCommands)
        if (std::strcmp(argv[2], c.name) == 0) command = &c;
    if (!command) {
        std::string names;
        for (const SPCommandEntry& c : kCommands) names += std::string(names.empty() ? "" : ", ") + c.name;
        return wrongCommandLine("unknown command \"" + std::string(argv[2]) + "\"; the commands are " + names);
    }
    mapquery::SPArguments arguments;
    for (int i = 3; i < argc; ++i) {
        const std::string_view word(argv[i]);
        // An option that names a file or a setting takes the next word as its value.
        if (word == "--save" || word == "--option") {
            if (++i == argc || *argv[i] == '\0') return wrongCommandLine(std::string(word) + " needs a value after it");
            arguments.options.emplace_back(std::string(word) + "=" + argv[i]);
        } else if (word == "--save=" || word == "--option=")
            return wrongCommandLine(std::string(word.substr(0, word.size() - 1)) + " needs a value after it");
        else if (word.size() > 2 && word.substr(0, 2) == "--")
            arguments.options.emplace_back(word);
        else
            arguments.words.emplace_back(word);
    }
    // Each option but --option stands once: a second value would be passed over without a word.
    for (std::size_t i = 0; i < arguments.options.size(); ++i) {
        const std::string name = arguments.options[i].substr(0, arguments.options[i].find('='));
        if (name == "--option") continue;
        for (std::size_t j = i + 1; j < arguments.options.size(); ++j)
            if (arguments.options[j].substr(0, arguments.options[j].find('=')) == name)
                return wrongCommandLine(name + " is given more than once");
    }
    if (arguments.words.size() < command->fewest || arguments.words.size() > command->most) {
        const std::size_t given = arguments.words.size();
        const std::size_t wanted = given < command->fewest ? command->fewest : command->most;
        return wrongCommandLine(std::string(command->name) + " takes " +
                                (given < command->fewest ? "at least " : "at most ") + std::to_string(wanted) +
                                (wanted == 1 ? " word" : " words") + " (" + command->usage + "), not " +
                                std::to_string(given) + "; an empty field is given as \"\"");
    }

    kernel::initProgram(kernel::FlavourKind::pc);
    // The settings that the route calculator asks for and makes when missing stay in this run.
    platform::RegistryStore::instance().keepChangesInMemory();
    kernel::setMessageBoxHook(&printMessage);
    // The descriptions of points of interest take their category line from the kernel's texts, and error
    // descriptions theirs.
    base::setErrorTextModule(&kernel::kernelResources());
    features::setPOITextModule(&kernel::kernelResources());
    int status = 0;
    {
        mapquery::CPAttachedMap map;
        std::string message;
        status = map.attach(argv[1], message) ? command->run(map, arguments) : mapquery::fail(message);
    }
    features::setPOITextModule(nullptr);
    base::setErrorTextModule(nullptr);
    return status;
}
