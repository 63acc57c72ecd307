#pragma once

// The road graph as the data file model holds it: the writer asks whether
// there is a graph to write, resolves it with the file's id translation and
// stores its unsplit body as the road graph parcel.

#include "manager/writers/kvdf_file.h"
#include "manager/writers/road_graph_w.h"

namespace manager {

class CPRoadGraphParcel : public IPRoadGraphParcel {
public:
    explicit CPRoadGraphParcel(std::uint8_t volumeId) : graph(volumeId) {}

    bool hasNodesOrLinks() const override { return !graph.isEmpty(); }
    bool processingFailed() const override { return graph.isProcessingFailed(); }
    HRESULT resolveReferences(const CPIdTranslation& translation) override { return graph.renumRel(translation); }
    base::CPStorableObjectW* body() override { return &graph; }

    CPRoadGraphW graph;
};

}  // namespace manager
