#pragma once

// Lines and areas of the data file being written, with absolute map
// coordinates, and the geometry blocks of their regular records. A line
// block holds the indexes of the points with the least x, least y, greatest
// x and greatest y, a 16-bit point count and the points as pairs of signed
// 32-bit values; an area block the same four indexes over all its points, a
// 16-bit ring count, the 32-bit point count of each ring, a 16-bit total
// and the points of the rings one after the other. Drawing lines and areas
// are records of nothing but such a block.

#include "manager/writers/object_arena.h"
#include "manager/writers/object_w.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace manager {

inline constexpr std::uint16_t kClassLine = 290;
inline constexpr std::uint16_t kClassArea = 291;
inline constexpr std::uint16_t kClassDrawingLineRegular = 384;
inline constexpr std::uint16_t kClassDrawingAreaRegular = 385;

/// The most points a regular line block can index.
inline constexpr std::size_t kMaxLinePoints = 0xFFFF;

/// A vector that takes no more than a pointer while it holds nothing: a
/// line or an area gives its points up once they are packed into the
/// model's store, and a country's model holds millions of those. Reading an
/// empty one makes no room; changing it makes the room it needs.
template <class T>
class CPSpareVectorW {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    CPSpareVectorW() = default;
    CPSpareVectorW(std::initializer_list<T> values) { *this = std::vector<T>(values); }
    CPSpareVectorW(const CPSpareVectorW& o) { *this = o; }
    CPSpareVectorW(CPSpareVectorW&&) noexcept = default;
    CPSpareVectorW& operator=(const CPSpareVectorW& o) {
        if (this != &o) list_ = o.empty() ? nullptr : std::make_unique<std::vector<T>>(*o.list_);
        return *this;
    }
    CPSpareVectorW& operator=(CPSpareVectorW&&) noexcept = default;
    CPSpareVectorW& operator=(std::initializer_list<T> values) { return *this = std::vector<T>(values); }
    CPSpareVectorW& operator=(std::vector<T> values) {
        list_ = values.empty() ? nullptr : std::make_unique<std::vector<T>>(std::move(values));
        return *this;
    }

    /// The elements as a vector; one shared empty vector while there are none.
    const std::vector<T>& get() const { return list_ ? *list_ : none(); }
    std::vector<T>& get() {
        if (!list_) list_ = std::make_unique<std::vector<T>>();
        return *list_;
    }
    operator const std::vector<T>&() const { return get(); }
    operator std::vector<T>&() { return get(); }
    /// Gives the elements and their room back.
    void release() { list_.reset(); }
    friend bool operator==(const CPSpareVectorW& a, const std::vector<T>& b) { return a.get() == b; }
    friend bool operator==(const CPSpareVectorW& a, const CPSpareVectorW& b) { return a.get() == b.get(); }

    std::size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const { return list_ ? list_->capacity() : 0; }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    // An empty vector's range is that of a shared empty vector, never written.
    iterator begin() { return list_ ? list_->begin() : spare().begin(); }
    iterator end() { return list_ ? list_->end() : spare().end(); }
    const T& front() const { return list_->front(); }
    const T& back() const { return list_->back(); }
    T& front() { return list_->front(); }
    T& back() { return list_->back(); }
    const T& operator[](std::size_t i) const { return (*list_)[i]; }
    T& operator[](std::size_t i) { return (*list_)[i]; }
    const T* data() const { return get().data(); }

    void push_back(const T& value) { get().push_back(value); }
    void push_back(T&& value) { get().push_back(std::move(value)); }
    template <class... ARGS>
    T& emplace_back(ARGS&&... args) {
        return get().emplace_back(std::forward<ARGS>(args)...);
    }
    void reserve(std::size_t n) {
        if (n) get().reserve(n);
    }
    void resize(std::size_t n) {
        if (n || list_) get().resize(n);
    }
    void clear() {
        if (list_) list_->clear();
    }
    void pop_back() { list_->pop_back(); }
    void shrink_to_fit() {
        if (list_) list_->shrink_to_fit();
    }
    template <class IT>
    iterator insert(const_iterator at, IT first, IT last) {
        if (list_) return list_->insert(at, first, last);
        std::vector<T>& made = get();
        return made.insert(made.end(), first, last);
    }
    iterator erase(const_iterator first, const_iterator last) {
        return list_ ? list_->erase(first, last) : spare().end();
    }
    iterator erase(const_iterator at) { return list_->erase(at); }

private:
    static const std::vector<T>& none() {
        static const std::vector<T> empty;
        return empty;
    }
    static std::vector<T>& spare() {
        static std::vector<T> empty;
        return empty;
    }

    std::unique_ptr<std::vector<T>> list_;
};

/// A polyline in map units.
class CPLineW : public CPSpatialObjectW {
public:
    using CPSpatialObjectW::CPSpatialObjectW;

    SPBoxW getBoundingBox() const override;
    /// The middle of the bounding box.
    base::SPIntPoint getCenter() const override;
    /// True when some segment of the line touches the box (edges included).
    bool intersects(const SPBoxW& rect) const override;
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    /// Drops points that repeat the one before; E_FAIL when fewer than two
    /// different points remain or the line has more points than a block holds.
    HRESULT finishGeometry() override;
    /// The points of the line, wherever they are kept.
    virtual std::size_t getPointCount() const { return points.size(); }

    CPSpareVectorW<base::SPIntPoint> points;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassLine || CPSpatialObjectW::answers(classId);
    }
};

/// An area in map units: the outline first, then its holes.
class CPAreaW : public CPSpatialObjectW {
public:
    using CPSpatialObjectW::CPSpatialObjectW;

    SPBoxW getBoundingBox() const override;
    base::SPIntPoint getCenter() const override;
    /// True when an edge touches the box or the box lies inside the area.
    bool intersects(const SPBoxW& rect) const override;
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    /// Thins every ring with Douglas-Peucker so that no dropped point lay
    /// farther than `tolerance` map units from the outline kept. A ring that
    /// would be left with fewer than three points is kept whole: it is too
    /// small to thin, and must not vanish with it. 0 keeps every point;
    /// E_INVALIDARG (and nothing changed) for a negative tolerance.
    HRESULT simplify(std::int32_t tolerance) override;
    /// Drops repeated points and the rings left with fewer than three; E_FAIL
    /// when the outline is among them or the area exceeds what a block holds.
    HRESULT finishGeometry() override;

    CPSpareVectorW<std::vector<base::SPIntPoint>> rings;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassArea || CPSpatialObjectW::answers(classId);
    }
};

/// The final geometry of a line or an area, packed into bytes of a store
/// that outlives it: the box (least x and y, then width and height), the
/// ring count, each ring's point count, then every point as its difference
/// from the point before (the first from the box's least corner), each
/// value a variable-length number of seven bits a byte, signed values
/// zigzag-coded. A line is a shape of one ring. Neighbouring points of a
/// map lie a few units apart, so most of them take two or three bytes
/// instead of eight, and the shape needs no array of its own.
class CPPackedShapeW {
public:
    bool isEmpty() const { return bytes_ == nullptr; }
    /// Packs the rings into the store.
    void pack(std::span<const std::vector<base::SPIntPoint>> rings, CPByteArena& store);
    /// The box of every point, as it was before packing.
    SPBoxW getBoundingBox() const;
    std::vector<std::vector<base::SPIntPoint>> getRings() const;
    /// The points of every ring, one after another.
    std::vector<base::SPIntPoint> getPoints() const;
    /// Their number, read from the head of the packed bytes.
    std::size_t getPointCount() const;

private:
    const std::uint8_t* bytes_ = nullptr;  // in the store
};

/// A drawing line. Once the file model has taken it, its points stand
/// packed in the model's store and `points` is empty.
class CPDrawingLineW : public CPLineW {
public:
    using CPLineW::CPLineW;
    std::uint16_t getClassId() const override { return kClassDrawingLineRegular; }
    SPBoxW getBoundingBox() const override;
    bool intersects(const SPBoxW& rect) const override;
    /// E_FAIL once packed: the geometry is final.
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    HRESULT finishGeometry() override;
    void packGeometry(CPByteArena& store) override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
    std::size_t getPointCount() const override { return packed_.isEmpty() ? points.size() : packed_.getPointCount(); }

    /// The points, from the store once packed.
    std::vector<base::SPIntPoint> getPoints() const;

private:
    CPPackedShapeW packed_;
};

/// A drawing area; packed like a drawing line once the model takes it.
class CPDrawingAreaW : public CPAreaW {
public:
    using CPAreaW::CPAreaW;
    std::uint16_t getClassId() const override { return kClassDrawingAreaRegular; }
    SPBoxW getBoundingBox() const override;
    bool intersects(const SPBoxW& rect) const override;
    /// E_FAIL once packed: the geometry is final.
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override;
    HRESULT finishGeometry() override;
    void packGeometry(CPByteArena& store) override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    /// The rings, from the store once packed.
    std::vector<std::vector<base::SPIntPoint>> getRings() const;

private:
    CPPackedShapeW packed_;
};

/// Whether some segment of a line whose points lie in `box` touches the rectangle.
bool lineMeets(const std::vector<base::SPIntPoint>& points, const SPBoxW& box, const SPBoxW& rect);

/// Appends a line block; E_FAIL for fewer than two or more than 65535 points.
HRESULT appendLineBlock(std::vector<std::uint8_t>& out, const std::vector<base::SPIntPoint>& points);
/// Appends an area block, every ring closed on its first point; E_FAIL for no
/// ring, a ring under three points or more than 65535 points (closing points
/// counted) or rings.
HRESULT appendAreaBlock(std::vector<std::uint8_t>& out, const std::vector<std::vector<base::SPIntPoint>>& rings);

}  // namespace manager
