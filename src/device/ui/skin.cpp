/*
 * Loads an XML skin file into an `SPSkin` and answers lookups on the result. `load` puts the
 * screen constants in place, parses the file with TinyXML and hands the Skin element to the
 * reader, which walks the sections in document order and fills the skin directly. Pages look up
 * toolbars and backgrounds by name while they are read, so those must come earlier in the file.
 * Plain coordinates are multiplied as they are read, whereas a control's own position and size
 * stay expressions and are multiplied when asked for. Problems in the content are collected as
 * text lines and don't stop the load.
 */
#include "device/ui/skin.h"

#include "base/io/xml_text.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

#include <tinyxml.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace device {
namespace {

/// The whole file; false when it cannot be read.
bool readWholeFile(const std::filesystem::path& host, std::string& text) {
    // Binary mode hands the bytes over as stored, with no translation of line ends, so the parser
    // does its own decoding.
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Longest texts the reader takes, in UTF-16 units; a longer text counts as absent.
constexpr std::size_t kNameLimit = 126;
constexpr std::size_t kExpressionLimit = 125;
constexpr std::size_t kPictureLimit = 258;
constexpr std::size_t kPathLimit = 259;

// Continues the codes 0 to 8 that `alignCode` takes from the positions in its table.
constexpr std::int32_t kJustify = 9;

const char16_t* orEmpty(const char16_t* text) { return text ? text : u""; }

// Folds A to Z only; other characters must match exactly. The byte goes through unsigned char so
// that a value above 127 isn't sign-extended before it is compared with a UTF-16 unit.
bool equalsAsciiNoCase(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        char y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != static_cast<unsigned char>(y)) return false;
    }
    return true;
}

std::optional<std::int32_t> alignCode(std::u16string_view type) {
    static constexpr std::string_view kNames[] = {"Left",     "Center",     "Right",        "TopLeft",    "TopCenter",
                                                  "TopRight", "BottomLeft", "BottomCenter", "BottomRight"};
    // The position in the table is the code, so the order of the names must not change: "center"
    // gives 1 and "BottomRight" gives 8. These nine ignore case, while "Justify" below must match
    // exactly.
    for (std::int32_t code = 0; code < 9; ++code)
        if (equalsAsciiNoCase(type, kNames[code])) return code;
    if (type == u"Justify") return kJustify;
    return std::nullopt;
}

// Accepts null, so callers can pass the result of `FirstChildElement` without testing it first.
// Case counts in the comparison.
bool named(const TiXmlElement* element, const char* name) {
    return element && std::strcmp(element->Value(), name) == 0;
}

}  // namespace

/// Turns one skin file into the records of an `SPSkin`. Everything that is
/// missing, misspelt, too long or incomplete is skipped and noted.
class SPSkinReader {
public:
    // Keeps a reference to the skin and writes into it as it goes, so the skin must outlive the
    // reader. The file text is used as the prefix of the problem lines.
    SPSkinReader(SPSkin& skin, std::u16string file) : skin_(skin), file_(std::move(file)) {}

    void read(const TiXmlElement& root) {
        // Must come before the sections: it sets the multiplier that `scaled` and `scale` use for
        // the coordinates read below.
        readConstants(root);
        for (const TiXmlElement* section = root.FirstChildElement(); section; section = section->NextSiblingElement()) {
            if (named(section, "Toolbars")) {
                readToolbars(*section);
            } else if (named(section, "Menu")) {
                readMenu(*section);
            } else if (named(section, "Pages")) {
                readPages(*section);
            } else if (named(section, "Backgrounds")) {
                readBackgrounds(*section);
            }
        }
    }

    // Builds a line such as "path:12: what" from the node's row, with row 0 when there is no node.
    // It is public because `load` reports its own failures through it.
    void problem(const TiXmlNode* at, std::u16string_view what) {
        std::u16string line = file_;
        line += u':';
        line += platform::fromUtf8(std::to_string(at ? at->Row() : 0));
        line += u": ";
        line += what;
        skin_.problems_.push_back(std::move(line));
    }

private:
    // ---- attributes and numbers

    /// The attribute as UTF-16; none when it is missing or longer than the limit.
    std::optional<std::u16string> text(const TiXmlElement& element, const char* name, std::size_t limit,
                                       bool note = true) {
        // A missing attribute gives none silently, one that is too long gives none with a note,
        // and an empty one counts as present. The limit is checked after conversion, so a
        // character outside the basic plane counts as two units.
        const char* value = element.Attribute(name);
        if (!value) return std::nullopt;
        std::u16string converted = platform::fromUtf8(value);
        if (converted.size() > limit) {
            if (note) problem(&element, u"the " + platform::fromUtf8(name) + u" text is too long and is left out");
            return std::nullopt;
        }
        return converted;
    }

    // None means the attribute was missing or too long, which lets callers keep their preset value
    // and still accept a written 0.
    std::optional<std::int32_t> integer(const TiXmlElement& element, const char* name) {
        std::optional<std::u16string> value = text(element, name, kNameLimit);
        if (!value) return std::nullopt;
        return parseSkinInteger(*value);
    }

    bool scaled() const { return skin_.multiplier_ > 1; }
    // Multiplies as unsigned so that a product too large for 32 bits wraps instead of being a
    // signed overflow, which is undefined. Negative values still come out right: -5 with
    // multiplier 2 gives -10.
    std::int32_t scale(std::int32_t value) const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) *
                                         static_cast<std::uint32_t>(skin_.multiplier_));
    }

    /// Two integers of an element of the expected name; the coordinate names
    /// (x, cx, height; y, cy) are multiplied as read on a scaled skin.
    bool pair(const TiXmlElement* element, const char* element_name, const char* first, const char* second,
              std::int32_t& a, std::int32_t& b) {
        // A wrong or null element fails without a note, because nothing of the expected kind was
        // there to be incomplete.
        if (!named(element, element_name)) return false;
        const std::optional<std::int32_t> x = integer(*element, first);
        const std::optional<std::int32_t> y = second ? integer(*element, second) : std::optional<std::int32_t>(0);
        // Both numbers are needed before either output is written, so on failure `a` and `b` keep
        // what the caller had in them. If both are missing, the note names the first.
        if (!x || !y) {
            problem(element, u"the " + platform::fromUtf8(element_name) + u" element lacks " +
                                 platform::fromUtf8(!x ? first : second) + u" and is left out");
            return false;
        }
        // With multiplier 2, x="10" is stored as 20. Other names come back unmultiplied and are
        // left to the caller.
        a = isCoordinate(first) && scaled() ? scale(*x) : *x;
        if (second) b = isCoordinate(second) && scaled() ? scale(*y) : *y;
        return true;
    }

    // The margin names left, top, right and bottom are not in this list; `readMargin` multiplies
    // them itself. Adding them here would multiply margins twice.
    static bool isCoordinate(const char* name) {
        return !std::strcmp(name, "x") || !std::strcmp(name, "cx") || !std::strcmp(name, "height") ||
               !std::strcmp(name, "y") || !std::strcmp(name, "cy");
    }

    // Leaves `out` as it was when x or y is missing, so a broken Position doesn't wipe out an
    // earlier one.
    bool point(const TiXmlElement* element, platform::Point& out) {
        return pair(element, "Position", "x", "y", out.x, out.y);
    }
    bool size(const TiXmlElement* element, platform::Size& out) {
        return pair(element, "Size", "cx", "cy", out.cx, out.cy);
    }

    /// r, g and b of the element, each to its low 8 bits, as 0x00BBGGRR; all three are needed.
    bool colour(const TiXmlElement* element, platform::Color& out) {
        // The element must not be null here, unlike in `pair`; callers check its name first or
        // take it from a loop.
        const std::optional<std::int32_t> r = integer(*element, "r");
        const std::optional<std::int32_t> g = integer(*element, "g");
        const std::optional<std::int32_t> b = integer(*element, "b");
        if (!r || !g || !b) {
            problem(element, u"the colour lacks one of r, g and b and is left out");
            return false;
        }
        // 255, 128, 0 gives 0x000080FF, and a component of 256 wraps to 0. When a component is
        // missing `out` is untouched, so the record's earlier colour stays.
        out =
            platform::rgb(static_cast<std::uint8_t>(*r), static_cast<std::uint8_t>(*g), static_cast<std::uint8_t>(*b));
        return true;
    }

    std::optional<std::u16string> file(const TiXmlElement* element, std::size_t limit) {
        return element ? text(*element, "file", limit) : std::nullopt;
    }

    // ---- sections

    void readConstants(const TiXmlElement& root) {
        // Each attribute of the root becomes a constant for the expressions of the controls,
        // `multiplier` included.
        for (const TiXmlAttribute* attribute = root.FirstAttribute(); attribute; attribute = attribute->Next()) {
            const std::u16string name = platform::fromUtf8(attribute->Name());
            const std::u16string value = platform::fromUtf8(attribute->Value());
            if (name.size() > kNameLimit || value.size() > kNameLimit) {
                problem(&root, u"the constant " + name + u" is too long and is left out");
                continue;
            }
            const std::int32_t number = parseSkinInteger(value);
            // `load` has stored PX and PY before the reader runs, so a file can't replace the
            // screen's size. Another name that already exists keeps its first value without a
            // note.
            if (skin_.constants_.count(name)) {
                if (name == u"PX" || name == u"PY") problem(&root, u"the constant " + name + u" is the screen's");
                continue;
            }
            skin_.constants_.emplace(name, number);
            // The constant holds the number as written, but `multiplier_` takes it only from 1
            // upward, because coordinates are multiplied by it and `setScreenSize` divides by it.
            if (name == u"multiplier") {
                if (number < 1) {
                    problem(&root, u"a multiplier below 1 is taken as 1");
                } else {
                    skin_.multiplier_ = number;
                }
            }
        }
    }

    void readToolbars(const TiXmlElement& section) {
        // Any child element counts as a toolbar whatever its tag, as long as it has a name;
        // `findToolbar` has nothing else to go by.
        for (const TiXmlElement* element = section.FirstChildElement(); element;
             element = element->NextSiblingElement()) {
            auto toolbar = std::make_unique<SPSkinToolbar>();
            const std::optional<std::u16string> name = text(*element, "name", kNameLimit);
            if (!name || name->empty()) {
                problem(element, u"a toolbar without a name is left out");
                continue;
            }
            toolbar->name = name->c_str();
            for (const TiXmlElement* part = element->FirstChildElement(); part; part = part->NextSiblingElement()) {
                if (named(part, "Size")) {
                    platform::Size s;
                    // The parts may come in any order. A part that can't be read leaves its field
                    // as it was, and a repeated one replaces the earlier value, except for
                    // Controls, which add to the list.
                    if (size(part, s)) toolbar->cx = s.cx, toolbar->cy = s.cy;
                } else if (named(part, "Image")) {
                    if (auto picture = file(part, kPictureLimit)) toolbar->image = *picture;
                } else if (named(part, "Color")) {
                    colour(part, toolbar->colour);
                } else if (named(part, "Controls")) {
                    readControls(*part, toolbar->controls);
                }
            }
            // The toolbar is a heap object of its own, so the pointer that a page state takes to
            // it stays good while the list grows.
            skin_.toolbars_.push_back(std::move(toolbar));
        }
    }

    void readMenu(const TiXmlElement& element) {
        // A second Menu section works on the same record: what it gives replaces the earlier
        // values, and the rest stays.
        if (!skin_.menu_) skin_.menu_ = std::make_unique<SPSkinMenu>();
        SPSkinMenu& menu = *skin_.menu_;
        if (auto rows = integer(element, "rows")) menu.rows = *rows;
        if (auto cols = integer(element, "cols")) menu.cols = *cols;
        for (const TiXmlElement* part = element.FirstChildElement(); part; part = part->NextSiblingElement()) {
            if (named(part, "Position")) {
                point(part, menu.position);
            } else if (named(part, "Size")) {
                size(part, menu.size);
            } else if (named(part, "Margin")) {
                readMargin(*part, menu);
            } else if (named(part, "States")) {
                readMenuStates(*part, menu);
            } else if (named(part, "Image") || named(part, "Text")) {
                platform::Point at;
                // Only the first child element is looked at, so a Position further down doesn't
                // count. The menu's picture names come from its States, not from this Image.
                const TiXmlElement* first = part->FirstChildElement();
                if (!named(first, "Position")) {
                    problem(part, u"the first element of a menu Image or Text must be Position");
                } else if (point(first, at)) {
                    (named(part, "Image") ? menu.imagePosition : menu.textPosition) = at;
                }
            }
        }
    }

    void readMargin(const TiXmlElement& element, SPSkinMenu& menu) {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        // Four numbers are read as two pairs from the same element. One missing side drops the
        // whole margin, because nothing is stored until both pairs have succeeded.
        if (!pair(&element, "Margin", "left", "top", left, top) ||
            !pair(&element, "Margin", "right", "bottom", right, bottom))
            return;
        // `pair` returned these unmultiplied, as their names are not coordinate names, so the
        // multiplier is applied here, once.
        const bool up = scaled();
        menu.marginLeft = up ? scale(left) : left;
        menu.marginTop = up ? scale(top) : top;
        menu.marginRight = up ? scale(right) : right;
        menu.marginBottom = up ? scale(bottom) : bottom;
    }

    void readMenuStates(const TiXmlElement& element, SPSkinMenu& menu) {
        for (const TiXmlElement* state = element.FirstChildElement("State"); state;
             state = state->NextSiblingElement("State")) {
            const std::optional<std::u16string> name = text(*state, "name", kNameLimit);
            const TiXmlElement* image = state->FirstChildElement();
            if (!named(image, "Image")) {
                problem(state, u"the first element of a menu State must be Image");
                continue;
            }
            // Menu pictures are held to the name limit of 126 units, not to the 258 that toolbar
            // and control pictures may have.
            const std::optional<std::u16string> picture = text(*image, "file", kNameLimit);
            // A state without a name is passed over silently; a name or file that is too long has
            // already been noted by `text`.
            if (!name || !picture) continue;
            if (*name == u"normal") {
                menu.normalImage = *picture;
            } else if (*name == u"pressed") {
                menu.pressedImage = *picture;
            } else if (*name == u"disabled") {
                menu.disabledImage = *picture;
            } else if (*name == u"pushed") {
                menu.pushedImage = *picture;
            } else {
                problem(state, u"a menu State must be normal, pressed, pushed or disabled");
            }
        }
    }

    void readPages(const TiXmlElement& section) {
        // As with toolbars, the tag of the child doesn't matter but the name does, since
        // `findPage` looks pages up by it.
        for (const TiXmlElement* element = section.FirstChildElement(); element;
             element = element->NextSiblingElement()) {
            const std::optional<std::u16string> name = text(*element, "name", kNameLimit);
            if (!name || name->empty()) {
                problem(element, u"a page without a name is left out");
                continue;
            }
            auto page = std::make_unique<SPSkinPage>();
            page->name = name->c_str();
            for (const TiXmlElement* part = element->FirstChildElement(); part; part = part->NextSiblingElement()) {
                if (named(part, "Controls")) {
                    readControls(*part, page->controls);
                } else if (named(part, "States")) {
                    // States are added in document order, and one whose toolbar or background
                    // can't be found still takes its place in the list.
                    for (const TiXmlElement* state = part->FirstChildElement("State"); state;
                         state = state->NextSiblingElement("State"))
                        page->states.push_back(readState(*state));
                }
            }
            skin_.pages_.push_back(std::move(page));
        }
    }

    std::unique_ptr<SPSkinState> readState(const TiXmlElement& element) {
        auto state = std::make_unique<SPSkinState>();
        for (const TiXmlElement* part = element.FirstChildElement(); part; part = part->NextSiblingElement()) {
            const bool toolbar = named(part, "Toolbar");
            if (!toolbar && !named(part, "Background")) continue;
            const std::optional<std::u16string> name = text(*part, "name", kNameLimit);
            if (!name) continue;
            if (toolbar) {
                // The state refers to the skin's own toolbar record. A name that isn't found sets
                // this to null, even after an earlier Toolbar element in the same state had been
                // found.
                state->toolbar = skin_.findToolbar(name->c_str());
                if (!state->toolbar) problem(part, u"no toolbar " + *name + u" is defined before this page");
            } else if (const SPSkinBackground* background = skin_.findBackground(name->c_str())) {
                // Unlike the toolbar, the background is copied, so the state owns its own record.
                state->background = std::make_unique<SPSkinBackground>(*background);
            } else {
                problem(part, u"no background " + *name + u" is defined before this page");
            }
        }
        return state;
    }

    void readBackgrounds(const TiXmlElement& section) {
        for (const TiXmlElement* element = section.FirstChildElement("Background"); element;
             element = element->NextSiblingElement("Background")) {
            auto background = std::make_unique<SPSkinBackground>();
            // The name is optional here: a background without one is kept, while toolbars and
            // pages without one are dropped.
            if (auto name = text(*element, "name", kNameLimit)) background->name = name->c_str();
            // The first child element decides the kind, so a background gets either a colour or a
            // picture from the file, and further children are ignored.
            const TiXmlElement* first = element->FirstChildElement();
            bool kept = false;
            if (named(first, "Color")) {
                kept = colour(first, background->colour);
            } else if (named(first, "Image")) {
                if (auto picture = file(first, kNameLimit)) {
                    background->image = *picture;
                    kept = true;
                }
            }
            if (!kept) {
                problem(element, u"a background that is neither a colour nor a picture is left out");
                continue;
            }
            skin_.backgrounds_.push_back(std::move(background));
        }
    }

    // ---- controls

    void readControls(const TiXmlElement& section, std::vector<std::unique_ptr<SPSkinControl>>& out) {
        // Appends one record for each Control, even when its class or name is missing, so the
        // index passed to `getControl` follows document order. `readControl` doesn't return null,
        // and `findControl` relies on that.
        for (const TiXmlElement* element = section.FirstChildElement("Control"); element;
             element = element->NextSiblingElement("Control"))
            out.push_back(readControl(*element));
    }

    std::unique_ptr<SPSkinValuePair> expressions(const TiXmlElement& element, const char* first, const char* second) {
        // The texts are stored as written and not evaluated here; `getPosition` and `getSize` do
        // that later with the skin's constants and multiplier. Null tells the caller to keep what
        // it has.
        std::optional<std::u16string> a = text(element, first, kExpressionLimit);
        std::optional<std::u16string> b = text(element, second, kExpressionLimit);
        if (!a || !b) {
            problem(&element, u"the " + platform::fromUtf8(element.Value()) + u" element lacks " +
                                  platform::fromUtf8(!a ? first : second) + u" and is left out");
            return nullptr;
        }
        auto values = std::make_unique<SPSkinValuePair>();
        values->first = SPSkinValue(std::move(*a));
        values->second = SPSkinValue(std::move(*b));
        return values;
    }

    std::unique_ptr<SPSkinControl> readControl(const TiXmlElement& element) {
        // The control keeps a pointer to the skin for its constants and multiplier, so the skin
        // must stay at its address for as long as the control is used.
        auto control = std::make_unique<SPSkinControl>(&skin_);
        if (auto name = text(element, "class", kNameLimit)) control->class_ = name->c_str();
        if (auto name = text(element, "name", kNameLimit)) control->name_ = name->c_str();
        for (const TiXmlElement* part = element.FirstChildElement(); part; part = part->NextSiblingElement()) {
            readControlPart(*part, *control);
        }
        return control;
    }

    void readControlPart(const TiXmlElement& part, SPSkinControl& control) {
        // A view into the parsed node's own text, valid because the document outlives the reading.
        // Tags are matched with case, and an unknown one is skipped.
        std::string_view kind = part.Value();
        if (kind == "Position") {
            if (auto values = expressions(part, "x", "y")) control.position_ = std::move(values);
        } else if (kind == "Size") {
            if (auto values = expressions(part, "cx", "cy")) control.size_ = std::move(values);
        } else if (kind == "Color") {
            colour(&part, control.colour_);
        } else if (kind == "ColorPressed") {
            colour(&part, control.pressedColour_);
        } else if (kind == "ColorReleased") {
            colour(&part, control.releasedColour_);
        } else if (kind == "Roundness") {
            // The flag tells a diameter read as 0 from no Roundness at all; Items and Align work
            // the same way.
            if (auto value = integer(part, "diameter")) control.roundness_ = *value, control.hasRoundness_ = true;
        } else if (kind == "Items") {
            if (auto value = integer(part, "count")) control.itemCount_ = *value, control.hasItems_ = true;
        } else if (kind == "Align") {
            readAlign(part, control);
        } else if (kind == "Hint") {
            if (auto value = text(part, "value", kNameLimit)) control.hint_ = value->c_str();
        } else if (kind == "Text") {
            readText(part, control);
        } else if (kind == "Border") {
            // If a Border has several Color elements, the last complete one wins.
            for (const TiXmlElement* c = part.FirstChildElement("Color"); c; c = c->NextSiblingElement("Color"))
                colour(c, control.borderColour_);
        } else if (kind == "ControlStates") {
            readControlStates(part, control);
        } else if (kind == "Image") {
            readImage(part, control);
        }
    }

    void readAlign(const TiXmlElement& part, SPSkinControl& control) {
        const std::optional<std::u16string> type = text(part, "type", kNameLimit);
        if (!type) return;
        // An unknown type leaves both the code and the flag alone, so an earlier valid Align stays
        // in force.
        if (const std::optional<std::int32_t> code = alignCode(*type)) {
            control.align_ = *code;
            control.hasAlign_ = true;
        } else {
            problem(&part, u"the alignment " + *type + u" is unknown");
        }
    }

    void readText(const TiXmlElement& part, SPSkinControl& control) {
        std::optional<std::u16string> value = text(part, "value", kNameLimit);
        // An empty value is accepted; only a missing or too long one drops the Text, and its
        // position, size and font with it.
        if (!value) {
            problem(&part, u"a Text without a value is left out");
            return;
        }
        auto label = std::make_unique<SPSkinText>();
        label->value = value->c_str();
        // Presets for whatever the Text doesn't give: black, weight 400, height 8. The preset
        // height stands as it is; the multiplier applies to a height from the file.
        label->colour = 0;
        label->fontWeight = 400;
        label->fontHeight = 8;
        for (const TiXmlElement* item = part.FirstChildElement(); item; item = item->NextSiblingElement()) {
            if (named(item, "Position")) {
                platform::Point at;
                if (point(item, at)) label->setPosition(at.x, at.y);
            } else if (named(item, "Size")) {
                platform::Size s;
                if (size(item, s)) label->setSize(s.cx, s.cy);
            } else if (named(item, "Color")) {
                colour(item, label->colour);
            } else if (named(item, "Font")) {
                if (auto face = text(*item, "name", kNameLimit)) label->fontName = face->c_str();
                if (auto weight = integer(*item, "weight")) label->fontWeight = *weight;
                // `integer` doesn't multiply, unlike `pair`, so the height is multiplied here.
                if (auto height = integer(*item, "height")) label->fontHeight = scaled() ? scale(*height) : *height;
            }
        }
        // Replaces the label as a whole: a second Text starts again from the presets and inherits
        // nothing from the first.
        control.text_ = std::move(label);
    }

    void readControlStates(const TiXmlElement& part, SPSkinControl& control) {
        for (const TiXmlElement* state = part.FirstChildElement("State"); state;
             state = state->NextSiblingElement("State")) {
            const std::optional<std::u16string> name = text(*state, "name", kNameLimit);
            std::optional<std::u16string> picture;
            // Takes the first Image whose file can be used. One without the attribute is passed
            // over silently, one that is too long is noted, and in both cases the next is tried.
            for (const TiXmlElement* image = state->FirstChildElement("Image"); image && !picture;
                 image = image->NextSiblingElement("Image"))
                if (image->Attribute("file")) picture = file(image, kPictureLimit);
            if (!name || !picture) continue;
            // Names are matched with case. "disabled", which a menu State allows, is reported here
            // as a problem.
            if (*name == u"normal") {
                control.normalImage_ = *picture;
            } else if (*name == u"pressed") {
                control.pressedImage_ = *picture;
            } else if (*name == u"pushed") {
                control.pushedImage_ = *picture;
            } else {
                problem(state, u"a control State must be normal, pressed or pushed");
            }
        }
    }

    void readImage(const TiXmlElement& part, SPSkinControl& control) {
        std::optional<std::u16string> picture = file(&part, kPictureLimit);
        if (!picture) {
            // A file text that is too long was already noted by `text`, so only a missing
            // attribute is reported here; otherwise the same element would give two lines.
            if (!part.Attribute("file")) problem(&part, u"an Image without a file is left out");
            return;
        }
        control.image_ = std::move(*picture);
        for (const TiXmlElement* item = part.FirstChildElement(); item; item = item->NextSiblingElement()) {
            if (named(item, "Position")) {
                platform::Point at;
                // `point` has already multiplied the position, and `setImagePosition` stores it as
                // given and marks it as present.
                if (point(item, at)) control.setImagePosition(at.x, at.y);
            } else if (named(item, "TransparentColor")) {
                // The flag is raised only for a complete colour, because any colour value, 0
                // included, could be meant as the transparent one.
                if (colour(item, control.transparentColour_)) control.hasTransparentColour_ = true;
            }
        }
    }

    SPSkin& skin_;
    std::u16string file_;
};

// ---- the control record

SPSkinControl::~SPSkinControl() = default;

// A control that belongs to no skin counts as unscaled.
std::int32_t SPSkinControl::multiplier() const { return skin_ ? skin_->getMultiplier() : 1; }

platform::Point SPSkinControl::getPosition() const {
    // No position gives 0, 0, which a caller can't tell from a control placed at the origin.
    if (!position_) return {};
    const SPSkinConstants* constants = skin_ ? &skin_->getConstants() : nullptr;
    const auto m = static_cast<std::uint32_t>(multiplier());
    // Evaluates first and multiplies after: an expression worth 40 gives 80 with multiplier 2. The
    // product is formed unsigned so that overflow wraps.
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(position_->first.evaluate(constants)) * m),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(position_->second.evaluate(constants)) * m)};
}

platform::Size SPSkinControl::getSize() const {
    if (!size_) return {};
    const SPSkinConstants* constants = skin_ ? &skin_->getConstants() : nullptr;
    const auto m = static_cast<std::uint32_t>(multiplier());
    auto extent = [&](SPSkinValue& value) {
        const auto scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(value.evaluate(constants)) * m);
        // An extent can't be negative: an expression worth -30 with multiplier 2 gives -60 and is
        // returned as 0. `getPosition` has no such floor, as a control may start left of or above
        // the origin.
        return scaled < 0 ? 0 : scaled;
    };
    return {extent(size_->first), extent(size_->second)};
}

bool SPSkinControl::getImagePosition(platform::Point& out) const {
    // `out` is written only when there is a position, so the caller must check the result before
    // using it.
    if (!hasImagePosition_) return false;
    out = imagePosition_;
    return true;
}

const char16_t* SPSkinControl::getStateImage(const char16_t* state) const {
    // A null state becomes an empty name and matches nothing. An unknown state gives an empty
    // text, not null; the other results point into this control and last until that picture name
    // changes.
    const std::u16string_view name = orEmpty(state);
    if (name == u"normal") return normalImage_.c_str();
    if (name == u"pressed") return pressedImage_.c_str();
    if (name == u"pushed") return pushedImage_.c_str();
    if (name == u"disabled") return disabledImage_.c_str();
    return u"";
}

void SPSkinControl::setSize(std::int32_t cx, std::int32_t cy) {
    // Replaces the expressions from the file. `getSize` will multiply these numbers, so they must
    // be given unmultiplied.
    size_ = std::make_unique<SPSkinValuePair>();
    size_->first = SPSkinValue(cx);
    size_->second = SPSkinValue(cy);
}

void SPSkinControl::setImagePosition(std::int32_t x, std::int32_t y) {
    // Unlike the size, this position is returned as stored, so the caller passes it already
    // multiplied, as `readImage` does.
    hasImagePosition_ = true;
    imagePosition_ = {x, y};
}

// ---- pages

SPSkinControl* SPSkinPage::getControl(std::size_t index) const {
    // An index past the end gives null, so callers can count upward until nothing comes back.
    return index < controls.size() ? controls[index].get() : nullptr;
}

SPSkinControl* SPSkinPage::findControl(const char16_t* className, const char16_t* name) const {
    if (!className || !name) return nullptr;
    for (const auto& control : controls) {
        // Controls without a class or a name can't be found, not even by asking for empty texts.
        // Among controls with the same class and name the first one wins.
        if (control->getClass().isEmpty() || control->getName().isEmpty()) continue;
        if (control->getClass() == className && control->getName() == name) return control.get();
    }
    return nullptr;
}

// ---- the skin

SPSkin::SPSkin(const char16_t* name) : name_(orEmpty(name)) {}

SPSkin::~SPSkin() = default;

void SPSkin::setScreenSize(std::int32_t width, std::int32_t height) {
    // At least 1, since the multiplier is a divisor below.
    const std::int32_t m = multiplier_ < 1 ? 1 : multiplier_;
    // The remainder is added to the quotient: with multiplier 2 a width of 800 gives 400, and 801
    // gives 400 + 1 = 401.
    constants_[u"PX"] = width / m + width % m;
    constants_[u"PY"] = height / m + height % m;
}

bool SPSkin::load(const char16_t* path, std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    // Has to precede the reader, which recognises PX and PY as the screen's by finding them
    // already among the constants.
    setScreenSize(width, height);
    const std::u16string program = orEmpty(path);
    // Made before the path is checked, because the failures below are reported through it.
    SPSkinReader reader(*this, program);
    std::filesystem::path host;
    // The length is tested before the conversion is tried, and a true result from `toHost` counts
    // as a failure.
    if (program.empty() || program.size() > kPathLimit || platform::paths().toHost(program, host)) {
        reader.problem(nullptr, u"the path cannot be opened");
        return false;
    }
    // Read here rather than by the parser, which would hand its own buffer over without the padding it needs.
    std::string text;
    const bool readable = readWholeFile(host, text);
    TiXmlDocument document;
    // The padded text is a temporary that lives until `Parse` returns; the nodes keep their own
    // copies of names and values.
    if (readable) document.Parse(base::paddedXmlText(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (!readable || document.Error()) {
        std::u16string what = u"not a readable XML file";
        if (readable) {
            what = u"not well-formed XML (" + platform::fromUtf8(document.ErrorDesc()) + u")";
            // Put together by hand because the row comes from the parser, while `problem` takes it
            // from a node.
            problems_.push_back(program + u":" + platform::fromUtf8(std::to_string(document.ErrorRow())) + u": " +
                                what);
        } else {
            reader.problem(nullptr, what);
        }
        return false;
    }
    const TiXmlElement* root = document.FirstChildElement("Skin");
    if (!root) {
        // Points at whatever root element the file does have, or at row 0 if there is none.
        reader.problem(document.RootElement(), u"the file has no Skin element");
        return false;
    }
    reader.read(*root);
    // True means that the file was read as a skin, not that it was free of problems; those are in
    // `problems_`.
    return true;
}

// The three lookups work alike: a null name finds nothing, and among equal names the first in the
// file wins. The skin keeps ownership of what is returned.
const SPSkinPage* SPSkin::findPage(const char16_t* name) const {
    if (!name) return nullptr;
    for (const auto& page : pages_)
        if (page->name == name) return page.get();
    return nullptr;
}

// Also used while pages are being read, when it sees just the toolbars read so far; `readState`
// turns a null into a problem line.
const SPSkinToolbar* SPSkin::findToolbar(const char16_t* name) const {
    if (!name) return nullptr;
    for (const auto& toolbar : toolbars_)
        if (toolbar->name == name) return toolbar.get();
    return nullptr;
}

// The result is the skin's own record; `readState` copies it for the state that names it.
const SPSkinBackground* SPSkin::findBackground(const char16_t* name) const {
    if (!name) return nullptr;
    for (const auto& background : backgrounds_)
        if (background->name == name) return background.get();
    return nullptr;
}

}  // namespace device
