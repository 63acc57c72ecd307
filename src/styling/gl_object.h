#pragma once

// The base of every drawing style object of the graphics library: fonts, line
// styles, area patterns, symbols and labels. Each has an id unique in its
// library, a GL class number, a name, a description and a colour from the
// colour table; it stores itself in the XML and archive forms of the graphics
// definitions, makes its drawing resources lazily for a context with `create`
// and frees them with `release`. Sizes are hundredths of a millimetre.

#include "base/io/archive.h"
#include "base/io/xml_tag.h"
#include "styling/gl_types.h"
#include "styling/pdc.h"

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>

namespace styling {

class CPGL;

/// An owned text that may be absent (null), as the style objects keep their names.
class GLText {
public:
    GLText() = default;
    explicit GLText(const char16_t* text) { set(text); }
    const char16_t* get() const { return has_ ? text_.c_str() : nullptr; }
    void set(const char16_t* text) {
        has_ = text != nullptr;
        text_ = text ? text : u"";
    }
    void set(std::u16string_view text) {
        has_ = true;
        text_ = text;
    }
    void clear() {
        has_ = false;
        text_.clear();
    }
    bool has() const { return has_; }
    const std::u16string& str() const { return text_; }

private:
    std::u16string text_;
    bool has_ = false;
};

class CPGLObject : public base::CPSerializableObject {
public:
    CPGLObject() { CPGLObject::reset(); }
    explicit CPGLObject(CPGL* library) : library_(library) { CPGLObject::reset(); }
    CPGLObject(CPGL* library, std::int32_t id, std::int32_t glClass, const char16_t* name, const char16_t* description,
               std::uint16_t colourIndex);
    /// Reads the common "attributes" block of the object's element.
    CPGLObject(CPGL* library, const base::CPXMLTag* element);
    CPGLObject(const CPGLObject& other) : CPGLObject() { copyBase(other); }
    CPGLObject& operator=(const CPGLObject&) = delete;
    ~CPGLObject() override = default;

    std::uint16_t getClassId() const override { return kClassIdGLObject; }
    /// Every class writes or reads this common part first.
    HRESULT serialize(base::CPArchive& archive) override;
    /// Appends the common "attributes" block as the first child of the object's element.
    virtual void writeXML(base::CPXMLTag* parent);
    virtual CPGLObject* clone(CPGL* library) const = 0;
    virtual HRESULT create(CPDC* dc);
    /// The same with a text made from a format (labels and flags use it); the base ignores the text.
    virtual HRESULT createV(CPDC* dc, const char16_t* format, va_list args);
    HRESULT createF(CPDC* dc, const char16_t* format, ...);
    virtual void reset();
    /// Whether the object's drawing resources exist.
    virtual bool getHandle() const { return false; }
    virtual std::uint16_t getColorIndex() const { return colourIndex_; }
    virtual COLORREF getColor() const { return colour_; }
    virtual void setColorIndex(std::uint16_t index);
    virtual std::int32_t getPosition() const { return position_; }
    virtual void setPosition(std::int32_t position) { position_ = position; }
    virtual std::int32_t getOwnerId() const { return ownerId_; }
    virtual void invalidate() { invalid_ = true; }
    virtual bool isValid() const { return !invalid_; }
    virtual bool getAuxFlag() const { return auxFlag2_; }
    virtual void setOwnerId(std::int32_t id) { ownerId_ = id; }
    virtual void setOwner(CPGLObject* owner) { owner_ = owner; }
    CPGLObject* getOwner() const { return owner_; }
    virtual std::int32_t getId() const { return id_; }
    virtual void setId(std::int32_t id) { id_ = id; }
    virtual std::int32_t getGLClass() const { return glClass_; }
    virtual const char16_t* getName() const { return name_.get(); }
    virtual void setName(const char16_t* name) { name_.set(name); }
    virtual const char16_t* getDescription() const { return description_.get(); }
    virtual void setDescription(const char16_t* description) { description_.set(description); }
    virtual HRESULT release() { return base::S_OK; }
    virtual void setLibrary(CPGL* library) { library_ = library; }
    CPGL* getLibrary() const { return library_; }

protected:
    /// Takes over the base part of another object (not the library, owner or reserved word).
    void copyBase(const CPGLObject& other);
    void setGLClass(std::int32_t glClass) { glClass_ = glClass; }
    /// Stores the index and leaves the colour value as it is.
    void storeColorIndex(std::uint16_t index) { colourIndex_ = index; }
    void setInvalid(bool invalid) { invalid_ = invalid; }
    /// Creates the object's element with a "name" attribute as the last child of parent.
    base::CPXMLTag* appendElement(base::CPXMLTag* parent, std::u16string_view elementName) const;
    /// The object's name from the first attribute of its element.
    void readNameFrom(const base::CPXMLTag* element);

    CPGL* library_ = nullptr;

private:
    std::int32_t ownerId_ = 0;
    std::int32_t id_ = -1;
    std::int32_t reserved_ = 0;
    std::int32_t glClass_ = 0;
    GLText name_;
    GLText description_;
    std::uint16_t colourIndex_ = kColorNone;
    COLORREF colour_ = 0x02FFFFFFu;
    CPGLObject* owner_ = nullptr;
    std::int32_t position_ = 0;
    bool auxFlag1_ = false;
    bool auxFlag2_ = false;
    bool invalid_ = true;
};

/// The "features" element of an object's element (its second child), or null.
const base::CPXMLTag* featuresOf(const base::CPXMLTag* element);
/// The value of a child's first attribute parsed with "%i".
std::optional<std::int64_t> valueInt(const base::CPXMLTag* child);
std::optional<std::int64_t> valueDec(const base::CPXMLTag* child);

/// Brackets of the shared smooth-drawing activation: the first start leaves it on
/// until the module's last stop.
void startSmoothDrawing();
void stopSmoothDrawing();

/// A palette colour as a platform colour with alpha.
std::uint32_t argbOf(COLORREF colour, unsigned alpha);

/// A copy of an object, made by its copy constructor, that belongs to the library.
template <class T>
CPGLObject* copyFor(const T& object, CPGL* library) {
    auto* copy = new T(object);
    copy->setLibrary(library);
    return copy;
}

}  // namespace styling
