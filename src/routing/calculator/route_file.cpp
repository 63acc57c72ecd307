// Reading and writing route files, and the calculator's load and save.

#include "routing/calculator/route_file.h"

#include "base/coords/spatial_reference.h"
#include "base/error.h"
#include "base/text/cp_string.h"
#include "data/object_cache.h"
#include "geometry/geometry_collection.h"
#include "geometry/point_geometry.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/refined_direction.h"

#include <array>
#include <cmath>
#include <cstring>
#include <tuple>

namespace routing {

using base::CPArchive;
using base::S_OK;

namespace {

//                               version  byte flags  options  radii+exits  point flag  refined texts  node
constexpr SPRouteFileLayout kLayouts[] = {{2, true, false, false, false, false, true},
                                          {3, false, true, false, false, true, true},
                                          {4, false, true, true, false, true, false},
                                          {5, false, true, true, true, true, false}};

/// The texts that older files carry with a direction; they are made again from the map when asked.
constexpr int kDirectionTexts = 5;

CPMemoryRouteCalculatorImplementation* processCalculator() {
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> calc;
    if (base::failed(getRouteCalculator(&calc))) return nullptr;
    return calc.get();
}

// A failed lookup becomes null, and callers carry on without the cache: no converter is made, and
// radii are taken as they are, with one unit for one metre.
data::CPObjectCache* objectCache() {
    data::CPObjectCache* cache = nullptr;
    return base::succeeded(data::getObjectCache(&cache)) ? cache : nullptr;
}

/// Converts from a record's units into those of the current data; null when they are the same or unknown.
base::CPSmartPtr<base::CPSpatialConverter> converterFrom(
    const base::CPSmartPtr<base::CPSpatialReferenceSystem>& stored) {
    // Without a stored system, a cache or a current system there is nothing to compare, so
    // coordinates stay as stored. Just the unit sizes are compared: two systems that differ in
    // other ways but share a unit size also give null, since the converter could do nothing but
    // scale.
    data::CPObjectCache* cache = objectCache();
    base::CPSmartPtr<base::CPSpatialReferenceSystem> current = cache ? cache->getSpatialReferenceSystem() : nullptr;
    if (!stored || !current || stored->getUnitSize() == current->getUnitSize()) return nullptr;
    return base::createScaleOnlyConverter(stored, current);
}

// The strings are read one by one because their lengths are known only from the archive, so they
// can't be jumped over. A direction record holds one such group, and a second one when the layout
// has hasRefinedTexts.
void skipTexts(CPArchive& archive) {
    for (int i = 0; i < kDirectionTexts; ++i) {
        base::CPString text;
        archive >> text;
    }
}

/// Reads values that the system keeps no use for.
template <class... T>
void skip(CPArchive& archive) {
    // The types in the call are the record's format: their widths and order must match the stored
    // fields, or every later read starts at the wrong byte. The fold reads from left to right, so
    // skip<double, std::int32_t> takes eight bytes and then four.
    std::tuple<T...> values;
    std::apply([&](auto&... value) { (archive >> ... >> value); }, values);
}

/// A stored line becomes the direction's line; the members of a stored collection are joined end to end.
void setLineOf(directions::CPRefinedDirection& target, base::CPSerializableObject* object) {
    // The class id is checked before each static_cast, as the archive may hold an object of
    // another class or none.
    if (object && object->getClassId() == geometry::kClassCollection) {
        target.setGeometryFromCollection(*static_cast<geometry::CPGeometryCollection*>(object));
        return;
    }
    // With a null object or one of another class the polyline stays empty and still replaces the
    // target's line, so the direction ends up with a line of no points.
    auto line = std::make_unique<geometry::CPPolylineGeometry>();
    if (object && object->getClassId() == geometry::kClassPolyline)
        line->assign(*static_cast<geometry::CPPolylineGeometry*>(object));
    target.setLine(std::move(line));
}

}  // namespace

// The result points into the static table, so it stays valid and must not be freed. A version
// outside 2 to 5 gives null.
const SPRouteFileLayout* getRouteFileLayout(std::uint16_t version) {
    for (const SPRouteFileLayout& layout : kLayouts)
        if (layout.version == version) return &layout;
    return nullptr;
}

// Versions 4 and 5 share one class, told apart by its argument. The versions here, in
// createRouteWriter and in kLayouts are the same four, and a new one needs an entry in each. An
// unknown version gives null, which loadRoute turns into a failed load.
std::unique_ptr<CPRouteCalculatorReader> createRouteReader(std::uint16_t version) {
    switch (version) {
    case 2:
        return std::make_unique<CPRouteCalculatorReaderPlusLite>();
    case 3:
        return std::make_unique<CPRouteCalculatorReaderPlus>();
    case 4:
        return std::make_unique<CPRouteCalculatorReaderWendar2>(true);
    case 5:
        return std::make_unique<CPRouteCalculatorReaderWendar2>(false);
    default:
        return nullptr;
    }
}

std::unique_ptr<CPRouteCalculatorWriter> createRouteWriter(std::uint16_t version) {
    switch (version) {
    case 2:
        return std::make_unique<CPRouteCalculatorWriterPlusLite>();
    case 3:
        return std::make_unique<CPRouteCalculatorWriterPlus>();
    case 4:
        return std::make_unique<CPRouteCalculatorWriterWendar2>(true);
    case 5:
        return std::make_unique<CPRouteCalculatorWriterWendar2>(false);
    default:
        return nullptr;
    }
}

// ---- Reading ----

bool CPRouteFileReader::processFile(CPArchive& archive, void*) {
    CPMemoryRouteCalculatorImplementation* calc = processCalculator();
    if (!calc) return false;
    // Everything is read aside first: a damaged file leaves the route that was loaded before.
    CPStopList stops;
    if (!processStops(archive, stops)) return false;
    directions::RefinedDirectionList directions;
    processDirections(archive, directions);

    // The order of reads is fixed by the format and mirrored by the writer: stops, directions, an
    // unused number, the route value, three flags, then options and radii where the layout has
    // them. The middle flag is the one that is kept.
    std::int32_t storedRoute = 0, silent = 0;
    skip<std::int32_t>(archive);
    archive >> storedRoute;
    // The three flags take three bytes in newer layouts and twelve in version 2, so choosing the
    // wrong branch would shift everything that follows.
    if (m_layout.byteHeaderFlags) {
        std::uint8_t flag = 0;
        skip<std::uint8_t>(archive);
        archive >> flag;
        skip<std::uint8_t>(archive);
        silent = flag;
    } else {
        skip<std::int32_t>(archive);
        archive >> silent;
        skip<std::int32_t>(archive);
    }
    // This starts as a copy of the current options, so a file without options leaves them as they
    // are when the copy is assigned back below.
    CPInCalcOptions options = calc->getOptions();
    if (m_layout.hasOptions && !processOptions(archive, options)) return false;

    if (m_layout.hasRadiiAndExits) {
        std::uint32_t position = 0, length = 0;
        base::CPFile* file = archive.getFile();
        if (!file || base::failed(file->getPosition(position)) || base::failed(file->getLength(length))) return false;
        // A file that ends before the radii is whole: its stops keep no radius.
        const std::uint64_t left = length > position ? length - position : 0;
        // Each radius is a four-byte float, so three stops need 12 bytes; with 11 left, none is
        // read. The product is made in 64 bits so that a large stop count can't wrap round and
        // pass the test.
        if (left >= 4ull * static_cast<std::uint64_t>(stops.getStopCount())) {
            data::CPObjectCache* cache = objectCache();
            for (int i = 0; i < stops.getStopCount(); ++i) {
                float metres = 0.0f;
                archive >> metres;
                // NaN, infinity and negative values fail the load here, while the calculator is
                // still untouched.
                if (!std::isfinite(metres) || metres < 0.0f) return false;
                // The stay field holds the square of the radius in map units. Without a cache, 30
                // metres become 30 units and are stored as 900; the writer takes the root to get
                // 30 back.
                const double units = cache ? cache->metersToUnits(metres) : metres;
                stops.getStop(i)->setStay(static_cast<float>(units * units));
            }
        }
    }

    // From here on nothing returns false. Any new check that can reject the file belongs above
    // this line, or a failed load would leave the calculator half replaced.
    calc->getStopList().replaceStops(stops);
    base::ignoreResult(calc->getSchedule()->replaceItems(std::move(directions)), "replacing the items answers S_OK");
    calc->setRouteFileValue(storedRoute);
    calc->setRouteFileValue2(silent != 0 ? 1 : 0);
    calc->getOptions() = options;
    return true;
}

// Stops are appended in file order, each read into a fresh object so that nothing carries over
// from the record before. A count of zero or less reads no stops and succeeds.
bool CPRouteFileReader::processStops(CPArchive& archive, CPStopList& target) {
    std::int32_t count = 0;
    archive >> count;
    // The count is not trusted for room: every record must be there to be read.
    for (std::int32_t i = 0; i < count; ++i) {
        CPStop stop(base::CPSmartPtr<data::CPObject>(), base::SPDPoint(), 0.0, kRouteTypeQuickest);
        if (!processStop(archive, stop)) return false;
        if (base::failed(target.insertStop(target.getStopCount(), stop))) return false;
    }
    return true;
}

bool CPRouteFileReader::processStop(CPArchive& archive, CPStop& target) {
    // The node of the newly built stop is remembered before serialize overwrites it. Layouts
    // without restoresNode, versions 4 and 5, get it back afterwards; versions 2 and 3 keep the
    // node from the file.
    const data::IDNodeGlobal_t unbound = target.getNode();
    if (base::failed(target.serialize(archive))) return false;
    // Newer files name the node of another build of the graph: the stop is bound again.
    if (!m_layout.restoresNode) target.setNode(unbound);
    return true;
}

bool CPRouteFileReader::processDirections(CPArchive& archive, directions::RefinedDirectionList& target) {
    std::int32_t count = 0;
    archive >> count;
    for (std::int32_t i = 0; i < count; ++i) {
        auto direction = std::make_unique<directions::CPRefinedDirection>();
        processDirection(archive, *direction);
        target.push_back(std::move(direction));
    }
    return true;
}

// Reads the part of the record that comes before the points and the line. Just the code, distance,
// time and cost are kept; the other fields are read to reach the next one, and the unit system is
// read here but not used.
bool CPRouteFileReader::processDirectionBase(CPArchive& archive, directions::CPDirection& target) {
    base::CPSmartPtr<base::CPSpatialReferenceSystem> system;
    archive >> system;
    std::int32_t code = 0;
    double distance = 0.0, time = 0.0, cost = 0.0;
    archive >> code >> distance;
    skip<double, std::int32_t, std::int32_t, double>(archive);
    archive >> time;
    skip<double, double, double, double, std::int32_t>(archive);
    archive >> cost;
    skip<double, std::int32_t, std::int32_t, double>(archive);
    if (m_layout.hasPointFlag) skip<std::uint8_t>(archive);
    skip<double, double>(archive);
    skipTexts(archive);
    skip<std::int16_t>(archive);
    // The low seven bits are the code and higher bits are dropped: a stored 0x85 becomes 5.
    base::ignoreResult(target.setCode(code & 0x7F), "a setter of a plain value, which cannot fail");
    base::ignoreResult(target.setDistance(static_cast<float>(distance)),
                       "a setter of a plain value, which cannot fail");
    base::ignoreResult(target.setTime(static_cast<float>(time)), "a setter of a plain value, which cannot fail");
    base::ignoreResult(target.setCost(static_cast<float>(cost)), "a setter of a plain value, which cannot fail");
    return true;
}

bool CPRouteFileReader::processDirection(CPArchive& archive, directions::CPRefinedDirection& target) {
    if (!processDirectionBase(archive, target)) return false;
    // Both points must be read to reach the fields behind them, though just the first is used. The
    // whole record is read before the geometry is set, because the unit system that scales it
    // comes after the points.
    geometry::CPPointGeometry manoeuvre, end;
    if (base::failed(manoeuvre.serialize(archive)) || base::failed(end.serialize(archive))) return false;
    base::CPSmartPtr<base::CPSpatialReferenceSystem> system;
    archive >> system;
    double sideDistance = 0.0;
    std::int32_t side = -1, exit = 0;
    archive >> sideDistance >> side;
    base::CPSerializableObject* stored = nullptr;
    archive >> stored;
    // The archive hands over a raw pointer, which is owned from here on, so the object is freed on
    // return, also when a later read throws.
    const std::unique_ptr<base::CPSerializableObject> object(stored);
    skip<double>(archive);
    if (m_layout.hasRadiiAndExits) archive >> exit;
    if (m_layout.hasRefinedTexts) skipTexts(archive);

    // The point and the line were stored in the same units, so one converter serves both. Null
    // means that no scaling is done.
    const auto converter = converterFrom(system);
    double x = manoeuvre.getPoint()->x, y = manoeuvre.getPoint()->y;
    if (converter) (void)converter->convert(x, y, x, y);  // a point it cannot convert stays as stored
    target.setManoeuvrePoint({x, y});
    base::ignoreResult(target.setSide(static_cast<float>(sideDistance), side),
                       "a setter of a plain value, which cannot fail");
    setLineOf(target, object.get());
    if (geometry::CPPolylineGeometry* line = target.getLineGeometry(); line && converter)
        base::ignoreResult(line->transform(converter),
                           "a line it cannot convert stays as stored, as the manoeuvre's point does");
    // The low four bits hold the number: a stored 0x23 gives 3. Layouts without this field leave
    // the target's own value alone.
    if (m_layout.hasRadiiAndExits) target.setRoundaboutEntryNumber(exit & 0x0F);
    return true;
}

bool CPRouteFileReader::processOptions(CPArchive& archive, CPInCalcOptions& target) {
    return base::succeeded(target.serialize(archive));
}

// ---- Writing ----

bool CPRouteFileWriter::processFile(CPArchive& archive, void*) {
    CPMemoryRouteCalculatorImplementation* calc = processCalculator();
    if (!calc) return false;
    if (!processStops(archive, calc->getStopList())) return false;
    // An empty list is passed because no directions are saved; the call still has to be made, as
    // the reader expects a count at this place.
    directions::RefinedDirectionList none;
    if (!processDirections(archive, none)) return false;
    std::int32_t silent = 0;
    calc->getRouteFileValue2(&silent);
    // The zero fills the number that the reader skips, and so do the zeros on both sides of the
    // flag below.
    archive << std::int32_t{0} << static_cast<std::int32_t>(calc->getRouteFileValue());
    if (m_layout.byteHeaderFlags)
        archive << std::uint8_t{0} << static_cast<std::uint8_t>(silent != 0) << std::uint8_t{0};
    else
        archive << std::int32_t{0} << silent << std::int32_t{0};
    if (m_layout.hasOptions && !processOptions(archive, calc->getOptions())) return false;
    if (m_layout.hasRadiiAndExits) {
        data::CPObjectCache* cache = objectCache();
        CPStopList& stops = calc->getStopList();
        for (int i = 0; i < stops.getStopCount(); ++i) {
            // This undoes the squaring done on reading: a stay of 900 gives 30 units, which are
            // then turned into metres. A negative stay is raised to zero first, since its root
            // would be NaN, which the reader rejects.
            const double units = std::sqrt(std::max(0.0f, stops.getStop(i)->getStay()));
            archive << static_cast<float>(cache ? cache->unitsToMeters(units) : units);
        }
    }
    return true;
}

bool CPRouteFileWriter::processStops(CPArchive& archive, CPStopList& source) {
    archive << static_cast<std::int32_t>(source.getStopCount());
    for (int i = 0; i < source.getStopCount(); ++i) {
        // The stop is written from a copy because serialize serves both reading and writing and is
        // called on a changeable stop; the calculator's own stop stays out of its reach.
        CPStop copy = *source.getStop(i);
        if (!processStop(archive, copy)) return false;
    }
    return true;
}

bool CPRouteFileWriter::processStop(CPArchive& archive, CPStop& source) {
    return base::succeeded(source.serialize(archive));
}

// The count is always zero, whatever the list holds, so no direction record follows it and the two
// methods below are not called from here.
bool CPRouteFileWriter::processDirections(CPArchive& archive, directions::RefinedDirectionList&) {
    archive << std::int32_t{0};
    return true;
}

bool CPRouteFileWriter::processDirection(CPArchive&, directions::CPRefinedDirection&) { return false; }

bool CPRouteFileWriter::processDirectionBase(CPArchive&, directions::CPDirection&) { return false; }

bool CPRouteFileWriter::processOptions(CPArchive& archive, CPInCalcOptions& source) {
    return base::succeeded(source.serialize(archive));
}

// ---- The calculator's file operations ----

namespace {

/// Keeps the calculator's change notifications quiet for as long as it lives.
struct LoadingScope {
    CPMemoryRouteCalculatorImplementation& calc;
    // The destructor sets the flag to false, not to its earlier value, so scopes must not be
    // nested: the inner one would end the quiet for the outer one too.
    explicit LoadingScope(CPMemoryRouteCalculatorImplementation& c) : calc(c) { calc.setLoading(true); }
    ~LoadingScope() { calc.setLoading(false); }
};

}  // namespace

bool CPMemoryRouteCalculatorImplementation::loadRoute(CPArchive& archive) {
    bool read = false;
    {
        LoadingScope loading(*this);
        char magic[sizeof(kRouteFileMagic)] = {};
        std::uint8_t version[2] = {};
        // The tests run in order and stop at the first failure, so the version is read only after
        // the magic bytes have matched.
        if (base::failed(archive.readRaw(magic, sizeof(magic))) ||
            std::memcmp(magic, kRouteFileMagic, sizeof(magic)) != 0 ||
            base::failed(archive.readRaw(version, sizeof(version))))
            return false;
        // The version is stored low byte first and put together by hand, so the result doesn't
        // depend on the machine's byte order: bytes 5 and 0 give 5.
        const auto reader = createRouteReader(static_cast<std::uint16_t>(version[0] | version[1] << 8));
        if (!reader) return false;
        try {
            read = reader->processFile(archive, nullptr);
        } catch (base::CPException* error) {
            // The exception is thrown as a pointer, so the catcher owns it and must delete it.
            // Because the reader replaces the calculator's data last, an error thrown while
            // reading leaves the old route in place.
            delete error;
            read = false;
        }
        if (!read) return false;
        // The old line and run state belong to the route just replaced. They are reset only after
        // a successful read; a failed one has already returned, leaving them as they were.
        dropRouteLine();
        SPCalcRunState& run = getRunState();
        run.tracking = 0;
        run.stopsChanged = 0;
        run.routeValid = 0;
    }
    // This call stands outside the block so that the loading flag is already cleared; inside it,
    // the change notifications would still be held back.
    base::ignoreResult(update(0, 1, 0), "the update always answers success");
    return read;
}

bool CPMemoryRouteCalculatorImplementation::saveRoute(CPArchive& archive) {
    LoadingScope saving(*this);
    // Magic, version and body are written in the order in which loadRoute reads them.
    archive.write(kRouteFileMagic, sizeof(kRouteFileMagic));
    archive << kRouteFileVersion;
    // The writer is used without a null test, so kRouteFileVersion must be one of the versions
    // that createRouteWriter knows.
    return createRouteWriter(kRouteFileVersion)->processFile(archive, nullptr);
}

}  // namespace routing
