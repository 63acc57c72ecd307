#include "manager/writers/kvdf_region.h"

#include "base/codec/bit_field.h"
#include "base/codec/packed_record.h"
#include "base/text/cp_string.h"

#include <algorithm>
#include <cstdio>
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
    entries_.clear();
    for (const value_type& entry : entries) emplace(entry.first, entry.second);
    return *this;
}

std::vector<CPRegionObjectIndex::value_type>::iterator CPRegionObjectIndex::find(std::int32_t index) {
    // Numbering appends: the last entry is tried first.
    if (entries_.empty() || entries_.back().first < index) return entries_.end();
    return std::lower_bound(entries_.begin(), entries_.end(), index,
                            [](const value_type& entry, std::int32_t key) { return entry.first < key; });
}

bool CPRegionObjectIndex::emplace(std::int32_t index, CPSpatialObjectW* object) {
    const auto at = find(index);
    if (at != entries_.end() && at->first == index) return false;
    entries_.insert(at, {index, object});
    return true;
}

CPSpatialObjectW*& CPRegionObjectIndex::operator[](std::int32_t index) {
    auto at = find(index);
    if (at == entries_.end() || at->first != index) at = entries_.insert(at, {index, nullptr});
    return at->second;
}

CPSpatialObjectW* CPRegionObjectIndex::at(std::int32_t index) const {
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), index,
                                        [](const value_type& entry, std::int32_t key) { return entry.first < key; });
    if (found == entries_.end() || found->first != index) throw std::out_of_range("no object at this index");
    return found->second;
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
    for (const auto& entry : sorted) ids.push_back(entry.object->id.asInt64());
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return base::kErrKeyExists;
    splitOnY = axisOf(boundingBox);
    // Placing appended one entry at a time; the slack goes before the split
    // copies the entries into the children.
    sorted.shrink_to_fit();
    return S_OK;
}

CPGhostW* CPKVDFRegion::keepGhost(std::unique_ptr<CPGhostW> ghost) {
    ghostStore_.push_back(std::move(ghost));
    return ghostStore_.back().get();
}

HRESULT CPKVDFRegion::split() { return splitWithin(0); }

// `stalled` counts the splits in a row that sent every object to one side.
// Two of them mean that both axes were tried (or the rectangle no longer
// changes): the objects share one centre, and the region keeps them.
HRESULT CPKVDFRegion::splitWithin(int stalled) {
    const std::size_t n = sorted.size() + ghosts.size();
    if (n <= static_cast<std::size_t>(capacity) || stalled >= 2) return S_OK;

    left = std::make_unique<CPKVDFRegion>(ghostStore_, volumeId_, capacity, mode, this);
    right = std::make_unique<CPKVDFRegion>(ghostStore_, volumeId_, capacity, mode, this);

    // The split value: the key of element floor(size / 2), counted from 1,
    // in ascending key order. A region with fewer than two owned objects
    // splits at the median of all its keys.
    std::vector<std::int32_t> keys;
    if (sorted.size() >= 2) {
        keys.reserve(sorted.size());
        for (const auto& entry : sorted) keys.push_back(keyOf(entry.center));
    } else {
        for (const auto& entry : sorted) keys.push_back(keyOf(entry.center));
        for (const auto& entry : ghosts) keys.push_back(keyOf(entry.center));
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

    // Each child's entries are sized before they are placed: near the root
    // of a country's layer, the slack of arrays grown one entry at a time
    // would outweigh the entries themselves.
    const auto rightOwned = static_cast<std::size_t>(
        std::count_if(sorted.begin(), sorted.end(), [&](const auto& entry) { return keyOf(entry.center) > a; }));
    right->sorted.reserve(rightOwned);
    left->sorted.reserve(sorted.size() - rightOwned);

    // An object reaching into the other child leaves a ghost there; its box
    // tells cheaply which objects cannot. A ghost answers with the box and
    // centre of the object it stands for, so its entry takes them over.
    for (const auto& entry : sorted) {
        const bool toRight = keyOf(entry.center) > a;
        CPKVDFRegion& mine = toRight ? *right : *left;
        CPKVDFRegion& other = toRight ? *left : *right;
        mine.place(mine.sorted, entry);
        if (entry.box.intersects(other.boundingBox) && entry.object->intersects(other.boundingBox))
            other.ghosts.push_back({entry.center, entry.box, keepGhost(entry.object->createGhost())});
    }
    for (const auto& entry : ghosts) {
        const bool toRight = keyOf(entry.center) > a;
        CPKVDFRegion& mine = toRight ? *right : *left;
        CPKVDFRegion& other = toRight ? *left : *right;
        mine.place(mine.ghosts, entry);
        if (entry.box.intersects(other.boundingBox) && entry.object->intersects(other.boundingBox))
            other.ghosts.push_back({entry.center, entry.box, keepGhost(entry.object->createGhost())});
    }
    release(sorted);
    release(ghosts);

    const std::size_t leftCount = left->sorted.size() + left->ghosts.size();
    const std::size_t rightCount = right->sorted.size() + right->ghosts.size();
    HRESULT hr = left->splitWithin(leftCount == n ? stalled + 1 : 0);
    if (failed(hr)) return hr;
    return right->splitWithin(rightCount == n ? stalled + 1 : 0);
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

HRESULT CPKVDFRegion::renumObjectIds(CPIdTranslation& translation) {
    struct Item {
        CPSpatialObjectW* object;
        std::uint16_t code;
        std::uint32_t size;
    };
    std::vector<Item> items;
    items.reserve(sorted.size() + ghosts.size());
    const auto collect = [&](CPSpatialObjectW* object, const SPBoxW& box) {
        items.push_back({object, object->featureCode, std::max(box.width(), box.height())});
    };
    for (const auto& entry : sorted) collect(entry.object, entry.box);
    for (const auto& entry : ghosts) collect(entry.object, entry.box);
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.code != b.code) return a.code < b.code;
        return a.size > b.size;
    });
    if (items.size() > static_cast<std::size_t>(kMaxObjectsPerRegion)) {
        constexpr const char16_t* kTitle = u"CPKVDFRegion::renumObjectIds";
        base::reportLogicError(u"Zbyt wiele obiektów w regionie!", kTitle);
        base::CPString text;
        text.format(u"Layer = %d\r\nRegion = %d\r\nMaxObj = %d", 0, number, kMaxObjectsPerRegion);
        base::reportLogicError(text, kTitle);
        return E_FAIL;
    }
    std::int32_t index = 0;
    indexedObjects.reserve(items.size());
    for (const Item& item : items) {
        ++index;
        const std::uint32_t id =
            makeObjectId(static_cast<std::uint32_t>(number), static_cast<std::uint32_t>(index), volumeId_);
        const HRESULT hr = item.object->setFinalId(id, translation);
        if (failed(hr)) return hr;
        indexedObjects.emplace(index, item.object);
        ++featureCodeTable[item.code];
    }
    release(sorted);
    release(ghosts);
    HRESULT hr = S_OK;
    if (left && failed(hr = left->renumObjectIds(translation))) return hr;
    if (right && failed(hr = right->renumObjectIds(translation))) return hr;
    return S_OK;
}

HRESULT CPKVDFRegion::resolveReferences(const CPIdTranslation& translation) {
    for (const auto& entry : indexedObjects) {
        const HRESULT hr = entry.second->resolveReferences(translation);
        if (failed(hr)) return hr;
    }
    HRESULT hr = S_OK;
    if (left && failed(hr = left->resolveReferences(translation))) return hr;
    if (right && failed(hr = right->resolveReferences(translation))) return hr;
    return S_OK;
}

namespace {

std::uint32_t diff(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b);
}

}  // namespace

HRESULT CPKVDFRegion::processGeometry(const SPFileGeometryConfig& file) {
    std::vector<SPBoxW> boxes;
    boxes.reserve(indexedObjects.size());
    SPBoxW all;
    std::uint32_t maxW = 0, maxH = 0;
    for (const auto& [index, object] : indexedObjects) {
        SPBoxW box = object->getBoundingBox();
        if (object->isGhost()) box = box.clippedTo(boundingBox);
        boxes.push_back(box);
        all.widen(box);
        maxW = std::max(maxW, box.width());
        maxH = std::max(maxH, box.height());
    }
    geometryConfig = SPRegionGeometryConfig();
    if (!all.isEmpty()) {
        SPRegionGeometryConfig& g = geometryConfig;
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

        // Read the table back the way the readers do.
        const base::ByteView view(g.bytes.data(), g.bytes.size());
        base::SPRegionDesc desc;
        desc.baseX = file.box.minX;
        desc.baseY = file.box.minY;
        desc.widthX = file.bitsX;
        desc.widthY = file.bitsY;
        base::SPKvdfRegionHeader header;
        if (base::readKvdfRegionHeader(view, desc, header) < 0) return E_FAIL;
        const base::SPIntRect expected(all.minX, all.minY, all.maxX, all.maxY);
        if (!(header.region == expected) || header.widths[0] != g.bx || header.widths[1] != g.by ||
            header.widths[2] != g.bw || header.widths[3] != g.bh)
            return E_FAIL;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            base::SPIntRect rect;
            if (base::readKvdfBitRect(view, header, static_cast<std::int32_t>(i + 1), rect) < 0) return E_FAIL;
            if (!(rect == base::SPIntRect(boxes[i].minX, boxes[i].minY, boxes[i].maxX, boxes[i].maxY))) return E_FAIL;
        }
        for (const auto& entry : indexedObjects) {
            const HRESULT hr = entry.second->encodeGeometry(file, g);
            if (failed(hr)) return hr;
        }
    }
    HRESULT hr = S_OK;
    if (left && failed(hr = left->processGeometry(file))) return hr;
    if (right && failed(hr = right->processGeometry(file))) return hr;
    return S_OK;
}

std::int32_t CPKVDFRegion::countRegions() const {
    return 1 + (left ? left->countRegions() : 0) + (right ? right->countRegions() : 0);
}

void CPKVDFRegion::gatherLeaves() {
    std::vector<CPKVDFRegion*> leaves, pending{this};
    std::size_t owned = 0;
    while (!pending.empty()) {
        CPKVDFRegion* region = pending.back();
        pending.pop_back();
        if (!region->left) {
            leaves.push_back(region);
            owned += region->sorted.size();
            continue;
        }
        // The left child is taken first: it goes on last.
        pending.push_back(region->right.get());
        pending.push_back(region->left.get());
    }
    std::vector<SPEntry<CPSpatialObjectW>> entries;
    entries.reserve(owned);
    // Each leaf gives its entries up as they are taken, so that a layer's
    // entries do not stand twice over while they are gathered.
    for (CPKVDFRegion* leaf : leaves) {
        entries.insert(entries.end(), leaf->sorted.begin(), leaf->sorted.end());
        release(leaf->sorted);
        release(leaf->ghosts);
    }
    left.reset();
    right.reset();
    release(ghosts);
    sorted = std::move(entries);
}

std::int32_t CPKVDFRegion::countObjects() const {
    auto n = static_cast<std::int32_t>(sorted.size() + ghosts.size() + indexedObjects.size());
    if (left) n += left->countObjects();
    if (right) n += right->countObjects();
    return n;
}

}  // namespace manager
