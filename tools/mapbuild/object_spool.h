#pragma once

// The objects of one reading of the input, kept in a file of the build's
// working folder so that a map of several sets reads and decodes its input
// once: each set's collector takes them from the file again, in the order
// the reading gave them, with the areas that the reading assembled where it
// made them. Only tagged objects are kept, with their ways' node positions
// filled in; the rest (the bare nodes, the ways and relations that merely
// make up areas) served the reading alone, and are only counted.

#include "buffer_relay.h"

#include <osmium/handler.hpp>
#include <osmium/memory/buffer.hpp>
#include <osmium/osm/types.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mapbuild {

class CPObjectSpool {
public:
    /// The spool's file in the folder `work`, of at most `budget` bytes; nothing is written until a buffer is
    /// added. A reading that would pass the budget is not kept.
    explicit CPObjectSpool(const std::filesystem::path& work, std::uint64_t budget = UINT64_MAX);
    ~CPObjectSpool();
    CPObjectSpool(const CPObjectSpool&) = delete;
    CPObjectSpool& operator=(const CPObjectSpool&) = delete;

    /// Drops what was kept, for a reading that starts again.
    void clear();
    /// The ways that turn restrictions start or end on, whose positions the
    /// spool notes as it keeps them: a restriction then stands only in the
    /// bands of the ways kept before it. Without them a restriction stands
    /// everywhere. The set is read while buffers are added, until `finish`.
    void watchRestrictedWays(const std::unordered_set<osmium::object_id_type>* ways) { watched_ = ways; }
    /// Keeps a read buffer's first `count` objects that bear tags, and the areas made among them.
    /// False when the file could not be written, after which the spool holds nothing.
    bool add(const SPReadBuffer& read);
    /// Done writing; false when the file could not be written whole.
    bool finish();
    /// Whether the spool holds a whole reading, which `replay` can give again.
    bool usable() const { return finished_ && !failed_; }

    /// Objects of the reading that were counted and not kept.
    struct SPLeftOut {
        std::size_t nodes = 0, ways = 0, relations = 0;
    };
    const SPLeftOut& leftOut() const { return leftOut_; }

    /// The positions of a kept buffer's nodes and ways and of the roads that
    /// its turn restrictions join, and whether it holds what a reading of any
    /// band takes in whatever its position (settlements drawn as outlines,
    /// restrictions of roads not watched), or only relations that no band's
    /// reading takes anything of but its counts (`nowhere`).
    struct SPKeptBox {
        double minLon = 1e9, minLat = 1e9, maxLon = -1e9, maxLat = -1e9;
        bool everywhere = false, nowhere = false;
        bool empty() const { return minLon > maxLon; }
    };

    /// Gives every kept buffer to `take`, in the order added. Of a buffer
    /// that `wanted` turns down by its box only the areas made among its
    /// objects come, before none of them; one without areas does not come.
    /// Areas that `wanted` turns down by the box of their outlines' first
    /// points do not come either, unless they bear no area class or a
    /// settlement's, which a reading of any band takes in.
    /// False when the file could not be read back whole, with the reason in
    /// `why`.
    bool replay(const std::function<void(const SPReadBuffer&)>& take, std::string& why,
                const std::function<bool(const SPKeptBox&)>& wanted = {}) const;

    /// The file's size in bytes.
    std::uint64_t bytes() const { return bytes_; }

private:
    // Which adds the buffers of a reading on a thread of its own, and gives up for the spool where that fails.
    friend class CPSpoolWriter;

    void close();
    /// Gives up keeping the reading: false.
    bool drop();

    std::filesystem::path path_;
    std::FILE* out_ = nullptr;
    bool finished_ = false, failed_ = false;
    std::uint64_t budget_, bytes_ = 0;
    SPLeftOut leftOut_;
    // The tagged objects of the buffer being added, and how many stand before each of its objects.
    osmium::memory::Buffer kept_;
    std::vector<std::uint64_t> keptBefore_;
    const std::unordered_set<osmium::object_id_type>* watched_ = nullptr;
    // The positions of the watched ways kept so far.
    std::unordered_map<osmium::object_id_type, SPKeptBox> wayBoxes_;
};

/// Adds the buffers of a reading to a spool on a thread of its own, a few
/// buffers behind the thread that hands them on and in the order handed, so
/// that keeping them costs that thread nothing. Without a spool it keeps
/// nothing.
class CPSpoolWriter {
public:
    explicit CPSpoolWriter(CPObjectSpool* spool);
    /// Stops at once: what was handed on and not yet added is not.
    ~CPSpoolWriter();
    CPSpoolWriter(const CPSpoolWriter&) = delete;
    CPSpoolWriter& operator=(const CPSpoolWriter&) = delete;

    /// Hands a buffer on to be added. Once the spool could not add one it
    /// takes no more, as it would have taken none: its `finish` says so.
    void add(SPReadBuffer&& read);
    /// Waits until every buffer handed on is added.
    void finish();

private:
    CPObjectSpool* spool_;
    CPBufferRelay relay_;
    std::thread thread_;
};

}  // namespace mapbuild
