#pragma once

// What the search pages share: the page that every search page is made of,
// its result rows and fields, and the host that the application registers.
// The pages fill the search engine's parameters and run its dispatcher.

#include "base/result.h"
#include "base/text/cp_string.h"
#include "device/ui/button.h"
#include "device/ui/image_controls.h"
#include "device/ui/list_box.h"
#include "device/ui/list_items.h"
#include "device/ui/page.h"
#include "device/ui/spin_button.h"
#include "device/ui/text_controls.h"
#include "search/qsi_result_set.h"
#include "search/qsi_searcher.h"
#include "search/search_params.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace device {

/// What the search pages ask of the program around them. The application
/// registers one at start; without it messages go unseen, no country is
/// remembered, there is no GPS position and no map to show a result on.
class IPSearchPageHost {
public:
    virtual ~IPSearchPageHost() = default;
    /// A skinned message box with a text to translate and a type word (0, 48 exclamation, ...).
    virtual int messageBox(const base::CPString& key, int type) = 0;
    /// The base configuration's last country code, 0 when it has none.
    virtual std::uint32_t getLastCountry() = 0;
    virtual void setLastCountry(std::uint32_t code, bool save) = 0;
    /// The GPS position in map units; false without a valid fix.
    virtual bool getGPSPosition(base::SPDPoint& position) = 0;
    /// Shows the map page with the object in view.
    virtual void showObjectOnMap(data::CPObject& object) = 0;
    /// The busy window's text and the wait cursor around a search or a choice.
    virtual void beginWait(const base::CPString& busyText) = 0;
    virtual void endWait() = 0;
    /// Where a found object lies for routing, in map units; false when it cannot say.
    virtual bool getObjectPosition(data::CPObject& object, base::SPDPoint& position) = 0;
    /// Whether the guidance can play an announcement file of the name.
    virtual bool findAnnouncementFile(const base::CPString& name) = 0;
    /// The point chosen on the map, in map units; false when none is chosen.
    virtual bool getChosenPoint(base::SPDPoint& point) {
        (void)point;
        return false;
    }
};
void setSearchPageHost(IPSearchPageHost* host);
IPSearchPageHost* getSearchPageHost();

inline constexpr int kSearchPageId = 64;
inline constexpr std::int32_t kCmdSearch = 2009;
inline constexpr std::int32_t kCmdChoose = 2015;
inline constexpr std::int32_t kCmdBackPage = 2004;
inline constexpr int kMessageExclamation = 48;

/// A result row: its text, object id (the item's data), sound name and phone number.
class CPListItemObject : public CPResultListItem {
public:
    CPListItemObject(const base::CPString& text, data::IDObject_t id, const base::CPString& sound,
                     const base::CPString& phoneNumber);
    data::IDObject_t getObjectId() const { return static_cast<data::IDObject_t>(getData()); }
    /// The object of the row; null when it no longer exists.
    base::CPSmartPtr<data::CPObject> getObject() const;
    base::CPString soundName;
};

/// One labelled field of an input page: a label and an edit of one skin name.
struct SPSearchField {
    CPStatic label;
    CPEdit edit;
};

/// One labelled choice of an input page: a label and a choice of one skin name.
struct SPSearchChoice {
    CPStatic label;
    CPSpinButton choice;
    /// The value of the selected item; false when none is selected.
    bool selectedValue(std::int32_t& value) const;
};

/// The page every search page is made of: the country choice, the result
/// list sorted by name or distance, the search command and the hand-back of
/// the chosen result to the page that opened the search. Shown itself (page
/// 64, "Search") it lists the objects last chosen from any search.
class CPSearchPage : public CPQVPage {
public:
    enum EState : int { kStateResults = 0, kStateNoResults = 1, kStateInput = 2 };
    /// A result with its distance in map units.
    using SPResult = SPResultRow;

    CPSearchPage();
    ~CPSearchPage() override;

    /// Runs one search from the parameters (`runSearch`): 0 when the engine
    /// ran, E_FAIL when the query was refused. A non-empty message is for the user.
    static base::HRESULT search(base::CPString& message) { return runSearch(message); }

    void createControls() override;
    void deleteControls() override;
    void updateSkin(CPPageStackEntry* entry) override;
    int onCommand(std::int32_t command) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;

    virtual void showResultsMode(int show);
    virtual void fillCountryList(int force);
    virtual bool canSearch() { return true; }
    virtual bool storeInput() { return true; }

    bool startSearch();
    void fillResultList();
    void collectResults(const base::SPDPoint* reference);
    void showLastFound();
    void onResultChosen();
    base::CPSmartPtr<data::CPObject> getSelectedObject() const;
    void resetOutcome();
    void selectCountry(std::uint32_t code);
    /// Writes the countries of the choice, one a line, to "countries.txt" in the program folder; false when it cannot.
    bool writeCountryList() const;

    std::int32_t getOutcome() const { return outcome_; }
    int getPageState() const { return pageState_; }
    int getPendingState() const { return pendingState_; }
    int getSelectedRow() const { return selectedRow_; }
    const std::vector<SPResult>& getResults() const { return results_; }
    CPResultListBox& getResultList() { return list_; }
    CPSpinButton& getCountryChoice() { return country_; }
    CPEdit& getTitle() { return title_; }
    /// The country name of the selected choice; empty when none.
    base::CPString getSelectedCountryName() const;
    /// The translation key under which the language files hold a country's name as the user reads it.
    static base::CPString countryNameKey(const base::CPString& name);

protected:
    /// Adds a control of the page (not owned by the base).
    void add(CPControl& control, const char16_t* name);
    /// Adds a labelled field typed on the keyboard in the mode, under the translated prompt.
    void addField(SPSearchField& field, const char16_t* name, std::int32_t mode, const char16_t* prompt);
    void addChoice(SPSearchChoice& choice, const char16_t* name);
    /// Shows the input controls with the input form and hides them with the results.
    void showInput(int show, std::initializer_list<CPControl*> controls);
    void setPageState(int state);
    /// The point that result distances are measured from, by the neighbourhood centre; false when there is none.
    bool findReference(base::SPDPoint& reference) const;
    base::CPString skinTitleText() const;
    /// Tells the user, from `canSearch`, what the page's own input lacks; the search then adds no message of its
    /// own, so that one refusal is one message.
    void refuseSearch(const char16_t* key);

    // The five texts the input pages fill.
    base::CPString town_, postcode_, street_, street2_, houseNumber_;
    std::int32_t centreCode_ = -1;
    float centreDistance_ = 0.0f;
    int pendingState_ = kStateInput;
    std::int32_t outcome_ = -1;
    int restoreMode_ = 0;

private:
    void scrollRow(bool down);

    CPEdit title_;
    CPStatic resultsLabel_;
    CPImage resultsImage_;
    CPResultListBox list_;
    CPButton up_, down_;
    CPSpinButton country_;
    std::vector<SPResult> results_;
    int selectedRow_ = -1;
    int pageState_ = kStateInput;
    bool refusalTold_ = false;
};

}  // namespace device
