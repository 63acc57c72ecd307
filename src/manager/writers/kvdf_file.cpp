#include "manager/writers/kvdf_file.h"

#include "base/memory/block_memory.h"
#include "base/parallel.h"
#include "manager/writers/road_graph_parcel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

// ---- class and feature-code index

HRESULT CPClassFCIndexW::add(std::uint16_t featureCode, std::uint16_t classId) {
    const auto [it, inserted] = entries_.try_emplace(featureCode, Entry{featureCode, classId, 1});
    if (inserted) return S_OK;
    ++it->second.count;
    return it->second.classId == classId ? S_OK : E_FAIL;  // one feature code, one class
}

void CPClassFCIndexW::build() {
    const std::size_t n = entries_.size() + 1;
    table_.assign(2 + 8 * n, 0);
    const auto count = static_cast<std::uint16_t>(n);
    std::memcpy(table_.data(), &count, 2);
    std::uint8_t* at = table_.data() + 2;
    const auto put = [&at](const Entry& e) {
        std::memcpy(at, &e.featureCode, 2);
        std::memcpy(at + 2, &e.classId, 2);
        std::memcpy(at + 4, &e.count, 4);
        at += 8;
    };
    put(Entry{0, kClassGhost, 0});
    for (const auto& entry : entries_) put(entry.second);
    built_ = true;
}

HRESULT CPClassFCIndexW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    if (!built_) return E_FAIL;
    return file.writeExact(table_.data(), static_cast<std::uint32_t>(table_.size()));
}

// ---- source index

HRESULT CPKVDFSourceIndexW::internalSerialize(base::CPFile&, base::CPCommitQueue&) {
    // The files of this system never enable the index, so it has no stored
    // form here; an enabled index with entries cannot be written.
    return hasEntries() ? base::E_NOTIMPL : S_OK;
}

// ---- layers

CPKVDFLayer::CPKVDFLayer(CPKVDFFile& owner, std::uint8_t layerNumber, std::uint8_t layerLevel)
    : file(owner), number(layerNumber), level(layerLevel) {}

bool CPKVDFLayer::accepts(std::uint16_t code) const {
    if (minFeatureCode != 0 || maxFeatureCode != 0) return minFeatureCode <= code && code <= maxFeatureCode;
    return std::find(featureCodes.begin(), featureCodes.end(), code) != featureCodes.end();
}

// ---- the file model

CPKVDFFile::CPKVDFFile(std::uint32_t album, std::uint32_t volume) : albumId(album), volumeId(volume) {
    if (volume > 255) base::reportLogicError(u"Volume Id spoza zakresu", u"CPKVDFFile::CPKVDFFile");
    sourceIndex.volumeId = static_cast<std::uint8_t>(volume);
    // The graph's ids carry the same file byte as the objects' final ids.
    roadGraph = std::make_unique<CPRoadGraphParcel>(static_cast<std::uint8_t>(volume));
}

CPKVDFFile::~CPKVDFFile() {
    // Layers (and their regions) point at the objects; they go first.
    layers_.clear();
    manifest.removeAll();
}

void CPKVDFFile::releaseObjects() {
    for (auto& layer : layers_) {
        layer->rootRegion.reset();
        std::vector<CPKVDFRegion*>().swap(layer->regions);
    }
    CPKVDFRegion::GhostStore().swap(ghosts_);
    std::deque<std::unique_ptr<CPObjectW>>().swap(objects_);
    geometryStore.clear();
    base::returnFreeHeapPages();
}

CPKVDFLayer* CPKVDFFile::addLayer(std::uint8_t number, std::uint8_t level) {
    minLayerNumber = std::min<std::uint32_t>(minLayerNumber, number);
    maxLayerNumber = std::max<std::uint32_t>(maxLayerNumber, number);
    auto layer = std::make_unique<CPKVDFLayer>(*this, number, level);
    layer->rootRegion =
        std::make_unique<CPKVDFRegion>(ghosts_, static_cast<std::uint8_t>(volumeId), kRegionCapacity, 0);
    layers_.push_back(std::move(layer));
    return layers_.back().get();
}

HRESULT CPKVDFFile::addObject(std::unique_ptr<CPObjectW>& object) {
    if (!object) return S_OK;
    const HRESULT hr = config.classIndex.add(object->featureCode, object->getClassId());
    if (failed(hr)) return hr;
    CPObjectW* spatial = nullptr;
    if (base::succeeded(object->queryInterface(kClassSpatial, &spatial))) {
        auto* placed = static_cast<CPSpatialObjectW*>(spatial);
        boundingBox.widen(placed->getBoundingBox());
        placed->packGeometry(geometryStore);
    }
    objects_.push_back(std::move(object));
    return S_OK;
}

void CPKVDFFile::setMetadata(const base::CPString& value, const base::CPString& key) {
    for (base::CPPosition pos = manifest.getHeadPosition(); pos;) {
        CPKVDFHashedStringW* k = manifest.getNext(pos);
        if (!pos) break;
        CPKVDFHashedStringW* v = manifest.getNext(pos);
        if (k->getLength() == key.getLength() &&
            std::char_traits<char16_t>::compare(k->getTextPtr(), key.getTextPtr(),
                                                static_cast<std::size_t>(key.getLength())) == 0) {
            *v += base::CPString(u"\r\n");
            *v += value;
            return;
        }
    }
    manifestStrings_.push_back(std::make_unique<CPKVDFHashedStringW>(value));
    manifest.addHead(manifestStrings_.back().get());
    manifestStrings_.push_back(std::make_unique<CPKVDFHashedStringW>(key));
    manifest.addHead(manifestStrings_.back().get());
}

HRESULT CPKVDFFile::distribute() {
    // Each placed object goes to the first layer that takes its feature
    // code, the objects of a layer in the order they were added. The
    // objects are taken in chunks side by side: each chunk finds the layers
    // of its objects and counts them, which tells where its entries stand in
    // each layer's root. The entries themselves are made a layer at a time,
    // as they are split (`placeLayers`): a country's entries of every layer at
    // once would add a tenth to the build's peak.
    // Layer numbers are bytes; a file that adds more layers than a layer's
    // index here can tell from none is refused. Chunks are small enough
    // that a small country's objects go round the threads.
    if (layers_.size() >= kNoLayer) return E_FAIL;
    const std::size_t layerCount = layers_.size();
    const std::size_t chunks = (objects_.size() + kPlaceChunk - 1) / kPlaceChunk;
    layerOf_.assign(objects_.size(), kNoLayer);
    // The count of each chunk's objects in each layer, then where the chunk's first entry of that layer stands.
    chunkStarts_.assign(chunks * layerCount, 0);
    base::parallelFor(chunks, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c)
            for (std::size_t i = c * kPlaceChunk; i < std::min(objects_.size(), (c + 1) * kPlaceChunk); ++i) {
                CPObjectW* found = nullptr;
                if (failed(objects_[i]->queryInterface(kClassSpatial, &found))) continue;  // only placed objects
                for (std::size_t l = 0; l < layerCount; ++l) {
                    if (!layers_[l]->accepts(objects_[i]->featureCode)) continue;
                    layerOf_[i] = static_cast<std::uint16_t>(l);
                    ++chunkStarts_[c * layerCount + l];
                    break;
                }
            }
    });
    // Entries placed in a root before come first.
    placing_.assign(layerCount, {});
    for (std::size_t l = 0; l < layerCount; ++l) {
        SPPlacing& placing = placing_[l];
        placing.before = layers_[l]->rootRegion->sorted;
        std::size_t next = placing.before.size();
        for (std::size_t c = 0; c < chunks; ++c) next += std::exchange(chunkStarts_[c * layerCount + l], next);
        placing.total = next;
    }
    return S_OK;
}

// The layers of a batch are placed in one pass over the objects: the boxes
// of some are read from their packed geometry, which leaves memory after each
// run of chunks, and a pass for each layer would read its pages again.
void CPKVDFFile::placeLayers(std::span<const std::size_t> batch, bool again) {
    const std::size_t layerCount = placing_.size();
    const std::size_t chunks = (objects_.size() + kPlaceChunk - 1) / kPlaceChunk;
    constexpr std::size_t kChunksPerDrop = 16;
    std::vector<char> inBatch(layerCount, 0);
    for (const std::size_t l : batch) {
        inBatch[l] = 1;
        CPKVDFRegion& root = *layers_[l]->rootRegion;
        if (again) root.sorted = placing_[l].before;
        root.sorted.resize(placing_[l].total);
    }
    base::parallelFor(chunks, 1, [&](std::size_t begin, std::size_t end) {
        bool read = false;
        for (std::size_t c = begin; c < end; ++c) {
            const auto row = chunkStarts_.begin() + static_cast<std::ptrdiff_t>(c * layerCount);
            std::vector<std::size_t> at(row, row + static_cast<std::ptrdiff_t>(layerCount));
            for (std::size_t i = c * kPlaceChunk; i < std::min(objects_.size(), (c + 1) * kPlaceChunk); ++i) {
                const std::uint16_t l = layerOf_[i];
                if (l == kNoLayer || !inBatch[l]) continue;
                auto* spatial = static_cast<CPSpatialObjectW*>(objects_[i].get());
                layers_[l]->rootRegion->sorted[at[l]++] = {spatial->getCenter(), spatial->getBoundingBox(), spatial};
                read = true;
            }
            // The packed geometry that the boxes read is not needed again here.
            if (read && ((c + 1) % kChunksPerDrop == 0 || c + 1 == chunks)) {
                geometryStore.dropResident();
                read = false;
            }
        }
    });
    if (again) return;
    for (const std::size_t l : batch) {
        CPKVDFLayer* layer = layers_[l].get();
        CPKVDFRegion& root = *layer->rootRegion;
        for (std::size_t e = placing_[l].before.size(); e < root.sorted.size(); ++e) {
            const auto& entry = root.sorted[e];
            root.boundingBox.widen(entry.box);
            layer->boundingBox.widen(entry.box);
            ++layer->presentFeatureCodes[entry.object()->featureCode];
        }
        if (layer->boundingBox.isEmpty()) layer->boundingBox = boundingBox;
    }
}

std::vector<CPKVDFRegion*> CPKVDFFile::layerRoots() const {
    std::vector<CPKVDFRegion*> roots;
    for (const auto& layer : layers_) roots.push_back(layer->rootRegion.get());
    return roots;
}

// Regions of 400 objects keep a country's file from numbering its regions:
// one file numbers at most 32,767 of them, data and empty regions together.
// Such a file is split into regions that hold as many objects as a region
// can number, which the readers take like any other; files that fit keep the
// usual regions. Every layer is split at the usual capacity first, which
// most files keep; a file that numbers too many regions that way has its
// splits undone and done again at the larger capacity. A layer's entries
// are made as it is split, and once it is split its regions keep only the
// order in which their objects are numbered, so that the entries of a few
// layers at most stand in memory at a time. The trees do not depend on one
// another, so the largest layers split first, before the others' orders
// stand beside them.
HRESULT CPKVDFFile::splitLayers() {
    HRESULT hr = boundingBox.isEmpty() ? kErrNoSpatialObject : S_OK;
    std::vector<std::size_t> order(layers_.size());
    for (std::size_t l = 0; l < order.size(); ++l) order[l] = l;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return placing_[a].total > placing_[b].total; });
    std::vector<bool> holds(layers_.size(), false);
    std::int64_t regions = 0;
    const std::size_t firstGhost = ghosts_.size();
    // Layers split side by side in batches of at most the largest layer's
    // entries, so that the small ones share the threads.
    const std::size_t most = order.empty() ? 0 : placing_[order.front()].total;
    for (std::size_t i = 0; i < order.size() && base::succeeded(hr);) {
        std::vector<std::size_t> batch;
        for (std::size_t entries = 0; i < order.size(); ++i) {
            const std::size_t l = order[i];
            if (!batch.empty() && entries + placing_[l].total > most) break;
            entries += placing_[l].total;
            batch.push_back(l);
        }
        std::vector<CPKVDFRegion*> roots;
        placeLayers(batch);
        for (const std::size_t l : batch) {
            CPKVDFLayer& layer = *layers_[l];
            CPKVDFRegion& root = *layer.rootRegion;
            if (root.countObjects() == 0) continue;
            if (root.boundingBox.isEmpty()) root.boundingBox = layer.boundingBox;
            if (failed(hr = root.sortObjects())) break;
            roots.push_back(&root);
            holds[l] = true;
        }
        if (failed(hr) || failed(hr = CPKVDFRegion::splitAll(roots, &geometryStore))) break;
        for (CPKVDFRegion* root : roots) {
            regions += root->countRegions();
            root->keepOrderOnly();
        }
    }
    if (base::succeeded(hr) && regions > kMaxRegionNumber) hr = splitLarger(order, holds, firstGhost);
    releasePlacing();
    if (failed(hr)) return hr;
    std::vector<std::unique_ptr<CPKVDFLayer>> kept;
    for (std::size_t l = 0; l < layers_.size(); ++l)
        if (holds[l]) kept.push_back(std::move(layers_[l]));
    layers_ = std::move(kept);
    if (layers_.empty()) return kErrNoLayerWithObjects;
    // What the layers' splits gave up on the pool's threads goes back at once.
    base::returnFreeHeapPages();
    minLayerNumber = 0xFFFFFFFFu;
    maxLayerNumber = 0;
    for (const auto& layer : layers_) {
        minLayerNumber = std::min<std::uint32_t>(minLayerNumber, layer->number);
        maxLayerNumber = std::max<std::uint32_t>(maxLayerNumber, layer->number);
    }
    return S_OK;
}

// Objects that rank alike are numbered in the order of their entries: the
// order of the usual capacity's leaves keeps such a file as this system has
// always laid it out. The layers kept only their numbering order, so each
// is placed and split at the usual capacity again, which splits as it did,
// and its leaves gathered. Every layer gives its regions and ghosts up
// before any is split anew, so that no layer's new split stands beside the
// old ones of the others.
HRESULT CPKVDFFile::splitLarger(const std::vector<std::size_t>& order, const std::vector<bool>& holds,
                                std::size_t firstGhost) {
    for (const std::size_t l : order)
        if (holds[l]) layers_[l]->rootRegion->gatherLeaves();
    ghosts_.erase(ghosts_.begin() + static_cast<std::ptrdiff_t>(firstGhost), ghosts_.end());
    // The regions and ghosts stood in small blocks among the heap's: their
    // pages go back before the layers are split again.
    base::returnFreeHeapPages();
    for (const std::size_t l : order) {
        if (!holds[l]) continue;
        CPKVDFRegion* const root = layers_[l]->rootRegion.get();
        placeLayers(std::span(&l, 1), true);
        const auto usual = static_cast<std::ptrdiff_t>(ghosts_.size());
        if (const HRESULT hr = CPKVDFRegion::splitAll(std::span(&root, 1), &geometryStore); failed(hr)) return hr;
        root->gatherLeaves();
        ghosts_.erase(ghosts_.begin() + usual, ghosts_.end());
        root->capacity = kLargeRegionCapacity;
        if (const HRESULT hr = CPKVDFRegion::splitAll(std::span(&root, 1), &geometryStore); failed(hr)) return hr;
        root->keepOrderOnly();
    }
    return S_OK;
}

void CPKVDFFile::releasePlacing() {
    std::vector<std::uint16_t>().swap(layerOf_);
    std::vector<std::size_t>().swap(chunkStarts_);
    std::vector<SPPlacing>().swap(placing_);
}

HRESULT CPKVDFFile::numberRegions() {
    std::int32_t counter = 1;
    firstDataRegion = counter;
    for (auto& layer : layers_) {
        layer->firstDataNumber = counter;
        const HRESULT hr = layer->rootRegion->renumDataRegion(counter, layer->regions);
        if (failed(hr)) return hr;
        layer->dataCount = counter - layer->firstDataNumber;
    }
    dataRegionCount = counter - firstDataRegion;
    firstEmptyRegion = counter;
    for (auto& layer : layers_) {
        layer->firstEmptyNumber = counter;
        const HRESULT hr = layer->rootRegion->renumEmptyRegion(counter, layer->regions);
        if (failed(hr)) return hr;
        layer->emptyCount = counter - layer->firstEmptyNumber;
    }
    emptyRegionCount = counter - firstEmptyRegion;
    return S_OK;
}

HRESULT CPKVDFFile::prepare() {
    config.classIndex.build();
    if (!boundingBox.isEmpty()) geometry_.compute(boundingBox, unitNumerator, unitDenominator, coordinateSystem);
    HRESULT hr = stringTable.assignOffsets(translation);
    if (failed(hr)) return hr;
    if (failed(hr = distribute())) return hr;
    if (failed(hr = splitLayers())) return hr;
    if (failed(hr = numberRegions())) return hr;
    // Room for the ids that register, family by family: most objects of a
    // map register in none.
    std::array<std::size_t, kTranslationFamilies> registering{};
    for (const auto& object : objects_)
        if (const int family = object->getFamily(); family >= 0) ++registering.at(static_cast<std::size_t>(family));
    for (int family = 0; family < kTranslationFamilies; ++family)
        if (registering[static_cast<std::size_t>(family)])
            translation.reserve(family, registering[static_cast<std::size_t>(family)]);
    const std::vector<CPKVDFRegion*> roots = layerRoots();
    // Layer by layer: the ids that a layer's runs note wait for the
    // translation together, and a country's layers' all at once would add
    // to the build's peak.
    for (CPKVDFRegion* root : roots)
        if (failed(hr = root->renumObjectIds(translation))) return hr;
    // Numbering gave up the regions' entries, which stood among the
    // objects' indexes: their pages go back before the graph is numbered.
    base::returnFreeHeapPages();
    if (failed(hr = CPKVDFRegion::resolveReferences(roots, translation))) return hr;
    if (geometryWhenWritten) return S_OK;
    // Processing the geometry frees only a few megabytes, not worth a walk of
    // the heap: the writer returns what preparing left once the objects go.
    if (failed(hr = CPKVDFRegion::processGeometry(roots, geometry_, &geometryStore))) return hr;
    return S_OK;
}

}  // namespace manager
