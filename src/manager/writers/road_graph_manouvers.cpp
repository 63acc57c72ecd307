// Manoeuvre restrictions of the road graph writer: their checks, and their
// expansion into ghost networks.
//
// A prohibited sequence A->V->B becomes a one-way ghost copy of A into a ghost
// of V, from which ghost exits lead to every neighbour of V except back over A
// and on over B; the real A is closed towards V. A mandatory sequence becomes a
// ghost chain with no other exit. Ghosts are numbered after the real objects.

#include "manager/writers/road_graph_w.h"

#include "base/error.h"

#include <algorithm>

namespace manager {

using base::CPId;
using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

// An equal path counts as a prefix too, so fileManouver compares the link counts before it asks.
bool isPrefix(const CPManouver& a, const CPManouver& b) {
    return a.nodes.size() <= b.nodes.size() && a.links.size() <= b.links.size() &&
           std::equal(a.nodes.begin(), a.nodes.end(), b.nodes.begin()) &&
           std::equal(a.links.begin(), a.links.end(), b.links.begin());
}

/// Whether the shorter path, past the nodes that both begin with, runs into
/// a node that the other visits from there on.
bool isTied(const CPManouver& j, const CPManouver& m) {
    const CPManouver& shorter = j.nodes.size() < m.nodes.size() ? j : m;
    const CPManouver& other = &shorter == &m ? j : m;
    std::size_t shared = 0;
    while (shared < shorter.nodes.size() && shared < other.nodes.size() && shorter.nodes[shared] == other.nodes[shared])
        ++shared;
    // Paths that part and meet again cannot share a tree, which holds one ghost per real node. For
    // node paths 1,2,3,4 and 1,2,5,4 the shared part is 1,2; of the rest, 5 is not among 3,4 but 4
    // is, so they are tied.
    for (std::size_t t = shared; t < shorter.nodes.size(); ++t)
        if (std::find(other.nodes.begin() + static_cast<std::ptrdiff_t>(std::min(shared, other.nodes.size())),
                      other.nodes.end(), shorter.nodes[t]) != other.nodes.end())
            return true;
    return false;
}

int idValue(const CPId& id) { return static_cast<int>(id.getObjectId()); }

}  // namespace

// Features are read as first link, via node, then further links. They become a path in which
// links[i] joins nodes[i] to nodes[i+1]: features 7, V, 8 give two links and three nodes. A
// failure is counted by processManouvers and does not stop the other manoeuvres.
HRESULT CPRoadGraphW::checkManouvers(CPManouver& m) {
    const auto& f = m.features;
    if (f.size() < 3) {
        report("ERROR: Too few fetures: Manouver id=%d size=%d\r\n", m.id, static_cast<int>(f.size()));
        return E_FAIL;
    }
    if (m.relationCode != kManouverMandatory && m.relationCode != kManouverProhibited) {
        report("ERROR: Incorrect relation code: Manouver id=%d\r\n", m.id);
        return E_FAIL;
    }
    if (f.size() == 3 && f[0] == f[2]) {
        report("FILTER: Turn back: Manouver id=%d\r\n", m.id);
        return E_FAIL;
    }
    m.nodes.clear();
    m.links.clear();
    m.directions.clear();
    // Each step builds on the lists left by the one before, and fileManouver reads links.front()
    // and directions[0], so an incomplete path must not reach it.
    if (!startManouverPath(m) || !continueManouverPath(m) || !manouverPathIsSimple(m)) return E_FAIL;
    return fileManouver(m);
}

// The first link has to arrive at the via node. Direction 0 means travelling from fromNode to
// toNode, 1 the reverse: with via V, a link from S to V gives start S and direction 0, a link from
// V to S gives start S and direction 1.
bool CPRoadGraphW::startManouverPath(CPManouver& m) {
    const auto& f = m.features;
    CPLinkW* first = findLink(f[0]);
    if (!first) {
        report("ERROR: Incorect object Id: Manouver id=%d index=%d cat=%d id=%d\r\n", m.id, 0, f[0].getSource(),
               idValue(f[0]));
        return false;
    }
    m.links.push_back(first);
    const CPId& via = f[1];
    CPId start;
    std::uint32_t direction = 0;
    if (first->toNode == via) {
        start = first->fromNode;
    } else if (first->fromNode == via) {
        start = first->toNode;
        direction = 1;
    } else {
        report("ERROR: Cannot build path: Manouver id=%d index=%d linkid=%d\r\n", m.id, 0, idValue(f[0]));
        return false;
    }
    if (direction == 0 ? first->closedForward() : first->closedBackward()) {
        report("ERROR: First link closed: Manouver id=%d\r\n", m.id);
        return false;
    }
    m.directions.push_back(direction);
    return takeManouverNode(m, start, -1) && takeManouverNode(m, via, 0);
}

bool CPRoadGraphW::continueManouverPath(CPManouver& m) {
    const auto& f = m.features;
    CPId at = f[1];
    for (std::size_t i = 2; i < f.size(); ++i) {
        CPLinkW* link = findLink(f[i]);
        if (!link) {
            report("ERROR: Incorect object Id: Manouver id=%d index=%d cat=%d id=%d\r\n", m.id, static_cast<int>(i),
                   f[i].getSource(), idValue(f[i]));
            return false;
        }
        CPId next;
        std::uint32_t direction = 0;
        // The mirror of the test in startManouverPath: these links lead away from the node reached
        // so far, so meeting it at toNode means travelling backward.
        if (link->toNode == at) {
            direction = 1;
            next = link->fromNode;
        } else if (link->fromNode == at) {
            direction = 0;
            next = link->toNode;
        } else {
            report("ERROR: Cannot build path: Manouver id=%d index=%d linkid=%d\r\n", m.id, static_cast<int>(i),
                   idValue(f[i]));
            return false;
        }
        // Prohibiting a movement that the traffic direction rules out anyway is superfluous and
        // filtered, while a mandatory path over such a link cannot be driven and is an error.
        if (direction == 0 ? link->closedForward() : link->closedBackward()) {
            if (m.relationCode == kManouverProhibited)
                report("FILTER: (Direction of traffic flow): Manouver id=%d\r\n", m.id);
            else
                report("ERROR: Incorrect restriction: Manouver id=%d linkid=%d\r\n", m.id, idValue(link->roadId));
            return false;
        }
        m.directions.push_back(direction);
        m.links.push_back(link);
        if (!takeManouverNode(m, next, static_cast<int>(i))) return false;
        at = next;
    }
    return true;
}

// Appends to the path, so nodes have to be taken in travel order. Nodes with an external id are
// refused; copyNode would pass that id on to their ghosts.
CPNodeW* CPRoadGraphW::takeManouverNode(CPManouver& m, const CPId& id, int index) {
    CPNodeW* node = findNode(id);
    if (!node) {
        report("ERROR: Lack of node: Manouver id=%d indexlinkbefore=%d nodeid=%d\r\n", m.id, index, idValue(id));
        return nullptr;
    }
    if (node->externalId != 0) {
        report("ERROR: Node in relation has external id: Manouver id=%d indexlinkbefore=%d nodeid=%d\r\n", m.id, index,
               idValue(id));
        return nullptr;
    }
    m.nodes.push_back(node);
    return node;
}

// A ghost tree files one copy per road and one ghost per node. A path that meets itself could make
// the expansion fail with kErrKeyExists, which ends the processing of all manoeuvres and not just
// this one.
bool CPRoadGraphW::manouverPathIsSimple(const CPManouver& m) {
    for (std::size_t i = 1; i < m.links.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (m.links[i] == m.links[j]) {
                report("ERROR: Loop - repeated link: Manouver id=%d indexlink1=%d indexlink2=%d\r\n", m.id,
                       static_cast<int>(j) - 1, static_cast<int>(i) - 1);
                return false;
            }
    for (std::size_t i = 1; i < m.nodes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (m.nodes[i] == m.nodes[j]) {
                report("ERROR: Loop - repeated node: Manouver id=%d indexlinkbefore1=%d indexlinkbefore2=%d\r\n", m.id,
                       static_cast<int>(j) - 1, static_cast<int>(i) - 1);
                return false;
            }
    return true;
}

// Paths are grouped by first link and travel direction, so those in one tree share their start and
// via nodes. The first one filed fixes the relation code.
HRESULT CPRoadGraphW::fileManouver(CPManouver& m) {
    auto& paths = ghostPaths[m.links.front()->roadId];
    if (!paths) paths = std::make_unique<CPLinkGhostPaths>();
    auto& tree = m.directions[0] == 1 ? paths->backward : paths->forward;
    if (!tree) tree = std::make_unique<CPGhostPathTree>();
    if (!tree->manouvers.empty() && tree->manouvers.front()->relationCode != m.relationCode) {
        report("ERROR: Diffrent types: Manouver id=%d\r\n", m.id);
        return E_FAIL;
    }
    for (auto it = tree->manouvers.begin(); it != tree->manouvers.end(); ++it) {
        CPManouver& j = **it;
        if (j.links.size() > m.links.size() && isPrefix(m, j)) {
            report("FILTER: Sub-Manouver: Manouver1 id=%d Manouver2 id=%d\r\n", j.id, m.id);
            return E_FAIL;
        }
        if (j.links.size() < m.links.size() && isPrefix(j, m)) {
            // The tree holds pointers to manoeuvres owned by the graph, so j can still be read
            // after the erase. The iterator cannot, hence the return. E_FAIL counts the one
            // dropped of the pair, although m is now filed.
            tree->manouvers.erase(it);
            tree->manouvers.push_back(&m);
            report("FILTER: Sub-Manouver: Manouver1 id=%d Manouver2 id=%d\r\n", m.id, j.id);
            return E_FAIL;
        }
        if (j.links == m.links && j.nodes == m.nodes) {
            report("FILTER: Duplicated Manouver: Manouver1 id=%d Manouver2 id=%d\r\n", j.id, m.id);
            return E_FAIL;
        }
        if (isTied(j, m)) {
            report("FILTER: Tied-Manouver: Manouver1 id=%d Manouver2 id=%d\r\n", j.id, m.id);
            return E_FAIL;
        }
    }
    tree->manouvers.push_back(&m);
    return S_OK;
}

template <class STEP>
HRESULT CPRoadGraphW::forEachTree(STEP step) {
    // The backward tree of a link comes before the forward one, and new ghosts are numbered in
    // this order. Empty trees are passed over because steps read manouvers.front().
    for (auto& [first, paths] : ghostPaths) {
        for (CPGhostPathTree* tree : {paths->backward.get(), paths->forward.get()}) {
            if (!tree || tree->manouvers.empty()) continue;
            const HRESULT hr = step(*tree);
            if (failed(hr)) return hr;
        }
    }
    return S_OK;
}

// Works phase by phase over all trees, not tree by tree. Until mergeGhostTree, findNode and
// findLink do not see the ghosts; the ends must be collected before the merge empties the trees;
// and linkGhostTrees joins one tree to another, so it needs them all merged.
HRESULT CPRoadGraphW::processManouvers(base::CPLogFile* logFile) {
    manoeuvresProcessed = 1;
    log = logFile;
    int failures = 0;
    for (auto& m : manouvers)
        if (failed(checkManouvers(*m))) ++failures;
    if (!manouvers.empty())
        report("\r\n--- Erronous manouver count: %d/%d (%.2f%%)\r\n\r\n", failures, static_cast<int>(manouvers.size()),
               100.0 * failures / static_cast<double>(manouvers.size()));

    HRESULT hr = forEachTree([&](CPGhostPathTree& tree) {
        const bool prohibited = tree.manouvers.front()->relationCode == kManouverProhibited;
        bool firstOne = true;
        for (CPManouver* m : tree.manouvers) {
            HRESULT r = firstOne ? (prohibited ? createFirstProh(tree, *m) : createFirstMandatory(tree, *m))
                                 : (prohibited ? createNextProh(tree, *m) : createNextMandatory(tree, *m));
            if (failed(r)) return r;
            firstOne = false;
        }
        return S_OK;
    });
    if (failed(hr)) return hr;
    if (failed(hr = forEachTree([&](CPGhostPathTree& t) { return pruneGhostTree(t); }))) return hr;
    if (failed(hr = forEachTree([&](CPGhostPathTree& t) { return extendGhostExits(t); }))) return hr;
    if (failed(hr = forEachTree([&](CPGhostPathTree& t) { return pruneGhostTree(t); }))) return hr;
    base::ignoreResult(forEachTree([&](CPGhostPathTree& t) {
                           collectGhostEnds(t);
                           return S_OK;
                       }),
                       "every step answers S_OK, so the walk cannot fail");
    // Closing waits until the copying is done: copyLink takes over the attributes, so a link
    // closed earlier would hand the closure on to its copies in other trees.
    base::ignoreResult(forEachTree([&](CPGhostPathTree& t) {
                           closeFirstLink(t);
                           return S_OK;
                       }),
                       "every step answers S_OK, so the walk cannot fail");
    if (failed(hr = forEachTree([&](CPGhostPathTree& t) { return mergeGhostTree(t); }))) return hr;
    return linkGhostTrees();
}

// Makes one-way copies of the links by which the real node can be left, without the road arrived
// on and the next road of the path. Coming from A with B prohibited, a node with open roads A, B,
// C and D gets copies of C and D, unless their far ends have ghosts here.
HRESULT CPRoadGraphW::addGhostExits(CPGhostPathTree& tree, CPNodeW& real, CPNodeW& ghost, const CPLinkW& previous,
                                    const CPLinkW& next) {
    const std::vector<CPId> around(real.links.begin(), real.links.end());
    for (const CPId& id : around) {
        // Real nodes already list exits of ghosts that are not merged yet; looking those up would
        // end in kErrKeyMissing.
        if (isGhostId(id)) continue;
        CPLinkW* link = findLink(id);
        if (!link) return base::kErrKeyMissing;
        if (link->roadId == previous.roadId || link->roadId == next.roadId || !link->canLeave(real.key())) continue;
        const CPId other = link->fromNode == real.key() ? link->toNode : link->fromNode;
        if (tree.nodes.count(other)) continue;
        CPNodeW* far = findNode(other);
        if (!far) return base::kErrKeyMissing;
        CPLinkW* exit = copyLink(*link);
        exit->makeOneWay();
        exit->fromNode = ghost.ghostId;
        exit->toNode = other;
        ghost.append(exit->ghostId);
        far->append(exit->ghostId);
        if (!tree.links.try_emplace(link->roadId, exit).second) return base::kErrKeyExists;
        tree.exits.push_back(exit);
    }
    return S_OK;
}

// Joins the real start to a ghost of the via node. The copy of the first link keeps its
// orientation, so the side to close depends on the travel direction: travelled forward it is
// closed backward, and the reverse. Nothing can then return over it to the start.
HRESULT CPRoadGraphW::createFirstCommon(CPGhostPathTree& tree, const CPManouver& m) {
    CPLinkW& first = *m.links[0];
    CPNodeW& start = *m.nodes[0];
    CPNodeW& via = *m.nodes[1];
    const bool forward = m.directions[0] == 0;
    CPLinkW* g0 = copyLink(first);
    g0->attributes[1] |= forward ? kClosedBackward : kClosedForward;
    start.append(g0->ghostId);
    CPNodeW* gv = copyNode(via);
    gv->append(g0->ghostId);
    (forward ? g0->fromNode : g0->toNode) = start.key();
    (forward ? g0->toNode : g0->fromNode) = gv->ghostId;
    // Lets linkGhostTrees lead copies of this road from other trees into this ghost.
    ghostEntries[base::CPPairId(first.roadId, via.key())] = gv->ghostId;
    if (!tree.links.try_emplace(first.roadId, g0).second) return base::kErrKeyExists;
    if (!tree.nodes.try_emplace(via.key(), gv).second) return base::kErrKeyExists;
    return S_OK;
}

// The ghost passed in stands for m.nodes[from]. Each ghost gets its exits, then a copy of the next
// link leads on to the next ghost; the last link gets no copy, and that is the prohibition. Links
// A, B, C give exits without A and B at the first ghost, a copy of B, and exits without B and C at
// the second.
HRESULT CPRoadGraphW::continueProh(CPGhostPathTree& tree, const CPManouver& m, std::size_t from, CPNodeW* ghost) {
    const std::size_t n = m.links.size();
    CPNodeW* real = m.nodes[from];
    for (std::size_t i = from; i < n; ++i) {
        HRESULT hr = addGhostExits(tree, *real, *ghost, *m.links[i - 1], *m.links[i]);
        if (failed(hr)) return hr;
        if (i + 1 >= n) break;
        CPLinkW* gi = copyLink(*m.links[i]);
        gi->makeOneWay();
        ghost->putFront(gi->ghostId, gi->levelClass());
        gi->fromNode = ghost->ghostId;
        CPNodeW* gn = copyNode(*m.nodes[i + 1]);
        gn->append(gi->ghostId);
        gi->toNode = gn->ghostId;
        ghost = gn;
        real = m.nodes[i + 1];
        if (!tree.links.try_emplace(m.links[i]->roadId, gi).second) return base::kErrKeyExists;
        if (!tree.nodes.try_emplace(real->key(), gn).second) return base::kErrKeyExists;
    }
    return S_OK;
}

// Lays a chain without exits. Its last copy ends at the real node m.nodes[n], where traffic
// returns to the ordinary network.
HRESULT CPRoadGraphW::continueMandatory(CPGhostPathTree& tree, const CPManouver& m, std::size_t from, CPNodeW* ghost) {
    const std::size_t n = m.links.size();
    for (std::size_t i = from; i < n; ++i) {
        CPLinkW* gi = copyLink(*m.links[i]);
        gi->makeOneWay();
        ghost->append(gi->ghostId);
        gi->fromNode = ghost->ghostId;
        if (i + 1 < n) {
            CPNodeW* gn = copyNode(*m.nodes[i + 1]);
            gn->append(gi->ghostId);
            gi->toNode = gn->ghostId;
            ghost = gn;
            if (!tree.nodes.try_emplace(m.nodes[i + 1]->key(), gn).second) return base::kErrKeyExists;
        } else {
            CPNodeW& end = *m.nodes[n];
            end.append(gi->ghostId);
            gi->toNode = end.key();
        }
        if (!tree.links.try_emplace(m.links[i]->roadId, gi).second) return base::kErrKeyExists;
    }
    return S_OK;
}

HRESULT CPRoadGraphW::createFirstProh(CPGhostPathTree& tree, const CPManouver& m) {
    const HRESULT hr = createFirstCommon(tree, m);
    if (failed(hr)) return hr;
    return continueProh(tree, m, 1, tree.nodes.at(m.nodes[1]->key()));
}

HRESULT CPRoadGraphW::createFirstMandatory(CPGhostPathTree& tree, const CPManouver& m) {
    const HRESULT hr = createFirstCommon(tree, m);
    if (failed(hr)) return hr;
    return continueMandatory(tree, m, 1, tree.nodes.at(m.nodes[1]->key()));
}

// Skips the leading links that have copies in the tree. With links A, B expanded, prohibiting A, C
// finds C among the exits and withdraws it; prohibiting A, C, D finds no copy of D, so exit C is
// led to a new ghost and the path goes on from there.
HRESULT CPRoadGraphW::createNextProh(CPGhostPathTree& tree, const CPManouver& m) {
    const std::size_t n = m.links.size();
    std::size_t i = 1;
    while (i < n && tree.links.count(m.links[i]->roadId)) ++i;
    if (i == n) {
        CPLinkW* last = tree.links.at(m.links[n - 1]->roadId);
        const auto exit = std::find(tree.exits.begin(), tree.exits.end(), last);
        if (exit == tree.exits.end()) {
            report("CRITICAL ERROR: CPRoadGraphW::createNextProh(2): Manouver id=%d\r\n", m.id);
            return E_FAIL;
        }
        // Taken off the exits at once so that it is not extended; closed both ways, it stays in
        // the tree until pruneGhostTree unlinks it.
        tree.exits.erase(exit);
        last->attributes[1] |= kClosedForward | kClosedBackward;
        return S_OK;
    }
    CPLinkW* q = tree.links.at(m.links[i - 1]->roadId);
    CPNodeW& real = *m.nodes[i];
    CPNodeW* gn = copyNode(real);
    real.remove(q->ghostId);
    gn->putFront(q->ghostId, q->levelClass());
    q->toNode = gn->ghostId;
    tree.exits.remove(q);
    CPNodeW* ghost = gn;
    if (!tree.nodes.try_emplace(real.key(), gn).second) return base::kErrKeyExists;
    return continueProh(tree, m, i, ghost);
}

// The new path branches off at the node before its first link without a copy. That node must
// already have a ghost, which gets a further way out.
HRESULT CPRoadGraphW::createNextMandatory(CPGhostPathTree& tree, const CPManouver& m) {
    const std::size_t n = m.links.size();
    std::size_t i = 1;
    while (i < n && tree.links.count(m.links[i]->roadId)) ++i;
    if (i == n) return S_OK;
    const auto ghost = tree.nodes.find(m.nodes[i]->key());
    if (ghost == tree.nodes.end()) return base::kErrKeyMissing;
    return continueMandatory(tree, m, i, ghost->second);
}

// Detaches the copy from both ends before dropping it. The entry is erased last, because callers
// pass the key stored in that same entry as roadKey.
HRESULT CPRoadGraphW::removeGhostLink(CPGhostPathTree& tree, const CPId& roadKey) {
    const auto it = tree.links.find(roadKey);
    if (it == tree.links.end()) return E_FAIL;
    CPLinkW* link = it->second;
    for (const CPId& end : {link->fromNode, link->toNode}) {
        CPNodeW* node = findNode(end);
        if (!node) {
            for (auto& [key, ghost] : tree.nodes)
                if (ghost->ghostId == end) node = ghost;
        }
        if (!node) return E_FAIL;
        node->remove(link->ghostId);
    }
    tree.exits.remove(link);
    tree.links.erase(it);
    return S_OK;
}

// Removes copies closed both ways, then ghosts with fewer than two links, which lead nowhere.
// Dropping a link can leave the ghost at its other end loose in turn, so the search restarts after
// each removal and a dead branch vanishes back to its last fork.
HRESULT CPRoadGraphW::pruneGhostTree(CPGhostPathTree& tree) {
    for (;;) {
        const auto closed = std::find_if(tree.links.begin(), tree.links.end(), [](const auto& entry) {
            return entry.second->closedForward() && entry.second->closedBackward();
        });
        if (closed == tree.links.end()) break;
        const HRESULT hr = removeGhostLink(tree, closed->first);
        if (failed(hr)) return hr;
    }
    for (;;) {
        const auto loose = std::find_if(tree.nodes.begin(), tree.nodes.end(),
                                        [](const auto& entry) { return entry.second->links.size() < 2; });
        if (loose == tree.nodes.end()) break;
        if (loose->second->links.size() == 1) {
            const CPId ghostLink = loose->second->links.front();
            const auto link = std::find_if(tree.links.begin(), tree.links.end(),
                                           [&](const auto& entry) { return entry.second->ghostId == ghostLink; });
            if (link == tree.links.end()) return E_FAIL;
            const HRESULT hr = removeGhostLink(tree, link->first);
            if (failed(hr)) return hr;
        }
        tree.nodes.erase(loose);
    }
    return S_OK;
}

const CPLinkW* CPRoadGraphW::findOpenLink(const CPNodeW& from, const CPNodeW& target) const {
    if (from.key() == target.key()) return nullptr;
    for (const CPId& id : from.links) {
        if (!target.holds(id)) continue;
        const CPLinkW* link = links.get(id);
        if (!link) return nullptr;
        if (link->canLeave(from.key())) return link;
    }
    return nullptr;
}

// An exit may end at a real node from which an open link leads straight back to a real node that
// has a ghost in this tree. That end is replaced by a ghost, so traffic stays in the ghost network
// longer. The loop ends because each change retires an exit and a tree copies a road only once.
HRESULT CPRoadGraphW::extendGhostExits(CPGhostPathTree& tree) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (CPLinkW* exit : tree.exits) {
            CPNodeW* far = findNode(exit->toNode);
            if (!far) return base::kErrKeyMissing;
            const CPLinkW* open = nullptr;
            for (const auto& [realKey, ghost] : tree.nodes) {
                const CPNodeW* real = findNode(realKey);
                if (!real) continue;
                const CPLinkW* candidate = findOpenLink(*far, *real);
                if (candidate && !tree.links.count(candidate->roadId)) {
                    open = candidate;
                    break;
                }
            }
            if (!open) continue;
            // A real node has one ghost per tree, so an existing ghost is reused and gets no
            // further exits.
            const auto known = tree.nodes.find(far->key());
            far->remove(exit->ghostId);
            if (known == tree.nodes.end()) {
                CPNodeW* ghost = copyNode(*far);
                ghost->putFront(exit->ghostId, exit->levelClass());
                exit->toNode = ghost->ghostId;
                if (!tree.nodes.try_emplace(far->key(), ghost).second) return base::kErrKeyExists;
                const HRESULT hr = addGhostExits(tree, *far, *ghost, *exit, *open);
                if (failed(hr)) return hr;
            } else {
                known->second->putFront(exit->ghostId, exit->levelClass());
                exit->toNode = known->second->ghostId;
            }
            tree.exits.remove(exit);
            changed = true;
            break;
        }
    }
    return S_OK;
}

// Ends at the start node are left out, since the entry copy is attached there to let traffic in.
void CPRoadGraphW::collectGhostEnds(CPGhostPathTree& tree) {
    const CPId start = tree.manouvers.front()->nodes[0]->key();
    for (const auto& [key, link] : tree.links) {
        if (!isGhostId(link->fromNode) && link->fromNode != start)
            ghostEnds.emplace_back(link->ghostId, link->fromNode);
        if (!isGhostId(link->toNode) && link->toNode != start) ghostEnds.emplace_back(link->ghostId, link->toNode);
    }
}

// With the copy in place, the real first link is closed towards the via node. The flag is the
// opposite of the copy's: for direction 0 the original is closed forward and the copy backward.
void CPRoadGraphW::closeFirstLink(CPGhostPathTree& tree) {
    const CPManouver& m = *tree.manouvers.front();
    m.links[0]->attributes[1] |= m.directions[0] == 1 ? kClosedBackward : kClosedForward;
}

// Files the ghosts in the graph under their ghost ids and notes which copies each road has. The
// tree holds plain pointers, so clearing it destroys nothing.
HRESULT CPRoadGraphW::mergeGhostTree(CPGhostPathTree& tree) {
    for (auto& [key, node] : tree.nodes) {
        const CPId id = node->ghostId;
        if (!nodes.insert(id, node)) return base::kErrKeyExists;
    }
    tree.nodes.clear();
    tree.exits.clear();
    for (auto& [key, link] : tree.links) {
        const CPId id = link->ghostId;
        roadToGhostLinks.push_back({link->roadId, id});
        if (!links.insert(id, link)) return base::kErrKeyExists;
    }
    tree.links.clear();
    return S_OK;
}

// An exit can be a copy of a road that begins a manoeuvre of another tree. If one tree has an exit
// over C to node W, and C, D is prohibited at W, the exit must end in the ghost of W made for C,
// or traffic would miss that prohibition.
HRESULT CPRoadGraphW::linkGhostTrees() {
    for (const base::CPPairId& end : ghostEnds) {
        CPLinkW* ghostLink = findLink(end.first);
        if (!ghostLink) return base::kErrKeyMissing;
        const auto entry = ghostEntries.find(base::CPPairId(ghostLink->roadId, end.second));
        if (entry == ghostEntries.end()) continue;
        CPNodeW* real = findNode(end.second);
        if (!real) return base::kErrKeyMissing;
        CPNodeW* ghost = findNode(entry->second);
        // The entry ghost may have been pruned; the link then keeps its real end.
        if (!ghost) continue;
        real->remove(end.first);
        ghost->append(end.first);
        ghostLink->toNode = entry->second;
    }
    return S_OK;
}

}  // namespace manager
