#pragma once

// A graphic object is the drawable counterpart of one map object inside a
// graphic database: it draws the object pass by pass and priority by
// priority with the presentations of the database's profile, and answers the
// database's selection questions (extent, hit test, callout anchor). A sample
// object of each drawn feature code wraps no map object and answers the
// class-level questions (visibility, priorities, overlay).
//
// Every graphic class has a nested descriptor named after it with `Class`
// appended; descriptors form a parent chain for `isKindOf` and name the kernel
// class of the objects the class wraps.

#include "base/containers/array.h"
#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "base/result.h"
#include "data/object.h"

#include <cstdint>

namespace styling {
class CPDC;
class CPPresentationCache;
class CPOrdinaryPresentation;
class CPPresentation;
}  // namespace styling

namespace mapview {

using base::HRESULT;
using base::SPDPoint;
using base::SPDRect;

class CPGP;
class CPGraphicDatabase;
class CPGraphicObject;
struct SPDrawContext;

/// An abstract class was asked to create an instance.
inline constexpr HRESULT kErrAbstractGraphicClass = base::resultCode(0xC0042402u);

/// Graphic class ids.
inline constexpr std::uint16_t kClassGraphicObject = 227;
inline constexpr std::uint16_t kClassGraphicSpatialObject = 228;
inline constexpr std::uint16_t kClassGraphicLineObject = 229;
inline constexpr std::uint16_t kClassGraphicPointObject = 230;
inline constexpr std::uint16_t kClassGraphicAreaObject = 230;
inline constexpr std::uint16_t kClassGraphicPOIObject = 233;
inline constexpr std::uint16_t kClassGraphicDrawingLineObject = 234;
inline constexpr std::uint16_t kClassGraphicDrawingAreaObject = 235;
inline constexpr std::uint16_t kClassGraphicDrawingCircleObject = 238;
inline constexpr std::uint16_t kClassGraphicAdminUnitObject = 240;
inline constexpr std::uint16_t kClassGraphicAddressPointObject = 241;
inline constexpr std::uint16_t kClassGraphicAggregateObject = 242;
inline constexpr std::uint16_t kClassGraphicDrawingNameObject = 244;
inline constexpr std::uint16_t kClassGraphicSettlementObject = 245;
inline constexpr std::uint16_t kClassGraphicMultiPOIObject = 246;
inline constexpr std::uint16_t kClassGraphicCrossroadObject = 247;
inline constexpr std::uint16_t kClassGraphicXYObject = 248;
inline constexpr std::uint16_t kClassGraphicFCRoadObject = 249;
inline constexpr std::uint16_t kClassGraphicCircleObject = 250;

/// Presentations asked of the cache per feature code: attributes 0 to n + 1 with n = 10.
inline constexpr std::uint32_t kPresentationCount = 10;
/// The kernel class id of drawing names, asked with `queryInterface`.
inline constexpr std::uint16_t kClassDrawingName = 404;

/// The descriptor of a graphic object class. The root answers 227, has no parent and refuses to create.
class CPGraphicObjectClass {
public:
    virtual ~CPGraphicObjectClass() = default;
    CPGraphicObjectClass(const CPGraphicObjectClass&) = delete;
    CPGraphicObjectClass& operator=(const CPGraphicObjectClass&) = delete;

    virtual int getClassId() const { return kClassGraphicObject; }
    /// A new object of the class; abstract classes give null (the root also answers kErrAbstractGraphicClass).
    virtual HRESULT createInstance(CPGraphicObject** out) const;
    /// True for this descriptor and every ancestor.
    virtual bool isKindOf(const CPGraphicObjectClass* other) const;
    /// The kernel class of the wrapped objects.
    virtual const data::CPObjectClass* getObjectClass() const;
    const CPGraphicObjectClass* getParent() const { return m_parent; }

    static CPGraphicObjectClass& instance();

protected:
    explicit CPGraphicObjectClass(const CPGraphicObjectClass* parent) : m_parent(parent) {}

private:
    const CPGraphicObjectClass* m_parent;
};

class CPGraphicObject {
public:
    using CPGraphicObjectClass = ::mapview::CPGraphicObjectClass;

    CPGraphicObject() = default;
    /// Releases the wrapped object.
    virtual ~CPGraphicObject();
    CPGraphicObject(const CPGraphicObject&) = delete;
    CPGraphicObject& operator=(const CPGraphicObject&) = delete;

    virtual HRESULT setOwner(CPGraphicDatabase* owner);
    /// Holds the object (one reference) and stores the owner.
    virtual HRESULT attach(const base::CPSmartPtr<data::CPObject>& object, CPGraphicDatabase* owner);
    virtual const mapview::CPGraphicObjectClass* getClass() const;
    /// The kernel class of the wrapped kind (the descriptor's).
    virtual const data::CPObjectClass* getObjectClass() const;
    /// Forgets cached geometry-derived data; nothing here.
    virtual void resetExtent() {}
    /// The GL object that draws attribute 0 of the code at the scale, 0 when none.
    virtual std::int32_t getGLObjectId(std::uint16_t featureCode, std::uint32_t scale);
    /// An object that stands for this one in a selection; empty here.
    virtual HRESULT getRelatedObject(base::CPSmartPtr<data::CPObject>* out);
    /// The key of the object's class within the overlay group; 0 here.
    virtual std::int32_t getOverlayOrder() { return 0; }
    virtual HRESULT queryInterface(std::uint16_t id, void** out);
    /// Class-level: appends the priorities of the code's presentations (attributes 0 to 10) at `count`.
    virtual HRESULT getPriorities(CPGraphicDatabase* database, std::uint32_t scale, base::CPArray<std::int32_t>* out,
                                  std::int32_t* count, styling::CPPresentationCache* cache, std::uint16_t featureCode);
    virtual HRESULT getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale,
                                       base::CPArray<std::int32_t>* out, std::int32_t* count,
                                       styling::CPPresentationCache* cache, std::uint16_t featureCode);
    /// The bounding rectangle in map units, owned by the object.
    virtual const SPDRect* getExtent() = 0;
    /// Where a callout of the object selected with the rectangle is attached.
    virtual HRESULT getAnchorPoint(const SPDRect& rect, SPDPoint* out) = 0;
    /// Whether the object's own geometry meets the rectangle; false here.
    virtual bool hitTest(const SPDRect& rect);
    virtual HRESULT drawGeometry(SPDrawContext* context) = 0;
    /// Draws the legend sample of a code; acts only on a sample object.
    virtual HRESULT drawSample(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::uint16_t featureCode,
                               std::uint32_t scale) = 0;
    virtual HRESULT drawLabels(SPDrawContext* context) = 0;
    /// The highlight and callout of the selected object; E_NOTIMPL here.
    virtual HRESULT drawSelection(std::uint32_t scale, void* reserved, CPGP* view, styling::CPDC* dc,
                                  styling::CPPresentationCache* cache, const SPDRect& viewRect, const SPDPoint& anchor,
                                  SPDRect* calloutRect);
    /// Class-level: whether objects of the code are drawn at all at the scale.
    virtual bool isVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                           styling::CPPresentationCache* cache) = 0;
    /// Class-level: true for the run-time objects kept in the overlay group.
    virtual bool isOverlay(std::uint16_t featureCode) = 0;
    virtual bool isGeometryVisible(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                                   styling::CPPresentationCache* cache);
    virtual bool hasLabels(CPGraphicDatabase* database, std::uint16_t featureCode, std::uint32_t scale,
                           styling::CPPresentationCache* cache);

    /// The wrapped object; fetched again by its id first when nobody else holds it.
    base::CPSmartPtr<data::CPObject> getObject();
    /// The held pointer as it is, without the refresh.
    data::CPObject* peekObject() const { return m_object.get(); }
    /// The object's id, 0 without an object.
    std::uint32_t getObjectId() const;
    /// The GDI character set of the wrapped object's texts.
    std::uint8_t getCharSet() const;
    CPGraphicDatabase* getOwner() const { return m_pOwner; }
    const base::CPArray<std::uint32_t>& getSelectedParts() const { return m_selectedParts; }
    base::CPArray<std::uint32_t>& getSelectedParts() { return m_selectedParts; }
    static const mapview::CPGraphicObjectClass* getStaticClass();

    /// The ordinary presentation of (code, attribute) in the owner's profile at the scale (0: the default one);
    /// false when none applies or the scale is above the presentation's largest.
    bool lookUpPresentation(std::uint16_t featureCode, std::uint16_t attribute, std::uint32_t scale,
                            base::CPSmartPtr<styling::CPPresentation>& out) const;
    /// The ordinary presentation of an entry of the cache's list, or null.
    static styling::CPOrdinaryPresentation* ordinaryOf(styling::CPPresentation* presentation);

protected:
    base::CPSmartPtr<data::CPObject> m_object;
    base::CPArray<std::uint32_t> m_selectedParts;
    CPGraphicDatabase* m_pOwner = nullptr;
};

}  // namespace mapview

// Declares the nested descriptor NAME (class id ID) of a graphic class, with the class's `getStaticClass` and
// `getClass`. Put it in the public part of the class.
#define MAPVIEW_GRAPHIC_CLASS(NAME, ID)                                                  \
    class NAME : public ::mapview::CPGraphicObjectClass {                                \
    public:                                                                              \
        static NAME& instance();                                                         \
        int getClassId() const override { return ID; }                                   \
        ::base::HRESULT createInstance(::mapview::CPGraphicObject** out) const override; \
        const ::data::CPObjectClass* getObjectClass() const override;                    \
                                                                                         \
    private:                                                                             \
        NAME();                                                                          \
    };                                                                                   \
    static const ::mapview::CPGraphicObjectClass* getStaticClass();                      \
    const ::mapview::CPGraphicObjectClass* getClass() const override

// Defines the descriptor of a class OWNER: PARENT is the parent descriptor's type, WRAPS an expression of the
// wrapped kernel class's descriptor (a `const data::CPObjectClass&`), MADE what `createInstance` hands out.
#define MAPVIEW_DEFINE_GRAPHIC_CLASS_MAKING(OWNER, NAME, PARENT, WRAPS, MADE)                    \
    OWNER::NAME::NAME() : ::mapview::CPGraphicObjectClass(&PARENT::instance()) {}                \
    OWNER::NAME& OWNER::NAME::instance() {                                                       \
        static NAME* const descriptor = new NAME();                                              \
        return *descriptor;                                                                      \
    }                                                                                            \
    ::base::HRESULT OWNER::NAME::createInstance(::mapview::CPGraphicObject** out) const {        \
        *out = MADE;                                                                             \
        return ::base::S_OK;                                                                     \
    }                                                                                            \
    const ::data::CPObjectClass* OWNER::NAME::getObjectClass() const { return &(WRAPS); }        \
    const ::mapview::CPGraphicObjectClass* OWNER::getStaticClass() { return &NAME::instance(); } \
    const ::mapview::CPGraphicObjectClass* OWNER::getClass() const { return &NAME::instance(); }

// The descriptor of an abstract class, which creates nothing.
#define MAPVIEW_DEFINE_ABSTRACT_GRAPHIC_CLASS(OWNER, NAME, PARENT, WRAPS) \
    MAPVIEW_DEFINE_GRAPHIC_CLASS_MAKING(OWNER, NAME, PARENT, WRAPS, nullptr)

// The descriptor of a concrete class, which creates `new OWNER()`.
#define MAPVIEW_DEFINE_GRAPHIC_CLASS(OWNER, NAME, PARENT, WRAPS) \
    MAPVIEW_DEFINE_GRAPHIC_CLASS_MAKING(OWNER, NAME, PARENT, WRAPS, new OWNER())

namespace mapview {

/// A graphic object with a shape: its extent is cached, its anchor and hit test come from the geometry.
class CPGraphicSpatialObject : public CPGraphicObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicSpatialObjectClass, kClassGraphicSpatialObject);

    CPGraphicSpatialObject() = default;
    ~CPGraphicSpatialObject() override;

    void resetExtent() override;
    /// Computed once from the spatial object's bounds; all zero when they cannot be read.
    const SPDRect* getExtent() override;
    HRESULT getAnchorPoint(const SPDRect& rect, SPDPoint* out) override;
    bool hitTest(const SPDRect& rect) override;

protected:
    SPDRect* m_pExtent = nullptr;
};

/// Rectangle a lies inside b, each edge with a tolerance of 0.001 map units.
bool isInside(const SPDRect& a, const SPDRect& b);

}  // namespace mapview
