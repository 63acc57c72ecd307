#pragma once

// The first of the two readings of an input: its relations, which the
// assembler of areas must know before it meets their ways. A file in the
// usual order keeps its relations behind every node and way, and a PBF file
// frames its blocks so that they can be passed over without decoding them:
// of such a file only the blocks from the last one that holds nodes or ways
// need be decoded, a small part of a country's file. Whether the file was in
// order shows only when the second reading has met all of it; the caller
// then compares the relations it met with those read here.

#include <osmium/io/file.hpp>
#include <osmium/osm/relation.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace mapbuild {

/// What the first reading read.
struct SPRelationPass {
    std::size_t relations = 0;
    /// Whether only the blocks at the end of a PBF file were read: the
    /// relations are the file's only when none stand before those blocks.
    bool tailOnly = false;
};

/// Whether the input is a PBF file whose tail alone may be read: one on
/// disk, stored without a compression around the whole file.
bool mayReadTail(const osmium::io::File& file);

/// Hands every relation of the input to `take` in the file's order, and its
/// position in the file as reading goes to `progress`; with `fromTail`, of a
/// PBF file whose blocks can be told apart, only those from the last that
/// holds nodes or ways are read.
SPRelationPass readRelations(const osmium::io::File& file, bool fromTail,
                             const std::function<void(const osmium::Relation&)>& take,
                             const std::function<void(std::uint64_t offset)>& progress);

}  // namespace mapbuild
