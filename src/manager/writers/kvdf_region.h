#pragma once

// One node of a layer's region tree. A layer's objects all start in the
// root; a region holding more than its capacity splits at the median of its
// objects' centres along its longer side. Afterwards the regions are
// numbered, the objects of each region numbered (which fixes their final
// ids), and each region's box table built.

#include "base/result.h"
#include "manager/writers/geometry_config.h"
#include "manager/writers/object_arena.h"
#include "manager/writers/object_w.h"
#include "manager/writers/objects_w.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace manager {

/// More objects than a region numbers share one centre, so that no split of
/// the region parts them: the file cannot be written as its objects stand.
inline constexpr HRESULT kErrObjectsShareOneSpot = base::resultCode(0xC0042903u);

/// The capacity of every region of this system.
inline constexpr std::int32_t kRegionCapacity = 400;
/// The capacity of a file whose regions at `kRegionCapacity` would number more
/// than a file can hold: as many objects as a region can number.
inline constexpr std::int32_t kLargeRegionCapacity = kMaxObjectsPerRegion;

/// The objects of a region by their index in it, counted from 1 up to
/// `kMaxObjectsPerRegion`, in ascending order of index. A country's map
/// indexes millions of objects: each index is the place of its object in an
/// array of them, with a bit that says whether it is taken, and numbering,
/// which takes the indexes from 1 on, appends. Iterating yields the taken
/// indexes as (index, object) pairs.
class CPRegionObjectIndex {
public:
    using value_type = std::pair<std::int32_t, CPSpatialObjectW*>;

    class const_iterator {
    public:
        using iterator_concept = std::bidirectional_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = CPRegionObjectIndex::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        /// The pair that `->` reaches, held by the arrow itself.
        struct pointer {
            value_type entry;
            const value_type* operator->() const { return &entry; }
        };

        const_iterator() = default;
        value_type operator*() const { return {static_cast<std::int32_t>(slot_ + 1), index_->objects_[slot_]}; }
        pointer operator->() const { return {**this}; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        const_iterator& operator--();
        const_iterator operator--(int) {
            const_iterator was = *this;
            --*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return slot_ == o.slot_; }

    private:
        friend class CPRegionObjectIndex;
        const_iterator(const CPRegionObjectIndex* index, std::size_t slot) : index_(index), slot_(slot) {}

        const CPRegionObjectIndex* index_ = nullptr;
        std::size_t slot_ = 0;
    };

    CPRegionObjectIndex() = default;
    CPRegionObjectIndex(std::initializer_list<value_type> entries);
    CPRegionObjectIndex& operator=(std::initializer_list<value_type> entries);

    /// False, and the index unchanged, when the index is taken or lies
    /// outside 1 to `kMaxObjectsPerRegion`.
    bool emplace(std::int32_t index, CPSpatialObjectW* object);
    /// The object at an index, made empty when there is none yet;
    /// std::out_of_range for an index outside 1 to `kMaxObjectsPerRegion`.
    CPSpatialObjectW*& operator[](std::int32_t index);
    /// The object at an index; std::out_of_range when there is none.
    CPSpatialObjectW* at(std::int32_t index) const;

    /// Makes an empty index hold `objects` at indexes 1 on, taking over their
    /// storage; false, and nothing changes, when the index holds any object
    /// or they are more than `kMaxObjectsPerRegion`.
    bool adopt(std::vector<CPSpatialObjectW*>&& objects);

    void reserve(std::size_t n) {
        objects_.reserve(n);
        taken_.reserve(n);
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const_iterator begin() const { return {this, firstTakenFrom(0)}; }
    const_iterator end() const { return {this, objects_.size()}; }
    std::reverse_iterator<const_iterator> rbegin() const { return std::reverse_iterator<const_iterator>(end()); }

private:
    /// The first taken slot from `slot` on; the end when there is none.
    std::size_t firstTakenFrom(std::size_t slot) const;
    /// The slot of an index, the array grown to hold it; out_of_range outside the indexes.
    std::size_t slotOf(std::int32_t index);

    std::vector<CPSpatialObjectW*> objects_;  // slot = index - 1
    std::vector<bool> taken_;
    std::size_t count_ = 0;
};

class CPKVDFRegion {
public:
    /// Where the ghosts made by splitting are kept; the file model owns them.
    using GhostStore = std::vector<std::unique_ptr<CPGhostW>>;

    CPKVDFRegion(GhostStore& ghostStore, std::uint8_t volumeId, std::int32_t capacity, std::int32_t mode,
                 CPKVDFRegion* parent = nullptr);
    virtual ~CPKVDFRegion() = default;
    CPKVDFRegion(const CPKVDFRegion&) = delete;
    CPKVDFRegion& operator=(const CPKVDFRegion&) = delete;

    /// Places an object; E_POINTER for none.
    HRESULT addObject(CPSpatialObjectW* object);
    /// Places an object whose bounding box the caller has at hand.
    void addObject(CPSpatialObjectW* object, const SPBoxW& box);
    /// Readies the placed objects for splitting; kErrKeyExists when two of
    /// them carry one id.
    HRESULT sortObjects();
    /// Splits the region until every region keeps its objects. Deciding
    /// which objects cross a split reads their packed geometry in `store`,
    /// which leaves memory again as the tree grows.
    HRESULT split(CPByteArena* store = nullptr);
    /// Splits several roots (a file's layers) as `split` splits each, the
    /// levels of all of them side by side, so that small layers do not wait
    /// on one another level by level.
    static HRESULT splitAll(std::span<CPKVDFRegion* const> roots, CPByteArena* store = nullptr);
    /// Undoes the split of a root: the owned entries of its leaves, leaf
    /// after leaf from the left and each leaf's in the order it holds them,
    /// become the root's own again, and the subtree goes. The ghosts that
    /// the split made stay in the store, which nothing then refers to.
    void gatherLeaves();
    /// Once a root has split, its regions need of their entries only the
    /// order in which numbering will take their objects, and a country's
    /// boxes would stand in memory beside every other layer's until they are
    /// numbered: the subtree keeps its regions' orders in one array and gives
    /// up the entries. Numbering and counting take either; a root whose
    /// tree keeps the order only gathers nothing, and its objects are placed
    /// anew before it splits again.
    void keepOrderOnly();
    /// Pre-order numbering with one counter for the whole file; data regions
    /// (or empty ones) are appended to `list`.
    HRESULT renumDataRegion(std::int32_t& counter, std::vector<CPKVDFRegion*>& list);
    HRESULT renumEmptyRegion(std::int32_t& counter, std::vector<CPKVDFRegion*>& list);
    /// Numbers the objects of every region of the subtree, which fixes their
    /// final ids; the regions are numbered side by side.
    HRESULT renumObjectIds(CPIdTranslation& translation);
    HRESULT resolveReferences(const CPIdTranslation& translation);
    /// The box tables of the subtree's regions and their objects' geometry.
    /// What the regions read of `store`, the objects' packed geometry, may
    /// leave memory after each batch of them.
    HRESULT processGeometry(const SPFileGeometryConfig& file, CPByteArena* store = nullptr);
    /// The same for several roots (a file's layers) at once, their regions
    /// side by side and taken root after root, as the calls for each root
    /// one after another would take them.
    static HRESULT resolveReferences(std::span<CPKVDFRegion* const> roots, const CPIdTranslation& translation);
    static HRESULT processGeometry(std::span<CPKVDFRegion* const> roots, const SPFileGeometryConfig& file,
                                   CPByteArena* store = nullptr);
    /// The same for the listed regions alone, in the order of the list.
    static HRESULT processGeometryOf(std::span<CPKVDFRegion* const> regions, const SPFileGeometryConfig& file,
                                     CPByteArena* store = nullptr);
    /// Gives up the box table, the objects' encoded geometry and the members
    /// that only their records read, once the region's parcel is written:
    /// nothing reads them again.
    void releaseGeometry();
    std::int32_t countObjects() const;
    /// The regions of the subtree, this one included.
    std::int32_t countRegions() const;
    bool hasData() const { return !owned().empty() || !ghosts.empty() || !kept_.empty() || !indexedObjects.empty(); }
    /// The axis: 1 when the height is not less than the width.
    static int axisOf(const SPBoxW& box) { return box.height() >= box.width() ? 1 : 0; }

    std::int32_t number = 0;
    SPBoxW boundingBox;
    CPKVDFRegion* parent;
    std::unique_ptr<CPKVDFRegion> left, right;
    std::int32_t capacity;
    int splitOnY = 0;
    std::int32_t mode;
    // The objects the region owns and the ghosts that stand here for objects
    // of neighbouring regions. The ids of the objects placed in a root are
    // checked once, when they are sorted: a set of the ids of a country's
    // objects, kept while every layer is filled, would cost more than the
    // objects' entries. Only the median of their keys on the region's
    // axis (their centres' x or y) matters to a split, and numbering orders
    // the objects anew, so the entries are kept in no particular order.
    // Each entry keeps the object's box, which does not change while the
    // tree is built, so that splitting need not ask the object; the key is
    // read from the object's centre. Nearly every object is centred on its
    // box, so the entry keeps no centre of its own: the few that are not
    // (an admin unit sorts by its label) are marked in the entry and asked.
    // The objects are placed in the root's array; a split orders a region's
    // range of it in place, left child's entries first, each side in the
    // order it had, so that the tree never copies them.
    template <class T>
    class SPEntry {
    public:
        SPEntry() = default;
        SPEntry(const base::SPIntPoint& center, const SPBoxW& entryBox, T* entryObject)
            : box(entryBox), tagged_(reinterpret_cast<std::uintptr_t>(entryObject)) {
            if (center != boxCenter(box)) tagged_ |= kOwnCenter;
        }
        T* object() const { return reinterpret_cast<T*>(tagged_ & ~kOwnCenter); }
        base::SPIntPoint center() const { return tagged_ & kOwnCenter ? object()->getCenter() : boxCenter(box); }

        SPBoxW box;

    private:
        // Objects are aligned to more than a byte: the pointer's lowest bit
        // says that the object's centre is not its box's.
        static_assert(alignof(T) > 1);
        static constexpr std::uintptr_t kOwnCenter = 1;
        std::uintptr_t tagged_ = 0;
    };
    std::vector<SPEntry<CPSpatialObjectW>> sorted;
    /// The entries the region owns: a root's array until it splits, then
    /// each leaf's range of that array; none for a region that has split.
    std::span<SPEntry<CPSpatialObjectW>> owned() { return inRange_ ? range_ : std::span(sorted); }
    std::span<const SPEntry<CPSpatialObjectW>> owned() const {
        return inRange_ ? std::span<const SPEntry<CPSpatialObjectW>>(range_) : std::span(sorted);
    }
    std::vector<SPEntry<CPGhostW>> ghosts;
    std::map<std::uint16_t, std::uint16_t> featureCodeTable;  // feature code -> objects
    CPRegionObjectIndex indexedObjects;
    SPRegionGeometryConfig geometryConfig;  // bytes empty when the region holds no object

private:
    /// Splits this region once, unless it keeps its objects; the ghosts that
    /// the split makes go to `store`. True when it split, with how often in a
    /// row each child's split has stalled. A wide split works across the
    /// threads.
    bool splitOnce(int stalled, GhostStore& store, int& leftStalled, int& rightStalled, bool wide);
    /// Numbers the region's own objects and ghosts; reads no other region.
    HRESULT renumOwnObjects(CPIdTranslation& translation);
    /// The region's entries, owned ones and then ghosts, in the order in which they are numbered.
    std::vector<CPSpatialObjectW*> numberingOrder() const;
    /// The region and the regions below it, each before its children and the left child's before the right's.
    std::vector<CPKVDFRegion*> inPreOrder();
    /// The regions of several trees in pre-order, tree after tree.
    static std::vector<CPKVDFRegion*> inPreOrder(std::span<CPKVDFRegion* const> roots);
    /// The box that the region's table holds for one of its objects: a ghost's is cut to the region.
    SPBoxW storedBox(const CPSpatialObjectW& object) const;
    struct SPEncodedRegion;
    /// The region's own box table and its objects' geometry, into scratch; only reads the region.
    void encodeApart(const SPFileGeometryConfig& file, SPEncodedRegion& out) const;
    /// Takes what `encodeApart` made as the region's; the objects that encode only on their own do so now.
    HRESULT keepEncoded(const SPFileGeometryConfig& file, const SPEncodedRegion& encoded);
    /// Whether the table reads back as the boxes it was made of, in the order
    /// of the objects, and the objects' geometry as it was made.
    HRESULT checkOwnGeometry(const SPFileGeometryConfig& file, std::span<const SPBoxW> boxes) const;
    /// Splits the subtree, left before right, into one store.
    void splitDepthFirst(int stalled, GhostStore& store);
    std::int32_t keyOf(const base::SPIntPoint& c) const { return splitOnY ? c.y : c.x; }

    void ownRange(std::span<SPEntry<CPSpatialObjectW>> range) {
        range_ = range;
        inRange_ = true;
    }

    GhostStore& ghostStore_;
    std::uint8_t volumeId_;
    // After `keepOrderOnly`: the region's objects and ghosts in the order
    // they will be numbered, which the object index takes over as it is.
    std::vector<CPSpatialObjectW*> kept_;
    std::span<SPEntry<CPSpatialObjectW>> range_;
    bool inRange_ = false;
};

}  // namespace manager
