/*
 * Constructing a SmallMap fills the model, first with its settings and layers, then with objects
 * that town() and poi() build and hand over. The model stays open to changes until write()
 * prepares it, runs the file writer into memory and returns the bytes. A step that fails is
 * reported through gtest in the test that uses the map.
 */
#pragma once

// A small data file model shared by the writer tests: two towns and three
// points of interest, the last one in no town, written to bytes in memory.

#include "base/io/mem_file.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/objects_w.h"
#include "writers_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace writerstest {

using namespace manager;

struct SmallMap {
    CPKVDFFile model{23, 0};
    SmallMap() {
        model.volumeIds = {1};
        model.unitNumerator = 5;
        model.unitDenominator = 2;
        model.coordinateSystem = Bytes(25, 0);
        model.setMetadata(base::CPString(u"5.0.6.99"), base::CPString(u"version"));
        for (int i = 0; i < 16; ++i) model.fileGuid[i] = static_cast<std::uint8_t>(i + 1);
        // The codes passed to town() and poi() below are all listed in one of these two layers.
        model.addLayer(1, 1)->featureCodes = {16036};
        model.addLayer(4, 16)->featureCodes = {7311, 7320};
        town(1, "Kraków", 1000, 2000);
        town(2, "Wieliczka", 1500, 1800);
        poi(3, 7311, "Wawel", 1, 1010, 2010);
        poi(4, 7320, "Kopalnia", 2, 1510, 1790);
        // Repeats the name of point 3, so the string table holds one "Wawel" with two uses.
        poi(5, 7311, "Wawel", 0, 1200, 1900);
    }
    void town(std::uint32_t id, const char* name, int x, int y) {
        auto t = std::make_unique<CPSettlementW>(CPId(1, id, 1, 0), 16036);
        t->position = CPPointGeomW(x, y);
        t->flags = kSettlementPrepared;
        t->nameId = model.stringTable.addString(name);
        std::unique_ptr<CPObjectW> o = std::move(t);
        ASSERT_EQ(model.addObject(o), base::S_OK);
    }
    void poi(std::uint32_t id, std::uint16_t code, const char* name, std::uint32_t town, int x, int y) {
        auto p = std::make_unique<CPPOIW>(CPId(1, id, 1, 0), code);
        p->position = CPPointGeomW(x, y);
        p->texts[kPOIName] = model.stringTable.addString(name);
        // Town 0 stands for no town and becomes an id whose first part is 2 instead of 1.
        p->references[kPOISettlement] = town ? CPId(1, town, 1, 0) : CPId(2, 0, 0, 0);
        // addObject is given an lvalue of the base pointer type, so the derived pointer is moved
        // into one first.
        std::unique_ptr<CPObjectW> o = std::move(p);
        ASSERT_EQ(model.addObject(o), base::S_OK);
    }
    Bytes write() {
        EXPECT_EQ(model.prepare(), base::S_OK);
        base::CPMemFile out(4096);
        EXPECT_EQ(out.grow(1), base::S_OK);
        EXPECT_EQ(CPKVDFFileWriter().write(out, model), base::S_OK);
        return bytesOf(out);
    }
};

}  // namespace writerstest
