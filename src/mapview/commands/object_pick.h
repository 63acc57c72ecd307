#pragma once

// Picking the object under the cursor, shared by the object command and the
// pan command: the graphic objects of the document in a small square around
// the clicked map point are gathered, those that cannot be selected dropped,
// large settlements dropped when something more specific is there, the rest
// ordered by kind and their duplicates removed; when more than one object
// remains the user chooses in the object choice dialog. The chosen object
// becomes the graphic database's selection.

#include "base/containers/ref_count.h"
#include "mapview/commands/command.h"

#include <functional>
#include <string>
#include <vector>

namespace data {
class CPObject;
}

namespace mapview {

class CPGraphicObject;

// Class ids the pick tells apart, and the interfaces that make an object selectable.
inline constexpr std::uint16_t kPickRoad = 338;
inline constexpr std::uint16_t kPickRoadBridge = 340;
inline constexpr std::uint16_t kPickRoadClass342 = 342;
inline constexpr std::uint16_t kPickRoadClass347 = 347;
inline constexpr std::uint16_t kPickMultiPOI = 357;
inline constexpr std::uint16_t kPickPOI = 369;
inline constexpr std::uint16_t kPickDrawingName = 404;
inline constexpr std::uint16_t kPickSettlement = 503;
inline constexpr std::uint16_t kInterfaceRoadInfo = 341;
inline constexpr std::uint16_t kInterfaceSelectable = 442;
/// Half the side of the pick square in client pixels.
inline constexpr std::int32_t kDefaultPickTolerance = 7;
/// The choice dialog and its list.
inline constexpr std::int32_t kObjectChoiceDialog = 101;
inline constexpr std::int32_t kObjectChoiceList = 1001;

class CPFilter {
public:
    virtual ~CPFilter() = default;
    virtual bool accept(CPGraphicObject* graphic) = 0;
};

/// Accepts objects with road information, selectable objects and roads.
class CPObjFilter : public CPFilter {
public:
    bool accept(CPGraphicObject* graphic) override;
};

using CPObjectList = std::vector<base::CPSmartPtr<data::CPObject>>;

/// The class id of an object's interface class; 0 without one.
std::uint16_t classIdOf(data::CPObject* object);

/// The pick square around a map point: `tolerance` client pixels on each side at the window's current scale.
void computePickRect(CPGPWnd* window, std::int32_t tolerance, const SPDPoint& point, SPDRect* out);

/// Regroups the candidates, keeping their order inside a group: route, roads, settlements, points of interest,
/// everything else, drawing names.
void orderPickCandidates(std::vector<CPGraphicObject*>& candidates);
/// The candidates' objects without repeats; the first occurrence of an id wins.
CPObjectList collectUniqueObjects(const std::vector<CPGraphicObject*>& candidates);

/// What differs between the places that pick.
struct SPPickVariant {
    /// Order the candidates when more than one has a name (else when more than one remains).
    bool orderWhenNamed = true;
    /// Disable the window while the choice dialog is open.
    bool disableWindow = true;
};

/// Runs a pick at the map point for the command's window and changes the selection.
void pickObjectsAt(const SPDPoint& point, CPCommand* command, std::int32_t tolerance, CPFilter& filter,
                   const SPPickVariant& variant);

/// The object choice dialog: its list of object names, built as the dialog opens, the preview of the entry
/// that the user moves to and the chosen object. A host shows it (see `setObjectChoiceRunner`).
class CPObjectChoiceDialog {
public:
    CPObjectChoiceDialog(const CPObjectList& objects, CPGPWnd* window, const SPDRect& pickRect);

    /// Builds the entries and selects the first. With no entry the dialog ends cancelled and with one it ends
    /// chosen; answers whether it is still open.
    bool initialize();
    const std::vector<std::u16string>& getEntries() const { return m_entries; }
    /// The list's selection moved: the entry's object is shown selected in the map.
    void selectionChanged(std::int32_t entry);
    /// Ends with the entry chosen (OK or a double click).
    void choose(std::int32_t entry);
    void cancel();
    bool isOpen() const { return m_open; }
    std::int32_t getSelectedEntry() const { return m_selected; }
    /// The index into the object list of the chosen object; -1 for none.
    std::int32_t getChosenIndex() const { return m_chosen; }
    /// The text an object is listed by: its name, or for a road the display name of its middle element.
    static std::u16string entryText(data::CPObject* object);

private:
    const CPObjectList& m_objects;
    CPGPWnd* m_pWindow;
    SPDRect m_pickRect;
    std::vector<std::u16string> m_entries;
    /// Entry to index of the object list.
    std::vector<std::int32_t> m_entryObjects;
    std::int32_t m_selected = -1;
    std::int32_t m_chosen = -1;
    bool m_open = true;
};

/// Shows an initialized, open dialog modally and ends it through `choose` or `cancel`.
using ObjectChoiceRunner = std::function<void(CPObjectChoiceDialog& dialog)>;
/// Sets the host's dialog and answers the one set before. Without one the preselected first entry is taken.
ObjectChoiceRunner setObjectChoiceRunner(ObjectChoiceRunner runner);

}  // namespace mapview
