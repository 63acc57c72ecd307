#include "manager/writers/kvdf_file_writer.h"

#include "base/codec/packed_record.h"
#include "base/coords/random.h"
#include "base/io/disk_file.h"
#include "base/memory/block_memory.h"
#include "base/parallel.h"
#include "manager/writers/parcel_writers.h"
#include "manager/writers/record_bytes.h"
#include "manager/writers/text_index_files.h"
#include "platform/os/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <system_error>
#include <utility>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;
using base::succeeded;

namespace {

constexpr std::uint8_t kFormatVersion[3] = {5, 0, 6};

}  // namespace

HRESULT CPKVDFFileHeaderWriter::create(CPKVDFFile& model) {
    std::vector<std::uint8_t> manifest;
    HRESULT hr = serializeToBytes(model.manifest, manifest);
    if (failed(hr)) return hr;

    header_.assign(kKvdfHeaderSize, 0);
    std::memcpy(header_.data(), "KVDF", 4);
    header_[14] = 5;
    header_[15] = 0;
    std::memcpy(header_.data() + 20, kFormatVersion, 3);
    char version[10] = {};
    std::snprintf(version, sizeof(version), "%d.%d.%d", kFormatVersion[0], kFormatVersion[1], kFormatVersion[2]);
    std::memcpy(header_.data() + 4, version, std::strlen(version));

    const std::int64_t now = base::currentTime(nullptr);
    const std::tm local = base::localTimeOf(&now);
    put<std::uint16_t>(header_, 23, static_cast<std::uint16_t>(local.tm_year + 1900));
    header_[25] = static_cast<std::uint8_t>(local.tm_mon + 1);
    header_[26] = static_cast<std::uint8_t>(local.tm_mday);
    header_[27] = static_cast<std::uint8_t>(local.tm_hour);
    header_[28] = static_cast<std::uint8_t>(local.tm_min);
    header_[29] = static_cast<std::uint8_t>(local.tm_sec);
    // New random bytes for every file, also for files made within one second.
    std::random_device device;
    for (int i = 0; i < 16; i += 4) put<std::uint32_t>(header_, 30 + static_cast<std::size_t>(i), device());
    std::memcpy(header_.data() + 46, model.fileGuid, 16);
    put<std::uint32_t>(header_, 66, model.albumId);
    put<std::uint32_t>(header_, 70, model.volumeId);
    put<std::uint16_t>(header_, 74, model.codePage);
    put<std::uint16_t>(header_, 76, model.charset);
    header_[78] = model.fileKind;
    put<std::int32_t>(header_, 87, model.boundingBox.minX);
    put<std::int32_t>(header_, 91, model.boundingBox.minY);
    put<std::int32_t>(header_, 95, model.boundingBox.maxX);
    put<std::int32_t>(header_, 99, model.boundingBox.maxY);
    const std::size_t related = std::min<std::size_t>(model.volumeIds.size(), 255);
    header_[103] = static_cast<std::uint8_t>(model.volumeIds.size());
    if (related) std::memcpy(header_.data() + 104, model.volumeIds.data(), related);
    put<std::int32_t>(header_, 407, 4);

    block_.assign(kKvdfOffsetBlockSize, 0);
    for (std::uint32_t at :
         {kBlockConfig, kBlockStringTable, kBlockRegionIndex, kBlockLayerIndex, kBlockSourceIndex, kBlockRoadGraph})
        put<std::uint32_t>(block_, at, base::kNullReference);
    put<std::int32_t>(block_, kBlockManifest, 4);
    block_.insert(block_.end(), manifest.begin(), manifest.end());
    return S_OK;
}

HRESULT CPKVDFFileHeaderWriter::writeInitial(base::CPFile& file) {
    HRESULT hr = file.getPosition(writtenAt_);
    if (failed(hr) || failed(hr = file.writeExact(header_.data(), kKvdfHeaderSize))) return hr;
    return file.writeExact(block_.data(), static_cast<std::uint32_t>(block_.size()));
}

HRESULT CPKVDFFileHeaderWriter::setEntry(base::CPFile& file, std::uint32_t blockOffset) {
    std::uint32_t at = 0;
    const HRESULT hr = file.getPosition(at);
    if (failed(hr)) return hr;
    setEntryAt(blockOffset, at);
    return S_OK;
}

void CPKVDFFileHeaderWriter::setEntryAt(std::uint32_t blockOffset, std::uint32_t at) {
    put<std::int32_t>(block_, blockOffset, static_cast<std::int32_t>(at - writtenAt_ - kKvdfHeaderSize - blockOffset));
}

void CPKVDFFileHeaderWriter::setFileLength(std::uint32_t length) { put<std::uint32_t>(header_, 62, length); }

HRESULT CPKVDFFileHeaderWriter::write(base::CPFile& file) {
    std::uint32_t end = 0;
    HRESULT hr = file.getPosition(end);
    if (failed(hr)) return hr;
    // The checksum covers header byte 20 up to the config parcel's head.
    std::vector<std::uint8_t> covered(header_.begin() + 20, header_.end());
    covered.insert(covered.end(), block_.begin(), block_.end());
    put<std::uint32_t>(header_, 16, base::computeCrc32(covered.data(), covered.size()));
    if (failed(hr = file.seek(static_cast<std::int32_t>(writtenAt_), base::kSeekBegin))) return hr;
    if (failed(hr = writeInitial(file))) return hr;
    return file.seek(static_cast<std::int32_t>(end), base::kSeekBegin);
}

namespace {

/// The data regions encoded at once: enough that the threads seldom wait for
/// the batch's largest region, few enough that their parcels (some tens of
/// kilobytes each) take little room beside the model.
constexpr std::size_t kRegionsInFlight = 64;

struct SPDataRegion {
    CPKVDFRegion* region;
    const CPKVDFLayer* layer;
};

struct SPEncodedRegion {
    CPKVDFParcelRegionDataWriter writer;
    CPTextIndexLines lines;
    HRESULT result = S_OK;
};

}  // namespace

// The data regions' parcels, layer after layer. A batch of regions is
// encoded side by side, each region's lines of the text index held back with
// it, then written, listed and indexed one after the other in the order of
// the file.
HRESULT CPKVDFFileWriter::writeRegions(base::CPFile& output, CPKVDFFile& model,
                                       CPKVDFParcelRegionIndexWriter& regionIndex, std::uint16_t& parcel,
                                       std::uint32_t& total) {
    std::vector<SPDataRegion> regions;
    for (const auto& layer : model.getLayers())
        for (std::int32_t i = 0; i < layer->dataCount; ++i)
            regions.push_back({layer->regions[static_cast<std::size_t>(i)], layer.get()});
    for (std::size_t first = 0; first < regions.size(); first += kRegionsInFlight) {
        const std::size_t count = std::min(kRegionsInFlight, regions.size() - first);
        if (model.geometryWhenWritten) {
            std::vector<CPKVDFRegion*> encoding(count);
            for (std::size_t i = 0; i < count; ++i) encoding[i] = regions[first + i].region;
            const HRESULT hr =
                CPKVDFRegion::processGeometryOf(encoding, model.getGeometryConfig(), &model.geometryStore);
            if (failed(hr)) return hr;
        }
        std::vector<SPEncodedRegion> batch(count);
        const std::uint16_t firstParcel = parcel;
        base::parallelFor(count, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const SPDataRegion& at = regions[first + i];
                const CPTextIndexCapture capture(batch[i].lines);
                batch[i].result = batch[i].writer.create(*at.region, static_cast<std::uint16_t>(firstParcel + i),
                                                         at.layer->level, model.config);
            }
        });
        for (std::size_t i = 0; i < count; ++i) {
            const SPDataRegion& at = regions[first + i];
            SPEncodedRegion& encoded = batch[i];
            HRESULT hr = regionIndex.setEntry(output, at.region->number, at.layer->number, parcel, at.layer->level);
            if (failed(hr)) return hr;
            ++parcel;
            if (failed(encoded.result)) return encoded.result;
            if (failed(hr = encoded.lines.commit()) || failed(hr = encoded.writer.serialize(output))) return hr;
            total += encoded.writer.getSize();
            if (model.geometryWhenWritten) at.region->releaseGeometry();
        }
        model.geometryStore.dropResident();
        // What the batch's objects gave up stood in small blocks all over
        // the heap: it goes back before the next batch is encoded.
        if (model.geometryWhenWritten) base::returnFreeHeapPages();
    }
    return S_OK;
}

HRESULT CPKVDFFileWriter::completeGraph(CPKVDFFile& model) {
    if (model.completeRoadGraph) {
        const auto complete = std::exchange(model.completeRoadGraph, nullptr);
        if (const HRESULT hr = complete(); failed(hr)) return hr;
    }
    return model.roadGraph ? model.roadGraph->resolveReferences(model.translation) : S_OK;
}

HRESULT CPKVDFFileWriter::writeGraph(base::CPFile& output, CPKVDFFile& model, std::uint16_t parcel,
                                     std::uint32_t& total) {
    if (model.roadGraph->processingFailed()) return E_FAIL;
    CPKVDFParcelRoadGraphWriter graph;
    std::uint32_t filler = 0;
    HRESULT hr = graph.create(*model.roadGraph, parcel);
    if (failed(hr) || failed(hr = graph.write(output, filler))) return hr;
    total += graph.getSize() + filler;
    // The graph stands whole in its parcel now: what it holds goes back
    // before the rest is laid out, a country's graph being hundreds of
    // megabytes.
    model.roadGraph.reset();
    return S_OK;
}

HRESULT CPKVDFFileWriter::writeTail(base::CPFile& output, CPKVDFFile& model, CPKVDFParcelRegionIndexWriter& regionIndex,
                                    CPKVDFParcelLayerIndexWriter& layerIndex, std::uint16_t& parcel,
                                    std::uint32_t& total, SPTailOffsets& offsets) {
    CPKVDFParcelStringTableWriter strings;
    HRESULT hr = output.getPosition(offsets.strings);
    if (failed(hr) || failed(hr = strings.create(model.stringTable, parcel++))) return hr;
    if (failed(hr = strings.write(output))) return hr;
    total += strings.getSize();

    if (failed(hr = output.getPosition(offsets.regionIndex))) return hr;
    if (failed(hr = regionIndex.create(model, parcel++))) return hr;
    if (failed(hr = regionIndex.write(output))) return hr;
    total += regionIndex.getSize();

    if (failed(hr = output.getPosition(offsets.layerIndex))) return hr;
    if (failed(hr = layerIndex.create(model, parcel++))) return hr;
    if (failed(hr = layerIndex.write(output))) return hr;
    total += layerIndex.getSize();

    for (const auto& layer : model.getLayers()) {
        if (failed(hr = layerIndex.setEntry(output, layer->number, parcel, layer->level))) return hr;
        CPKVDFParcelLayerWriter writer;
        if (failed(hr = writer.create(*layer, parcel++)) || failed(hr = writer.write(output))) return hr;
        total += writer.getSize();
    }
    if (failed(hr = writeRegions(output, model, regionIndex, parcel, total))) return hr;
    if (model.sourceIndex.hasEntries()) {
        CPKVDFParcelSourceIndexWriter source;
        std::uint32_t size = 0;
        if (failed(hr = output.getPosition(offsets.sourceIndex))) return hr;
        offsets.hasSourceIndex = true;
        if (failed(hr = source.create(model.sourceIndex, parcel++)) || failed(hr = source.write(output, size)))
            return hr;
        total += size;
    }

    std::uint32_t filler = 0;
    if (failed(hr = writeAlignmentFiller(output, filler))) return hr;
    total += filler;
    // The indexes stand where they were written, wherever that lies.
    if (failed(hr = regionIndex.update(output))) return hr;
    return layerIndex.update(output);
}

namespace {

/// Appends the whole of one file to another: copied by the system when both
/// are disk files, else a block at a time.
HRESULT appendFile(base::CPDiskFile& from, base::CPFile& to) {
    constexpr std::uint32_t kBlock = 1u << 22;
    if (auto* disk = dynamic_cast<base::CPDiskFile*>(&to)) {
        const HRESULT hr = from.seek(0, base::kSeekBegin);
        return failed(hr) ? hr : disk->copyRestOf(from);
    }
    std::uint32_t length = 0;
    HRESULT hr = from.getLength(length);
    if (failed(hr)) return hr;
    // The block is read into before it is written from: it is left unfilled,
    // and no larger than the file, which a small data set's is by far.
    const std::uint32_t size = std::clamp<std::uint32_t>(length, 1, kBlock);
    const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    hr = from.seek(0, base::kSeekBegin);
    for (std::uint32_t got = size; succeeded(hr) && got == size;) {
        if (failed(hr = from.read(block.get(), size, &got))) break;
        if (got) hr = to.writeExact(block.get(), got);
    }
    return hr;
}

}  // namespace

// The parcels lie in a fixed order: the config, the road graph, the string
// table, the two indexes, the layers, the regions and the source index. A
// country's road graph is completed only once everything behind it stands
// in the tail file and the objects are given up; its parcel is then written
// and the tail put behind it. The graph's filler ends on a multiple of 8, so
// the tail's own alignment holds, and only the offsets that point into the
// tail (the offset block's and the two indexes') move by where it starts.
HRESULT CPKVDFFileWriter::write(base::CPFile& output, CPKVDFFile& model) {
    // The objects resolved their references when the model was prepared;
    // the road graph still finds its roads' final ids.
    model.translation.keepOnly(kFamilyRoadElement);
    base::returnFreeHeapPages();
    CPKVDFFileHeaderWriter header;
    HRESULT hr = header.create(model);
    if (failed(hr) || failed(hr = header.writeInitial(output))) return hr;
    std::uint32_t total = kKvdfHeaderSize + header.getBlockSize();
    std::uint16_t parcel = 1;

    CPKVDFParcelConfigWriter config;
    if (failed(hr = header.setEntry(output, kBlockConfig))) return hr;
    if (failed(hr = config.create(model.config, model.getGeometryConfig(), parcel++))) return hr;
    if (failed(hr = config.write(output))) return hr;
    total += config.getSize();

    const bool routed = model.roadGraph && (model.roadGraph->hasNodesOrLinks() || model.completeRoadGraph);
    const bool apart = routed && model.completeRoadGraph && !tailPath_.empty();
    if (!apart) {
        if (failed(hr = completeGraph(model))) return hr;
        if (routed) {
            if (failed(hr = header.setEntry(output, kBlockRoadGraph))) return hr;
            if (failed(hr = writeGraph(output, model, parcel++, total))) return hr;
        }
    }
    const std::uint16_t graphParcel = apart ? parcel++ : 0;

    base::CPDiskFile tailFile;
    if (apart && failed(hr = tailFile.open(tailPath_.c_str(), base::kFileReadWrite | base::kFileCreate))) return hr;
    struct SPTailRemoval {
        base::CPDiskFile& file;
        const std::u16string& path;
        std::future<void>& removed;
        bool open;
        ~SPTailRemoval() {
            if (!open) return;
            (void)file.close();
            try {
                removed = std::async(std::launch::async, [path = path] { platform::deleteFile(path); });
            } catch (const std::system_error&) {
                // No thread to spare: the file goes here and now.
                platform::deleteFile(path);
            }
        }
    } removal{tailFile, tailPath_, tailRemoved_, apart};
    base::CPFile& tail = apart ? static_cast<base::CPFile&>(tailFile) : output;

    CPKVDFParcelRegionIndexWriter regionIndex;
    CPKVDFParcelLayerIndexWriter layerIndex;
    SPTailOffsets offsets;
    if (failed(hr = writeTail(tail, model, regionIndex, layerIndex, parcel, total, offsets))) return hr;
    if (objectsWritten_) objectsWritten_();

    std::uint32_t start = 0;
    if (apart) {
        model.releaseObjects();
        if (failed(hr = completeGraph(model))) return hr;
        if (failed(hr = header.setEntry(output, kBlockRoadGraph))) return hr;
        if (failed(hr = writeGraph(output, model, graphParcel, total))) return hr;
        if (failed(hr = output.getPosition(start))) return hr;
        regionIndex.moveEntries(start);
        layerIndex.moveEntries(start);
        if (failed(hr = regionIndex.update(tail)) || failed(hr = layerIndex.update(tail))) return hr;
        if (failed(hr = appendFile(tailFile, output))) return hr;
    }
    header.setEntryAt(kBlockStringTable, start + offsets.strings);
    header.setEntryAt(kBlockRegionIndex, start + offsets.regionIndex);
    header.setEntryAt(kBlockLayerIndex, start + offsets.layerIndex);
    if (offsets.hasSourceIndex) header.setEntryAt(kBlockSourceIndex, start + offsets.sourceIndex);
    header.setFileLength(total);
    return header.write(output);
}

}  // namespace manager
