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

namespace mapbuild {

class CPAreaAssembly : public osmium::relations::RelationsManager<CPAreaAssembly, false, true, false> {
public:
    explicit CPAreaAssembly(const osmium::area::Assembler::config_type& config) : config_(config) {}

    /// What the assemblers counted of the areas they made or refused.
    const osmium::area::area_stats& stats() const noexcept { return stats_; }

    // Asked by the relations manager as the input is read.
    /// A relation of type multipolygon or boundary with a way among its members is kept.
    bool new_relation(const osmium::Relation& relation) const;
    /// Every member way of a kept relation is read: its area is made.
    void complete_relation(const osmium::Relation& relation);
    /// A closed way of four nodes or more whose type is multipolygon or
    /// boundary, and that is not tagged area=no, is an area of its own.
    void after_way(const osmium::Way& way);

private:
    osmium::area::Assembler::config_type config_;
    osmium::area::area_stats stats_;
};

}  // namespace mapbuild
