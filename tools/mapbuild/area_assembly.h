#pragma once

// The areas that the input's multipolygon and boundary relations make, and
// the closed ways that carry such a type: the assembler's own choice of
// them, the same areas in the same order, with each way's tags asked once
// for what decides it. Every way of the input is asked, and a general tag
// filter would try its matchers on each of the way's tags in turn.

#include <osmium/area/assembler.hpp>
#include <osmium/area/stats.hpp>
#include <osmium/osm/relation.hpp>
#include <osmium/osm/way.hpp>
#include <osmium/relations/relations_manager.hpp>

#include <cstddef>
#include <exception>
#include <functional>
#include <span>
#include <vector>

namespace mapbuild {

class CPAreaAssembly : public osmium::relations::RelationsManager<CPAreaAssembly, false, true, false> {
public:
    explicit CPAreaAssembly(const osmium::area::Assembler::config_type& config) : config_(config) {}

    /// What the assemblers counted of the areas they made or refused.
    const osmium::area::area_stats& stats() const noexcept { return stats_; }

    /// With `later`, the relations and ways that complete are kept until
    /// `assembleWaiting`, which assembles them side by side; without it
    /// (at first), each is assembled as it completes.
    void assembleLater(bool later) noexcept { later_ = later; }
    /// Where the objects read from now on stand: the number that `at` gets
    /// for the areas that they complete.
    void setPlace(std::size_t place) noexcept { place_ = place; }
    /// Assembles what completed since the last call on the machine's threads,
    /// and adds the areas to the output in the order in which they completed,
    /// exactly as one at a time would have: each after `at(place)` names its
    /// place, with the output flushed where it would have been. Where one
    /// failed, those before it are added, `at` names its place and what it
    /// threw is thrown again.
    void assembleWaiting(const std::function<void(std::size_t)>& at);

private:
    struct SPWaiting;

public:
    /// What completed since the last batch was taken, to be assembled apart
    /// from the reading: the three steps of `assembleWaiting`, of which the
    /// middle one may take the batches of several buffers at once.
    class CPBatch {
        friend class CPAreaAssembly;
        std::vector<SPWaiting> waiting_;
    };
    CPBatch takeWaiting();
    /// Assembles the areas of the batches side by side on the machine's threads.
    void assembleBatches(std::span<CPBatch* const> batches) const;
    /// Adds a batch's areas to the output as `assembleWaiting` does.
    void addAssembled(CPBatch& batch, const std::function<void(std::size_t)>& at);

    /// Whether a relation is one whose area is made: of type multipolygon or
    /// boundary, with a way among its members.
    static bool takes(const osmium::Relation& relation);

    // Asked by the relations manager as the input is read.
    /// A relation that `takes` answers for is kept.
    bool new_relation(const osmium::Relation& relation) const { return takes(relation); }
    /// Every member way of a kept relation is read: its area is made.
    void complete_relation(const osmium::Relation& relation);
    /// A closed way of four nodes or more whose type is multipolygon or
    /// boundary, and that is not tagged area=no, is an area of its own.
    void after_way(const osmium::Way& way);

private:
    // A relation with its member ways, or a closed way, copied as it
    // completed, and the area assembled of it.
    struct SPWaiting {
        std::size_t place = 0;
        bool relation = false;
        osmium::memory::Buffer input{1024, osmium::memory::Buffer::auto_grow::yes};
        osmium::memory::Buffer output;
        osmium::area::area_stats stats;
        std::exception_ptr failure;
    };

    void assemble(SPWaiting& waiting) const;

    osmium::area::Assembler::config_type config_;
    osmium::area::area_stats stats_;
    bool later_ = false;
    std::size_t place_ = 0;
    std::vector<SPWaiting> waiting_;
};

}  // namespace mapbuild
