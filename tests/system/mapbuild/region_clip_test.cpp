// Lines and areas cut at the box of the region that an extract covers, on sketches of a few points around the
// unit box [0, 10] x [0, 10].
#include "mapbuild/region_clip.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using mapbuild::SPGeoExtent;
using mapbuild::SPGeoLine;

const SPGeoExtent kBox{0, 0, 10, 10};

std::string text(const SPGeoLine& line) {
    std::ostringstream out;
    for (const auto& p : line) out << "(" << p.lon << " " << p.lat << ")";
    return out.str();
}

std::vector<std::string> texts(const std::vector<SPGeoLine>& lines) {
    std::vector<std::string> out;
    for (const SPGeoLine& l : lines) out.push_back(text(l));
    return out;
}

TEST(RegionClip, LinesKeepOnlyTheirPiecesInsideTheBox) {
    struct Case {
        const char* what;
        SPGeoLine line;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"inside", {{1, 1}, {5, 5}, {9, 1}}, {"(1 1)(5 5)(9 1)"}},
        {"outside", {{-5, 1}, {-1, 20}}, {}},
        {"leaving", {{5, 5}, {5, 20}}, {"(5 5)(5 10)"}},
        {"crossing", {{-5, 5}, {15, 5}}, {"(0 5)(10 5)"}},
        {"out and back", {{2, 5}, {2, 15}, {8, 15}, {8, 5}}, {"(2 5)(2 10)", "(8 10)(8 5)"}},
        {"along an edge", {{0, -5}, {0, 5}}, {"(0 0)(0 5)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(mapbuild::clipLineToBox(c.line, kBox)), c.pieces) << c.what;
}

TEST(RegionClip, RingsAreCutAlongTheBoxAndStayClosed) {
    struct Case {
        const char* what;
        SPGeoLine ring;
        std::string clipped;
    };
    const Case cases[] = {
        {"inside", {{1, 1}, {4, 1}, {4, 4}, {1, 1}}, "(1 1)(4 1)(4 4)(1 1)"},
        {"along the edges", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, "(0 0)(10 0)(10 10)(0 0)"},
        {"open and inside", {{1, 1}, {4, 1}, {4, 4}}, "(1 1)(4 1)(4 4)"},
        {"too few corners", {{1, 1}, {4, 1}, {1, 1}}, ""},
        {"outside", {{20, 20}, {30, 20}, {30, 30}, {20, 20}}, ""},
        // A square half across the right edge keeps the half inside, closed along the edge.
        {"across an edge", {{5, 2}, {15, 2}, {15, 8}, {5, 8}, {5, 2}}, "(5 2)(10 2)(10 8)(5 8)(5 2)"},
        // An outline round the whole box becomes the box (starting where the last edge's cut left it).
        {"round the box", {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}, {-1, -1}}, "(0 10)(0 0)(10 0)(10 10)(0 10)"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(mapbuild::clipRingToBox(c.ring, kBox)), c.clipped) << c.what;
}

}  // namespace
