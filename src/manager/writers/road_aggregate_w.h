#pragma once

// Road aggregates of the data file being written: chains of consecutive
// roads of one name (the components of a road name) or of one routing
// class, stored in the regular record layout. The record holds the 8-bit
// offset of the member list from the record start, the 24-bit point count
// of the joined line (each member after the first starts on the last point
// of the one before), the bounding box as four signed 32-bit values and the
// 16-bit relative offset of a generalisation table (none is written). The
// name kind continues at byte 22 with its name table: a 16-bit count and
// per name the 24-bit index of its point in the joined line and the 3-byte
// reference of the name. The member list follows: a 16-bit count and per
// member the 3-byte reference and a byte that is 1 for a reversed member.

#include "manager/writers/object_w.h"
#include "manager/writers/road_name_w.h"
#include "manager/writers/shape_w.h"

#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace manager {

inline constexpr std::uint16_t kClassRoadFCAggregateRegular = 345;
inline constexpr std::uint16_t kClassRoadNameAggregateRegular = 349;
inline constexpr std::uint16_t kClassAggregate = 301;

/// A list that keeps a single element in place and only a longer list on
/// the heap: an aggregate has one name, and often a single member.
template <class T>
class CPInlineListW {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    CPInlineListW() : more_(nullptr) {}
    CPInlineListW(const CPInlineListW&) = delete;
    CPInlineListW& operator=(const CPInlineListW&) = delete;
    CPInlineListW& operator=(std::initializer_list<T> values) {
        clear();
        reserve(values.size());
        for (const T& value : values) push_back(value);
        return *this;
    }
    ~CPInlineListW() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    /// Room for `n` elements in all, made at once.
    void reserve(std::size_t n) {
        if (n < 2) return;
        toHeap();
        more_->reserve(n);
    }
    void push_back(const T& value) {
        if (!onHeap_ && size_ == 0) {
            one_ = value;
        } else {
            toHeap();
            more_->push_back(value);
        }
        ++size_;
    }
    void clear() {
        if (onHeap_) delete more_;
        more_ = nullptr;
        size_ = 0;
        onHeap_ = false;
    }
    T* begin() { return onHeap_ ? more_->data() : &one_; }
    T* end() { return begin() + size_; }
    const T* begin() const { return onHeap_ ? more_->data() : &one_; }
    const T* end() const { return begin() + size_; }

private:
    // The element in place moves into a list of its own once more are to come.
    void toHeap() {
        if (onHeap_) return;
        auto* list = new std::vector<T>();
        if (size_ == 1) list->push_back(one_);
        more_ = list;
        onHeap_ = true;
    }

    union {
        T one_;
        std::vector<T>* more_;
    };
    std::uint32_t size_ = 0;
    bool onHeap_ = false;
};

class CPRoadAggregateW : public CPSpatialObjectW {
    // First, so that the flags and the box take the room that the fields of
    // every object leave spare at their end: a large map holds hundreds of
    // thousands of aggregates.
    bool byName_;
    bool boxKept_ = false;
    SPBoxW box_;

public:
    /// byName chooses the name kind, else the routing-class kind.
    CPRoadAggregateW(const CPId& sourceId, std::uint16_t code, bool byName)
        : CPSpatialObjectW(sourceId, code), byName_(byName) {}

    std::uint16_t getClassId() const override {
        return byName_ ? kClassRoadNameAggregateRegular : kClassRoadFCAggregateRegular;
    }
    /// Name aggregates register where road names look their components up.
    int getFamily() const override { return byName_ ? kFamilyRoadNameAggregate : -1; }
    /// The members' box; kept from the moment the file takes the aggregate in.
    SPBoxW getBoundingBox() const override { return boxKept_ ? box_ : membersBox(); }
    base::SPIntPoint getCenter() const override;
    bool intersects(const SPBoxW& rect) const override { return getBoundingBox().intersects(rect); }
    /// The file takes the aggregate in: its members and their geometry are final, so the box is worked out
    /// once here rather than member by member on every question.
    void packGeometry(CPByteArena&) override {
        box_ = membersBox();
        boxKept_ = true;
    }
    /// E_FAIL for an aggregate without members: it has no place.
    HRESULT finishGeometry() override { return members.empty() ? base::E_FAIL : base::S_OK; }
    /// The names to their final ids; E_FAIL when one names nothing in the file.
    HRESULT resolveReferences(const CPIdTranslation& translation) override;
    /// E_FAIL when a member was not numbered in the file.
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    struct SPMember {
        const CPLineW* road;  // not owned: an object of the same file
        bool reversed;
    };
    struct SPName {
        std::uint32_t pointIndex;
        CPId name;
    };
    CPInlineListW<SPMember> members;
    CPInlineListW<SPName> names;  // the name kind only

    /// The length of the joined line.
    std::uint32_t getPointCount() const;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassAggregate || classId == getClassId() || CPSpatialObjectW::answers(classId);
    }

private:
    SPBoxW membersBox() const;
};

/// Builds a regular aggregate record from final values.
class CPRoadAggregateCoder : public base::CPStorableObjectW {
public:
    bool byName = false;
    std::uint32_t pointCount = 0;
    SPBoxW box;
    std::vector<std::pair<std::uint32_t, bool>> members;         // final ids, reversed
    std::vector<std::pair<std::uint32_t, std::uint32_t>> names;  // point index, final id

    /// E_FAIL for counts that do not fit their fields, or a member list that
    /// lies beyond the reach of its 8-bit offset.
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
};

}  // namespace manager
