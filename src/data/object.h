#pragma once

// The map object: a reference-counted object seen through an interface class
// derived from `CPObject` and named by a 32-bit id. Behind the interface
// stands a storage implementation (`CPObjectImplementation`) that knows where
// the object's data lives. Callers hold the interface part in a `CPSmartPtr`
// and move between interfaces only with `queryInterface` by class id.

#include "base/containers/ref_count.h"
#include "base/result.h"
#include "data/object_class.h"
#include "data/object_id.h"

#include <cstdint>
#include <initializer_list>

namespace geometry {
class CPGeometry;
class CPPointGeometry;
}  // namespace geometry

namespace data {

using base::HRESULT;

/// Whether a class id is one of `ids`: the question every `queryInterface` asks of the ids it answers.
inline bool isClassIn(std::uint16_t classId, std::initializer_list<std::uint16_t> ids) {
    for (const std::uint16_t id : ids)
        if (id == classId) return true;
    return false;
}

/// Class ids of the object model's own interfaces and roots.
inline constexpr std::uint16_t kClassObjectImplementation = 144;
inline constexpr std::uint16_t kClassKVDFObjectImplementation = 145;
inline constexpr std::uint16_t kClassMemoryObjectImplementation = 146;
inline constexpr std::uint16_t kClassObject = 147;
inline constexpr std::uint16_t kClassRWObjectImplementation = 152;
inline constexpr std::uint16_t kClassSpatialObject = 292;
inline constexpr std::uint16_t kClassPoint = 293;
inline constexpr std::uint16_t kClassLine = 294;
inline constexpr std::uint16_t kClassArea = 295;
inline constexpr std::uint16_t kClassCircle = 298;
inline constexpr std::uint16_t kClassAggregate = 301;
inline constexpr std::uint16_t kClassComplex = 305;

/// Code page and GDI character set of objects that come from no data file.
inline constexpr int kDefaultCodePage = 1250;
inline constexpr std::uint8_t kDefaultCharset = 0xEE;

class CPObject : public base::CPRefCount {
public:
    ~CPObject() override = default;

    /// The descriptor of the object's interface class.
    virtual const CPObjectClass* getClass();
    /// The 16-bit feature code, the key of the object's type metadata.
    virtual std::uint16_t getFeatureCode() = 0;
    /// Writes the id to out and returns out.
    virtual IDObject_t* getId(IDObject_t* out) = 0;
    /// On success out receives this object seen as the interface of that
    /// class id (no reference added). The base answers E_FAIL and leaves out
    /// untouched.
    virtual HRESULT queryInterface(std::uint16_t classId, void** out);
    /// Texts are UTF-16 into the caller's buffer of maxLength characters,
    /// terminator included. The base writes an empty text and answers E_FAIL.
    virtual HRESULT getDisplayName(char16_t* text, unsigned maxLength);
    /// The name of a part of the object; the base ignores mode and selectors
    /// and answers `getDisplayName`.
    virtual HRESULT getDisplayNameEx(char16_t* text, unsigned maxLength, int mode, int number, int subNumber);
    /// A longer, possibly multi-line description; the base as `getDisplayName`.
    virtual HRESULT getDescription(char16_t* text, unsigned maxLength);
    /// The object's own name without fallbacks; the base as `getDisplayName`.
    virtual HRESULT getName(char16_t* text, unsigned maxLength);
    virtual int queryFlag();
    /// The code page of the object's source texts: that of the data file the
    /// id names, 1250 for in-memory sources and unregistered files.
    virtual int getCodePage();
    /// The GDI character set of the source texts, as `getCodePage` chooses.
    virtual std::uint8_t getCharset();

    /// Ends a text operation that has nothing to say: empty text, E_FAIL.
    static HRESULT emptyText(char16_t* text, unsigned maxLength);
};

/// An object with a shape (class id 292).
class CPSpatialObject : public CPObject {
public:
    DATA_INTERFACE_CLASS(CPSpatialObjectClass, kClassSpatialObject);

    const CPObjectClass* getClass() override;
    /// Answers 292 with this object; any other id gives null and E_FAIL.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// The shape, owned by the object and built on first use.
    virtual geometry::CPGeometry* getGeometry() = 0;
    /// The bounding box of the shape in map units.
    virtual HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) = 0;

protected:
    /// Answers classId with this object when it is one of ids; else null and E_FAIL.
    HRESULT answerInterface(std::uint16_t classId, void** out, std::initializer_list<std::uint16_t> ids);
};

/// The code page and character set of the source a file index names.
int codePageOfFileIndex(int fileIndex);
std::uint8_t charsetOfFileIndex(int fileIndex);

}  // namespace data
