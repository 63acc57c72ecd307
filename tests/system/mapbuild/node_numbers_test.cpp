// The road graph's node numbers: given from 1 in the order the nodes are first
// asked for, the same on every later question, whatever ids the nodes carry.
#include "mapbuild/node_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using mapbuild::CPNodeNumbers;

// Numbers as a plain map gives them, the order of first questions kept by hand.
std::vector<std::uint32_t> firstMetNumbers(const std::vector<std::int64_t>& asked) {
    std::unordered_map<std::int64_t, std::uint32_t> numbers;
    std::vector<std::uint32_t> out;
    for (const std::int64_t node : asked) out.push_back(numbers.try_emplace(node, numbers.size() + 1).first->second);
    return out;
}

std::vector<std::uint32_t> tableNumbers(const std::vector<std::int64_t>& prepared,
                                        const std::vector<std::int64_t>& asked) {
    CPNodeNumbers table;
    table.prepare(prepared.size(), [&](const auto& visit) {
        for (const std::int64_t node : prepared) visit(node);
    });
    std::vector<std::uint32_t> out;
    for (const std::int64_t node : asked) out.push_back(table.numberOf(node));
    return out;
}

TEST(NodeNumbers, GiveTheNumbersOfFirstQuestionsForAnyIds) {
    std::mt19937_64 random(49);
    std::vector<std::int64_t> many;
    // Ids close together, as a country's are, ids far apart and ids at the ends of the range, each met several
    // times: pieces meet at junctions.
    for (int i = 0; i < 20000; ++i) many.push_back(1000000 + static_cast<std::int64_t>(random() % 15000));
    for (int i = 0; i < 2000; ++i) many.push_back(static_cast<std::int64_t>(random()));
    for (const std::int64_t edge : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                                    std::numeric_limits<std::int64_t>::max()})
        many.insert(many.begin() + static_cast<std::ptrdiff_t>(random() % many.size()), edge);
    const struct {
        const char* what;
        std::vector<std::int64_t> nodes;
    } cases[] = {
        {"one node", {42}},
        {"one node met again and again", {7, 7, 7}},
        {"a few", {5, -3, 5, 12, -3, 99, 12}},
        {"a country's worth", many},
    };
    for (const auto& c : cases) EXPECT_EQ(tableNumbers(c.nodes, c.nodes), firstMetNumbers(c.nodes)) << c.what;
}

TEST(NodeNumbers, AskedInAnotherOrderThanPreparedNumberInTheOrderAsked) {
    const std::vector<std::int64_t> prepared = {10, 20, 30, 40, 50};
    const std::vector<std::int64_t> asked = {40, 10, 40, 50, 20, 30, 10};
    EXPECT_EQ(tableNumbers(prepared, asked), firstMetNumbers(asked));
}

TEST(NodeNumbers, ANodeNotPreparedTakesTheNextNumber) {
    // Between and after prepared ones, and with nothing prepared at all.
    const std::vector<std::int64_t> asked = {10, 77, 20, 77, 10, 88, 20};
    EXPECT_EQ(tableNumbers({10, 20}, asked), firstMetNumbers(asked));
    EXPECT_EQ(tableNumbers({}, asked), firstMetNumbers(asked));
}

}  // namespace
