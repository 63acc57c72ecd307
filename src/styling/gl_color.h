#pragma once

// The colour table: every style object refers to its colour by a 16-bit id.
// Ids 0 to 258 are a fixed table built in code (the named colours, the user
// slots, "No color", "Transparent" and "Derived"); colour values that no entry
// has get run-time entries from 259 up. Definitions files may override the
// values of fixed entries; the overridden ones are those written back.

#include "styling/gl_types.h"

#include <cstdint>
#include <string>

namespace base {
class CPArchive;
class CPXMLTag;
}  // namespace base

namespace styling {

class CPGLColor {
public:
    CPGLColor();
    CPGLColor(std::uint16_t id, const char16_t* name, COLORREF rgb, bool transparent, bool secondFlag);
    CPGLColor(const CPGLColor& other);
    CPGLColor& operator=(const CPGLColor& other);
    virtual ~CPGLColor();

    /// Stores the name pointer (not a copy), the RGB with the palette byte, the flags and the id.
    virtual CPGLColor& set(std::uint16_t id, const char16_t* name, COLORREF rgb, bool transparent, bool secondFlag);
    virtual void setId(std::uint16_t id) { id_ = id; }
    /// Appends a "color" element to the tag.
    virtual void writeXML(base::CPXMLTag* outTag) const;

    /// An entry from a "color" element: id, "r,g,b" and name, taken by position.
    static CPGLColor readXML(const base::CPXMLTag* tag);

    /// Stores a different value and sets the modified flag to `modifiedFlag`; an equal value changes nothing.
    void update(COLORREF colour, bool modifiedFlag);
    bool isModified() const { return modified_ != 0; }
    std::uint16_t getId() const { return id_; }
    COLORREF getColor() const { return colour_; }
    const char16_t* getName() const { return name_; }
    bool isTransparent() const { return transparent_ != 0; }
    bool getSecondFlag() const { return secondFlag_ != 0; }

    /// The fixed entry, the run-time entry or "No color"; never null.
    static CPGLColor* fromId(std::uint32_t id);
    /// The first entry with exactly that value, or a new run-time entry.
    static CPGLColor* fromValue(COLORREF colour);
    static CPGLColor* getBlack() { return fromId(kColorBlack); }
    static CPGLColor* getTransparent() { return fromId(kColorTransparent); }
    static CPGLColor* getBlue() { return fromId(kColorBlue); }
    static CPGLColor* getWhite() { return fromId(kColorWhite); }
    static CPGLColor* getKhaki() { return fromId(kColorKhaki); }

private:
    friend void buildColourTable();
    const char16_t* name_ = nullptr;
    COLORREF colour_ = kPaletteFlag;
    std::uint8_t modified_ = 0;
    std::uint8_t transparent_ = 0;
    std::uint8_t secondFlag_ = 0;
    std::uint16_t id_ = kColorNone;
    std::uint8_t ownsName_ = 0;
};

inline constexpr std::uint16_t kFixedColourCount = 259;

/// Fills the fixed table and restarts the run-time ids at 259.
void buildColourTable();
/// Deletes every colour added at run time.
void deleteRunTimeColours();
/// The number of run-time colours.
std::size_t runTimeColourCount();

/// Applies the "color" children of a "colors" element to the fixed entries.
void readXMLColours(const base::CPXMLTag* colorsTag);
/// Appends "colors" to the root when any fixed entry is modified; false when none is.
bool writeXMLColours(base::CPXMLTag* rootTag);
/// The colour section of the binary definitions: entries 143 to 258.
void serializeColours(base::CPArchive& archive);

}  // namespace styling
