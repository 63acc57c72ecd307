#include "area_assembly.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mapbuild {
namespace {

bool isAreaType(const char* type) { return !std::strcmp(type, "multipolygon") || !std::strcmp(type, "boundary"); }

}  // namespace

bool CPAreaAssembly::new_relation(const osmium::Relation& relation) const {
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
    try {
        osmium::area::Assembler assembler{config_};
        assembler(way, buffer());
        stats_ += assembler.stats();
        possibly_flush();
    } catch (const osmium::invalid_location&) {
        // A node without a position gives no area.
    }
}

}  // namespace mapbuild
