#include "area_assembly.h"

#include "base/parallel.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mapbuild {
namespace {

bool isAreaType(const char* type) { return !std::strcmp(type, "multipolygon") || !std::strcmp(type, "boundary"); }

}  // namespace

bool CPAreaAssembly::takes(const osmium::Relation& relation) {
    const char* type = relation.tags().get_value_by_key("type");
    if (!type || !isAreaType(type)) return false;
    return std::any_of(relation.members().cbegin(), relation.members().cend(),
                       [](const osmium::RelationMember& m) { return m.type() == osmium::item_type::way; });
}

void CPAreaAssembly::complete_relation(const osmium::Relation& relation) {
    std::vector<const osmium::Way*> ways;
    ways.reserve(relation.members().size());
    // Members of no interest (nodes, relations) were given the id 0 when the relation was kept.
    for (const osmium::RelationMember& m : relation.members())
        if (m.ref() != 0) ways.push_back(get_member_way(m.ref()));
    if (later_) {
        // The members leave the manager's store once this returns: the
        // relation keeps copies of them.
        SPWaiting& w = waiting_.emplace_back();
        w.place = place_;
        w.relation = true;
        w.input.add_item(relation);
        w.input.commit();
        for (const osmium::Way* way : ways) {
            w.input.add_item(*way);
            w.input.commit();
        }
        return;
    }
    try {
        osmium::area::Assembler assembler{config_};
        assembler(relation, ways, buffer());
        stats_ += assembler.stats();
    } catch (const osmium::invalid_location&) {
        // A member whose nodes have no positions gives no area.
    }
}

void CPAreaAssembly::after_way(const osmium::Way& way) {
    const osmium::WayNodeList& nodes = way.nodes();
    if (nodes.size() <= 3) return;
    if (!nodes.front().location() || !nodes.back().location() || !way.ends_have_same_location()) return;
    // The first area tag decides, as a lookup by key finds it; any tag of the type key may give the type.
    const char* area = nullptr;
    bool typed = false;
    for (const osmium::Tag& t : way.tags()) {
        const char* key = t.key();
        if (!area && !std::strcmp(key, "area"))
            area = t.value();
        else if (!typed && !std::strcmp(key, "type"))
            typed = isAreaType(t.value());
    }
    if (!typed || (area && !std::strcmp(area, "no"))) return;
    if (later_) {
        SPWaiting& w = waiting_.emplace_back();
        w.place = place_;
        w.input.add_item(way);
        w.input.commit();
        return;
    }
    try {
        osmium::area::Assembler assembler{config_};
        assembler(way, buffer());
        stats_ += assembler.stats();
        possibly_flush();
    } catch (const osmium::invalid_location&) {
        // A node without a position gives no area.
    }
}

void CPAreaAssembly::assemble(SPWaiting& waiting) const {
    try {
        osmium::area::Assembler assembler{config_};
        auto item = waiting.input.begin();
        if (waiting.relation) {
            const auto& relation = static_cast<const osmium::Relation&>(*item);
            std::vector<const osmium::Way*> ways;
            for (++item; item != waiting.input.end(); ++item) ways.push_back(&static_cast<const osmium::Way&>(*item));
            assembler(relation, ways, waiting.output);
        } else {
            assembler(static_cast<const osmium::Way&>(*item), waiting.output);
        }
        waiting.stats = assembler.stats();
    } catch (const osmium::invalid_location&) {
        // A node without a position gives no area.
    } catch (...) {
        waiting.failure = std::current_exception();
    }
}

CPAreaAssembly::CPBatch CPAreaAssembly::takeWaiting() {
    CPBatch batch;
    batch.waiting_ = std::move(waiting_);
    waiting_.clear();
    // An area holds the nodes of its ways again, and its tags: the room is
    // made here, so that the threads seldom grow it, and what they give back
    // is mostly what the assembler used on the way.
    constexpr std::size_t kRoomBeyondInput = 4096;
    for (SPWaiting& w : batch.waiting_)
        w.output =
            osmium::memory::Buffer{w.input.committed() + kRoomBeyondInput, osmium::memory::Buffer::auto_grow::yes};
    return batch;
}

void CPAreaAssembly::assembleBatches(std::span<CPBatch* const> batches) const {
    std::vector<SPWaiting*> all;
    for (CPBatch* b : batches)
        for (SPWaiting& w : b->waiting_) all.push_back(&w);
    // Most are small; a country's boundary is a few thousand segments.
    constexpr std::size_t kGrain = 1;
    base::parallelFor(all.size(), kGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) assemble(*all[i]);
    });
}

void CPAreaAssembly::addAssembled(CPBatch& batch, const std::function<void(std::size_t)>& at) {
    std::vector<SPWaiting> waiting = std::move(batch.waiting_);
    batch.waiting_.clear();
    for (SPWaiting& w : waiting) {
        at(w.place);
        if (w.failure) std::rethrow_exception(w.failure);
        stats_ += w.stats;
        if (w.output.committed()) {
            buffer().add_buffer(w.output);
            buffer().commit();
        }
        possibly_flush();
    }
}

void CPAreaAssembly::assembleWaiting(const std::function<void(std::size_t)>& at) {
    CPBatch batch = takeWaiting();
    CPBatch* const one[] = {&batch};
    assembleBatches(one);
    addAssembled(batch, at);
}

}  // namespace mapbuild
