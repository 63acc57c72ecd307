#include "manager/writers/kvdf_file_writer.h"

#include "base/codec/packed_record.h"
#include "base/coords/random.h"
#include "manager/writers/parcel_writers.h"
#include "manager/writers/record_bytes.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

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
    put<std::int32_t>(block_, blockOffset, static_cast<std::int32_t>(at - writtenAt_ - kKvdfHeaderSize - blockOffset));
    return S_OK;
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

HRESULT CPKVDFFileWriter::write(base::CPFile& output, CPKVDFFile& model) {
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

    if (model.roadGraph && model.roadGraph->hasNodesOrLinks()) {
        if (model.roadGraph->processingFailed()) return E_FAIL;
        CPKVDFParcelRoadGraphWriter graph;
        std::uint32_t filler = 0;
        if (failed(hr = header.setEntry(output, kBlockRoadGraph))) return hr;
        if (failed(hr = graph.create(*model.roadGraph, parcel++))) return hr;
        if (failed(hr = graph.write(output, filler))) return hr;
        total += graph.getSize() + filler;
        // The graph stands whole in its parcel now: what it holds goes back
        // before the regions are laid out, a country's graph being hundreds
        // of megabytes.
        model.roadGraph.reset();
    }

    CPKVDFParcelStringTableWriter strings;
    if (failed(hr = header.setEntry(output, kBlockStringTable))) return hr;
    if (failed(hr = strings.create(model.stringTable, parcel++))) return hr;
    if (failed(hr = strings.write(output))) return hr;
    total += strings.getSize();

    CPKVDFParcelRegionIndexWriter regionIndex;
    if (failed(hr = header.setEntry(output, kBlockRegionIndex))) return hr;
    if (failed(hr = regionIndex.create(model, parcel++))) return hr;
    if (failed(hr = regionIndex.write(output))) return hr;
    total += regionIndex.getSize();

    CPKVDFParcelLayerIndexWriter layerIndex;
    if (failed(hr = header.setEntry(output, kBlockLayerIndex))) return hr;
    if (failed(hr = layerIndex.create(model, parcel++))) return hr;
    if (failed(hr = layerIndex.write(output))) return hr;
    total += layerIndex.getSize();

    for (const auto& layer : model.getLayers()) {
        if (failed(hr = layerIndex.setEntry(output, layer->number, parcel, layer->level))) return hr;
        CPKVDFParcelLayerWriter writer;
        if (failed(hr = writer.create(*layer, parcel++)) || failed(hr = writer.write(output))) return hr;
        total += writer.getSize();
    }
    for (const auto& layer : model.getLayers()) {
        for (std::int32_t i = 0; i < layer->dataCount; ++i) {
            CPKVDFRegion& region = *layer->regions[static_cast<std::size_t>(i)];
            if (failed(hr = regionIndex.setEntry(output, region.number, layer->number, parcel, layer->level)))
                return hr;
            CPKVDFParcelRegionDataWriter writer;
            if (failed(hr = writer.create(region, parcel++, layer->level, model.config))) return hr;
            if (failed(hr = writer.serialize(output))) return hr;
            total += writer.getSize();
        }
    }
    if (model.sourceIndex.hasEntries()) {
        CPKVDFParcelSourceIndexWriter source;
        std::uint32_t size = 0;
        if (failed(hr = header.setEntry(output, kBlockSourceIndex))) return hr;
        if (failed(hr = source.create(model.sourceIndex, parcel++)) || failed(hr = source.write(output, size)))
            return hr;
        total += size;
    }

    std::uint32_t filler = 0;
    if (failed(hr = writeAlignmentFiller(output, filler))) return hr;
    total += filler;
    header.setFileLength(total);
    if (failed(hr = header.write(output))) return hr;
    if (failed(hr = regionIndex.update(output))) return hr;
    return layerIndex.update(output);
}

}  // namespace manager
