/*
 * Builds small road graphs in memory, runs them through the writer and compares the outcome with
 * hand-made layouts, drivability questions or pinned digests. A graph gets its links first and its
 * nodes second; then come the manoeuvres, the consistency pass, the optimisation, the renumbering
 * against a table of final road ids, and the serialisation. Tests stop at whichever stage they are
 * about. Ghost nodes and links, the copies that express turn restrictions, are told apart from
 * real ones by their ids. The later part checks the id maps against an ordered map and writes a
 * large generated town.
 */
#include "manager/writers/road_graph_w.h"

#include "base/error.h"
#include "base/io/mem_file.h"
#include "manager/writers/object_w.h"
#include "manager/writers/parcel_writers.h"
#include "manager/writers/road_graph_parcel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>

using base::CPId;
using manager::CPIdTranslation;
using manager::CPRoadGraphW;

namespace {

// The object number is the letter's character code, which lets a node be turned back into its
// letter. Road numbers start at 1000 and so cannot meet a letter.
CPId nodeId(char name) { return CPId(1, static_cast<std::uint32_t>(name), 1, 0); }
CPId roadId(int n) { return CPId(1, 1000u + static_cast<std::uint32_t>(n), 1, 0); }

/// A small road graph drawn as links between lettered nodes: "AB" is road 0
/// from A to B, two-way and routable; nodes sit at (letter, 0).
struct Sketch {
    // Links go in before nodes, because a node drops each listed road that has no link in the
    // graph yet. The level class sits in the top three bits of the second attribute byte, so class
    // 7 gives 0xE0.
    explicit Sketch(std::vector<std::string> roads, std::uint8_t levelClass = 0) : names(std::move(roads)) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::uint8_t attrs[3] = {10, static_cast<std::uint8_t>(levelClass << 5), 7};
            graph.addLink(roadId(static_cast<int>(i)), nodeId(names[i][0]), nodeId(names[i][1]), attrs,
                          manager::kLinkRoutable);
        }
        std::set<char> letters;
        for (const auto& r : names) letters.insert({r[0], r[1]});
        for (char c : letters) {
            // The ids are gathered in road order; the graph itself keeps a node's list in reverse.
            std::vector<CPId> ids;
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i][0] == c || names[i][1] == c) ids.push_back(roadId(static_cast<int>(i)));
            graph.addNode(nodeId(c), {c, 0}, ids, 0);
        }
    }
    // An unknown name marks the test as failed and yields a default id, so a typing mistake in a
    // sketch does not pass as a closed road.
    CPId road(const std::string& name) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return roadId(static_cast<int>(i));
        ADD_FAILURE() << "no road " << name;
        return {};
    }
    void restrict(int id, std::int32_t code, std::vector<CPId> features) {
        graph.addManouver(id, code)->features = std::move(features);
    }
    /// Final ids: road i lies in region 1 at object index i + 1 of volume 3.
    CPIdTranslation roadElements(int leaveOut = -1) const {
        CPIdTranslation translation;
        // Road 0 becomes 0x20000 | 0x100 | 3 = 0x20103, and records hold this without the low
        // byte, as 0x201. The road named by leaveOut gets no entry, which lets a test provoke a
        // failed lookup.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (static_cast<int>(i) != leaveOut)
                base::ignoreResult(translation.add(manager::kFamilyRoadElement, roadId(static_cast<int>(i)),
                                                   (1u << 17) | ((static_cast<std::uint32_t>(i) + 1) << 8) | 3u),
                                   "setup: the checks that follow see what it did");
        return translation;
    }
    /// The real nodes reachable from `from` when the first link taken is
    /// `first`, through real and ghost nodes alike.
    std::set<char> reachable(char from, const std::string& first) const {
        // The result holds letters, while the visited set holds node keys. A ghost of V and the
        // real V count as two places to walk from but show up as one V in the result.
        std::set<char> seen;
        std::set<CPId> visited;
        std::deque<CPId> queue;
        const auto& start = graph.links.at(road(first));
        // Only the ghost copy of a restricted first link may be open; take
        // whichever copy of it leaves the start node.
        for (const auto& [key, link] : graph.links)
            if (link->roadId == start->roadId && link->canLeave(nodeId(from)))
                queue.push_back(link->fromNode == nodeId(from) ? link->toNode : link->fromNode);
        while (!queue.empty()) {
            const CPId at = queue.front();
            queue.pop_front();
            // A node already walked is skipped here; without this a two-way road would keep the
            // walk going for ever.
            if (!visited.insert(at).second) continue;
            const auto& node = graph.nodes.at(at);
            // A ghost node carries the id of the real node it copies, so its letter comes from
            // nodeId and not from its key in the map.
            seen.insert(static_cast<char>(node->nodeId.getObjectId()));
            for (const CPId& id : node->links) {
                const auto& link = graph.links.at(id);
                if (!link->canLeave(at)) continue;
                queue.push_back(link->fromNode == at ? link->toNode : link->fromNode);
            }
        }
        return seen;
    }
    /// The sequences of real roads of length 2 drivable from a start node.
    bool canDrive(char from, const std::vector<std::string>& path) const {
        // The frontier holds the node keys the driver may be at, real or ghost, and each road name
        // moves all of them one link on. It may hold several keys at once where a real link and
        // its copy are both open. Once it is empty it stays empty, and the path counts as closed.
        std::set<CPId> frontier{nodeId(from)};
        for (const auto& name : path) {
            std::set<CPId> next;
            for (const CPId& at : frontier) {
                for (const CPId& id : graph.nodes.at(at)->links) {
                    const auto& link = graph.links.at(id);
                    // The comparison is by road and not by link key, so a ghost copy is as good as
                    // the real link for driving along a road.
                    if (link->roadId != road(name) || !link->canLeave(at)) continue;
                    next.insert(link->fromNode == at ? link->toNode : link->fromNode);
                }
            }
            frontier = std::move(next);
        }
        return !frontier.empty();
    }

    std::vector<std::string> names;
    // The constructor argument comes back as the fourth byte of the written header.
    CPRoadGraphW graph{3};
};

CPIdTranslation translation(std::initializer_list<std::pair<CPId, std::uint32_t>> roads) {
    CPIdTranslation t;
    for (const auto& [id, value] : roads)
        base::ignoreResult(t.add(manager::kFamilyRoadElement, id, value),
                           "setup: the checks that follow see what it did");
    return t;
}

// The bytes are copied out because the buffer belongs to the local file and goes away with it.
std::vector<std::uint8_t> serialize(CPRoadGraphW& graph) {
    base::CPMemFile file;
    EXPECT_EQ(graph.serialize(file), base::S_OK);
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    return {file.getData(), file.getData() + length};
}

/// Little-endian byte assembly for expected layouts.
struct Bytes {
    std::vector<std::uint8_t> v;
    // Only the low byte is kept, and the wider helpers build on that by passing shifted values:
    // u24(0x201) appends 01, 02, 00.
    Bytes& u8(std::uint32_t x) {
        v.push_back(static_cast<std::uint8_t>(x));
        return *this;
    }
    Bytes& u24(std::uint32_t x) { return u8(x).u8(x >> 8).u8(x >> 16); }
    Bytes& u32(std::uint32_t x) { return u24(x).u8(x >> 24); }
    Bytes& zeros(int n) {
        v.insert(v.end(), n, 0);
        return *this;
    }
};

/// A file that accepts a given number of bytes and fails every write after that.
class FailingFile : public base::CPMemFile {
public:
    explicit FailingFile(std::uint32_t budget) : budget_(budget) {}
    base::HRESULT write(const void* buffer, std::uint32_t count, std::uint32_t* countWritten) override {
        // A write larger than what is left is refused whole, without storing the part that would
        // still fit, so the failure falls on a known write.
        if (count > budget_) return base::E_FAIL;
        budget_ -= count;
        return CPMemFile::write(buffer, count, countWritten);
    }

private:
    std::uint32_t budget_;
};

}  // namespace

TEST(RoadGraphWriter, NodeListsRunInReverseAndTakeTheLowestLevel) {
    CPRoadGraphW graph(0);
    const std::uint8_t level4[3] = {0, 4 << 5, 0};
    const std::uint8_t level2[3] = {0, 2 << 5, 0};
    graph.addLink(roadId(1), nodeId('A'), nodeId('B'), level4, 0x10);
    graph.addLink(roadId(2), nodeId('A'), nodeId('C'), level2, 0x10);
    graph.addLink(roadId(4), nodeId('A'), nodeId('D'), level4, 0x10);
    graph.addLink(roadId(1), nodeId('X'), nodeId('Y'), level2, 0x10);  // refused: road 1 has its link
    // Road 3 has no link and is left out; the other three end up as 4, 2, 1. Their levels are 4, 2
    // and 4, and the node takes the smallest, 2.
    graph.addNode(nodeId('A'), {1, 2}, {roadId(1), roadId(2), roadId(3), roadId(4)}, 0);
    // None of the listed roads is known, so the list stays empty and the level keeps its start
    // value of 100, above any value that three bits can give.
    graph.addNode(nodeId('B'), {3, 4}, {roadId(9)}, 0);

    EXPECT_EQ(graph.links.at(roadId(1))->fromNode, nodeId('A'));
    const auto& a = *graph.nodes.at(nodeId('A'));
    EXPECT_EQ(std::vector<CPId>(a.links.begin(), a.links.end()), (std::vector<CPId>{roadId(4), roadId(2), roadId(1)}));
    EXPECT_EQ(a.level, 2);
    EXPECT_TRUE(graph.nodes.at(nodeId('B'))->links.empty());
    EXPECT_EQ(graph.nodes.at(nodeId('B'))->level, 100);
}

// Switched off, a graph ignores links, nodes and the border number 7 but still collects
// manoeuvres. Renumbering then succeeds with an empty table and leaves no numbering behind.
TEST(RoadGraphWriter, DisabledGraphKeepsOnlyManoeuvres) {
    CPRoadGraphW graph(0);
    graph.setEnabled(0);
    const std::uint8_t attrs[3] = {};
    graph.addLink(roadId(1), nodeId('A'), nodeId('B'), attrs, 0x10);
    graph.addNode(nodeId('A'), {}, {roadId(1)}, 7);
    graph.addManouver(5, manager::kManouverProhibited);
    EXPECT_TRUE(graph.links.empty());
    EXPECT_TRUE(graph.nodes.empty());
    EXPECT_TRUE(graph.externalNodes.empty());
    EXPECT_EQ(graph.manouvers.size(), 1u);
    EXPECT_TRUE(graph.isEmpty());
    EXPECT_EQ(graph.renumRel(CPIdTranslation()), base::S_OK);
    EXPECT_FALSE(graph.numbering);
}

// Either half missing is enough for a graph to count as empty. The failed state holds as well,
// since a graph starts out as failed until its processing is reported as done.
TEST(RoadGraphWriter, LinksWithoutNodesCountAsEmpty) {
    Sketch sketch({"AB"});
    sketch.graph.nodes.clear();
    EXPECT_TRUE(sketch.graph.isEmpty());
    EXPECT_TRUE(sketch.graph.isProcessingFailed());
}

// The expected bytes are put together from offsets worked out by hand, so that a moved array shows
// up as well as a changed record. The four calls run in the order a producer needs: check, order,
// number, write.
TEST(RoadGraphWriter, WritesOneLinkBodyByteForByte) {
    Sketch sketch({"AB"});
    auto& g = sketch.graph;
    ASSERT_EQ(g.processGraph(), base::S_OK);
    ASSERT_EQ(g.optimize(0, 0), base::S_OK);
    ASSERT_EQ(g.renumRel(sketch.roadElements()), base::S_OK);
    const auto body = serialize(g);

    // Header, link array (count 2, zero record, the link), node index with two
    // records, link index of region 1 slot 1, two empty arrays.
    Bytes expected;
    expected.u8(1).u8(0).u8(0).u8(3).u32(0x00FCF2BE);
    // The header takes 4 + 4 + 5 * 4 = 28 bytes. The link array is a count of 4 bytes and two
    // records of 12, the first all zero so that link numbers start at 1; the node index follows at
    // 56.
    const std::uint32_t linkArray = 28, nodeIndex = linkArray + 4 + 24;
    // The node index has a head of 12 bytes and a 3-byte offset for each of two nodes, which puts
    // the records at 74 and 86. A node with one link takes 4 + 4 + 1 + 3 = 12 bytes.
    const std::uint32_t nodeRecords = nodeIndex + 12 + 6, nodeA = nodeRecords, nodeB = nodeA + 12;
    const std::uint32_t linkIndex = nodeB + 12, slots = linkIndex + 12 + 3;
    const std::uint32_t duplicates = slots + 12 + 3, externals = duplicates + 4;
    // Each offset counts from the place of its own field and not from the start of the body: the
    // first field lies at 8 and holds 28 - 8 = 20.
    expected.u32(linkArray - 8).u32(nodeIndex - 12).u32(linkIndex - 16).u32(duplicates - 20).u32(externals - 24);
    // The link record holds the road element, the numbers of its two nodes and the three attribute
    // bytes, 12 bytes in all.
    expected.u32(2).zeros(12).u24(0x201).u24(1).u24(2).u8(10).u8(0).u8(7);
    // Node offsets too count from their own place. The first lies 12 bytes into the index and the
    // second 15, giving 74 - 68 = 6 and 86 - 71 = 15.
    expected.u32(1).u32(2).u32(2).u24(nodeA - nodeIndex - 12).u24(nodeB - nodeIndex - 15);
    expected.u32('A').u32(0).u8(0x11).u24(1);  // A leaves over the link
    expected.u32('B').u32(0).u8(0x11).u24(1);
    expected.u32(1).u32(1).u32(1).u24(slots - linkIndex - 12);
    expected.u32(1).u32(1).u32(1).u24(1);
    expected.u32(0).u32(0);
    ASSERT_EQ(body.size(), expected.v.size());
    EXPECT_EQ(body, expected.v);
}

TEST(RoadGraphWriter, BorderNodeRecordCarriesItsExternalEntry) {
    CPRoadGraphW graph(0);
    const std::uint8_t open[3] = {0, 0, 0};
    // The road runs from N to D and is closed in that direction, so at N it can only be arrived
    // on.
    const std::uint8_t intoNode[3] = {0, manager::kClosedForward, 0};
    graph.addLink(roadId(1), nodeId('N'), nodeId('B'), open, 0x10);
    graph.addLink(roadId(2), nodeId('N'), nodeId('C'), open, 0x10);
    graph.addLink(roadId(3), nodeId('N'), nodeId('D'), intoNode, 0x10);
    graph.addNode(nodeId('N'), {-1, 5}, {roadId(1), roadId(2), roadId(3)}, 5);
    // The road number follows from the letter: B is on road 1, C on road 2 and D on road 3.
    for (char c : {'B', 'C', 'D'}) graph.addNode(nodeId(c), {}, {roadId(c - 'A')}, 0);
    ASSERT_EQ(graph.processGraph(), base::S_OK);
    ASSERT_EQ(graph.optimize(0, 0), base::S_OK);
    // Ways out first, in reverse of the order before; the inbound-only link last.
    const auto& around = graph.nodes.at(nodeId('N'))->links;
    // Adding the node left the list as 3, 2, 1. The ways out, 2 and 1, are turned round to 1, 2,
    // and road 3 comes after them.
    EXPECT_EQ(std::vector<CPId>(around.begin(), around.end()), (std::vector<CPId>{roadId(1), roadId(2), roadId(3)}));
    ASSERT_EQ(graph.renumRel(translation({{roadId(1), 0x20100}, {roadId(2), 0x20200}, {roadId(3), 0x20300}})),
              base::S_OK);

    manager::CPGraphBytes record;
    graph.nodes.at(nodeId('N'))->appendRecord(record);
    // The coordinate -1 is written as 0xFFFFFFFF. The border entry stands before the three links
    // as 0xFFFFFA, the 24-bit complement of the border number 5, which keeps it apart from small
    // link numbers.
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.end()),
              (Bytes().u32(0xFFFFFFFF).u32(5).u8(0x34).u24(0xFFFFFA).u24(1).u24(2).u24(3).v));
    manager::CPGraphBytes external;
    graph.externalNodes.front()->appendRecord(external);
    // The external entry is the other half of the pair: it leads from the border number 5 back to
    // the node's own number.
    EXPECT_EQ(std::vector<std::uint8_t>(external.begin(), external.end()),
              (Bytes().u32(5).u24(graph.nodes.at(nodeId('N'))->index).v));
}

// The reporter below is a lambda without captures, so the text it receives has to go to a variable
// outside the test.
std::u16string lastLogicError;

// Each of the six checks is reached by a damage of its own and names itself.
TEST(RoadGraphWriter, ConsistencyChecksNameTheFault) {
    struct Case {
        const char* name;
        void (*damage)(CPRoadGraphW&);
        const char16_t* fault;
    };
    // In each case the damage must get past the checks that come earlier. Road 9 does not exist at
    // all, whereas road 1 exists but runs from B to C, which is why listing it at A is a different
    // fault.
    const Case cases[] = {
        {"node lists a missing link", [](CPRoadGraphW& g) { g.nodes.at(nodeId('A'))->append(roadId(9)); },
         u"Niespojnosc grafu (1)"},
        {"node lists a foreign link", [](CPRoadGraphW& g) { g.nodes.at(nodeId('A'))->append(roadId(1)); },
         u"Niespojnosc grafu (2)"},
        {"link end moved to a node that does not list it",
         [](CPRoadGraphW& g) { g.links.at(roadId(0))->fromNode = nodeId('Z'); }, u"Niespojnosc grafu (2)"},
        {"link from a missing node",
         [](CPRoadGraphW& g) {
             // Node lists are checked before link ends. If A still listed road 0, the second check
             // would fire first, as the case above shows, so A's list has to be emptied for the
             // third to be reached.
             g.links.at(roadId(0))->fromNode = nodeId('Z');
             g.nodes.at(nodeId('A'))->links.clear();
         },
         u"Niespojnosc grafu (3)"},
        {"from node does not list it", [](CPRoadGraphW& g) { g.nodes.at(nodeId('A'))->links.clear(); },
         u"Niespojnosc grafu (4)"},
        {"link to a missing node",
         [](CPRoadGraphW& g) {
             // The same holds at the other end: C must stop listing road 1 before the missing node
             // Z can be noticed.
             g.links.at(roadId(1))->toNode = nodeId('Z');
             g.nodes.at(nodeId('C'))->links.clear();
         },
         u"Niespojnosc grafu (5)"},
        {"to node does not list it", [](CPRoadGraphW& g) { g.nodes.at(nodeId('C'))->links.clear(); },
         u"Niespojnosc grafu (6)"},
    };
    base::setLogicErrorReporter([](const char16_t* text, const char16_t*) { lastLogicError = text; });
    for (const Case& c : cases) {
        Sketch sketch({"AB", "BC"});
        // The untouched graph has to pass first, so that the failure after it is down to the
        // damage alone.
        ASSERT_EQ(sketch.graph.processGraph(), base::S_OK) << c.name;
        c.damage(sketch.graph);
        lastLogicError.clear();
        EXPECT_EQ(sketch.graph.processGraph(), base::E_FAIL) << c.name;
        EXPECT_EQ(lastLogicError, c.fault) << c.name;
    }
    base::setLogicErrorReporter(nullptr);
}

// The one link is not routable, so pruning takes it out. That leaves both nodes without links and
// they go too, and with A goes the border entry it had under number 4.
TEST(RoadGraphWriter, PruningDropsUnroutableLinksAndEmptyNodes) {
    CPRoadGraphW graph(0);
    const std::uint8_t attrs[3] = {};
    graph.addLink(roadId(1), nodeId('A'), nodeId('B'), attrs, 0);
    graph.addNode(nodeId('A'), {}, {roadId(1)}, 4);
    graph.addNode(nodeId('B'), {}, {roadId(1)}, 0);
    ASSERT_EQ(graph.optimize(1, 0), base::S_OK);
    EXPECT_TRUE(graph.links.empty());
    EXPECT_TRUE(graph.nodes.empty());
    EXPECT_TRUE(graph.externalNodes.empty());
}

TEST(RoadGraphWriter, InboundOnlyLinksGoLastOrAreDroppedWhenPruning) {
    for (int prune : {0, 1}) {
        CPRoadGraphW graph(0);
        // The second attribute byte closes the way back, so A has one way out and B has none.
        const std::uint8_t oneWay[3] = {0, manager::kClosedBackward, 0};  // only from A to B
        graph.addLink(roadId(1), nodeId('A'), nodeId('B'), oneWay, 0x10);
        graph.addNode(nodeId('A'), {}, {roadId(1)}, 0);
        graph.addNode(nodeId('B'), {}, {roadId(1)}, 0);
        ASSERT_EQ(graph.optimize(prune, 0), base::S_OK);
        const auto& b = *graph.nodes.at(nodeId('B'));
        // Pruning takes the link off B's list but not out of the graph, where A still needs it.
        EXPECT_EQ(b.links.size(), prune ? 0u : 1u);
        EXPECT_EQ(b.outgoingCount, 0);
        EXPECT_EQ(graph.nodes.at(nodeId('A'))->outgoingCount, 1);
        // The link still ends at B, listed there or not.
        ASSERT_EQ(graph.renumRel(translation({{roadId(1), 0x20100}})), base::S_OK) << prune;
        const auto& link = *graph.links.at(roadId(1));
        EXPECT_EQ(link.fromIndex, graph.nodes.at(nodeId('A'))->index) << prune;
        EXPECT_EQ(link.toIndex, b.index) << prune;
        EXPECT_NE(link.fromIndex, link.toIndex) << prune;
    }
}

TEST(RoadGraphWriter, ProhibitedTurnIsClosedAndOtherTurnsStayOpen) {
    // S --A-- V --B-- W
    //         |
    //         D
    //         |
    //         X
    Sketch sketch({"SV", "VW", "VX"});
    const CPId a = sketch.road("SV"), b = sketch.road("VW"), d = sketch.road("VX");
    // A manoeuvre names the first link, the node at which it ends and then the link that must not
    // follow.
    sketch.restrict(1, manager::kManouverProhibited, {a, nodeId('V'), b});
    auto& g = sketch.graph;
    // Manoeuvres are worked in first, so that the consistency pass also covers the ghosts they
    // add.
    ASSERT_EQ(g.processManouvers(nullptr), base::S_OK);
    ASSERT_EQ(g.processGraph(), base::S_OK);

    EXPECT_FALSE(sketch.canDrive('S', {"SV", "VW"}));
    EXPECT_TRUE(sketch.canDrive('S', {"SV", "VX"}));
    // Coming from X the driver reaches the real V, where the restriction does not apply; only
    // those arriving over the copy of the first road are held to it.
    EXPECT_TRUE(sketch.canDrive('X', {"VX", "VW"}));
    EXPECT_TRUE(sketch.canDrive('W', {"VW", "SV"}));
    // The real first link is closed towards V; its ghost leads there.
    EXPECT_TRUE(g.links.at(a)->closedForward());
    EXPECT_TRUE(g.links.count(CPId(1, 1, manager::kGhostOrigin, 0)));  // the first ghost: the copy of A
    EXPECT_TRUE(g.nodes.count(CPId(1, 2, manager::kGhostOrigin, 0)));  // the second: the ghost of V
    EXPECT_EQ(g.links.at(CPId(1, 1, manager::kGhostOrigin, 0))->roadId, a);
    (void)d;

    // Ghosts are numbered after every real node and link; each ghost is a
    // duplicate of its road element.
    ASSERT_EQ(g.optimize(0, 0), base::S_OK);
    ASSERT_EQ(g.renumRel(sketch.roadElements()), base::S_OK);
    // The sketch has four real nodes, S, V, W and X, so a number up to 4 has to belong to a real
    // node and a larger one to a ghost.
    for (const auto& [key, node] : g.nodes) EXPECT_EQ(node->index <= 4, !manager::isGhostId(key)) << node->index;
    ASSERT_EQ(g.m_aRoadToGhostLinkRenumed.size(), 2u);  // A and the exit over D
    // The road elements are those of roads 0 and 2: SV, copied to lead to the ghost of V, and VX,
    // copied to lead out of it. The turn into VW has no copy, and that is what closes it.
    EXPECT_EQ(g.m_aRoadToGhostLinkRenumed[0].road, 0x201u);
    EXPECT_EQ(g.m_aRoadToGhostLinkRenumed[1].road, 0x203u);
    const auto body = serialize(g);
    EXPECT_EQ(body[1], 1);  // manoeuvres processed
}

TEST(RoadGraphWriter, MandatoryTurnLeavesOnlyItsPath) {
    Sketch sketch({"SV", "VW", "VX", "WY"});
    sketch.restrict(1, manager::kManouverMandatory, {sketch.road("SV"), nodeId('V'), sketch.road("VW")});
    ASSERT_EQ(sketch.graph.processManouvers(nullptr), base::S_OK);
    ASSERT_EQ(sketch.graph.processGraph(), base::S_OK);
    EXPECT_TRUE(sketch.canDrive('S', {"SV", "VW", "WY"}));
    EXPECT_FALSE(sketch.canDrive('S', {"SV", "VX"}));
    EXPECT_TRUE(sketch.canDrive('X', {"VX", "SV"}));
    // X is still reached, though not straight on: the driver goes on to W, turns back over VW to
    // the real V and is free there. S comes into the result by the same way back.
    EXPECT_EQ(sketch.reachable('S', "SV"), (std::set<char>{'V', 'W', 'X', 'Y', 'S'}));
}

TEST(RoadGraphWriter, RejectedManoeuvresChangeNothing) {
    Sketch sketch({"SV", "VW", "VX", "XY"});
    const CPId a = sketch.road("SV"), b = sketch.road("VW");
    struct Case {
        const char* name;
        std::int32_t code;
        std::vector<CPId> features;
    };
    // In the last two cases the links exist but do not meet: W is no end of the road SV, and XY
    // does not touch V.
    const Case cases[] = {
        {"too few features", manager::kManouverProhibited, {a, nodeId('V')}},
        {"wrong code", 2104, {a, nodeId('V'), b}},
        {"turn back", manager::kManouverProhibited, {a, nodeId('V'), a}},
        {"unknown link", manager::kManouverProhibited, {a, nodeId('V'), roadId(77)}},
        {"path breaks", manager::kManouverProhibited, {a, nodeId('W'), b}},
        {"link does not continue", manager::kManouverProhibited, {a, nodeId('V'), sketch.road("XY")}},
    };
    for (const Case& c : cases) {
        // The rejected manoeuvres stay in the graph's list, so the processing below meets them
        // again. It must pass over them, succeed and leave the four links without a ghost.
        auto* m = sketch.graph.addManouver(1, c.code);
        m->features = c.features;
        EXPECT_EQ(sketch.graph.checkManouvers(*m), base::E_FAIL) << c.name;
    }
    EXPECT_TRUE(sketch.graph.ghostPaths.empty());
    ASSERT_EQ(sketch.graph.processManouvers(nullptr), base::S_OK);
    EXPECT_EQ(sketch.graph.links.size(), 4u);
}

TEST(RoadGraphWriter, RepeatedNodeAndDuplicateAndSubManoeuvre) {
    // S -A- V -B- W -D- V would visit V twice.
    Sketch loop({"SV", "VW", "WV"});
    auto* m = loop.graph.addManouver(1, manager::kManouverProhibited);
    // Only the first node is named; the later ones follow from the links. The links lead from V to
    // W and back to V, which makes V a repeated node.
    m->features = {loop.road("SV"), nodeId('V'), loop.road("VW"), loop.road("WV")};
    EXPECT_EQ(loop.graph.checkManouvers(*m), base::E_FAIL);

    Sketch sketch({"SV", "VW", "WY", "VX", "WZ"});
    const CPId a = sketch.road("SV"), b = sketch.road("VW"), d = sketch.road("WY");
    auto* shortOne = sketch.graph.addManouver(1, manager::kManouverProhibited);
    shortOne->features = {a, nodeId('V'), b};
    auto* longOne = sketch.graph.addManouver(2, manager::kManouverProhibited);
    longOne->features = {a, nodeId('V'), b, d};
    auto* again = sketch.graph.addManouver(3, manager::kManouverProhibited);
    again->features = {a, nodeId('V'), b, d};
    auto* mandatory = sketch.graph.addManouver(4, manager::kManouverMandatory);
    mandatory->features = {a, nodeId('V'), sketch.road("VX")};
    ASSERT_EQ(sketch.graph.processManouvers(nullptr), base::S_OK);
    // Restrictions are gathered under their first link, with a tree for each driving direction. S
    // to V is the direction in which SV was drawn, hence the forward one.
    const auto& tree = *sketch.graph.ghostPaths.at(a)->forward;
    ASSERT_EQ(tree.manouvers.size(), 1u);
    EXPECT_EQ(tree.manouvers.front()->id, 2);  // the longer replaced the shorter; 3 and 4 were refused
    // A longer prohibition closes only its last turn. Once manoeuvre 2 has taken the place of 1,
    // going from SV into VW is open again and only WY after it is closed.
    EXPECT_TRUE(sketch.canDrive('S', {"SV", "VW"}));
    EXPECT_FALSE(sketch.canDrive('S', {"SV", "VW", "WY"}));
    EXPECT_TRUE(sketch.canDrive('S', {"SV", "VW", "WZ"}));
    // The refused mandatory turn has no effect either way: VX can be driven, but so could VW
    // above.
    EXPECT_TRUE(sketch.canDrive('S', {"SV", "VX"}));
}

TEST(RoadGraphWriter, SplitGraphIsNumberedAndWrittenByLevel) {
    CPRoadGraphW graph(9);
    const std::uint8_t level0[3] = {1, 0 << 5, 0};
    const std::uint8_t level3[3] = {2, 3 << 5, 0};
    graph.addLink(roadId(1), nodeId('A'), nodeId('B'), level3, 0x10);
    graph.addLink(roadId(2), nodeId('B'), nodeId('C'), level0, 0x10);
    graph.addNode(nodeId('A'), {}, {roadId(1)}, 0);
    graph.addNode(nodeId('B'), {}, {roadId(1), roadId(2)}, 0);
    graph.addNode(nodeId('C'), {}, {roadId(2)}, 0);
    // Splitting sorts by level before numbering. A node belongs to the lowest level among its
    // links, so B, on a level 3 and a level 0 road, goes to level 0.
    ASSERT_EQ(graph.optimize(0, 1), base::S_OK);
    EXPECT_TRUE(graph.isEmpty());  // split but not numbered yet
    ASSERT_EQ(graph.renumRel(translation({{roadId(1), 0x20100}, {roadId(2), 0x20200}})), base::S_OK);
    EXPECT_FALSE(graph.isEmpty());
    // Level 0 holds B, C and road 2; level 3 holds A and road 1.
    EXPECT_EQ(graph.levelNodeStart, (std::array<std::uint32_t, 8>{1, 3, 3, 3, 4, 4, 4, 4}));
    EXPECT_EQ(graph.levelLinkStart, (std::array<std::uint32_t, 8>{1, 2, 2, 2, 3, 3, 3, 3}));

    base::CPMemFile level;
    ASSERT_EQ(graph.internalSerializeLevel(level, 3), base::S_OK);
    Bytes expected;
    // Three bytes and 24 zeros put the two offsets at 27 and 31. They count from their own places,
    // as in the unsplit body: 8 to the link array and 32 to the node part.
    expected.u8(4).u8(9).u8(3).zeros(24).u32(35 - 27).u32(35 + 4 + 24 - 31);
    // Numbers run through the whole graph and do not start again in each level. Road 1 leads from
    // node 3, which lies in this level, to node 1, which lies in level 0.
    expected.u32(2).u32(1).zeros(8).u24(0x201).u24(3).u24(1).u8(2).u8(3 << 5).u8(0);
    expected.u32(3).u32(3).u32(1).u24(3).u32(0).u32(0).u8(0x11).u24(2);
    std::uint32_t length = 0;
    EXPECT_EQ(level.getLength(length), base::S_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(level.getData(), level.getData() + length), expected.v);
    // The levels run from 0 to 6; 7 is only the closing entry of the start tables.
    EXPECT_EQ(graph.internalSerializeLevel(level, 7), base::E_FAIL);

    base::CPMemFile main;
    ASSERT_EQ(graph.internalSerializeSplit(main), base::S_OK);
    EXPECT_EQ(main.getLength(length), base::S_OK);
    // Behind the 109 bytes of header come the link index with its head of 12, a region offset of
    // 3, a slot head of 12 and two link numbers of 3, and then two empty arrays of 4 each.
    ASSERT_EQ(length, 109u + 12 + 3 + 12 + 6 + 4 + 4);
    const std::uint8_t* m = main.getData();
    EXPECT_EQ(m[0], 3);
    EXPECT_EQ(m[3], 9);
    // The link starts begin at 9 and the node starts at 41, with 4 bytes an entry. The numbers are
    // small and little-endian, so looking at the lowest byte is enough.
    EXPECT_EQ(m[9 + 4], 2);      // first link number of level 1
    EXPECT_EQ(m[41 + 28], 4);    // number after the last node
    EXPECT_EQ(m[97], 109 - 97);  // link index right behind the header
}

TEST(RoadGraphWriter, SplittingRefusesLevelSeven) {
    // Class 7 fits the three bits of the attribute byte but has no place among the seven levels of
    // a split graph.
    Sketch sketch({"AB"}, 7);
    EXPECT_EQ(sketch.graph.optimize(0, 1), base::E_FAIL);
}

TEST(RoadGraphWriter, MissingRoadElementOrNodeFailsNumbering) {
    Sketch sketch({"AB", "BC"});
    // The table lacks the road BC. Leaving the link out quietly would give a graph with a hole in
    // it, so the numbering fails as a whole.
    EXPECT_EQ(sketch.graph.renumRel(sketch.roadElements(1)), base::E_FAIL);

    Sketch external({"AB"});
    // The border entry points to a node Q that is not in the graph, so there is no number to write
    // for it.
    external.graph.externalNodes.push_back(std::make_unique<manager::CPExternalNodeW>(3, nodeId('Q')));
    EXPECT_EQ(external.graph.renumRel(external.roadElements()), base::E_FAIL);

    // A link whose end node never came.
    CPRoadGraphW halfLinked(0);
    const std::uint8_t open[3] = {};
    halfLinked.addLink(roadId(1), nodeId('A'), nodeId('B'), open, manager::kLinkRoutable);
    halfLinked.addNode(nodeId('A'), {}, {roadId(1)}, 0);
    EXPECT_EQ(halfLinked.renumRel(translation({{roadId(1), 0x20100}})), base::E_FAIL);
}

TEST(RoadGraphWriter, LinkWithoutRoadElementGivesAnEmptyLinkIndex) {
    CPRoadGraphW graph(0);
    const std::uint8_t attrs[3] = {};
    // A default id means that no road element belongs to the link. It needs no translation, so the
    // empty table is enough, but it cannot be listed in the index by road element either.
    graph.addLink(CPId(), nodeId('A'), nodeId('B'), attrs, 0x10);
    graph.addNode(nodeId('A'), {}, {CPId()}, 0);
    graph.addNode(nodeId('B'), {}, {CPId()}, 0);
    ASSERT_EQ(graph.renumRel(CPIdTranslation()), base::S_OK);
    const auto body = serialize(graph);
    const std::uint32_t field = 16;
    // The offset of the link index is the header field at 16 and counts from that field. An index
    // without entries is just its head of 12 zero bytes, followed by the two empty arrays of 4
    // bytes each.
    const std::uint32_t at = field + (body[16] | body[17] << 8 | body[18] << 16);
    EXPECT_EQ(std::vector<std::uint8_t>(body.begin() + at, body.begin() + at + 12), std::vector<std::uint8_t>(12, 0));
    EXPECT_EQ(body.size(), at + 12 + 8u);
}

TEST(RoadGraphWriter, FailingStreamIsReported) {
    Sketch sketch({"AB", "BC"});
    ASSERT_EQ(sketch.graph.renumRel(sketch.roadElements()), base::S_OK);
    const auto full = serialize(sketch.graph);
    // The three budgets fail at the very first write, one byte short of the 28-byte header, and
    // one byte short of the whole body. An error lost at the last write would leave a cut-off
    // graph that looks complete.
    for (std::uint32_t budget : {0u, 27u, static_cast<std::uint32_t>(full.size() - 1)}) {
        FailingFile file(budget);
        EXPECT_TRUE(base::failed(sketch.graph.serialize(file))) << budget;
    }
}

TEST(RoadGraphWriter, ParcelCarriesTheBodyOnlyOnceProcessed) {
    manager::CPRoadGraphParcel parcel(3);
    EXPECT_FALSE(parcel.hasNodesOrLinks());
    const std::uint8_t attrs[3] = {10, 0, 7};
    parcel.graph.addLink(roadId(0), nodeId('A'), nodeId('B'), attrs, manager::kLinkRoutable);
    parcel.graph.addNode(nodeId('A'), {'A', 0}, {roadId(0)}, 0);
    parcel.graph.addNode(nodeId('B'), {'B', 0}, {roadId(0)}, 0);
    EXPECT_TRUE(parcel.hasNodesOrLinks());
    EXPECT_TRUE(parcel.processingFailed());  // until the producer says its processing succeeded
    parcel.graph.setProcessingFailed(0);
    // The final id is 0x20103, built as in the sketches: region 1, object 1, volume 3.
    ASSERT_EQ(parcel.resolveReferences(translation({{roadId(0), 0x20103}})), base::S_OK);
    // The graph is also written on its own, to have the body to look for inside the parcel.
    const auto body = serialize(parcel.graph);

    manager::CPKVDFParcelRoadGraphWriter writer;
    ASSERT_EQ(writer.create(parcel, 1), base::S_OK);
    base::CPMemFile file;
    std::uint32_t filler = 0;
    ASSERT_EQ(writer.write(file, filler), base::S_OK);
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    const std::string written(reinterpret_cast<const char*>(file.getData()), length);
    std::string bodyThenMark(body.begin(), body.end());
    bodyThenMark += "JBM";
    // The parcel puts its own bytes around the body, so the test searches for it. Body and mark
    // are looked for as one string, which proves that nothing stands between them.
    EXPECT_NE(written.find(bodyThenMark), std::string::npos);
}

TEST(RoadGraphWriter, IdMapWalksInIdOrderWhateverTheInsertionOrder) {
    // The map holds pointers and not values. A deque leaves its elements in place as it grows at
    // the end, where a vector could move them and leave the map pointing at freed memory.
    std::deque<int> owner;
    auto make = [&](int v) { return &owner.emplace_back(v); };
    manager::CPIdMap<int> map;
    for (std::uint32_t v : {5u, 1u, 9u, 3u}) EXPECT_TRUE(map.insert(CPId(1, v, 1, 0), make(static_cast<int>(v))));
    EXPECT_FALSE(map.insert(CPId(1, 9, 1, 0), make(0)));  // the first stays
    EXPECT_TRUE(map.insert(CPId(1, 2, manager::kGhostOrigin, 0), make(100)));
    map.removeIf([](const CPId&, const int& v) { return v == 3; });
    std::vector<int> order;
    for (const auto& [key, value] : map) order.push_back(*value);
    EXPECT_EQ(order, (std::vector<int>{1, 5, 9, 100}));  // ghost ids after every source id
    EXPECT_EQ(*map.at(CPId(1, 9, 1, 0)), 9);
    EXPECT_EQ(map.get(CPId(1, 3, 1, 0)), nullptr);
    // A missing id gives a null pointer from get but an exception from at, so at is for ids that
    // must be there.
    EXPECT_THROW(map.at(CPId(1, 3, 1, 0)), std::out_of_range);
}

// Counted ids are looked up in a direct table, the rest in a hash table; an
// id that was too far out for the table when it came stays in the hash table
// after the table has grown over it. Whatever the mix, both maps must answer
// like an ordered map.
TEST(RoadGraphWriter, IdMapsAnswerLikeAnOrderedMapForCountedAndScatteredIds) {
    std::vector<CPId> ids;
    ids.push_back(CPId(1, 1000, 1, 0));
    ids.push_back(CPId(1, 900'000, 1, 0));                                              // far out: hashed
    // These run 5000, 4997 and so on down to 1001, so the numbers arrive from above and not in the
    // order of a counter.
    for (std::uint32_t v = 5000; v > 1000; v -= 3) ids.push_back(CPId(1, v, 1, 0));     // falling
    // Odd numbers only, up to 904999. They run past 900000 without ever meeting it, since it is
    // even, so that id is still found where it was first put.
    for (std::uint32_t v = 5001; v < 905'000; v += 2) ids.push_back(CPId(1, v, 1, 0));  // the table grows over it
    for (std::uint32_t v = 1; v < 300; ++v) ids.push_back(CPId(1, v, manager::kGhostOrigin, 0));  // another run
    ids.push_back(CPId(2, 7, 1, 0));
    ids.push_back(CPId(1, 0xFFFFFFFFu, 1, 3));
    std::map<CPId, std::uint32_t> oracle;
    manager::CPIdNumberMap numbers;
    manager::CPIdMap<std::uint32_t> objects;
    std::deque<std::uint32_t> owner;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Every number, the one that marks a free direct slot among them.
        const std::uint32_t value = i % 1000 == 7 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(i);
        // The ordered map decides whether an id is new, and both maps under test have to give the
        // same answer at each insertion.
        const bool fresh = oracle.emplace(ids[i], value).second;
        EXPECT_EQ(numbers.try_emplace(ids[i], value), fresh);
        EXPECT_EQ(objects.insert(ids[i], &owner.emplace_back(value)), fresh);
    }
    // Again, each refused and nothing changed.
    for (const CPId& id : {ids[0], ids[1], ids[2], ids.back()}) {
        EXPECT_FALSE(numbers.try_emplace(id, 1));
        EXPECT_FALSE(objects.insert(id, &owner.emplace_back(1)));
    }
    EXPECT_EQ(numbers.size(), oracle.size());
    ASSERT_EQ(objects.size(), oracle.size());
    for (const auto& [id, value] : oracle) {
        const std::uint32_t* number = numbers.find(id);
        ASSERT_TRUE(number) << id.getObjectId();
        EXPECT_EQ(*number, value);
        ASSERT_TRUE(objects.get(id)) << id.getObjectId();
        EXPECT_EQ(*objects.get(id), value);
    }
    // Each absent id lies close to a present one: just below the first, in a gap of the falling
    // run, an even number among the odd ones, a known number under another origin, and one past
    // the last ghost.
    for (const CPId& absent : {CPId(1, 999, 1, 0), CPId(1, 1002, 1, 0), CPId(1, 900'002, 1, 0), CPId(1, 1000, 2, 0),
                               CPId(1, 300, manager::kGhostOrigin, 0), CPId()}) {
        EXPECT_FALSE(numbers.find(absent)) << absent.getObjectId();
        EXPECT_FALSE(objects.get(absent)) << absent.getObjectId();
    }
    auto walked = oracle.begin();
    for (const auto& [key, value] : objects) EXPECT_EQ(key, (walked++)->first);
    EXPECT_EQ(walked, oracle.end());
    // The direct table and the hashed ids are merged in key order by either walk, which stops when asked to.
    std::vector<CPId> visited;
    EXPECT_FALSE(objects.forEach([&](const CPId& key, const std::uint32_t* value) {
        EXPECT_EQ(*value, oracle.at(key));
        visited.push_back(key);
        // The visitor asks for a stop when one id is still to come, so forEach must return false
        // and leave the last key unvisited.
        return visited.size() < oracle.size() - 1;
    }));
    ASSERT_EQ(visited.size(), oracle.size() - 1);
    EXPECT_TRUE(std::equal(visited.begin(), visited.end(), oracle.begin(),
                           [](const CPId& a, const auto& b) { return a == b.first; }));
    // Removing reindexes what stays, the hashed ids among it.
    objects.removeIf([](const CPId& key, const std::uint32_t&) { return key.getObjectId() % 2 == 0; });
    std::size_t left = 0;
    for (const auto& [id, value] : oracle) {
        EXPECT_EQ(objects.get(id) != nullptr, id.getObjectId() % 2 != 0) << id.getObjectId();
        left += id.getObjectId() % 2 != 0;
    }
    EXPECT_EQ(objects.size(), left);
    std::vector<CPId> after;
    for (const auto& [key, value] : objects) after.push_back(key);
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
    EXPECT_EQ(after.size(), left);
}

TEST(RoadGraphWriter, AGhostCopyEntersTheNextRestrictionLikeTheRealLink) {
    //  S -A- V -B- W -C- Z
    //        |     |
    //        D     E
    //        X     Y
    Sketch sketch({"SV", "VW", "WZ", "VX", "WY"});
    sketch.restrict(1, manager::kManouverProhibited, {sketch.road("SV"), nodeId('V'), sketch.road("VX")});
    sketch.restrict(2, manager::kManouverProhibited, {sketch.road("VW"), nodeId('W'), sketch.road("WZ")});
    ASSERT_EQ(sketch.graph.processManouvers(nullptr), base::S_OK);
    ASSERT_EQ(sketch.graph.processGraph(), base::S_OK);
    EXPECT_FALSE(sketch.canDrive('S', {"SV", "VX"}));
    EXPECT_TRUE(sketch.canDrive('S', {"SV", "VW", "WY"}));
    // On the way from S the road VW is driven as a copy, made for the first restriction. If the
    // second one applied only to the real VW, this copy would open the prohibited turn into WZ.
    EXPECT_FALSE(sketch.canDrive('S', {"SV", "VW", "WZ"}));  // B's ghost leads into the second network
    EXPECT_FALSE(sketch.canDrive('X', {"VX", "VW", "WZ"}));
    EXPECT_TRUE(sketch.canDrive('X', {"VX", "VW", "WY"}));

    ASSERT_EQ(sketch.graph.optimize(0, 0), base::S_OK);
    ASSERT_EQ(sketch.graph.renumRel(sketch.roadElements()), base::S_OK);
    const auto& duplicates = sketch.graph.m_aRoadToGhostLinkRenumed;
    // The order is by road element and then by link number, so that all copies of one road lie
    // side by side.
    EXPECT_TRUE(std::is_sorted(duplicates.begin(), duplicates.end(), [](const auto& a, const auto& b) {
        return a.road != b.road ? a.road < b.road : a.link < b.link;
    }));
    // There are five real links, so the numbers above 5 are left to the ghosts.
    for (const auto& [key, link] : sketch.graph.links)
        EXPECT_EQ(link->index > 5, manager::isGhostId(key)) << link->index;
}

namespace {

/// A generated town of `side` x `side` junctions: two-way and one-way
/// streets of mixed level classes, some not routable, border nodes on the
/// west edge, a second road standing for every tenth street, and prohibited
/// and mandatory turns at scattered junctions. The same seed gives the same
/// town on every machine.
struct GeneratedTown {
    explicit GeneratedTown(std::uint32_t side) {
        std::mt19937 rng(20261230);
        // Nodes count from 10 row by row, roads from 100000 with two for each junction, and second
        // roads from above 700000. For the side of 60 used below these ranges do not meet.
        const auto node = [&](std::uint32_t x, std::uint32_t y) { return CPId(1, 10 + y * side + x, 1, 0); };
        const auto road = [&](std::uint32_t x, std::uint32_t y, std::uint32_t dir) {
            return CPId(1, 100'000 + 2 * (y * side + x) + dir, 1, 0);
        };
        std::map<CPId, std::vector<CPId>> around;
        std::vector<CPId> roads;
        for (std::uint32_t y = 0; y < side; ++y)
            for (std::uint32_t x = 0; x < side; ++x)
                for (std::uint32_t dir : {0u, 1u}) {
                    // The last column has no road onwards in x and the last row none in y.
                    if ((dir == 0 && x + 1 == side) || (dir == 1 && y + 1 == side)) continue;
                    const CPId from = node(x, y), to = dir == 0 ? node(x + 1, y) : node(x, y + 1);
                    // One draw decides between exclusive cases: closed forward, closed backward,
                    // not routable, or standing for a second road. Each draw moves the generator
                    // on, so adding or dropping one anywhere changes the rest of the town and with
                    // it the digests.
                    const std::uint32_t r = rng() % 16;
                    const std::uint8_t closed = r == 0   ? manager::kClosedForward
                                                : r == 1 ? manager::kClosedBackward
                                                         : 0;
                    // The level is drawn from 0 to 6, because splitting refuses 7.
                    const std::uint8_t attrs[3] = {static_cast<std::uint8_t>(rng()),
                                                   static_cast<std::uint8_t>(closed | (rng() % 7) << 5 | (rng() % 8)),
                                                   static_cast<std::uint8_t>(rng())};
                    const CPId id = road(x, y, dir);
                    graph.addLink(id, from, to, attrs, r == 2 ? 0 : manager::kLinkRoutable);
                    around[from].push_back(id);
                    around[to].push_back(id);
                    roads.push_back(id);
                    if (r == 3) {
                        // The number is taken after the street itself was added to the list, which
                        // grows with each use, so no two second roads get the same one.
                        const CPId alias(1, 700'000 + static_cast<std::uint32_t>(roads.size()), 1, 0);
                        graph.roadAliases.emplace_back(alias, id);
                        roads.push_back(alias);
                    }
                }
        std::uint32_t external = 0;
        // The map is walked in id order, which settles which node gets which shuffle and border
        // number.
        for (auto& [id, links] : around) {
            std::shuffle(links.begin(), links.end(), rng);
            const std::uint32_t k = id.getObjectId() - 10;
            // Border nodes lie at x = 0 in the rows 1, 4, 7 and so on. Their numbers start at 1,
            // as 0 marks a node that is no border node.
            const bool border = k % side == 0 && k / side % 3 == 1;
            graph.addNode(id, {static_cast<std::int32_t>(k % side) * 40, static_cast<std::int32_t>(k / side) * 40},
                          links, border ? ++external : 0);
        }
        // Turns at every seventh inner junction, prohibited mostly; some go on for a second link.
        std::int32_t id = 1;
        // Leaving out the edge rows and columns makes sure that the roads west, east and onwards
        // of each chosen junction exist.
        for (std::uint32_t y = 1; y + 1 < side; ++y)
            for (std::uint32_t x = 1; x + 1 < side; ++x) {
                if ((y * side + x) % 7 != 3) continue;
                const CPId west = road(x - 1, y, 0), north = road(x, y, 1), east = road(x, y, 0);
                const std::int32_t code = rng() % 4 == 0 ? manager::kManouverMandatory : manager::kManouverProhibited;
                auto* m = graph.addManouver(id++, code);
                m->features = {west, node(x, y), rng() % 2 ? north : east};
                // This road starts at the junction above, so it continues the path only if the
                // second link was the one leading there. After the east link it does not join on,
                // which puts manoeuvres to be refused into the town as well.
                if (rng() % 3 == 0) m->features.push_back(road(x, y + 1, 0));
            }
        // Each region takes 300 roads: number 299 is object 300 of region 1, and number 300 is
        // object 1 of region 2. An object index up to 300 needs nine bits and fits below the
        // region at bit 17.
        for (std::size_t i = 0; i < roads.size(); ++i)
            base::ignoreResult(
                translation.add(manager::kFamilyRoadElement, roads[i],
                                static_cast<std::uint32_t>(((i / 300 + 1) << 17) | ((i % 300 + 1) << 8) | 3)),
                "setup: the checks that follow see what it did");
    }

    CPRoadGraphW graph{3};
    CPIdTranslation translation;
};

/// FNV-1a over the bytes, printed as hex: the expected values below were
/// taken from the writer before its storage was reworked.
std::string digest(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    // Sixteen hex digits and the closing zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::vector<std::uint8_t> bytesOf(base::CPMemFile& file) {
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    return {file.getData(), file.getData() + length};
}

}  // namespace

// The written graph of a generated town, unsplit and split, pruned and not, is
// pinned by its size and digest: any change to the processing order, the
// numbering or a record shows here.
TEST(RoadGraphWriter, GeneratedTownIsWrittenAsBefore) {
    struct Case {
        std::int32_t prune, split;
        std::size_t size;
        const char* digest;
    };
    const Case cases[] = {
        {0, 0, 223821, "9b8a1e9493e49d82"},
        {1, 0, 207687, "19a08a483433ee98"},
        {0, 1, 224315, "4bca991ed08945fa"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh town, since processing, pruning and numbering all change the
        // graph in place.
        GeneratedTown town(60);
        auto& g = town.graph;
        ASSERT_EQ(g.processManouvers(nullptr), base::S_OK);
        ASSERT_EQ(g.processGraph(), base::S_OK);
        ASSERT_EQ(g.optimize(c.prune, c.split), base::S_OK);
        ASSERT_EQ(g.renumRel(town.translation), base::S_OK);
        // The town has what the digest is to cover: ghost copies and border nodes.
        EXPECT_GT(g.m_aRoadToGhostLinkRenumed.size(), 100u);
        EXPECT_FALSE(g.externalNodes.empty());
        std::vector<std::uint8_t> written;
        if (!c.split) {
            written = serialize(g);
        } else {
            // The main part and all levels go into one file one after the other, so a single size
            // and digest cover them and their order.
            base::CPMemFile file;
            ASSERT_EQ(g.internalSerializeSplit(file), base::S_OK);
            for (int level = 0; level < manager::kLevelClasses; ++level)
                ASSERT_EQ(g.internalSerializeLevel(file, level), base::S_OK);
            written = bytesOf(file);
        }
        EXPECT_EQ(written.size(), c.size) << c.prune << c.split;
        EXPECT_EQ(digest(written), c.digest) << c.prune << c.split;
    }
}
