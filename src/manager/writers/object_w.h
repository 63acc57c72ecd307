#pragma once

// The write model: every object that lands in a data file being written is
// built in memory first, numbered, resolved and then asked to store itself.
// An object carries its source id until the file model numbers it and its
// final id afterwards; the id translation tables connect the two.

#include "base/containers/ids.h"
#include "base/containers/storable.h"
#include "base/error.h"
#include "base/result.h"
#include "manager/writers/id_map.h"
#include "manager/writers/object_slots.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace manager {

using base::CPId;
using base::HRESULT;

/// Numeric class ids shared with the readers' class descriptors.
inline constexpr std::uint16_t kClassObject = 145;
inline constexpr std::uint16_t kClassSpatial = 288;
inline constexpr std::uint16_t kClassPoint = 289;
inline constexpr std::uint16_t kClassGhost = 308;
inline constexpr std::uint16_t kClassSettlement = 504;
inline constexpr std::uint16_t kClassSettlementV3 = 1361;
inline constexpr std::uint16_t kClassPOI = 354;
inline constexpr std::uint16_t kClassPOIV3 = 1328;

/// Kinds of a `CPId`: given by the importer, or the final id of the file.
inline constexpr std::uint8_t kIdSource = 1;
inline constexpr std::uint8_t kIdFinal = 2;

/// The null reference {kind 1, value 0}.
inline CPId nullSourceId() { return CPId(kIdSource, 0, 0, 0); }
inline bool isNullReference(const CPId& id) { return id == nullSourceId() || id.isEmpty(); }
inline CPId finalId(std::uint32_t id) { return CPId(kIdFinal, id, 0, 0); }

/// Object ids of a file: (region << 17) | (index << 8) | volume.
inline constexpr std::int32_t kMaxRegionNumber = 0x7FFF;
inline constexpr std::int32_t kMaxObjectsPerRegion = 511;
constexpr std::uint32_t makeObjectId(std::uint32_t region, std::uint32_t index, std::uint32_t volume) {
    return (region << 17) | (index << 8) | (volume & 0xFFu);
}

/// A bounding box in map units, inclusive; empty while min lies above max.
struct SPBoxW {
    std::int32_t minX = std::numeric_limits<std::int32_t>::max();
    std::int32_t minY = std::numeric_limits<std::int32_t>::max();
    std::int32_t maxX = std::numeric_limits<std::int32_t>::min();
    std::int32_t maxY = std::numeric_limits<std::int32_t>::min();

    SPBoxW() = default;
    SPBoxW(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
        : minX(x0), minY(y0), maxX(x1), maxY(y1) {}
    bool isEmpty() const { return minX > maxX || minY > maxY; }
    void widen(const SPBoxW& o) {
        if (o.isEmpty()) return;
        if (o.minX < minX) minX = o.minX;
        if (o.minY < minY) minY = o.minY;
        if (o.maxX > maxX) maxX = o.maxX;
        if (o.maxY > maxY) maxY = o.maxY;
    }
    /// Widens the box to hold the point (x, y).
    void widen(std::int32_t x, std::int32_t y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    bool intersects(const SPBoxW& o) const {
        return !isEmpty() && !o.isEmpty() && minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
    SPBoxW clippedTo(const SPBoxW& o) const {
        SPBoxW r(std::max(minX, o.minX), std::max(minY, o.minY), std::min(maxX, o.maxX), std::min(maxY, o.maxY));
        return r.isEmpty() ? SPBoxW() : r;
    }
    /// Width and height as unsigned differences, so that extreme boxes do not overflow.
    std::uint32_t width() const { return static_cast<std::uint32_t>(maxX) - static_cast<std::uint32_t>(minX); }
    std::uint32_t height() const { return static_cast<std::uint32_t>(maxY) - static_cast<std::uint32_t>(minY); }
    bool operator==(const SPBoxW&) const = default;
};

/// Families of the id translation tables (indexes into `CPIdTranslation::maps`).
inline constexpr int kFamilyRoadElementAlt = 0;  // the first map: also searched for settlements
inline constexpr int kFamilySettlement = 1;
inline constexpr int kFamilyRoadElement = 2;
inline constexpr int kFamilyPOI = 7;
inline constexpr int kFamilyPOIReference = 8;
inline constexpr int kTranslationFamilies = 14;

/// Source id to final id, one ordered map per object family, and temporary
/// string id to final string offset.
class CPIdTranslation {
public:
    /// kErrKeyExists when the id was registered before.
    HRESULT add(int family, const CPId& id, std::uint32_t finalValue);
    /// Makes the translation one that only notes the ids added to it, for
    /// another to register later: objects numbered side by side each note
    /// theirs apart, and the file's translation takes them in order.
    void noteOnly() { noting_ = true; }
    /// Adds the noted ids to `target` in the order they were noted, and
    /// forgets them; the first failure is the answer.
    HRESULT addNotedTo(CPIdTranslation& target);
    HRESULT addString(std::uint32_t temporaryId, std::uint32_t offset);
    /// S_OK and the value, or E_FAIL when absent.
    HRESULT find(int family, const CPId& id, std::uint32_t& out) const;
    HRESULT findString(std::uint32_t temporaryId, std::uint32_t& out) const;
    void clear();
    /// Gives up, memory and all, every family's ids but those of `family`,
    /// and the texts': what is left to resolve once the objects have resolved
    /// theirs needs no more.
    void keepOnly(int family);
    /// Makes room for `n` ids of a family, before a file's objects are numbered.
    void reserve(int family, std::size_t n);

private:
    // Nothing walks these maps, so they need no order: flat tables keep
    // lookups constant in time and close together however large the file.
    std::array<CPIdNumberMap, kTranslationFamilies> maps_;
    // Temporary string ids are dense from 1; 0 marks an id never registered.
    std::vector<std::uint32_t> strings_;
    struct SPNotedId {
        int family;
        CPId id;
        std::uint32_t finalValue;
    };
    bool noting_ = false;
    std::vector<SPNotedId> noted_;
};

/// What every object is prepared with before it is handed to the file model:
/// a scale ratio, then the geometry clean-up settings.
struct SPPrepareParams {
    std::int32_t scaleNumerator = 1;
    std::int32_t scaleDenominator = 1;
    std::int32_t tolerance = 0;
    std::int32_t smallPartTolerance = 0;
    std::int32_t optionValue = 0;
    std::int32_t optionFlag = 0;
};

/// x * numerator / denominator in 32-bit arithmetic, truncated toward zero.
inline std::int32_t scaleCoordinate(std::int32_t v, std::int32_t numerator, std::int32_t denominator) {
    const std::int32_t product =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(numerator));
    return denominator == 0 ? product : product / denominator;
}

/// Every corner of a box scaled by `scaleCoordinate`; an empty box stays empty.
inline SPBoxW scaleBox(const SPBoxW& box, std::int32_t numerator, std::int32_t denominator) {
    if (box.isEmpty()) return box;
    return SPBoxW(scaleCoordinate(box.minX, numerator, denominator), scaleCoordinate(box.minY, numerator, denominator),
                  scaleCoordinate(box.maxX, numerator, denominator), scaleCoordinate(box.maxY, numerator, denominator));
}

/// The middle of a box, halved in 64 bits so that wide boxes do not overflow;
/// the origin for an empty box.
inline base::SPIntPoint boxCenter(const SPBoxW& box) {
    if (box.isEmpty()) return {};
    return {static_cast<std::int32_t>((static_cast<std::int64_t>(box.minX) + box.maxX) / 2),
            static_cast<std::int32_t>((static_cast<std::int64_t>(box.minY) + box.maxY) / 2)};
}

/// A point position in map units. A plain value inside its object: every
/// point object of a country's model (most of them house numbers) would
/// otherwise carry a table pointer for it besides its own.
class CPPointGeomW {
public:
    CPPointGeomW() = default;
    CPPointGeomW(std::int32_t px, std::int32_t py) : x(px), y(py) {}
    SPBoxW getBoundingBox() const { return SPBoxW(x, y, x, y); }
    /// Inclusive on every side.
    bool isInside(const SPBoxW& r) const { return r.minX <= x && x <= r.maxX && r.minY <= y && y <= r.maxY; }
    void scale(std::int32_t numerator, std::int32_t denominator) {
        x = scaleCoordinate(x, numerator, denominator);
        y = scaleCoordinate(y, numerator, denominator);
    }

    std::int32_t x = 0;
    std::int32_t y = 0;
};

class CPIdTranslation;
class CPGhostW;
class CPByteArena;
struct SPFileGeometryConfig;
struct SPRegionGeometryConfig;

/// An object of the data file being written.
class CPObjectW : public base::CPStorableObjectW {
public:
    CPObjectW(const CPId& sourceId, std::uint16_t code) : id(sourceId), featureCode(code) {}

    // Every object of the model, and the ghosts beside them, stand in the
    // slots kept for their size.
    static void* operator new(std::size_t bytes) { return CPObjectSlots::allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { CPObjectSlots::deallocate(p, bytes); }

    HRESULT internalSerialize(base::CPFile&, base::CPCommitQueue&) override { return base::S_OK; }

    virtual std::uint16_t getClassId() const = 0;
    /// S_OK and the object for the class ids it answers to, else E_FAIL
    /// with `out` untouched.
    virtual HRESULT queryInterface(std::uint16_t classId, CPObjectW** out);
    /// Shifts own ids of 5,000,000 and above by the delta.
    virtual HRESULT offsetIds(std::int32_t delta);
    /// Registers the source id in the object's family and takes the final id.
    virtual HRESULT setFinalId(std::uint32_t newId, CPIdTranslation& translation);
    virtual HRESULT resolveReferences(const CPIdTranslation&) { return base::S_OK; }
    /// The translation family the object registers in; -1 for none.
    virtual int getFamily() const { return -1; }

    /// The final id once numbered (the value of a kind-2 id), else 0.
    std::uint32_t getFinalId() const { return id.getKind() == kIdFinal ? id.getObjectId() : 0; }

    CPId id;
    std::uint16_t featureCode;

protected:
    /// The class ids of the object's ancestry, for `queryInterface`.
    virtual bool answers(std::uint16_t classId) const { return classId == kClassObject; }
};

/// An object with a place on the map.
class CPSpatialObjectW : public CPObjectW {
public:
    using CPObjectW::CPObjectW;

    virtual SPBoxW getBoundingBox() const = 0;
    /// The point by which the region tree sorts the object.
    virtual base::SPIntPoint getCenter() const = 0;
    virtual bool intersects(const SPBoxW& rect) const = 0;
    virtual std::unique_ptr<CPGhostW> createGhost();
    virtual int isGhost() const { return 0; }
    /// Scales and cleans the geometry as the record says; the first failure is returned.
    virtual HRESULT prepareGeometry(const SPPrepareParams& params);
    virtual HRESULT encodeGeometry(const SPFileGeometryConfig&, const SPRegionGeometryConfig&) { return base::S_OK; }
    /// Encodes the geometry as `encodeGeometry` does, into `bytes` instead of the object, so that the objects of
    /// several regions are encoded side by side; S_FALSE where the object encodes in `encodeGeometry` only.
    virtual HRESULT encodeGeometryApart(const SPFileGeometryConfig&, const SPRegionGeometryConfig&,
                                        std::vector<std::uint8_t>&) const {
        return base::S_FALSE;
    }
    /// Takes the bytes that `encodeGeometryApart` made as the object's encoded geometry.
    virtual void keepGeometry(std::span<const std::uint8_t>) {}
    /// Gives up what `encodeGeometry` or `keepGeometry` kept, once the object
    /// is written: an object is written once.
    virtual void releaseGeometry() {}
    /// Gives up, once the object is written, the members that only its own
    /// record reads; a record written again from them then fails.
    virtual void releaseMembers() {}
    /// Whether the encoded geometry reads back, through the readers' decoders, as the geometry it was made from.
    /// It only reads, so the objects of several regions are checked side by side.
    virtual HRESULT checkGeometry(const SPFileGeometryConfig&, const SPRegionGeometryConfig&) const {
        return base::S_OK;
    }
    virtual HRESULT scale(std::int32_t, std::int32_t) { return base::S_OK; }
    virtual HRESULT simplify(std::int32_t) { return base::S_OK; }
    virtual HRESULT simplifyDefault() { return base::S_OK; }
    virtual HRESULT dropSmallParts(std::int32_t) { return base::S_OK; }
    virtual HRESULT setGeometryOption(std::int32_t, std::int32_t) { return base::S_OK; }
    virtual HRESULT finishGeometry() { return base::S_OK; }
    /// Called once the file model has taken the object, whose geometry is
    /// then final: an object may move it into the model's store, packed.
    virtual void packGeometry(CPByteArena&) {}

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassSpatial || CPObjectW::answers(classId);
    }
};

/// An object at one point.
class CPPointW : public CPSpatialObjectW {
public:
    using CPSpatialObjectW::CPSpatialObjectW;

    SPBoxW getBoundingBox() const override { return position.getBoundingBox(); }
    base::SPIntPoint getCenter() const override { return {position.x, position.y}; }
    bool intersects(const SPBoxW& rect) const override { return position.isInside(rect); }
    HRESULT scale(std::int32_t numerator, std::int32_t denominator) override {
        position.scale(numerator, denominator);
        return base::S_OK;
    }

    CPPointGeomW position;

protected:
    bool answers(std::uint16_t classId) const override {
        return classId == kClassPoint || CPSpatialObjectW::answers(classId);
    }
};

}  // namespace manager
