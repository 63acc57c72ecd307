#pragma once

// Drawing objects: free map drawings that belong to no road network and no
// administrative structure. Lines, areas and circles carry their own shape;
// a drawing name is a label placed on other objects (its named objects) and
// takes its shape from the first of them. Every drawing object can be
// selected on the map: it also answers the selection interface.

#include "base/containers/array.h"
#include "base/containers/ref_count.h"
#include "data/object.h"
#include "data/shapes.h"

#include <cstdint>

namespace features {

using base::HRESULT;

inline constexpr std::uint16_t kClassDrawingLine = 401;
inline constexpr std::uint16_t kClassDrawingArea = 402;
inline constexpr std::uint16_t kClassDrawingCircle = 403;
inline constexpr std::uint16_t kClassDrawingName = 404;
inline constexpr std::uint16_t kClassSelectable = 442;

/// The objects of a drawing name, in stored order.
using CPObjectList = base::CPArray<base::CPSmartPtr<data::CPObject>>;

/// The part of a map object through which the map commands select it.
class IPSelectable {
public:
    virtual ~IPSelectable() = default;
    /// A counted reference to the object that holds this part.
    virtual HRESULT getObject(base::CPSmartPtr<data::CPObject>* out) = 0;
};

class CPDrawingLine : public data::CPLine, public IPSelectable {
public:
    DATA_INTERFACE_CLASS(CPDrawingLineClass, kClassDrawingLine);
    const data::CPObjectClass* getClass() override;
    HRESULT getObject(base::CPSmartPtr<data::CPObject>* out) override;
};

class CPDrawingArea : public data::CPArea, public IPSelectable {
public:
    DATA_INTERFACE_CLASS(CPDrawingAreaClass, kClassDrawingArea);
    const data::CPObjectClass* getClass() override;
    HRESULT getObject(base::CPSmartPtr<data::CPObject>* out) override;
};

class CPDrawingCircle : public data::CPCircle, public IPSelectable {
public:
    DATA_INTERFACE_CLASS(CPDrawingCircleClass, kClassDrawingCircle);
    const data::CPObjectClass* getClass() override;
    HRESULT getObject(base::CPSmartPtr<data::CPObject>* out) override;
};

/// A label on other map objects. The storage supplies where the name text
/// and the references of the named objects are; fetching, the texts and the
/// shape are the same for every storage.
class CPDrawingName : public data::CPSpatialObject, public IPSelectable {
public:
    DATA_INTERFACE_CLASS(CPDrawingNameClass, kClassDrawingName);
    const data::CPObjectClass* getClass() override;
    HRESULT getObject(base::CPSmartPtr<data::CPObject>* out) override;

    /// The name, or, without one, S_OK with the buffer left as it was.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    HRESULT getDescription(char16_t* text, unsigned maxLength) override;
    /// The name text from the string table of the object's data file: S_OK
    /// when it is not empty, else E_FAIL.
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    /// The shape of the first named object (owned by that object); null when
    /// it cannot be fetched.
    geometry::CPGeometry* getGeometry() override;

    /// Fetches the named objects in stored order and appends them. The first
    /// fetch that fails ends the walk; what was appended stays.
    virtual HRESULT getNamedObjects(CPObjectList& out);
    /// The first named object; E_FAIL and an empty pointer without any.
    virtual HRESULT getFirstNamedObject(base::CPSmartPtr<data::CPObject>* out);

protected:
    /// The 24-bit offset of the name text in the data file's string table.
    virtual std::uint32_t getNameOffset() = 0;
    virtual int getNamedObjectCount() = 0;
    /// The id of named object i (with this object's file index).
    virtual data::IDObject_t getNamedObjectId(int index) = 0;
    /// Whether the walk takes only S_OK as success (else any non-negative
    /// answer) and answers the failing fetch's own code (else E_FAIL).
    virtual bool strictFetch() { return false; }
};

/// Copies a text into a buffer of capacity characters, cut and terminated
/// when it does not fit. Nothing is written for a capacity of 0.
void copyText(char16_t* buffer, unsigned capacity, const char16_t* text);

}  // namespace features
