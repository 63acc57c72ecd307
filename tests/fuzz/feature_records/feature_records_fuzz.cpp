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
    static const Bytes record = [] {
        std::vector<k5test::Element> elements(3);
        elements[0].pointCount = 3;
        elements[0].name = 1;
        elements[0].numbers = {7, 300};
        elements[0].addresses = {{1, 2, 1, 5, 5}, {7, 0, 0, 9, 1}};
        elements[1].inheritName = true;
        elements[1].inheritNumbers = true;
        elements[1].hasParts = true;
        elements[1].partsHeader = 0x12;
        elements[1].storedPartBytes = {0x0A, 0x08, 0x0C};
        elements[1].partGeometries = {Bytes{0x08, 0, 0, 0, 0}, Bytes{0x68, 0, 0, 0, 0}, Bytes{0x09, 0, 0, 0, 0}};
        elements[2].numbers = {300};
        elements[2].addresses = {{1, 0, 0, 3, 4}};
        elements[2].absoluteAddresses = false;
        return k5test::encode(
            elements, false, 2,
            k5test::packedLine({{10, 20}, {100, 20}, {100, 400}, {900, 400}, {4000, 4500}}, {10, 20, 4000, 4500}));
    }();
    return record;
}

void exerciseRoad(features::CPRoad& road) {
    char16_t text[64];
    road.getName(text, 64);
    road.getDescription(text, 64);
    road.getHouseNumbersSide1(text, 64);
    road.getHouseNumbersSide2(text, 64);
    features::CPObjectArray list;
    road.getRouteNumbers(list);
    road.getRoadNames(list);
    CPSmartPtr<features::CPAdminUnitAlike> unit;
    road.getAdminUnit(&unit);
    road.hasName();
    road.getSegmentType();
    int count = 0;
    if (base::succeeded(road.getPointCount(&count)) && count >= 0 && count < 100000) {
        std::vector<geometry::CPPOINT> points(static_cast<std::size_t>(count) + 1);
        road.copyPoints(points.data(), &count, true);
    }
    road.getPolyline();
}

void exerciseFCRoad(features::CPK5FCRoadImpl& road) {
    char16_t text[64];
    const int elements = road.getElementCount();
    for (int e = 0; e < elements && e < 64; ++e) {
        road.getElementName(e, text, 64);
        road.getElementNumber(e, 2, text, 64);
        CPSmartPtr<features::CPAdminUnitAlike> unit;
        road.getElementUnit(e, &unit);
        geometry::CPPOINT min, max;
        road.getElementBounds(e, &min, &max);
        for (int a = 0; a < road.getElementAddressCount(e) && a < 64; ++a) {
            road.getAddressPosition(e, a, &min);
            road.getAddressStreet(e, a, text, 64);
            road.getDisplayNameEx(text, 64, 0, e, a);
        }
        road.getElementPartCount(e);
    }
    road.getNameRunCount();
    road.getNumberRunCount();
    road.getDescription(text, 64);
    road.selectAtPoint(base::SPDPoint(10.0, 10.0));
    int element = 0;
    road.getCentreElement(&element);
    road.getPartGeometries(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FileSpec spec;
    const std::uint16_t classId = kClasses[data[0] % std::size(kClasses)];
    spec.featureCodes = {{100, classId, 1}};
    spec.strings = {"", "Polna", "7"};
    RegionSpec region;
    region.rect = {0, 0, 5000, 5000};
    region.runs = {{0, 1}};
    if ((data[0] & 0x80) != 0 && classId == features::kClassK5FCRoad) {
        // Edits of a well-formed record: (offset, value) pairs.
        Bytes record = wellFormedRoad();
        for (std::size_t i = 1; i + 1 < size; i += 2) record[data[i] % record.size()] = data[i + 1];
        region.records = {record};
    } else {
        region.records = {Bytes(data + 1, data + size)};
    }
    region.objectRects = {{10, 20, 4000, 4500}};
    spec.regions = {region};
    LayerSpec layer;
    layer.codes = {100};
    layer.nodes = {{1, {0, 0, 5000, 5000}}};
    spec.layers = {layer};
    static const kvdffuzz::ScratchFile scratch("feature_records");
    scratch.write(build(spec));
    kvdffuzz::OpenedRecord opened;
    CPSmartPtr<data::CPObject> object;
    if (!opened.open(scratch, kFileIndex, &object)) return 0;
    char16_t text[64];
    object->getDisplayName(text, 64);
    void* answer = nullptr;
    if (features::CPK5FCRoadImpl* fc = features::asK5FCRoad(object.get())) {
        exerciseFCRoad(*fc);
    } else if (base::succeeded(object->queryInterface(features::kClassRoad, &answer))) {
        exerciseRoad(*static_cast<features::CPRoad*>(static_cast<data::CPLine*>(answer)));
    } else if (base::succeeded(object->queryInterface(features::kClassRoadName, &answer))) {
        auto* name = static_cast<features::CPRoadName*>(answer);
        name->getSecondText(text, 64);
        features::CPObjectArray list;
        name->getListedObjects(list);
        name->getRoads(list);
        for (int i = 0; i < name->getComponentCount() && i < 64; ++i) name->getComponent(i);
        CPSmartPtr<features::CPAdminUnitAlike> unit;
        name->getAdminUnit(&unit);
        geometry::CPPointGeometry min, max;
        name->getBounds(&min, &max);
    } else if (base::succeeded(object->queryInterface(features::kClassAddressPoint, &answer))) {
        auto* point = static_cast<features::CPAddressPoint*>(answer);
        point->getDescription(text, 64);
        point->getStoredStreetName(text, 64);
        geometry::CPPOINT at;
        point->getPosition(&at);
    } else if (base::succeeded(object->queryInterface(features::kClassAddressPointName, &answer))) {
        auto* name = static_cast<features::CPAddressPointName*>(answer);
        name->getText(text, 64);
        features::CPObjectArray points;
        name->getAddressPoints(points);
    }
    return 0;
}
