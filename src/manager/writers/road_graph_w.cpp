/*
 * Gathers road links and nodes, checks and thins the graph, and writes it as packed little-endian
 * records whose parts are found through self-relative offsets. Links must be added before the
 * nodes that list them. Objects refer to each other by id until renumRel gives them consecutive
 * numbers from 1; the records hold those numbers, so it runs after optimize and before any
 * serialising. When optimize splits the graph, everything moves from the single maps to one map
 * per level, and a main part and a part per level are written. Ghost copies pass through the same
 * steps as real objects.
 */
#include "manager/writers/road_graph_w.h"

#include "base/error.h"
#include "manager/writers/object_w.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace manager {

using base::CPId;
using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

// Holds the place of an offset field while the position of its target is still unknown; pointHere
// overwrites it.
constexpr std::uint32_t kNoOffset = 0x80000000u;
// The largest distance a three-byte offset can hold, 16777215 bytes; anything beyond makes the
// serialising fail.
constexpr std::uint32_t kMaxMediumOffset = 0xFFFFFFu;
/// A link array opens with its count and the number of links before it,
/// padded to one record and a word more.
constexpr std::size_t kLinkArrayHeadSize = kLinkRecordSize + 4;

std::size_t linkArraySize(std::size_t links) { return kLinkArrayHeadSize + kLinkRecordSize * links; }

void put8(CPGraphBytes& out, std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); }
// Low byte first: 0x0A0B0C becomes 0C 0B 0A. A higher byte is dropped without notice, so callers
// have to stay below 2^24.
void put24(CPGraphBytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
}
void put32(CPGraphBytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putZeros(CPGraphBytes& out, std::size_t count) { out.insert(out.end(), count, 0); }
void patch24(CPGraphBytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 3; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void patch32(CPGraphBytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
/// Fills a self-relative offset field with the distance to the end of `out`.
void pointHere(CPGraphBytes& out, std::size_t field) {
    // The distance counts from the field itself: a field at 8 in a buffer of 28 bytes gets 20.
    patch32(out, field, static_cast<std::uint32_t>(out.size() - field));
}

void showMessage(const std::string& text, const char16_t* caption) {
    const std::u16string wide = platform::fromUtf8(text);
    base::reportLogicError(wide.c_str(), caption);
}

/// Writes a record built in memory at the file's position.
HRESULT writeBytes(base::CPFile& file, const CPGraphBytes& bytes) {
    if (bytes.empty()) return S_OK;
    // The write call takes a 32-bit length, so a longer buffer is refused instead of being cut
    // short.
    if (bytes.size() > 0xFFFFFFFFu) return E_FAIL;
    return file.writeExact(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

}  // namespace

bool isGhostId(const CPId& id) { return id.getKind() == 1 && id.getSource() == kGhostOrigin; }

// ---- links -----------------------------------------------------------------

CPLinkW::CPLinkW(const CPId& road, const CPId& from, const CPId& to, const std::uint8_t attrs[3],
                 std::uint8_t linkFlags)
    : roadId(road), fromNode(from), toNode(to), flags(linkFlags) {
    std::copy(attrs, attrs + 3, attributes);
}

// A node that is no end of the link answers false. For a link with both ends at one node, the
// forward flag alone decides.
bool CPLinkW::canLeave(const CPId& node) const {
    if (node == fromNode) return !closedForward();
    if (node == toNode) return !closedBackward();
    return false;
}

// Leaves the other bits of the attribute byte alone. Callers set fromNode to the end where traffic
// comes in.
void CPLinkW::makeOneWay() {
    attributes[1] = static_cast<std::uint8_t>((attributes[1] & ~kClosedForward) | kClosedBackward);
}

// The number is also filed under the id key, which is how nodes, external nodes and the road
// tables find it later. A key already filed keeps its first number.
void CPLinkW::setIndex(IDLink_t number, CPGraphIdMaps& maps) {
    index = number;
    maps.links.try_emplace(key(), number);
}

// Replaces the road id by the one used in the file and the end nodes by their numbers, so all
// nodes must be numbered first. The link itself must be numbered too, before its road id is
// overwritten. An empty road id becomes 0, which buildLinkIndex leaves out.
HRESULT CPLinkW::renumRel(const CPIdTranslation& translation, const CPGraphIdMaps& maps) {
    if (!roadId.isEmpty()) {
        std::uint32_t road = 0;
        if (translation.find(kFamilyRoadElement, roadId, road) != S_OK) return E_FAIL;
        roadId = CPId(2, road, 0, 0);
    } else {
        roadId = CPId(2, 0, 0, 0);
    }
    const IDNode_t* from = maps.nodes.find(fromNode);
    const IDNode_t* to = maps.nodes.find(toNode);
    if (!from || !to) return E_FAIL;
    fromIndex = *from;
    toIndex = *to;
    return S_OK;
}

void CPLinkW::appendRecord(CPGraphBytes& out) const {
    // The low byte of the road id is dropped, as in the road tables: 0x123400 is written as
    // 0x1234.
    put24(out, roadId.getObjectId() >> 8);
    put24(out, fromIndex);
    put24(out, toIndex);
    out.insert(out.end(), attributes, attributes + 3);
}

HRESULT CPLinkW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    CPGraphBytes bytes;
    appendRecord(bytes);
    return writeBytes(file, bytes);
}

// ---- nodes -----------------------------------------------------------------

CPNodeW::CPNodeW(std::uint32_t external, const CPId& id, std::int32_t px, std::int32_t py,
                 std::pmr::memory_resource* lists)
    : externalId(external), nodeId(id), x(px), y(py), room_(lists) {}

// The lists do not free themselves: their memory comes from the shared resource and has to be
// handed back to it here.
CPNodeW::~CPNodeW() {
    relations.release(room_);
    links.release(room_);
}

// Besides placing the link first, this lowers the node's level to the lowest class among the links
// put in front. optimize picks the node's level map by it.
void CPNodeW::putFront(const CPId& link, int linkLevel) {
    links.push_front(link, room_);
    if (linkLevel < level) level = linkLevel;
}

void CPNodeW::setIndex(IDNode_t number, CPGraphIdMaps& maps) {
    index = number;
    maps.nodes.try_emplace(key(), number);
}

// Turns the link ids into link numbers in the same order, which keeps the ways out in front as
// optimize left them. All links must be numbered before. The ids are gone afterwards, so this
// works once per node.
HRESULT CPNodeW::renumRel(const CPGraphIdMaps& maps) {
    nodeId = CPId(2, 0, 0, 0);
    relations.clear();
    relations.reserve(links.size(), room_);
    for (const CPId& link : links) {
        const IDLink_t* number = maps.links.find(link);
        if (!number) {
            showMessage("Road Id", u"CPNodeW::renumRel");
            return E_FAIL;
        }
        relations.push_back(*number, room_);
    }
    links.clear();
    return S_OK;
}

// One byte holds two counts of four bits each, ways out above and entries below, and an external
// id adds one to both. With three links, two of them ways out, and external id 5, the byte is
// 0x34. The first entry is then 0xFFFFFF minus 5, counted down from the top, while link numbers
// count up from 1.
void CPNodeW::appendRecord(CPGraphBytes& out) const {
    const std::uint32_t e = externalId != 0 ? 1 : 0;
    put32(out, static_cast<std::uint32_t>(x));
    put32(out, static_cast<std::uint32_t>(y));
    const std::uint32_t entries = static_cast<std::uint32_t>(relations.size()) + e;
    put8(out, (((outgoingCount + e) & 0x0F) << 4) | (entries & 0x0F));
    if (e) put24(out, (0xFFFFFFu - externalId) & 0xFFFFFFu);
    for (IDLink_t link : relations) put24(out, link);
}

HRESULT CPNodeW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    CPGraphBytes bytes;
    appendRecord(bytes);
    return writeBytes(file, bytes);
}

// ---- external nodes --------------------------------------------------------

HRESULT CPExternalNodeW::resolve(const CPGraphIdMaps& maps) {
    // A missing node fails the whole graph, which is why optimize also drops the external entries
    // of nodes it has pruned.
    const IDNode_t* number = maps.nodes.find(nodeId);
    if (!number) return E_FAIL;
    nodeIndex = *number;
    return S_OK;
}

void CPExternalNodeW::appendRecord(CPGraphBytes& out) const {
    put32(out, externalId);
    put24(out, nodeIndex);
}

HRESULT CPExternalNodeW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    CPGraphBytes bytes;
    appendRecord(bytes);
    return writeBytes(file, bytes);
}

// ---- the graph: collecting -------------------------------------------------

CPRoadGraphW::CPRoadGraphW(std::uint8_t volume) : volumeId(volume) {}

CPRoadGraphW::~CPRoadGraphW() = default;

void CPRoadGraphW::addLink(const CPId& roadId, const CPId& fromNode, const CPId& toNode,
                           const std::uint8_t attributes[3], std::uint8_t flags) {
    if (!enabled) return;
    // The first link of a road element stays: a later one is not inserted.
    if (links.get(roadId)) return;
    links.insert(roadId, linkStore_.make(roadId, fromNode, toNode, attributes, flags));
}

void CPRoadGraphW::addNode(const CPId& nodeId, const base::SPIntPoint& position, const std::vector<CPId>& linkIds,
                           std::uint32_t externalId) {
    if (!enabled) return;
    // The first node of an id stays, with its links.
    if (!nodes.get(nodeId)) {
        CPNodeW* node = nodeStore_.make(externalId, nodeId, position.x, position.y, &listRoom_);
        node->reserveLinks(linkIds.size());
        for (const CPId& id : linkIds) {
            // Ids of links that were not added are skipped without a message, so links have to
            // come first. Putting each one in front reverses the list: ids 1, 2, 3 are held as 3,
            // 2, 1 until optimize turns the ways out round again.
            const CPLinkW* link = links.get(id);
            if (!link) continue;
            node->putFront(id, link->levelClass());
        }
        nodes.insert(nodeId, node);
    }
    // Done even when the node was known before, so one node can have several external entries.
    if (externalId != 0) externalNodes.push_back(std::make_unique<CPExternalNodeW>(externalId, nodeId));
}

// The graph keeps ownership. The pointer stays valid when more manoeuvres are added, since the
// list holds owning pointers and the object itself does not move.
CPManouver* CPRoadGraphW::addManouver(std::int32_t id, std::int32_t relationCode) {
    manouvers.push_back(std::make_unique<CPManouver>(id, relationCode));
    return manouvers.back().get();
}

// ---- the graph: checks and thinning ----------------------------------------

HRESULT CPRoadGraphW::processGraph() {
    auto fail = [](const char* text) {
        showMessage(text, u"CPRoadGraphW::processGraph");
        return E_FAIL;
    };
    const char* fault = nullptr;
    // Checks both sides of the relation: links listed by a node must exist and name it as an end,
    // and the ends of a link must exist and list it. The first fault stops the walk and is shown.
    nodes.forEach([&](const CPId& key, const CPNodeW* node) {
        for (const CPId& id : node->links) {
            const CPLinkW* link = links.get(id);
            if (!link)
                fault = "Niespojnosc grafu (1)";
            else if (link->fromNode != key && link->toNode != key)
                fault = "Niespojnosc grafu (2)";
            if (fault) return false;
        }
        return true;
    });
    if (fault) return fail(fault);
    links.forEach([&](const CPId& key, const CPLinkW* link) {
        const CPNodeW* from = nodes.get(link->fromNode);
        const CPNodeW* to = nodes.get(link->toNode);
        fault = !from               ? "Niespojnosc grafu (3)"
                : !from->holds(key) ? "Niespojnosc grafu (4)"
                : !to               ? "Niespojnosc grafu (5)"
                : !to->holds(key)   ? "Niespojnosc grafu (6)"
                                    : nullptr;
        return !fault;
    });
    return fault ? fail(fault) : S_OK;
}

// Prunes links that are not routable if asked to, then sorts the links of each node and drops
// nodes left without use, and last spreads the graph over the levels if splitValue is set. Sorting
// happens in either case, since the node records need outgoingCount.
HRESULT CPRoadGraphW::optimize(std::int32_t prune, std::int32_t splitValue) {
    pruned = prune;
    if (prune) {
        links.removeIf([&](const CPId&, const CPLinkW& link) {
            if (link.flags & kLinkRoutable) return false;
            // A dropped ghost copy is no longer a duplicate of its road element.
            if (!link.ghostId.isEmpty())
                roadToGhostLinks.remove_if([&](const CPRoadToLink& r) { return r.ghostLink == link.ghostId; });
            return true;
        });
    }
    bool missing = false;
    // Scratch lists shared by all nodes, so that sorting a node's links
    // allocates nothing.
    std::vector<CPId> out, in;
    nodes.removeIf([&](const CPId& key, CPNodeW& node) {
        if (missing) return false;
        out.clear();
        in.clear();
        bool lostInbound = false;
        for (const CPId& id : node.links) {
            const CPLinkW* link = links.get(id);
            // After pruning a listed link may be gone and is simply left out. Without pruning it
            // must exist, and a gap makes optimize fail once the walk is over.
            if (!link) {
                if (!prune) missing = true;
                continue;
            }
            if (link->canLeave(key)) {
                out.push_back(id);
                // Counted on from the present value without a reset, so a second run over the same
                // nodes would count their ways out twice.
                ++node.outgoingCount;
            } else if (prune) {
                // When pruning, links that only lead in are not listed at the node. The flag keeps
                // the node even if its list ends up empty, because such a link still names it as
                // an end and could not be resolved without it.
                lostInbound = true;
            } else {
                in.push_back(id);
            }
        }
        // Ways out first, in the reverse of their order before; then the
        // links that only lead in, in their order. The list keeps its room.
        node.links.clear();
        // This undoes the reversal made by addNode: ways out held as 3, 2, 1 are written as 1, 2,
        // 3.
        for (auto it = out.rbegin(); it != out.rend(); ++it) node.append(*it);
        for (const CPId& id : in) node.append(id);
        return node.links.empty() && !lostInbound;
    });
    if (missing) return E_FAIL;
    // Has to come before the split, which empties the map that is asked here.
    if (prune) externalNodes.remove_if([&](const auto& external) { return !nodes.count(external->nodeId); });
    if (splitValue) {
        split = splitValue;
        // All classes are checked before anything moves, so a value outside the level arrays fails
        // while the single maps are still whole.
        for (auto& [key, link] : links)
            if (link->levelClass() >= kLevelClasses) return E_FAIL;
        for (auto& [key, node] : nodes)
            if (node->level < 0 || node->level >= kLevelClasses) return E_FAIL;
        // From here on the single maps are empty. A link goes by its own class and a node by its
        // level, so a link and its ends may lie in different levels.
        for (auto& entry : links.takeAll()) {
            const int level = entry.second->levelClass();
            levelLinks[level].insert(entry.first, entry.second);
        }
        for (auto& entry : nodes.takeAll()) {
            const int level = entry.second->level;
            levelNodes[level].insert(entry.first, entry.second);
        }
    }
    return S_OK;
}

// ---- numbering -------------------------------------------------------------

HRESULT CPRoadGraphW::numberNodes(CPIdMap<CPNodeW>& map, IDNode_t& next) {
    map.forEach([&](const CPId&, CPNodeW* node) { node->setIndex(next++, *numbering); });
    return S_OK;
}

// The order is fixed: relations may point to objects anywhere in the graph, so all numbers are
// given out before the first is looked up. The link index then reads the road ids that resolving
// has translated.
HRESULT CPRoadGraphW::renumRel(const CPIdTranslation& translation) {
    if (!enabled) return S_OK;
    numberAll();
    if (failed(resolveAll(translation))) return E_FAIL;
    buildLinkIndex(translation);
    return mapRoadsToGhostLinks(translation);
}

void CPRoadGraphW::numberAll() {
    numbering = std::make_unique<CPGraphIdMaps>();
    std::size_t nodeCount = nodes.size(), linkCount = links.size();
    for (const auto& map : levelNodes) nodeCount += map.size();
    for (const auto& map : levelLinks) linkCount += map.size();
    numbering->nodes.reserve(nodeCount);
    numbering->links.reserve(linkCount);
    IDNode_t nextNode = 1;
    IDLink_t nextLink = 1;
    if (!split) {
        base::ignoreResult(numberNodes(nodes, nextNode), "numbering only hands out the next numbers, and answers S_OK");
        links.forEach([&](const CPId&, CPLinkW* link) { link->setIndex(nextLink++, *numbering); });
        return;
    }
    // Numbers run on from class to class, so a class owns one unbroken range. Classes with 3, 0
    // and 2 nodes start at 1, 4 and 4, and the next one at 6; an empty class shares its start with
    // its successor. Entry 7 takes the next free number.
    for (int c = 0; c < kLevelClasses; ++c) {
        levelNodeStart[c] = nextNode;
        base::ignoreResult(numberNodes(levelNodes[c], nextNode),
                           "numbering only hands out the next numbers, and answers S_OK");
    }
    levelNodeStart[7] = nextNode;
    for (int c = 0; c < kLevelClasses; ++c) {
        levelLinkStart[c] = nextLink;
        levelLinks[c].forEach([&](const CPId&, CPLinkW* link) { link->setIndex(nextLink++, *numbering); });
    }
    levelLinkStart[7] = nextLink;
}

HRESULT CPRoadGraphW::resolveAll(const CPIdTranslation& translation) {
    auto resolveNodes = [&](CPIdMap<CPNodeW>& map) {
        return map.forEach([&](const CPId&, CPNodeW* node) { return !failed(node->renumRel(*numbering)); });
    };
    auto resolveLinks = [&](CPIdMap<CPLinkW>& map) {
        return map.forEach(
            [&](const CPId&, CPLinkW* link) { return !failed(link->renumRel(translation, *numbering)); });
    };
    if (!split) {
        if (!resolveNodes(nodes) || !resolveLinks(links)) return E_FAIL;
    } else {
        for (auto& map : levelNodes)
            if (!resolveNodes(map)) return E_FAIL;
        for (auto& map : levelLinks)
            if (!resolveLinks(map)) return E_FAIL;
    }
    for (auto& external : externalNodes)
        if (failed(external->resolve(*numbering))) return E_FAIL;
    return S_OK;
}

void CPRoadGraphW::buildLinkIndex(const CPIdTranslation& translation) {
    // Road element to link: every real link resolved its road element
    // (a ghost's key is no road element, so ghosts stay out).
    linkIndex.clear();
    std::size_t most = links.size() + roadAliases.size();
    for (const auto& map : levelLinks) most += map.size();
    linkIndex.reserve(most);
    auto indexLinks = [&](CPIdMap<CPLinkW>& map) {
        map.forEach([&](const CPId&, const CPLinkW* link) {
            // The road id is already the translated one at this point, and 0 stands for a link
            // without a road element.
            const std::uint32_t road = link->roadId.getObjectId();
            if (link->ghostId.isEmpty() && road != 0) linkIndex.emplace_back(road >> 8, link->index);
        });
    };
    indexLinks(links);
    for (auto& map : levelLinks) indexLinks(map);
    for (const auto& [road, key] : roadAliases) {
        std::uint32_t id = 0;
        const IDLink_t* link = numbering->links.find(key);
        // A road or link that did not make it into the file has nothing to lead to.
        if (failed(translation.find(kFamilyRoadElement, road, id)) || !link) continue;
        // Aliases are added after the links' own roads. The stable sort keeps that order among
        // equal roads, so for road 5 with link 9 of its own and link 12 through an alias, link 9
        // stays.
        linkIndex.emplace_back(id >> 8, *link);
    }
    // The first link of a road element is the one it leads to.
    const auto byRoad = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(linkIndex.begin(), linkIndex.end(), byRoad))
        std::stable_sort(linkIndex.begin(), linkIndex.end(), byRoad);
    linkIndex.erase(std::unique(linkIndex.begin(), linkIndex.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    linkIndex.end());
}

HRESULT CPRoadGraphW::mapRoadsToGhostLinks(const CPIdTranslation& translation) {
    const char16_t* caption = u"CPRoadGraphW::renumRel/create m_aRoadToGhostLinkRenumed";
    m_aRoadToGhostLinkRenumed.clear();
    m_aRoadToGhostLinkRenumed.reserve(roadToGhostLinks.size());
    // The aliases of the roads that have ghost copies, by road, in the order
    // they were given. A country has an alias for nearly every link and
    // ghost copies on a few thousand, so only those are picked out.
    std::vector<CPId> copied;
    copied.reserve(roadToGhostLinks.size());
    for (const CPRoadToLink& entry : roadToGhostLinks) copied.push_back(entry.road);
    std::sort(copied.begin(), copied.end());
    std::vector<std::pair<CPId, CPId>> aliasesOf;
    for (const auto& [alias, key] : roadAliases)
        if (std::binary_search(copied.begin(), copied.end(), key)) aliasesOf.emplace_back(key, alias);
    const auto byRoad = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(aliasesOf.begin(), aliasesOf.end(), byRoad);
    for (const CPRoadToLink& entry : roadToGhostLinks) {
        std::uint32_t road = 0;
        // A road with ghost copies must be known to the translation, otherwise the graph fails; an
        // alias without a translation is merely left out below.
        if (translation.find(kFamilyRoadElement, entry.road, road) != S_OK) {
            showMessage("Road Id", caption);
            return E_FAIL;
        }
        const IDLink_t* link = numbering->links.find(entry.ghostLink);
        if (!link) {
            showMessage("Link Id", caption);
            return E_FAIL;
        }
        m_aRoadToGhostLinkRenumed.push_back({road >> 8, *link});
        // The roads standing for the same stretch reach the copies too.
        const auto [first, last] =
            std::equal_range(aliasesOf.begin(), aliasesOf.end(), std::pair<CPId, CPId>(entry.road, CPId()), byRoad);
        for (auto it = first; it != last; ++it) {
            std::uint32_t other = 0;
            if (base::succeeded(translation.find(kFamilyRoadElement, it->second, other)))
                m_aRoadToGhostLinkRenumed.push_back({other >> 8, *link});
        }
    }
    roadToGhostLinks.clear();
    // Sorting by road and then link brings the copies of a road together, whichever tree or alias
    // they came from.
    std::sort(m_aRoadToGhostLinkRenumed.begin(), m_aRoadToGhostLinkRenumed.end(),
              [](const SPRoadToGhostLink& a, const SPRoadToGhostLink& b) {
                  return a.road != b.road ? a.road < b.road : a.link < b.link;
              });
    return S_OK;
}

// ---- serialisation ---------------------------------------------------------

void CPRoadGraphW::appendLinkArray(CPGraphBytes& out, const CPIdMap<CPLinkW>& map, std::uint32_t before) const {
    // The count includes an empty slot 0, whose first word is the number of links before this
    // array. Link n thus stands in slot n minus before: with 10 links before, link 11 is in slot
    // 1. This holds because the walk visits the links in the order in which they were numbered.
    put32(out, static_cast<std::uint32_t>(map.size() + 1));
    put32(out, before);
    putZeros(out, kLinkArrayHeadSize - 8);
    map.forEach([&](const CPId&, const CPLinkW* link) { link->appendRecord(out); });
}

HRESULT CPRoadGraphW::appendNodeIndex(CPGraphBytes& out, const CPIdMap<CPNodeW>& map, std::uint32_t first,
                                      bool unsplit) const {
    // First number, last number and count are followed by a three-byte offset per node and then
    // the records, which vary in length. Offsets count from their own entry: with two nodes, entry
    // 0 at byte 12 points 6 ahead to byte 18, and after a record of 18 bytes entry 1 at 15 points
    // 21 ahead to 36.
    const auto count = static_cast<std::uint32_t>(map.size());
    put32(out, first);
    put32(out, first + count - 1);
    put32(out, count);
    const std::size_t entries = out.size();
    putZeros(out, 3 * static_cast<std::size_t>(count));
    std::uint32_t k = 0;
    const bool whole = map.forEach([&](const CPId&, const CPNodeW* node) {
        const std::size_t entry = entries + 3 * static_cast<std::size_t>(k);
        const std::size_t distance = out.size() - entry;
        if (distance > kMaxMediumOffset) {
            char text[256];
            if (unsplit)
                std::snprintf(text, sizeof text,
                              "Zbyt długi offset SPMediumOffset<SPNode>\r\n(%d/%d)\nactFilePos=%d  dwItemOffset=%d "
                              "ItemOffset=%d\n[1]",
                              static_cast<int>(k), static_cast<int>(count), static_cast<int>(out.size()),
                              static_cast<int>(distance), static_cast<int>(distance & kMaxMediumOffset));
            else
                std::snprintf(text, sizeof text, "Zbyt długi offset SPMediumOffset<SPNode>\r\n(%d/%d) [4]",
                              static_cast<int>(k), static_cast<int>(count));
            showMessage(text, u"CPRoadGraphW::internalSerialize");
            return false;
        }
        patch24(out, entry, static_cast<std::uint32_t>(distance));
        node->appendRecord(out);
        ++k;
        return true;
    });
    return whole ? S_OK : E_FAIL;
}

HRESULT CPRoadGraphW::appendLinkIndex(CPGraphBytes& out, const char* overflowTag) const {
    if (linkIndex.empty()) {
        putZeros(out, 12);
        return S_OK;
    }
    // The index has two steps: the road number without its low 9 bits picks a region, and those
    // bits pick a slot in the region's table. Road 1030 is in region 2, slot 6. Both steps store
    // just the span between the first and last value in use.
    const std::uint32_t first = linkIndex.front().first >> 9;
    const std::uint32_t last = linkIndex.back().first >> 9;
    const std::uint32_t regions = last - first + 1;
    put32(out, first);
    put32(out, last);
    put32(out, regions);
    const std::size_t entries = out.size();
    // Regions and slots without a road keep their zeros. Link numbers begin at 1, so a zero slot
    // cannot be mistaken for a link.
    putZeros(out, 3 * static_cast<std::size_t>(regions));
    for (auto begin = linkIndex.begin(); begin != linkIndex.end();) {
        const std::uint32_t region = begin->first >> 9;
        // A region is one unbroken run, because buildLinkIndex left the list sorted and without
        // repeated roads.
        auto end = begin;
        while (end != linkIndex.end() && end->first >> 9 == region) ++end;
        const std::size_t entry = entries + 3 * static_cast<std::size_t>(region - first);
        const std::size_t distance = out.size() - entry;
        if (distance > kMaxMediumOffset) {
            showMessage(std::string("Zbyt długi offset SPMediumOffset<SPObjectInsideIndex>") + overflowTag,
                        u"CPRoadGraphW::internalSerialize");
            return E_FAIL;
        }
        patch24(out, entry, static_cast<std::uint32_t>(distance));
        const std::uint32_t firstSlot = begin->first & 0x1FFu;
        const std::uint32_t lastSlot = (end - 1)->first & 0x1FFu;
        put32(out, firstSlot);
        put32(out, lastSlot);
        put32(out, lastSlot - firstSlot + 1);
        const std::size_t table = out.size();
        putZeros(out, 3 * static_cast<std::size_t>(lastSlot - firstSlot + 1));
        for (auto it = begin; it != end; ++it)
            patch24(out, table + 3 * static_cast<std::size_t>((it->first & 0x1FFu) - firstSlot), it->second);
        begin = end;
    }
    return S_OK;
}

void CPRoadGraphW::appendDuplicatesAndExternals(CPGraphBytes& out, std::size_t duplicateField,
                                                std::size_t externalField) const {
    // Both lists open with their count, so an empty one is a zero word and its offset still has a
    // target.
    pointHere(out, duplicateField);
    put32(out, static_cast<std::uint32_t>(m_aRoadToGhostLinkRenumed.size()));
    for (const SPRoadToGhostLink& record : m_aRoadToGhostLinkRenumed) {
        put24(out, record.road);
        put24(out, record.link);
    }
    pointHere(out, externalField);
    put32(out, static_cast<std::uint32_t>(externalNodes.size()));
    for (const auto& external : externalNodes) external->appendRecord(out);
}

// Follows the layout of appendLinkIndex and has to change with it. The figure serves to reserve
// the buffer; a wrong one would cost a reallocation or spare memory, not a wrong file.
std::size_t CPRoadGraphW::linkIndexSize() const {
    std::size_t size = 12;
    if (linkIndex.empty()) return size;
    size += 3 * static_cast<std::size_t>((linkIndex.back().first >> 9) - (linkIndex.front().first >> 9) + 1);
    for (auto begin = linkIndex.begin(); begin != linkIndex.end();) {
        auto end = begin;
        while (end != linkIndex.end() && end->first >> 9 == begin->first >> 9) ++end;
        size += 12 + 3 * static_cast<std::size_t>(((end - 1)->first & 0x1FFu) - (begin->first & 0x1FFu) + 1);
        begin = end;
    }
    return size;
}

std::size_t CPRoadGraphW::nodeIndexSize(const CPIdMap<CPNodeW>& map) {
    std::size_t size = 12 + 3 * map.size();
    map.forEach([&](const CPId&, const CPNodeW* node) { size += node->recordSize(); });
    return size;
}

std::size_t CPRoadGraphW::duplicatesAndExternalsSize() const {
    return 8 + 6 * m_aRoadToGhostLinkRenumed.size() + 7 * externalNodes.size();
}

HRESULT CPRoadGraphW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    // The body is laid out in one buffer: a million links make tens of
    // megabytes, and each time the buffer moved they would be copied into
    // memory that is new to the process.
    CPGraphBytes out{platform::largeBlocks()};
    out.reserve(kUnsplitHeaderSize + linkArraySize(links.size()) + nodeIndexSize(nodes) + linkIndexSize() +
                duplicatesAndExternalsSize());
    // Four single bytes and the property word fill bytes 0 to 7, so the five offset fields lie at
    // 8, 12, 16, 20 and 24. These positions are passed as plain numbers below, and a field added
    // in front would shift them all.
    put8(out, kGraphUnsplit);
    put8(out, static_cast<std::uint32_t>(manoeuvresProcessed));
    put8(out, static_cast<std::uint32_t>(pruned));
    put8(out, volumeId);
    put32(out, propertyWord);
    for (int i = 0; i < 5; ++i) put32(out, kNoOffset);

    pointHere(out, 8);
    appendLinkArray(out, links, 0);
    pointHere(out, 12);
    HRESULT hr = appendNodeIndex(out, nodes, 1, true);
    if (failed(hr)) return hr;
    pointHere(out, 16);
    hr = appendLinkIndex(out, "  [2]");
    if (failed(hr)) return hr;
    appendDuplicatesAndExternals(out, 20, 24);
    return writeBytes(file, out);
}

HRESULT CPRoadGraphW::internalSerializeSplit(base::CPFile& file) {
    CPGraphBytes out{platform::largeBlocks()};
    out.reserve(kSplitMainHeaderSize + linkIndexSize() + duplicatesAndExternalsSize());
    put8(out, kGraphSplitMain);
    put8(out, static_cast<std::uint32_t>(manoeuvresProcessed));
    put8(out, static_cast<std::uint32_t>(pruned));
    put8(out, volumeId);
    put32(out, propertyWord);
    put8(out, 0);
    // The starts begin at byte 9. Eight words for links and eight for nodes reach to 73, and 24
    // zero bytes to 97, which is where the three offset fields used below begin.
    for (std::uint32_t v : levelLinkStart) put32(out, v);
    for (std::uint32_t v : levelNodeStart) put32(out, v);
    putZeros(out, 24);
    for (int i = 0; i < 3; ++i) put32(out, kNoOffset);

    pointHere(out, 97);
    const HRESULT hr = appendLinkIndex(out, " [3]");
    if (failed(hr)) return hr;
    appendDuplicatesAndExternals(out, 101, 105);
    return writeBytes(file, out);
}

HRESULT CPRoadGraphW::internalSerializeLevel(base::CPFile& file, std::int32_t level) {
    if (level < 0 || level >= kLevelClasses) return E_FAIL;
    CPGraphBytes out{platform::largeBlocks()};
    out.reserve(kSplitLevelHeaderSize + linkArraySize(levelLinks[level].size()) + nodeIndexSize(levelNodes[level]));
    put8(out, kGraphSplitLevel);
    put8(out, volumeId);
    put8(out, static_cast<std::uint32_t>(level));
    putZeros(out, 24);
    put32(out, kNoOffset);
    put32(out, kNoOffset);

    pointHere(out, 27);
    // The start number less one is the count of links in lower classes: a class starting at 11 has
    // 10 before it. The offset fields at 27 and 31 follow three single bytes and 24 zeros.
    appendLinkArray(out, levelLinks[level], levelLinkStart[level] - 1);
    pointHere(out, 31);
    const HRESULT hr = appendNodeIndex(out, levelNodes[level], levelNodeStart[level], false);
    if (failed(hr)) return hr;
    return writeBytes(file, out);
}

// ---- helpers of the manoeuvre processing -----------------------------------

CPId CPRoadGraphW::newGhostId() { return CPId(1, static_cast<std::uint32_t>(++ghostCounter), kGhostOrigin, 0); }

// The copy keeps the road id, by which the ghost trees file it, and the flags, so pruning treats
// it like the original. It belongs to the link store but is not found by findLink until
// mergeGhostTree files it.
CPLinkW* CPRoadGraphW::copyLink(const CPLinkW& link) {
    CPLinkW* copy = linkStore_.make(link.roadId, link.fromNode, link.toNode, link.attributes, link.flags);
    copy->ghostId = newGhostId();
    return copy;
}

// Position, ids and level are taken over, the list of links is not: callers attach the links that
// the ghost is to have.
CPNodeW* CPRoadGraphW::copyNode(const CPNodeW& node) {
    CPNodeW* copy = nodeStore_.make(node.externalId, node.nodeId, node.x, node.y, &listRoom_);
    copy->level = node.level;
    copy->ghostId = newGhostId();
    return copy;
}

CPNodeW* CPRoadGraphW::findNode(const CPId& key) { return nodes.get(key); }

CPLinkW* CPRoadGraphW::findLink(const CPId& key) { return links.get(key); }

void CPRoadGraphW::report(const char* format, ...) {
    // The log is set by processManouvers; without one the reports are dropped. A line longer than
    // 511 characters is cut off, as vsnprintf keeps to the buffer and ends it with a zero.
    if (!log) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The report is for whoever reads the log; a line it cannot take does not stop the graph being written.
    (void)log->writeAnsi(line);
}

}  // namespace manager
