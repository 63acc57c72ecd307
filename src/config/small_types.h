#pragma once

#include <cstdarg>
#include <cstdint>

#include "base/containers/ids.h"
#include "base/text/cp_string.h"

namespace kernel {

/// One element of a map object: the object's id and the element's index (a 16-bit number kept in 32 bits).
struct SPObjectRef {
    base::IDObject_t id{0u};
    std::uint32_t index = 0;

    SPObjectRef() = default;
    SPObjectRef(base::IDObject_t objectId, std::uint32_t elementIndex) : id(objectId), index(elementIndex) {}

    void set(base::IDObject_t objectId, std::uint32_t elementIndex) {
        id = objectId;
        index = elementIndex;
    }
    bool isNull() const { return id.value == 0; }
    bool isObjectId(base::IDObject_t objectId) const { return id == objectId; }
    friend bool operator==(const SPObjectRef& a, const SPObjectRef& b) { return a.id == b.id && a.index == b.index; }
};

/// A text of a data file: the file's text kind in the low 8 bits and the text's index above them.
struct SPTextCode {
    std::uint32_t value = 0;

    void set(std::uint32_t kind, std::uint32_t index) { value = index * 256u + (kind & 0xFFu); }
    std::uint32_t getKind() const { return value & 0xFFu; }
    std::uint32_t getIndex() const { return value >> 8; }
};

/// An object id with a name and a number, as lists of named objects carry them.
struct SPNamedId {
    base::IDObject_t id{0u};
    base::CPString name;
    std::int32_t value = 0;
};

/// A string made by formatting, in one expression: CPFString(u"%d km", n).
class CPFString : public base::CPString {
public:
    explicit CPFString(const char16_t* format, ...);
    ~CPFString() override = default;
};

}  // namespace kernel
