/*
 * Implements what all styles share: identity, texts, colour and flags, and how these move through
 * constructors, copies, archives and XML. Each constructor and each load first runs reset, which
 * marks the object invalid, and then fills in what it was given. Small helpers read feature values
 * for the subclasses, and a shared counter brackets smooth drawing.
 */
#include "styling/gl_object.h"

#include "base/text/cp_string.h"
#include "base/text/wide_format.h"
#include "platform/gfx/smooth_graphics.h"
#include "styling/gl_color.h"
#include "styling/gl_xml.h"

namespace styling {

using base::CPArchive;
using base::CPXMLTag;

CPGLObject::CPGLObject(CPGL* library, std::int32_t id, std::int32_t glClass, const char16_t* name,
                       const char16_t* description, std::uint16_t colourIndex)
    : library_(library) {
    // Comes first because it clears everything that is set below. It leaves library_ alone, which
    // the initializer has already filled. A null name or description then stays absent.
    CPGLObject::reset();
    id_ = id;
    glClass_ = glClass;
    if (name) name_.set(name);
    if (description) description_.set(description);
    CPGLObject::setColorIndex(colourIndex);
    invalid_ = false;
}

CPGLObject::CPGLObject(CPGL* library, const CPXMLTag* element) : library_(library) {
    CPGLObject::reset();
    // The block is recognised only as the first child, where writeXML puts it. Without it the
    // defaults stay, yet the object is still marked valid. The name is not read here: it sits on
    // the element itself, and readNameFrom fetches it.
    const CPXMLTag* attributes = element ? element->getFirstChild() : nullptr;
    if (attributes && glxml::nameOf(attributes) == u"attributes") {
        for (const CPXMLTag* c = attributes->getFirstChild(); c; c = c->getNextSibling()) {
            const auto value = glxml::paramAt(c, 0);
            if (!value) continue;
            const std::u16string_view name = glxml::nameOf(c);
            if (name == u"description") {
                description_.set(*value);
                continue;
            }
            // Everything but the description is a number; a text that does not parse is skipped
            // and the default stays.
            const auto number = glxml::parseInt(*value);
            if (!number) continue;
            const auto n = static_cast<std::int32_t>(*number);
            if (name == u"id")
                id_ = n;
            else if (name == u"position")
                position_ = n;
            else if (name == u"owner")
                ownerId_ = n;
            else if (name == u"class")
                glClass_ = n;
            else if (name == u"color")
                CPGLObject::setColorIndex(static_cast<std::uint16_t>(n & 0xFFFF));
        }
    }
    invalid_ = false;
}

void CPGLObject::reset() {
    ownerId_ = 0;
    id_ = -1;
    reserved_ = 0;
    glClass_ = 0;
    name_.clear();
    description_.clear();
    colourIndex_ = kColorNone;
    colour_ = 0x02FFFFFFu;
    owner_ = nullptr;
    position_ = 0;
    auxFlag1_ = false;
    auxFlag2_ = false;
    invalid_ = true;
}

void CPGLObject::copyBase(const CPGLObject& other) {
    if (this == &other) return;
    ownerId_ = other.ownerId_;
    id_ = other.id_;
    glClass_ = other.glClass_;
    name_ = other.name_;
    description_ = other.description_;
    colourIndex_ = other.colourIndex_;
    colour_ = other.colour_;
    position_ = other.position_;
    auxFlag1_ = other.auxFlag1_;
    auxFlag2_ = other.auxFlag2_;
    invalid_ = other.invalid_;
}

void CPGLObject::setColorIndex(std::uint16_t index) {
    colourIndex_ = index;
    // The colour is looked up once and kept, so getColor needs no table. The index must be one
    // that fromId knows, because its result is used directly; kColorNone is handled first and
    // looks nothing up.
    colour_ = index == kColorNone ? kPaletteFlag : CPGLColor::fromId(index)->getColor();
}

HRESULT CPGLObject::create(CPDC*) { return base::S_OK; }

HRESULT CPGLObject::createV(CPDC* dc, const char16_t*, va_list) { return create(dc); }

HRESULT CPGLObject::createF(CPDC* dc, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const HRESULT hr = createV(dc, format, args);
    va_end(args);
    return hr;
}

HRESULT CPGLObject::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        archive << base::CPString(description_.str().c_str()) << base::CPString(name_.str().c_str());
        archive << ownerId_ << id_ << reserved_ << glClass_;
        // The index takes one byte and the colour value goes beside it in full. Loading takes both
        // as stored, without the table lookup of setColorIndex.
        archive << static_cast<std::uint8_t>(colourIndex_ & 0xFF) << colour_ << position_;
        archive << std::int32_t{auxFlag1_ ? 1 : 0} << std::int32_t{auxFlag2_ ? 1 : 0} << std::int32_t{invalid_ ? 1 : 0};
        return base::S_OK;
    }
    reset();
    base::CPString description, name;
    archive >> description >> name;
    description_.set(std::u16string_view(description.getTextPtr(), description.getLength()));
    name_.set(std::u16string_view(name.getTextPtr(), name.getLength()));
    std::uint8_t index = 0;
    std::int32_t aux1 = 0, aux2 = 0, invalid = 0;
    // Same order as the writes above. The values carry no names, so a field added to one branch
    // needs the same place in the other.
    archive >> ownerId_ >> id_ >> reserved_ >> glClass_ >> index >> colour_ >> position_ >> aux1 >> aux2 >> invalid;
    colourIndex_ = index;
    auxFlag1_ = aux1 != 0;
    auxFlag2_ = aux2 != 0;
    invalid_ = invalid != 0;
    return base::S_OK;
}

void CPGLObject::writeXML(CPXMLTag* parent) {
    CPXMLTag* attributes = glxml::appendTag(parent, u"attributes");
    glxml::appendValue(attributes, u"description", description_.str());
    glxml::appendValue(attributes, u"id", id_);
    glxml::appendValue(attributes, u"color", colourIndex_);
    glxml::appendValue(attributes, u"position", position_);
    // The id comes from the owner pointer, so setOwner has to be called before writing; an object
    // with no owner writes 0.
    glxml::appendValue(attributes, u"owner", owner_ ? owner_->getId() : 0);
    glxml::appendValue(attributes, u"class", glClass_);
}

CPXMLTag* CPGLObject::appendElement(CPXMLTag* parent, std::u16string_view elementName) const {
    return glxml::appendTag(parent, elementName, {{u"name", name_.str()}});
}

void CPGLObject::readNameFrom(const CPXMLTag* element) {
    if (auto name = glxml::paramAt(element, 0)) name_.set(*name);
}

// Only the position counts: the second child is taken whatever its name.
const CPXMLTag* featuresOf(const CPXMLTag* element) {
    const CPXMLTag* first = element ? element->getFirstChild() : nullptr;
    return first ? first->getNextSibling() : nullptr;
}

std::optional<std::int64_t> valueInt(const CPXMLTag* child) {
    const auto v = glxml::paramAt(child, 0);
    return v ? glxml::parseInt(*v) : std::nullopt;
}

std::optional<std::int64_t> valueDec(const CPXMLTag* child) {
    const auto v = glxml::paramAt(child, 0);
    return v ? glxml::parseDec(*v) : std::nullopt;
}

namespace {
int gSmoothUses = 0;
bool gSmoothStarted = false;
}  // namespace

void startSmoothDrawing() {
    // The first start counts twice: 0 becomes 1, then 2. Its stop leaves 1, the next pair goes to
    // 2 and back, and so the flag stays on until one extra stop takes 1 to 0.
    if (gSmoothUses == 0) gSmoothUses = 1;
    gSmoothStarted = true;
    ++gSmoothUses;
}

void stopSmoothDrawing() {
    if (gSmoothUses == 0) return;
    if (--gSmoothUses == 0) gSmoothStarted = false;
}

// Colour values can carry a flag in the top byte, as 0x02FFFFFF does; the mask leaves 0xFFFFFF.
std::uint32_t argbOf(COLORREF colour, unsigned alpha) { return platform::argbFromColor(alpha, colour & 0xFFFFFFu); }

}  // namespace styling
