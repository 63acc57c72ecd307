// The node positions kept while ways are read, checked against a plain ordered map on id patterns that real and
// renumbered inputs give: dense runs, sparse ids, ids out of order, repeated ids and ids near the top of the range.
#include "mapbuild/node_location_index.h"

#include <gtest/gtest.h>

#include <osmium/index/index.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

using mapbuild::CPNodeLocationIndex;
using Id = osmium::unsigned_object_id_type;

osmium::Location locationOf(Id id, int version) {
    return osmium::Location(static_cast<std::int32_t>(id % 1800000000) - 900000000 + version,
                            static_cast<std::int32_t>((id * 7) % 900000000) - 450000000);
}

struct Pattern {
    const char* what;
    std::vector<Id> ids;
};

std::vector<Pattern> patterns() {
    std::vector<Pattern> out;
    Pattern dense{"renumbered from 1", {}};
    for (Id i = 1; i <= 200000; ++i) dense.ids.push_back(i);
    out.push_back(dense);
    Pattern sparse{"sparse ascending", {}};
    std::mt19937_64 random(7);
    for (Id id = 1000; sparse.ids.size() < 100000; id += 1 + random() % 300) sparse.ids.push_back(id);
    out.push_back(sparse);
    Pattern mixed{"dense run between sparse ones", {}};
    for (Id id = 5; id < 3000000; id += 997) mixed.ids.push_back(id);
    for (Id id = 3000000; id < 3140000; ++id) mixed.ids.push_back(id);
    for (Id id = 3140000; id < 9000000; id += 4099) mixed.ids.push_back(id);
    out.push_back(mixed);
    Pattern shuffled{"out of order, with repeats", sparse.ids};
    std::shuffle(shuffled.ids.begin(), shuffled.ids.end(), random);
    shuffled.ids.insert(shuffled.ids.end(), sparse.ids.begin(), sparse.ids.begin() + 5000);
    for (Id id = 1; id <= 70000; ++id) shuffled.ids.push_back(70001 - id);  // a block filled downwards
    out.push_back(shuffled);
    out.push_back({"ids at the top of the range", {0, 1, (Id{1} << 62) + 3, ~Id{0} - 1, ~Id{0}, 65535, 65536}});
    return out;
}

TEST(NodeLocationIndex, AnswersAsAnOrderedMapDoes) {
    for (const Pattern& p : patterns()) {
        SCOPED_TRACE(p.what);
        CPNodeLocationIndex index;
        std::map<Id, osmium::Location> oracle;
        int version = 0;
        for (Id id : p.ids) {
            const osmium::Location at = locationOf(id, ++version % 3);
            index.set(id, at);
            oracle[id] = at;
        }
        EXPECT_EQ(index.size(), oracle.size());
        std::size_t wrong = 0;
        for (const auto& [id, at] : oracle)
            if (index.get_noexcept(id) != at || index.get(id) != at) ++wrong;
        EXPECT_EQ(wrong, 0u);
        // Ids beside those set are absent.
        std::size_t found = 0;
        for (const auto& [id, at] : oracle)
            for (Id other : {id + 1, id - 1})
                if (!oracle.count(other) && index.get_noexcept(other).is_defined()) ++found;
        EXPECT_EQ(found, 0u);
    }
}

TEST(NodeLocationIndex, AnIdNeverSetIsNotFound) {
    CPNodeLocationIndex index;
    EXPECT_FALSE(index.get_noexcept(42).is_defined());
    EXPECT_THROW(index.get(42), osmium::not_found);
    index.set(42, osmium::Location(1, 2));
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_FALSE(index.get_noexcept(42).is_defined());
}

TEST(NodeLocationIndex, DenseIdsCostAnArrayAndSparseOnesTheirList) {
    CPNodeLocationIndex dense, sparse;
    const std::size_t n = 1 << 20;
    for (Id id = 1; id <= n; ++id) dense.set(id, osmium::Location(1, 1));
    for (Id id = 1; id <= n; ++id) sparse.set(id * 50, osmium::Location(1, 1));
    EXPECT_LE(dense.used_memory(), n * 8 + n / 4);
    EXPECT_LE(sparse.used_memory(), n * 10 + n);
}

}  // namespace
