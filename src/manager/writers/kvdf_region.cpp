#include "manager/writers/kvdf_region.h"

#include "base/codec/bit_field.h"
#include "base/codec/packed_record.h"
#include "base/memory/block_memory.h"
#include "base/parallel.h"
#include "base/text/cp_string.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

// Gives a vector's storage back: clearing it, or assigning it an empty list,
// keeps its capacity, which the inner regions of a large tree would hold to
// the end of the file.
template <class T>
void release(std::vector<T>& entries) {
    std::vector<T>().swap(entries);
}

}  // namespace

// ---- the objects of a region by index

CPRegionObjectIndex::CPRegionObjectIndex(std::initializer_list<value_type> entries) { *this = entries; }

CPRegionObjectIndex& CPRegionObjectIndex::operator=(std::initializer_list<value_type> entries) {
    objects_.clear();
    taken_.clear();
    count_ = 0;
    for (const value_type& entry : entries) emplace(entry.first, entry.second);
    return *this;
}

std::size_t CPRegionObjectIndex::firstTakenFrom(std::size_t slot) const {
    while (slot < taken_.size() && !taken_[slot]) ++slot;
    return slot;
}

CPRegionObjectIndex::const_iterator& CPRegionObjectIndex::const_iterator::operator++() {
    slot_ = index_->firstTakenFrom(slot_ + 1);
    return *this;
}

CPRegionObjectIndex::const_iterator& CPRegionObjectIndex::const_iterator::operator--() {
    do --slot_;
    while (!index_->taken_[slot_]);
    return *this;
}

std::size_t CPRegionObjectIndex::slotOf(std::int32_t index) {
    if (index < 1 || index > kMaxObjectsPerRegion) throw std::out_of_range("no such index in a region");
    const auto slot = static_cast<std::size_t>(index - 1);
    if (slot >= objects_.size()) {
        objects_.resize(slot + 1, nullptr);
        taken_.resize(slot + 1, false);
    }
    return slot;
}

bool CPRegionObjectIndex::emplace(std::int32_t index, CPSpatialObjectW* object) {
    if (index < 1 || index > kMaxObjectsPerRegion) return false;
    const std::size_t slot = slotOf(index);
    if (taken_[slot]) return false;
    objects_[slot] = object;
    taken_[slot] = true;
    ++count_;
    return true;
}

bool CPRegionObjectIndex::adopt(std::vector<CPSpatialObjectW*>&& objects) {
    if (count_ != 0 || objects.size() > static_cast<std::size_t>(kMaxObjectsPerRegion)) return false;
    taken_.assign(objects.size(), true);
    objects_ = std::move(objects);
    count_ = objects_.size();
    return true;
}

CPSpatialObjectW*& CPRegionObjectIndex::operator[](std::int32_t index) {
    const std::size_t slot = slotOf(index);
    if (!taken_[slot]) {
        taken_[slot] = true;
        ++count_;
    }
    return objects_[slot];
}

CPSpatialObjectW* CPRegionObjectIndex::at(std::int32_t index) const {
    const auto slot = static_cast<std::size_t>(index) - 1;
    if (index < 1 || slot >= taken_.size() || !taken_[slot]) throw std::out_of_range("no object at this index");
    return objects_[slot];
}

// ---- regions

CPKVDFRegion::CPKVDFRegion(GhostStore& ghostStore, std::uint8_t volumeId, std::int32_t cap, std::int32_t splitMode,
                           CPKVDFRegion* parentRegion)
    : parent(parentRegion), capacity(cap), mode(splitMode), ghostStore_(ghostStore), volumeId_(volumeId) {}

HRESULT CPKVDFRegion::addObject(CPSpatialObjectW* object) {
    if (!object) return base::E_POINTER;
    addObject(object, object->getBoundingBox());
    return S_OK;
}

void CPKVDFRegion::addObject(CPSpatialObjectW* object, const SPBoxW& box) {
    sorted.push_back({object->getCenter(), box, object});
    boundingBox.widen(box);
}

HRESULT CPKVDFRegion::sortObjects() {
    std::vector<std::int64_t> ids;
    ids.reserve(sorted.size());
    for (const auto& entry : sorted) ids.push_back(entry.object()->id.asInt64());
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return base::kErrKeyExists;
    splitOnY = axisOf(boundingBox);
    // Placing appended one entry at a time; the slack goes before the split
    // copies the entries into the children.
    sorted.shrink_to_fit();
    return S_OK;
}

void CPKVDFRegion::splitDepthFirst(int stalled, GhostStore& store) {
    int leftStalled = 0, rightStalled = 0;
    if (!splitOnce(stalled, store, leftStalled, rightStalled, false)) return;
    left->splitDepthFirst(leftStalled, store);
    right->splitDepthFirst(rightStalled, store);
}

namespace {

/// Below this many entries a piece of a wide split is not worth a thread.
constexpr std::size_t kWidePiece = 1 << 13;

/// How many pieces a pass over `count` items of a split falls into: one
/// unless the split is wide, else enough to go round the threads.
std::size_t piecesOf(std::size_t count, bool wide) {
    if (!wide) return 1;
    return std::clamp<std::size_t>(count / kWidePiece, 1, 4 * std::size_t{base::workerCount()});
}

/// Calls `work(piece, begin, end)` for the pieces of [0, count), side by
/// side when there are several.
template <class Work>
void forPieces(std::size_t count, std::size_t pieces, const Work& work) {
    const std::size_t step = (count + pieces - 1) / std::max<std::size_t>(pieces, 1);
    const auto one = [&](std::size_t piece) {
        const std::size_t begin = std::min(count, piece * step);
        work(piece, begin, std::min(count, begin + step));
    };
    if (pieces <= 1) {
        one(0);
        return;
    }
    base::parallelFor(pieces, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t piece = first; piece < last; ++piece) one(piece);
    });
}

/// Appends the pieces' lists to `to` in the order of the pieces.
template <class T>
void appendInOrder(std::vector<T>& to, std::vector<std::vector<T>>& pieces) {
    std::size_t total = to.size();
    for (const auto& piece : pieces) total += piece.size();
    if (to.empty() && pieces.size() == 1) {
        to.swap(pieces.front());
        return;
    }
    to.reserve(total);
    for (auto& piece : pieces) to.insert(to.end(), piece.begin(), piece.end());
}

/// Parts `entries` in place, those that go right behind the others, each
/// side keeping its order; returns how many stay on the left. The right
/// side's entries wait aside while the left side's close up: each piece
/// closes up its own, the pieces' then move down one after another (each
/// only ever to a lower place), and the right side's follow.
template <class Entry, class ToRight>
std::size_t partInPlace(std::span<Entry> entries, const ToRight& toRight, std::size_t pieces) {
    const std::size_t n = entries.size();
    const std::size_t step = (n + pieces - 1) / std::max<std::size_t>(pieces, 1);
    std::vector<std::size_t> rightsBefore(pieces + 1, 0);
    forPieces(n, pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
        rightsBefore[piece + 1] =
            static_cast<std::size_t>(std::count_if(entries.begin() + static_cast<std::ptrdiff_t>(begin),
                                                   entries.begin() + static_cast<std::ptrdiff_t>(end), toRight));
    });
    for (std::size_t piece = 0; piece < pieces; ++piece) rightsBefore[piece + 1] += rightsBefore[piece];
    const std::size_t kept = n - rightsBefore[pieces];
    std::vector<Entry> aside(rightsBefore[pieces]);
    std::vector<std::size_t> leftsOf(pieces, 0);
    forPieces(n, pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
        std::size_t right = rightsBefore[piece], left = begin;
        for (std::size_t i = begin; i < end; ++i) {
            if (toRight(entries[i]))
                aside[right++] = entries[i];
            else
                entries[left++] = entries[i];
        }
        leftsOf[piece] = left - begin;
    });
    for (std::size_t piece = 1, at = leftsOf[0]; piece < pieces; at += leftsOf[piece++]) {
        const std::size_t start = std::min(n, piece * step);
        // Where nothing before the piece went right, its entries stand where they belong.
        if (start == at) continue;
        const auto from = entries.begin() + static_cast<std::ptrdiff_t>(start);
        std::copy(from, from + static_cast<std::ptrdiff_t>(leftsOf[piece]),
                  entries.begin() + static_cast<std::ptrdiff_t>(at));
    }
    forPieces(aside.size(), pieces, [&](std::size_t, std::size_t begin, std::size_t end) {
        std::copy(aside.begin() + static_cast<std::ptrdiff_t>(begin), aside.begin() + static_cast<std::ptrdiff_t>(end),
                  entries.begin() + static_cast<std::ptrdiff_t>(kept + begin));
    });
    return kept;
}

}  // namespace

// The top of each tree grows a level at a time, until the tree has enough
// subtrees to go round the threads; each subtree then grows depth first on
// one thread, whose heap takes back what its own splits gave up. The trees
// of several roots grow their levels together: the regions of a step split
// side by side, but for the large ones of a tree whose level is still
// narrower than the threads, which split one after another, each across the
// threads. The subtrees of all the trees then share one pass. Every split
// makes its ghosts into a store of its own, handed to the file's store
// afterwards. Every region splits as it would in one walk of its tree, so
// the trees do not depend on the threads; only the order in which the store
// owns the ghosts does.
namespace {
constexpr std::size_t kSubtrees = 64;
}  // namespace

HRESULT CPKVDFRegion::split(CPByteArena* store) {
    CPKVDFRegion* const self = this;
    return splitAll(std::span(&self, 1), store);
}

HRESULT CPKVDFRegion::splitAll(std::span<CPKVDFRegion* const> roots, CPByteArena* store) {
    struct Pending {
        CPKVDFRegion* region;
        int stalled;
    };
    struct Outcome {
        GhostStore ghosts;
        bool split = false;
        int leftStalled = 0, rightStalled = 0;
    };
    // Each tree's current level; a tree whose level is wide enough, or that
    // is done, leaves its level's regions to the depth-first pass.
    std::vector<std::vector<Pending>> levels;
    for (CPKVDFRegion* root : roots) levels.push_back({{root, 0}});
    std::vector<Pending> subtrees;
    for (;;) {
        struct Item {
            std::size_t tree;
            Pending at;
            bool wide;
        };
        std::vector<Item> items;
        for (std::size_t t = 0; t < levels.size(); ++t) {
            if (levels[t].size() >= kSubtrees) {
                subtrees.insert(subtrees.end(), levels[t].begin(), levels[t].end());
                levels[t].clear();
            }
            const bool narrowLevel = levels[t].size() < base::workerCount();
            for (const Pending& at : levels[t])
                items.push_back({t, at, narrowLevel && piecesOf(at.region->owned().size(), true) > 1});
            levels[t].clear();
        }
        if (items.empty()) break;
        std::vector<Outcome> outcomes(items.size());
        const auto splitAt = [&](std::size_t i) {
            Outcome& o = outcomes[i];
            const Pending& at = items[i].at;
            o.split = at.region->splitOnce(at.stalled, o.ghosts, o.leftStalled, o.rightStalled, items[i].wide);
        };
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].wide) splitAt(i);
        base::parallelFor(items.size(), 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                if (!items[i].wide) splitAt(i);
        });
        for (std::size_t i = 0; i < items.size(); ++i) {
            Outcome& o = outcomes[i];
            CPKVDFRegion* region = items[i].at.region;
            std::move(o.ghosts.begin(), o.ghosts.end(), std::back_inserter(region->ghostStore_));
            if (!o.split) continue;
            levels[items[i].tree].push_back({region->left.get(), o.leftStalled});
            levels[items[i].tree].push_back({region->right.get(), o.rightStalled});
        }
        if (store) store->dropResident();
    }
    // A subtree's ghosts join the file's store as soon as the subtree is
    // done, in whatever order the subtrees finish: the store only owns them,
    // and a country's millions of them are not held twice.
    std::mutex storing;
    base::parallelFor(subtrees.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            GhostStore ghosts;
            subtrees[i].region->splitDepthFirst(subtrees[i].stalled, ghosts);
            {
                const std::lock_guard<std::mutex> hold(storing);
                GhostStore& to = subtrees[i].region->ghostStore_;
                std::move(ghosts.begin(), ghosts.end(), std::back_inserter(to));
            }
            GhostStore().swap(ghosts);
            if (store) store->dropResident();
        }
    });
    // What the subtrees' splits gave up stands in the threads' heaps, where
    // the next split finds it again; the file's writer returns the pages
    // once every layer is split (a trim walks every heap under its lock, and
    // slows as the heaps fragment, too slow for each layer).
    return S_OK;
}

// `stalled` counts the splits in a row that sent every object to one side.
// Two of them mean that both axes were tried (or the rectangle no longer
// changes): the objects share one centre, and the region keeps them.
// A wide split spreads its passes over the entries across the threads, for
// the few regions at the top of a large tree; it gives what a narrow one
// does, in the same order.
bool CPKVDFRegion::splitOnce(int stalled, GhostStore& store, int& leftStalled, int& rightStalled, bool wide) {
    const std::span<SPEntry<CPSpatialObjectW>> entries = owned();
    const std::size_t n = entries.size() + ghosts.size();
    if (n <= static_cast<std::size_t>(capacity) || stalled >= 2) return false;

    left = std::make_unique<CPKVDFRegion>(ghostStore_, volumeId_, capacity, mode, this);
    right = std::make_unique<CPKVDFRegion>(ghostStore_, volumeId_, capacity, mode, this);

    // The split value: the key of element floor(size / 2), counted from 1,
    // in ascending key order. A region with fewer than two owned objects
    // splits at the median of all its keys.
    std::vector<std::int32_t> keys;
    if (entries.size() >= 2) {
        keys.resize(entries.size());
        forPieces(entries.size(), piecesOf(entries.size(), wide), [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) keys[i] = keyOf(entries[i].center());
        });
    } else {
        for (const auto& entry : entries) keys.push_back(keyOf(entry.center()));
        for (const auto& entry : ghosts) keys.push_back(keyOf(entry.center()));
    }
    const std::size_t nth = std::max<std::size_t>(keys.size() / 2, 1) - 1;
    std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(nth), keys.end());
    const std::int32_t a = keys[nth];
    std::vector<std::int32_t>().swap(keys);

    SPBoxW l = boundingBox, r = boundingBox;
    if (splitOnY) {
        l.maxY = a;
        r.minY = a + 1;
    } else {
        l.maxX = a;
        r.minX = a + 1;
    }
    left->boundingBox = l;
    right->boundingBox = r;
    left->splitOnY = axisOf(l);
    right->splitOnY = axisOf(r);

    const auto toRight = [&](const auto& entry) { return keyOf(entry.center()) > a; };
    const std::size_t kept = partInPlace(entries, toRight, piecesOf(entries.size(), wide));
    left->ownRange(entries.first(kept));
    right->ownRange(entries.subspan(kept));
    ownRange({});

    // An object reaching into the other child leaves a ghost there; its box
    // tells cheaply which objects cannot. A ghost answers with the box and
    // centre of the object it stands for, so its entry takes them over. The
    // owned objects' ghosts come first in each child, in the order of their
    // objects, then those of the ghosts passed on. Each piece of a pass
    // keeps its ghosts apart, and the pieces' join the children in order.
    using GhostList = std::vector<SPEntry<CPGhostW>>;
    const auto ghostIn = [](const CPKVDFRegion& other, const auto& entry, GhostList& to, GhostStore& made) {
        if (entry.box.intersects(other.boundingBox) && entry.object()->intersects(other.boundingBox)) {
            made.push_back(entry.object()->createGhost());
            to.push_back({entry.center(), entry.box, made.back().get()});
        }
    };
    const auto ghostsOfOwned = [&](std::span<const SPEntry<CPSpatialObjectW>> from, CPKVDFRegion& other) {
        const std::size_t pieces = piecesOf(from.size(), wide);
        std::vector<GhostList> made(pieces);
        std::vector<GhostStore> stores(pieces);
        forPieces(from.size(), pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) ghostIn(other, from[i], made[piece], stores[piece]);
        });
        appendInOrder(other.ghosts, made);
        for (GhostStore& piece : stores) std::move(piece.begin(), piece.end(), std::back_inserter(store));
    };
    ghostsOfOwned(left->range_, *right);
    ghostsOfOwned(right->range_, *left);
    {
        const std::size_t pieces = piecesOf(ghosts.size(), wide);
        std::vector<GhostList> toLeft(pieces), toRight(pieces);
        std::vector<GhostStore> stores(pieces);
        forPieces(ghosts.size(), pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const auto& entry = ghosts[i];
                const bool goesRight = keyOf(entry.center()) > a;
                (goesRight ? toRight : toLeft)[piece].push_back(entry);
                ghostIn(goesRight ? *left : *right, entry, (goesRight ? toLeft : toRight)[piece], stores[piece]);
            }
        });
        appendInOrder(left->ghosts, toLeft);
        appendInOrder(right->ghosts, toRight);
        for (GhostStore& piece : stores) std::move(piece.begin(), piece.end(), std::back_inserter(store));
    }
    release(ghosts);

    const std::size_t leftCount = left->range_.size() + left->ghosts.size();
    const std::size_t rightCount = right->range_.size() + right->ghosts.size();
    leftStalled = leftCount == n ? stalled + 1 : 0;
    rightStalled = rightCount == n ? stalled + 1 : 0;
    return true;
}

namespace {

HRESULT renumber(CPKVDFRegion& region, std::int32_t& counter, std::vector<CPKVDFRegion*>& list, bool data,
                 const char16_t* title) {
    if (counter > kMaxRegionNumber) {
        base::reportLogicError(u"Błąd: Zbyt wiele regionów", title);
        return E_FAIL;
    }
    if (region.hasData() == data) {
        region.number = counter++;
        list.push_back(&region);
    }
    HRESULT hr = S_OK;
    if (region.left && failed(hr = renumber(*region.left, counter, list, data, title))) return hr;
    if (region.right && failed(hr = renumber(*region.right, counter, list, data, title))) return hr;
    return S_OK;
}

}  // namespace

HRESULT CPKVDFRegion::renumDataRegion(std::int32_t& counter, std::vector<CPKVDFRegion*>& list) {
    return renumber(*this, counter, list, true, u"CPKVDFRegion::renumDataRegion");
}

HRESULT CPKVDFRegion::renumEmptyRegion(std::int32_t& counter, std::vector<CPKVDFRegion*>& list) {
    return renumber(*this, counter, list, false, u"CPKVDFRegion::renumEmptyRegion");
}

std::vector<CPKVDFRegion*> CPKVDFRegion::inPreOrder(std::span<CPKVDFRegion* const> roots) {
    std::vector<CPKVDFRegion*> regions;
    for (CPKVDFRegion* root : roots) {
        const std::vector<CPKVDFRegion*> tree = root->inPreOrder();
        regions.insert(regions.end(), tree.begin(), tree.end());
    }
    return regions;
}

std::vector<CPKVDFRegion*> CPKVDFRegion::inPreOrder() {
    std::vector<CPKVDFRegion*> regions;
    for (std::vector<CPKVDFRegion*> pending{this}; !pending.empty();) {
        CPKVDFRegion* region = pending.back();
        pending.pop_back();
        regions.push_back(region);
        if (region->right) pending.push_back(region->right.get());
        if (region->left) pending.push_back(region->left.get());
    }
    return regions;
}

namespace {

/// The ranges that a run of regions holds of one array, which stand side by
/// side in the order of the tree; their pages go back at once after the run.
template <class T>
struct SPRunPiece {
    T* first = nullptr;
    std::size_t count = 0;
    bool adjoining = true;

    void take(std::span<T> range) {
        if (range.empty()) return;
        if (!first) first = range.data();
        adjoining = adjoining && range.data() == first + count;
        count += range.size();
    }
    void returnPages() const {
        if (first && adjoining) base::returnPagesOf(first, std::span<T>(first, count).size_bytes());
    }
};

}  // namespace

// Each object is numbered in the one region that owns it, each ghost in the
// one that holds it, so runs of regions are numbered side by side. Each run
// notes the ids that register apart; the file's translation takes them run
// after run, as one walk of the tree would have added them. The first
// failure in the order of the tree is the answer.
HRESULT CPKVDFRegion::renumObjectIds(CPIdTranslation& translation) {
    // Runs of a few regions, so that a small file's also go round the threads.
    // The runs are numbered a wave at a time and their ids then join the
    // translation: a country's layer's noted ids all at once would stand
    // beside the translation they go to.
    constexpr std::size_t kRun = 8;
    constexpr std::size_t kRunsInWave = 32;
    const std::vector<CPKVDFRegion*> regions = inPreOrder();
    const std::size_t runs = (regions.size() + kRun - 1) / kRun;
    std::vector<HRESULT> results(regions.size(), S_OK);
    std::vector<std::unique_ptr<CPIdTranslation>> noted(runs);
    for (std::size_t wave = 0; wave < runs; wave += kRunsInWave) {
        const std::size_t waveEnd = std::min(runs, wave + kRunsInWave);
        base::parallelFor(waveEnd - wave, 1, [&](std::size_t firstRun, std::size_t endRun) {
            for (std::size_t run = wave + firstRun; run < wave + endRun; ++run) {
                const std::size_t begin = run * kRun, end = std::min(regions.size(), begin + kRun);
                // The leaves' ranges of the root's array stand side by side in
                // the order of the tree, so a run owns one piece of it, whose
                // pages go back once the run is numbered: one call for the run,
                // as each call stops every thread a moment.
                SPRunPiece<SPEntry<CPSpatialObjectW>> entries;
                for (std::size_t i = begin; i < end; ++i) entries.take(regions[i]->owned());
                noted[run] = std::make_unique<CPIdTranslation>();
                noted[run]->noteOnly();
                for (std::size_t i = begin; i < end; ++i) {
                    results[i] = regions[i]->renumOwnObjects(*noted[run]);
                    if (failed(results[i])) break;
                }
                entries.returnPages();
            }
        });
        for (std::size_t run = wave; run < waveEnd; ++run) {
            const std::size_t begin = run * kRun, end = std::min(regions.size(), begin + kRun);
            for (std::size_t i = begin; i < end; ++i)
                if (failed(results[i])) return results[i];
            if (const HRESULT hr = noted[run]->addNotedTo(translation); failed(hr)) return hr;
            noted[run].reset();
        }
    }
    // The tree's entries stand in the root's array, which goes once every
    // region has been numbered.
    release(sorted);
    return S_OK;
}

// Objects are numbered by feature code, the larger ones of a code first;
// those that agree in both keep the order in which the region holds them.
std::vector<CPSpatialObjectW*> CPKVDFRegion::numberingOrder() const {
    struct Item {
        CPSpatialObjectW* object;
        std::uint16_t code;
        std::uint32_t size;
    };
    std::vector<Item> items;
    items.reserve(owned().size() + ghosts.size());
    const auto collect = [&](CPSpatialObjectW* object, const SPBoxW& box) {
        items.push_back({object, object->featureCode, std::max(box.width(), box.height())});
    };
    for (const auto& entry : owned()) collect(entry.object(), entry.box);
    for (const auto& entry : ghosts) collect(entry.object(), entry.box);
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.code != b.code) return a.code < b.code;
        return a.size > b.size;
    });
    std::vector<CPSpatialObjectW*> order;
    order.reserve(items.size());
    for (const Item& item : items) order.push_back(item.object);
    return order;
}

HRESULT CPKVDFRegion::renumOwnObjects(CPIdTranslation& translation) {
    std::vector<CPSpatialObjectW*> order = kept_.empty() ? numberingOrder() : std::move(kept_);
    kept_ = {};
    if (order.size() > static_cast<std::size_t>(kMaxObjectsPerRegion)) {
        constexpr const char16_t* kTitle = u"CPKVDFRegion::renumObjectIds";
        base::reportLogicError(u"Zbyt wiele obiektów w regionie!", kTitle);
        base::CPString text;
        text.format(u"Layer = %d\r\nRegion = %d\r\nMaxObj = %d", 0, number, kMaxObjectsPerRegion);
        base::reportLogicError(text, kTitle);
        return kErrObjectsShareOneSpot;
    }
    std::int32_t index = 0;
    for (CPSpatialObjectW* object : order) {
        ++index;
        const std::uint32_t id =
            makeObjectId(static_cast<std::uint32_t>(number), static_cast<std::uint32_t>(index), volumeId_);
        const HRESULT hr = object->setFinalId(id, translation);
        if (failed(hr)) return hr;
        ++featureCodeTable[object->featureCode];
    }
    // The order becomes the index itself, index 1 first, so numbering adds
    // no second copy of it; an index that holds objects already takes the
    // new ones one by one.
    if (indexedObjects.empty()) {
        indexedObjects.adopt(std::move(order));
    } else {
        index = 0;
        for (CPSpatialObjectW* object : order) indexedObjects.emplace(++index, object);
    }
    ownRange({});
    release(ghosts);
    return S_OK;
}

// The objects resolve their references on their own, the regions side by
// side; the first failure in the order of the trees is the answer.
HRESULT CPKVDFRegion::resolveReferences(const CPIdTranslation& translation) {
    CPKVDFRegion* const self = this;
    return resolveReferences(std::span(&self, 1), translation);
}

HRESULT CPKVDFRegion::resolveReferences(std::span<CPKVDFRegion* const> roots, const CPIdTranslation& translation) {
    const std::vector<CPKVDFRegion*> regions = inPreOrder(roots);
    std::vector<HRESULT> results(regions.size(), S_OK);
    base::parallelFor(regions.size(), 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            for (const auto& entry : regions[i]->indexedObjects) {
                results[i] = entry.second->resolveReferences(translation);
                if (failed(results[i])) break;
            }
    });
    for (const HRESULT hr : results)
        if (failed(hr)) return hr;
    return S_OK;
}

namespace {

std::uint32_t diff(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b);
}

}  // namespace

// A region's box table and its objects' geometry, made on a helper thread
// and not yet the region's.
struct CPKVDFRegion::SPEncodedRegion {
    SPRegionGeometryConfig config;
    std::vector<std::uint8_t> bytes;  // the objects' encodings, one after another
    std::vector<std::size_t> ends;    // where each object's encoding ends in `bytes`
    std::vector<HRESULT> results;     // S_FALSE: the object encodes only in the region's own thread
    std::vector<SPBoxW> boxes;        // the box table's boxes, in the order of the table
    HRESULT hr = S_OK;
};

// The objects' encoded geometry stays to the end of the file, and made on
// several threads it would be scattered over their heaps, which a country's
// map pays for in its peak. So a batch of regions is encoded side by side
// into scratch, which the regions then copy in the order of the tree. Reading
// the batch back allocates nothing that stays, so its regions are then
// checked side by side against the boxes that the scratch still holds (an
// object's box, asked of it again, is decoded again), and the scratch is given
// up before the next batch. The first failure in the order of the tree is the
// answer.
HRESULT CPKVDFRegion::processGeometry(const SPFileGeometryConfig& file, CPByteArena* store) {
    CPKVDFRegion* const self = this;
    return processGeometry(std::span(&self, 1), file, store);
}

HRESULT CPKVDFRegion::processGeometry(std::span<CPKVDFRegion* const> roots, const SPFileGeometryConfig& file,
                                      CPByteArena* store) {
    return processGeometryOf(inPreOrder(roots), file, store);
}

HRESULT CPKVDFRegion::processGeometryOf(std::span<CPKVDFRegion* const> regions, const SPFileGeometryConfig& file,
                                        CPByteArena* store) {
    constexpr std::size_t kBatch = 64;
    std::vector<HRESULT> results(kBatch, S_OK);
    for (std::size_t first = 0; first < regions.size(); first += kBatch) {
        const std::size_t count = std::min(kBatch, regions.size() - first);
        std::vector<SPEncodedRegion> batch(count);
        base::parallelFor(count, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) regions[first + i]->encodeApart(file, batch[i]);
        });
        for (std::size_t i = 0; i < count; ++i)
            if (const HRESULT hr = regions[first + i]->keepEncoded(file, batch[i]); failed(hr)) return hr;
        base::parallelFor(count, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                results[i] = regions[first + i]->checkOwnGeometry(file, batch[i].boxes);
        });
        for (std::size_t i = 0; i < count; ++i)
            if (failed(results[i])) return results[i];
        if (store) store->dropResident();
    }
    return S_OK;
}

void CPKVDFRegion::releaseGeometry() {
    geometryConfig = SPRegionGeometryConfig();
    for (const auto& entry : indexedObjects) {
        entry.second->releaseGeometry();
        entry.second->releaseMembers();
    }
}

SPBoxW CPKVDFRegion::storedBox(const CPSpatialObjectW& object) const {
    const SPBoxW box = object.getBoundingBox();
    return object.isGhost() ? box.clippedTo(boundingBox) : box;
}

void CPKVDFRegion::encodeApart(const SPFileGeometryConfig& file, SPEncodedRegion& out) const {
    std::vector<SPBoxW> boxes;
    boxes.reserve(indexedObjects.size());
    SPBoxW all;
    std::uint32_t maxW = 0, maxH = 0;
    for (const auto& [index, object] : indexedObjects) {
        const SPBoxW box = storedBox(*object);
        boxes.push_back(box);
        all.widen(box);
        maxW = std::max(maxW, box.width());
        maxH = std::max(maxH, box.height());
    }
    if (all.isEmpty()) return;
    SPRegionGeometryConfig& g = out.config;
    g.box = all;
    g.bx = static_cast<std::uint8_t>(base::bitsNeeded(all.width()));
    g.by = static_cast<std::uint8_t>(base::bitsNeeded(all.height()));
    g.bw = static_cast<std::uint8_t>(base::bitsNeeded(maxW));
    g.bh = static_cast<std::uint8_t>(base::bitsNeeded(maxH));
    const std::int32_t perObject = g.bx + g.by + g.bw + g.bh;
    const std::int32_t headerBits = 20 + file.bitsX + file.bitsY + g.bx + g.by;
    base::CPBitWriter writer(headerBits + perObject * static_cast<std::int32_t>(boxes.size()));
    writer.write(file.bitsX, diff(all.minX, file.box.minX));
    writer.write(file.bitsY, diff(all.minY, file.box.minY));
    for (std::uint8_t w : {g.bx, g.by, g.bw, g.bh}) writer.write(5, w);
    writer.write(g.bx, all.width());
    writer.write(g.by, all.height());
    for (const SPBoxW& box : boxes) {
        writer.write(g.bx, diff(box.minX, all.minX));
        writer.write(g.by, diff(box.minY, all.minY));
        writer.write(g.bw, box.width());
        writer.write(g.bh, box.height());
    }
    const std::size_t length = (static_cast<std::size_t>(writer.getBitCount()) + 7) / 8;
    g.bytes.assign(writer.getBuffer(), writer.getBuffer() + length);
    out.boxes = std::move(boxes);
    out.ends.reserve(indexedObjects.size());
    out.results.reserve(indexedObjects.size());
    std::vector<std::uint8_t> one;
    for (const auto& entry : indexedObjects) {
        one.clear();
        const HRESULT hr = entry.second->encodeGeometryApart(file, g, one);
        out.bytes.insert(out.bytes.end(), one.begin(), one.end());
        out.ends.push_back(out.bytes.size());
        out.results.push_back(hr);
        if (failed(hr)) return;
    }
}

HRESULT CPKVDFRegion::keepEncoded(const SPFileGeometryConfig& file, const SPEncodedRegion& encoded) {
    geometryConfig = SPRegionGeometryConfig();
    if (encoded.config.bytes.empty()) return S_OK;
    SPRegionGeometryConfig& g = geometryConfig;
    g.box = encoded.config.box;
    g.bx = encoded.config.bx;
    g.by = encoded.config.by;
    g.bw = encoded.config.bw;
    g.bh = encoded.config.bh;
    g.bytes.assign(encoded.config.bytes.begin(), encoded.config.bytes.end());
    std::size_t i = 0, begin = 0;
    for (const auto& entry : indexedObjects) {
        if (i == encoded.results.size()) return E_FAIL;
        const HRESULT apart = encoded.results[i];
        const std::size_t end = encoded.ends[i++];
        if (failed(apart)) return apart;
        if (apart == S_OK) {
            entry.second->keepGeometry(std::span<const std::uint8_t>(encoded.bytes).subspan(begin, end - begin));
        } else if (const HRESULT hr = entry.second->encodeGeometry(file, g); failed(hr)) {
            return hr;
        }
        begin = end;
    }
    return S_OK;
}

// Reads the box table back the way the readers do, then each object's geometry.
HRESULT CPKVDFRegion::checkOwnGeometry(const SPFileGeometryConfig& file, std::span<const SPBoxW> boxes) const {
    const SPRegionGeometryConfig& g = geometryConfig;
    if (g.bytes.empty()) return S_OK;
    if (boxes.size() != indexedObjects.size()) return E_FAIL;
    const base::ByteView view(g.bytes.data(), g.bytes.size());
    base::SPRegionDesc desc;
    desc.baseX = file.box.minX;
    desc.baseY = file.box.minY;
    desc.widthX = file.bitsX;
    desc.widthY = file.bitsY;
    base::SPKvdfRegionHeader header;
    if (base::readKvdfRegionHeader(view, desc, header) < 0) return E_FAIL;
    const base::SPIntRect expected(g.box.minX, g.box.minY, g.box.maxX, g.box.maxY);
    if (!(header.region == expected) || header.widths[0] != g.bx || header.widths[1] != g.by ||
        header.widths[2] != g.bw || header.widths[3] != g.bh)
        return E_FAIL;
    std::int32_t position = 0;
    for (const auto& [index, object] : indexedObjects) {
        const SPBoxW& box = boxes[static_cast<std::size_t>(position)];
        base::SPIntRect rect;
        if (base::readKvdfBitRect(view, header, ++position, rect) < 0) return E_FAIL;
        if (!(rect == base::SPIntRect(box.minX, box.minY, box.maxX, box.maxY))) return E_FAIL;
        if (const HRESULT hr = object->checkGeometry(file, g); failed(hr)) return hr;
    }
    return S_OK;
}

std::int32_t CPKVDFRegion::countRegions() const {
    return 1 + (left ? left->countRegions() : 0) + (right ? right->countRegions() : 0);
}

void CPKVDFRegion::gatherLeaves() {
    std::vector<const CPKVDFRegion*> leaves, pending{this};
    std::size_t owned = 0;
    // A split parts its range in place, left side first, so the leaves of a
    // root, which owns its array whether it has split or not, hold side by
    // side ranges of it, in the order of a walk from the left: the array is
    // then the gathering already, and a country's layer is not copied.
    bool inPlace = parent == nullptr;
    while (!pending.empty()) {
        const CPKVDFRegion* region = pending.back();
        pending.pop_back();
        if (!region->left) {
            const auto range = region->owned();
            inPlace = inPlace && (range.empty() || range.data() == sorted.data() + owned);
            leaves.push_back(region);
            owned += range.size();
            continue;
        }
        // The left child is taken first: it goes on last.
        pending.push_back(region->right.get());
        pending.push_back(region->left.get());
    }
    if (!inPlace || owned != sorted.size()) {
        std::vector<SPEntry<CPSpatialObjectW>> entries;
        entries.reserve(owned);
        for (const CPKVDFRegion* leaf : leaves) {
            const auto range = leaf->owned();
            entries.insert(entries.end(), range.begin(), range.end());
        }
        sorted = std::move(entries);
    }
    left.reset();
    right.reset();
    release(ghosts);
    range_ = {};
    inRange_ = false;
    release(kept_);
}

void CPKVDFRegion::keepOrderOnly() {
    const std::vector<CPKVDFRegion*> regions = inPreOrder();
    if (std::any_of(regions.begin(), regions.end(), [](const CPKVDFRegion* r) { return !r->kept_.empty(); })) return;
    base::parallelFor(regions.size(), 16, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) regions[i]->kept_ = regions[i]->numberingOrder();
    });
    for (CPKVDFRegion* region : regions) {
        release(region->ghosts);
        region->ownRange({});
    }
    release(sorted);
}

std::int32_t CPKVDFRegion::countObjects() const {
    auto n = static_cast<std::int32_t>(owned().size() + ghosts.size() + kept_.size() + indexedObjects.size());
    if (left) n += left->countObjects();
    if (right) n += right->countObjects();
    return n;
}

}  // namespace manager
