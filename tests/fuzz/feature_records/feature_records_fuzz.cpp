// Damaged road, road-name, address-point and routing-level road records of
// the compact and K3 families: every operation answers, none reads outside
// the mapping or loops without end.

#include <cstdint>
#include <vector>

#include "data/kvdf_test_file.h"
#include "features/address_point_families.h"
#include "features/k3_road.h"
#include "features/k3_road_name.h"
#include "features/k5_fc_road.h"
#include "features/k5_record.h"
#include "features/kvdf_pda_road.h"
#include "features/kvdf_road_name.h"
#include "fuzz/support/kvdf_scratch.h"

namespace {

using namespace kvdftest;
using base::CPSmartPtr;

constexpr int kFileIndex = 9;
// The first input byte modulo eight picks the entry, so 0x00 gives the K5 FC road and 0x09 the K3
// road. Adding or reordering entries changes what saved inputs exercise. The FC road's place at
// index 0 also decides which first bytes reach the edit branch of the entry function.
constexpr std::uint16_t kClasses[] = {features::kClassK5FCRoad,
                                      features::kClassK3Road,
                                      features::kClassKVDFPDARoad,
                                      features::kClassK3RoadName,
                                      features::kClassKVDFPDARoadName,
                                      features::kClassK3AddressPoint,
                                      features::kClassKVDFPDAAddressPoint,
                                      features::kClassK3AddressPointName};

/// A routing-level road with inherited fields, parts and address blocks,
/// for edits that reach past the headers.
const Bytes& wellFormedRoad() {
    // Encoded on the first call and then shared by later ones, so a caller must copy it before
    // changing bytes.
    static const Bytes record = [] {
        std::vector<k5test::Element> elements(3);
        elements[0].pointCount = 3;
        elements[0].name = 1;
        elements[0].numbers = {7, 300};
        elements[0].addresses = {{1, 2, 1, 5, 5}, {7, 0, 0, 9, 1}};
        // The second element sets the inherit flags and gives no name or numbers of its own, so
        // reading it depends on data held elsewhere in the record.
        elements[1].inheritName = true;
        elements[1].inheritNumbers = true;
        elements[1].hasParts = true;
        elements[1].partsHeader = 0x12;
        // Three stored part bytes go with three part geometries of five bytes each; keep the two
        // lists the same length.
        elements[1].storedPartBytes = {0x0A, 0x08, 0x0C};
        elements[1].partGeometries = {Bytes{0x08, 0, 0, 0, 0}, Bytes{0x68, 0, 0, 0, 0}, Bytes{0x09, 0, 0, 0, 0}};
        elements[2].numbers = {300};
        elements[2].addresses = {{1, 0, 0, 3, 4}};
        elements[2].absoluteAddresses = false;
        // The last argument is the bounding box of the five points: x runs from 10 to 4000 and y
        // from 20 to 4500. The entry function gives the same box as the object's rectangle, so a
        // change to the line has to be made in both places.
        return k5test::encode(
            elements, false, 2,
            k5test::packedLine({{10, 20}, {100, 20}, {100, 400}, {900, 400}, {4000, 4500}}, {10, 20, 4000, 4500}));
    }();
    return record;
}

// Takes a road reached through the general road interface. Failures are normal here, so one failed
// call does not stop the ones after it.
void exerciseRoad(features::CPRoad& road) {
    char16_t text[64];
    base::ignoreResult(road.getName(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(road.getDescription(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(road.getHouseNumbersSide1(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(road.getHouseNumbersSide2(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
    features::CPObjectArray list;
    base::ignoreResult(road.getRouteNumbers(list), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(road.getRoadNames(list), "a fuzzer looks only for crashes, leaks and hangs");
    CPSmartPtr<features::CPAdminUnitAlike> unit;
    base::ignoreResult(road.getAdminUnit(&unit), "a fuzzer looks only for crashes, leaks and hangs");
    road.hasName();
    road.getSegmentType();
    int count = 0;
    // A negative count would turn into a huge size in the cast below, and a damaged large one
    // would exhaust memory, so both skip the copy. The extra slot keeps the vector non-empty: a
    // count of 0 still gives one point and a usable data pointer.
    if (base::succeeded(road.getPointCount(&count)) && count >= 0 && count < 100000) {
        std::vector<geometry::CPPOINT> points(static_cast<std::size_t>(count) + 1);
        base::ignoreResult(road.copyPoints(points.data(), &count, true),
                           "a fuzzer looks only for crashes, leaks and hangs");
    }
    road.getPolyline();
}

// Goes from elements to their addresses, then to calls on the road as a whole.
void exerciseFCRoad(features::CPK5FCRoadImpl& road) {
    char16_t text[64];
    const int elements = road.getElementCount();
    // The count comes from a possibly damaged record. With both loops capped at 64, one input
    // makes at most 64 * 64 = 4096 address visits.
    for (int e = 0; e < elements && e < 64; ++e) {
        base::ignoreResult(road.getElementName(e, text, 64), "a fuzzer looks only for crashes, leaks and hangs");
        base::ignoreResult(road.getElementNumber(e, 2, text, 64), "a fuzzer looks only for crashes, leaks and hangs");
        CPSmartPtr<features::CPAdminUnitAlike> unit;
        base::ignoreResult(road.getElementUnit(e, &unit), "a fuzzer looks only for crashes, leaks and hangs");
        geometry::CPPOINT min, max;
        base::ignoreResult(road.getElementBounds(e, &min, &max), "a fuzzer looks only for crashes, leaks and hangs");
        for (int a = 0; a < road.getElementAddressCount(e) && a < 64; ++a) {
            // Reuses min from the bounds call as the output; nothing reads the earlier value.
            base::ignoreResult(road.getAddressPosition(e, a, &min), "a fuzzer looks only for crashes, leaks and hangs");
            base::ignoreResult(road.getAddressStreet(e, a, text, 64),
                               "a fuzzer looks only for crashes, leaks and hangs");
            base::ignoreResult(road.getDisplayNameEx(text, 64, 0, e, a),
                               "a fuzzer looks only for crashes, leaks and hangs");
        }
        road.getElementPartCount(e);
    }
    road.getNameRunCount();
    road.getNumberRunCount();
    base::ignoreResult(road.getDescription(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
    road.selectAtPoint(base::SPDPoint(10.0, 10.0));
    int element = 0;
    base::ignoreResult(road.getCentreElement(&element), "a fuzzer looks only for crashes, leaks and hangs");
    // Passes null in place of an output, so that argument is exercised too.
    road.getPartGeometries(nullptr);
}

}  // namespace

// Builds a one-region, one-object file around the record, opens it, and sends the object to the
// calls for the first interface it answers to. An object that answers to none has just its display
// name read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FileSpec spec;
    const std::uint16_t classId = kClasses[data[0] % std::size(kClasses)];
    spec.featureCodes = {{100, classId, 1}};
    spec.strings = {"", "Polna", "7"};
    RegionSpec region;
    region.rect = {0, 0, 5000, 5000};
    region.runs = {{0, 1}};
    // The class comes from this same byte, so the high bit has effect just when the low three bits
    // are zero: 0x80 and 0x88 edit the prepared road, while 0x81 picks the K3 road and uses the
    // input as raw record bytes.
    if ((data[0] & 0x80) != 0 && classId == features::kClassK5FCRoad) {
        // Edits of a well-formed record: (offset, value) pairs.
        Bytes record = wellFormedRoad();
        // Works on a copy, so edits do not leak into the next input. Bytes 80 05 FF write 0xFF at
        // offset 5 modulo the record size. A later pair may overwrite an earlier one, a last byte
        // without a partner is ignored, and a one-byte offset cannot reach past position 255.
        for (std::size_t i = 1; i + 1 < size; i += 2) record[data[i] % record.size()] = data[i + 1];
        region.records = {record};
    } else {
        // An input of one byte gives an empty record, which is a case worth keeping.
        region.records = {Bytes(data + 1, data + size)};
    }
    region.objectRects = {{10, 20, 4000, 4500}};
    spec.regions = {region};
    // Static, so the scratch file object is made once per process and not for each input.
    static const kvdffuzz::ScratchFile scratch("feature_records");
    kvdffuzz::OpenedRecord opened;
    // Declared after opened and therefore destroyed before it, so this reference is gone by the
    // time the opened file is torn down.
    CPSmartPtr<data::CPObject> object;
    // A refusal to open the damaged record is a valid outcome, not a failure of the test.
    if (!opened.open(scratch, spec, kFileIndex, &object)) return 0;
    char16_t text[64];
    base::ignoreResult(object->getDisplayName(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
    void* answer = nullptr;
    // Asked before the general road interface, so an FC road gets its element calls even if it
    // would answer to kClassRoad as well.
    if (features::CPK5FCRoadImpl* fc = features::asK5FCRoad(object.get())) {
        exerciseFCRoad(*fc);
    } else if (base::succeeded(object->queryInterface(features::kClassRoad, &answer))) {
        // The void pointer is first turned back into a CPLine pointer and then cast down to
        // CPRoad. Going straight to CPRoad would skip any pointer adjustment between the two
        // classes.
        exerciseRoad(*static_cast<features::CPRoad*>(static_cast<data::CPLine*>(answer)));
    } else if (base::succeeded(object->queryInterface(features::kClassRoadName, &answer))) {
        auto* name = static_cast<features::CPRoadName*>(answer);
        base::ignoreResult(name->getSecondText(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
        features::CPObjectArray list;
        base::ignoreResult(name->getListedObjects(list), "a fuzzer looks only for crashes, leaks and hangs");
        base::ignoreResult(name->getRoads(list), "a fuzzer looks only for crashes, leaks and hangs");
        // The component count is bounded like the element count above, so a damaged value cannot
        // stretch the run.
        for (int i = 0; i < name->getComponentCount() && i < 64; ++i) name->getComponent(i);
        CPSmartPtr<features::CPAdminUnitAlike> unit;
        base::ignoreResult(name->getAdminUnit(&unit), "a fuzzer looks only for crashes, leaks and hangs");
        geometry::CPPointGeometry min, max;
        base::ignoreResult(name->getBounds(&min, &max), "a fuzzer looks only for crashes, leaks and hangs");
    } else if (base::succeeded(object->queryInterface(features::kClassAddressPoint, &answer))) {
        auto* point = static_cast<features::CPAddressPoint*>(answer);
        base::ignoreResult(point->getDescription(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
        base::ignoreResult(point->getStoredStreetName(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
        geometry::CPPOINT at;
        base::ignoreResult(point->getPosition(&at), "a fuzzer looks only for crashes, leaks and hangs");
    } else if (base::succeeded(object->queryInterface(features::kClassAddressPointName, &answer))) {
        auto* name = static_cast<features::CPAddressPointName*>(answer);
        base::ignoreResult(name->getText(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
        features::CPObjectArray points;
        base::ignoreResult(name->getAddressPoints(points), "a fuzzer looks only for crashes, leaks and hangs");
    }
    return 0;
}
