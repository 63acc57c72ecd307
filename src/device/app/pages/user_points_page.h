#pragma once
// The user's own places ("my places"): the points of the user data, listed by
// category. The page adds them (from a search, the map or the GPS position),
// edits, deletes and shows them, and exchanges them with "*.ups" files. The
// menus and the search menus reach it for the home and work points, for a
// point to add and for the point the user chose.

#include <cstdint>
#include <string>
#include <vector>

#include "base/coords/d_point.h"
#include "base/result.h"
#include "base/text/cp_string.h"
#include "device/app/navigation_controller.h"
#include "device/app/pages/list_page.h"
#include "device/ui/button.h"
#include "device/ui/list_box.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

struct SPUserPointRecord;

inline constexpr int kUserPointsPageId = 11;
inline constexpr int kUserPointsEditionPageId = 14;
inline constexpr int kMenuManageUserPointsPageId = 58;

/// Feature codes with a fixed role among the user points.
inline constexpr std::uint16_t kHomePointCode = 14301;
inline constexpr std::uint16_t kWorkPointCode = 14302;
inline constexpr std::uint16_t kDefaultUserPointCode = 14303;

class CPUserPointsPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdBack = 2004;
    static constexpr std::int32_t kCmdChoose = 2015;
    static constexpr std::int32_t kCmdManage = 2018;
    /// The page's states: opened from the options, and opened by a search menu to choose a point.
    static constexpr int kStateManage = 0;
    static constexpr int kStateChoose = 2;
    /// The last rebuilt category before the first list.
    static constexpr int kNoCategory = -2;

    CPUserPointsPg();
    ~CPUserPointsPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override;
    int getStateText(char* buffer, int size) override;

    // ---- the list
    /// Takes the user points of a feature code (0 all) into the object list; their number, -1 while a deletion
    /// question is open or without user data.
    int collectUserPoints(std::uint16_t featureCode);
    /// Lists the points of the category at the choice's index (-1 all): 1 when rebuilt, 0 when the list stood
    /// as it was (same category, same number, no force), -1 while busy.
    int refreshList(int categoryIndex, bool force);
    /// The object of the selected row; null when none is selected.
    ObjectPtr getSelectedPoint() const;

    // ---- storing points
    /// Stores a point (map units): a new object of the user data, or the given one changed when editing.
    [[nodiscard]] base::HRESULT storeUserPoint(ObjectPtr object, const base::CPString& name,
                                               const base::CPString& description, float x, float y,
                                               std::uint16_t featureCode, bool edit);
    /// Adds a point as a user point: a time stamp and the address make the description unless one is given,
    /// the code's default name the name unless one is given; with editing the user sees both first. True when
    /// the point was stored.
    bool addPoint(ObjectPtr object, const base::SPDPoint& point, const base::CPString* name,
                  const base::CPString* description, const std::uint16_t* featureCode, bool edit);
    /// Adds the GPS position; without a fix the user is told so and nothing is added.
    bool addGPSPosition(std::uint16_t featureCode, bool edit);
    /// Lets the user edit the values on the edition page; true when accepted, the values then being the edited
    /// ones.
    bool editUserPoint(ObjectPtr object, base::CPString& name, base::CPString& description, std::uint16_t& featureCode);
    /// Before a new home or work point: asks whether the one defined goes, and removes it on yes. True when the
    /// user keeps it (cancel), and when it could not be removed (the user is told).
    bool confirmReplaceDefined(std::uint16_t featureCode);
    std::uint16_t getUserFeatureCode() const { return userFeatureCode_; }

    static ObjectPtr getHomePoint();
    static ObjectPtr getWorkPoint();
    /// The translated name of the home and work codes; empty for other codes.
    static base::CPString defaultName(std::uint16_t featureCode);
    /// The name of the user category of the code; empty when the code is none.
    static base::CPString categoryName(std::uint16_t featureCode);

    // ---- files
    void importFile();
    void exportFile();
    int getExportCoordSystem() const { return exportSystem_; }

    // ---- what the controls do
    void onAdd();
    void onRemove();
    void onListTap();
    void onListLongPress();
    void onListDoubleTap();
    CPChoiceButton& getCategoryChoice() { return category_; }
    CPListBox& getList() { return list_; }
    bool isBusy() const { return busy_; }

private:
    /// The feature code of the category at a choice index; 0 for all.
    std::uint16_t categoryCodeAt(int index);
    int chosenCategory();
    void fillCategoryChoice();
    void readAddPoiFile();
    /// The object a row stands for; null when it is gone.
    ObjectPtr rowObject(int row) const;
    /// A record's point in map units; false when its values are no coordinates.
    bool toMapPoint(const SPUserPointRecord& record, base::SPDPoint& point) const;
    bool toRecord(const ObjectPtr& object, SPUserPointRecord& record) const;
    /// Stores the points of a file's bytes; the number stored, and whether the file read to its end.
    int importRecords(const std::string& bytes, bool& valid);

    CPChoiceButton category_;
    CPButton add_, remove_, up_, down_;
    CPTextListBox list_;
    CPStatic title_, hint_;
    std::vector<ObjectPtr> objects_;
    int exportSystem_ = 3;
    int selected_ = -1;
    std::uint32_t lastTapTick_ = 0;
    bool busy_ = false;
    std::uint16_t userFeatureCode_ = kDefaultUserPointCode;
    /// The category of the last rebuilt list.
    int lastCategory_ = kNoCategory;
};

}  // namespace device
