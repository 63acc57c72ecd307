// mapquery DATA_FOLDER openlr SET OUTPUT
//
// Matches the OpenLR location set SET (".csv" or ".xml") onto the map's roads
// and writes the traffic file OUTPUT; prints the locations decoded and the
// road elements keyed, as the kernel's traffic reader reads them back.

#include "mapquery_common.h"

#include "attach/traffic_data.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "routing/calculator/openlr_reader.h"

namespace mapquery {

namespace {

std::u16string programPath(const std::string& path) {
    return !path.empty() && path[0] == '/' ? platform::paths().fromHost(path) : platform::fromUtf8(path);
}

}  // namespace

int openlrCommand(CPAttachedMap&, const SPArguments& arguments) {
    if (!arguments.options.empty()) return fail("openlr takes no options");
    const std::u16string input = programPath(arguments.words[0]), output = programPath(arguments.words[1]);
    if (!platform::fileExists(input)) return fail("no such location set: " + arguments.words[0]);
    routing::CPOpenLRReader reader;
    // A set that cannot be opened writes nothing: the reason is told before a traffic file is touched.
    if (base::failed(reader.open(input.c_str()))) return fail("not an OpenLR location set: " + arguments.words[0]);
    // A set of which not one location can be read is a mistake, not an empty answer: it is told as one, and a
    // traffic file that an earlier run wrote is left as it was.
    routing::SPOpenLRLocation first;
    const bool anyLocation = reader.readNextLocation(first) == base::S_OK;
    base::ignoreResult(reader.close(),
                       "closing a file that was only read, or whose writes were checked, loses nothing");
    if (!anyLocation)
        return fail("no location can be read from " + arguments.words[0] +
                    " (a CSV line gives the id and the length in metres in its first two fields and the first and the "
                    "last point's longitude and latitude in fields 24 to 27, counted from 0; an XML set gives each "
                    "location its id, both points and their bearings)");
    if (base::failed(reader.decodeOpenLRLocations(input.c_str(), output.c_str())))
        return fail("the traffic file cannot be written: " + arguments.words[1]);
    kernel::CPTrafficData& table = kernel::CPTrafficData::getInstance();
    table.clear();
    if (base::failed(table.load(output.c_str())))
        return fail("the traffic file just written cannot be read: " + arguments.words[1]);
    std::vector<geometry::CPPolylineGeometry*> lines;
    std::vector<base::CPString> names;
    table.getAllPolylines(lines, names);
    std::vector<CPJson> decoded;
    for (const base::CPString& name : names) decoded.push_back(CPJson::string(std::u16string(name)));
    print(CPJson::object({{"locations", CPJson::array(decoded)}}));
    return 0;
}

}  // namespace mapquery
